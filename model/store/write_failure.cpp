/*
 * Turns the first failed write and the first failed read since their last clear into one message
 * box each, then calls the one stop listener they share. Each kind has its own flag, so a failed
 * write does not silence a later failed read. The two guard types change the shared state for as
 * long as they live: one gives a project's close a fresh write flag and holds the listener back,
 * the other swaps the file names shown.
 */
#include "model/store/write_failure.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/ui/messages.h"
#include "res/text.h"

namespace {

constexpr int kMsgReadFailed = 62884;

bool g_failed = false;
bool g_readFailed = false;
int64_t g_readFailures = 0;
bool g_closing = false;
void (*g_listener)() = nullptr;
std::vector<std::pair<std::string, std::string>> g_shownNames;

// The reference points into g_shownNames or at path itself, so use it before either changes.
const std::string& ShownName(const std::string& path) {
  for (const auto& [file, shown] : g_shownNames)
    if (file == path) return shown;
  return path;
}

}  // namespace

void NoteStoreWriteFailure(const std::string& path, int error) {
  // The flag is set before the box opens, so a failure noted while the box is up stays silent.
  if (g_failed) return;
  g_failed = true;
  const std::string reason =
      error != 0 ? std::error_code(error, std::generic_category()).message() : std::string("the disk did not take the data");
  const char* after = g_closing ? ".\nThe project stays open with what it holds; close it again once the disk has room."
                                : ".\nThe operation stops; what it made is taken back.";
  MessageBoxText("The file\n" + ShownName(path) + "\ncould not be written: " + reason + after);
  if (g_listener && !g_closing) g_listener();
}

bool StoreWriteFailed() { return g_failed; }

void NoteStoreReadFailure(const std::string& path, int64_t at, int64_t wanted, int64_t got, int error,
                          int64_t fileEnd) {
  ++g_readFailures;
  if (g_readFailed) return;
  g_readFailed = true;
  // A short count with no error is the end of the file: it was shortened
  // under the project, by another program.
  std::string reason;
  if (got < 0 || error != 0) {
    reason = std::error_code(error != 0 ? error : EIO, std::generic_category()).message();
  } else {
    // Without a known file end, the bytes received mark it: at 4096, wanted 512, got 100 gives end
    // 4196, short of 4096 to 4608.
    const int64_t end = fileEnd >= 0 ? fileEnd : at + std::max<int64_t>(got, 0);
    reason = "it ends at byte " + std::to_string(end) + ", short of the bytes " + std::to_string(at) + " to " +
             std::to_string(at + wanted) + " the project holds in it (another program has shortened it)";
  }
  MessageBoxText(FillResText(kMsgReadFailed, {path, reason}));
  if (g_listener && !g_closing) g_listener();
}

bool StoreReadFailed() { return g_readFailed; }

int64_t StoreReadFailureCount() { return g_readFailures; }

void ClearStoreReadFailure() { g_readFailed = false; }

void ClearStoreWriteFailure() { g_failed = false; }

void SetStoreWriteFailureListener(void (*listener)()) { g_listener = listener; }

StoreWriteFailureAtClose::StoreWriteFailureAtClose() : failedBefore_(g_failed), closingBefore_(g_closing) {
  g_failed = false;
  g_closing = true;
}

StoreWriteFailureAtClose::~StoreWriteFailureAtClose() {
  // A failure noted during the close is forgotten here, so ask StoreWriteFailed while the guard
  // still lives.
  g_failed = failedBefore_;
  g_closing = closingBefore_;
}

StoreWriteFailureNames::StoreWriteFailureNames(std::vector<std::pair<std::string, std::string>> names) {
  g_shownNames = std::move(names);
}

// The moved-from guard turns inactive, so its destructor leaves the names in place for the new
// owner.
StoreWriteFailureNames::StoreWriteFailureNames(StoreWriteFailureNames&& other) noexcept
    : active_(std::exchange(other.active_, false)) {}

StoreWriteFailureNames::~StoreWriteFailureNames() {
  if (active_) g_shownNames.clear();
}
