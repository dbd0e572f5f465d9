#pragma once
// What the automation curves ask of the project windows: a point's mark
// inverted (a 5 x 5 square, twice restores it), a whole curve inverted in
// every section (erased before its points move, drawn again after), a
// track's or every curve redrawn, and the colour of a controller curve.
// Nothing is drawn until the curves' drawing installs itself; the
// controller curves share one colour until the controller map does.
// ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct ProjektInfo;
struct SampleInfo;
struct ViewSection;

struct DefaultAutomationScreen;
struct AutomationScreen {
  static constexpr const char* kArea = "automation drawing";
  static constexpr const char* kName = "AutomationScreen";
  using Default = DefaultAutomationScreen;
  virtual ~AutomationScreen() = default;
  virtual void XorAutomationMark(ProjektInfo* projekt, ViewSection* section, int32_t x, int32_t y) = 0;
  virtual void XorAutomationCurve(ProjektInfo* projekt, SampleInfo* track, int curve) = 0;
  virtual void RedrawTrackAutomation(ProjektInfo* projekt, SampleInfo* track) = 0;
  virtual void RedrawAllAutomation(ProjektInfo* projekt) = 0;
};

struct DefaultAutomationScreen final : AutomationScreen {
  void XorAutomationMark(ProjektInfo*, ViewSection*, int32_t, int32_t) override { TESS_DEFAULT_REACHED(); }
  void XorAutomationCurve(ProjektInfo*, SampleInfo*, int) override { TESS_DEFAULT_REACHED(); }
  void RedrawTrackAutomation(ProjektInfo*, SampleInfo*) override { TESS_DEFAULT_REACHED(); }
  void RedrawAllAutomation(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
};

inline void XorAutomationMark(ProjektInfo* p, ViewSection* section, int32_t x, int32_t y) {
  Service<AutomationScreen>::Get().XorAutomationMark(p, section, x, y);
}
inline void XorAutomationCurve(ProjektInfo* p, SampleInfo* track, int curve) {
  Service<AutomationScreen>::Get().XorAutomationCurve(p, track, curve);
}
inline void RedrawTrackAutomation(ProjektInfo* p, SampleInfo* track) {
  Service<AutomationScreen>::Get().RedrawTrackAutomation(p, track);
}
inline void RedrawAllAutomation(ProjektInfo* p) { Service<AutomationScreen>::Get().RedrawAllAutomation(p); }

struct DefaultControllerColors;
struct ControllerColors {
  static constexpr const char* kArea = "controller map";
  static constexpr const char* kName = "ControllerColors";
  using Default = DefaultControllerColors;
  virtual ~ControllerColors() = default;
  // The colour (0x00BBGGRR) of the controller row with that parameter id.
  virtual uint32_t ControllerColor(int32_t paramId) = 0;
};

struct DefaultControllerColors final : ControllerColors {
  uint32_t ControllerColor(int32_t) override {
    TESS_DEFAULT_REACHED();
    return 0x00808000;
  }
};

inline uint32_t ControllerColor(int32_t paramId) { return Service<ControllerColors>::Get().ControllerColor(paramId); }
