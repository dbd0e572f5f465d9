// The "null" media backend: nothing is shown or heard; every command is
// logged with the clock time it came at, and a command may be made to fail.
#include <filesystem>
#include <map>

#include "platform/media/backend.h"
#include "platform/media/null_media.h"
#include "platform/msg/msg.h"

namespace {

// Held apart from the backend object, so a failure can be set up before the first open has created
// a backend.
struct NullState {
  std::vector<NullMediaCommand> log;
  // One failure waits per name; setting another for the same name replaces its text.
  std::map<std::string, std::string> failNext;  // name -> text
};

NullState& S() {
  static NullState s;
  return s;
}

// A match is erased as it is reported, so the command after it succeeds again. Both settings share
// the name "MCI_SET", so whichever comes first uses up that failure.
bool Fails(const std::string& name, std::string* error) {
  auto it = S().failNext.find(name);
  if (it == S().failNext.end()) return false;
  if (error) *error = it->second;
  S().failNext.erase(it);
  return true;
}

class NullMediaBackend final : public MediaBackend {
 public:
  ~NullMediaBackend() override {
    S().log.clear();
    S().failNext.clear();
  }
  bool Open(uint32_t device, const std::string& path, std::string* error) override {
    // Logged before the checks, so an open that fails is in the log too.
    S().log.push_back({MsgClockNowNs(), device, "MCI_OPEN", 0, path});
    if (Fails("MCI_OPEN", error)) return false;
    std::error_code ec;
    // The error_code form reports trouble as false instead of throwing; a directory fails here as
    // well.
    if (!std::filesystem::is_regular_file(path, ec)) {
      if (error) *error = "The specified file cannot be found.";
      return false;
    }
    return true;
  }
  bool Command(uint32_t device, MediaCommand command, int64_t arg, std::string* error) override {
    const std::string name = MediaCommandName(command);
    S().log.push_back({MsgClockNowNs(), device, name, arg, {}});
    return !Fails(name, error);
  }
  const uint32_t* Picture(uint32_t, int64_t, int*, int*) override { return nullptr; }
};

}  // namespace

std::unique_ptr<MediaBackend> MakeNullMediaBackend() { return std::make_unique<NullMediaBackend>(); }

// This is the live log, not a copy: later commands add to it, and destroying the backend empties
// it.
const std::vector<NullMediaCommand>& NullMediaLog() { return S().log; }
void ClearNullMediaLog() { S().log.clear(); }
void NullMediaFailNext(const std::string& name, const std::string& text) { S().failNext[name] = text; }
