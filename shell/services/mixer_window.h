#pragma once
// The mixer window as the shell reaches it: opened at start when it was open
// at the last end, and asked at shut-down whether it is open. Closed until
// the mixer window installs itself. ui thread.
#include "platform/sys/service.h"

struct DefaultShellMixerWindow;
struct ShellMixerWindow {
  static constexpr const char* kArea = "mixer window";
  static constexpr const char* kName = "ShellMixerWindow";
  using Default = DefaultShellMixerWindow;
  virtual ~ShellMixerWindow() = default;
  virtual void ToggleMixerWindow() = 0;
  virtual int IsMixerOpen(int store) = 0;
};

struct DefaultShellMixerWindow final : ShellMixerWindow {
  void ToggleMixerWindow() override { TESS_DEFAULT_REACHED(); }
  int IsMixerOpen(int) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
};

inline void ToggleMixerWindow() { Service<ShellMixerWindow>::Get().ToggleMixerWindow(); }
inline int IsMixerOpen(int store) { return Service<ShellMixerWindow>::Get().IsMixerOpen(store); }

// The mixer's scratch strips, reset when the main frame is made, and the
// colours of its automation curves (0 volume, 1 panorama; 1 when a new colour
// was chosen). Nothing is reset or chosen until the mixer installs itself.
struct DefaultShellMixStrips;
struct ShellMixStrips {
  static constexpr const char* kArea = "mixer";
  static constexpr const char* kName = "ShellMixStrips";
  using Default = DefaultShellMixStrips;
  virtual ~ShellMixStrips() = default;
  virtual void ResetMixStrips() = 0;
  virtual int ChooseAutomationColor(int curve) = 0;
};

struct DefaultShellMixStrips final : ShellMixStrips {
  void ResetMixStrips() override { TESS_DEFAULT_REACHED(); }
  int ChooseAutomationColor(int) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
};

inline void ResetMixStrips() { Service<ShellMixStrips>::Get().ResetMixStrips(); }
inline int ShellChooseAutomationColor(int curve) {
  return Service<ShellMixStrips>::Get().ChooseAutomationColor(curve);
}
