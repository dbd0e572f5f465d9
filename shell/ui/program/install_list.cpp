#include "shell/ui/program/install_list.h"

#include "cd/install.h"
#include "cd/ui/status_window.h"
#include "edit/install.h"
#include "edit/ui/bar_snap_dialogs.h"
#include "edit/ui/vip_editor_dialogs.h"
#include "effects/range_height.h"
#include "effects/ui/install.h"
#include "engine/install.h"
#include "engine/record/record_frontend.h"
#include "engine/ui/preroll_dialog.h"
#include "engine/ui/record_dialogs.h"
#include "engine/ui/sync_dialogs.h"
#include "engine/sync/install.h"
#include "engine/ui/transport_windows.h"
#include "engine/ui/video_dialogs.h"
#include "engine/video/install.h"
#include "engine/vip/install.h"
#include "mixer/install.h"
#include "mixer/ui/draw/automation_draw.h"
#include "mixer/ui/window_install.h"
#include "model/state/state.h"
#include "plugins/install.h"
#include "plugins/ui/plugin_dialogs.h"
#include "shell/dither.h"
#include "shell/install.h"
#include "shell/ui/program/cd_results.h"
#include "shell/ui/external_program_dialog.h"
#include "shell/ui/play/play_commands.h"
#include "shell/ui/play/preload_note.h"
#include "shell/ui/progress_dialog.h"
#include "shell/ui/shell_dialogs.h"
#include "shell/ui/shortcuts_dialog.h"
#include "shell/ui/time_display.h"
#include "shell/ui/play/view_commands.h"
#include "spectral/install.h"
#include "spectral/ui/declip_window.h"
#include "view/install.h"
#include "view/ui/draw/draw.h"
#include "view/ui/draw/vip_draw.h"

void InstallProgramServices() {
  // The core areas.
  InstallView();
  InstallEngine();
  InstallShell();
  InstallEdit();
  InstallSampleEdit();
  InstallMixer();
  InstallEffects();
  InstallSpectral();
  InstallDither();
  InstallVipPlay();
  InstallRecording();
  InstallSync();
  InstallControl();
  InstallVideo();
  // CD mastering: markers, tables of contents, the CD messages.
  InstallCd();
  // The plug-in host: the chains of the mixer, the engine and the files.
  InstallPlugins();
  // The window sides: the views' drawing hands the engine its hooks, so it
  // comes after the engine; the dialogs and commands hook into both.
  InstallViewDrawing();
  InstallMixerDrawing();
  InstallVipViews();
  InstallVideoDrawing();
  InstallJobDialog();
  InstallEngineDialogs();
  InstallRecordDialogs();
  InstallTransportWindows();
  InstallMixerWindow();
  InstallSyncDialogs();
  InstallVideoDialogs();
  InstallEditDialogs();
  InstallVipEditorDialogs();
  InstallEffectDialogs();
  InstallSpectralDialogs();
  InstallPlayCommands();
  InstallPreloadNote();
  InstallViewCommands();
  InstallShellDialogs();
  InstallTimeDisplay();
  InstallExternalProgramDialog();
  InstallShortcuts();
  InstallCdDialogs();
  InstallPlugInDialogs();
  InstallCdResultsWindow();
}

void StartProgramServices() {
  // Every test starts from the registered resets; the program starts from
  // the same state, or it meets records no test has seen (a mixer opened
  // before any VIP was shown had no master).
  ResetAllState();
  InstallProgramServices();
}
