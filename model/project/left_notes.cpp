#include "model/project/left_notes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

std::vector<LeftNote> TakeNotesLeftBehind(const std::string& dir) {
  std::vector<LeftNote> left;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return left;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.path().extension() != ".note") continue;
    const std::string note = entry.path().string();
    const int fd = ::open(note.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    // Held: the copy that wrote it still runs.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    left.push_back({note, fd});
  }
  return left;
}
