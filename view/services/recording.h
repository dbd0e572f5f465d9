#pragma once
// Recording as the views reach it: a window redraws its waves afresh while a
// recording runs, and the punch markers are kept in order. Nothing records until
// the recording area installs itself. ui thread.
#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultViewRecording;
struct ViewRecording {
  static constexpr const char* kArea = "recording";
  static constexpr const char* kName = "ViewRecording";
  using Default = DefaultViewRecording;
  virtual ~ViewRecording() = default;
  // Puts the punch-in and punch-out markers in order.
  virtual void OrderPunchMarkers(ProjektInfo* projekt) = 0;
  // True while a recording runs.
  virtual bool IsRecording() = 0;
};

struct DefaultViewRecording final : ViewRecording {
  void OrderPunchMarkers(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  bool IsRecording() override {
    TESS_DEFAULT_REACHED();
    return false;
  }
};

inline void OrderPunchMarkers(ProjektInfo* p) { Service<ViewRecording>::Get().OrderPunchMarkers(p); }
inline bool IsRecording() { return Service<ViewRecording>::Get().IsRecording(); }
