#pragma once
// Session files (".tev"): the main window's placement and every open
// project's path with its window's placement, one text line each, so that a
// working state can be restored; and OpenProjektByName, the one entry that
// opens any project file by its path. ui thread.
#include <string>

#include "platform/file/file.h"

struct ProjektInfo;
struct WindowPlacement;

// Project > Save Session... and Project > Load Session... (commands 32986,
// 32985): the file dialog, then WriteSessionFile (a session file the user
// protected only on the answer that names the protection) or ReadSession.
void SaveSession();
void LoadSession();

// Writes the main window's line, then for every physical project and every
// VIP: saves the project as File > Save does (not a read-only one that was
// not changed) and writes its line. Stops at the first save that does not
// succeed and at the first short write. 1 when every line was written.
int WriteSession(HMMIO file);
// Writes the session file at path through a temporary file and a rename
// (platform/file's FileReplacement). A session that would stop at a project
// that was not saved, or whose write failed, leaves the file that was there;
// the first is said, naming the project. 1 when every line was written.
int WriteSessionFile(const std::string& path);
// One project's line, naming the file that opens it again (savedNow: its
// save just went into the session's batch); a project that has none is left
// out with a box naming it. True when the whole line was written.
bool WriteSessionLine(HMMIO file, ProjektInfo* projekt, bool savedNow = false);
// Reads the lines of an open session file: with placeMain the "MainWindow"
// line places the main frame, with openProjekts every other line opens its
// project (OpenProjektByName) and places its window.
void ReadSession(HMMIO file, int openProjekts, int placeMain);
// The same on a path (start-up's "STARTUP.TEV"): 1 when the file was read.
int ReadSession(const std::string& path, int openProjekts, int placeMain);
// The start-up session of a folder: "STARTUP.TEV" when it is a regular file
// there, else a regular "STARTUP" file whose extension is "tev" in any case
// (file systems tell the cases apart); "" when there is none. Only a regular
// file counts: opening a named pipe would wait for ever.
std::string FindStartupSession(const std::string& directory);

// The line of a placement, and the parse of one line: false for a line that
// names nothing. A line with fewer than ten numbers gives no placement.
std::string FormatSessionLine(const std::string& name, bool quoted, const WindowPlacement* placement);
bool ParseSessionLine(const std::string& line, std::string& name, WindowPlacement& placement,
                      bool& hasPlacement);

// The project of that name when one is open (physical or VIP); else the file
// is opened by its detected type (HD, RAM, wave, VIP of any generation).
// Null (61270 for a type that is no project) on failure.
ProjektInfo* OpenProjektByName(const std::string& path, int show, int retryMessage);
// The path's directory (with its trailing separator) and its name with extension.
void SplitPathDirName(const std::string& path, std::string& directory, std::string& name);
