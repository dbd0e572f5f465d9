#pragma once
// Renaming a project together with its files on disk: the sample and level-1
// overview files of its tracks, an HD project's project file and, for a
// rename to a new path, its comment file. All or nothing: a rename that fails
// part-way renames back what it had renamed. ui thread.
#include <string>

struct ProjektInfo;

// Renames the project within its folder; 1 on success, 0 with every name as
// it was (a clash with files of another name is asked about first: overwrite
// them or cancel).
int RenameProjektFiles(ProjektInfo* projekt, const char* newName);
// Only the track and overview files, without asking (a clash fails): the
// undo swap, whose project file stays with the name the projects trade. With
// a folder (on the same file system) they move there and the project with
// them.
int RenameProjektTrackFiles(ProjektInfo* projekt, const char* newName, const std::string& folder = {});
// Renames the project within its folder over the files of another project of
// that name, which the user agreed to replace: each file takes its name in one
// step, the old file whole under it until then; an HD project's file is then
// written under the new name and its old one removed. 1 on success; 0 after a
// message with the project's own files under their old names.
int RenameProjektOver(ProjektInfo* projekt, const std::string& newName);
// The same to a full path (Save as), the comment file (".ASC") following.
int RenameProjektAs(ProjektInfo* projekt, const std::string& newPath);
// Saved for the first time, a new VIP ("NEW.VIP", "NEW_LR.VIP") renames the
// projects recorded for it, named after it, after its new name (each in its
// own folder), and its tracks' file texts follow. 1 on success or when
// nothing is concerned, 0 with every name as it was.
int RenameVIPProjekts(ProjektInfo* vip, const std::string& newPath);
