#pragma once
// The MIDI controller map as the shell reaches it: read from the profile at
// start (no file). Nothing is mapped until the controller map's area installs
// itself. ui thread.
#include "platform/sys/service.h"

struct DefaultShellControllerMap;
struct ShellControllerMap {
  static constexpr const char* kArea = "controller map";
  static constexpr const char* kName = "ShellControllerMap";
  using Default = DefaultShellControllerMap;
  virtual ~ShellControllerMap() = default;
  virtual void LoadControllerMap(const char* file) = 0;
};

struct DefaultShellControllerMap final : ShellControllerMap {
  void LoadControllerMap(const char*) override { TESS_DEFAULT_REACHED(); }
};

inline void LoadControllerMap(const char* file) { Service<ShellControllerMap>::Get().LoadControllerMap(file); }
