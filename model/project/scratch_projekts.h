#pragma once
// The files of the program's scratch projects on disk: the HD "NoiseSample"
// and "Preview" made beside the project they copy. While one is open a note
// in the data folder ("scratch/") names its files, and the running program
// holds the note locked (a lock that dies with the process). Closing the
// project takes the note away and leaves the files as they always were; a
// program killed meanwhile leaves the note unlocked, and the next start
// deletes the files it names - only those, only with the scratch project's
// own name, and never while another running copy holds the note. ui thread.
#include <string>

struct ProjektInfo;

// A scratch project just made (an HD one; others are left alone).
void NoteScratchProjekt(ProjektInfo* projekt);
// The project is going: its note goes with it (its files stay).
void ForgetScratchProjekt(ProjektInfo* projekt);
// At the start: the files of the scratch projects that killed copies of the
// program left, deleted with their notes. The count of projects cleared.
int ClearKilledScratchProjekts();
// The folder of the notes (with a trailing "/").
std::string ScratchNotesDirectory();
