#pragma once
// The objects of VIP tracks as the views reach them: the zoom commands that
// centre on the previous or next object edge ask for its distance, and a
// dragged position (a range edge, an object) snaps to objects, markers or
// the bar grid. No object exists until the objects area installs itself.
// ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct ProjektInfo;
struct ViewSection;

struct DefaultViewObjects;
struct ViewObjects {
  static constexpr const char* kArea = "objects";
  static constexpr const char* kName = "ViewObjects";
  using Default = DefaultViewObjects;
  virtual ~ViewObjects() = default;
  // Distances from a position to the previous or next object edge (0: none).
  virtual int32_t GetPrevObjectEdgeDistance(ProjektInfo* projekt, int32_t position) = 0;
  virtual int32_t GetNextObjectEdgeDistance(ProjektInfo* projekt, int32_t position) = 0;
  // Signed distance from a position to the nearest snap point; objects whose
  // flag word shares a bit with skipMask are not snap points.
  virtual int32_t GetSnapDistance(ProjektInfo* projekt, int32_t position, uint32_t skipMask) = 0;
  // Where a dragged reference position lands under the project's snap
  // definition (hotspot: the grabbed object's, 0 for an edge); section is the
  // view section under the pointer, for the pixel reach of object snapping.
  virtual int32_t SnapDraggedPosition(ProjektInfo* projekt, ViewSection* section, int32_t position,
                                      int32_t hotspot) = 0;
};

struct DefaultViewObjects final : ViewObjects {
  int32_t GetPrevObjectEdgeDistance(ProjektInfo*, int32_t) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  int32_t GetNextObjectEdgeDistance(ProjektInfo*, int32_t) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  int32_t GetSnapDistance(ProjektInfo*, int32_t, uint32_t) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  int32_t SnapDraggedPosition(ProjektInfo*, ViewSection*, int32_t position, int32_t) override {
    TESS_DEFAULT_REACHED();
    return position;
  }
};

inline int32_t GetPrevObjectEdgeDistance(ProjektInfo* p, int32_t position) {
  return Service<ViewObjects>::Get().GetPrevObjectEdgeDistance(p, position);
}
inline int32_t GetNextObjectEdgeDistance(ProjektInfo* p, int32_t position) {
  return Service<ViewObjects>::Get().GetNextObjectEdgeDistance(p, position);
}
inline int32_t GetSnapDistance(ProjektInfo* p, int32_t position, uint32_t skipMask) {
  return Service<ViewObjects>::Get().GetSnapDistance(p, position, skipMask);
}
inline int32_t SnapDraggedPosition(ProjektInfo* p, ViewSection* section, int32_t position, int32_t hotspot) {
  return Service<ViewObjects>::Get().SnapDraggedPosition(p, section, position, hotspot);
}
