#pragma once
// What a file that replaces another needs to survive a crash or a power cut,
// over POSIX: the file a name really stands for (symbolic links followed), a
// folder's entries made durable after a rename, and whether a process that
// left a temporary file behind still runs. Any thread.
#include <optional>
#include <string>

// The path of the file that path names, its symbolic links followed (the last
// link's target may not exist yet); nothing for a loop of links or a link
// that cannot be read. A path that is no link comes back unchanged.
std::optional<std::string> FollowLinks(std::string path);

// Syncs the folder that holds path, so that a rename or a new name in it is on
// the disk. False when the folder cannot be opened or synced.
bool SyncFolderOf(const std::string& path);

// For tests: the next count folder syncs fail as on an I/O error (0: none).
void FailFolderSyncsForTest(int count);

// Syncs the file at path (its data and its length). False when it cannot be
// opened or synced.
bool SyncFileAt(const std::string& path);

// True while a process of that id runs (or exists under another user).
bool ProcessRuns(long pid);
