/*
 * Cuts a window's client rectangle into the video strip, up to three display areas and a row for
 * each visible track, and writes the rows into the tracks' sections. It works from the outside in:
 * margins, strip, areas, grid and header columns, rows and bars. Each step takes its share from
 * what the one before left, so their order matters. LayoutHeaderControls runs last, as it needs
 * the finished areas.
 */
#include "view/layout.h"

#include <algorithm>
#include <utility>

#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "view/redraw.h"
#include "view/services/vip_views.h"

namespace {
constexpr int32_t kMarkerBand = 22;
constexpr int32_t kRuler = 15;
}  // namespace

int LayoutProjektWindow(ProjektInfo* p, int32_t width, int32_t height, ViewLayout* out) {
  ViewLayout local{};
  ViewLayout& L = out ? *out : local;
  L = ViewLayout{};
  if (!p || p->pi_Tracks.count == 0) return 0;
  const uint32_t word = DrawModeWord(p);
  const bool vip = p->pi_Kind == PROJEKT_VIRTUAL;
  const bool headers = vip && (word & WINFLAG_HEADERS);
  ViewRect R{0, 0, width, height};
  if (word & WINFLAG_VERTICAL) {
    // Swaps the axes, so the client height becomes the right edge and everything below can treat x
    // as time.
    R = {R.top, R.left, R.bottom, R.right};
    R.left += 18;
    R.top += 20;
  }
  R.top += 17;
  R.left += 3;
  R.right -= 4;
  R.bottom -= 3;
  L.working = R;

  ViewRect& V1 = L.videoStrip;
  // With no strip the rectangle has no width or height, so a test for a point inside it fails.
  V1 = {R.left, R.top, R.left, R.top};
  // The strip appears only where more than 100 pixels remain under it.
  const bool video = vip && (p->pi_VideoFlags & 0x60) && R.bottom - R.top > VideoStripHeight + 100;
  if (video) {
    V1 = {R.left, R.top, R.right, R.top + VideoStripHeight};
    R.top += VideoStripHeight + 5;
  }

  const int displays = std::clamp(p->pi_Displays, 1, kDisplays);
  ViewRect* A = L.areas;
  const int32_t h = (R.bottom - R.top) / 2;
  if (displays == 1) {
    A[0] = {R.left, R.top + kMarkerBand + 10, R.right, R.bottom};
  } else {
    A[0] = {R.left, R.top + kMarkerBand + 10, R.right, R.top + h};
    if (displays == 2) {
      A[1] = {R.left, R.top + h + kMarkerBand + 12, R.right, R.bottom};
    } else {
      A[1] = {R.left, R.top + h + kMarkerBand + 12, R.left + (R.right - R.left) / 2, R.bottom};
      A[2] = {A[1].right + 3, A[1].top, R.right, R.bottom};
    }
  }
  if (vip && p->pi_ShowGrid)
    for (int d = 0; d < displays; d++) A[d].left += 30;
  if (headers) {
    A[0].left += 170;
    if (video) {
      V1.left = A[0].left;
      if (VideoStripHeight <= 50) {
        L.pictures[0] = {R.left, V1.top, 85, V1.bottom};
        L.pictures[1] = {86, V1.top, 170, V1.bottom};
      } else if (VideoStripHeight < 200) {
        L.pictures[0] = {R.left, V1.top, 170, V1.bottom};
      } else {
        V1.right = A[0].left + 1;
        L.pictures[0] = {R.left, V1.top, (R.right - R.left) / 2, V1.bottom};
        L.pictures[1] = {(R.right - R.left) / 2 + 1, V1.top, R.right, V1.bottom};
      }
    }
  }
  // The areas are valid by now but rowsLaidOut is still 0; the return value alone does not tell
  // that rows exist.
  if (p->pi_VisibleStartChannels[0] >= p->pi_VisibleEndChannels[0]) return 1;

  const bool frame = word & WINFLAG_FRAME;
  const int32_t G = p->pi_ShowGrid ? kRuler : 0;
  for (int d = 0; d < displays; d++) {
    int start = std::clamp(p->pi_VisibleStartChannels[d], 0, p->pi_Tracks.count);
    int end = std::clamp(p->pi_VisibleEndChannels[d], start, p->pi_Tracks.count);
    int n = end - start;
    if (n == 0) break;
    const ViewRect& a = A[d];
    // The 22 pixels keep the rows clear of the horizontal bar at the foot. An area 300 high with 3
    // tracks and no grid gives 278 / 3 = 92 a row, 87 of it section, or 86 with a frame.
    int32_t P = (a.bottom - a.top - G - 22) / n;
    int32_t rowHeight = P > 20 ? P - (frame ? 6 : 5) : P > 8 ? P - (frame ? 4 : 3)
                                                            : std::max(P - (frame ? 3 : 2), 1);
    rowHeight = std::max(rowHeight, 1);
    int32_t sectionWidth = std::max(a.right - a.left - 23, 1);
    SampleInfo* tr = GetTrack(p, start);
    for (int r = 0; r < n && tr; r++, tr = NextEntry(tr)) {
      ViewSection& s = tr->si_Sections[d];
      s.vs_X = a.left + 1;
      s.vs_Width = sectionWidth;
      s.vs_Y = a.top + G + r * P + 3;
      s.vs_Height = rowHeight;
    }
    ViewSection& vbar = p->pi_SectionBars[d];
    // Vertical bars take entries 0 to 2 and horizontal ones 3 to 5; the mouse code tells them
    // apart by bar >= 3.
    ViewSection& hbar = p->pi_SectionBars[3 + d];
    vbar.vs_X = a.right - 13;
    vbar.vs_Y = a.top + 6;
    vbar.vs_Width = 10;
    vbar.vs_Height = std::max(a.bottom - a.top - 28, 0);  // a low window has no room for it
    hbar.vs_X = a.left + 3;
    hbar.vs_Y = a.bottom - 13;
    hbar.vs_Width = a.right - a.left - 27;
    hbar.vs_Height = 10;
    // Here the horizontal bar's width would come out negative, so both bars are given no size.
    if (a.right - a.left - 23 < 5) {
      vbar.vs_Width = vbar.vs_Height = 0;
      hbar.vs_Width = hbar.vs_Height = 0;
    }
    L.rowsLaidOut = 1;
  }
  LayoutHeaderControls(p, L);
  return 1;
}
