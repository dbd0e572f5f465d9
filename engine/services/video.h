#pragma once
// The video link as the play engine reaches it: a project linked to a video
// starts and stops it with playback. No project has a link until the video
// area installs itself. ui thread.
#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultEngineVideo;
struct EngineVideo {
  static constexpr const char* kArea = "video";
  static constexpr const char* kName = "EngineVideo";
  using Default = DefaultEngineVideo;
  virtual ~EngineVideo() = default;
  virtual void PrepareVideoForPlay(ProjektInfo* projekt) = 0;
  virtual void PlayVideo(ProjektInfo* projekt) = 0;
  virtual void StopVideo(ProjektInfo* projekt) = 0;
  virtual bool HasVideoLink(ProjektInfo* projekt) = 0;
};

struct DefaultEngineVideo final : EngineVideo {
  void PrepareVideoForPlay(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void PlayVideo(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void StopVideo(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  bool HasVideoLink(ProjektInfo*) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
};

inline void PrepareVideoForPlay(ProjektInfo* p) { Service<EngineVideo>::Get().PrepareVideoForPlay(p); }
inline void PlayVideo(ProjektInfo* p) { Service<EngineVideo>::Get().PlayVideo(p); }
inline void StopVideo(ProjektInfo* p) { Service<EngineVideo>::Get().StopVideo(p); }
inline bool HasVideoLink(ProjektInfo* p) { return Service<EngineVideo>::Get().HasVideoLink(p); }
