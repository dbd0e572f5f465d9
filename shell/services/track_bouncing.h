#pragma once
// Tools > Track Bouncing...: the parameter dialog and the bounce of a VIP
// into a new HD project. Nothing opens until the mixer's dialogs install it;
// the command is greyed meanwhile. ui thread.
#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultShellTrackBouncing;
struct ShellTrackBouncing {
  static constexpr const char* kArea = "track bouncing";
  static constexpr const char* kName = "ShellTrackBouncing";
  using Default = DefaultShellTrackBouncing;
  virtual ~ShellTrackBouncing() = default;
  virtual void RunTrackBouncingDialog(ProjektInfo* projekt) = 0;
};

struct DefaultShellTrackBouncing final : ShellTrackBouncing {
  void RunTrackBouncingDialog(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
};

inline void RunTrackBouncingDialog(ProjektInfo* p) { Service<ShellTrackBouncing>::Get().RunTrackBouncingDialog(p); }
