#pragma once
// What the editing area asks of the automation curves of a VIP's tracks:
// picking, selecting and moving their points, drawing a curve free-hand, the
// clicks that add or delete a point, deleting the selected points and pasting
// a clip's curves. The mixer owns the curves and
// installs itself (InstallMixer); until then no point exists and the mouse
// work only handles objects. ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct ViewSection;

struct DefaultEditAutomationPoints;
struct EditAutomationPoints {
  static constexpr const char* kArea = "mixer";
  static constexpr const char* kName = "EditAutomationPoints";
  using Default = DefaultEditAutomationPoints;
  virtual ~EditAutomationPoints() = default;
  virtual void DeselectAllAutomationPoints(ProjektInfo* projekt) = 0;
  // The point within reach of the pixel, selected; null when none.
  virtual PlayListEntry* SelectAutomationPointAt(ProjektInfo* projekt, SampleInfo* track, ViewSection* section,
                                                 int32_t x, int32_t y) = 0;
  // The curve of the point picked last (-1: none).
  virtual int DraggedAutomationCurve() = 0;
  virtual void SelectAutomationPointsInSpan(SampleInfo* track, int32_t from, int32_t to) = 0;
  virtual void RefreshAutomationSelection(ProjektInfo* projekt) = 0;
  // Positions move by -dx, values by -dv.
  virtual void MoveSelectedAutomationPoints(ProjektInfo* projekt, int32_t dx, int32_t dv) = 0;
  // The value of curve n at the pixel row of the section, and at a position.
  virtual int32_t YToAutomationValue(const ViewSection* section, int curve, int32_t y) = 0;
  virtual int32_t EvalCurve(ProjektInfo* projekt, SampleInfo* track, int32_t position, int curve) = 0;
  // Free-hand drawing: the points of curve n in [a, b) go, a point comes at (s, v).
  virtual void DeleteAutomationSpan(ProjektInfo* projekt, SampleInfo* track, int32_t a, int32_t b, int curve) = 0;
  virtual void AddAutomationPoint(SampleInfo* track, int32_t position, int32_t value, int curve) = 0;
  // A click that adds or deletes a point, and one near a shown curve's line;
  // 1 when it took the click.
  virtual int ClickAutomationPoint(ProjektInfo* projekt, SampleInfo* track, ViewSection* section, int32_t x,
                                   int32_t y, int curve) = 0;
  virtual int HitTestAutomationCurves(ProjektInfo* projekt, SampleInfo* track, ViewSection* section, int32_t x,
                                      int32_t y) = 0;
  // Edit > Delete Volume Handle (curve 0), Delete Panorama Handle (1).
  virtual void DeleteSelectedAutomationPoints(ProjektInfo* projekt, int curve) = 0;
  virtual bool HasSelectedAutomationPoints(ProjektInfo* projekt, int curve) = 0;
  // A pasted clip's curves, offset, into the target's tracks (the clip's
  // tracks repeated).
  virtual void PasteAutomation(ProjektInfo* clip, ProjektInfo* target, int32_t offset) = 0;
};

struct DefaultEditAutomationPoints final : EditAutomationPoints {
  void DeselectAllAutomationPoints(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  PlayListEntry* SelectAutomationPointAt(ProjektInfo*, SampleInfo*, ViewSection*, int32_t, int32_t) override {
    TESS_DEFAULT_REACHED();
    return nullptr;
  }
  int DraggedAutomationCurve() override {
    TESS_DEFAULT_REACHED();
    return -1;
  }
  void SelectAutomationPointsInSpan(SampleInfo*, int32_t, int32_t) override { TESS_DEFAULT_REACHED(); }
  void RefreshAutomationSelection(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void MoveSelectedAutomationPoints(ProjektInfo*, int32_t, int32_t) override { TESS_DEFAULT_REACHED(); }
  int32_t YToAutomationValue(const ViewSection*, int, int32_t) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  int32_t EvalCurve(ProjektInfo*, SampleInfo*, int32_t, int) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  void DeleteAutomationSpan(ProjektInfo*, SampleInfo*, int32_t, int32_t, int) override { TESS_DEFAULT_REACHED(); }
  void AddAutomationPoint(SampleInfo*, int32_t, int32_t, int) override { TESS_DEFAULT_REACHED(); }
  int ClickAutomationPoint(ProjektInfo*, SampleInfo*, ViewSection*, int32_t, int32_t, int) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  int HitTestAutomationCurves(ProjektInfo*, SampleInfo*, ViewSection*, int32_t, int32_t) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  void DeleteSelectedAutomationPoints(ProjektInfo*, int) override { TESS_DEFAULT_REACHED(); }
  bool HasSelectedAutomationPoints(ProjektInfo*, int) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  void PasteAutomation(ProjektInfo*, ProjektInfo*, int32_t) override { TESS_DEFAULT_REACHED(); }
};

inline EditAutomationPoints& AutomationPoints() { return Service<EditAutomationPoints>::Get(); }
