#pragma once
// The plug-in chains as the play engine reaches them: they run while a
// project plays and are stopped with it, and the plug-in dialog's test plays
// through one. Nothing runs until the plug-in area installs itself. ui thread.
#include "platform/sys/service.h"

struct ProjektInfo;
struct PlayUnit;

struct DefaultEnginePlugins;
struct EnginePlugins {
  static constexpr const char* kArea = "plugins";
  static constexpr const char* kName = "EnginePlugins";
  using Default = DefaultEnginePlugins;
  virtual ~EnginePlugins() = default;
  virtual void RunAllChains(ProjektInfo* projekt) = 0;
  virtual void StopAllChains(ProjektInfo* projekt) = 0;
  // Refills the unit's buffer at pu_RingIndex.
  virtual void SendOneBufferPlugInTest(PlayUnit* unit) = 0;
};

struct DefaultEnginePlugins final : EnginePlugins {
  void RunAllChains(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void StopAllChains(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void SendOneBufferPlugInTest(PlayUnit*) override { TESS_DEFAULT_REACHED(); }
};

inline void RunAllChains(ProjektInfo* p) { Service<EnginePlugins>::Get().RunAllChains(p); }
inline void StopAllChains(ProjektInfo* p) { Service<EnginePlugins>::Get().StopAllChains(p); }
inline void SendOneBufferPlugInTest(PlayUnit* u) { Service<EnginePlugins>::Get().SendOneBufferPlugInTest(u); }
