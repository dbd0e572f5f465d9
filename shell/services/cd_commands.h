#pragma once
// The CD commands of a project window (Tools > CD and the CD menu: markers,
// the internal mixdown, tables of contents) as the document reaches them: the
// CD area fills them into the document's command table. Until it installs
// itself (InstallCd) a window has none, so they are greyed. ui thread.
#include "platform/sys/service.h"
#include "shell/commands.h"

struct ProjektInfo;

struct DefaultShellCdCommands;
struct ShellCdCommands {
  static constexpr const char* kArea = "cd";
  static constexpr const char* kName = "ShellCdCommands";
  using Default = DefaultShellCdCommands;
  virtual ~ShellCdCommands() = default;
  virtual void FillCdCommands(ProjektInfo* projekt, CommandTable& document) = 0;
};

struct DefaultShellCdCommands final : ShellCdCommands {
  void FillCdCommands(ProjektInfo*, CommandTable&) override { TESS_DEFAULT_REACHED(); }
};

inline void FillCdCommands(ProjektInfo* p, CommandTable& document) {
  Service<ShellCdCommands>::Get().FillCdCommands(p, document);
}
