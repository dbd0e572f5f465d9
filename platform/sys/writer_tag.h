#pragma once
// What tells this running copy's files from another's: a random tag, made
// once per process, that names its temporaries, notes and working folders.
// Not a process id: two copies in two pid namespaces (containers, sandboxed
// desktop programs) may have the same one, and a killed copy's id is given
// to an unrelated process later. Whether a writer still runs is told by the
// lock it holds on its file, never by its name. Any thread.
#include <string>

// 16 lowercase hex digits, the same for the whole run.
const std::string& WriterTag();
// Whether text is a tag's shape (16 lowercase hex digits).
bool IsWriterTag(const std::string& text);
