#pragma once
// The recorder's start: the input devices counted, the units numbered, and
// the input names the project code asks for. The recording area's own
// install (with the dialogs) calls it. ui thread.
void InstallRecordEngine();
