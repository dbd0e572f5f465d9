/*
 * Connects the engine's and shell's service interfaces to the midisync functions and the dialog
 * rules through thin adapters without state of their own. InstallSync registers the adapters; the
 * two window setters supply the dialogs separately, and until the sample dump window is set its
 * command opens nothing.
 */
#include "engine/sync/install.h"

#include "engine/services/sync.h"
#include "engine/sync/sample_dump.h"
#include "engine/sync/sync.h"
#include "engine/sync/sync_dialog.h"
#include "platform/sys/service.h"
#include "shell/services/midi.h"
#include "shell/services/sync.h"

namespace {

void (*g_sampleDumpWindow)(ProjektInfo*) = nullptr;

struct SyncForEngine final : EngineSync {
  int SyncStartOutput(ProjektInfo* p, int32_t position) override { return midisync::SyncStartOutput(p, position); }
  void SyncStopClockOutput() override { midisync::SyncStopClockOutput(); }
  void SyncOutputStarted() override { midisync::SyncOutputStarted(); }
};

struct SyncForShell final : ShellSync {
  void CloseMidiSyncPorts() override { midisync::CloseMidiSyncPorts(); }
  // The message's two parameters are narrowed to 32 bits before the handler gets them.
  void SmpteFrame(const Message& m) override {
    midisync::OnSmpteFrame(static_cast<int32_t>(m.wParam), static_cast<int32_t>(m.lParam));
  }
  void SmpteStopped(const Message&) override { midisync::OnSmpteStopped(); }
  void RunSyncDialog(ProjektInfo* p) override { RunSyncDialogRules(p); }
};

struct MidiForShell final : ShellMidi {
  void MidiInData(const Message& m) override { midisync::OnMidiInData(m); }
  void RunMidiSampleDumpDialog(ProjektInfo* p) override {
    // The check comes first, so a null or refused project never reaches the window.
    if (!CheckSampleDumpProjekt(p)) return;
    if (g_sampleDumpWindow) g_sampleDumpWindow(p);
  }
};

}  // namespace

// This hook is kept by the sync dialog's own code, unlike the dump window's, which is held here.
void SetSyncDialogWindow(void (*run)(ProjektInfo*)) { SetSyncDialogHook(run); }
void SetMidiSampleDumpWindow(void (*run)(ProjektInfo*)) { g_sampleDumpWindow = run; }

void InstallSync() {
  static SyncForEngine engine;
  static SyncForShell shell;
  static MidiForShell midi;
  Service<EngineSync>::Install(&engine);
  Service<ShellSync>::Install(&shell);
  Service<ShellMidi>::Install(&midi);
}
