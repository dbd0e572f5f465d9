#pragma once
// The cursor commands as the views reach them: the zoom commands that centre
// on the previous or next cursor ask for its distance. None is found until
// the cursor area installs itself. ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultViewCursors;
struct ViewCursors {
  static constexpr const char* kArea = "cursors";
  static constexpr const char* kName = "ViewCursors";
  using Default = DefaultViewCursors;
  virtual ~ViewCursors() = default;
  // Distances from a position to the previous or next cursor (0: none).
  virtual int32_t GetPrevCursorDistance(ProjektInfo* projekt, int32_t position) = 0;
  virtual int32_t GetNextCursorDistance(ProjektInfo* projekt, int32_t position) = 0;
};

struct DefaultViewCursors final : ViewCursors {
  int32_t GetPrevCursorDistance(ProjektInfo*, int32_t) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  int32_t GetNextCursorDistance(ProjektInfo*, int32_t) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
};

inline int32_t GetPrevCursorDistance(ProjektInfo* p, int32_t position) {
  return Service<ViewCursors>::Get().GetPrevCursorDistance(p, position);
}
inline int32_t GetNextCursorDistance(ProjektInfo* p, int32_t position) {
  return Service<ViewCursors>::Get().GetNextCursorDistance(p, position);
}
