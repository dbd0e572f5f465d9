// The engine's answers to the project windows (view/services/play.h).
#include "engine/view_playback.h"

#include "engine/playcontrol.h"
#include "engine/playunit.h"

namespace {

// Forwards to the engine's free functions and globals. The :: matters: inside the struct a plain
// TogglePlay would find the method itself and recurse without end.
struct EngineViewPlayback final : ViewPlayback {
  void TogglePlay(ProjektInfo* p, int preloadNote) override { ::TogglePlay(p, preloadNote); }
  void SetPlayCursorHook(PlayCursorFn fn) override { ::SetPlayCursorHook(fn); }
  void SetScrubMouseHook(ScrubMouseFn fn) override { ::SetScrubMouseHook(fn); }
  // The hooks are repacked by position, so their order here must match the engine's own hook
  // struct.
  void SetTrackMeterHooks(const ViewMeterHooks& h) override { ::SetTrackMeterHooks({h.reset, h.peak, h.decay, h.drawRecord}); }
  double GetPlaySpeed() override { return PlaySpeed; }
  void SetPlaySpeed(double speed) override { PlaySpeed = speed; }
  void SetScrubActive(int active) override { ScrubActive = active; }
  void SetScrubPosition(int32_t sample) override { ScrubMouseSample = sample; }
  int32_t PlayCursorPosition(ProjektInfo* p) override { return ::PlayCursorPosition(p); }
};

}  // namespace

void InstallViewPlayback() {
  // Static because Install takes its address, which must stay valid after this function returns.
  static EngineViewPlayback playback;
  Service<ViewPlayback>::Install(&playback);
}
