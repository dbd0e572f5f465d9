#pragma once
// The video link as the play engine reaches it: a project linked to a video
// starts and stops it with playback; a null project stands for the
// stand-alone link of a recording without a project. No project has a link
// until the video area installs itself. ui thread.
#include <cstdint>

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
  // Stops the media, and closes it when the link is to be loaded anew.
  virtual void StopVideo(ProjektInfo* projekt) = 0;
  virtual bool HasVideoLink(ProjektInfo* projekt) = 0;
  // A recording without a project: the stand-alone link cued at position.
  virtual void PrepareStandaloneVideo(int32_t rate, int32_t position) = 0;
  virtual void CloseStandaloneVideo() = 0;
  // The stand-alone link's settings into a project and back.
  virtual void CopyVideoLinkToProjekt(ProjektInfo* projekt) = 0;
  virtual void CopyVideoLinkFromProjekt(ProjektInfo* projekt) = 0;
};

struct DefaultEngineVideo final : EngineVideo {
  void PrepareVideoForPlay(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void PlayVideo(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void StopVideo(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  bool HasVideoLink(ProjektInfo*) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  void PrepareStandaloneVideo(int32_t, int32_t) override { TESS_DEFAULT_REACHED(); }
  void CloseStandaloneVideo() override { TESS_DEFAULT_REACHED(); }
  void CopyVideoLinkToProjekt(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void CopyVideoLinkFromProjekt(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
};

inline void PrepareVideoForPlay(ProjektInfo* p) { Service<EngineVideo>::Get().PrepareVideoForPlay(p); }
inline void PlayVideo(ProjektInfo* p) { Service<EngineVideo>::Get().PlayVideo(p); }
inline void StopVideo(ProjektInfo* p) { Service<EngineVideo>::Get().StopVideo(p); }
inline bool HasVideoLink(ProjektInfo* p) { return Service<EngineVideo>::Get().HasVideoLink(p); }
inline void PrepareStandaloneVideo(int32_t rate, int32_t position) {
  Service<EngineVideo>::Get().PrepareStandaloneVideo(rate, position);
}
inline void CloseStandaloneVideo() { Service<EngineVideo>::Get().CloseStandaloneVideo(); }
inline void CopyVideoLinkToProjekt(ProjektInfo* p) { Service<EngineVideo>::Get().CopyVideoLinkToProjekt(p); }
inline void CopyVideoLinkFromProjekt(ProjektInfo* p) { Service<EngineVideo>::Get().CopyVideoLinkFromProjekt(p); }
