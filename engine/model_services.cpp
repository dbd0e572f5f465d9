/*
 * Forwards the model's playback calls to the engine's functions through one adapter object, which
 * must be installed before the model uses the service.
 */
#include "engine/model_services.h"

#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "model/services/engine.h"

namespace {

struct EngineForModel final : ModelEngine {
  void RestartPlayback(ProjektInfo* p) override { EngineRestartPlayback(p); }
  int32_t GetPlayPosition(ProjektInfo* p) override { return EngineGetPlayPosition(p); }
  bool IsProjektPlaying(ProjektInfo* p) override { return EngineIsProjektPlaying(p); }
  void ReleaseProjektPlayUnits(ProjektInfo* p) override { EngineReleaseProjektPlayUnits(p); }
  const char* GetWaveOutDeviceName(int index) override { return EngineGetWaveOutDeviceName(index); }
};

// Static storage keeps the installed pointer valid while the program runs.
EngineForModel g_engine;

}  // namespace

void InstallEngineModelServices() { Service<ModelEngine>::Install(&g_engine); }
