#pragma once
// The transport window as the shell reaches it: opened at start when it was
// open at the last end, and asked at shut-down whether it is open; and the
// Play Parameter window (Window > Playback Control). Closed until the
// transport area installs itself. (Its remote wind moves through
// the frame's WindDirection and WindStep, shell/frame.h.) ui thread.
#include "platform/sys/service.h"

struct DefaultShellTransport;
struct ShellTransport {
  static constexpr const char* kArea = "transport";
  static constexpr const char* kName = "ShellTransport";
  using Default = DefaultShellTransport;
  virtual ~ShellTransport() = default;
  virtual void OpenTransportWindow() = 0;
  virtual int IsTransportOpen(int store) = 0;
  virtual void OpenPlayParameterDialog() = 0;
  virtual bool IsPlayParameterOpen() = 0;
};

struct DefaultShellTransport final : ShellTransport {
  void OpenTransportWindow() override { TESS_DEFAULT_REACHED(); }
  int IsTransportOpen(int) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  void OpenPlayParameterDialog() override { TESS_DEFAULT_REACHED(); }
  bool IsPlayParameterOpen() override {
    TESS_DEFAULT_REACHED();
    return false;
  }
};

inline void OpenTransportWindow() { Service<ShellTransport>::Get().OpenTransportWindow(); }
inline int IsTransportOpen(int store) { return Service<ShellTransport>::Get().IsTransportOpen(store); }
inline void OpenPlayParameterDialog() { Service<ShellTransport>::Get().OpenPlayParameterDialog(); }
inline bool IsPlayParameterOpen() { return Service<ShellTransport>::Get().IsPlayParameterOpen(); }
