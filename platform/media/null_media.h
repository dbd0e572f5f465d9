#pragma once
// The "null" media backend's test side: every command logged with the clock
// time it was given at; a command of a chosen name fails once with a chosen
// text. An open fails when the file does not exist. ui thread.
#include <cstdint>
#include <string>
#include <vector>

struct NullMediaCommand {
  int64_t ns = 0;
  uint32_t device = 0;
  std::string name;  // MediaCommandName
  int64_t arg = 0;   // Seek: ms
  std::string path;  // Open: the file
};
// Every command since the last ShutdownMedia or clear, in the order given.
const std::vector<NullMediaCommand>& NullMediaLog();
void ClearNullMediaLog();
// The next command of this name ("MCI_PLAY") fails with `text`.
void NullMediaFailNext(const std::string& name, const std::string& text);
