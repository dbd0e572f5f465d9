#include "model/store/editmark.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "model/store/overview_stamp.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "platform/sys/durable.h"

std::string UnfinishedEditMarkPath(const std::string& projektPath) {
  return GetPathDir(projektPath) + "." + GetPathFileName(projektPath) + ".unfinished";
}

void NoteSampleFileChange(SampleInfo* sample) {
  SIExtension* ext = sample ? sample->si_Extension : nullptr;
  if (ext && ext->se_StampAt >= 0) DropOverviewStamp(sample);
  if (!ext || ext->se_EditMarked || ext->se_EditMark.empty()) return;
  int fd;
  do {
    fd = ::open(ext->se_EditMark.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    ::close(fd);
    // The mark's name must be on the disk before the change it warns of.
    SyncFolderOf(ext->se_EditMark);
  }
  // Another track of the project made it already (EEXIST), or the folder
  // takes no file: then the project file cannot be written either, and the
  // edit goes on rather than fail for want of a warning.
  ext->se_EditMarked = true;
}
