#pragma once
// The stereo partner of a track (the small dialogs link two mono tracks):
// none until the small dialogs install themselves. ui thread.
#include "platform/sys/service.h"

struct ProjektInfo;
struct SampleInfo;

struct DefaultMixerLinkedTracks;
struct MixerLinkedTracks {
  static constexpr const char* kArea = "small dialogs";
  static constexpr const char* kName = "MixerLinkedTracks";
  using Default = DefaultMixerLinkedTracks;
  virtual ~MixerLinkedTracks() = default;
  virtual SampleInfo* GetLinkedTrack(ProjektInfo* projekt, SampleInfo* track) = 0;
};

struct DefaultMixerLinkedTracks final : MixerLinkedTracks {
  SampleInfo* GetLinkedTrack(ProjektInfo*, SampleInfo*) override {
    TESS_DEFAULT_REACHED();
    return nullptr;
  }
};

inline SampleInfo* GetLinkedTrack(ProjektInfo* projekt, SampleInfo* track) {
  return Service<MixerLinkedTracks>::Get().GetLinkedTrack(projekt, track);
}
