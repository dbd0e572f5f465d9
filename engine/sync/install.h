#pragma once
// The synchronisation and MIDI area: installs what the engine and the
// shell ask of it (EngineSync, ShellSync, ShellMidi). ui thread.
#include "platform/msg/msg.h"

struct ProjektInfo;

void InstallSync();
// The windows of the area (engine/ui): the Synchronization dialog and the
// MIDI Sample Dump dialog.
void SetSyncDialogWindow(void (*run)(ProjektInfo*));
void SetMidiSampleDumpWindow(void (*run)(ProjektInfo*));
// The control messages between programs: installs EngineControl,
// ShellControl, ModelControl and ViewControl.
void InstallControl();
