#pragma once
// The mixer's automation settings of one track, which the Track Info dialog
// opens. Nothing opens until the controller map installs it; the button that
// asks for it is greyed meanwhile. ui thread.
#include "platform/sys/service.h"

struct ProjektInfo;
struct SampleInfo;

struct DefaultShellAutomationDialog;
struct ShellAutomationDialog {
  static constexpr const char* kArea = "controller map";
  static constexpr const char* kName = "ShellAutomationDialog";
  using Default = DefaultShellAutomationDialog;
  virtual ~ShellAutomationDialog() = default;
  virtual void RunAutomationSettingsDialog(ProjektInfo* projekt, SampleInfo* track) = 0;
};

struct DefaultShellAutomationDialog final : ShellAutomationDialog {
  void RunAutomationSettingsDialog(ProjektInfo*, SampleInfo*) override { TESS_DEFAULT_REACHED(); }
};

inline void RunAutomationSettingsDialog(ProjektInfo* p, SampleInfo* t) {
  Service<ShellAutomationDialog>::Get().RunAutomationSettingsDialog(p, t);
}
