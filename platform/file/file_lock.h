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
  // a lock held before is released first. owner (a project, say) is who in
  // this process the lock writes for: MayWriteFileNow lets it write.
  Result Take(const std::string& path, const void* owner = nullptr);
  void Release();
  bool Held() const { return fd_ >= 0; }
  // The locked descriptor (-1 when none is held): a file is read and
  // stamped through it, so that what is read is what the lock holds.
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// A random tag unique to this running copy of the program (hex), for the
// names of its temporaries and notes: a process id is no writer's name.
const std::string& WriterTag();

// Whether another process holds the lock of the file at path now.
bool FileLockedElsewhere(const std::string& path);

// The one question every road asks before it creates, truncates, writes,
// renames over or deletes a user's file: may this process write the file at
// path now? The file is known by its identity (device and inode), so that a
// hard link or a symlink is the file it names. Yes when no lock holds it, or
// when a lock of this process taken for asker (not null) holds it.
struct WriteAccess {
  enum class Answer {
    Yes,
    HeldElsewhere,  // another running program holds it: holderPid when knowable, else 0
    HeldHere,       // a lock of this process for someone other than asker holds it
    ReadOnly,       // the file has no write permission bit
  };
  Answer answer = Answer::Yes;
  long holderPid = 0;
  const void* holderHere = nullptr;  // the owner of this process's lock (HeldHere)
  explicit operator bool() const { return answer == Answer::Yes; }
  bool Held() const { return answer == Answer::HeldElsewhere || answer == Answer::HeldHere; }
};
WriteAccess MayWriteFileNow(const std::string& path, const void* asker = nullptr);
// The box text of a refusal of the file at path for being held (empty when
// the answer is not a hold): which file, and which copy holds it.
std::string HeldFileText(const std::string& path, const WriteAccess& access);
// Asks the question for a write that replaces or changes the file; when it is
// held, says so in one box and gives false. A file that is only read-only is
// let through: its roads ask the user their own question.
bool MayChangeFileNow(const std::string& path, const void* asker = nullptr);
