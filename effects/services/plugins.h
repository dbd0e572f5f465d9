#pragma once
// What the dispatcher asks of the plug-in host: the row of the plug-in
// effect and the release of its offline work buffer after a run. Until the
// host installs itself the type has no row: its command stays greyed.
// ui thread.
#include "effects/effect_types.h"
#include "platform/sys/service.h"

struct DefaultEffectsPlugIns;
struct EffectsPlugIns {
  static constexpr const char* kArea = "plugins";
  static constexpr const char* kName = "EffectsPlugIns";
  using Default = DefaultEffectsPlugIns;
  virtual ~EffectsPlugIns() = default;
  // Fills the row of FX_PLUGIN; false when there is none.
  virtual bool PlugInEffectRow(int type, EffectRow& row) = 0;
  virtual void FreePlugInBuffer() = 0;
};

struct DefaultEffectsPlugIns final : EffectsPlugIns {
  bool PlugInEffectRow(int, EffectRow&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  void FreePlugInBuffer() override { TESS_DEFAULT_REACHED(); }
};

inline bool PlugInEffectRow(int type, EffectRow& row) {
  return Service<EffectsPlugIns>::Get().PlugInEffectRow(type, row);
}
inline void FreePlugInBuffer() { Service<EffectsPlugIns>::Get().FreePlugInBuffer(); }
