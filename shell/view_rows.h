#pragma once
// The View and Range menus of a project window's document: zoom and scroll of
// the active display, the snap and full-height switches, and the moves of the
// selection's edges. ui thread.
struct ProjektInfo;
class CommandTable;

void FillViewRangeCommands(ProjektInfo* projekt, CommandTable& table);
