#pragma once
// The files of the program's working projects on disk ("Clip", "Undo",
// "Preview", "NoiseSample" made as HD projects). Each running copy of the
// program makes them in a hidden folder of its own beside the project they
// copy (same file system, so the undo swap stays a rename), so that two
// copies never cut each other's clipboard, undo copy or noise sample; the
// names the user sees stay the reserved ones. While in use their files carry
// this copy's lock (platform/file/file_lock.h), and closing one removes them.
// A note in the data folder ("scratch/"), locked for the copy's life, names
// its folders: a copy killed meanwhile leaves the note unlocked, and the next
// start removes the working files in the folders named there - only in a
// folder of that copy's own name, only files of a working project's name,
// and never one that a running copy holds. ui thread.
#include <string>
#include <vector>

struct ProjektInfo;

// The folder beside dir (which ends in "/") this copy makes its HD working
// projects in, made when missing and named in this copy's note; dir itself
// when it is empty.
std::string WorkingProjektDirectory(const std::string& dir);
// A working project just made: its files are locked while it is open.
void NoteScratchProjekt(ProjektInfo* projekt);
// Whether the project is one of this copy's working projects (made through
// NoteScratchProjekt and open): no user's project, never saved for a session.
bool IsScratchProjekt(const ProjektInfo* projekt);
// The project is going: the locks of a working project go, and the files of
// its that lie in this copy's working folders are given back, to be removed
// once they are closed (RemoveWorkingFiles). Any project: the undo swap
// hands working files between projects.
std::vector<std::string> ForgetScratchProjekt(ProjektInfo* projekt);
// Removes the files (and their folder once it is empty).
void RemoveWorkingFiles(const std::vector<std::string>& files);
// At the start: the working files that killed copies of the program left,
// removed with their notes. The count of the killed copies' folders cleared.
int ClearKilledScratchProjekts();
// The folder of the notes (with a trailing "/").
std::string ScratchNotesDirectory();
