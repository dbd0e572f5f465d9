// The noise reduction's real-time test allocates nothing once it runs: a
// hundred buffers of 8192 stereo frames through the play hook at N 8192 and
// each real-time precision, counted at the process's operator new and at
// the typed allocator.
#include <gtest/gtest.h>

#include <vector>

#include "engine/playunit.h"
#include "model/base/prim.h"
#include "spectral/curve_store.h"
#include "spectral/engine_words.h"
#include "spectral/noise_reduction.h"
#include "spectral/nr_presets.h"
#include "tests/spectral/spectral_fixture.h"
#include "tests/support/alloc_count.h"

namespace {

using NRAllocTest = SpectralTest;

TEST_F(NRAllocTest, TestBuffersAllocateNothing) {
  constexpr int32_t kFrames = 8192;
  ProjektInfo* noise = MakeProject(Interleaved, 44100);
  noise->pi_Name = "NoiseSample";
  Fill(GetTrack(noise, 0), Noise(2 * 44100, 2000.0f, 7));
  ProjektInfo* p = MakeProject(Interleaved, 3 * kFrames);
  std::vector<float> in = Noise(6 * kFrames, 2000.0f, 9);
  const std::vector<float> tone = Sine(6 * kFrames, 1000.0, 88200.0, 6000.0f);
  for (size_t i = 0; i < in.size(); ++i) in[i] += tone[i];
  Fill(GetTrack(p, 0), in);
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = p->pi_Size;
  std::vector<int16_t> buffer(2 * kFrames);
  PlayUnit unit{};
  unit.pu_Projekt = p;
  unit.pu_BufferCount = 1;
  unit.pu_RingIndex = 0;
  unit.pu_Buffers[0] = buffer.data();
  unit.pu_BufferBytes = static_cast<int32_t>(buffer.size() * 2);
  for (int32_t code : {10, 8, 3, 4}) {
    SCOPED_TRACE(code);
    spectral::SetNRFirstOpenDefaults();
    spectral::ResetNROpening();
    spectral::SetNRResolution(3);
    spectral::SetNRRealtimePrecision(code);
    spectral::AllocNRBuffers();
    TheNRState.noiseSampleName = "NoiseSample";
    FFTRealtime = 1;
    FFTEngineState = 1;
    FFTInputRouting = 2;
    FFTLoopPosition = 0;
    // The first buffer estimates the profile and builds the bank.
    ASSERT_EQ(FillNoiseRedTestBuffer(&unit), 1);
    const int64_t typed = MemoryTotals[MEMTYPE_TEMP];
    alloc_count::allocations = 0;
    alloc_count::counting = true;
    for (int b = 0; b < 100; ++b) FillNoiseRedTestBuffer(&unit);
    alloc_count::counting = false;
    EXPECT_EQ(alloc_count::allocations.load(), 0);
    EXPECT_EQ(MemoryTotals[MEMTYPE_TEMP], typed);
    // Something was played: the loop, reduced.
    int loud = 0;
    for (int16_t v : buffer) loud += std::abs(v) > 1000;
    EXPECT_GT(loud, 1000);
    spectral::FreeNRBuffers();
  }
}

}  // namespace
