/*
 * Connects the mixer to the rest of the program through service interfaces. Small adapter structs
 * forward calls from the shell, the views and the mixer's own code to the console functions or the
 * dialogs, and InstallMixerWindow registers one object of each. Calls aimed at the open console
 * check TheMixerDlg here or leave that to the function they forward to. The console also gets its
 * window this way, through the surface factory.
 */
#include "mixer/ui/window_install.h"

#include <QApplication>
#include <QMainWindow>

#include "mixer/console.h"
#include "mixer/fader_law.h"
#include "mixer/services/window.h"
#include "mixer/strips.h"
#include "mixer/ui/mixer_dialogs.h"
#include "mixer/ui/mixer_window.h"
#include "shell/services/automation_dialog.h"
#include "shell/services/track_bouncing.h"
#include "shell/services/mixer_window.h"
#include "view/services/mixer_meters.h"
#include "view/services/track_headers.h"

namespace {

// Prefers a visible main window and falls back to a hidden one. With no main window at all the
// result is null, and the mixer window is then made without a parent.
QWidget* FrameWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w)) return w;
  return nullptr;
}

// Does nothing when no console is open or when it has no control of this id.
void ShowControl(int id, int value) {
  if (TheMixerDlg)
    if (MixerControl* c = TheMixerDlg->Control(id)) ShowValue(c, value);
}

struct WindowForShell final : ShellMixerWindow {
  void ToggleMixerWindow() override { MixerToggleWindow(); }
  int IsMixerOpen(int store) override { return MixerIsOpen(store); }
};

struct WindowForMixer final : MixerWindowView {
  int IsMixerWindowOpen() override { return TheMixerDlg ? 1 : 0; }
  void RebuildMixerWindow() override {
    // Reopening is tied to an open console, so a request to rebuild cannot bring up a mixer that
    // the user has closed.
    if (TheMixerDlg) ReopenMixerWindow();
  }
  void ShowStripFader(int strip, int position) override {
    // The number is an index into kStripIds, so anything outside 0 to 7 is dropped before the
    // lookup.
    if (strip >= 0 && strip < 8) ShowControl(kStripIds[strip].fader, position);
  }
  void ShowStripPanKnob(int strip, int value) override {
    if (strip >= 0 && strip < 8) ShowControl(kStripIds[strip].pan, value);
  }
};

struct MetersForViews final : ViewMixerMeters {
  void SetMixerMeterPeak(ProjektInfo* p, int32_t index, int32_t left, int32_t right) override {
    FeedMixerMeterPeak(p, index, left, right);
  }
  void DecayMixerMeters() override { StepMixerMeters(MixerProjekt()); }
  // The second argument is ignored; the repaint covers the meters of the mixer's current project.
  void RepaintMixerMeters(int clearPeak, int32_t) override { RepaintConsoleMeters(MixerProjekt(), clearPeak); }
};

struct StripsForViews final : ViewMixerStrips {
  void SetMixVolumeFromTrack(ProjektInfo* p, SampleInfo* t, int index) override {
    // The mixer:: prefix is needed: without it the name would find this method itself, which would
    // then call itself without end.
    mixer::SetMixVolumeFromTrack(p, t, index);
  }
  void SetMixPanFromTrack(ProjektInfo* p, SampleInfo* t, int index) override { mixer::SetMixPanFromTrack(p, t, index); }
  void RebuildMixerWindow(ProjektInfo*) override {
    if (TheMixerDlg) ReopenMixerWindow();
  }
};

struct Surfaces final : MixerSurfaces {
  MixerSurface* MakeMixerSurface(MixerConsole* console) override {
    // The main window is the Qt parent and deletes the mixer window if it goes first; otherwise
    // Retire does so. The caller must not delete the result itself.
    auto* w = new CMixerDlg(FrameWindow(), console);
    w->show();
    return w;
  }
};

struct BouncingForShell final : ShellTrackBouncing {
  void RunTrackBouncingDialog(ProjektInfo* p) override { RunTrackBouncingWindow(p); }
};

struct AutomationDialogForShell final : ShellAutomationDialog {
  void RunAutomationSettingsDialog(ProjektInfo* p, SampleInfo* t) override { RunAutomationSettingsWindow(p, t); }
};

// The shell and the views each ask for their own interface, so the same dialog is installed twice,
// under two types.
struct AutomationDialogForViews final : ViewAutomationDialog {
  void RunAutomationSettingsDialog(ProjektInfo* p, SampleInfo* t) override { RunAutomationSettingsWindow(p, t); }
};

}  // namespace

void InstallMixerWindow() {
  // Install is given bare addresses, so the objects are static and outlive this call.
  static BouncingForShell bouncing;
  static AutomationDialogForShell shellAutomation;
  static AutomationDialogForViews viewAutomation;
  Service<ShellTrackBouncing>::Install(&bouncing);
  Service<ShellAutomationDialog>::Install(&shellAutomation);
  Service<ViewAutomationDialog>::Install(&viewAutomation);
  static WindowForShell shell;
  static WindowForMixer mixer;
  static MetersForViews meters;
  static StripsForViews strips;
  static Surfaces surfaces;
  Service<ShellMixerWindow>::Install(&shell);
  Service<MixerWindowView>::Install(&mixer);
  Service<ViewMixerMeters>::Install(&meters);
  Service<ViewMixerStrips>::Install(&strips);
  Service<MixerSurfaces>::Install(&surfaces);
}
