#pragma once
// What the project code asks of a VIP's project window: its track headers.
// ui thread.
#include "platform/sys/service.h"

struct SampleInfo;

struct DefaultModelProjectWindow;
struct ModelProjectWindow {
  static constexpr const char* kArea = "project window";
  static constexpr const char* kName = "ModelProjectWindow";
  using Default = DefaultModelProjectWindow;
  virtual ~ModelProjectWindow() = default;
  // The pressed state of the track's header buttons follows its flag word;
  // gives the track.
  virtual SampleInfo* SetTrackButtons(SampleInfo* track) = 0;
};

struct DefaultModelProjectWindow final : ModelProjectWindow {
  SampleInfo* SetTrackButtons(SampleInfo* track) override {
    TESS_DEFAULT_REACHED();
    return track;
  }
};

inline SampleInfo* SetTrackButtons(SampleInfo* track) { return Service<ModelProjectWindow>::Get().SetTrackButtons(track); }
