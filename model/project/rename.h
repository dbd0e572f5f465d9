#pragma once
// Renaming a project together with its files on disk: the sample and level-1
// overview files of its tracks, an HD project's project file and, for a
// rename to a new path, its comment file. All or nothing: a rename that fails
// part-way renames back what it had renamed. ui thread.
#include <string>
#include <utility>
#include <vector>

struct ProjektInfo;

// Renames the project within its folder; 1 on success, 0 with every name as
// it was (a clash with files of another name is asked about first: overwrite
// them or cancel).
int RenameProjektFiles(ProjektInfo* projekt, const char* newName);
// Renames projects within their folders over the files of other projects of
// those names, which the user agreed to replace, as one change: every new
// file and project file is written and synced under its working name, then a
// commit note (replace_commit.h) makes the renames all or nothing through a
// kill. Refused with a box naming the file, before anything is renamed, when
// another running copy holds a file of a new name. 1 on success; 0 after a
// message with the projects' own files under their old names; -1 after a
// message when a rename failed part-way (the note stays and finishes them at
// the next open or start; the projects' records are left as they were).
int RenameProjektsOver(const std::vector<std::pair<ProjektInfo*, std::string>>& renames);
// Renames the project to a full path (Save as), the comment file (".ASC")
// following.
int RenameProjektAs(ProjektInfo* projekt, const std::string& newPath);
// Saved for the first time, a new VIP ("NEW.VIP", "NEW_LR.VIP") renames the
// projects recorded for it, named after it, after its new name (each in its
// own folder), and its tracks' file texts follow. 1 on success or when
// nothing is concerned, 0 with every name as it was.
int RenameVIPProjekts(ProjektInfo* vip, const std::string& newPath);
