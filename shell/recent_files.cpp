/*
 * Keeps the recent paths in TheShellState.recentFiles and mirrors them to numbered profile keys.
 * Adding and clearing change only the list in memory; the profile follows when SaveRecentFileList
 * runs.
 */
#include "shell/recent_files.h"

#include <algorithm>

#include "platform/profile/profile.h"
#include "shell/state.h"

namespace {

std::vector<std::string>& List() { return TheShellState.recentFiles; }

constexpr const char* kSection = "Recent File List";

}  // namespace

void LoadRecentFileList() {
  List().clear();
  const std::string profile = ProgramProfilePath();
  for (int i = 1; i <= kRecentFiles; ++i) {
    std::string path =
        GetPrivateProfileString(kSection, "File" + std::to_string(i), "", profile);
    // A gap does not end the list: with only File1 and File3 set, File3's path becomes the second
    // entry, and the next save moves it to File2.
    if (!path.empty()) List().push_back(path);
  }
}

void SaveRecentFileList() {
  const std::string profile = ProgramProfilePath();
  for (int i = 1; i <= kRecentFiles; ++i) {
    const std::string key = "File" + std::to_string(i);
    const std::string before = GetPrivateProfileString(kSection, key, "", profile);
    const std::string now = i <= static_cast<int>(List().size()) ? List()[i - 1] : std::string();
    // Only what changed is written, so an untouched list leaves the file alone.
    if (before == now) continue;
    // Slots past the end of a shortened list lose their key, so old paths do not return on the
    // next load.
    if (now.empty())
      DeletePrivateProfileKey(kSection, key, profile);
    else
      WritePrivateProfileString(kSection, key, now, profile);
  }
}

void AddToRecentFileList(const std::string& path) {
  if (path.empty()) return;
  auto& list = List();
  list.erase(std::remove(list.begin(), list.end(), path), list.end());
  list.insert(list.begin(), path);
  if (list.size() > kRecentFiles) list.resize(kRecentFiles);
}

const std::vector<std::string>& RecentFileList() { return List(); }

void ClearRecentFileList() { List().clear(); }
