#pragma once
// The Time Display window as the shell reaches it: opened at start when it
// was open at the last end, and asked at shut-down whether it is open (with
// store set it keeps its position too). Closed until the time display
// installs itself. ui thread.
#include "platform/sys/service.h"

struct DefaultShellTimeDisplay;
struct ShellTimeDisplay {
  static constexpr const char* kArea = "time display";
  static constexpr const char* kName = "ShellTimeDisplay";
  using Default = DefaultShellTimeDisplay;
  virtual ~ShellTimeDisplay() = default;
  virtual void OpenTimeDisplay() = 0;
  // The font dialog of the open window; nothing when it is closed.
  virtual void ChooseTimeDisplayFont() = 0;
  virtual int StoreTimeDisplayPos(int store) = 0;
};

struct DefaultShellTimeDisplay final : ShellTimeDisplay {
  void OpenTimeDisplay() override { TESS_DEFAULT_REACHED(); }
  void ChooseTimeDisplayFont() override { TESS_DEFAULT_REACHED(); }
  int StoreTimeDisplayPos(int) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
};

inline void OpenTimeDisplay() { Service<ShellTimeDisplay>::Get().OpenTimeDisplay(); }
inline void ChooseTimeDisplayFont() { Service<ShellTimeDisplay>::Get().ChooseTimeDisplayFont(); }
inline int StoreTimeDisplayPos(int store) { return Service<ShellTimeDisplay>::Get().StoreTimeDisplayPos(store); }
