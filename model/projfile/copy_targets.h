#pragma once
// What a copy of a project under a new name (Save As, Save complete VIP)
// makes beside its new project file, and the questions before it does: a
// file there already is another's, replaced only on the user's word. ui thread.
#include <string>
#include <vector>

struct ProjektInfo;

// The files besides its project file that a copy of the physical project
// saved as path makes: an HD project's channel files (a wave project's wave)
// and overviews, and the comment file when the project has one.
std::vector<std::string> CopyCompanionFiles(ProjektInfo* projekt, const std::string& path);
// Before path is replaced by a copy: false after one box naming the wave and
// the other copy when path is the project file a wave opened in place wrote
// and another running copy of the program has that wave open.
bool MayReplaceWaveProjektFile(const std::string& path);
// Asks about each of the companion files that is there already, by name
// (one that another running copy holds is refused with one box naming the
// copy): true when none is there or the user agreed to replace each.
bool MayReplaceCompanionFiles(ProjektInfo* projekt, const std::string& path);
