#pragma once
// The control messages between programs as the shell reaches them: they are
// registered at start (and the open message broadcast), the peers hear of
// the close, and the main frame hands over what arrives. No peer answers
// until the control area installs itself. ui thread.
#include "platform/sys/service.h"

struct Message;

struct DefaultShellControl;
struct ShellControl {
  static constexpr const char* kArea = "control";
  static constexpr const char* kName = "ShellControl";
  using Default = DefaultShellControl;
  virtual ~ShellControl() = default;
  // Gives the number of peers that answered.
  virtual int RegisterCmMessages() = 0;
  virtual void CmSendClose() = 0;
  // False for a message that is none of the four control messages.
  virtual bool HandleCmMessage(const Message& m) = 0;
  // Window > Half Height: the frame in the upper half of the screen, the
  // peers told where its lower edge is.
  virtual void SetHalfHeightWindow() = 0;
};

struct DefaultShellControl final : ShellControl {
  int RegisterCmMessages() override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  void CmSendClose() override { TESS_DEFAULT_REACHED(); }
  bool HandleCmMessage(const Message&) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  void SetHalfHeightWindow() override { TESS_DEFAULT_REACHED(); }
};

inline int RegisterCmMessages() { return Service<ShellControl>::Get().RegisterCmMessages(); }
inline void CmSendClose() { Service<ShellControl>::Get().CmSendClose(); }
inline bool HandleCmMessage(const Message& m) { return Service<ShellControl>::Get().HandleCmMessage(m); }
inline void SetHalfHeightWindow() { Service<ShellControl>::Get().SetHalfHeightWindow(); }
