#include "model/project/new_projekt_note.h"

#include <cstdint>
#include <map>

#include "model/project/replace_commit.h"
#include "model/store/editmark.h"

namespace {

std::map<const ProjektInfo*, std::string>& Noted() {
  static std::map<const ProjektInfo*, std::string> noted;
  return noted;
}

}  // namespace

void NoteNewProjektFiles(const ProjektInfo* p, const std::vector<std::string>& files, const std::string& projektFile) {
  ForgetNewProjektFiles(p);
  // One key per project of this copy: two of them never share a note.
  const std::string key = "new\t" + std::to_string(reinterpret_cast<uintptr_t>(p)) + "\t" + projektFile;
  std::vector<std::string> made = files;
  // An edit of the unsaved project marks it unfinished beside its project file.
  made.push_back(UnfinishedEditMarkPath(projektFile));
  std::vector<std::string> temporariesOf = files;
  temporariesOf.push_back(projektFile);
  NoteNewFiles(key, made, projektFile, temporariesOf);
  Noted()[p] = key;
}

void ForgetNewProjektFiles(const ProjektInfo* p) {
  auto it = Noted().find(p);
  if (it == Noted().end()) return;
  ForgetWorkingFiles(it->second);
  Noted().erase(it);
}
