#pragma once
// The dialog in which the user names the program a wave file is sent to
// ("Send wave file to external program"), as the shell reaches it. Until the
// windows install it the dialog is cancelled, so nothing is closed or
// deleted. ui thread.
#include <optional>
#include <string>

#include "platform/sys/service.h"

struct DefaultShellExternalProgramDialog;
struct ShellExternalProgramDialog {
  static constexpr const char* kArea = "external program dialog";
  static constexpr const char* kName = "ShellExternalProgramDialog";
  using Default = DefaultShellExternalProgramDialog;
  virtual ~ShellExternalProgramDialog() = default;
  // The program path the user left on OK (starting from path), nothing on Cancel.
  virtual std::optional<std::string> RunExternalProgramDialog(const std::string& path) = 0;
};

struct DefaultShellExternalProgramDialog final : ShellExternalProgramDialog {
  std::optional<std::string> RunExternalProgramDialog(const std::string&) override {
    TESS_DEFAULT_REACHED();
    return std::nullopt;
  }
};

inline std::optional<std::string> RunExternalProgramDialog(const std::string& path) {
  return Service<ShellExternalProgramDialog>::Get().RunExternalProgramDialog(path);
}
