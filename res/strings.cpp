#include "res/strings.h"

#include <algorithm>
#include <fstream>
#include <unordered_map>
#include <vector>

namespace {

// Each area of the program keeps its texts in its own .inc file so that they
// can grow independently; an id appears in exactly one of them.
const ResEntry kEntries[] = {
#include "res/strings_core.inc"
#include "res/strings_file.inc"
#include "res/strings_profile.inc"
#include "res/strings_samples.inc"
#include "res/strings_projekt.inc"
#include "res/strings_engine.inc"
};

using Table = std::unordered_map<int, std::string>;

const Table& OwnTable() {
  static const Table table = [] {
    Table t;
    for (const auto& e : kEntries) t.emplace(e.id, e.text);
    return t;
  }();
  return table;
}

Table& OverrideTable() {
  static Table table;
  return table;
}

std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char c = s[++i];
      out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

std::string_view ResText(int id) {
  const auto& over = OverrideTable();
  if (auto it = over.find(id); it != over.end()) return it->second;
  const auto& own = OwnTable();
  if (auto it = own.find(id); it != own.end()) return it->second;
  return {};
}

bool HasResText(int id) {
  return OverrideTable().count(id) || OwnTable().count(id);
}

const char* GetResString(int id) {
  static std::string buffer;
  buffer = ResText(id);
  return buffer.c_str();
}

std::string RemovePercentOne(std::string_view text) {
  std::string out(text);
  for (size_t pos; (pos = out.find("%1")) != std::string::npos;) out.erase(pos, 2);
  return out;
}

std::string ResTextNoArg(int id) { return RemovePercentOne(ResText(id)); }

bool LoadResStringFile(const std::string& path) {
  if (path.empty()) {
    OverrideTable().clear();
    return true;
  }
  std::ifstream in(path);
  if (!in) return false;
  Table t;
  std::string line;
  while (std::getline(in, line)) {
    auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    try {
      size_t used = 0;
      int id = std::stoi(line.substr(0, tab), &used);
      if (used != tab) continue;
      t[id] = Unescape(std::string_view(line).substr(tab + 1));
    } catch (...) {
      continue;  // a line that names no id is not a text
    }
  }
  OverrideTable() = std::move(t);
  return true;
}
