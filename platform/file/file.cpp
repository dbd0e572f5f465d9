// The program's file layer: opening with fall-back names, the open-file
// count, reads and writes that report short transfers, length changes,
// renames, deletes, attributes and path joining.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/file/file.h"
#include "platform/file/file_lock.h"
#include "platform/file/replacement_steps.h"
#include "platform/file/file_stamp.h"
#include "platform/file/make_folder.h"
#include "platform/file/mio_detail.h"
#include "platform/sys/durable.h"
#include "platform/sys/kill_points.h"
#include "platform/sys/writer_tag.h"
#include "platform/ui/messages.h"
#include "res/text.h"

std::atomic<int32_t> OpenFileCount{0};
std::atomic<int32_t> FileErrorShowing{0};
std::string FileDialogPath;
std::string CurrentFileName;
std::string DirectoryDialogPath;
int32_t LastFilterIndex = 0;

namespace {

constexpr int kMsgCannotOpen = 61223;
constexpr int kMsgCannotCreateFolder = 168;
constexpr int kMsgWriteError = 61224;
constexpr int kMsgReadError = 61225;
constexpr int kMsgRenameFailed = 61221;
constexpr int kMsgWriteFailedOldKept = 62912;
constexpr int kMsgWriteFailedNothingLeft = 62913;
constexpr int kMsgDeleteFailed = 61260;
constexpr int kMsgRenameExists = 61389;
constexpr int kMsgLengthDiffers = 61409;

// The degree sign that ends a channel file's fall-back name: written as UTF-8,
// accepted as the single byte 0xB0 too.
const std::string kDegreeUtf8 = "\xC2\xB0";
const std::string kDegreeByte = "\xB0";

void ShowText(int id, std::initializer_list<TextArg> args) { MessageBoxText(FillResText(id, args)); }

// 61223 for the path; when the file or its folder may be read but not
// written, the system's reason follows, so that the user knows what to change.
void ShowCannotOpen(const std::string& path, int error) {
  if (error == EBUSY) {
    const WriteAccess access = MayWriteFileNow(path);
    if (access.Held()) {
      MessageBoxText(HeldFileText(path, access));
      return;
    }
  }
  std::string text = FillResText(kMsgCannotOpen, {path});
  struct stat st {};
  if (error == EACCES || error == EPERM || error == EROFS || error == ENOSPC || error == EDQUOT || error == EIO)
    text += std::error_code(error, std::generic_category()).message();
  else if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    // A pipe, a device or a folder: only regular files are opened.
    text += "This is not a regular file.";
  MessageBoxText(text);
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

// A missing name looked for in its folder without regard to case (names
// written on a system that ignores case). The first match in folder order.
std::optional<std::string> FindNoCase(const std::string& path) {
  const size_t sep = path.find_last_of('/');
  const std::string dir = sep == std::string::npos ? "." : sep == 0 ? "/" : path.substr(0, sep);
  const std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
  if (name.empty()) return std::nullopt;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* e = ::readdir(d)) {
    if (EqualNoCase(e->d_name, name)) {
      found = sep == std::string::npos ? std::string(e->d_name) : path.substr(0, sep + 1) + e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

// The name as it is to be opened: itself when it exists (or a file is to be
// created), else its case-insensitive match when there is one.
void ResolveName(std::string& path, uint32_t mode) {
  if ((mode & MMIO_CREATE) || Exists(path)) return;
  if (auto alt = FindNoCase(path)) path = *alt;
}

bool WantsWrite(uint32_t mode) {
  return (mode & MMIO_RWMODE) != MMIO_READ || (mode & MMIO_CREATE);
}

bool IsReadOnlyFile(const std::string& path) {
  uint32_t attributes = 0;
  return GetDosAttributes(path, &attributes) == 0 && (attributes & DOSATTR_READONLY) &&
         !(attributes & DOSATTR_DIRECTORY);
}

// One open with the caller's mode. A read-only file is not opened for writing:
// its mode bits decide, for the superuser too.
HMMIO OpenAsIs(std::string& path, uint32_t mode) {
  ResolveName(path, mode);
  if (WantsWrite(mode) && IsReadOnlyFile(path)) return nullptr;
  return mmioOpen(path, mode);
}

// A file the user made read-only keeps its mode: it is opened for reading
// only, and the caller, seeing that the handle cannot write, treats its
// project as read-only. Creating over it is refused. Nothing for a file that
// cannot be examined or is no regular file, or that may not be written for
// another reason (the caller hears why).
HMMIO OpenReadOnlyInstead(std::string& path, uint32_t mode) {
  ResolveName(path, mode);
  if (!WantsWrite(mode) || (mode & MMIO_CREATE)) return nullptr;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !IsReadOnlyFile(path)) return nullptr;
  return mmioOpen(path, MMIO_READ);
}

// Why an open failed: the system's reason, or a refused write to a read-only file.
int OpenError(const std::string& path, uint32_t mode) {
  const int error = MioLastOpenError();
  return error == 0 && WantsWrite(mode) && IsReadOnlyFile(path) ? EACCES : error;
}

bool IsChannelFileName(const std::string& path) {
  if (path.size() <= 2) return false;
  const char last = path.back();
  const char before = path[path.size() - 2];
  return (last == '0' || last == '1') &&
         (before == 'H' || before == 'h' || before == 'S' || before == 's');
}

// Removes a trailing "°" (UTF-8 or the single byte) or "x"; false when there is none.
bool StripFallbackMark(std::string& path) {
  if (path.size() >= kDegreeUtf8.size() && path.compare(path.size() - 2, 2, kDegreeUtf8) == 0) {
    path.resize(path.size() - 2);
    return true;
  }
  if (!path.empty() && (path.back() == kDegreeByte[0] || path.back() == 'x')) {
    path.pop_back();
    return true;
  }
  return false;
}

HMMIO Counted(HMMIO h) {
  if (h) OpenFileCount.fetch_add(1, std::memory_order_relaxed);
  return h;
}

// A file that another running program holds is not deleted under it: the
// hold keeps any other copy from taking it until the name is gone. The name
// of a symbolic link is the link's alone, so it may go.
FileWriteHold HoldForDelete(const std::string& path, int showMessage, bool* refused) {
  *refused = false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return {};
  FileWriteHold hold(path, nullptr, true);
  if (hold.access().answer != WriteAccess::Answer::HeldElsewhere) return hold;
  if (showMessage) MessageBoxText(HeldFileText(path, hold.access()));
  *refused = true;
  return hold;
}

bool DeleteName(std::string& path) {
  ResolveName(path, 0);
  const bool removed = ::unlink(path.c_str()) == 0;
  if (removed) KillPoint();
  return removed;
}

}  // namespace

HMMIO MyOpenFile(std::string& path, uint32_t mode, int showMessage) {
  MioResetLastOpenError();
  HMMIO h = OpenAsIs(path, mode);
  if (!h) h = OpenReadOnlyInstead(path, mode);
  // The reason the name itself gave, not that of a fall-back name.
  const int error = OpenError(path, mode);
  if (!h && IsChannelFileName(path)) {
    const std::string base = path;
    path = base + kDegreeUtf8;
    if (!(mode & MMIO_CREATE)) {
      std::string single = base + kDegreeByte;
      ResolveName(path, mode);
      ResolveName(single, mode);
      if (!Exists(path) && Exists(single)) path = single;
    }
    h = OpenAsIs(path, mode);
    if (!h) h = OpenReadOnlyInstead(path, mode);
  }
  if (!h && StripFallbackMark(path)) {
    h = OpenAsIs(path, mode);
    if (!h) h = OpenReadOnlyInstead(path, mode);
  }
  if (!h && showMessage) ShowCannotOpen(path, error);
  return Counted(h);
}

HMMIO MyOpenFileExact(const std::string& path, uint32_t mode, int showMessage) {
  std::string name = path;
  MioResetLastOpenError();
  HMMIO h = OpenAsIs(name, mode);
  if (!h) h = OpenReadOnlyInstead(name, mode);
  if (!h && showMessage) ShowCannotOpen(name, OpenError(name, mode));
  return Counted(h);
}

int Close(HMMIO file) {
  if (!file) {
    InternalError("No FileHandle in Close", "PRIM", 974);
    return MMIOERR_CANNOTCLOSE;
  }
  const int rc = mmioClose(file);
  OpenFileCount.fetch_sub(1, std::memory_order_relaxed);
  return rc;
}

int64_t SeekFile(HMMIO file, int64_t offset, int mode) {
  switch (mode) {
    case SEEK_FROM_START:
      return mmioSeek(file, offset, MMIO_SEEK_SET);
    case SEEK_FROM_CURRENT:
      return mmioSeek(file, offset, MMIO_SEEK_CUR);
    case SEEK_FROM_END:
      return mmioSeek(file, offset, MMIO_SEEK_END);
    default:
      return -1;
  }
}

int64_t CheckedRead(HMMIO file, void* buffer, int64_t count, const std::string& name,
                    int showMessage) {
  const int64_t actual = mmioRead(file, buffer, count);
  if (actual == count) return actual;
  if (FileErrorShowing.exchange(1)) return -1;
  if (showMessage) ShowText(kMsgReadError, {name, count, actual});
  FileErrorShowing.store(0);
  return actual;
}

int64_t QuietRead(HMMIO file, void* buffer, int64_t count) {
  const int64_t actual = mmioRead(file, buffer, count);
  if (actual != count && FileErrorShowing.load()) return -1;
  return actual;
}

std::string ReadWholeFile(HMMIO file) {
  std::string text;
  char chunk[4096];
  mmioSeek(file, 0, MMIO_SEEK_SET);
  while (static_cast<int64_t>(text.size()) < kWholeFileLimit) {
    const int64_t want = std::min<int64_t>(sizeof chunk, kWholeFileLimit - std::ssize(text));
    const int64_t n = mmioRead(file, chunk, want);
    if (n <= 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  return text;
}

int64_t CheckedWrite(HMMIO file, const void* buffer, int64_t count, const std::string& name,
                     int showMessage) {
  errno = 0;
  const int64_t actual = mmioWrite(file, buffer, count);
  if (actual == count) return actual;
  const int error = errno;
  if (!showMessage) return -1;
  if (FileErrorShowing.exchange(1)) return -1;
  // The counts alone do not tell a full disk from a removed drive: the
  // system's reason follows, so the user knows what to free or reconnect.
  std::string text = FillResText(kMsgWriteError, {name, count, actual});
  if (error != 0) text += std::error_code(error, std::generic_category()).message();
  MessageBoxText(text);
  FileErrorShowing.store(0);
  return actual;
}

int64_t SetFileSize(HMMIO* file, int64_t length, const std::string& path) {
  if (!file) return kSetFileSizeFailed;
  if (!*file) {
    MioResetLastOpenError();
    HMMIO h = mmioOpen(path, MMIO_READWRITE);
    if (!h) {
      ShowCannotOpen(path, MioLastOpenError());
      return kSetFileSizeFailed;
    }
    *file = Counted(h);
  }
  HMMIO h = *file;
  const int rc = FileInstrumentSetFileSizeFails() ? EIO : MioSetLength(h, length);
  if (rc == -1) {
    // The handle was read-only and its path cannot be opened for writing.
    ShowText(kMsgCannotOpen, {path});
    return kSetFileSizeFailed;
  }
  if (rc != 0) {
    MessageBoxText("SetFileSize");
    return kSetFileSizeFailed;
  }
  mmioSeek(h, 0, MMIO_SEEK_SET);
  const int64_t actual = mmioSeek(h, 0, MMIO_SEEK_END);
  if (actual != length) {
    ShowText(kMsgLengthDiffers, {path, length, actual});
    return actual;
  }
  return length;
}

int RenameFile(const std::string& oldPath, const std::string& newPath) {
  if (EqualNoCase(oldPath, newPath)) return -1;
  auto refuseExisting = [&] {
    ShowText(kMsgRenameExists, {oldPath, newPath, newPath});
    return 0;
  };
  if (Exists(newPath)) return refuseExisting();
  FileInstrumentBeforeRename();
  if (FileInstrumentRenameFails()) {
    ShowText(kMsgRenameFailed, {oldPath, newPath});
    return 0;
  }
  // Never replace a file that appears between the check and the rename.
  if (::renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0) {
    KillPoint();
    return -1;
  }
  int err = errno;
  if (err == EINVAL || err == ENOSYS || err == ENOTSUP) {
    // A file system without the no-replace rename: link refuses an existing name too.
    if (::link(oldPath.c_str(), newPath.c_str()) == 0) {
      if (::unlink(oldPath.c_str()) == 0) return -1;
      ::unlink(newPath.c_str());
      err = errno;
    } else {
      err = errno;
    }
  }
  if (err == EEXIST) return refuseExisting();
  ShowText(kMsgRenameFailed, {oldPath, newPath});
  return 0;
}

void ShowWriteFailed(const std::string& path, int error, bool oldFileKept) {
  ShowText(oldFileKept ? kMsgWriteFailedOldKept : kMsgWriteFailedNothingLeft,
           {path, std::string(std::strerror(error ? error : EIO))});
}

int ReplaceFile(const std::string& oldPath, const std::string& newPath) {
  // The other program's lock stays on the file it holds; the name would
  // point at ours, and its next save would lose our file or its own. Held
  // until the rename is done, so that no copy takes it in between.
  const FileWriteHold hold(newPath, nullptr, true);
  if (hold.access().answer == WriteAccess::Answer::HeldElsewhere) {
    MessageBoxText(HeldFileText(newPath, hold.access()));
    return 0;
  }
  // rename(2) swaps the name over in one step: there is no moment without a
  // file of the new name, and a failure leaves both files alone.
  if (!FileInstrumentRenameFails() && ::rename(oldPath.c_str(), newPath.c_str()) == 0) {
    KillPoint();
    return -1;
  }
  ShowText(kMsgRenameFailed, {oldPath, newPath});
  return 0;
}

int MakeFolder(const std::string& directory) {
  if (directory.empty()) return 1;
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  std::error_code is;
  if (std::filesystem::is_directory(directory, is)) return 1;
  // A file of that name in the way has no error of its own.
  if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
  MessageBoxText(FillResText(kMsgCannotCreateFolder, {directory}) + ec.message());
  return 0;
}

std::string ReplacementTempPath(const std::string& target, TempNaming naming) {
  // One writer may replace one file twice at once (a project saved within a
  // session that saves it again): each replacement has a temporary of its own.
  static std::atomic<uint32_t> serial{0};
  const std::string own = WriterTag() + "-" + std::to_string(++serial);
  return naming == TempNaming::Suffix ? target + "." + own + ".saving~"
                                      : GetPathDir(target) + "." + GetPathFileName(target) + "." + own + ".part";
}

std::string ReplacementTempTarget(const std::string& fileName) {
  auto endsWith = [&](const std::string& end) {
    return fileName.size() > end.size() && fileName.compare(fileName.size() - end.size(), end.size(), end) == 0;
  };
  std::string stem;
  if (endsWith(".saving~")) {
    stem = fileName.substr(0, fileName.size() - 8);
  } else if (fileName.size() > 6 && fileName[0] == '.' && endsWith(".part")) {
    stem = fileName.substr(1, fileName.size() - 6);
  } else {
    return {};
  }
  // "<name>.<tag>-<serial>", or an older version's bare "<name>".
  const size_t dot = stem.rfind('.');
  if (dot != std::string::npos) {
    const std::string own = stem.substr(dot + 1);
    const size_t dash = own.find('-');
    if (dash != std::string::npos && IsWriterTag(own.substr(0, dash)) && dash + 1 < own.size() &&
        own.find_first_not_of("0123456789", dash + 1) == std::string::npos)
      return stem.substr(0, dot);
  }
  return stem;
}

bool IsReplacementTemp(const std::string& fileName) { return !ReplacementTempTarget(fileName).empty(); }

void RemoveDeadTemporariesOf(const std::string& target) {
  const std::string folder = GetPathDir(target);
  const std::string name = GetPathFileName(target);
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return;
  std::vector<std::string> dead;
  while (const dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    if (ReplacementTempTarget(entry) == name) dead.push_back(folder + entry);
  }
  ::closedir(d);
  for (const std::string& path : dead) RemoveIfUnheld(path);
}

HMMIO BeginFileReplacement(const std::string& path, TempNaming naming, FileReplacement* r,
                           int showMessage) {
  if (!r) return nullptr;
  *r = FileReplacement{};
  const std::optional<std::string> target = FollowLinks(path);
  if (!target) {
    if (showMessage) ShowText(kMsgCannotOpen, {path});
    return nullptr;
  }
  r->target = *target;
  r->temp = ReplacementTempPath(r->target, naming);
  struct stat old {};
  r->existed = ::stat(r->target.c_str(), &old) == 0;
  if (const WriteAccess access = MayWriteFileNow(r->target); access.answer == WriteAccess::Answer::HeldElsewhere) {
    if (showMessage) MessageBoxText(HeldFileText(path, access));
    return nullptr;
  }
  RemoveDeadTemporariesOf(r->target);
  // Locked from its first byte: another copy's start-up clean-up leaves it.
  // A file system without locks still saves: the name is this copy's own.
  r->lock.TakeNew(r->temp);
  r->file = MyOpenFileExact(r->temp, MMIO_CREATE | MMIO_READWRITE, 0);
  if (!r->file) {
    const int error = MioLastOpenError();
    if (r->lock.Created()) ::unlink(r->temp.c_str());
    r->lock.Release();
    if (showMessage) ShowCannotOpen(path, error);
    return nullptr;
  }
  // The new file gets the old one's permissions (a private file stays private).
  if (r->existed && S_ISREG(old.st_mode)) ::chmod(r->temp.c_str(), old.st_mode & 07777);
  return r->file;
}

int CloseFileReplacement(FileReplacement* r, bool ok) {
  if (!r || !r->file) return 0;
  // A full disk may show only when the data is flushed or the file closed.
  const bool reached = !ok || (mmioFlush(r->file) == 0);
  const bool closed = Close(r->file) == 0;
  r->file = nullptr;
  if (ok && !(reached && closed)) {
    MessageBoxText("The file\n" + r->target + "\ncould not be written to the disk; it is left as it was.");
    ok = false;
  }
  if (!ok) {
    RemoveFileExact(r->temp, 0);
    r->lock.Release();
  }
  return ok ? 1 : 0;
}

int PutFileReplacement(FileReplacement* r) {
  if (!r || r->temp.empty()) return 0;
  if ((r->existed ? ReplaceFile(r->temp, r->target) : RenameFile(r->temp, r->target)) == 0) {
    RemoveFileExact(r->temp, 0);
    r->lock.Release();
    return 0;
  }
  // Without this the rename may not survive a power cut although the caller
  // was told the file was written; the file itself is already whole.
  SyncFolderOf(r->target);
  r->lock.Release();
  return 1;
}

int EndFileReplacement(FileReplacement* r, bool ok) {
  if (!CloseFileReplacement(r, ok)) return 0;
  return PutFileReplacement(r);
}

int RemoveFile(std::string& path, int showMessage) {
  std::string resolved = path;
  ResolveName(resolved, 0);
  bool refused = false;
  const FileWriteHold hold = HoldForDelete(resolved, showMessage, &refused);
  if (refused) return 0;
  if (DeleteName(path)) return 1;
  if (StripFallbackMark(path) && DeleteName(path)) return 1;
  if (showMessage) {
    ShowText(kMsgDeleteFailed, {path});
    return 0;
  }
  return 1;
}

int RemoveFileExact(const std::string& path, int showMessage) {
  bool refused = false;
  const FileWriteHold hold = HoldForDelete(path, showMessage, &refused);
  if (refused) return 0;
  std::string name = path;
  if (DeleteName(name)) return 1;
  if (showMessage) {
    ShowText(kMsgDeleteFailed, {name});
    return 0;
  }
  return 1;
}

int GetDosAttributes(const std::string& path, uint32_t* attributes) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 1;
  uint32_t a = 0;
  if (S_ISDIR(st.st_mode)) {
    a |= DOSATTR_DIRECTORY;
  } else {
    a |= DOSATTR_ARCHIVE;
  }
  if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) a |= DOSATTR_READONLY;
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const size_t sep = name.find_last_of('/');
  const std::string base = sep == std::string::npos ? name : name.substr(sep + 1);
  if (base.size() > 1 && base[0] == '.' && base != "..") a |= DOSATTR_HIDDEN;
  if (attributes) *attributes = a & DOSATTR_MASK;
  return 0;
}

int SetDosAttributes(const std::string& path, uint32_t attributes) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 1;
  if (FileInstrumentSetAttributesFails()) return 1;
  mode_t mode = st.st_mode & 07777;
  const mode_t writeBits = S_IWUSR | S_IWGRP | S_IWOTH;
  if (attributes & DOSATTR_READONLY) {
    mode &= ~writeBits;
  } else if (!(mode & writeBits)) {
    mode |= S_IWUSR;
  }
  if (mode == (st.st_mode & 07777)) return 0;
  return ::chmod(path.c_str(), mode) == 0 ? 0 : 1;
}

int64_t FileModifiedAt(const std::string& path) {
  const FileStamp stamp = StampOf(path);
  return stamp.present ? stamp.modifiedNs : -1;
}

bool SetFileModifiedAt(const std::string& path, int64_t at) {
  if (at < 0) return false;
  const struct timespec times[2] = {{0, UTIME_OMIT},
                                    {static_cast<time_t>(at / 1'000'000'000), static_cast<long>(at % 1'000'000'000)}};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::string& BuildPathTo(const std::string& directory, const std::string& name,
                         std::string& out) {
  std::string joined = directory;
  if (joined.empty() || (joined.back() != '/' && joined.back() != '\\')) joined += '/';
  joined += name;
  out = std::move(joined);
  return out;
}

const std::string& BuildPath(const std::string& directory, const std::string& name) {
  return BuildPathTo(directory, name, FileDialogPath);
}

std::string GetPathDir(const std::string& path) {
  const size_t sep = LastSeparator(path);
  return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

std::string GetPathFileName(const std::string& path) {
  const size_t sep = LastSeparator(path);
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

void ResetFileLayerState() {
  OpenFileCount.store(0);
  FileErrorShowing.store(0);
  FileDialogPath.clear();
  CurrentFileName.clear();
  DirectoryDialogPath.clear();
  LastFilterIndex = 0;
  SetCloseMciDeviceHook(nullptr);
  SetCloseAllPlayUnitsHook(nullptr);
}
