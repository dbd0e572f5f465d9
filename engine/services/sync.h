#pragma once
// The synchronisation output (MIDI clock and time code sent while playing)
// as the play engine reaches it: nothing is sent until the sync area installs
// itself. ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultEngineSync;
struct EngineSync {
  static constexpr const char* kArea = "sync";
  static constexpr const char* kName = "EngineSync";
  using Default = DefaultEngineSync;
  virtual ~EngineSync() = default;
  virtual int SyncStartOutput(ProjektInfo* projekt, int32_t position) = 0;
  virtual void SyncStopClockOutput() = 0;
  // Playback or a recording has just started: the clock or time code goes
  // out from now.
  virtual void SyncOutputStarted() = 0;
};

struct DefaultEngineSync final : EngineSync {
  // Nothing is synchronised: the start stays where it was asked for.
  int SyncStartOutput(ProjektInfo*, int32_t position) override {
    TESS_DEFAULT_REACHED();
    return position;
  }
  void SyncStopClockOutput() override { TESS_DEFAULT_REACHED(); }
  void SyncOutputStarted() override { TESS_DEFAULT_REACHED(); }
};

inline int SyncStartOutput(ProjektInfo* p, int32_t position) {
  return Service<EngineSync>::Get().SyncStartOutput(p, position);
}
inline void SyncStopClockOutput() { Service<EngineSync>::Get().SyncStopClockOutput(); }
inline void SyncOutputStarted() { Service<EngineSync>::Get().SyncOutputStarted(); }
