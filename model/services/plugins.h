#pragma once
// What the project code asks of the plug-in host. Without it no chain exists.
// ui thread.
#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultModelPlugins;
struct ModelPlugins {
  static constexpr const char* kArea = "plugins";
  static constexpr const char* kName = "ModelPlugins";
  using Default = DefaultModelPlugins;
  virtual ~ModelPlugins() = default;
  // Destroys the plug-in chains of every track, the master and the AUX sends.
  virtual void DeleteAllChains(ProjektInfo* vip) = 0;
};

struct DefaultModelPlugins final : ModelPlugins {
  void DeleteAllChains(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
};

inline void DeleteAllChains(ProjektInfo* vip) { Service<ModelPlugins>::Get().DeleteAllChains(vip); }
