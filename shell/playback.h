#pragma once
// The play engine as the shell reaches it: started with the program, asked
// whether anything plays and whether its output units are idle, told to stop,
// to move the play display on and to take the device completions the
// frame's queue window receives. The engine sits below the shell and these
// are its own functions (engine/playcontrol.h, engine/playunit.h); the shell
// calls them through this one interface so that its tests can stand in for
// the engine. The shell installs the engine's functions here itself
// (InstallShell), so the slot is the shell's. ui thread.
#include "platform/sys/service.h"

struct Message;
struct ProjektInfo;

struct DefaultShellPlayback;
struct ShellPlayback {
  static constexpr const char* kArea = "shell";
  static constexpr const char* kName = "ShellPlayback";
  using Default = DefaultShellPlayback;
  virtual ~ShellPlayback() = default;
  virtual void InitPlayListLock() = 0;
  virtual void StopPlay() = 0;
  virtual bool IsPlaybackRunning() = 0;
  virtual bool ArePlayUnitsIdle() = 0;
  // The play display of the project's master unit moves on.
  virtual void UpdatePlayDisplay(ProjektInfo* projekt) = 0;
  virtual void WomData(const Message& m) = 0;
};

struct DefaultShellPlayback final : ShellPlayback {
  void InitPlayListLock() override { TESS_DEFAULT_REACHED(); }
  void StopPlay() override { TESS_DEFAULT_REACHED(); }
  bool IsPlaybackRunning() override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  bool ArePlayUnitsIdle() override {
    TESS_DEFAULT_REACHED();
    return true;
  }
  void UpdatePlayDisplay(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void WomData(const Message&) override { TESS_DEFAULT_REACHED(); }
};

// The engine's own functions carry the plain names; the shell calls these.
inline void EngineInitPlayListLock() { Service<ShellPlayback>::Get().InitPlayListLock(); }
inline void EngineStopPlay() { Service<ShellPlayback>::Get().StopPlay(); }
inline bool EngineIsPlaybackRunning() { return Service<ShellPlayback>::Get().IsPlaybackRunning(); }
inline bool EngineArePlayUnitsIdle() { return Service<ShellPlayback>::Get().ArePlayUnitsIdle(); }
inline void EngineUpdatePlayDisplay(ProjektInfo* p) { Service<ShellPlayback>::Get().UpdatePlayDisplay(p); }
inline void EngineWomData(const Message& m) { Service<ShellPlayback>::Get().WomData(m); }

// Installs the engine's functions behind ShellPlayback (part of InstallShell).
void InstallShellPlayback();
