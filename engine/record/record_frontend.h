#pragma once
// The recording area's install: the recorder's start (InstallRecordEngine),
// what the recorder asks of the record dialogs and meters while buffers
// arrive (RecordFrontEnd), what the play engine asks of the multitrack
// recording (EngineRecording), and the shell's and the views' calls into the
// recording (ShellRecording, ViewRecording). The dialogs' windows hook in
// from engine/ui (InstallRecordDialogs). ui thread.

void InstallRecording();
// True while a recording runs (for the files that see the views' name for it).
bool RecordingRuns();
// Installs the views' side (view_recording.cpp).
void InstallViewRecording();
