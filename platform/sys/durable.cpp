/*
 * Resolves links, syncs files and folders and probes processes with plain POSIX calls. Both sync
 * functions go through SyncPath, which opens a descriptor of its own, so the caller needs only the
 * path. A successful sync counts as a kill point.
 */
#include "platform/sys/durable.h"

#include "platform/sys/kill_points.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

std::atomic<int> g_failFolderSyncs{0};

// Opens, syncs and closes; EINTR is retried, any other error fails.
bool SyncPath(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  if (ok) KillPoint();
  return ok;
}

}  // namespace

std::optional<std::string> FollowLinks(std::string path) {
  namespace fs = std::filesystem;
  // The limit ends loops of links: 39 links in a row still resolve, as the fortieth pass finds the
  // target.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    const fs::path link = fs::read_symlink(path, ec);
    if (ec) return std::nullopt;
    // A relative target counts from the link's own folder: "/a/b" pointing to "c/d" becomes
    // "/a/c/d".
    path = link.is_absolute() ? link.string() : (fs::path(path).parent_path() / link).string();
  }
  return std::nullopt;  // a loop of links
}

void FailFolderSyncsForTest(int count) { g_failFolderSyncs = count; }

bool SyncFolderOf(const std::string& path) {
  if (g_failFolderSyncs > 0 && g_failFolderSyncs-- > 0) return false;
  const size_t sep = path.find_last_of('/');
  const std::string folder = sep == std::string::npos ? "." : sep == 0 ? "/" : path.substr(0, sep);
  return SyncPath(folder, O_RDONLY | O_DIRECTORY);
}

bool SyncFileAt(const std::string& path) { return SyncPath(path, O_RDONLY); }

bool ProcessRuns(long pid) {
  // kill would take zero or a negative number as a process group.
  if (pid <= 0) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}
