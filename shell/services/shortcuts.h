#pragma once
// The keyboard shortcuts as the shell reaches them: read from the profile at
// start (no file), the live table built anew, and the shortcut editor. The
// built-in keys stay until the shortcuts area installs itself. ui thread.
#include "platform/sys/service.h"

class QKeyEvent;  // only passed on: the tool windows hand their key events over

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
  // A key typed in a tool window (the transport, the mixer): a key of the
  // frame's live table runs its command as typed in the frame; true then.
  virtual bool OfferFrameKey(const QKeyEvent* event) = 0;
};

struct DefaultShellShortcuts final : ShellShortcuts {
  void ReadShortcuts(const char*) override { TESS_DEFAULT_REACHED(); }
  void ReloadAccelerators() override { TESS_DEFAULT_REACHED(); }
  void RunShortcutsDialog() override { TESS_DEFAULT_REACHED(); }
  bool OfferFrameKey(const QKeyEvent*) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
};

inline void ReadShortcuts(const char* file) { Service<ShellShortcuts>::Get().ReadShortcuts(file); }
inline void ReloadAccelerators() { Service<ShellShortcuts>::Get().ReloadAccelerators(); }
inline void RunShortcutsDialog() { Service<ShellShortcuts>::Get().RunShortcutsDialog(); }
inline bool OfferFrameKey(const QKeyEvent* event) { return Service<ShellShortcuts>::Get().OfferFrameKey(event); }
