// The VIP views installed behind the window's drawing, the layout's header
// hook, the project loader's button states and the engine's meter hooks.
#include "model/project/projekt.h"
#include "model/services/projectwindow.h"
#include "view/headers.h"
#include "view/layout.h"
#include "view/services/play.h"
#include "view/services/vip_views.h"
#include "view/ui/draw/vip_draw.h"
#include "view/ui/draw/vip_drawing.h"

namespace {

// Leads the service's calls to the functions of vip_draw.h. Their names end in On; calling
// DrawVipTrack or DrawGrid by the plain name from here would recurse without end.
struct VipViewsDrawing final : VipDrawing {
  void DrawVipTrack(QPainter& dc, ProjektInfo* p, SampleInfo* track, ViewSection* s, int ruler, int marks,
                    int texts) override {
    DrawVipTrackOn(dc, p, track, s, ruler, marks, texts);
  }
  void DrawGrid(QPainter& dc, ProjektInfo* p, ViewSection* s, int lines, int ruler) override {
    DrawGridOn(dc, p, s, lines, ruler);
  }
  void DrawTrackHeader(QPainter& dc, ProjektInfo* p, SampleInfo* track, ViewSection* s, int index) override {
    DrawTrackHeaderOn(dc, p, track, s, index);
  }
  void DrawViewMemoryButtons(QPainter& dc, ProjektInfo* p) override { DrawViewMemoryButtonsOn(dc, p); }
};

// Lets the layout place VIP header controls through the service without calling
// LayoutVipHeaderControls itself.
struct VipViewsHeaders final : ViewVipHeaders {
  void LayoutHeaderControls(ProjektInfo* p, const ViewLayout& layout) override { LayoutVipHeaderControls(p, layout); }
};

struct VipViewsProjectWindow final : ModelProjectWindow {
  SampleInfo* SetTrackButtons(SampleInfo* track) override { return SetTrackButtonsFromFlags(track); }
};

}  // namespace

// Until this has run, calls through Service<VipDrawing> do not reach the functions of vip_draw.h.
void InstallVipViews() {
  // The three objects are static because the services are given their addresses, which must stay
  // valid after this function returns.
  static VipViewsDrawing drawing;
  static VipViewsHeaders headers;
  static VipViewsProjectWindow window;
  Service<VipDrawing>::Install(&drawing);
  Service<ViewVipHeaders>::Install(&headers);
  Service<ModelProjectWindow>::Install(&window);
  // All four meter functions are set before the struct is handed to the engine in one call.
  ViewMeterHooks hooks;
  hooks.reset = ResetTrackMetersOf;
  hooks.peak = SetTrackMeterPeak;
  hooks.decay = DecayTrackMeters;
  hooks.drawRecord = DrawRecordMeters;
  EngineSetTrackMeterHooks(hooks);
}
