#pragma once
// The mixer window's meters as the track-header meters feed them: every
// meter entry and decay of the play display reaches the mixer too, and a
// reset of the header meters repaints the mixer's. Nothing is shown until
// the mixer window installs itself. ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultViewMixerMeters;
struct ViewMixerMeters {
  static constexpr const char* kArea = "mixer window";
  static constexpr const char* kName = "ViewMixerMeters";
  using Default = DefaultViewMixerMeters;
  virtual ~ViewMixerMeters() = default;
  // index -1 is the master.
  virtual void SetMixerMeterPeak(ProjektInfo* projekt, int32_t index, int32_t left, int32_t right) = 0;
  virtual void DecayMixerMeters() = 0;
  virtual void RepaintMixerMeters(int clearPeak, int32_t argument) = 0;
};

struct DefaultViewMixerMeters final : ViewMixerMeters {
  void SetMixerMeterPeak(ProjektInfo*, int32_t, int32_t, int32_t) override { TESS_DEFAULT_REACHED(); }
  void DecayMixerMeters() override { TESS_DEFAULT_REACHED(); }
  void RepaintMixerMeters(int, int32_t) override { TESS_DEFAULT_REACHED(); }
};

inline void SetMixerMeterPeak(ProjektInfo* p, int32_t index, int32_t left, int32_t right) {
  Service<ViewMixerMeters>::Get().SetMixerMeterPeak(p, index, left, right);
}
inline void DecayMixerMeters() { Service<ViewMixerMeters>::Get().DecayMixerMeters(); }
inline void RepaintMixerMeters(int clearPeak, int32_t argument) {
  Service<ViewMixerMeters>::Get().RepaintMixerMeters(clearPeak, argument);
}
