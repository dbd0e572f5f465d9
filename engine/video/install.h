#pragma once
// The video link area: installs EngineVideo, ModelVideo, ViewVideoPosition
// and ShellVideo (InstallVideo). ui thread.
class AviMidiLinkRules;

void InstallVideo();
// The window side's AVI / MIDI Link dialog: runs it modally over the rules,
// 1 for OK.
void SetAviMidiLinkWindow(int (*run)(AviMidiLinkRules& rules));
