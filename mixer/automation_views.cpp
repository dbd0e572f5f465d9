// The automation curves as the views' track headers reach them.
#include "mixer/automation.h"
#include "view/services/track_headers.h"

// The screen's inversions, which the curves' drawing installs (automation_install.cpp).
void XorCurveOnScreen(ProjektInfo* projekt, SampleInfo* track, int curve);
void RedrawCurvesOnScreen(ProjektInfo* projekt, SampleInfo* track);

namespace {

struct CurvesForViews final : ViewAutomationCurves {
  void RescaleAutomationCurve(SampleInfo* t, int32_t oldValue, int32_t newValue, int curve) override {
    mixer::RescaleAutomationCurve(t, oldValue, newValue, curve);
  }
  void DrawAutomationCurve(ProjektInfo* p, SampleInfo* t, int curve) override {
    XorCurveOnScreen(p, t, curve);
  }
  void RedrawTrackAutomation(ProjektInfo* p, SampleInfo* t) override {
    RedrawCurvesOnScreen(p, t);
  }
};

}  // namespace

void InstallAutomationForViews() {
  static CurvesForViews views;
  Service<ViewAutomationCurves>::Install(&views);
}
