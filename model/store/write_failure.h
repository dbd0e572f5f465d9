#pragma once
// The first sample-file write that failed during a long operation (a full
// disk, a file system gone read-only): told once with the file and the
// reason, and kept so that the operation stops and takes back what it made
// instead of going on page after page and calling the result done. ui thread.
#include <string>

// Notes a failed write of path (error: the system's errno, 0 when unknown).
// The first one of an operation shows "The file ... could not be written:
// <reason>" and calls the stop listener; later ones are silent.
void NoteStoreWriteFailure(const std::string& path, int error);
// Whether a write failed since the last clear.
bool StoreWriteFailed();
// A new operation starts: no failure noted.
void ClearStoreWriteFailure();
// Called at the first failure (the shell stops its long operation there).
void SetStoreWriteFailureListener(void (*listener)());

// While one lives, a failed write belongs to the close of a project, not to
// an operation: nothing is taken back there and no operation is stopped;
// the project stays open with what it holds, and the box says so. A failure
// noted before it neither hides the close's own nor is cleared by it.
class StoreWriteFailureAtClose {
 public:
  StoreWriteFailureAtClose();
  ~StoreWriteFailureAtClose();
  StoreWriteFailureAtClose(const StoreWriteFailureAtClose&) = delete;
  StoreWriteFailureAtClose& operator=(const StoreWriteFailureAtClose&) = delete;

 private:
  bool failedBefore_;
  bool closingBefore_;
};
