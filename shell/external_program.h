#pragma once
// Special > External Program 1... and 2...: an HD project's wave file handed
// to a program of the user's choice. The project is closed, its project file
// and overview files deleted so that only the wave file remains, the wave
// goes on the recent-file list and the program is started with the wave
// path as its one argument (no shell, so nothing in the path is run). ui
// thread.
#include <string>

struct ProjektInfo;

// programPath is the command's setting; OK in the dialog stores the path
// given there. 1 when the project was handed on (and the program started
// when one is named), 0 on refusal, Cancel or a failed start.
int SendToExternalProgram(ProjektInfo* projekt, std::string& programPath);
// Starts program with the one argument, without waiting for it (it is
// reaped when it ends). The start result: 33 for success, else the code of
// the failure's message for ShowWinExecError (2 not found, 3 path not found,
// 8 no memory, 14 unknown executable, 0 any other).
int StartExternalProgram(const std::string& program, const std::string& argument);
// The message of a start result below 32; the button pressed, or 0 (also
// for success).
int ShowWinExecError(int result);
// Whether a program takes a region argument: none does.
int AcceptsRegion(const std::string& programPath);
// The "?" button of the dialog: the path chosen in a file dialog starting at
// path, or path unchanged on Cancel.
std::string BrowseExternalProgram(const std::string& path);
