#include "platform/audio/sound_system_log.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <jack/jack.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/audio/audio.h"
#include "platform/sys/folders.h"

namespace {

// -1 drops what is reported. Changed only while the backend starts, when no
// device runs and nothing reports.
std::atomic<int> logFile{-1};

// One line of the log, built on the stack: ALSA and JACK report on whatever
// thread met the trouble, the device callback's among them, so a line takes
// no lock and allocates nothing, and goes out in one write() that O_APPEND
// keeps whole.
class LogLine {
 public:
  void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    AddV(format, args);
    va_end(args);
  }
  void AddV(const char* format, va_list args) {
    const size_t room = kTextRoom - used_;  // at least 1: the terminating zero
    const int n = std::vsnprintf(text_ + used_, room, format, args);
    if (n > 0) used_ += std::min(static_cast<size_t>(n), room - 1);
  }
  // any thread
  void Write() {
    const int file = logFile.load(std::memory_order_relaxed);
    if (file < 0) return;
    text_[used_] = '\n';
    const ssize_t written = ::write(file, text_, used_ + 1);
    (void)written;  // a log that cannot be written is dropped, as stderr would be
  }

 private:
  static constexpr size_t kTextRoom = 1023;  // the last byte is kept for the newline
  char text_[kTextRoom + 1];
  size_t used_ = 0;
};

// any thread. ALSA's own layout of its lines, so the log reads like what it
// would have printed.
void AlsaReport(const char* file, int line, const char* function, int err, const char* format, ...) {
  LogLine out;
  out.Add("ALSA lib %s:%i:(%s) ", file, line, function);
  va_list args;
  va_start(args, format);
  out.AddV(format, args);
  va_end(args);
  if (err) out.Add(": %s", snd_strerror(err));
  out.Write();
}

// any thread
void JackReport(const char* message) {
  LogLine out;
  out.Add("JACK: %s", message);
  out.Write();
}

}  // namespace

std::string AudioLogPath() { return DataDirectory() + "audio.log"; }

void RouteSoundSystemDiagnostics() {
  // The first start of a process begins the log afresh, so that it holds
  // this run's story only; a later start goes on with it, wherever the data
  // folder is now.
  static bool begun = false;
  int file = -1;
  if (EnsureDirectory(DataDirectory()))
    file = ::open(AudioLogPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (begun ? 0 : O_TRUNC), 0644);
  begun = true;
  if (const int old = logFile.exchange(file); old >= 0) ::close(old);
  // Looking for a JACK server must not start one; a user's own value stays.
  setenv("JACK_NO_START_SERVER", "1", 0);
  snd_lib_error_set_handler(&AlsaReport);
  jack_set_error_function(&JackReport);
  jack_set_info_function(&JackReport);
}
