// Buffers of 64 tracks with every stage on and the master chain: not one
// allocation, counted at the process's operator new and at the typed
// allocator. Sixteen buffers take every track's echo ring (20 to 83 ms)
// round more than once and the master through each of its four rings four
// times: what happens now and then in a stage happens within them.
#include <gtest/gtest.h>

#include <vector>

#include "effects/eq.h"
#include "mixer/chain.h"
#include "mixer/install.h"
#include "mixer/services/chains.h"
#include "mixer/strips.h"
#include "model/base/prim.h"
#include "tests/mixer/mixer_fixture.h"
#include "tests/mixer/strip_setup.h"
#include "tests/support/alloc_count.h"

namespace {

// AUX sends as the VIP renderer keeps them: buffers made once.
struct AuxSends final : MixerAuxSends {
  std::vector<int16_t> buffers[2];
  int16_t* GetAuxSendBuffer(int aux, int, double) override { return buffers[aux - 1].data(); }
};

using ChainAllocTest = MixerTest;

TEST_F(ChainAllocTest, BuffersOfSixtyFourTracksAndTheMasterAllocateNothing) {
  ProjektInfo* vip = CreateNewVIP(9, 64);
  ASSERT_NE(vip, nullptr);
  EveryStageOn(vip);
  MixMaster& mm = vip->pi_MixMaster;
  mm.mm_Flags |= MM_AUX1RETURN | MM_AUX2RETURN;

  const int frames = 1024;
  AuxSends sends;
  for (auto& b : sends.buffers) b.assign(2 * frames, 1000);
  Service<MixerAuxSends>::Install(&sends);
  std::vector<int16_t> track(2 * frames), master(2 * frames), mono(frames);
  for (int k = 0; k < 2 * frames; k++) track[k] = static_cast<int16_t>((k * 7919) % 20000 - 10000);
  const int64_t typed = MemoryTotals[MEMTYPE_TEMP];
  alloc_count::allocations = 0;
  alloc_count::counting = true;
  for (int b = 0; b < 16; b++) {
    for (int t = 0; t < 64; t++) ProcessTrackChain(vip, t, 2, track.data(), mono.data(), frames);
    ProcessMasterChain(vip, master.data(), frames, b % 4, 1.0);
  }
  alloc_count::counting = false;
  EXPECT_EQ(alloc_count::allocations.load(), 0);
  EXPECT_EQ(MemoryTotals[MEMTYPE_TEMP], typed);
}

}  // namespace
