/*
 * Turns the start arguments into an action, resolving each file path to the spelling found on disk
 * so that names differing only in case still open.
 */
#include "shell/command_line.h"

#include <filesystem>
#include <system_error>

#include <strings.h>

namespace fs = std::filesystem;

bool IsNoOpenSwitch(const std::string& a) {
  if (a.size() >= 2 && a[0] == '-' && (a[1] == 'e' || a[1] == 'E')) return true;
  return a == "/e" || a == "/E";
}

CommandLineAction InterpretCommandLine(const std::vector<std::string>& args) {
  CommandLineAction action;
  if (args.empty()) return action;
  // Only the first argument is tested; a switch further back is taken as a file name.
  if (IsNoOpenSwitch(args.front())) {
    action.kind = CommandLineAction::Nothing;
    return action;
  }
  action.kind = CommandLineAction::OpenFiles;
  for (const std::string& a : args) action.files.push_back(GetLongFileName(a));
  return action;
}

std::string GetLongFileName(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  fs::path full = fs::absolute(fs::path(path), ec);
  if (ec) return path;
  full = full.lexically_normal();
  // Walk the components; where one is missing, look for a case-insensitive
  // match in its folder (names from other systems often differ in case).
  fs::path result = full.root_path();
  for (const fs::path& part : full.relative_path()) {
    fs::path next = result / part;
    // An exact name wins; the folder is searched only when that is missing, and the first match in
    // directory order is taken.
    if (!fs::exists(next, ec)) {
      for (const auto& entry : fs::directory_iterator(result, ec)) {
        const std::string name = entry.path().filename().string();
        if (strcasecmp(name.c_str(), part.string().c_str()) == 0) {
          next = result / name;
          break;
        }
      }
    }
    // Without a match the component stays as typed, so a path to a file that does not exist still
    // comes back whole.
    result = next;
  }
  return result.string();
}
