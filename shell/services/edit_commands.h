#pragma once
// The editing commands of a project window (the Edit and Object menus and
// their keys) as the document reaches them: the editing area fills them into
// the document's command table. Until it installs itself (InstallEdit) a
// window has none, so they are greyed. ui thread.
#include "platform/sys/service.h"
#include "shell/commands.h"

struct ProjektInfo;

struct DefaultShellEditCommands;
struct ShellEditCommands {
  static constexpr const char* kArea = "edit";
  static constexpr const char* kName = "ShellEditCommands";
  using Default = DefaultShellEditCommands;
  virtual ~ShellEditCommands() = default;
  virtual void FillEditCommands(ProjektInfo* projekt, CommandTable& document) = 0;
};

struct DefaultShellEditCommands final : ShellEditCommands {
  void FillEditCommands(ProjektInfo*, CommandTable&) override { TESS_DEFAULT_REACHED(); }
};

inline void FillEditCommands(ProjektInfo* p, CommandTable& document) {
  Service<ShellEditCommands>::Get().FillEditCommands(p, document);
}
