/*
 * Sends the messages of a CD job to one shared log file while it is open, and to a message box
 * otherwise. Openers are counted, so nested jobs write to the same file and the last CloseCDLog
 * closes it.
 */
#include "cd/messages.h"

#include <cstdio>
#include <filesystem>

#include "model/state/state.h"
#include "platform/sys/folders.h"
#include "platform/textkit/textkit.h"

namespace {

struct LogState {
  std::FILE* file = nullptr;
  int openers = 0;
};
LogState gLog;

void ResetCdMessageState() {
  if (gLog.file) std::fclose(gLog.file);
  gLog = {};
  ResetMsgCallbacks();
}
const bool kRegistered = RegisterStateReset(&ResetCdMessageState);

// Every line of the log ends with CR LF.
std::string CrLf(const std::string& text) {
  // Old CRs are dropped and one is put before each LF, so text with LF or CR LF line ends comes
  // out the same.
  std::string out;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

namespace cd {

void HandleMsgCallback(int32_t type, const std::string& text) {
  if (type < kMsgNotice || type > kMsgFatal) return;
  if (!gLog.file) {
    MsgBoxById(MsgBoxTypeOf(type), MsgCaptionOf(type), 3010, 1, {text});
    return;
  }
  std::string entry;
  if (type == kMsgNotice) {
    entry = "\r\n";
  } else {
    std::string caption = MsgFormat(30, MsgCaptionOf(type), 1, MsgArgs{});
    entry = caption + ":\r\n";
  }
  entry += CrLf(text) + "\r\n";
  std::fwrite(entry.data(), 1, entry.size(), gLog.file);
  std::fflush(gLog.file);
}

std::string CdLogPath() { return DataDirectory() + "cd_recording.log"; }

int OpenCDLogAt(const std::string& name, const std::tm& when) {
  if (gLog.file) {
    ++gLog.openers;
    return 1;
  }
  std::error_code ec;
  // An error here is not looked at, since the fopen below fails if the folder is missing.
  std::filesystem::create_directories(DataDirectory(), ec);
  gLog.file = std::fopen(CdLogPath().c_str(), "ab");
  if (!gLog.file) return 0;
  gLog.openers = 1;
  // tm_mon counts from 0 and tm_year from 1900. Nothing is padded: five past nine reads 9:5:0.
  const std::string date = std::to_string(when.tm_mday) + "." + std::to_string(when.tm_mon + 1) + "." +
                           std::to_string(when.tm_year + 1900);
  const std::string time = std::to_string(when.tm_hour) + ":" + std::to_string(when.tm_min) + ":" +
                           std::to_string(when.tm_sec);
  // The file is open by now, so the header goes into the log and not into a box.
  HandleMsgCallback(kMsgNotice, MsgFormat(8950, 1, {date, time, name}));
  return 1;
}

int OpenCDLog(const std::string& name) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return OpenCDLogAt(name, local);
}

int CloseCDLog(int closeAll) {
  if (!gLog.file) return 0;
  gLog.openers = closeAll ? 0 : gLog.openers - 1;
  if (gLog.openers <= 0) {
    std::fclose(gLog.file);
    gLog = {};
  }
  return 1;
}

bool CDLogOpen() { return gLog.file != nullptr; }

}  // namespace cd
