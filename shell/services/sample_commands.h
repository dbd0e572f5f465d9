#pragma once
// The commands of a project window that change its sample data in place
// (amplitude, phase, revert, fades, echo, halving and doubling, the moves of
// the selection to zero crossings, Remove Silence and the whole-program
// clean-ups of a VIP) as the document reaches them: the editing area fills
// them into the document's command table. Until it installs itself a window
// has none, so they are greyed. ui thread.
#include "platform/sys/service.h"
#include "shell/commands.h"

struct ProjektInfo;

struct DefaultShellSampleCommands;
struct ShellSampleCommands {
  static constexpr const char* kArea = "sample edit";
  static constexpr const char* kName = "ShellSampleCommands";
  using Default = DefaultShellSampleCommands;
  virtual ~ShellSampleCommands() = default;
  virtual void FillSampleCommands(ProjektInfo* projekt, CommandTable& document) = 0;
};

struct DefaultShellSampleCommands final : ShellSampleCommands {
  void FillSampleCommands(ProjektInfo*, CommandTable&) override { TESS_DEFAULT_REACHED(); }
};

inline void FillSampleCommands(ProjektInfo* p, CommandTable& document) {
  Service<ShellSampleCommands>::Get().FillSampleCommands(p, document);
}
