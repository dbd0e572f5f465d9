#pragma once
// What the project code asks of project windows. Without the views there is
// no window: nothing to draw, no title, no status line. ui thread.
#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultModelViews;
struct ModelViews {
  static constexpr const char* kArea = "views";
  static constexpr const char* kName = "ModelViews";
  using Default = DefaultModelViews;
  virtual ~ModelViews() = default;
  virtual void RedrawProjekt(ProjektInfo* projekt) = 0;
  virtual void RedrawCursorBar(ProjektInfo* projekt) = 0;
  // The selection line of the status; withTimeDisplay also updates the time display.
  virtual void ShowRangeText(ProjektInfo* projekt, int withTimeDisplay) = 0;
  virtual void UpdateProjektTitle(ProjektInfo* projekt, int flag) = 0;
  virtual void RedrawChangedSections(ProjektInfo* projekt, int bars) = 0;
};

struct DefaultModelViews final : ModelViews {
  void RedrawProjekt(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void RedrawCursorBar(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void ShowRangeText(ProjektInfo*, int) override { TESS_DEFAULT_REACHED(); }
  void UpdateProjektTitle(ProjektInfo*, int) override { TESS_DEFAULT_REACHED(); }
  void RedrawChangedSections(ProjektInfo*, int) override { TESS_DEFAULT_REACHED(); }
};

inline void RedrawProjekt(ProjektInfo* p) { Service<ModelViews>::Get().RedrawProjekt(p); }
inline void RedrawCursorBar(ProjektInfo* p) { Service<ModelViews>::Get().RedrawCursorBar(p); }
inline void ShowRangeText(ProjektInfo* p, int withTimeDisplay) { Service<ModelViews>::Get().ShowRangeText(p, withTimeDisplay); }
inline void UpdateProjektTitle(ProjektInfo* p, int flag) { Service<ModelViews>::Get().UpdateProjektTitle(p, flag); }
inline void RedrawChangedSections(ProjektInfo* p, int bars) { Service<ModelViews>::Get().RedrawChangedSections(p, bars); }
