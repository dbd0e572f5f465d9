#pragma once
// Reading one line of TOC text: keywords matched without regard to case as
// prefixes, quoted strings with doubled quotes, numbers, and the time and
// address values. Each reader gives 0 or the message id of what is wrong.
#include <cstdint>
#include <string>
#include <string_view>

constexpr int kTocNotThere = -1;  // the value is not there at all

class TocLexer {
 public:
  explicit TocLexer(std::string_view line) : line_(line) {}

  void SkipBlanks();
  // The keyword at the read position (blanks skipped before and after it).
  bool Keyword(std::string_view word);
  // A quoted string: 0, kTocNotThere when no quote follows, 8128 when it is
  // not closed or longer than 511 bytes.
  int Quoted(std::string* out);
  // A quoted string or the text up to the next blank.
  bool FileName(std::string* out);
  // A run of digits: 0, 8106 when none, 8108 beyond 32 bits.
  int Number(uint64_t* out);
  // A number, or minutes:seconds:frames counted in CD frames: 0, 8106, 8108.
  int Time(uint64_t* frames, bool* hadColons);
  // True at the line end or at a ";" comment.
  bool AtEnd();
  std::string_view Rest() const { return line_.substr(at_); }

 private:
  std::string_view line_;
  size_t at_ = 0;
};

// Messages of a line's error: the error box with the line number and,
// where the text has one, the token.
void TocLineMessage(int id, uint16_t lineNo, std::string_view token = {});
