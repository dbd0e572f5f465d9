#pragma once
// Synchronisation as the shell reaches it: the main frame hands over the
// time code it receives, and the sync ports close with the program. Nothing
// is open until the sync area installs itself. ui thread.
#include "platform/sys/service.h"

struct Message;
struct ProjektInfo;

struct DefaultShellSync;
struct ShellSync {
  static constexpr const char* kArea = "sync";
  static constexpr const char* kName = "ShellSync";
  using Default = DefaultShellSync;
  virtual ~ShellSync() = default;
  virtual void CloseMidiSyncPorts() = 0;
  virtual void SmpteFrame(const Message& m) = 0;
  virtual void SmpteStopped(const Message& m) = 0;
  // File > Preferences > Synchronization of a project document.
  virtual void RunSyncDialog(ProjektInfo* projekt) = 0;
};

struct DefaultShellSync final : ShellSync {
  void CloseMidiSyncPorts() override { TESS_DEFAULT_REACHED(); }
  void SmpteFrame(const Message&) override { TESS_DEFAULT_REACHED(); }
  void SmpteStopped(const Message&) override { TESS_DEFAULT_REACHED(); }
  void RunSyncDialog(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
};

inline void CloseMidiSyncPorts() { Service<ShellSync>::Get().CloseMidiSyncPorts(); }
inline void SmpteFrame(const Message& m) { Service<ShellSync>::Get().SmpteFrame(m); }
inline void SmpteStopped(const Message& m) { Service<ShellSync>::Get().SmpteStopped(m); }
inline void RunSyncDialog(ProjektInfo* p) { Service<ShellSync>::Get().RunSyncDialog(p); }
