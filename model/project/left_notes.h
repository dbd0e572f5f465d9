#pragma once
// The notes a running copy keeps locked while it has work in flight (its
// working projects, a run's working files, a commit): a note that nobody
// holds was left by a copy that was killed, and the start (or the next
// opening) takes it over to finish or clear that copy's work. A note is named
// by its writer's tag (WriterTag), never by a process id, and is known as a
// dead copy's by its lock alone. ui thread.
#include <functional>
#include <string>
#include <vector>

struct LeftNote {
  std::string path;
  int fd = -1;  // holds the note's lock for this process; the caller closes it
};

// The note at path when no running program holds it: locked now through fd,
// and still the file at that name (not replaced by a newer, live note
// between its opening and its lock). False when there is none or it is held.
bool TakeLeftNote(const std::string& path, LeftNote* note);
// The notes of dir whose names end in extension that no running program
// holds, each taken as TakeLeftNote does.
std::vector<LeftNote> TakeNotesLeftBehind(const std::string& dir, const std::string& extension = ".note");
// The text of a note taken, read through the descriptor that holds its lock
// (never again by its name, which may stand for another file by now).
std::string ReadLeftNote(const LeftNote& note);

// Writes a note whole: under a temporary name of this copy's own, synced,
// locked, renamed to path, its folder synced. The descriptor comes back
// holding the lock (it follows the file through its rename); -1 on failure,
// when nothing is left under path: a note whose rename could not be made
// durable is removed again, so that no change is ever finished under a note
// the user was told had not been written.
int WriteHeldNote(const std::string& path, const std::string& text);
// The temporary name WriteHeldNote writes the note of path under.
std::string HeldNoteTemp(const std::string& path);

// For tests: runs after a note's descriptor is opened and before it is
// locked and checked, with its path (null: none).
void SetNoteOpenedHookForTest(std::function<void(const std::string&)> hook);
