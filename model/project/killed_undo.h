#pragma once
// The undo copy of an HD project that a killed copy of the program left. An
// edit killed half way leaves the project's samples part old, part new (its
// unfinished-edit mark set), and the undo copy in the killed copy's working
// folder is then the only whole copy of what was there. So the undo copy,
// once whole, gets a note beside it (".Undo.owner") naming its project, the
// project file as it was then, and which of its files stand for which of the
// project's; the start's clean-up keeps such a copy while the project's mark
// is set and its project file is still the one of the note (no later edit
// finished, the copy is from just before the killed one), and one box asks the
// user to restore the project from it or discard it. A restore puts each
// file of the copy in place by a new name and a rename over the project's
// (the copy's own names stay until the end), the project file last and the
// mark then removed: a kill anywhere leaves the copy whole and the mark set,
// so the next start offers it again. ui thread.
#include <string>

struct ProjektInfo;

// The undo copy backup of owner is whole on the disk: its note is written.
void NoteUndoCopyOwner(ProjektInfo* backup, ProjektInfo* owner);
// The note's path in a working folder (which ends in "/").
std::string UndoOwnerNotePath(const std::string& folder);
// Whether the working folder of a killed copy holds a whole undo copy of a
// project whose unfinished-edit mark is set (the copy is then kept).
bool HoldsUndoCopyToOffer(const std::string& folder);
// A kept copy whose start note stays locked (noteFd) until the user decided.
void KeepUndoCopy(const std::string& folder, const std::string& note, int noteFd);
// Asks about every kept copy (one box each): Restore, Discard or Later (also
// Escape: the copy stays and the next start asks again). The count of
// projects restored.
int OfferKeptUndoCopies();
// Puts the project back as the undo copy of the folder holds it, then
// removes the copy; false (the copy kept) when it is not offered any more or
// a file could not be put in place.
bool RestoreUndoCopy(const std::string& folder);
// Removes the undo copy of the folder, its note and the folder once empty.
void DiscardUndoCopy(const std::string& folder);
