#pragma once
// The editing area as the shell reaches it: Save As of an HD project writes
// a copy of it under the new name (its data lives in channel files named
// after the project). Gives 1 when the copy was written. A writer that does
// not exist must never look like a successful save: until the editing area
// installs itself (InstallEdit) the user is told and nothing is written.
// ui thread.
#include <string>

#include "platform/sys/service.h"
#include "platform/ui/messages.h"

struct ProjektInfo;

struct DefaultShellEdit;
struct ShellEdit {
  static constexpr const char* kArea = "edit";
  static constexpr const char* kName = "ShellEdit";
  using Default = DefaultShellEdit;
  virtual ~ShellEdit() = default;
  virtual int CopyProjektToFile(ProjektInfo* projekt, const std::string& path, int checkSpace, int unused,
                                int show) = 0;
};

struct DefaultShellEdit final : ShellEdit {
  int CopyProjektToFile(ProjektInfo*, const std::string&, int, int, int) override {
    TESS_DEFAULT_REACHED();
    MessageBoxText("Cannot write the file: copying a project is not available in this version.");
    return 0;
  }
};

inline int CopyProjektToFile(ProjektInfo* p, const std::string& path, int checkSpace, int unused, int show) {
  return Service<ShellEdit>::Get().CopyProjektToFile(p, path, checkSpace, unused, show);
}
