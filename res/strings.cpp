/*
 * Looks up texts by id in two layers: a hash table of the built-in entries, and an override table
 * filled from a language file, which wins where it holds the id. A load parses the whole file into
 * a fresh table before it replaces the override, so a file that won't open leaves the current
 * texts alone. Lookups return views into these tables, so a view of an override text must not be
 * kept across a load or reset.
 */
#include "res/strings.h"

#include <algorithm>
#include <charconv>
#include <iterator>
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
#include "res/strings_soundfiles.inc"
#include "res/strings_shell.inc"
#include "res/strings_view.inc"
#include "res/strings_projfiles.inc"
#include "res/strings_edit.inc"
#include "res/strings_dialogs.inc"
#include "res/strings_shortcuts.inc"
#include "res/strings_recorder.inc"
#include "res/strings_sample_edit.inc"
#include "res/strings_record_ui.inc"
#include "res/strings_fft_filter.inc"
#include "res/strings_effect_runs.inc"
#include "res/strings_effects.inc"
#include "res/strings_generator.inc"
#include "res/strings_declip.inc"
#include "res/strings_cd.inc"
#include "res/strings_cd_write.inc"
#include "res/strings_room.inc"
#include "res/strings_resample.inc"
#include "res/strings_midi.inc"
#include "res/strings_noise_reduction.inc"
#include "res/strings_plugins.inc"
#include "res/strings_mixer.inc"
};

using Table = std::unordered_map<int, std::string>;

// Built once on the first call. emplace keeps the first entry of a repeated id, so the include
// order above would decide between two texts.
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

// An unknown escape gives the character itself, so two backslashes give one; a lone backslash at
// the end stays.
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

// An override wins even when its text is empty, so a line holding just an id and a tab blanks that
// text.
std::string_view ResText(int id) {
  const auto& over = OverrideTable();
  if (auto it = over.find(id); it != over.end()) return it->second;
  const auto& own = OwnTable();
  if (auto it = own.find(id); it != own.end()) return it->second;
  return {};
}

std::vector<int> ConflictingResIds() {
  std::unordered_map<int, std::string_view> seen;
  std::vector<int> conflicts;
  for (const auto& e : kEntries) {
    auto [it, fresh] = seen.emplace(e.id, e.text);
    // Each entry is compared with the first text of its id: identical repeats pass, and an id can
    // be listed more than once.
    if (!fresh && it->second != e.text) conflicts.push_back(e.id);
  }
  return conflicts;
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
  // The search restarts at the front after each erase, so a "%1" formed by the joined ends goes
  // too: "%%11" becomes "%1", then nothing.
  for (size_t pos; (pos = out.find("%1")) != std::string::npos;) out.erase(pos, 2);
  return out;
}

std::string ResTextNoArg(int id) { return RemovePercentOne(ResText(id)); }

std::map<int, std::string> ParseResStringText(std::string_view text) {
  std::map<int, std::string> t;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t tab = line.find('\t');
    // Ten characters are enough for the largest 32-bit id, 2147483647.
    if (tab == std::string_view::npos || tab == 0 || tab > 10) continue;
    int id = 0;
    auto [ptr, ec] = std::from_chars(line.data(), line.data() + tab, id);
    // The number must fill everything up to the tab, so "12a", " 12" and an overflowing 9999999999
    // are skipped.
    if (ec != std::errc() || ptr != line.data() + tab) continue;  // a line that names no id
    // A later line with the same id wins; tabs after the first belong to the text.
    t[id] = Unescape(line.substr(tab + 1));
  }
  return t;
}

bool LoadResStringFile(const std::string& path) {
  if (path.empty()) {
    OverrideTable().clear();
    return true;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Table t;
  for (auto& [id, s] : ParseResStringText(text)) t[id] = std::move(s);
  // Replaces rather than merges, so no text of a previous language file lingers.
  OverrideTable() = std::move(t);
  return true;
}
