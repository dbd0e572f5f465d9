#pragma once
// The status window of a CD job as the CD area reaches it: a modeless bar over
// the main frame (with a progress strip and the animation, or a line and
// Cancel alone) that disables the frame while it is up. Its rules are
// MsgBarRules; the window library installs the windows (InstallCdDialogs).
// Until then no bar is made: a job asks for one and goes on without. ui
// thread.
#include "cd/status_bar.h"
#include "platform/sys/service.h"

class CdStatusBar {
 public:
  virtual ~CdStatusBar() = default;
  virtual MsgBarRules& Rules() = 0;
  // Shows what the rules say now (texts, the painted strip, the blink).
  virtual void Refresh() = 0;
  // The pending events of the thread, the window's first: Cancel among them.
  virtual void PumpCDWriteMessages() = 0;
  virtual void StartAnimation() = 0;
  virtual void StopAnimation() = 0;
};

struct DefaultCdStatusWindows;
struct CdStatusWindows {
  static constexpr const char* kArea = "cd dialogs";
  static constexpr const char* kName = "CdStatusWindows";
  using Default = DefaultCdStatusWindows;
  virtual ~CdStatusWindows() = default;
  // A bar, or null when none could be made; the caller deletes it (which
  // enables the frame again when it was enabled).
  virtual CdStatusBar* MsgBarCreate(bool withProgress) = 0;
};

struct DefaultCdStatusWindows final : CdStatusWindows {
  CdStatusBar* MsgBarCreate(bool) override {
    TESS_DEFAULT_REACHED();
    return nullptr;
  }
};

inline CdStatusBar* MsgBarCreate(bool withProgress) {
  return Service<CdStatusWindows>::Get().MsgBarCreate(withProgress);
}
