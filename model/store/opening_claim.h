#pragma once
// The files of a project being opened belong to this copy of the program
// before any of them is read or written. While an opening runs, an
// OpeningClaim stands for it: the project file's lock is taken before its
// first byte is read, and each track file's lock as the track is made, before
// its overview is looked at; an overview file is rewritten only under its
// track's lock. An opening that may not write (another running copy holds one
// of its files, or nothing of it may be written from the start) takes no
// lock, and its overviews are computed in memory.
//
// Openings nest (a VIP opens its sources while it loads): an inner opening
// writes only while the outer one does, and a file found held elsewhere by an
// inner opening makes the outer one read-only too, so a VIP and the sources
// it opened are writable together or not at all. ui thread.
#include <functional>
#include <string>
#include <vector>

#include "platform/file/file_lock.h"
#include "platform/file/file_stamp.h"

class OpeningClaim {
 public:
  // writable: whether the opening means to write its files at all.
  explicit OpeningClaim(bool writable);
  ~OpeningClaim();
  OpeningClaim(const OpeningClaim&) = delete;
  OpeningClaim& operator=(const OpeningClaim&) = delete;

  // The innermost opening running now; none.
  static OpeningClaim* Current();
  OpeningClaim* Outer() const { return outer_; }

  // Takes the lock of the file at path for the opening: true when the
  // opening may write it now (also when the system keeps no locks there, or
  // when this opening already holds it). False when the opening is
  // read-only, or when another running copy holds the file: the opening is
  // then read-only from here on (its outer ones too) and its locks go.
  bool ClaimFile(const std::string& path);
  // The file about to be read (a project file, a wave opened in place): its
  // lock is taken as ClaimFile does, and the file's state is noted from the
  // locked descriptor, so that a save by another copy after this moment is
  // told at this copy's next save. Claimed again, it replaces the one before.
  void ClaimReadFile(const std::string& path);
  // Whether the file at path is the one claimed for reading (not replaced
  // under its name since).
  bool StillReadFile(const std::string& path) const;
  // The claimed file's state as it was claimed (not present: none claimed).
  const FileStamp& ReadStamp() const { return stamp_; }
  FileLock TakeReadLock() { return std::move(readLock_); }
  bool Writable() const { return writable_; }
  // The first file found held by another running copy; empty.
  const std::string& HeldName() const { return held_; }
  // Nothing more of the opening (and of its outer ones) is written: every
  // lock goes. heldName: the file another copy holds, when that is why.
  void MakeReadOnly(const std::string& heldName = {});

  // Who the locks are for (FileLock's owner) until the project opened takes
  // them over (FileLock::SetOwner).
  const void* Owner() const { return this; }
  // The locks taken so far (not the one of ClaimReadFile) go to the project
  // opened.
  std::vector<FileLock> TakeLocks();

  // The projects that inner openings made (a VIP's sources), for the outer
  // opening to make read-only when it ends so.
  void NoteOpened(void* projekt) { opened_.push_back(projekt); }
  const std::vector<void*>& Opened() const { return opened_; }

  // The locks an inner opening's project took, held by this opening until
  // it ends: a file found held elsewhere later in it lets them go at once,
  // so that a copy that loses one file of a VIP keeps none of the others
  // from the copy that may win them all.
  void Adopt(FileLock lock) { locks_.push_back(std::move(lock)); }
  // Whether the opening (or an inner one) found a file held by another
  // running copy.
  bool Contended() const { return contended_; }

 private:
  OpeningClaim* outer_;
  bool writable_;
  std::string held_;
  bool contended_ = false;
  FileStamp stamp_;
  FileLock readLock_;
  std::vector<FileLock> locks_;
  std::vector<void*> opened_;
};

// Runs as an opening first finds a file held by another running copy (its
// name given): a test lets that copy go at this step.
void SetHeldFoundHookForTest(std::function<void(const std::string&)> hook);
