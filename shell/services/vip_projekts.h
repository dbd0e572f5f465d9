#pragma once
// The companion projects of a VIP as Save As reaches them: saved under a new
// name, a VIP renames the projects it made along with it. The shell installs
// the model's renaming; tests put their own in its place.
// ui thread.
#include <string>

#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultShellVipProjekts;
struct ShellVipProjekts {
  static constexpr const char* kArea = "vip projects";
  static constexpr const char* kName = "ShellVipProjekts";
  using Default = DefaultShellVipProjekts;
  virtual ~ShellVipProjekts() = default;
  // 0 stops the Save As.
  virtual int RenameVIPProjekts(ProjektInfo* vip, const std::string& newPath) = 0;
};

struct DefaultShellVipProjekts final : ShellVipProjekts {
  int RenameVIPProjekts(ProjektInfo*, const std::string&) override {
    TESS_DEFAULT_REACHED();
    return 1;
  }
};
