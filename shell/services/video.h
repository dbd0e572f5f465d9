#pragma once
// Video files as the shell reaches them: their library starts with the
// program and ends with it. Nothing to start until the video area installs
// itself. ui thread.
#include <cstdint>
#include <string>

#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultShellVideo;
struct ShellVideo {
  static constexpr const char* kArea = "video";
  static constexpr const char* kName = "ShellVideo";
  using Default = DefaultShellVideo;
  virtual ~ShellVideo() = default;
  virtual void AVIFileInit() = 0;
  virtual void AVIFileExit() = 0;
  // The AVI / MIDI Link dialog on the project's link (null: the stand-alone
  // one), path being the linked file; OK gives 1 with the edited path.
  virtual int RunAviMidiLinkDialog(ProjektInfo* projekt, int32_t rate, std::string& path) = 0;
};

struct DefaultShellVideo final : ShellVideo {
  void AVIFileInit() override { TESS_DEFAULT_REACHED(); }
  void AVIFileExit() override { TESS_DEFAULT_REACHED(); }
  int RunAviMidiLinkDialog(ProjektInfo*, int32_t, std::string&) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
};

inline void AVIFileInit() { Service<ShellVideo>::Get().AVIFileInit(); }
inline void AVIFileExit() { Service<ShellVideo>::Get().AVIFileExit(); }
inline int RunAviMidiLinkDialog(ProjektInfo* p, int32_t rate, std::string& path) {
  return Service<ShellVideo>::Get().RunAviMidiLinkDialog(p, rate, path);
}
