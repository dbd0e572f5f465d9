#pragma once
// The play engine as the project windows reach it: the space bar and the
// middle button toggle play, and the windows hand the engine their answers
// to its two questions (where the play cursor line goes, where the mouse
// scrubs). The engine sits above the views, so it installs itself here
// (InstallEngine); until then nothing plays. ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct ProjektInfo;

// What the views draw for the play cursor: the old and new play position of
// the project (-1: none) and whether the new one is to be drawn.
using PlayCursorFn = void (*)(ProjektInfo* projekt, int32_t oldPos, int32_t newPos, int draw);
// The sample position under the mouse for scrubbing: gives 1 and fills the
// sample, and the mouse's and the play position's x in the section under the
// mouse, or 0 when the mouse is over no section.
using ScrubMouseFn = int (*)(ProjektInfo* projekt, int32_t playPos, int32_t* sample, int32_t* mouseX,
                             int32_t* playX);

// The track-header meters: reset around a run (with the samples per buffer
// the mixer's meters take), fed with each due meter entry, decayed after.
struct ViewMeterHooks {
  void (*reset)(ProjektInfo* projekt, int clearPeaks, int32_t samplesPerBuffer) = nullptr;
  void (*peak)(ProjektInfo* projekt, int32_t track, int32_t left, int32_t right) = nullptr;
  void (*decay)(ProjektInfo* projekt) = nullptr;
  void (*drawRecord)(ProjektInfo* projekt) = nullptr;
};

struct DefaultViewPlayback;
struct ViewPlayback {
  static constexpr const char* kArea = "engine";
  static constexpr const char* kName = "ViewPlayback";
  using Default = DefaultViewPlayback;
  virtual ~ViewPlayback() = default;
  virtual void TogglePlay(ProjektInfo* projekt, int preloadNote) = 0;
  virtual void SetPlayCursorHook(PlayCursorFn fn) = 0;
  virtual void SetScrubMouseHook(ScrubMouseFn fn) = 0;
  virtual void SetTrackMeterHooks(const ViewMeterHooks& hooks) = 0;
  // The speed scrubbing plays at (1.0 normal, negative backwards).
  virtual double GetPlaySpeed() = 0;
  virtual void SetPlaySpeed(double speed) = 0;
  // The scrub key held (1) or let go (0): while it is held the engine takes
  // the play speed from the mouse at every buffer it sends.
  virtual void SetScrubActive(int active) = 0;
  // The scrub position: the sample under the mouse when scrubbing began.
  virtual void SetScrubPosition(int32_t sample) = 0;
  // The position of the play-cursor line the engine drew last in the
  // project's window (-1: it shows none).
  virtual int32_t PlayCursorPosition(ProjektInfo* projekt) = 0;
};

struct DefaultViewPlayback final : ViewPlayback {
  void TogglePlay(ProjektInfo*, int) override { TESS_DEFAULT_REACHED(); }
  void SetPlayCursorHook(PlayCursorFn) override { TESS_DEFAULT_REACHED(); }
  void SetScrubMouseHook(ScrubMouseFn) override { TESS_DEFAULT_REACHED(); }
  void SetTrackMeterHooks(const ViewMeterHooks&) override { TESS_DEFAULT_REACHED(); }
  double GetPlaySpeed() override {
    TESS_DEFAULT_REACHED();
    return 1.0;
  }
  void SetPlaySpeed(double) override { TESS_DEFAULT_REACHED(); }
  void SetScrubActive(int) override { TESS_DEFAULT_REACHED(); }
  void SetScrubPosition(int32_t) override { TESS_DEFAULT_REACHED(); }
  int32_t PlayCursorPosition(ProjektInfo*) override {
    TESS_DEFAULT_REACHED();
    return -1;
  }
};

// The engine's own functions carry the plain names; the views call these.
inline void EngineTogglePlay(ProjektInfo* p, int preloadNote) {
  Service<ViewPlayback>::Get().TogglePlay(p, preloadNote);
}
inline void EngineSetPlayCursorHook(PlayCursorFn fn) { Service<ViewPlayback>::Get().SetPlayCursorHook(fn); }
inline void EngineSetScrubMouseHook(ScrubMouseFn fn) { Service<ViewPlayback>::Get().SetScrubMouseHook(fn); }
inline void EngineSetTrackMeterHooks(const ViewMeterHooks& hooks) {
  Service<ViewPlayback>::Get().SetTrackMeterHooks(hooks);
}
inline double EngineGetPlaySpeed() { return Service<ViewPlayback>::Get().GetPlaySpeed(); }
inline void EngineSetPlaySpeed(double speed) { Service<ViewPlayback>::Get().SetPlaySpeed(speed); }
inline void EngineSetScrubActive(int active) { Service<ViewPlayback>::Get().SetScrubActive(active); }
inline void EngineSetScrubPosition(int32_t sample) { Service<ViewPlayback>::Get().SetScrubPosition(sample); }
inline int32_t EnginePlayCursorPosition(ProjektInfo* p) {
  return Service<ViewPlayback>::Get().PlayCursorPosition(p);
}
