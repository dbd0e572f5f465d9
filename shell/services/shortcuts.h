#pragma once
// The keyboard shortcuts as the shell reaches them: read from the profile at
// start (no file), the live table built anew, and the shortcut editor. The
// built-in keys stay until the shortcuts area installs itself. ui thread.
#include "platform/sys/service.h"

struct DefaultShellShortcuts;
struct ShellShortcuts {
  static constexpr const char* kArea = "shortcuts";
  static constexpr const char* kName = "ShellShortcuts";
  using Default = DefaultShellShortcuts;
  virtual ~ShellShortcuts() = default;
  virtual void ReadShortcuts(const char* file) = 0;
  // The accelerator table anew from the shortcuts read.
  virtual void ReloadAccelerators() = 0;
  // The editor of every menu item's keys (modal).
  virtual void RunShortcutsDialog() = 0;
};

struct DefaultShellShortcuts final : ShellShortcuts {
  void ReadShortcuts(const char*) override { TESS_DEFAULT_REACHED(); }
  void ReloadAccelerators() override { TESS_DEFAULT_REACHED(); }
  void RunShortcutsDialog() override { TESS_DEFAULT_REACHED(); }
};

inline void ReadShortcuts(const char* file) { Service<ShellShortcuts>::Get().ReadShortcuts(file); }
inline void ReloadAccelerators() { Service<ShellShortcuts>::Get().ReloadAccelerators(); }
inline void RunShortcutsDialog() { Service<ShellShortcuts>::Get().RunShortcutsDialog(); }
