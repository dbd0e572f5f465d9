/*
 * Turns mouse messages on a project window into selections, marker moves, drops into a VIP, pencil
 * strokes, scrub speeds and cursor shapes. A press tries its targets in a fixed order (header,
 * bar, marker, objects, pencil, range) and notes the choice in the one shared MouseWork, which the
 * move and release handlers read to carry on. With a single record only one gesture can run, and
 * ProjektLButtonUp has to see the release to finish it. The global MouseSelecting is set while a
 * range is being drawn; without it a move leaves the selection alone.
 */
#include "view/mouse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "model/base/list.h"
#include "model/base/pools.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/project/undo.h"
#include "model/project/viewsection.h"
#include "model/project/vipinsert.h"
#include "model/services/engine.h"
#include "model/state/state.h"
#include "model/store/overview.h"
#include "model/store/sample.h"
#include "view/layout.h"
#include "model/store/vpointer.h"
#include "platform/msg/msg.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "res/strings.h"
#include "view/header_clicks.h"
#include "view/headers.h"
#include "view/redraw.h"
#include "view/services/control.h"
#include "view/services/mouse_work.h"
#include "view/services/objects.h"
#include "view/services/play.h"
#include "view/zoom.h"

namespace {

// lastPos and lastValue are where the next piece of the stroke begins. section is compared by
// address, so a stroke pauses while the mouse is over another section.
struct Pencil {
  bool active = false;
  ProjektInfo* projekt = nullptr;
  ViewSection* section = nullptr;
  int track = -1;
  int32_t lastPos = 0;
  double lastValue = 0;
  int32_t lowest = 0, highest = 0;
};

// An empty backup has last below first. Frame f of channel c lies at c * (last - first + 1) + (f -
// first): with frames 100 to 199, frame 105 of channel 1 is entry 105.
struct Backup {
  std::vector<float> values;  // frames [first, last], channel by channel
  int32_t first = 0, last = -1;
  int channels = 1;
  int track = -1;
};

// outlineShown means the outline is on the screen and has to be drawn once more at the same place
// to take it away.
struct Drop {
  ProjektInfo* target = nullptr;
  bool outlineShown = false;
  DragOutline outline{};
  bool refused = false;
};

// The state of mouse work: one gesture at a time in the whole program.
struct MouseWork {
  // 0 while the object handlers own the gesture, 1 for a range selection.
  int rangeMode = 1;
  // The press fell inside the selection, so the first move decides whether it is shifted or
  // reshaped.
  bool clickInside = false;
  // 0 lets a drag change both time and value, 1 only the time edge, 3 only the value edge.
  int dragPhase = 0;
  int64_t buttonDownTime = 0;
  int32_t buttonDownX = 0;
  int32_t lastDragSample = 0;
  bool crossWindowDrag = false;
  ProjektInfo* dragSource = nullptr;
  Drop drop;
  ViewSection* markerSection = nullptr;
  PlayListEntry* marker = nullptr;
  // The marker's place at the press; the release makes an undo level only if it has changed.
  int32_t markerPos = 0;
  bool markerExtend = false;
  // Distance from the left edge of the CD track to the mouse, so the track does not jump to the
  // pointer when dragged.
  int32_t cdTrackDragOffset = 0;
  bool cdTrackDrag = false;
  bool scrubbing = false;
  bool swallowNextClick = false;
  Pencil pencil;
  std::map<const ProjektInfo*, Backup> backups;
};

// Built at first use, so it does not depend on the order in which files initialise their statics.
MouseWork& W() {
  static MouseWork w;
  return w;
}
void ResetMouseWork() { W() = MouseWork{}; }
const bool kRegistered = RegisterStateReset(&ResetMouseWork);

// Even modes other than 0 work on objects; 0 and the odd ones select ranges with the left button.
bool ObjectMode() {
  const int32_t m = TheSettings.MouseMode;
  return m != 0 && m % 2 == 0;
}
// Mode 8 draws the wave itself, mode 16 scales it, and both apply to physical projects only.
bool PencilMode(const ProjektInfo* p) {
  return p->pi_Kind == PROJEKT_PHYSICAL && (TheSettings.MouseModeP == 8 || TheSettings.MouseModeP == 16);
}
bool Playing(ProjektInfo* p) { return IsProjektPlaying(p); }

// A position under the snap settings: mode 1 snaps to the nearest snap
// point within 9 pixels, the grid modes to the grid.
int32_t Snapped(ProjektInfo* p, ViewSection* s, int32_t pos) {
  if (!p->pi_SnapOn) return pos;
  if (p->pi_SnapMode == 1) {
    const int64_t target = static_cast<int64_t>(pos) + GetSnapDistance(p, pos, 0);
    const int32_t t = static_cast<int32_t>(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX));
    // Measured in pixels, so the pull grows in samples as the view zooms out: at 100 samples a
    // pixel it reaches about 900.
    return std::abs(SampleToX(s, t) - SampleToX(s, pos)) <= 9 ? t : pos;
  }
  if (p->pi_SnapMode >= 2 && p->pi_SnapMode <= 4) return SnapDraggedPosition(p, s, pos, 0);
  return pos;
}

void AfterNewPosition(ProjektInfo* p) {
  CmSendProjektPosition(p);
  RestartPlayback(p);
  GetVideoPosition(p);
}

// During a drag ri_Left stays at the anchor and ri_Right may fall below it; this restores the
// order once the drag is over.
void Normalise(RangeInfo& r) {
  if (r.ri_Left > r.ri_Right) std::swap(r.ri_Left, r.ri_Right);
}
void NormaliseAll() {
  for (ProjektInfo* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
    Normalise(p->pi_RangeInfo);
  for (ProjektInfo* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list); p; p = NextEntry(p))
    Normalise(p->pi_RangeInfo);
}

void ShowTrackUnderMouse(ProjektInfo* p, int32_t x, int32_t y) {
  const int t = FindTrackAt(p, x, y);
  if (t < 0) return;
  char text[32];
  std::snprintf(text, sizeof text, "Track %ld", static_cast<long>(t) + 1);
  Ui().ShowStatusText(2, text);
}

// --- the pencil

int TrackChannels(const SampleInfo* t) { return std::max(t->si_Channels, 1); }

float ReadFrameValue(SampleInfo* t, int32_t frame, int c) {
  // Channels are interleaved: frame 10 of channel 1 in a stereo track is sample 21.
  VPointer* vp = CreateSamplePointer(t, frame * TrackChannels(t) + c, VP_READ, __FILE__, __LINE__, 0);
  if (!vp) return 0;
  const float v = PeekSample(vp);
  FreeVPointer(vp, __FILE__, __LINE__);
  return v;
}

// Writes values of one channel over [from, to] from fn(frame, old value).
template <typename F>
void WriteFrames(SampleInfo* t, int32_t from, int32_t to, F&& fn) {
  const int ch = TrackChannels(t);
  for (int c = 0; c < ch; c++) {
    VPointer* vp = CreateSamplePointer(t, from * ch + c, VP_READ | VP_WRITE, __FILE__, __LINE__, 0);
    if (!vp) return;
    for (int32_t f = from; f <= to; f++) {
      // The index is absolute, so a frame's place does not depend on whether reading or writing
      // moves the pointer.
      MovePointer(vp, f * ch + c);
      PokeSample(vp, fn(f, PeekSample(vp)));
    }
    FreeVPointer(vp, __FILE__, __LINE__);
  }
}

float ClampToTrack(const SampleInfo* t, double v) {
  return static_cast<float>(std::clamp(v, static_cast<double>(t->si_Min), static_cast<double>(t->si_Max)));
}

void RedrawAround(ProjektInfo* p, SampleInfo* t, ViewSection* s, int32_t lo, int32_t hi) {
  // Three pixels' worth of samples are added on both sides, so the lines joining the changed
  // samples to their neighbours are drawn again too.
  const int32_t w = WidthToSamples(s, 3);
  RedrawSectionSpan(p, t, s, std::max(lo - w, 0), std::min<int64_t>(static_cast<int64_t>(hi) + w + 1, p->pi_Size));
}

}  // namespace

bool CrossWindowDragActive() { return W().crossWindowDrag; }
void BeginCrossWindowDrag() { W().crossWindowDrag = true; }
bool ScrubbingActive() { return W().scrubbing; }
void SetScrubbing(bool on) { W().scrubbing = on; }
// Works once: the next left press clears it and does nothing else.
void SwallowNextClick() { W().swallowNextClick = true; }

// To be called before a project is freed: the map is keyed by its address, and a later project at
// the same address would find the old samples.
void FreePencilBackup(ProjektInfo* p) { W().backups.erase(p); }

// Takes the backup before it writes the first point, since PencilEnd restores from it. The stroke
// is entered in w.pencil only near the end, so a return before that starts none.
void PencilBegin(ProjektInfo* p, int32_t x, int32_t y) {
  MouseWork& w = W();
  if (p->pi_Flags & PIF_READONLY) {
    MessageBoxId(61369, MB_OK);
    return;
  }
  ViewSection* s = FindViewSectionAt(p, x, y);
  const int track = FindTrackAt(p, x, y);
  SampleInfo* t = GetTrack(p, track);
  // An empty project has no sample to draw on.
  if (!s || !t || p->pi_Size <= 0) return;
  // Refuses to draw at more than 4 samples a pixel: a section 800 wide may show at most 3200.
  if (static_cast<int64_t>(s->vs_Width) * 4 < static_cast<int64_t>(s->vs_EndSample) - s->vs_StartSample) {
    MessageBoxId(172, MB_OK);
    return;
  }
  // The backup holds every frame the stroke may reach: the visible span,
  // but no further than the project's last sample.
  Backup b;
  b.first = std::max(s->vs_StartSample, 0);
  b.last = std::min(s->vs_EndSample, p->pi_Size - 1);
  b.channels = TrackChannels(t);
  b.track = track;
  if (b.last < b.first) return;
  b.values.reserve(static_cast<size_t>(b.last - b.first + 1) * b.channels);
  for (int c = 0; c < b.channels; c++)
    for (int32_t f = b.first; f <= b.last; f++) b.values.push_back(ReadFrameValue(t, f, c));
  w.backups[p] = std::move(b);
  // Kept within the backed-up frames, so the stroke changes nothing that PencilEnd could not put
  // back.
  const int32_t pos = std::clamp(std::min(XToSample(s, x), p->pi_Size - 1), w.backups[p].first, w.backups[p].last);
  const double v = YToValue(s, y);
  // Samples of other sizes are left unwritten, though the stroke still runs and shows its values.
  const bool writable = t->si_BytesPerSample == 1 || t->si_BytesPerSample == 2;
  // Only the wave pencil writes at the press; scaling needs two points and waits for the first
  // move.
  if (TheSettings.MouseModeP == 8 && writable)
    WriteFrames(t, pos, pos, [&](int32_t, float) { return ClampToTrack(t, std::trunc(v)); });
  RedrawAround(p, t, s, pos, pos);
  w.pencil = {true, p, s, track, pos, v, pos, pos};
  p->pi_Changes++;
  ShowHandleValue(p, pos, static_cast<int32_t>(v), 0);
}

// Joins the last point to the new one by a straight line, so a fast mouse leaves no gaps.
void PencilMove(ProjektInfo* p, int32_t x, int32_t y) {
  Pencil& pen = W().pencil;
  if (!pen.active || pen.projekt != p || FindViewSectionAt(p, x, y) != pen.section) return;
  ViewSection* s = pen.section;
  SampleInfo* t = GetTrack(p, pen.track);
  const Backup& b = W().backups[p];
  if (!t) return;
  const int32_t pos = std::clamp(std::min(XToSample(s, x), p->pi_Size - 1), b.first, b.last);
  const double v = YToValue(s, y);
  const bool wave = TheSettings.MouseModeP == 8;
  const bool writable = t->si_BytesPerSample == 1 || t->si_BytesPerSample == 2;
  const int32_t lo = std::min(pos, pen.lastPos), hi = std::max(pos, pen.lastPos);
  if (writable) {
    const double x0 = pen.lastPos, v0 = pen.lastValue, dx = static_cast<double>(pos) - x0;
    // From frame 100 at value 0 to frame 104 at value 400, frame 101 gets 100. With no distance
    // between the points the new value is taken as it is, which avoids dividing by zero.
    auto at = [&](int32_t f) { return dx == 0 ? v : v0 + (v - v0) * (f - x0) / dx; };
    if (wave) {
      WriteFrames(t, lo, hi, [&](int32_t f, float) { return ClampToTrack(t, std::trunc(at(f))); });
    } else if (s->vs_MaxValue > s->vs_MinValue && lo < hi) {
      // A volume stroke scales what is there; a window without height scales nothing.
      const double range = static_cast<double>(s->vs_MaxValue) - s->vs_MinValue;
      // Scaling works on what is already there, so a frame met twice would be scaled twice. A step
      // therefore includes its starting frame and leaves out its last one for the next step: from
      // 100 to 104 it scales 100 to 103.
      const int32_t end = pos > pen.lastPos ? hi - 1 : hi;
      const int32_t start = pos > pen.lastPos ? lo : lo + 1;
      if (start <= end)
        WriteFrames(t, start, end, [&](int32_t f, float old) {
          // The middle of the section gives a factor of 1, the top 2 and the bottom 0.
          return ClampToTrack(t, old * (at(f) - s->vs_MinValue) * 2.0 / range);
        });
    }
    // Position and length are in samples, not frames, hence the channel count in both.
    UpdateTrackGraphicData(t, lo * TrackChannels(t), (hi - lo + 1) * TrackChannels(t), 0);
  }
  RedrawAround(p, t, s, lo, hi);
  ShowHandleValue(p, pos, static_cast<int32_t>(v), 0);
  pen.lastPos = pos;
  pen.lastValue = v;
  pen.lowest = std::min(pen.lowest, lo);
  pen.highest = std::max(pen.highest, hi);
}

// Runs at each left release and does nothing unless a stroke is open.
void PencilEnd(ProjektInfo* p) {
  Pencil& pen = W().pencil;
  if (!pen.active) return;
  // Cleared before the question is asked, so a mouse move that arrives meanwhile draws nothing.
  pen.active = false;
  ProjektInfo* owner = pen.projekt;
  auto it = W().backups.find(owner);
  // Answer 0 puts the backup back; with another answer the stroke stays. The backup itself remains
  // until the next stroke in this project or FreePencilBackup.
  if (AskQuestionId(169, 170, 171) == 0 && it != W().backups.end()) {
    const Backup& bk = it->second;
    if (SampleInfo* t = GetTrack(owner, bk.track)) {
      const int32_t n = bk.last - bk.first + 1;
      const int ch = std::min(TrackChannels(t), bk.channels);
      for (int c = 0; c < ch; c++) {
        VPointer* vp = CreateSamplePointer(t, bk.first * TrackChannels(t) + c, VP_READ | VP_WRITE, __FILE__, __LINE__, 0);
        if (!vp) break;
        for (int32_t f = bk.first; f <= bk.last; f++) {
          MovePointer(vp, f * TrackChannels(t) + c);
          // The backup holds one channel after another, while the track interleaves them, so the
          // two sides use different index formulas.
          PokeSample(vp, bk.values[static_cast<size_t>(c) * n + (f - bk.first)]);
        }
        FreeVPointer(vp, __FILE__, __LINE__);
      }
      UpdateTrackGraphicData(t, bk.first * TrackChannels(t), n * TrackChannels(t), 0);
    }
  }
  RedrawProjekt(owner ? owner : p);
}

namespace {

// A selection record that covers every track (for drawing a change in a VIP).
RangeInfo AllTracks(ProjektInfo* p, RangeInfo r) {
  r.ri_StartChannel = 0;
  r.ri_EndChannel = std::max(p->pi_Tracks.count - 1, 0);
  return r;
}

void SetSelection(ProjektInfo* p, const RangeInfo& r) {
  // r may be the project's own pi_RangeInfo, which SetRangeInfo is about to change, so it gets a
  // copy.
  RangeInfo copy = r;
  SetRangeInfo(p, &p->pi_RangeInfo, &copy, 1);
}

// Sets one edge of the selection to the play position while scrubbing, and the other edge gives
// way if it is passed. With 1000 to 5000 selected and play at 6000, the left button gives 6000 to
// 6000 and the right button 1000 to 6000. When pi_PlayOptions has 0x10, only the left edge moves,
// and only while it stays before the right one.
void SetRangeAtPlayPosition(ProjektInfo* p, int32_t x, int32_t y, bool left) {
  const int32_t c = GetPlayPosition(p);
  if (c == -1 || !FindViewSectionAt(p, x, y)) return;
  const int keep = MouseSelecting;
  MouseSelecting = 0;
  RangeInfo r = p->pi_RangeInfo;
  const bool band = r.ri_Left != r.ri_Right;
  if (p->pi_PlayOptions & 0x10) {
    if (band && c < r.ri_Right) r.ri_Left = c;
  } else if (left) {
    if (!band || c >= r.ri_Right) r.ri_Right = c;
    r.ri_Left = c;
  } else if (band) {
    r.ri_Right = c;
    if (r.ri_Left >= c) r.ri_Left = c;
  } else if (r.ri_Left < c) {
    r.ri_Right = c;
  }
  SetSelection(p, r);
  MouseSelecting = keep;
}

// Carries out a pending drop into a VIP: the source's selection becomes
// objects at the drop position, one undo level.
void EndDrop(ProjektInfo* source, uint32_t secondColour, bool activate) {
  // Takes the drop out of the shared state first, so none is pending while the insert, undo and
  // activation below run.
  Drop d = W().drop;
  W().drop = Drop{};
  if (d.outlineShown && d.target) DrawObjectDragOutline(d.target, d.outline);
  if (source) Normalise(source->pi_RangeInfo);
  if (!d.target || d.refused) return;
  d.target->pi_CurrentRange = nullptr;
  // InsertProjektObjects is not handed the source, so it is made the active physical project
  // before the call.
  if (TheSampleBase) TheSampleBase->sb_ActivePhysProjekt = source;
  InsertProjektObjects(d.target, d.outline.start, d.outline.track, 0xC0C0C0, secondColour, 0, "");
  CreateUndoProjekt(d.target);
  if (activate) ActivateProjektWindow(d.target);
}

// The selection of a physical project dragged over a VIP: where it would
// land, outlined; a stereo source over mono tracks is refused.
void DragRangeToVip(ProjektInfo* source, ProjektInfo* target, int32_t x, int32_t y) {
  ViewSection* s = FindViewSectionAt(target, x, y);
  const int track = FindTrackAt(target, x, y);
  if (!s || track < 0) return;
  const int display = FindDisplayAt(target, x, y);
  Drop& d = W().drop;
  // Only the target's own tracks are compared; a source with more tracks
  // than remain below the drop track places only what fits.
  bool refused = false;
  SampleInfo* st = GetTrack(source, 0);
  SampleInfo* tt = GetTrack(target, track);
  // Compares the source's track i with the target's track + i until either list ends.
  for (; st && tt; st = NextEntry(st), tt = NextEntry(tt))
    if (st->si_Channels == 2 && tt->si_Channels != 2) refused = true;
  d.refused = refused;
  Ui().ShowStatusText(1, refused ? GetResString(61423) : std::string());
  // Takes the previous outline away before d.target and d.outline are overwritten, as it can only
  // be removed with its old values.
  if (d.outlineShown && d.target) DrawObjectDragOutline(d.target, d.outline);
  const RangeInfo& r = source->pi_RangeInfo;
  const int32_t lo = std::min(r.ri_Left, r.ri_Right), hi = std::max(r.ri_Left, r.ri_Right);
  const int32_t at = XToSample(s, x);
  // Four source tracks held over track 6 (counted from 0) of 8 give an outline two tracks high.
  const int tracks = std::min(source->pi_Tracks.count, target->pi_Tracks.count - track);
  d.target = target;
  d.outline = {std::max(display, 0), track, tracks, at,
               static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(at) + (hi - lo), INT32_MAX)), 0xFFFF};
  DrawObjectDragOutline(target, d.outline);
  d.outlineShown = true;
}

// Scrolls the display under the mouse when the mouse nears its edge.
void AutoScroll(ProjektInfo* p, ViewSection* s, int32_t x) {
  if (!(TheSettings.Flags & FLAGS_AUTOSCROLL) || (TheSettings.Flags & FLAGS_AUTOSCROLL_PAGE)) return;
  const int32_t right = s->vs_X + s->vs_Width, left = s->vs_X;
  int64_t start = s->vs_StartSample, end = s->vs_EndSample;
  // The step falls with the square of the distance to the edge: over a span of 10000 samples it is
  // 10001 at distance 1, 101 at 10 and 12 at 30. The lower bound of 1 covers a distance of 0.
  auto step = [&](int64_t e) { return (end - start) / std::max<int64_t>(1, e * e) + 1; };
  if (x > right - 30) {
    const int64_t d = step(right - x + 1);
    // To the right it stops rather than go past the end; to the left the step is shortened so that
    // the view lands exactly on 0.
    if (end + d >= p->pi_Size) return;
    start += d;
    end += d;
  } else if (x < left + 30) {
    const int64_t d = std::min(step(x - left + 1), start);
    if (d <= 0) return;
    start -= d;
    end -= d;
  } else {
    return;
  }
  const int display = FindDisplayAt(p, x, s->vs_Y + 1);
  // All tracks get the same span, so the rows of the display stay aligned in time.
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
    ViewSection& ts = t->si_Sections[std::clamp(display, 0, kDisplays - 1)];
    ts.vs_StartSample = static_cast<int32_t>(start);
    ts.vs_EndSample = static_cast<int32_t>(end);
  }
  RedrawChangedSections(p, 1);
}

}  // namespace

// The tests run from the smallest target to the largest, and the first that takes the press ends
// it. The marker and CD fields are cleared first, since the move handler would otherwise go on
// with the last gesture.
void ProjektLButtonDown(ProjektInfo* p, int32_t x, int32_t y, uint32_t flags) {
  if (!p) return;
  MouseWork& w = W();
  w.crossWindowDrag = false;
  if (w.swallowNextClick) {
    w.swallowNextClick = false;
    return;
  }
  w.markerSection = nullptr;
  w.marker = nullptr;
  w.markerExtend = false;
  w.cdTrackDrag = false;
  w.buttonDownX = x;
  // A left press with the right button held finishes the right button's work before the object
  // editor opens.
  if (flags & MK_RIGHTBUTTON) {
    ProjektRButtonUp(p, flags);
    RunObjectEditor(p);
    return;
  }
  if (ClickTrackHeader(p, x, y, flags)) return;
  const int bar = FindSectionBarAt(p, x, y);
  if (bar >= 0) {
    SectionBarPress(p, bar, x, y, BarButton::Left, false, flags & MK_CTRLKEY);
    return;
  }
  if (ViewSection* ms = FindCursorMarkAt(p, x, y, flags, 0)) {
    PlayListEntry* m = p->pi_CurrentCursor;
    if (!m) return;
    if (!(flags & MK_SHIFTKEY)) {
      w.markerSection = ms;
      w.marker = m;
      w.markerPos = m->ple_StartSample;
      XorMarkerDrag(p, m->ple_StartSample, m->ple_StartSample);
      return;
    }
    w.markerExtend = true;
    // With Shift the selection is stretched to the marker instead of the marker being moved: 1000
    // to 2000 and a marker at 5000 give 1000 to 5000. A marker left of the selection makes it run
    // from the marker to the old left edge.
    RangeInfo r = AllTracks(p, p->pi_RangeInfo);
    const int32_t at = m->ple_StartSample;
    if (r.ri_Left < at) {
      r.ri_Right = at;
    } else if (at < r.ri_Left) {
      r.ri_Right = r.ri_Left;
      r.ri_Left = at;
    }
    SetSelection(p, r);
    return;
  }
  // Only a physical project can be the source of a drop; later moves over a VIP look at this
  // field.
  if (p->pi_Kind == PROJEKT_PHYSICAL) w.dragSource = p;
  if (p->pi_Kind == PROJEKT_VIRTUAL && ObjectMode()) {
    w.rangeMode = 0;
    HandleObjectButtonDown(p, x, y, flags, 0);
    return;
  }
  if (PencilMode(p)) {
    PencilBegin(p, x, y);
    return;
  }
  w.rangeMode = 1;
  w.dragPhase = 0;
  ViewSection* s = FindViewSectionAt(p, x, y);
  if (!s) return;
  const int32_t pos = XToSample(s, x);
  const double v = YToValue(s, y);
  w.lastDragSample = pos;
  MouseSelecting = 1;
  p->pi_CurrentRange = nullptr;
  p->pi_PrevRangeInfo = p->pi_RangeInfo;
  const RangeInfo& cur = p->pi_RangeInfo;
  // The comparisons are strict, so an empty selection cannot contain the click.
  w.clickInside = cur.ri_Left < pos && pos < cur.ri_Right && cur.ri_Lower < v && v < cur.ri_Upper;
  if (p->pi_Kind == PROJEKT_VIRTUAL) {
    const int t = FindTrackAt(p, x, y);
    w.clickInside = w.clickInside && t >= cur.ri_StartChannel && t <= cur.ri_EndChannel;
  }
  // A press inside keeps the older time, so the release counts it as held, and the selection
  // stands, unless a press outside came less than 100 ms earlier.
  if (!w.clickInside) w.buttonDownTime = MsgClockNowMs();
  if (IsStereoVIP(p) && (flags & MK_CTRLKEY)) {
    // The range is drawn before and after the change: the first call takes the old one off the
    // screen, the second shows the new one.
    DrawRangeAllSections(p, &p->pi_RangeInfo);
    SelectCDTrackAt(p, pos);
    w.cdTrackDragOffset = pos - p->pi_RangeInfo.ri_Left;
    w.cdTrackDrag = true;
    DrawRangeAllSections(p, &p->pi_RangeInfo);
    w.clickInside = true;
    return;
  }
  if (w.scrubbing && Playing(p)) {
    SetRangeAtPlayPosition(p, x, y, true);
    return;
  }
  w.crossWindowDrag = true;
  if (w.clickInside) return;
  // Shift moves the edge on the clicked side and keeps the other one.
  if ((flags & MK_SHIFTKEY) && (pos > cur.ri_Right || pos < cur.ri_Left)) {
    RangeInfo r = cur;
    if (r.ri_StartChannel == -1 && r.ri_EndChannel == -1) r = AllTracks(p, r);
    // A bare cursor has no height yet, so the stretched selection takes the first track's whole
    // value range.
    if (r.ri_Left == r.ri_Right) {
      if (SampleInfo* first = GetTrack(p, 0)) {
        r.ri_Upper = first->si_Max;
        r.ri_Lower = first->si_Min;
      }
    }
    if (pos > r.ri_Right) r.ri_Right = pos;
    else r.ri_Left = pos;
    SetSelection(p, r);
    AfterNewPosition(p);
    return;
  }
  const int32_t at = Snapped(p, s, pos);
  RangeInfo r = AllTracks(p, cur);
  r.ri_Left = r.ri_Right = at;
  if (p->pi_FullHeightRange) {
    r.ri_Lower = -0x40000000;
    r.ri_Upper = 0x3FFFFFFF;
  } else {
    r.ri_Lower = r.ri_Upper = static_cast<int32_t>(std::trunc(v));
  }
  // The old selection as drawn over every track, so all of it goes.
  if (p->pi_Kind == PROJEKT_VIRTUAL && cur.ri_StartChannel == -1) p->pi_RangeInfo = AllTracks(p, cur);
  SetSelection(p, r);
  AfterNewPosition(p);
  // -1 means that no track is chosen yet; the first move puts in the track under the mouse. Set
  // only after SetSelection has worked with all tracks.
  p->pi_RangeInfo.ri_StartChannel = p->pi_RangeInfo.ri_EndChannel = -1;
}

// A bar, a header slider and a marker being dragged take the move in that order and end it. The
// pencil, scrubbing and object branches go on to the MouseSelecting test, which stops them when no
// range is being drawn.
void ProjektMouseMove(ProjektInfo* p, int32_t x, int32_t y, uint32_t flags) {
  if (!p) return;
  MouseWork& w = W();
  ShowTrackUnderMouse(p, x, y);
  if (SectionBarDragging()) {
    SectionBarMove(p, x, y);
    return;
  }
  if (TrackHeaderSliderDrag(p, x, y)) return;
  if (w.markerSection && w.marker && !w.markerExtend) {
    ViewSection* s = w.markerSection;
    // A marker cannot be dragged beyond the part of the project its section shows.
    int32_t pos = std::clamp(XToSample(s, x), s->vs_StartSample, s->vs_EndSample);
    PlayListEntry* m = w.marker;
    // CD markers stay on CD frame boundaries, and a track marker also stays put where
    // CheckCDTrackDistance refuses the new place.
    if (m->ple_Flags & (CURSOR_CDTRACK | CURSOR_CDSUBINDEX | CURSOR_CDPAUSE)) pos = RoundToCDFrame(p, pos);
    if ((m->ple_Flags & CURSOR_CDTRACK) && !CheckCDTrackDistance(p, m, pos, 0)) return;
    if (pos == m->ple_StartSample) return;
    XorMarkerDrag(p, m->ple_StartSample, pos);
    RangeInfo r = AllTracks(p, p->pi_RangeInfo);
    r.ri_Left = r.ri_Right = m->ple_StartSample;
    SetSelection(p, r);
    RestartPlayback(p);
    CmSendProjektPosition(p);
    ShowRangeText(p, 0);
    // The list may be out of order from here on; the release puts the marker back in its place.
    m->ple_StartSample = m->ple_EndSample = pos;
    return;
  }
  if (PencilMode(p)) {
    PencilMove(p, x, y);
  } else if (w.scrubbing && Playing(p)) {
    SetScrubSpeedFromMouse(p, x, y);
  } else if (w.rangeMode == 0) {
    HandleObjectMouseMove(p, x, y, (flags & MK_SHIFTKEY) ? 1 : 0, flags);
  } else if (w.dragSource) {
    if (p->pi_Kind == PROJEKT_VIRTUAL) {
      DragRangeToVip(w.dragSource, p, x, y);
      return;
    }
    // Back over the source window the drop is called off and its outline removed, so a release
    // here inserts nothing.
    if (p == w.dragSource) {
      Drop& d = w.drop;
      if (d.outlineShown && d.target) DrawObjectDragOutline(d.target, d.outline);
      d = Drop{};
      Ui().ShowStatusText(1, std::string());
    }
  }
  if (!MouseSelecting) return;
  ViewSection* s = FindViewSectionAt(p, x, y);
  if (!s) return;
  const int32_t pos = Snapped(p, s, XToSample(s, x));
  const int32_t v = static_cast<int32_t>(std::trunc(YToValue(s, y)));
  AutoScroll(p, s, x);
  const int t = FindTrackAt(p, x, y);
  RangeInfo r = p->pi_RangeInfo;
  if (!w.clickInside) {
    // ri_Right and ri_Lower follow the mouse while ri_Left and ri_Upper stay at the press, so
    // either pair may be reversed until the release.
    if (w.dragPhase != 3) r.ri_Right = pos;
    if (w.dragPhase != 1 && !p->pi_FullHeightRange) r.ri_Lower = v;
    if (p->pi_Kind == PROJEKT_VIRTUAL && t >= 0) {
      if (r.ri_StartChannel == -1) {
        // The first move: what was drawn over every track goes, the new
        // selection takes the track under the mouse.
        p->pi_RangeInfo = AllTracks(p, p->pi_RangeInfo);
        r.ri_StartChannel = r.ri_EndChannel = t;
      } else {
        // The track span only grows during a drag; going back over a track does not take it out
        // again.
        r.ri_StartChannel = std::min(r.ri_StartChannel, t);
        r.ri_EndChannel = std::max(r.ri_EndChannel, t);
      }
    }
    SetSelection(p, r);
    return;
  }
  if (flags & (MK_SHIFTKEY | MK_CTRLKEY)) {
    int64_t target = pos;
    if ((flags & MK_CTRLKEY) && IsStereoVIP(p)) target = pos + GetCDTrackDistance(p, pos - w.cdTrackDragOffset);
    const int64_t d = static_cast<int64_t>(w.lastDragSample) - target;
    const bool left = d > 0;
    // A positive d moves left. A selection that already touches the border in the direction of
    // travel stays where it is.
    if ((r.ri_Left > 0 || !left) && (r.ri_Right < p->pi_Size || left)) {
      const int64_t width = static_cast<int64_t>(r.ri_Right) - r.ri_Left;
      int64_t a = r.ri_Left - d, b = r.ri_Right - d;
      // The width is kept at the border: 100 to 600 moved left by 300 becomes 0 to 500.
      if (a < 0) {
        a = 0;
        b = width;
      }
      if (b > p->pi_Size) {
        b = p->pi_Size;
        a = b - width;
      }
      r.ri_Left = static_cast<int32_t>(a);
      r.ri_Right = static_cast<int32_t>(b);
      SetSelection(p, r);
    }
    // Updated even when the selection could not move, so distance covered against the border is
    // not saved up.
    w.lastDragSample = static_cast<int32_t>(target);
    return;
  }
  // The first move out of a press inside the selection reshapes it.
  w.clickInside = false;
  bool band = false;
  // Later moves write ri_Right, so the far edge becomes the anchor: with 1000 to 5000 selected and
  // the mouse at 800, ri_Left is 5000 and ri_Right 800, and the release turns them round.
  if (pos < r.ri_Left) {
    r.ri_Left = r.ri_Right;
    r.ri_Right = pos;
    w.dragPhase = 1;
    band = true;
  } else if (pos > r.ri_Right) {
    r.ri_Right = pos;
    w.dragPhase = 1;
    band = true;
  } else if (v > r.ri_Lower && v < r.ri_Upper) {
    if (p->pi_Kind == PROJEKT_VIRTUAL && t >= 0) {
      // Leaving into another track sets phase 3, which holds the time edges while tracks are
      // added.
      if (t < r.ri_StartChannel) r.ri_StartChannel = t, w.dragPhase = 3;
      if (t > r.ri_EndChannel) r.ri_EndChannel = t, w.dragPhase = 3;
    }
  } else {
    band = true;
  }
  if (band && !p->pi_FullHeightRange) {
    if (v <= r.ri_Lower) {
      r.ri_Lower = v;
      w.dragPhase = 3;
    } else if (v >= r.ri_Upper) {
      // The old lower bound becomes the anchor because later moves write ri_Lower; the release
      // swaps the two if needed.
      r.ri_Upper = r.ri_Lower;
      r.ri_Lower = v;
      w.dragPhase = 3;
    }
  }
  SetSelection(p, r);
}

// Finishes whatever the press began. The pencil, bar, slider and drop steps run on every release
// and do nothing when idle; the marker, CD track, object and range branches exclude one another.
void ProjektLButtonUp(ProjektInfo* p, int32_t x, int32_t, uint32_t flags) {
  if (!p) return;
  MouseWork& w = W();
  PencilEnd(p);
  // Covers the projects of both lists, not only this one, since a drag may have started in another
  // window.
  if (TheSampleBase) NormaliseAll();
  SectionBarRelease();
  EndHeaderSliderDrag(p);
  if (w.drop.target) {
    if (w.drop.refused) {
      if (w.drop.outlineShown) DrawObjectDragOutline(w.drop.target, w.drop.outline);
      w.drop = Drop{};
      MessageBoxId(61423, MB_OK);
    } else {
      EndDrop(w.dragSource, 0x800080, true);
    }
  }
  w.dragSource = nullptr;
  w.crossWindowDrag = false;
  if (w.markerSection && w.marker) {
    PlayListEntry* m = w.marker;
    XorMarkerDrag(p, m->ple_StartSample, m->ple_StartSample);
    if (!w.markerExtend) {
      // Back into its place by position: the list stays sorted.
      RemoveNode(m);
      InsertCursorSorted(p, m);
      RangeInfo r = AllTracks(p, p->pi_RangeInfo);
      r.ri_Left = r.ri_Right = m->ple_StartSample;
      SetSelection(p, r);
    }
    ShowRangeText(p, 0);
    RenumberCDMarkers(p);
    RedrawCursorBar(p);
    // Levels hold the state after each change: without one here the next
    // Undo would take a VIP's moved marker back with whatever it undoes.
    if (!w.markerExtend && m->ple_StartSample != w.markerPos) CreateUndoProjekt(p);
    w.markerSection = nullptr;
    w.marker = nullptr;
    MouseSelecting = 0;
    return;
  }
  if (w.cdTrackDrag) {
    MoveCDTrack(p, p->pi_RangeInfo.ri_Left);
    w.cdTrackDrag = false;
    MouseSelecting = 0;
    return;
  }
  if (p->pi_Kind == PROJEKT_VIRTUAL && ObjectMode() && w.rangeMode == 0) {
    HandleObjectButtonUp(p, flags);
    return;
  }
  if (!MouseSelecting) return;
  RangeInfo r = p->pi_RangeInfo;
  // A press under 100 ms that moved no more than 9 pixels is a plain click, and its selection
  // shrinks to the cursor at ri_Left, so a slight tremble selects nothing.
  const bool held = MsgClockNowMs() - w.buttonDownTime >= 100 || std::abs(x - w.buttonDownX) > 9;
  if (held) Normalise(r);
  else r.ri_Right = r.ri_Left;
  if (r.ri_Left != r.ri_Right && r.ri_Lower > r.ri_Upper) std::swap(r.ri_Lower, r.ri_Upper);
  MouseSelecting = 0;
  SetSelection(p, r);
  ShowRangeText(p, 1);
}

void ProjektLButtonDblClk(ProjektInfo* p, int32_t x, int32_t y) {
  if (!p) return;
  if (HeaderSliderDblClk(p, x, y)) return;
  const int bar = FindSectionBarAt(p, x, y);
  if (bar >= 0) {
    SectionBarPress(p, bar, x, y, BarButton::Left, true, false);
    return;
  }
  if (p->pi_Kind == PROJEKT_VIRTUAL && ObjectMode()) {
    HandleObjectDoubleClick(p, x, y, 0);
    return;
  }
  ViewSection* s = FindViewSectionAt(p, x, y);
  if (!s) return;
  p->pi_PrevRangeInfo = p->pi_RangeInfo;
  const RangeInfo& r = p->pi_RangeInfo;
  const int32_t pos = XToSample(s, x);
  const double v = YToValue(s, y);
  const int32_t lo = std::min(r.ri_Left, r.ri_Right), hi = std::max(r.ri_Left, r.ri_Right);
  const bool inside = r.ri_Left >= 0 && lo <= pos && pos <= hi && std::min(r.ri_Lower, r.ri_Upper) <= v &&
                      v <= std::max(r.ri_Lower, r.ri_Upper);
  // Zooms in on the selection unless the view already lies within it; then, or with a click
  // outside, it zooms out.
  if (inside && (s->vs_StartSample < lo || s->vs_EndSample > hi)) {
    HorzRangeToSection(p, 1);
    // lo was read before the zoom, so the cursor goes to the old left edge whatever the zoom did
    // to the selection.
    CollapseRangeTo(p, lo);
  } else {
    HorzZoomOut(p);
  }
}

// The answer is false only for a VIP whose click nothing here took.
bool ProjektRButtonDown(ProjektInfo* p, int32_t x, int32_t y, uint32_t flags) {
  if (!p) return true;
  MouseWork& w = W();
  w.crossWindowDrag = false;
  ActivateProjektWindow(p);
  // Vertical windows pass over the header test here, though ProjektRButtonDblClk makes it for them
  // too.
  if (!IsVertical(p) && RightClickTrackHeader(p, x, y)) return true;
  if (p->pi_Kind == PROJEKT_VIRTUAL && TheSettings.MouseMode == 0 &&
      (FindViewSectionAt(p, x, y) || FindSectionBarAt(p, x, y) >= 0)) {
    const int bar = FindSectionBarAt(p, x, y);
    if (bar >= 3) {
      SectionBarPress(p, bar, x, y, BarButton::Right, false, flags & MK_CTRLKEY);
    } else if (w.scrubbing && Playing(p)) {
      SetRangeAtPlayPosition(p, x, y, false);
    } else {
      w.rangeMode = 0;
      HandleObjectButtonDown(p, x, y, flags, 0);
    }
    return true;
  }
  // A physical project's right click does nothing further.
  return p->pi_Kind != PROJEKT_VIRTUAL;
}

// Runs the whole layout to find the strip, which also rewrites the sections' geometry, so width
// and height must be the window's real client size.
const char* ProjektPopupMenuName(ProjektInfo* p, int32_t width, int32_t height, int32_t x, int32_t y) {
  if (!p || p->pi_Kind != PROJEKT_VIRTUAL) return nullptr;
  ViewLayout layout;
  if (LayoutProjektWindow(p, width, height, &layout)) {
    const ViewRect& v = layout.videoStrip;
    if (x >= v.left && x < v.right && y >= v.top && y < v.bottom) return "POPUP_VIDEO";
  }
  return "POPUPMENUV";
}

// Also called by ProjektLButtonDown when the left button goes down while the right one is held.
// Unlike a left release, a drop here does not activate the target.
void ProjektRButtonUp(ProjektInfo* p, uint32_t flags) {
  W().crossWindowDrag = false;
  if (!p || p->pi_Kind != PROJEKT_VIRTUAL || TheSettings.MouseMode != 0) return;
  if (W().drop.target) EndDrop(W().dragSource, 0, false);
  SectionBarRelease();
  HandleObjectButtonUp(p, flags);
}

void ProjektRButtonDblClk(ProjektInfo* p, int32_t x, int32_t y, uint32_t flags) {
  if (!p) return;
  if (RightClickTrackHeader(p, x, y)) return;
  if (TheSettings.MouseMode == 0) HandleObjectDoubleClick(p, x, y, flags);
}

// Only the sign of d counts, so a fast turn reported as one large value is still a single step.
int ProjektMouseWheel(ProjektInfo* p, int d, bool shift, bool ctrl) {
  if (!p || d == 0) return 0;
  const bool up = d > 0;
  const bool vip = p->pi_Kind == PROJEKT_VIRTUAL;
  if (shift && ctrl) {
    if (up) VertHalfSectionUp(p);
    else VertHalfSectionDown(p);
  } else if (shift) {
    if (vip) {
      if (up) VertWaveZoomIn(p);
      else VertWaveZoomOut(p);
    } else {
      if (up) VertZoomIn(p);
      else VertZoomOut(p);
    }
  } else if (ctrl) {
    if (up) HorzZoomIn(p);
    else HorzZoomOut(p);
  } else {
    if (up) HorzStepLeft(p, 1);
    else HorzStepRight(p, 1);
  }
  return 0;
}

void SetScrubSpeedFromMouse(ProjektInfo* p, int32_t x, int32_t y) {
  ViewSection* s = FindViewSectionAt(p, x, y);
  if (!s) return;
  double speed;
  if (TheSettings.ScrubbingMode == 0) {
    const int32_t pos = GetPlayPosition(p);
    if (pos < 0) return;
    // The distance from the play position sets the speed: 50 pixels give 1.0, and 100 or more
    // reach the limit of 2.0. To the left the speed is negative.
    speed = (x - SampleToX(s, pos)) * 0.02;
  } else if (TheSettings.ScrubbingMode == 1) {
    // A section narrower than 4 pixels has no quarter to measure by.
    const int32_t quarter = s->vs_Width / 4;
    if (quarter <= 0) return;
    // The middle of the section stands still: at width 800 the quarter is 200, so 600 pixels in
    // gives 1.0 and the right edge 2.0.
    speed = static_cast<double>(x - s->vs_Width / 2 - s->vs_X) / quarter;
  } else {
    return;
  }
  EngineSetPlaySpeed(std::clamp(speed, -2.0, 2.0));
}

// The first match wins: marker, scrubbing, pencil, bar edge, then objects. Nothing is changed but
// the track number in the status text.
MouseCursor CursorShapeAt(ProjektInfo* p, int32_t x, int32_t y) {
  if (!p || !(DrawModeWord(p) & WINFLAG_CHANGEMOUSE)) return MouseCursor::Default;
  MouseWork& w = W();
  if (w.markerSection || FindCursorMarkAt(p, x, y, 0, 1)) return MouseCursor::SizeWE;
  ShowTrackUnderMouse(p, x, y);
  ViewSection* s = FindViewSectionAt(p, x, y);
  if (w.scrubbing && s) return MouseCursor::SizeWE;
  if (s && (PencilMode(p) ||
            (p->pi_Kind == PROJEKT_VIRTUAL && (TheSettings.MouseMode == 32 || TheSettings.MouseMode == 64))))
    return MouseCursor::Pencil;
  const int bar = FindSectionBarAt(p, x, y);
  if (bar >= 3) {
    const int d = bar - 3;
    int start = std::clamp(p->pi_VisibleStartChannels[d], 0, p->pi_Tracks.count);
    if (SampleInfo* t = GetTrack(p, start)) {
      // Works on a copy of the bar that spans the whole project, so SampleToX gives the place of
      // the visible span on the bar.
      ViewSection b = p->pi_SectionBars[bar];
      b.vs_StartSample = 0;
      b.vs_EndSample = std::max(HorizontalExtent(p), 1);
      b.vs_MaxValue = 16000;
      b.vs_MinValue = -16000;
      const int32_t l = SampleToX(&b, t->si_Sections[d].vs_StartSample);
      const int32_t r = SampleToX(&b, t->si_Sections[d].vs_EndSample);
      // Below 8 pixels the two edges lie too close together to be told apart, so neither is
      // offered.
      if (r - l >= 8 && ((x >= l - 1 && x <= l + 2) || (x >= r - 2 && x <= r + 1))) return MouseCursor::SizeWE;
    }
    if (SectionBarDragging()) return MouseCursor::SizeWE;
  }
  if (s && p->pi_Kind == PROJEKT_VIRTUAL && (TheSettings.MouseMode & 0x2)) {
    SampleInfo* t = GetTrack(p, FindTrackAt(p, x, y));
    const int32_t pos = XToSample(s, x);
    const double v = YToValue(s, y);
    for (auto* e = t ? FirstEntry<PlayListEntry>(&t->si_Objects.list) : nullptr; e; e = NextEntry(e)) {
      // The volume word is moved down by 0x8000 to the section's value scale; without a shown
      // volume 0x7FFF, the top of that scale, is used.
      const int32_t volume = (t->si_TrackFlags & TRK_SHOWOBJVOLUME) ? static_cast<int32_t>(e->ple_Volume) - 0x8000 : 0x7FFF;
      // Only a selected object under the mouse counts, and only below its volume line.
      if (!(e->ple_Position < pos && pos < e->ple_EndPosition) || v > volume || !(e->ple_Flags & PLE_SELECTED)) continue;
      const int32_t xs = SampleToX(s, e->ple_Position), xe = SampleToX(s, e->ple_EndPosition);
      const int32_t bottom = s->vs_Y + s->vs_Height;
      // The lower corners of the object, with 7 pixels of reach.
      if (y >= bottom - 7 && (std::abs(x - xs) <= 7 || std::abs(x - xe) <= 7)) return MouseCursor::SizeWE;
      if (t->si_TrackFlags & TRK_SHOWOBJFADES) {
        const int32_t xi = SampleToX(s, e->ple_Position + e->ple_FadeIn);
        const int32_t xo = SampleToX(s, e->ple_EndPosition - e->ple_FadeOut);
        const int32_t yv = ValueToY(s, volume);
        if (std::abs(y - yv) <= 7 && (std::abs(x - xi) <= 7 || std::abs(x - xo) <= 7)) return MouseCursor::SizeWE;
      }
      if (t->si_TrackFlags & TRK_SHOWOBJVOLUME) {
        // The volume handle sits midway between the fades, or between the section's borders where
        // those cut the object off, so it stays reachable when zoomed in.
        const int64_t u = std::max<int64_t>(s->vs_StartSample, static_cast<int64_t>(e->ple_Position) + e->ple_FadeIn);
        const int64_t fo = std::min<int64_t>(s->vs_EndSample, static_cast<int64_t>(e->ple_EndPosition) - e->ple_FadeOut);
        const int32_t xm = SampleToX(s, static_cast<int32_t>(u + (fo - u) / 2));
        const int32_t yv = ValueToY(s, volume);
        if (x >= xm && x <= xm + 8 && y >= yv && y <= yv + 8) return MouseCursor::SizeNS;
      }
      return MouseCursor::ObjectHand;
    }
  }
  return MouseCursor::Default;
}
