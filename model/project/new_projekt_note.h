#pragma once
// A new project whose files a road makes under their final names but which is
// whole only once its project file is written (a converted copy, a Mix to File
// target, a Save As copy until its save): while it is unsaved, a working note
// (replace_commit.h) names its files, so that a start after a kill removes
// what such a project left (no channel file without a project file, no torn
// wave under a final name) unless its project file was written meanwhile.
// ui thread.
#include <string>
#include <vector>

struct ProjektInfo;

// Before the first of the project's files is made: files are those it makes
// (channel files, overviews, its wave), projektFile the file its first save
// writes.
void NoteNewProjektFiles(const ProjektInfo* projekt, const std::vector<std::string>& files,
                         const std::string& projektFile);
// Its project file was written, or it goes: the note goes.
void ForgetNewProjektFiles(const ProjektInfo* projekt);
