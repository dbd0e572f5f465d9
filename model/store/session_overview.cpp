/*
 * Keeps a map from session file path to the lock held on it. Taking a file builds its name, locks
 * it and enters it in the map; the ownership test and the release go by that map alone, so they
 * need the exact path that was returned.
 */
#include "model/store/session_overview.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <system_error>

#include "platform/file/file.h"
#include "platform/file/file_lock.h"
#include "platform/sys/folders.h"
#include "platform/sys/writer_tag.h"

namespace {

std::map<std::string, FileLock>& Held() {
  static std::map<std::string, FileLock> held;
  return held;
}

bool IsHex(const std::string& text) {
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return !text.empty();
}

}  // namespace

std::string SessionOverviewFolder() { return DataDirectory() + "overviews/"; }

std::string TakeSessionOverview(const std::string& overviewPath) {
  const std::string dir = SessionOverviewFolder();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  char hash[17];
  // The hash covers the whole path, so overviews of the same name in different folders get
  // different session files. Sixteen padded digits and the final null fill the 17 bytes.
  std::snprintf(hash, sizeof hash, "%016llx",
                static_cast<unsigned long long>(std::hash<std::string>{}(overviewPath)));
  const std::string path = dir + hash + "-" + WriterTag() + "-" + GetPathFileName(overviewPath);
  // A repeated request gets the same path back without locking it a second time.
  if (Held().count(path)) return path;
  FileLock lock;
  const FileLock::Result r = lock.TakeNew(path);
  // A file system that keeps no locks: the name is this copy's all the same.
  if (r != FileLock::Result::Taken && r != FileLock::Result::NotPossible) return {};
  // Moved into the map, the lock outlives this call and lasts until the entry is erased.
  Held()[path] = std::move(lock);
  return path;
}

bool IsOwnSessionOverview(const std::string& path) { return Held().count(path) != 0; }

void ReleaseSessionOverview(const std::string& path) {
  auto it = Held().find(path);
  if (it == Held().end()) return;
  // Removed while still held: no other copy can have taken the name.
  ::unlink(path.c_str());
  Held().erase(it);
}

bool IsSessionOverviewName(const std::string& fileName) {
  // <16 hex>-<writer tag>-<the overview file's name>
  return fileName.size() > 35 && fileName[16] == '-' && fileName[33] == '-' && IsHex(fileName.substr(0, 16)) &&
         IsWriterTag(fileName.substr(17, 16));
}
