#pragma once
// The playback commands of a project window: the view's Play Once, Play Loop,
// Play in Range and Stop (Work bar), and the document's Special > Playback
// commands, the play-around-cut buttons of the Play bar, Close Audio Devices
// and Set Preroll Time. Each works on the window's own project. ui thread.
#include "shell/commands.h"

struct ProjektInfo;

void FillViewPlayCommands(ProjektInfo* projekt, CommandTable& view);
void FillDocumentPlayCommands(ProjektInfo* projekt, CommandTable& document);

// Makes every project window made from now on carry the commands above (the
// program, once at start; tests that play through the frame).
void InstallPlayCommands();
