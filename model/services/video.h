#pragma once
// What the project code asks of a project's video link. ui thread.
#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultModelVideo;
struct ModelVideo {
  static constexpr const char* kArea = "video";
  static constexpr const char* kName = "ModelVideo";
  using Default = DefaultModelVideo;
  virtual ~ModelVideo() = default;
  // Closes the project's video device when one is open and clears its flag
  // (bit 0x4 of pi_VideoFlags).
  virtual void CloseVideoDevice(ProjektInfo* projekt) = 0;
  // A linked video shows the picture at the selection's start.
  virtual void UpdateVideoPosition(ProjektInfo* projekt) = 0;
};

// No device can be open without the video link, so closing only clears the
// flag that a project file may have brought in.
struct DefaultModelVideo final : ModelVideo {
  void CloseVideoDevice(ProjektInfo* projekt) override;
  void UpdateVideoPosition(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
};

inline void CloseVideoDevice(ProjektInfo* p) { Service<ModelVideo>::Get().CloseVideoDevice(p); }
inline void UpdateVideoPosition(ProjektInfo* p) { Service<ModelVideo>::Get().UpdateVideoPosition(p); }
