#pragma once
// The first sample-file write that failed during a long operation (a full
// disk, a file system gone read-only): told once with the file and the
// reason, and kept so that the operation stops and takes back what it made
// instead of going on page after page and calling the result done. A read
// that fails or comes back short (a file another program shortened, a drive
// gone) is told once and stops the operation the same way. ui thread.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

// Notes a read of wanted bytes at byte offset `at` of path that gave only got
// (-1: none, error the system's errno; fileEnd: the file's length as it is
// now, -1 when unknown). The first one since the last clear shows 62884 with
// the file and the reason, and calls the stop listener; later ones are
// silent. A short read with no error names the file's true end, which may lie
// well before `at` when a page far into the file is read.
void NoteStoreReadFailure(const std::string& path, int64_t at, int64_t wanted, int64_t got, int error,
                          int64_t fileEnd = -1);
// Whether a read failed since the last clear.
bool StoreReadFailed();
// Every failed read counts, told or not: an operation compares the count
// before and after reading what it is to change.
int64_t StoreReadFailureCount();
void ClearStoreReadFailure();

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

// While one lives, a failed write of a file of the first names is told under
// the second: a file made under a working name is named as the user knows
// it. Not nested.
class StoreWriteFailureNames {
 public:
  explicit StoreWriteFailureNames(std::vector<std::pair<std::string, std::string>> names);
  ~StoreWriteFailureNames();
  StoreWriteFailureNames(StoreWriteFailureNames&& other) noexcept;
  StoreWriteFailureNames(const StoreWriteFailureNames&) = delete;
  StoreWriteFailureNames& operator=(const StoreWriteFailureNames&) = delete;
  StoreWriteFailureNames& operator=(StoreWriteFailureNames&&) = delete;

 private:
  bool active_ = true;
};
