#include "platform/sys/writer_tag.h"

#include <sys/random.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <unistd.h>

namespace {

std::string MakeTag() {
  uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) {
    // No entropy source (a very early boot): the clock and the process make
    // a collision with a live copy as unlikely as a random tag would.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    bits = static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(now.tv_sec) << 20 ^
           static_cast<uint64_t>(::getpid());
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
  return text;
}

}  // namespace

const std::string& WriterTag() {
  // A forked child is another writer: it makes a tag of its own (a child runs
  // one thread after the fork, so nobody reads the old one meanwhile).
  static std::mutex mutex;
  static std::string tag;
  static pid_t madeIn = 0;
  std::lock_guard<std::mutex> guard(mutex);
  if (madeIn != ::getpid()) {
    tag = MakeTag();
    madeIn = ::getpid();
  }
  return tag;
}

bool IsWriterTag(const std::string& text) {
  if (text.size() != 16) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}
