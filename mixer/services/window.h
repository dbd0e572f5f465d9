#pragma once
// The mixer window as the mix records reach it: whether it is open, its
// rebuild when the strips show other records, and its strip controls shown
// without a report back. Closed until the mixer window installs itself.
// ui thread.
#include "platform/sys/service.h"

struct DefaultMixerWindowView;
struct MixerWindowView {
  static constexpr const char* kArea = "mixer window";
  static constexpr const char* kName = "MixerWindowView";
  using Default = DefaultMixerWindowView;
  virtual ~MixerWindowView() = default;
  virtual int IsMixerWindowOpen() = 0;
  virtual void RebuildMixerWindow() = 0;
  // The volume fader and pan knob of a shown strip (0..7).
  virtual void ShowStripFader(int strip, int position) = 0;
  virtual void ShowStripPanKnob(int strip, int value) = 0;
};

struct DefaultMixerWindowView final : MixerWindowView {
  int IsMixerWindowOpen() override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  void RebuildMixerWindow() override { TESS_DEFAULT_REACHED(); }
  void ShowStripFader(int, int) override { TESS_DEFAULT_REACHED(); }
  void ShowStripPanKnob(int, int) override { TESS_DEFAULT_REACHED(); }
};

inline int IsMixerWindowOpen() { return Service<MixerWindowView>::Get().IsMixerWindowOpen(); }
inline void RebuildMixerWindow() { Service<MixerWindowView>::Get().RebuildMixerWindow(); }
inline void ShowStripFader(int strip, int position) { Service<MixerWindowView>::Get().ShowStripFader(strip, position); }
inline void ShowStripPanKnob(int strip, int value) { Service<MixerWindowView>::Get().ShowStripPanKnob(strip, value); }

// The window that shows a console being opened (mixer/console.h): made by
// the mixer window's toolkit side, which the console owns from then on.
// Without it the console runs headless.
struct MixerConsole;
struct MixerSurface;
struct DefaultMixerSurfaces;
struct MixerSurfaces {
  static constexpr const char* kArea = "mixer window";
  static constexpr const char* kName = "MixerSurfaces";
  using Default = DefaultMixerSurfaces;
  virtual ~MixerSurfaces() = default;
  virtual MixerSurface* MakeMixerSurface(MixerConsole* console) = 0;
};

struct DefaultMixerSurfaces final : MixerSurfaces {
  MixerSurface* MakeMixerSurface(MixerConsole*) override {
    TESS_DEFAULT_REACHED();
    return nullptr;
  }
};

inline MixerSurface* MakeMixerSurface(MixerConsole* console) {
  return Service<MixerSurfaces>::Get().MakeMixerSurface(console);
}
