#pragma once
// The commands of a project window that run an offline effect through the
// effects' dispatcher (Normalize, Remove DC Offset, Switch Channels,
// Amplitude Modulation, the generator, the DSP items): the effects area
// fills them into the document's command table. Until it installs itself a
// window has none, so they are greyed; a command whose effect has no row yet
// is left out and stays greyed too. ui thread.
#include "platform/sys/service.h"
#include "shell/commands.h"

struct ProjektInfo;

struct DefaultShellEffectCommands;
struct ShellEffectCommands {
  static constexpr const char* kArea = "effects";
  static constexpr const char* kName = "ShellEffectCommands";
  using Default = DefaultShellEffectCommands;
  virtual ~ShellEffectCommands() = default;
  virtual void FillEffectCommands(ProjektInfo* projekt, CommandTable& document) = 0;
};

struct DefaultShellEffectCommands final : ShellEffectCommands {
  void FillEffectCommands(ProjektInfo*, CommandTable&) override { TESS_DEFAULT_REACHED(); }
};

inline void FillEffectCommands(ProjektInfo* p, CommandTable& document) {
  Service<ShellEffectCommands>::Get().FillEffectCommands(p, document);
}
