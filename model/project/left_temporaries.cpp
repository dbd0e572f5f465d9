#include "model/project/left_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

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

}  // namespace

int RemoveLeftTemporaries(const std::vector<std::string>& folders) {
  int removed = 0;
  std::set<std::string> seen;
  for (const std::string& given : folders) {
    if (given.empty() || given[0] != '/') continue;
    const std::string folder = WithSlash(given);
    if (!seen.insert(folder).second) continue;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    std::vector<std::string> names;
    if (DIR* d = ::fdopendir(::dup(fd))) {
      while (const dirent* e = ::readdir(d))
        if (IsReplacementTemp(e->d_name)) names.push_back(e->d_name);
      ::closedir(d);
    }
    for (const std::string& name : names) {
      // A file of that name only: a link or a folder is no temporary of ours.
      struct stat st {};
      if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
      if (TargetHeldElsewhere(folder, name)) continue;
      if (RemoveIfUnheld(folder + name)) ++removed;
    }
    ::close(fd);
  }
  return removed;
}
