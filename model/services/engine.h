#pragma once
// What the project code asks of the play engine. Without the engine nothing
// plays and there is no output device. ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultModelEngine;
struct ModelEngine {
  static constexpr const char* kArea = "engine";
  static constexpr const char* kName = "ModelEngine";
  using Default = DefaultModelEngine;
  virtual ~ModelEngine() = default;
  // Plays on from the project's new selection when it plays.
  virtual void RestartPlayback(ProjektInfo* projekt) = 0;
  // The project's play position; -1 while its play unit is stopped, 0 when it has none.
  virtual int32_t GetPlayPosition(ProjektInfo* projekt) = 0;
  virtual bool IsProjektPlaying(ProjektInfo* projekt) = 0;
  // Stops and closes every play unit that plays the project (it is about to go).
  virtual void ReleaseProjektPlayUnits(ProjektInfo* projekt) = 0;
  // Output devices by index; null when there is none.
  virtual const char* GetWaveOutDeviceName(int index) = 0;
};

struct DefaultModelEngine final : ModelEngine {
  void RestartPlayback(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  int32_t GetPlayPosition(ProjektInfo*) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  bool IsProjektPlaying(ProjektInfo*) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  void ReleaseProjektPlayUnits(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  const char* GetWaveOutDeviceName(int) override {
    TESS_DEFAULT_REACHED();
    return nullptr;
  }
};

inline void RestartPlayback(ProjektInfo* p) { Service<ModelEngine>::Get().RestartPlayback(p); }
inline int32_t GetPlayPosition(ProjektInfo* p) { return Service<ModelEngine>::Get().GetPlayPosition(p); }
inline bool IsProjektPlaying(ProjektInfo* p) { return Service<ModelEngine>::Get().IsProjektPlaying(p); }
inline void ReleaseProjektPlayUnits(ProjektInfo* p) { Service<ModelEngine>::Get().ReleaseProjektPlayUnits(p); }
inline const char* GetWaveOutDeviceName(int index) { return Service<ModelEngine>::Get().GetWaveOutDeviceName(index); }
