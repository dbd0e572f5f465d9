#pragma once
// The switches and colours of a project document's File and Edit menus: the
// VIP's multiple-card playback and automatic crossfades, the processor-load
// display, the mouse modes, the height of the video strip, the grid's line
// style, the mixer's first track, and the colours
// of the windows, the oscillograph, the time display and the automation
// curves. ui thread.
class CommandTable;
struct ProjektInfo;

// Repaints the window of every open project, the physical ones first.
void RedrawAllProjekts();

// The VIP's playback through one card or one per track (the project's own
// header button follows); nothing on a physical project.
void ToggleMultipleCards(ProjektInfo* projekt);

// New VipType > Change Mixer StartChannel: on a VIP with a selection, the
// mixer's eight strips start at the selection's first track (at most eight
// before the last track, at least track 0).
void ChangeMixerStartChannel(ProjektInfo* projekt);

// The items above, for the document of the project.
void FillDocumentSwitches(ProjektInfo* projekt, CommandTable& table);
