#pragma once
// The editing area as the shell reaches it: Save As of an HD project writes
// a copy of it under the new name (its data lives in channel files named
// after the project). Gives 1 when the copy was written. A writer that does
// not exist must never look like a successful save: until the editing area
// installs itself (InstallEdit) the user is told and nothing is written.
// The editing commands of a project window are filled into its document's
// table by the same area; without it the window has none, and they are greyed.
// ui thread.
#include <string>

#include "platform/sys/service.h"
#include "shell/commands.h"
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
  virtual void FillEditCommands(ProjektInfo* projekt, CommandTable& document) = 0;
};

struct DefaultShellEdit final : ShellEdit {
  int CopyProjektToFile(ProjektInfo*, const std::string&, int, int, int) override {
    TESS_DEFAULT_REACHED();
    MessageBoxText("Cannot write the file: copying a project is not available in this version.");
    return 0;
  }
  void FillEditCommands(ProjektInfo*, CommandTable&) override { TESS_DEFAULT_REACHED(); }
};

inline int CopyProjektToFile(ProjektInfo* p, const std::string& path, int checkSpace, int unused, int show) {
  return Service<ShellEdit>::Get().CopyProjektToFile(p, path, checkSpace, unused, show);
}
inline void FillEditCommands(ProjektInfo* p, CommandTable& document) {
  Service<ShellEdit>::Get().FillEditCommands(p, document);
}
