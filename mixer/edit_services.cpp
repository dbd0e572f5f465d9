/*
 * Connects the editing area to the mixer's automation points without either calling the other
 * directly. One object implements the EditAutomationPoints interface, and InstallMixerEditServices
 * registers it as the service. Calls made through the interface pass straight on to the free
 * functions of the automation code, with no state kept in between.
 */
#include "mixer/edit_services.h"

#include "edit/services/automation_points.h"
#include "mixer/automation.h"

namespace {

struct PointsForObjectMouse final : EditAutomationPoints {
  // The leading :: is needed throughout this class: the methods bear the names of the free
  // functions, and an unqualified call would find the method itself and recurse without end.
  void DeselectAllAutomationPoints(ProjektInfo* p) override { ::DeselectAllAutomationPoints(p); }
  PlayListEntry* SelectAutomationPointAt(ProjektInfo* p, SampleInfo* t, ViewSection* s, int32_t x,
                                         int32_t y) override {
    return ::SelectAutomationPointAt(p, t, s, x, y);
  }
  int DraggedAutomationCurve() override { return ::DraggedAutomationCurve(); }
  void SelectAutomationPointsInSpan(SampleInfo* t, int32_t from, int32_t to) override {
    ::SelectAutomationPointsInSpan(t, from, to);
  }
  void RefreshAutomationSelection(ProjektInfo* p) override { ::RefreshAutomationSelection(p); }
  void MoveSelectedAutomationPoints(ProjektInfo* p, int32_t dx, int32_t dv) override {
    ::MoveSelectedAutomationPoints(p, dx, dv);
  }
  int32_t YToAutomationValue(const ViewSection* s, int curve, int32_t y) override {
    return ::YToAutomationValue(s, curve, y);
  }
  int32_t EvalCurve(ProjektInfo* p, SampleInfo* t, int32_t position, int curve) override {
    return ::EvalCurve(p, t, position, curve);
  }
  void DeleteAutomationSpan(ProjektInfo* p, SampleInfo* t, int32_t a, int32_t b, int curve) override {
    ::DeleteAutomationSpan(p, t, a, b, curve);
  }
  void AddAutomationPoint(SampleInfo* t, int32_t position, int32_t value, int curve) override {
    // The one call that goes to a function of another name and adds arguments of its own, a fixed
    // 0 before the curve and a fixed 1 after it.
    MixerInsertAutomationPoint(t, position, value, 0, curve, 1);
  }
  int ClickAutomationPoint(ProjektInfo* p, SampleInfo* t, ViewSection* s, int32_t x, int32_t y,
                           int curve) override {
    return ::ClickAutomationPoint(p, t, s, x, y, curve);
  }
  int HitTestAutomationCurves(ProjektInfo* p, SampleInfo* t, ViewSection* s, int32_t x, int32_t y) override {
    return ::HitTestAutomationCurves(p, t, s, x, y);
  }
  void DeleteSelectedAutomationPoints(ProjektInfo* p, int curve) override { ::DeleteSelectedAutomationPoints(p, curve); }
  bool HasSelectedAutomationPoints(ProjektInfo* p, int curve) override {
    return ::HasSelectedAutomationPoints(p, curve);
  }
  void PasteAutomation(ProjektInfo* clip, ProjektInfo* target, int32_t offset) override {
    ::PasteAutomation(clip, target, offset);
  }
};

}  // namespace

void InstallMixerEditServices() {
  // Static because the service is handed its address, which has to stay valid after this function
  // returns. A second call installs the same object again.
  static PointsForObjectMouse points;
  Service<EditAutomationPoints>::Install(&points);
}
