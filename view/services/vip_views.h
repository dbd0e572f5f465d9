#pragma once
// The VIP views' controls as the window layout reaches them: once display 1
// shows tracks, the header column holds the view-memory and multi-card
// buttons and the track headers' buttons, sliders and meters, placed from
// the layout just computed. None exists until the VIP views install
// themselves (their drawing is view/ui/draw/vip_drawing.h). ui thread.
#include "platform/sys/service.h"

struct ProjektInfo;
struct ViewLayout;

struct DefaultViewVipHeaders;
struct ViewVipHeaders {
  static constexpr const char* kArea = "vip views";
  static constexpr const char* kName = "ViewVipHeaders";
  using Default = DefaultViewVipHeaders;
  virtual ~ViewVipHeaders() = default;
  virtual void LayoutHeaderControls(ProjektInfo* projekt, const ViewLayout& layout) = 0;
};

struct DefaultViewVipHeaders final : ViewVipHeaders {
  void LayoutHeaderControls(ProjektInfo*, const ViewLayout&) override { TESS_DEFAULT_REACHED(); }
};

inline void LayoutHeaderControls(ProjektInfo* p, const ViewLayout& layout) {
  Service<ViewVipHeaders>::Get().LayoutHeaderControls(p, layout);
}
