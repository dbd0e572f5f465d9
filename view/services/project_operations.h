#pragma once
// Link Projects and Append Projects as the views reach them: the operation
// waits for its second project, which the user names by activating its
// window. None is pending until the area of these operations installs
// itself. ui thread.
#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultViewProjektOperations;
struct ViewProjektOperations {
  static constexpr const char* kArea = "project operations";
  static constexpr const char* kName = "ViewProjektOperations";
  using Default = DefaultViewProjektOperations;
  virtual ~ViewProjektOperations() = default;
  // Completes a pending operation with this project as the second one; true
  // when one was pending.
  virtual bool CompletePendingProjektOperation(ProjektInfo* projekt) = 0;
  // The selection of the active physical project placed as objects at the
  // VIP's selection.
  virtual void InsertProjektAtRange(ProjektInfo* vip) = 0;
};

struct DefaultViewProjektOperations final : ViewProjektOperations {
  bool CompletePendingProjektOperation(ProjektInfo*) override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  void InsertProjektAtRange(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
};

inline bool CompletePendingProjektOperation(ProjektInfo* p) {
  return Service<ViewProjektOperations>::Get().CompletePendingProjektOperation(p);
}
inline void InsertProjektAtRange(ProjektInfo* vip) { Service<ViewProjektOperations>::Get().InsertProjektAtRange(vip); }
