/*
 * Loads FFmpeg's shared libraries at run time and fills a table of function pointers, which
 * Ffmpeg() hands out. Load runs once; its outcome, good or bad, is kept for the life of the
 * process.
 */
#include <dlfcn.h>

#include <string>

#include "platform/video/ffmpeg_calls.h"

namespace {

struct Loaded {
  FfmpegCalls calls;
  bool ok = false;
  std::string why;
};

// The major version is expanded before it is turned into text: avutil with major 59 gives
// "libavutil.so.59".
#define TESS_SONAME(library, major) "lib" #library ".so." AV_STRINGIFY(major)

Loaded Load() {
  Loaded l;
  // Each is kept open for the life of the process: the functions are used
  // from any thread at any time after.
  struct Library {
    const char* soname;
    void* handle;
  };
  Library avutil{TESS_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR), nullptr};
  Library avformat{TESS_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR), nullptr};
  Library avcodec{TESS_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR), nullptr};
  Library swscale{TESS_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR), nullptr};
  Library swresample{TESS_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR), nullptr};
  for (Library* lib : {&avutil, &avformat, &avcodec, &swscale, &swresample}) {
    // RTLD_NOW resolves symbols here, so an unresolved function fails the load instead of a later
    // call.
    lib->handle = dlopen(lib->soname, RTLD_NOW | RTLD_LOCAL);
    if (!lib->handle) {
      const char* error = dlerror();
      l.why = error ? error : lib->soname;
      return l;
    }
  }
// The list's library column must match the names of the Library variables above, since the macro
// uses it as a variable.
#define TESS_FFMPEG_FIND(library, name)                                                  \
  l.calls.name = reinterpret_cast<decltype(&::name)>(dlsym(library.handle, #name));     \
  if (!l.calls.name) {                                                                   \
    l.why = std::string(#name) + " not found in " + library.soname;                      \
    return l;                                                                            \
  }
  TESS_FFMPEG_FUNCTIONS(TESS_FFMPEG_FIND)
#undef TESS_FFMPEG_FIND
  l.calls.av_log_set_level(AV_LOG_QUIET);
  // Set last: an early return may leave the table half filled, and ok stays false.
  l.ok = true;
  return l;
}

const FfmpegCalls* g_testCalls = nullptr;

}  // namespace

void SetFfmpegCallsForTests(const FfmpegCalls* calls) { g_testCalls = calls; }

const FfmpegCalls* Ffmpeg(std::string* why) {
  // Initialised once even when threads race; a failed load is not tried again.
  static const Loaded loaded = Load();
  if (g_testCalls) return g_testCalls;
  if (!loaded.ok && why) *why = loaded.why;
  return loaded.ok ? &loaded.calls : nullptr;
}
