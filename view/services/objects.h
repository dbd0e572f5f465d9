#pragma once
// The objects of VIP tracks as the views reach them: the zoom commands that
// centre on the previous or next object edge ask for its distance. No
// object exists until the objects area installs itself. ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultViewObjects;
struct ViewObjects {
  static constexpr const char* kArea = "objects";
  static constexpr const char* kName = "ViewObjects";
  using Default = DefaultViewObjects;
  virtual ~ViewObjects() = default;
  // Distances from a position to the previous or next object edge (0: none).
  virtual int32_t GetPrevObjectEdgeDistance(ProjektInfo* projekt, int32_t position) = 0;
  virtual int32_t GetNextObjectEdgeDistance(ProjektInfo* projekt, int32_t position) = 0;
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
};

inline int32_t GetPrevObjectEdgeDistance(ProjektInfo* p, int32_t position) {
  return Service<ViewObjects>::Get().GetPrevObjectEdgeDistance(p, position);
}
inline int32_t GetNextObjectEdgeDistance(ProjektInfo* p, int32_t position) {
  return Service<ViewObjects>::Get().GetNextObjectEdgeDistance(p, position);
}
