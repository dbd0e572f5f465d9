#include "model/store/opening_claim.h"

#include <utility>

namespace {

OpeningClaim* g_current = nullptr;
std::function<void(const std::string&)> g_heldFoundHook;

}  // namespace

OpeningClaim::OpeningClaim(bool writable)
    : outer_(g_current), writable_(writable && (!g_current || g_current->writable_)) {
  g_current = this;
}

OpeningClaim::~OpeningClaim() { g_current = outer_; }

OpeningClaim* OpeningClaim::Current() { return g_current; }

bool OpeningClaim::ClaimFile(const std::string& path) {
  if (!writable_) return false;
  FileLock lock;
  switch (lock.Take(path, Owner())) {
    case FileLock::Result::Taken:
      locks_.push_back(std::move(lock));
      return true;
    case FileLock::Result::HeldElsewhere:
      MakeReadOnly(path);
      return false;
    case FileLock::Result::HeldHere:
      // This opening's own lock, or another project's of this program.
      return MayWriteFileNow(path, Owner()).answer == WriteAccess::Answer::Yes;
    case FileLock::Result::NotPossible:
      break;
  }
  // No lock to be had (the file system keeps none, the file cannot be opened
  // for it): written as before locks were known.
  return true;
}

void OpeningClaim::ClaimReadFile(const std::string& path) {
  readLock_.Release();
  if (writable_) {
    switch (readLock_.Take(path, Owner())) {
      case FileLock::Result::HeldElsewhere:
        MakeReadOnly(path);
        break;
      case FileLock::Result::Taken:
        // The file as it is read: the lock keeps every other copy of the
        // program from writing it from here on.
        stamp_ = readLock_.Stamp();
        return;
      default:
        break;
    }
  }
  stamp_ = StampOf(path);
}

bool OpeningClaim::StillReadFile(const std::string& path) const {
  const FileStamp now = StampOf(path);
  return now.present == stamp_.present && now.device == stamp_.device && now.inode == stamp_.inode;
}

void SetHeldFoundHookForTest(std::function<void(const std::string&)> hook) { g_heldFoundHook = std::move(hook); }

void OpeningClaim::MakeReadOnly(const std::string& heldName) {
  if (!heldName.empty() && g_heldFoundHook) g_heldFoundHook(heldName);
  for (OpeningClaim* c = this; c; c = c->outer_) {
    c->writable_ = false;
    c->contended_ = c->contended_ || !heldName.empty();
    if (c->held_.empty()) c->held_ = heldName;
    c->locks_.clear();
    c->readLock_.Release();
  }
}

std::vector<FileLock> OpeningClaim::TakeLocks() { return std::exchange(locks_, {}); }
