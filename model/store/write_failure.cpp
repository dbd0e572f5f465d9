#include "model/store/write_failure.h"

#include <cerrno>
#include <system_error>

#include "platform/ui/messages.h"

namespace {

bool g_failed = false;
bool g_closing = false;
void (*g_listener)() = nullptr;

}  // namespace

void NoteStoreWriteFailure(const std::string& path, int error) {
  if (g_failed) return;
  g_failed = true;
  const std::string reason =
      error != 0 ? std::error_code(error, std::generic_category()).message() : std::string("the disk did not take the data");
  const char* after = g_closing ? ".\nThe project stays open with what it holds; close it again once the disk has room."
                                : ".\nThe operation stops; what it made is taken back.";
  MessageBoxText("The file\n" + path + "\ncould not be written: " + reason + after);
  if (g_listener && !g_closing) g_listener();
}

bool StoreWriteFailed() { return g_failed; }

void ClearStoreWriteFailure() { g_failed = false; }

void SetStoreWriteFailureListener(void (*listener)()) { g_listener = listener; }

StoreWriteFailureAtClose::StoreWriteFailureAtClose() : failedBefore_(g_failed), closingBefore_(g_closing) {
  g_failed = false;
  g_closing = true;
}

StoreWriteFailureAtClose::~StoreWriteFailureAtClose() {
  g_failed = failedBefore_;
  g_closing = closingBefore_;
}
