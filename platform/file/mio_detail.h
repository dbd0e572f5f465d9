#pragma once
// Between platform/file and platform/riff only: the chunks a handle created,
// so that ascending out of one whose size was already fixed still gives it its
// pad byte when the file ends right before it. Any thread (one handle on one
// thread at a time).
#include <cstdint>

#include "platform/file/file.h"

void MioNoteCreatedChunk(HMMIO file, int64_t dataOffset);
bool MioIsCreatedChunk(HMMIO file, int64_t dataOffset);

// Within platform/file.
// Changes the length of the handle's file (a read-only handle gets a
// read/write descriptor first); 0, -1 when that descriptor cannot be had, or
// the errno value of the length change.
int MioSetLength(HMMIO file, int64_t length);
// What the installed test instrumentation asks to fail.
bool FileInstrumentSetFileSizeFails();
bool FileInstrumentSetAttributesFails();
bool FileInstrumentRenameFails();
// Runs the test's hook between RenameFile's check and its rename.
void FileInstrumentBeforeRename();
// The errno of this thread's last failed mmioOpen since the reset (0: none).
int MioLastOpenError();
void MioResetLastOpenError();
