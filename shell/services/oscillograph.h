#pragma once
// The oscillograph window as the shell reaches it (Window > Osci /
// Correlation and its check mark). Closed until the oscillograph area
// installs itself. ui thread.
#include "platform/sys/service.h"

struct DefaultShellOscillograph;
struct ShellOscillograph {
  static constexpr const char* kArea = "oscillograph";
  static constexpr const char* kName = "ShellOscillograph";
  using Default = DefaultShellOscillograph;
  virtual ~ShellOscillograph() = default;
  virtual void OpenOscillographWindow() = 0;
  virtual bool IsOscillographOpen() = 0;
  // The open window (either form) painted again in the settings' colours.
  virtual void RepaintOscillograph() = 0;
};

struct DefaultShellOscillograph final : ShellOscillograph {
  void OpenOscillographWindow() override { TESS_DEFAULT_REACHED(); }
  bool IsOscillographOpen() override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  void RepaintOscillograph() override { TESS_DEFAULT_REACHED(); }
};

inline void OpenOscillographWindow() { Service<ShellOscillograph>::Get().OpenOscillographWindow(); }
// (The engine asks the same of its own service: engine/services/oscillograph.h.)
inline bool IsOscillographWindowOpen() { return Service<ShellOscillograph>::Get().IsOscillographOpen(); }
inline void RepaintOscillographWindow() { Service<ShellOscillograph>::Get().RepaintOscillograph(); }
