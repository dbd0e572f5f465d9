/*
 * Connects the shell's playback interface to the engine's global functions.
 */
#include "shell/playback.h"

#include "engine/playcontrol.h"
#include "engine/playunit.h"

namespace {

struct EngineShellPlayback final : ShellPlayback {
  // The leading :: is needed throughout: without it the name would find the member itself, and
  // this call would recurse without end.
  void InitPlayListLock() override { ::InitPlayListLock(); }
  void StopPlay() override { ::StopPlay(); }
  bool IsPlaybackRunning() override { return ::IsPlaybackRunning(); }
  bool ArePlayUnitsIdle() override { return ::ArePlayUnitsIdle(); }
  // The engine wants a play unit, so the project's master unit is looked up first.
  void UpdatePlayDisplay(ProjektInfo* p) override { ::UpdatePlayDisplay(GetMasterPlayUnit(p)); }
  void WomData(const Message& m) override { ::WomData(m); }
};

}  // namespace

void InstallShellPlayback() {
  static EngineShellPlayback playback;
  Service<ShellPlayback>::Install(&playback);
}
