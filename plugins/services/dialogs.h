#pragma once
// What the plug-in host asks of its dialogs: the chain dialog, modal for
// the plug-in effect, modeless for a mixer chain. Until the dialogs install
// themselves the effect has no row and no mixer chain opens. ui thread.
#include "platform/sys/service.h"

struct ProjektInfo;
struct PlugInChain;

struct DefaultPlugInDialogs;
struct PlugInDialogs {
  static constexpr const char* kArea = "plugin dialogs";
  static constexpr const char* kName = "PlugInDialogs";
  using Default = DefaultPlugInDialogs;
  virtual ~PlugInDialogs() = default;
  // The effect's dialog on the offline chain for the project: 1 OK, 0 Cancel.
  virtual int RunPlugInDialog(ProjektInfo* projekt) = 0;
  // Shows the mixer chain's dialog, making it when it is not there.
  virtual void OpenPlugInWindow(PlugInChain** slot) = 0;
  // Closes the chain's dialog and the entries' windows (the chain goes).
  virtual void ClosePlugInWindows(PlugInChain* chain) = 0;
};

struct DefaultPlugInDialogs final : PlugInDialogs {
  int RunPlugInDialog(ProjektInfo*) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  void OpenPlugInWindow(PlugInChain**) override { TESS_DEFAULT_REACHED(); }
  void ClosePlugInWindows(PlugInChain*) override { TESS_DEFAULT_REACHED(); }
};

inline int RunPlugInDialog(ProjektInfo* p) { return Service<PlugInDialogs>::Get().RunPlugInDialog(p); }
inline void OpenPlugInWindow(PlugInChain** slot) { Service<PlugInDialogs>::Get().OpenPlugInWindow(slot); }
inline void ClosePlugInWindows(PlugInChain* chain) { Service<PlugInDialogs>::Get().ClosePlugInWindows(chain); }
