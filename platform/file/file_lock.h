#pragma once
// One writer per file between running programs: an advisory lock (flock) that
// a program holds on a file for as long as it may write it. The lock belongs
// to an open description of the file, so it dies with the process: a program
// that was killed leaves nothing stale behind. Only programs that ask for the
// lock are kept out; the files themselves stay open to everyone. ui thread.
#include <string>

class FileLock {
 public:
  enum class Result {
    Taken,          // this lock holds the file now
    HeldElsewhere,  // another process holds it
    HeldHere,       // another lock of this process holds it (nothing taken)
    NotPossible,    // no such file, or its file system keeps no locks (nothing taken)
  };
  FileLock() = default;
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Takes the lock of the file at path (a link's target), without waiting;
  // a lock held before is released first.
  Result Take(const std::string& path);
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Whether another process holds the lock of the file at path now.
bool FileLockedElsewhere(const std::string& path);
