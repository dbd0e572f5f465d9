/*
 * Turns stat results into FileStamps and compares them, so that a file changed since its known
 * stamp is replaced only after the user agrees.
 */
#include "platform/file/file_stamp.h"

#include <sys/stat.h>

#include "platform/ui/messages.h"
#include "res/text.h"

namespace {

constexpr int kMsgChangedOnDisk = 62882;
constexpr int kCaptionReplace = 62883;
constexpr int kCaptionCancel = 61368;

}  // namespace

namespace {

FileStamp FromStat(const struct stat& st) {
  FileStamp s;
  s.present = true;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
  s.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

}  // namespace

FileStamp StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return FromStat(st);
}

FileStamp StampOfFd(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return {};
  return FromStat(st);
}

bool MayReplaceChangedFile(const std::string& path, const FileStamp& known) {
  // A file that is gone takes nothing with it when it is written anew.
  const FileStamp now = StampOf(path);
  // Equality covers every field, so a rewrite of the same size can still show by its modification
  // time.
  if (!known.present || !now.present || now == known) return true;
  // Any answer other than 1 counts as a refusal.
  return AskQuestion(FillResText(kMsgChangedOnDisk, {path}), kCaptionReplace, kCaptionCancel) == 1;
}
