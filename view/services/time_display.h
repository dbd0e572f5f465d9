#pragma once
// The Time Display window as the views and the engine reach it: it follows
// a position, and shows the activated project. Nothing is shown until the
// time display installs itself. ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultViewTimeDisplay;
struct ViewTimeDisplay {
  static constexpr const char* kArea = "time display";
  static constexpr const char* kName = "ViewTimeDisplay";
  using Default = DefaultViewTimeDisplay;
  virtual ~ViewTimeDisplay() = default;
  virtual void UpdateTimeDisplay(ProjektInfo* projekt, int32_t position) = 0;
  virtual void RefreshTimeDisplay() = 0;
};

struct DefaultViewTimeDisplay final : ViewTimeDisplay {
  void UpdateTimeDisplay(ProjektInfo*, int32_t) override { TESS_DEFAULT_REACHED(); }
  void RefreshTimeDisplay() override { TESS_DEFAULT_REACHED(); }
};

inline void UpdateTimeDisplay(ProjektInfo* p, int32_t position) {
  Service<ViewTimeDisplay>::Get().UpdateTimeDisplay(p, position);
}
inline void RefreshTimeDisplay() { Service<ViewTimeDisplay>::Get().RefreshTimeDisplay(); }
