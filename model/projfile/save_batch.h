#pragma once
// Several project files and a session file replaced as one (Save Session),
// so that a crash leaves them all of one generation. Each file is written to
// its temporary and synced, as a single save does, but not renamed; the
// commit then puts a note on the disk that lists every temporary with the
// file it replaces, makes the renames and removes the note. A crash before
// the note is whole leaves every old file; after it, the next start
// (FinishSaveCommits) makes the renames the crashed program did not.
// ui thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct FileReplacement;

class SaveBatch {
 public:
  // Becomes the batch that SaveProjektFile writes into until it goes.
  SaveBatch();
  // What was taken and not committed: its temporaries are deleted.
  ~SaveBatch();
  SaveBatch(const SaveBatch&) = delete;
  SaveBatch& operator=(const SaveBatch&) = delete;

  // The batch saves go into now; null outside one.
  static SaveBatch* Active();

  // A replacement whose temporary is written (ok) is synced, closed and kept
  // for the commit; afterRename runs at the commit with whether the file got
  // its name (the rename's box said why not), and mark
  // (an HD project's unfinished-edit mark, when not empty) is removed then
  // by a start that finishes the commit. 0 (the temporary deleted, a message
  // when the disk did not take it) otherwise.
  int Take(FileReplacement* replacement, bool ok, std::function<void(bool)> afterRename,
           const std::string& mark = {});
  // The note, the renames, the note removed: 1 when every file taken has its
  // new content under its name. 1 for an empty batch.
  int Commit();

 private:
  struct Entry;
  std::vector<Entry> entries_;
  SaveBatch* outer_ = nullptr;
};

// The folder where the notes of unfinished commits are kept.
std::string SaveCommitFolder();
// Finishes every commit whose program no longer runs: each temporary that is
// still the one noted is renamed over its file, noted marks go, the note
// goes. Called at the start, before any project or session is read, and
// before a session is loaded.
void FinishSaveCommits();
