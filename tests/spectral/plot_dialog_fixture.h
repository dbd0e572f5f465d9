#pragma once
// The rules of the spectral dialogs with a plot on a null output device:
// the effects and the spectral area installed, no windows (every dialog
// answers Cancel), setup files under the test's own folder, the small play
// buffer a user may have set, and the window the real-time test's buffers
// come back to.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "effects/install.h"
#include "spectral/install.h"
#include "spectral/services/dialogs.h"
#include "tests/engine/play_fixture.h"

class PlotDialogTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    InstallEffects();
    InstallSpectral();
    Service<SpectralDialogs>::Install(&windows_);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    TheSettings.RealtimeBuffer = 2048;
    window_ = RegisterMsgWindow([](const Message& m) {
      if (m.msg == MM_WOM_DONE) WomData(m);
    });
  }
  void TearDown() override {
    UnregisterMsgWindow(window_);
    unsetenv("XDG_DATA_HOME");
    PlayTest::TearDown();
  }
  // Tracks of noise of the given amplitude at 8 kHz (and a 440 Hz tone),
  // named as given; each track's noise from its own seed.
  ProjektInfo* MakeNoise(const char* name, int tracks, int32_t frames, uint32_t seed, float amplitude,
                         float tone = 0.0f) {
    ProjektInfo* p = ProjektBuilder(name).Length(frames).Rate(8000).Tracks(tracks).Folder(dir.string() + "/").Make();
    for (int t = 0; t < tracks; ++t) {
      VPointer* vp = CreateVPointer(GetTrack(p, t), 0, VP_WRITE, 2, "TEST", __LINE__, 0);
      uint32_t s = seed + t;
      for (int32_t i = 0; i < frames; ++i) {
        s = s * 1664525u + 1013904223u;
        const float noise = (float(s >> 8) / 16777216.0f * 2.0f - 1.0f) * amplitude;
        WriteSample(vp, std::round(noise + tone * std::sin(2 * M_PI * 440.0 * i / 8000.0)));
      }
      FreeVPointer(vp, "TEST", __LINE__);
    }
    return p;
  }

  // What a looped real-time test over the selection 2000..6000 plays: that
  // stretch of `tracks` of p's tracks (from `first` on) six times over, as a
  // project of 24000 frames to be filtered offline for comparison.
  ProjektInfo* LoopedSelection(ProjektInfo* p, int tracks, int first = 0) {
    ProjektInfo* ref =
        ProjektBuilder("REF.RAP").Length(24000).Rate(8000).Tracks(tracks).Folder(dir.string() + "/").Make();
    for (int t = 0; t < tracks; ++t) {
      VPointer* in = CreateVPointer(GetTrack(p, first + t), 2000, VP_READ, 2, "TEST", __LINE__, 0);
      std::vector<float> v(4000);
      for (float& x : v) x = ReadSample(in);
      FreeVPointer(in, "TEST", __LINE__);
      VPointer* out = CreateVPointer(GetTrack(ref, t), 0, VP_WRITE, 2, "TEST", __LINE__, 0);
      for (int rep = 0; rep < 6; ++rep)
        for (float x : v) WriteSample(out, x);
      FreeVPointer(out, "TEST", __LINE__);
    }
    return ref;
  }
  // How many values of ref's track t the capture (of `channels` interleaved)
  // has off by more than 1 between frames 8200 and 15800, away from the ends
  // the filter bank (4 W) sees differently.
  static int OffValues(const std::vector<int16_t>& got, int channels, ProjektInfo* ref, int t) {
    VPointer* w = CreateVPointer(GetTrack(ref, t), 0, VP_READ, 2, "TEST", __LINE__, 0);
    int off = 0;
    for (int32_t i = 0; i < 24000; ++i) {
      const float want = ReadSample(w);
      if (i >= 8200 && i < 15800) off += std::abs(got[size_t(channels * i + t)] - int(want)) > 1;
    }
    FreeVPointer(w, "TEST", __LINE__);
    return off;
  }

  struct NoWindows final : SpectralDialogs {
    bool RunDeclipDialog(spectral::DeclipDialog&) override { return false; }
    bool RunFFTFilterDialog(spectral::FFTFilterDialog&) override { return false; }
    bool RunSubtractionDialog(spectral::SubtractionDialog&) override { return false; }
    bool RunNoiseReductionDialog(spectral::NoiseReductionDialog&) override { return false; }
  };
  NoWindows windows_;
  MsgWindow window_ = 0;
};
