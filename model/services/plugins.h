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
  // The VIP's live chains into the blobs the project file writes.
  virtual void StoreChains(ProjektInfo* vip) = 0;
  // Chains made from the blobs a project file gave the VIP.
  virtual void LoadChains(ProjektInfo* vip) = 0;
};

struct DefaultModelPlugins final : ModelPlugins {
  void DeleteAllChains(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void StoreChains(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void LoadChains(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
};

inline void DeleteAllChains(ProjektInfo* vip) { Service<ModelPlugins>::Get().DeleteAllChains(vip); }
inline void StoreChains(ProjektInfo* vip) { Service<ModelPlugins>::Get().StoreChains(vip); }
inline void LoadChains(ProjektInfo* vip) { Service<ModelPlugins>::Get().LoadChains(vip); }
