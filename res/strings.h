#pragma once
// The string table: every user-visible text of the program by its numeric id.
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The text of an id, or an empty view when the table has none. ui thread.
std::string_view ResText(int id);
// Ids that two areas of the table give different texts (none in a correct table).
std::vector<int> ConflictingResIds();
// True when the table holds the id.
bool HasResText(int id);

// The text of an id in one shared buffer that the next call overwrites; callers
// format or copy it at once. An unknown id gives an empty text.
const char* GetResString(int id);

// A caption or question text as the question dialogs show it: the text of the
// id with every "%1" removed (the dialogs format it with an empty argument).
std::string ResTextNoArg(int id);
std::string RemovePercentOne(std::string_view text);

// Replaces the program's own texts by those of a language file ("id<TAB>text"
// per line, "\n" and "\t" escaped); ids the file lacks keep the program's text.
// Returns false when the file cannot be read. An empty path restores the
// program's own texts.
bool LoadResStringFile(const std::string& path);
// The texts of a language file held in memory (lines that name no id are skipped).
std::map<int, std::string> ParseResStringText(std::string_view text);

struct ResEntry {
  int id;
  const char* text;
};
