#include "model/project/left_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "model/store/session_overview.h"
#include "platform/file/file.h"
#include "platform/file/file_lock.h"

namespace {

std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// A running copy that holds the file a temporary is for may be writing it
// now under a name of an older form, which it does not lock: left to it.
bool TargetHeldElsewhere(const std::string& folder, const std::string& name) {
  const std::string target = ReplacementTempTarget(name);
  return !target.empty() && FileLockedElsewhere(folder + target);
}

// The names in the folder open on fd that pass keep, each a regular file
// (never a link or a folder).
std::vector<std::string> FilesNamed(int fd, bool (*keep)(const std::string&)) {
  std::vector<std::string> names;
  if (DIR* d = ::fdopendir(::dup(fd))) {
    while (const dirent* e = ::readdir(d)) {
      struct stat st {};
      if (keep(e->d_name) && ::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        names.push_back(e->d_name);
    }
    ::closedir(d);
  }
  return names;
}

}  // namespace

int RemoveLeftSessionOverviews() {
  const std::string folder = SessionOverviewFolder();
  // The folder itself is not followed where a link points.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  int removed = 0;
  for (const std::string& name : FilesNamed(fd, &IsSessionOverviewName))
    if (RemoveIfUnheld(folder + name)) ++removed;
  ::close(fd);
  return removed;
}

int RemoveLeftTemporaries(const std::vector<std::string>& folders) {
  int removed = 0;
  std::set<std::string> seen;
  for (const std::string& given : folders) {
    if (given.empty() || given[0] != '/') continue;
    const std::string folder = WithSlash(given);
    if (!seen.insert(folder).second) continue;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    // A file of that name only: a link or a folder is no temporary of ours.
    for (const std::string& name : FilesNamed(fd, &IsReplacementTemp)) {
      if (TargetHeldElsewhere(folder, name)) continue;
      if (RemoveIfUnheld(folder + name)) ++removed;
    }
    ::close(fd);
  }
  return removed;
}
