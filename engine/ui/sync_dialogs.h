#pragma once
// The synchronisation area's windows: "Synchronization" over the rules of
// engine/sync/sync_dialog.h and "MIDI Sample Dump" (dialog 134) over
// engine/sync/sample_dump.h. ui thread.
class QWidget;
struct ProjektInfo;

void RunSyncDialogWindow(QWidget* parent, ProjektInfo* projekt);
void RunMidiSampleDumpWindow(QWidget* parent, ProjektInfo* projekt);

// Installs both behind the area's hooks. Once, at program start.
void InstallSyncDialogs();
