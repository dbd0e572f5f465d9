#pragma once
// The estimate of a project's size on disk (bytes per sample × length ×
// tracks plus the records around them), which the editing area computes for
// its free-space checks and the project information shows. 0 until the
// editing area installs it. ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultShellProjektSize;
struct ShellProjektSize {
  static constexpr const char* kArea = "projekt size";
  static constexpr const char* kName = "ShellProjektSize";
  using Default = DefaultShellProjektSize;
  virtual ~ShellProjektSize() = default;
  virtual int64_t GetProjektDiskSize(ProjektInfo* projekt) = 0;
};

struct DefaultShellProjektSize final : ShellProjektSize {
  int64_t GetProjektDiskSize(ProjektInfo*) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
};

inline int64_t GetProjektDiskSize(ProjektInfo* p) {
  return Service<ShellProjektSize>::Get().GetProjektDiskSize(p);
}
