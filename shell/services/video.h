#pragma once
// Video files as the shell reaches them: their library starts with the
// program and ends with it. Nothing to start until the video area installs
// itself. ui thread.
#include "platform/sys/service.h"

struct DefaultShellVideo;
struct ShellVideo {
  static constexpr const char* kArea = "video";
  static constexpr const char* kName = "ShellVideo";
  using Default = DefaultShellVideo;
  virtual ~ShellVideo() = default;
  virtual void AVIFileInit() = 0;
  virtual void AVIFileExit() = 0;
};

struct DefaultShellVideo final : ShellVideo {
  void AVIFileInit() override { TESS_DEFAULT_REACHED(); }
  void AVIFileExit() override { TESS_DEFAULT_REACHED(); }
};

inline void AVIFileInit() { Service<ShellVideo>::Get().AVIFileInit(); }
inline void AVIFileExit() { Service<ShellVideo>::Get().AVIFileExit(); }
