#pragma once
// A core with the FFT filter's store made for a resolution, projects filled
// with known values, and the filter pass driven as the effect's driver
// drives it.
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "spectral/curve_store.h"
#include "spectral/engine.h"
#include "spectral/engine_words.h"
#include "platform/ui/services.h"
#include "shell/long_action.h"
#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"

// Escape goes down at the given poll of the pass, or the abort command
// arrives there.
class StoppingUi : public ScriptedUi {
 public:
  int escapeAt = -1, abortAt = -1, polls = 0;
  int AsyncKeyState(int key) override {
    if (key != VK_ESCAPE) return 0;
    return ++polls == escapeAt ? 0x8001 : 0;
  }
  bool IsKeyDown(int key) override {
    // The abort command is handed over while the pass asks for the key.
    if (key == VK_ESCAPE && polls == abortAt && abortAt > 0) {
      abortAt = -1;
      OnAbortAction();
    }
    return false;
  }
};

class SpectralTest : public CoreTest {
 public:
  enum Layout { Mono, Interleaved, TwoTracks };

 protected:
  void TearDown() override {
    DeleteAllProjekts();
    CoreTest::TearDown();
  }

  // Puts a StoppingUi in place of the scripted services.
  StoppingUi* UseStoppingUi() {
    ui.reset();
    auto s = std::make_unique<StoppingUi>();
    StoppingUi* raw = s.get();
    ui = std::move(s);
    return raw;
  }

  // Curves of n floats each, gains 1, spectra 1, results 1; tables fresh.
  void PrepareStore(int32_t n) {
    FFTSettings.Resolution = n;
    for (int m = 1; m <= 3; ++m) {
      ASSERT_TRUE(FFTStore.spectrum[m].Allocate(n));
      ASSERT_TRUE(FFTStore.filterCurve[m].Allocate(n));
      ASSERT_TRUE(FFTStore.result[m].Allocate(n));
      for (int32_t k = 0; k < n; ++k)
        FFTStore.spectrum[m][k] = FFTStore.filterCurve[m][k] = FFTStore.result[m][k] = 1.0f;
    }
    FFTTwiddleTables& t = FFTStore.twiddle;
    ASSERT_TRUE(t.forwardSine.Allocate(n) && t.forwardCosine.Allocate(n) &&
                t.inverseSine.Allocate(n) && t.inverseCosine.Allocate(n));
    t.forwardFill = t.inverseFill = 1;
    FFTStore.buffersReady = 1;
    FFTStore.allocatedResolution = n;
  }
  void SetCurve(int m, const std::function<float(int32_t)>& gain) {
    for (int32_t k = 0; k < FFTSettings.Resolution; ++k) FFTStore.filterCurve[m][k] = gain(k);
  }

  // A physical project: one mono track, one interleaved stereo track, or
  // two mono tracks, of 16 bits (or float samples with bits 24).
  ProjektInfo* MakeProject(Layout layout, int32_t frames, int32_t bits = 16, bool hd = false,
                           const std::string& folder = "/tmp/") {
    ProjektBuilder b(hd ? "FILTER.HDP" : "FILTER.RAP");
    b.Length(frames).Bits(bits).Folder(folder);
    if (hd) b.Hd();
    if (layout == Interleaved) b.Stereo();
    if (layout == TwoTracks) b.Tracks(2);
    return b.Make();
  }
  static void Fill(SampleInfo* t, const std::vector<float>& values, int32_t at = 0) {
    VPointer* vp = CreateVPointer(t, at, VP_WRITE, t->si_BytesPerSample, "TEST",
                                  __LINE__, 0);
    for (float v : values) WriteSample(vp, v);
    FreeVPointer(vp, "TEST", __LINE__);
  }
  static std::vector<float> Read(SampleInfo* t, int32_t at = 0, int32_t n = -1) {
    if (n < 0) n = t->si_Length - at;
    std::vector<float> out(static_cast<size_t>(n));
    VPointer* vp = CreateVPointer(t, at, VP_READ, t->si_BytesPerSample, "TEST", __LINE__, 0);
    for (auto& v : out) v = ReadSample(vp);
    FreeVPointer(vp, "TEST", __LINE__);
    return out;
  }

  // The offline filter pass over [start, start + length) as the effect runs
  // it: in place, both channels.
  static int FilterPass(ProjektInfo* p, int32_t start, int32_t length) {
    FFTRealtime = 0;
    FFTInputChannel = 0;
    FFTEngineState = 2;
    FFTInputRouting = 2;
    FFTLoopPosition = 0;
    return RunEngine(p, start, length);
  }
  // The engine call of the driver, by the layout of the first track.
  static int RunEngine(ProjektInfo* p, int32_t start, int32_t length) {
    SampleInfo* t0 = GetTrack(p, 0);
    const int32_t size = p->pi_Size;
    const int32_t tracks = static_cast<int32_t>(p->pi_Tracks.count);
    if (t0->si_Channels == 2)
      return ProcessFFTFilter(1, t0, t0, start, length, size, size, 0, tracks, 2, 2, 0, 0);
    if (tracks == 2)
      return ProcessFFTFilter(1, t0, GetTrack(p, 1), start, length, size, size, 0, 2, 1, 1, 0, 0);
    return ProcessFFTFilter(1, t0, t0, start, length, size, size, 0, 1, 1, 1, 0, 0);
  }

  // Reproducible test signals on the 16-bit scale.
  static std::vector<float> Noise(int32_t count, float amplitude, uint32_t seed = 12345) {
    std::vector<float> v(static_cast<size_t>(count));
    uint32_t s = seed;
    for (auto& x : v) {
      s = s * 1664525u + 1013904223u;
      x = std::round((static_cast<float>(s >> 8) / 16777216.0f * 2.0f - 1.0f) * amplitude);
    }
    return v;
  }
  static std::vector<float> Sine(int32_t count, double hz, double rate, float amplitude,
                                 double phase = 0.0) {
    std::vector<float> v(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
      v[static_cast<size_t>(i)] =
          static_cast<float>(std::round(amplitude * std::sin(2.0 * M_PI * hz * i / rate + phase)));
    return v;
  }
  // 10 log10 of signal over error power over [from, to).
  static double Snr(const std::vector<float>& ref, const std::vector<float>& got, size_t from,
                    size_t to) {
    double s = 0, e = 0;
    for (size_t i = from; i < to; ++i) {
      s += double(ref[i]) * ref[i];
      e += (double(got[i]) - ref[i]) * (double(got[i]) - ref[i]);
    }
    return e == 0 ? 1000.0 : 10.0 * std::log10(s / e);
  }
};
