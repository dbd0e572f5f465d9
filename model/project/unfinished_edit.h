#pragma once
// The unfinished-edit mark of HD projects at the project level: which
// projects carry it, its removal once the project file is written again, and
// what an HD project whose mark is still there opens as (the lengths its
// files hold, with a message). The store sets the mark (model/store/editmark.h).
// ui thread.
#include <cstdint>
#include <string>

struct ProjektInfo;

// Gives every track of an HD project the mark of its project file; called
// where the project file is read or written (tracks added later by
// CreateTrackSamples inherit it). Other projects are left alone.
void AttachUnfinishedEditMark(ProjektInfo* projekt);
// The project's name changed: its tracks take the mark of the new name, and a
// mark set under the old name moves with it.
void RenameUnfinishedEditMark(ProjektInfo* projekt);
// Syncs the sample files of an HD project (tracks and their overview files):
// 1, or 0 after a message when the disk did not take them.
int SyncProjektSampleFiles(ProjektInfo* projekt);
// The project file was written over the synced sample files: the mark goes.
void ClearUnfinishedEdit(ProjektInfo* projekt);
// A new take is about to be recorded into the files of this HD project: the
// mark is set now and says so, so that a take cut short by a crash reopens
// with a message about the take (it holds just what reached its files)
// rather than one about an edit.
// The mark also keeps the project's length and its first file's size and
// last change as the take begins. A mark set by an edit the project file does
// not describe yet stays as it is.
void MarkTakeUnfinished(ProjektInfo* projekt);
// What a take's mark kept of the project as the take began; frames -1 when
// the project has no take's mark (or one without them).
struct TakeStart {
  int64_t frames = -1;
  int64_t fileBytes = -1;  // its first file's size, -1 when unknown
  int64_t changed = -1;    // and last change, ns since 1970
};
TakeStart TakeStartOf(ProjektInfo* projekt);
// The mark the project's files carry ("" for none), taken before its tracks go.
std::string UnfinishedEditMarkOf(ProjektInfo* projekt);
// The project's tracks were written back and closed: when no project file
// stands beside the mark (a wave file opened in place that never had one),
// the files describe themselves and the mark goes.
void ForgetUnfinishedEditWithoutFile(ProjektInfo* projekt, const std::string& mark);
// For an HD project just opened from the project file projektPath: when its
// mark is there, every track takes the length its file holds (the longest;
// shorter tracks are filled with silence; under a take's mark the shorter of
// the take's L & R files, so that no channel gets silence it never
// recorded, and the chunks the take cut off its wave files are put back
// behind the audio from the mark), the overview is rebuilt, and the
// user is told that the last edit did not finish. Under a take's mark a wave
// file's data runs on behind what its header names when its RIFF ends before
// the file does (a take names its samples only after writing them), and the
// message is the take's, saying how long the cut take is. The mark stays
// until the project file is written. True when the mark was there.
bool RecoverUnfinishedEdit(ProjektInfo* projekt, const std::string& projektPath);
