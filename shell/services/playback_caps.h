#pragma once
// The engine's "Playback Capabilities" dialog as the main frame reaches it.
// Nothing shows until the engine's dialogs install it. ui thread.
#include "platform/sys/service.h"

struct DefaultShellPlaybackCaps;
struct ShellPlaybackCaps {
  static constexpr const char* kArea = "playback caps";
  static constexpr const char* kName = "ShellPlaybackCaps";
  using Default = DefaultShellPlaybackCaps;
  virtual ~ShellPlaybackCaps() = default;
  virtual void ShowPlaybackCaps() = 0;
};

struct DefaultShellPlaybackCaps final : ShellPlaybackCaps {
  void ShowPlaybackCaps() override { TESS_DEFAULT_REACHED(); }
};

inline void ShowPlaybackCaps() { Service<ShellPlaybackCaps>::Get().ShowPlaybackCaps(); }
