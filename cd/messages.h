#pragma once
// The CD side of the message layer: the messages of a CD job go into the
// recording log while it is open, else into a box, and the log itself
// ("cd_recording.log" in the data folder, appended to, one flush per
// message). ui thread.
#include <cstdint>
#include <ctime>
#include <string>

namespace cd {

// One message (type 0 notice, 1 warning, 2 error, 3 fatal); other types are
// ignored.
void HandleMsgCallback(int32_t type, const std::string& text);

std::string CdLogPath();
// Opens the log, or counts one more opener of an open log: 1, or 0 when the
// file cannot be opened. A new opening writes the header (date, time, name).
int OpenCDLog(const std::string& name);
int OpenCDLogAt(const std::string& name, const std::tm& when);
// One opener less (closeAll: all of them); the file is closed at none. 1
// when a log was open.
int CloseCDLog(int closeAll);
bool CDLogOpen();

}  // namespace cd
