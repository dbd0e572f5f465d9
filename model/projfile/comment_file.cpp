/*
 * Writes a project's comment as a complete replacement file once neither the project nor the
 * comment file is held elsewhere. Copying reads the source in full and goes through that same
 * writer, so it meets the same refusals.
 */
#include "model/projfile/comment_file.h"

#include <filesystem>
#include <system_error>

#include "model/project/held_files.h"
#include "platform/file/file.h"
#include "platform/file/file_lock.h"
#include "platform/file/file_stamp.h"
#include "platform/ui/messages.h"

bool WriteCommentFile(ProjektInfo* p, const std::string& projektFile, const std::string& path,
                      const std::string& bytes) {
  WriteAccess access;
  std::string held = ProjektFileHeldElsewhere(p, projektFile, &access);
  if (held.empty()) {
    access = MayWriteFileNow(path, p);
    if (access.Held()) held = path;
  }
  if (!held.empty()) {
    MessageBoxText(HeldFileText(held, access));
    return false;
  }
  FileReplacement r;
  if (!BeginFileReplacement(path, TempNaming::Suffix, &r, 1)) return false;
  const int64_t size = static_cast<int64_t>(bytes.size());
  // Fewer bytes written than asked count as a failed replacement.
  const bool written = CheckedWrite(r.file, bytes.data(), size, path, 1) == size;
  return EndFileReplacement(&r, written) == 1;
}

bool CopyCommentFile(ProjektInfo* p, const std::string& projektFile, const std::string& from,
                     const std::string& to) {
  std::error_code ec;
  if (from == to || !std::filesystem::exists(from, ec)) return true;
  const FileStamp a = StampOf(from), b = StampOf(to);
  // Two different paths may lead to one file, for instance through a link; equal device and inode
  // show it, and there is nothing to copy.
  if (a.present && b.present && a.device == b.device && a.inode == b.inode) return true;
  std::string name = from;
  HMMIO f = MyOpenFile(name, MMIO_READ, 1);
  if (!f) return false;
  const std::string bytes = ReadWholeFile(f);
  Close(f);
  return WriteCommentFile(p, projektFile, to, bytes);
}
