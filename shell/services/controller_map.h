#pragma once
// The mixer's controller map as the shell reaches it: read from the profile
// at start (no file), and the automation link's Send and Receive switches
// that commands 33355 and 33356 toggle (the peers told). Nothing is mapped or
// switched until the controller map's area installs itself. ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct DefaultShellControllerMap;
struct ShellControllerMap {
  static constexpr const char* kArea = "controller map";
  static constexpr const char* kName = "ShellControllerMap";
  using Default = DefaultShellControllerMap;
  virtual ~ShellControllerMap() = default;
  virtual void LoadControllerMap(const char* file) = 0;
  // bit 0x1 Send, 0x2 Receive.
  virtual void ToggleAutomationLink(uint32_t bit) = 0;
  virtual uint32_t AutomationLinkFlags() = 0;
};

struct DefaultShellControllerMap final : ShellControllerMap {
  void LoadControllerMap(const char*) override { TESS_DEFAULT_REACHED(); }
  void ToggleAutomationLink(uint32_t) override { TESS_DEFAULT_REACHED(); }
  uint32_t AutomationLinkFlags() override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
};

inline void LoadControllerMap(const char* file) { Service<ShellControllerMap>::Get().LoadControllerMap(file); }
inline void ToggleShellAutomationLink(uint32_t bit) { Service<ShellControllerMap>::Get().ToggleAutomationLink(bit); }
inline uint32_t ShellAutomationLinkFlags() { return Service<ShellControllerMap>::Get().AutomationLinkFlags(); }
