#pragma once
// New files put in place of old ones as one change (the channel, overview and
// project files of a project made under a working name, or of two projects at
// once). Before the first rename a commit note beside each target project file
// (".NAME.HDP.replacing") lists every rename, written under a temporary name,
// synced and renamed into place, and held locked while the commit runs. All
// new files are complete and synced before the note is written, so a note
// found later (a program killed between the renames) is always finished: the
// renames not yet done are done, the note goes. A kill before the note leaves
// the old files whole and the new ones under their working names, which the
// notes of the working files (below) let the next start remove. No file
// format changes. ui thread.
#include <string>
#include <vector>

struct FileMove {
  std::string from;
  std::string to;
};

// The commit note of the project file projektPath.
std::string ReplaceNotePath(const std::string& projektPath);
// The temporary that note is written under by this copy (its name is this
// copy's alone).
std::string ReplaceNoteTemp(const std::string& projektPath);

// Renames every move's `from` over its `to` as one change; notes are made
// beside each of targets (the new projects' project files). removeAfter are
// deleted once the renames are done (marks that belonged to the old files).
// 1 done; 0 when the note could not be written (nothing renamed, message
// given); -1 when a rename failed after the note was written (message given;
// the note stays, so that the next open or start finishes the change).
int CommitFileMoves(const std::vector<FileMove>& moves, const std::vector<std::string>& targets,
                    const std::vector<std::string>& removeAfter);

// A commit note left beside projektPath by a program that was killed: its
// renames are finished and it goes. False when there is none, or while
// another running program commits it.
bool FinishReplaceNoteOf(const std::string& projektPath);

// While a run makes a new project under a working name, a note in the data
// folder ("working/", held locked by this process) names the working files,
// and the files they are to replace (whose commit notes a start looks for),
// keyed by the working project file. Once
// made, the files are locked too, so that no start removes them while this
// copy runs. Forgotten once the files took their names or were removed.
void NoteWorkingFiles(const std::string& key, const std::vector<std::string>& files,
                      const std::vector<std::string>& targets);
void LockWorkingFiles(const std::string& key);
// The same for a road that makes new files under their final names before
// the file that makes them whole is written (a new project's channel files
// before its first save, keptBy its project file), or that writes its files
// through temporaries in a folder the next start may not know (a CD copy,
// Save complete VIP's folder). After a kill the start removes files unless
// keptBy is there by then (written by this road's end, or by another copy
// since), and the dead temporaries of temporariesOf in every case; none that a
// running copy holds. Forgotten with ForgetWorkingFiles(key).
void NoteNewFiles(const std::string& key, const std::vector<std::string>& files, const std::string& keptBy,
                  const std::vector<std::string>& temporariesOf);
void ForgetWorkingFiles(const std::string& key);
// At the start: for each note of a killed run, its commit is finished when
// its commit note is there, else the working files it names are removed
// (none that a running copy holds). The count of runs cleared; the files
// that such a run was to replace (its project file first) in rolledBack.
int ClearKilledWorkingFiles(std::vector<std::string>* rolledBack = nullptr);
std::string WorkingNotesDirectory();
