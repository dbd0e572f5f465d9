#pragma once
// Multi-track recording as the play engine reaches it: the play toggle of a
// VIP in record mode starts and stops it. Nothing records until the recording
// area installs itself. ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultEngineRecording;
struct EngineRecording {
  static constexpr const char* kArea = "recording";
  static constexpr const char* kName = "EngineRecording";
  using Default = DefaultEngineRecording;
  virtual ~EngineRecording() = default;
  virtual void StartMultiTrackRecording(ProjektInfo* projekt, int32_t rate, int flag) = 0;
  virtual void StopMultiTrackRecording() = 0;
};

struct DefaultEngineRecording final : EngineRecording {
  void StartMultiTrackRecording(ProjektInfo*, int32_t, int) override { TESS_DEFAULT_REACHED(); }
  void StopMultiTrackRecording() override { TESS_DEFAULT_REACHED(); }
};

inline void StartMultiTrackRecording(ProjektInfo* p, int32_t rate, int flag) {
  Service<EngineRecording>::Get().StartMultiTrackRecording(p, rate, flag);
}
inline void StopMultiTrackRecording() { Service<EngineRecording>::Get().StopMultiTrackRecording(); }
