#pragma once
// INI files with the private-profile rules: sections and keys compare without
// regard to case, keys and values are trimmed, a missing key gives the
// caller's default. A write changes only the line of its key (or adds one)
// and keeps every other byte of the file, including lines it does not
// understand; the file is replaced through a temporary file and a rename, so a
// reader never sees half a file. Used for the program's profile and for every
// other INI-format file (effect presets, shortcut files).
//
// Not thread-safe per file: calls on the same file must not overlap (the
// program makes them on the ui thread).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One INI file held in memory, line by line as it was read.
class IniFile {
 public:
  enum class LoadResult {
    Loaded,   // the file was read
    Missing,  // no such file: the content is empty
    Failed,   // the file exists but cannot be read: the content is empty, and
              // Save refuses to replace what it could not read
  };

  IniFile() = default;
  explicit IniFile(std::string_view text) { Parse(text); }

  LoadResult Load(const std::string& path);
  // Writes the text to the path (temporary file + rename). False when the
  // write failed or when Load could not read the file this object came from.
  bool Save(const std::string& path) const;

  // The value of the first entry of the key in a section of that name (a
  // section that appears twice counts as one), trimmed, without one pair of
  // enclosing quotes; nothing when there is none.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;

  // Sets a key. The first entry of the key keeps its spelling and everything
  // up to its value; a new key goes after the last key of the section's first
  // appearance; a new section is added at the end. A value with leading or
  // trailing blanks, or that is itself enclosed in quotes, is written quoted so
  // that it reads back unchanged. False (nothing changed) for a section or key
  // name that a file cannot hold, or a text with a line break.
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  // Many keys set at once, as Set sets them one after the other (invalid
  // entries skipped), in one pass over the file: for files of many sections.
  struct Entry {
    std::string section, key, value;
  };
  void SetAll(const std::vector<Entry>& entries);
  // Every key's value as Get gives it, by LookupName(section, key): for many
  // look-ups in a large file.
  std::unordered_map<std::string, std::string> Values() const;
  static std::string LookupName(std::string_view section, std::string_view key);

  // Removes every entry of the key in every section of that name; true when
  // there was one.
  bool DeleteKey(std::string_view section, std::string_view key);
  // Removes every section of that name with all its lines; true when there was one.
  bool DeleteSection(std::string_view section);

  // The whole file as it would be written.
  std::string Text() const;

  // The lines of the file as read that no program writes: neither blank, a
  // comment, a section nor a key, or holding control characters (bytes of
  // another file, a write cut short). number counts the file's lines from 1.
  struct DamagedLine {
    size_t number;
    std::string text;
  };
  std::vector<DamagedLine> DamagedLines() const;
  // Those lines taken out; the keys of a section whose own line was damaged
  // then belong to the section before it.
  void RemoveDamagedLines();

 private:
  struct Line {
    enum Kind { Other, Blank, Comment, Section, Key } kind = Other;
    std::string text;  // the line without its terminator
    std::string eol;   // "\n", "\r\n", or empty for a last line without one
    std::string name;  // section name or key, trimmed
    size_t valueStart = 0;  // Key: where the value begins in text
  };

  void Parse(std::string_view text);
  static Line ParseLine(std::string text, std::string eol);
  std::string NewLineEnding() const;
  // Where a key's line is: lines_[line], or the added'th line waiting
  // after lines_[line] when added is not npos.
  struct Place {
    size_t line = 0;
    size_t added = std::string::npos;
  };
  // The first Key line of the key within a section of that name.
  std::optional<Place> FindKey(std::string_view section, std::string_view key) const;
  Line& LineAt(const Place& p);
  const Line& LineAt(const Place& p) const;
  // One pass over the lines to find keys and sections by name, so that a
  // table of thousands of keys reads and writes in linear time.
  void BuildIndex() const;
  // Moves the added lines into their places (one pass).
  void Flush();

  std::vector<Line> lines_;
  // New keys, by the line they follow (the last key of their section's first
  // appearance): kept apart until a pass over the whole file needs them, so
  // that adding many keys to a section in the middle of a file does not move
  // the rest of the file for every key.
  std::unordered_map<size_t, std::vector<Line>> added_;
  struct Index {
    bool built = false;
    std::unordered_map<std::string, Place> keys;       // by LookupName
    std::unordered_map<std::string, size_t> sections;  // LookupName(section, ""): where new keys go
  };
  mutable Index index_;
  bool bom_ = false;
  bool unreadable_ = false;
};

// Writes bytes to a file through a temporary file in the same folder and a
// rename over the old one; the file keeps its permissions, a symbolic link
// keeps pointing at it, and missing folders are made. False on any failure,
// with errno saying why, leaving the old file as it was.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

// The profile functions on a file path: read the file for every call, and
// every write goes to the file at once.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& path);
// A decimal integer (leading sign allowed, the first non-digit ends it); the
// default when the key is missing or its value holds no number.
int32_t GetPrivateProfileInt(std::string_view section, std::string_view key,
                             int32_t defaultValue, const std::string& path);
// 1 on success, 0 on failure.
int WritePrivateProfileString(std::string_view section, std::string_view key,
                              std::string_view value, const std::string& path);
int WritePrivateProfileInt(std::string_view section, std::string_view key, int32_t value,
                           const std::string& path);
int DeletePrivateProfileKey(std::string_view section, std::string_view key,
                            const std::string& path);
int DeletePrivateProfileSection(std::string_view section, const std::string& path);

// Number forms of profile texts, independent of the C locale.
// A 32-bit integer as "%ld" scans it: leading blanks, an optional sign, digits
// up to the first non-digit. Texts up to 4294967295 wrap into the 32 bits, as
// a flag word written unsigned elsewhere reads back; nothing when there is no
// digit or the number does not fit.
std::optional<int32_t> ScanProfileLong(std::string_view text);
// A finite number as "%lf" scans it; nothing when there is none.
std::optional<double> ScanProfileDouble(std::string_view text);
// "%ld" and "%lf" (six decimals: 100.000000).
std::string FormatProfileLong(int32_t value);
std::string FormatProfileDouble(double value);

// The program's own profile: ConfigDirectory() + "tessaroven.ini".
std::string ProgramProfilePath();
