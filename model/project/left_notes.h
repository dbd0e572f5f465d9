#pragma once
// The notes a running copy keeps locked in a folder of its own while it has
// work in flight (its working projects, a run's working files): a note that
// nobody holds was left by a copy that was killed, and the start takes it
// over to finish or clear that copy's work. ui thread.
#include <string>
#include <vector>

struct LeftNote {
  std::string path;
  int fd = -1;  // holds the note's lock for this process; the caller closes it
};

// The ".note" files of dir that no running program holds, each locked now.
std::vector<LeftNote> TakeNotesLeftBehind(const std::string& dir);
