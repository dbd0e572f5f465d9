#pragma once
// The CD area's handling of a message its text library reports while a CD
// job runs: into the recording log or a message box, by severity (0 notice,
// 1 warning, 2 error, 3 fatal). Nothing happens until the CD area installs
// it. ui thread.
#include <cstdint>
#include <string>

#include "platform/sys/service.h"

struct DefaultShellCdMessages;
struct ShellCdMessages {
  static constexpr const char* kArea = "cd messages";
  static constexpr const char* kName = "ShellCdMessages";
  using Default = DefaultShellCdMessages;
  virtual ~ShellCdMessages() = default;
  virtual void HandleMsgCallback(int32_t type, const std::string& text) = 0;
};

struct DefaultShellCdMessages final : ShellCdMessages {
  void HandleMsgCallback(int32_t, const std::string&) override { TESS_DEFAULT_REACHED(); }
};

inline void HandleMsgCallback(int32_t type, const std::string& text) {
  Service<ShellCdMessages>::Get().HandleMsgCallback(type, text);
}
