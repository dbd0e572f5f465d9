#pragma once
// The recent-file list: at most 8 paths, newest first, kept in the profile
// (section "Recent File List", keys "File1".."File8"). ui thread.
#include <string>
#include <vector>

constexpr int kRecentFiles = 8;

void LoadRecentFileList();
void SaveRecentFileList();
// Puts path first (moving it up when it is listed already).
void AddToRecentFileList(const std::string& path);
const std::vector<std::string>& RecentFileList();
void ClearRecentFileList();
