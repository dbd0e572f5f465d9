#pragma once
// The markers of a wave file opened in place, written back into the file
// itself when its project is saved: the cursors as the "cue " chunk and
// LIST "adtl" (a "labl" per cursor, an "ltxt" per range read from one), so
// that they open again where the edits moved them. ui thread.

struct ProjektInfo;

// Rewrites the file's cue points and labels when they no longer say what the
// project's cursors and ranges are; every other chunk and the data keep
// their bytes. 1 done or nothing to do (not a writable wave in place), 0 on
// a failed write (its message shown).
int WriteWaveCuesInPlace(ProjektInfo* projekt);

// Notes the markers just read from the file as what it says, for the next
// save to compare with.
void NoteWaveCuesAsRead(ProjektInfo* projekt);
