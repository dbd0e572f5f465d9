#pragma once
// The keys of a project window (play, stop, scrub, zoom...) as other windows
// hand them on: the time display passes its key presses and releases here so
// that Space and the scrub keys work while it has the focus. Nothing happens
// until the project windows install it. ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultShellProjektKeys;
struct ShellProjektKeys {
  static constexpr const char* kArea = "project keys";
  static constexpr const char* kName = "ShellProjektKeys";
  using Default = DefaultShellProjektKeys;
  virtual ~ShellProjektKeys() = default;
  // A virtual-key code; flags as the accelerator tables hold them.
  virtual void ProjektKeyDown(ProjektInfo* projekt, uint16_t key, uint8_t flags) = 0;
  virtual void ProjektKeyUp(ProjektInfo* projekt, uint16_t key, uint8_t flags) = 0;
};

struct DefaultShellProjektKeys final : ShellProjektKeys {
  void ProjektKeyDown(ProjektInfo*, uint16_t, uint8_t) override { TESS_DEFAULT_REACHED(); }
  void ProjektKeyUp(ProjektInfo*, uint16_t, uint8_t) override { TESS_DEFAULT_REACHED(); }
};

inline void ProjektKeyDown(ProjektInfo* p, uint16_t key, uint8_t flags) {
  Service<ShellProjektKeys>::Get().ProjektKeyDown(p, key, flags);
}
inline void ProjektKeyUp(ProjektInfo* p, uint16_t key, uint8_t flags) {
  Service<ShellProjektKeys>::Get().ProjektKeyUp(p, key, flags);
}
