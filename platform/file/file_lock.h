#pragma once
// One writer per file between running programs: a write lock on the whole
// file that a program holds for as long as it may write it. It is an
// open-file-description lock (fcntl F_OFD_SETLK): it belongs to one open
// description, so it dies with the process (a killed program leaves nothing
// stale behind), it conflicts with any other description, in this process or
// another, and another program can see it without taking anything
// (F_OFD_GETLK): asking whether a file is held never holds it. It is taken on
// a descriptor open for writing, which network file systems need for a byte
// range lock. Only programs that ask for the lock are kept out; the files
// themselves stay open to everyone. ui thread (the questions: any thread).
#include <sys/types.h>

#include <string>

#include "platform/file/file_stamp.h"

class FileLock {
 public:
  enum class Result {
    Taken,          // this lock holds the file now
    HeldElsewhere,  // another process's lock was seen on it
    HeldHere,       // another lock of this process holds it (nothing taken)
    NotPossible,    // no such file, one this process may not write, or a file
                    // system that keeps no locks (nothing taken)
  };
  FileLock() = default;
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Takes the lock of the file at path (a link's target), without waiting;
  // a lock held before is released first. owner (a project, say) is who in
  // this process the lock writes for: MayWriteFileNow lets it write. Taken
  // only while the name still names the locked file afterwards.
  Result Take(const std::string& path, const void* owner = nullptr);
  // The same for a file about to be made: created empty when missing (an
  // existing file is never truncated), then locked. Created() tells whether
  // this take made it, so that a road that fails may remove what it made
  // while it still holds it. A file another copy made first and locked is
  // HeldElsewhere, and left to it.
  Result TakeNew(const std::string& path, const void* owner = nullptr);
  void Release();
  bool Held() const { return fd_ >= 0; }
  bool Created() const { return created_; }
  // The locked descriptor (open for reading and writing; -1 when not held):
  // what is read or stamped through it is the file the lock holds, whatever
  // happens to its name.
  int Fd() const { return fd_; }
  // The file as the lock holds it (not present when not held).
  FileStamp Stamp() const;
  // Hands the held lock to another owner of this process.
  void SetOwner(const void* owner);

 private:
  Result TakeOpen(const std::string& path, const void* owner, bool create);
  int fd_ = -1;
  bool created_ = false;
};

// Whether another process holds the lock of the file at path now.
bool FileLockedElsewhere(const std::string& path);

// The one question every road asks before it creates, truncates, writes,
// renames over or deletes a user's file: may this process write the file at
// path now? The file is known by its identity (device and inode), so that a
// hard link or a symlink is the file it names. Yes when no lock holds it, or
// when a lock of this process taken for asker (not null) holds it. Asking
// takes no lock: a copy that only asks never keeps another from taking it.
struct WriteAccess {
  enum class Answer {
    Yes,
    HeldElsewhere,  // another running program holds it (HolderPid names it)
    HeldHere,       // a lock of this process for someone other than asker holds it
    ReadOnly,       // the file has no write permission bit
  };
  Answer answer = Answer::Yes;
  const void* holderHere = nullptr;  // the owner of this process's lock (HeldHere)
  dev_t heldDevice = 0;              // the file held elsewhere (HeldElsewhere)
  ino_t heldInode = 0;
  explicit operator bool() const { return answer == Answer::Yes; }
  bool Held() const { return answer == Answer::HeldElsewhere || answer == Answer::HeldHere; }
  // The process that holds the file (HeldElsewhere), 0 when none is seen.
  // Looked up only when asked, for a message: reading another process's
  // descriptors keeps its file open for that moment, and a holder that lets
  // go of the file then and takes it again would be refused its own file.
  long HolderPid() const;
};
WriteAccess MayWriteFileNow(const std::string& path, const void* asker = nullptr);
// The box text of a refusal of the file at path for being held (empty when
// the answer is not a hold): which file, and which copy holds it.
std::string HeldFileText(const std::string& path, const WriteAccess& access);
// Asks the question for a write that replaces or changes the file; when it is
// held, says so in one box and gives false. A file that is only read-only is
// let through: its roads ask the user their own question.
bool MayChangeFileNow(const std::string& path, const void* asker = nullptr);

// The answer held over an act: while a FileWriteHold lives, no other running
// copy can take the file at path, so what was asked stays true until the
// truncation, rename over or removal is done. It holds a lock of its own
// unless this process already holds the file for asker. True when the act
// may go on: the file is missing (nobody's), this process holds it for asker,
// or the hold took it (a file this process may not write is let through when
// nobody else is seen holding it; the act itself meets the permissions).
class FileWriteHold {
 public:
  FileWriteHold() = default;
  // anyOwnerHere: a lock of this process for any owner lets the act go on
  // (the file layer's own acts, which know no owner, keep only other
  // copies out).
  FileWriteHold(const std::string& path, const void* asker, bool anyOwnerHere = false);
  explicit operator bool() const { return access_.answer == WriteAccess::Answer::Yes; }
  const WriteAccess& access() const { return access_; }
  // Gives the held lock (if the hold took one) to the caller.
  FileLock TakeLock() { return std::move(lock_); }

 private:
  WriteAccess access_;
  FileLock lock_;
};
inline FileWriteHold HoldFileForWrite(const std::string& path, const void* asker = nullptr) {
  return FileWriteHold(path, asker);
}

// Removes the file at path only while holding its lock: a file that a running
// copy holds (its temporary being written, say) stays. For what a dead writer
// left. True when it was removed.
bool RemoveIfUnheld(const std::string& path);
