/*
 * Passes redraw requests from the rest of the program to the one installed painter. Most functions
 * check their pointers and the painter, then forward the call, so a request without a painter is
 * dropped quietly. Some do more first: they build the status or title text, or walk the track list
 * to pick the tracks that a section shows. Work that is not painting, such as moving the time
 * display, placing a slider knob or clearing change marks, happens even with no painter. Two
 * command guards at the end check the project's kind.
 */
#include "view/redraw.h"

#include <algorithm>

#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/base/settings.h"
#include "platform/ui/messages.h"
#include "view/formats.h"
#include "view/headers.h"
#include "view/services/play.h"
#include "view/services/time_display.h"
#include "view/state.h"

namespace {
// A reference to the pointer in TheViewState, not a copy, so replacing the painter there takes
// effect here at once.
ViewPainter*& g_painter = TheViewState.painter;
}

void SetViewPainter(ViewPainter* painter) { g_painter = painter; }
ViewPainter* GetViewPainter() { return g_painter; }

// A null project gives 0, no bits set, so IsVertical answers false for it.
uint32_t DrawModeWord(const ProjektInfo* p) {
  if (!p) return 0;
  return p->pi_DisplayMode == 1 ? TheSettings.ObjectDef2 : TheSettings.ObjectDef1;
}

bool IsVertical(const ProjektInfo* p) { return (DrawModeWord(p) & WINFLAG_VERTICAL) != 0; }

// The end channel is exclusive: start 2 and end 5 show tracks 2, 3 and 4. Section numbers outside
// 0 to 2 are refused before they index the arrays.
bool IsTrackInSection(const ProjektInfo* p, int t, int i) {
  if (!p || i < 0 || i > 2) return false;
  return p->pi_VisibleStartChannels[i] <= t && t < p->pi_VisibleEndChannels[i];
}

void ViewRedrawProjekt(ProjektInfo* p) {
  if (p && g_painter) g_painter->RedrawProjekt(p);
}
void ViewRedrawCursorBar(ProjektInfo* p) {
  if (p && g_painter) g_painter->RedrawCursorBar(p);
}
void ViewRedrawChangedSections(ProjektInfo* p, int bars) {
  if (p && g_painter) g_painter->RedrawChangedSections(p, bars);
}
void ViewShowRangeText(ProjektInfo* p, int withTimeDisplay) {
  // A negative left edge means there is no range to show, and the time display stays as it is too.
  if (!p || p->pi_RangeInfo.ri_Left < 0) return;
  const RangeInfo& r = p->pi_RangeInfo;
  // The range may run backwards, with ri_Right before ri_Left, so its start is the smaller of the
  // two. This step does not depend on the painter.
  if (withTimeDisplay) UpdateTimeDisplay(p, std::min(r.ri_Left, r.ri_Right));
  if (g_painter) {
    // While the project plays its line names the play position, which the
    // next move of the play cursor would put back anyway.
    g_painter->ShowStatusLine(p, PositionLineText(p, EnginePlayCursorPosition(p)), false);
    g_painter->DrawVideoStrip(p, 0, std::min(r.ri_Left, r.ri_Right), std::max(r.ri_Left, r.ri_Right));
  }
}
void ViewUpdateProjektTitle(ProjektInfo* p, int) {
  if (p && g_painter) g_painter->SetTitle(p, ProjektTitleText(p));
}

void RedrawTrack(ProjektInfo* p, SampleInfo* track) {
  if (p && track && g_painter) g_painter->RedrawTrack(p, track);
}
namespace {
// The loop stops at kDisplays even if pi_Displays is larger. The caller must pass a project that
// is not null, as it is not checked here.
bool TrackShown(const ProjektInfo* p, int index) {
  for (int i = 0; i < p->pi_Displays && i < kDisplays; i++)
    if (IsTrackInSection(p, index, i)) return true;
  return false;
}
}  // namespace

// One pass over the list with a running index: equal a and b match the same track once, and an
// index outside the list matches nothing.
void RedrawTrackPair(ProjektInfo* p, int a, int b) {
  if (!p || !g_painter) return;
  int t = 0;
  for (SampleInfo* tr = FirstEntry<SampleInfo>(&p->pi_Tracks.list); tr; tr = NextEntry(tr), t++)
    if ((t == a || t == b) && TrackShown(p, t)) g_painter->RedrawTrack(p, tr);
}
// Only reads the marks. They stay set until ClearTrackChangeMarks runs, so clear them after this
// call; clearing first would leave nothing to draw.
void RedrawChangedTracks(ProjektInfo* p) {
  if (!p || !g_painter) return;
  int t = 0;
  for (SampleInfo* tr = FirstEntry<SampleInfo>(&p->pi_Tracks.list); tr; tr = NextEntry(tr), t++)
    if ((tr->si_ObjectsLeft || tr->si_ObjectsArrived) && TrackShown(p, t)) g_painter->RedrawTrack(p, tr);
}
// Needs no painter, so marks do not pile up while nothing is drawn.
void ClearTrackChangeMarks(ProjektInfo* p) {
  if (!p) return;
  for (SampleInfo* tr = FirstEntry<SampleInfo>(&p->pi_Tracks.list); tr; tr = NextEntry(tr))
    tr->si_ObjectsLeft = tr->si_ObjectsArrived = 0;
}
// Asks for each section separately, so a track visible in two displays is drawn in both, each with
// its own ViewSection.
void RedrawSpan(ProjektInfo* p, int32_t from, int32_t to) {
  if (!p || !g_painter) return;
  int t = 0;
  for (SampleInfo* tr = FirstEntry<SampleInfo>(&p->pi_Tracks.list); tr; tr = NextEntry(tr), t++)
    for (int i = 0; i < p->pi_Displays && i < kDisplays; i++)
      if (IsTrackInSection(p, t, i)) g_painter->RedrawSectionSpan(p, tr, &tr->si_Sections[i], from, to);
}
void RedrawSectionSpan(ProjektInfo* p, SampleInfo* track, ViewSection* s, int32_t from, int32_t to) {
  if (p && track && s && g_painter) g_painter->RedrawSectionSpan(p, track, s, from, to);
}
void DrawScrollBars(ProjektInfo* p) {
  if (p && g_painter) g_painter->DrawScrollBars(p);
}
void RedrawProjektWindow(ProjektInfo* p) {
  if (p && g_painter) g_painter->RedrawProjektWindow(p);
}
void DrawVideoStrip(ProjektInfo* p, int full, int32_t from, int32_t to) {
  if (p && g_painter) g_painter->DrawVideoStrip(p, full, from, to);
}
void RedrawHeaderButton(ProjektInfo* p, const HeaderButton& b) {
  if (p && g_painter) g_painter->RedrawHeaderButton(p, b);
}
void RedrawHeaderSlider(ProjektInfo* p, HeaderSlider* s, int32_t value, int framed) {
  if (!p || !s) return;
  // Placed before the painter check, so the slider's state follows the value even when nothing is
  // drawn, and the painter finds the knob already moved.
  PlaceSliderKnob(s, value);
  if (g_painter) g_painter->RedrawHeaderSlider(p, s, value, framed);
}
void XorMarkerDrag(ProjektInfo* p, int32_t a, int32_t b) {
  if (p && g_painter) g_painter->XorMarkerDrag(p, a, b);
}
void DrawObjectDragOutline(ProjektInfo* p, const DragOutline& o) {
  if (p && g_painter) g_painter->XorDragOutline(p, o);
}
void DrawObjectHandles(ProjektInfo* p) {
  if (p && g_painter) g_painter->DrawObjectHandles(p);
}
void ShowHandleValue(ProjektInfo* p, int32_t position, int32_t value, int pan) {
  if (p && g_painter) g_painter->ShowStatusLine(p, HandleValueText(p, position, value, pan), true);
}
void ShowObjectValue(ProjektInfo* p, PlayListEntry* o, int kind) {
  if (!p || !o || !g_painter) return;
  g_painter->ShowStatusLine(p, ObjectValueText(p, o, kind), false);
  // Only these kinds also refresh the video strip, over the object's own span from ple_Position to
  // ple_EndPosition.
  if (kind == 1 || kind == 2 || kind == 5) g_painter->DrawVideoStrip(p, 0, o->ple_Position, o->ple_EndPosition);
}

// A null project counts as the wrong kind: the message appears and the caller gets false.
bool CheckPhysicalProjekt(ProjektInfo* p) {
  if (p && p->pi_Kind == PROJEKT_PHYSICAL) return true;
  MessageBoxId(61254, MB_OK);
  return false;
}
bool CheckVirtualProjekt(ProjektInfo* p) {
  if (p && p->pi_Kind == PROJEKT_VIRTUAL) return true;
  MessageBoxId(61255, MB_OK);
  return false;
}
