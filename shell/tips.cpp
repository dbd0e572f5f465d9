/*
 * Reads tips one at a time from a text file and keeps the reading position in the profile between
 * runs. The constructor finds the starting offset and reads the first tip; NextTip goes on from
 * there and starts over at the end of the file. The destructor stores the position reached. A
 * failure, or a file without tips, goes through Stop, after which CanGoOn is false and NextTip
 * does nothing.
 */
#include "shell/tips.h"

#include <sys/stat.h>

#include <ctime>

#include "model/state/state.h"
#include "platform/profile/profile.h"
#include "platform/sys/folders.h"
#include "platform/ui/messages.h"
#include "res/strings.h"

namespace {

constexpr int kNoTipsFile = 107;
constexpr int kTroubleReading = 108;
constexpr int kPieceSize = 1000;

// One pointer serves every TipReader, so a replaced reader stays in force until it is set again or
// the state is reset.
TipReader::ReadFn g_read = &std::fgets;
void ResetTipRead() { g_read = &std::fgets; }
const bool kRegistered = RegisterStateReset(&ResetTipRead);

bool SkippedLine(const char* piece) {
  const char c = piece[0];
  return c == ' ' || c == '\t' || c == '\n' || c == ';';
}

}  // namespace

void TipReader::SetReadForTest(ReadFn read) { g_read = read ? read : &std::fgets; }

std::string TipsTimeStamp(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {};
  char buf[32] = "";
  struct tm local {};
  const std::time_t t = st.st_ctime;
  localtime_r(&t, &local);
  asctime_r(&local, buf);
  std::string s(buf);
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.pop_back();
  return s;
}

TipReader::TipReader(const std::string& tipsPath) {
  const std::string profile = ProgramProfilePath();
  // The stored value is inverted: a missing key reads as 0 and so means that tips are shown.
  showAtStartup = GetPrivateProfileInt("Tip", "StartUp", 0, profile) == 0;
  long offset = GetPrivateProfileInt("Tip", "FilePos", 0, profile);
  const std::string path = tipsPath.empty() ? ProgramDataDirectory() + "tips.txt" : tipsPath;
  file_ = std::fopen(path.c_str(), "r");
  if (!file_) {
    tip = std::string(ResText(kNoTipsFile));
    return;
  }
  const std::string stamp = TipsTimeStamp(path);
  // An offset belongs to one state of the file; after a change it could point into the middle of a
  // line.
  if (GetPrivateProfileString("Tip", "TimeStamp", "", profile) != stamp || stamp.empty()) {
    WritePrivateProfileString("Tip", "TimeStamp", stamp, profile);
    offset = 0;
  }
  if (std::fseek(file_, offset, SEEK_SET) != 0) {
    MessageBoxId(kTroubleReading, 0);
    Stop();
    return;
  }
  NextTip();
}

TipReader::~TipReader() {
  if (!file_) return;
  const long at = std::ftell(file_);
  // ftell gives -1 on failure; the offset stored earlier then stays.
  if (at >= 0) WritePrivateProfileInt("Tip", "FilePos", static_cast<int32_t>(at), ProgramProfilePath());
  std::fclose(file_);
}

void TipReader::Stop() {
  // No tip to show and nothing more to read: an empty tip, Next disabled.
  stopped_ = true;
  tip.clear();
}

void TipReader::NextTip() {
  if (!CanGoOn()) return;
  char piece[kPieceSize];
  // A file without any tip line would be read round for ever: one pass past
  // the end without a tip ends the search.
  bool wrapped = false;
  for (;;) {
    if (g_read(piece, kPieceSize, file_)) {
      if (!SkippedLine(piece)) {
        // fgets keeps the line end, so tip normally ends with "\n".
        tip = piece;
        return;
      }
      continue;
    }
    if (std::ferror(file_)) {
      // A read error would fail the same way after every rewind.
      MessageBoxId(kTroubleReading, 0);
      Stop();
      return;
    }
    // The first pass may have begun at a stored offset, so the end of the file proves nothing
    // until a second pass has started from 0. With the offset at the very end, the first read
    // fails, the file is rewound and its first tip is found.
    if (wrapped) {
      Stop();
      return;
    }
    wrapped = true;
    std::clearerr(file_);
    if (std::fseek(file_, 0, SEEK_SET) != 0) {
      MessageBoxId(kTroubleReading, 0);
      Stop();
      return;
    }
  }
}

void TipReader::Close(bool showAtStartupChecked) {
  showAtStartup = showAtStartupChecked;
  WritePrivateProfileInt("Tip", "StartUp", showAtStartup ? 0 : 1, ProgramProfilePath());
}
