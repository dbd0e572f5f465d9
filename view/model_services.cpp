/*
 * Passes the model's redraw, title and range-text requests on to the matching View functions.
 * g_views is static and holds no state, so the pointer InstallViewModelServices registers stays
 * valid while the program runs.
 */
#include "view/model_services.h"

#include "model/services/views.h"
#include "view/redraw.h"

namespace {

struct ViewsForModel final : ModelViews {
  void RedrawProjekt(ProjektInfo* p) override { ViewRedrawProjekt(p); }
  void RedrawCursorBar(ProjektInfo* p) override { ViewRedrawCursorBar(p); }
  void ShowRangeText(ProjektInfo* p, int withTimeDisplay) override { ViewShowRangeText(p, withTimeDisplay); }
  void UpdateProjektTitle(ProjektInfo* p, int flag) override { ViewUpdateProjektTitle(p, flag); }
  void RedrawChangedSections(ProjektInfo* p, int bars) override { ViewRedrawChangedSections(p, bars); }
};

ViewsForModel g_views;

}  // namespace

void InstallViewModelServices() { Service<ModelViews>::Install(&g_views); }
