/*
 * Drives playback and cursor winding from the transport buttons, and lays out, hit-tests and
 * describes the symbols of those buttons. A mouse press picks a button, runs its action and lights
 * it; for the two wind buttons a timer then repeats growing steps until the release. Playback that
 * a wind interrupted is remembered in the shared transport state and taken up again by
 * TransportEndWind, so the start of a wind needs its matching end. The play, stop and wind
 * functions touch no button state, so callers without the window can use them.
 */
#include "engine/transport/transport.h"

#include <algorithm>
#include <cmath>

#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "engine/services/control.h"
#include "engine/services/recording.h"
#include "engine/transport/state.h"
#include "model/base/settings.h"
#include "model/project/fixup.h"
#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "model/services/views.h"
#include "shell/services/recording.h"

namespace {

int32_t& Pressed = TheTransportState.pressed;
int32_t& WindPlaying = TheTransportState.windPlaying;

// The master unit's play position (-1: none).
int32_t MasterPlayPosition(ProjektInfo* p) {
  PlayUnit* u = GetMasterPlayUnit(p);
  return u ? u->pu_PlayPos : -1;
}

// Takes the play position before StopPlay, while the master unit is still there to ask, then puts
// the cursor on it; -1 means no unit and leaves the cursor alone.
void StopAt(ProjektInfo* p, bool moveCursor) {
  const int32_t pos = MasterPlayPosition(p);
  SpaceToggleState = 0;
  StopPlay();
  if (moveCursor && pos != -1) MoveRangeLeft(p, 9, pos);
}

void StartFromCursor(ProjektInfo* p) {
  ClearRemoteStart();
  if (PreparePlay(p)) StartPlay(p);
}

// The steps never pass the project's length: a longer one moves nothing
// further and, grown on, would leave the range of a sample position.
double HoldStep(const ProjektInfo* p, double step) {
  return std::min(step, std::max(1.0, static_cast<double>(p->pi_Size)));
}

}  // namespace

void TransportPlay(ProjektInfo* p, bool backwards) {
  if (!p) return;
  if (backwards) {
    p->pi_PlayOptions |= PLAYOPT_REVERSE;
    // Taking fabs first makes the sign depend on the button alone, so pressing the same direction
    // twice changes nothing: -1.5 stays -1.5. The sign is set during playback too.
    PlaySpeed = -std::fabs(PlaySpeed);
  } else {
    p->pi_PlayOptions &= ~PLAYOPT_REVERSE;
    PlaySpeed = std::fabs(PlaySpeed);
  }
  if (!IsPlaying) {
    ClearRemoteStart();
    if (!backwards && p->pi_Kind == PROJEKT_VIRTUAL && (TheSettings.Flags & FLAGS_VIP_RECORD_PUNCH)) {
      MultiRecordPlay = 1;
      StartMultiTrackRecording(p, p->pi_Rate, 1);
    } else if (PreparePlay(p)) {
      StartPlay(p);
    }
  } else if (p->pi_RangeInfo.ri_Left == p->pi_RangeInfo.ri_Right) {
    // Already playing: an empty range, which is just the cursor, moves to the render position, and
    // a real selection stays.
    if (PlayUnit* u = GetMasterPlayUnit(p)) CollapseRangeTo(p, u->pu_RenderPos);
  }
}

void TransportStop(ProjektInfo* p) {
  if (p && IsPlaying) StopAt(p, p->pi_RangeInfo.ri_Left == p->pi_RangeInfo.ri_Right);
}

// Records IsPlaying before StopAt ends playback, for TransportEndWind to read. When playback ran,
// this call only stops it and sets the cursor at the play position; otherwise it makes the first
// step.
void TransportStartWindStep(ProjektInfo* p, bool forwards, double step) {
  WindPlaying = IsPlaying;
  if (IsPlaying)
    StopAt(p, true);
  else if (forwards)
    MoveRangeRight(p, 8, static_cast<int32_t>(step));
  else
    MoveRangeLeft(p, 8, -static_cast<int32_t>(step));
}

void TransportEndWind(ProjektInfo* p) {
  if (p && WindPlaying && !IsPlaying) StartFromCursor(p);
}

void LayoutTransportButtons(HeaderButton (&b)[kTransportButtons], int32_t width, int32_t height) {
  const int32_t w = (width - 30) / 7;
  // A width of 310 gives buttons 40 wide and 44 apart, the first at 5 and the next at 49.
  const int32_t distance = (width - 20) / 7 + 3;
  for (int i = 0; i < kTransportButtons; ++i) {
    b[i].hb_X = 5 + i * distance;
    b[i].hb_Width = w;
    b[i].hb_Y = 5;
    b[i].hb_Height = height - 10;
    b[i].hb_PressedColor = kTransportButtonColor;
    b[i].hb_RaisedColor = kTransportButtonColor;
    b[i].hb_Label[0] = '\0';
  }
}

// Right and bottom edges are excluded, and the gaps between buttons hit nothing: with buttons 40
// wide at 5 and 49, x = 45 gives -1.
int TransportHitTest(const HeaderButton (&b)[kTransportButtons], int32_t x, int32_t y) {
  for (int i = 0; i < kTransportButtons; ++i)
    if (x >= b[i].hb_X && x < b[i].hb_X + b[i].hb_Width && y >= b[i].hb_Y && y < b[i].hb_Y + b[i].hb_Height)
      return i;
  return -1;
}

TransportSymbol TransportButtonSymbol(const HeaderButton& b, int index) {
  const int32_t x = b.hb_X, y = b.hb_Y, w = b.hb_Width, h = b.hb_Height;
  // Multiplying before dividing loses less: for w = 40, 2 * w / 6 is 13, where twice w / 6 would
  // be 12.
  const int32_t x1 = x + w / 6, x2 = x + 2 * w / 6, x3 = x + 3 * w / 6, x5 = x + 5 * w / 6;
  const int32_t y1 = y + h / 6, ym = y + h / 2, y5 = y + 5 * h / 6;
  TransportSymbol s;
  // Red sits in the low byte: the record symbol is red in either state, the others are blue when
  // pressed and black otherwise.
  s.color = index == TB_RECORD ? 0x0000FF : (b.hb_Flags & HB_PRESSED) ? 0xFF0000 : 0x000000;
  auto tri = [&](int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy) {
    TransportShape& t = s.shape[s.shapes++];
    t.kind = TransportShape::kPolygon;
    t.points = 3;
    t.x[0] = ax, t.y[0] = ay, t.x[1] = bx, t.y[1] = by, t.x[2] = cx, t.y[2] = cy;
  };
  auto box = [&](TransportShape::Kind kind, int32_t l, int32_t t, int32_t r, int32_t bt) {
    TransportShape& sh = s.shape[s.shapes++];
    sh.kind = kind;
    sh.points = 2;
    sh.x[0] = l, sh.y[0] = t, sh.x[1] = r, sh.y[1] = bt;
  };
  switch (index) {
    case TB_START:
      box(TransportShape::kRect, x1, y1, x2, y5);
      tri(x2, ym, x5, y1, x5, y5);
      break;
    case TB_REWIND:
      tri(x1, ym, x3, y1, x3, y5);
      tri(x3, ym, x5, y1, x5, y5);
      break;
    case TB_BACKWARDS: tri(x1, ym, x5, y1, x5, y5); break;
    case TB_STOP: box(TransportShape::kRect, x1, y1, x5, y5); break;
    case TB_PLAY: tri(x5, ym, x1, y1, x1, y5); break;
    case TB_FORWARD:
      tri(x3, ym, x1, y1, x1, y5);
      tri(x5, ym, x3, y1, x3, y5);
      break;
    case TB_RECORD: box(TransportShape::kEllipse, x1, y1, x5, y5); break;
    default: break;
  }
  return s;
}

double TransportWindStep(ProjektInfo* p) {
  SampleInfo* first = p ? GetTrack(p, 0) : nullptr;
  const ViewSection* vs = first ? TrackSection(first, p->pi_ActiveDisplay) : nullptr;
  // A section without width has no samples per pixel: the smallest step.
  if (!vs || vs->vs_Width <= 0) return 1.0;
  // Unlike RemoteWindStep this keeps the fraction: 1000 samples over 300 pixels give 6.67, not 6.
  const double step = 2.0 * (static_cast<double>(vs->vs_EndSample) - vs->vs_StartSample) / vs->vs_Width;
  return HoldStep(p, std::max(step, 1.0));
}

// Pages the view, keeping its width, when the cursor leaves it. Going right, the cursor lands on
// the left edge: 0 to 1000 with the cursor at 1200 becomes 1200 to 2200, or 500 to 1500 in a
// project of 1500. Going left, it lands on the right edge, with the start held at 0.
void FollowWindCursor(ProjektInfo* p) {
  SampleInfo* first = GetTrack(p, 0);
  ViewSection* vs = first ? TrackSection(first, p->pi_ActiveDisplay) : nullptr;
  if (!vs) return;
  const int32_t c = p->pi_RangeInfo.ri_Left;
  const int32_t width = vs->vs_EndSample - vs->vs_StartSample;
  bool changed = false;
  if (c > vs->vs_EndSample) {
    vs->vs_StartSample = c;
    vs->vs_EndSample = c + width;
    if (static_cast<int64_t>(c) + width > p->pi_Size) {
      vs->vs_StartSample = p->pi_Size - width;
      vs->vs_EndSample = p->pi_Size;
    }
    changed = true;
  }
  if (vs->vs_StartSample > c) {
    vs->vs_StartSample = c - width;
    vs->vs_EndSample = c;
    if (c - width < 0) {
      vs->vs_StartSample = 0;
      vs->vs_EndSample = width;
    }
    changed = true;
  }
  if (changed) {
    CopySectionViewToAllTracks(p, p->pi_ActiveDisplay);
    RedrawChangedSections(p, 1);
  }
}

TransportRules::TransportRules() {
  // The callback captures this, so the window must be unregistered before the object is gone, as
  // the destructor does.
  timer_ = RegisterMsgWindow([this](const Message& m) {
    if (m.msg == WM_TIMER) WindTick();
  });
}

TransportRules::~TransportRules() {
  if (timer_) UnregisterMsgWindow(timer_);
}

// Keeps one button lit at a time: any other is released first, and one already lit is not redrawn.
void TransportRules::ShowPressed(int index) {
  if (index < 0 || index >= kTransportButtons || IsPressed(index)) return;
  for (int i = 0; i < kTransportButtons; ++i)
    if (i != index && IsPressed(i)) Release(i);
  buttons_[index].hb_Flags |= HB_PRESSED;
  if (redraw) redraw(index);
}

void TransportRules::Release(int index) {
  if (!IsPressed(index)) return;
  buttons_[index].hb_Flags &= ~HB_PRESSED;
  if (redraw) redraw(index);
}

void TransportRules::ShowPlayState(ProjektInfo* p) {
  ShowPressed(p && (p->pi_PlayOptions & PLAYOPT_REVERSE) ? TB_BACKWARDS : TB_PLAY);
}

void TransportRules::LeftButtonDown(int32_t x, int32_t y) {
  Pressed = -1;
  ProjektInfo* p = CurrentProjekt;
  // Computed afresh on each press, so the growth from an earlier wind is not carried over.
  if (p) step_ = TransportWindStep(p);
  const int hit = TransportHitTest(buttons_, x, y);
  downHit_ = hit >= 0;
  if (!downHit_) return;
  Pressed = hit;
  if (p || hit == TB_RECORD) {
    switch (hit) {
      case TB_START:
        // Playback stopped here resumes on release, since LeftButtonUp sends this button through
        // TransportEndWind too.
        WindPlaying = IsPlaying;
        if (IsPlaying) {
          SpaceToggleState = 0;
          StopPlay();
        }
        MoveRangeLeft(p, 6, 0);
        break;
      case TB_REWIND:
      case TB_FORWARD:
        SetMsgTimer(timer_, IDT_TRANSPORT, kTransportTimerMs);
        timerRunning_ = true;
        TransportStartWindStep(p, hit == TB_FORWARD, step_);
        break;
      case TB_BACKWARDS:
      case TB_PLAY: TransportPlay(p, hit == TB_BACKWARDS); break;
      case TB_STOP: TransportStop(p); break;
      case TB_RECORD: RunRecordParameterDialog(p); break;
      default: break;
    }
  }
  ShowPressed(hit);
}

void TransportRules::LeftButtonUp() {
  if (!downHit_) return;
  downHit_ = false;
  ProjektInfo* p = CurrentProjekt;
  switch (Pressed) {
    case TB_REWIND:
    case TB_FORWARD:
      KillMsgTimer(timer_, IDT_TRANSPORT);
      timerRunning_ = false;
      [[fallthrough]];
    case TB_START:
      TransportEndWind(p);
      Release(Pressed);
      break;
    case TB_RECORD: Release(Pressed); break;
    default: break;
  }
  // With nothing playing the stop button is the lit one; during playback the pressed play button
  // stays lit.
  if (!IsPlaying) ShowPressed(TB_STOP);
}

void TransportRules::WindTick() {
  ProjektInfo* p = CurrentProjekt;
  if (!p || (Pressed != TB_REWIND && Pressed != TB_FORWARD)) return;
  // Grows by a tenth per tick and is kept as a double: an integer step of 1 would become 1.1, be
  // cut to 1 and never grow.
  step_ = HoldStep(p, step_ * 1.1);
  if (Pressed == TB_REWIND)
    MoveRangeLeft(p, 8, -static_cast<int32_t>(step_));
  else
    MoveRangeRight(p, 8, static_cast<int32_t>(step_));
  FollowWindCursor(p);
}

TransportRect TransportPlacement() {
  if (TheTransportState.placedThisRun) return TheTransportState.lastPlace;
  return {TheSettings.TransportWindowLeft, TheSettings.TransportWindowTop, TheSettings.TransportWindowRight,
          TheSettings.TransportWindowBottom};
}

void StoreTransportPlacement(const TransportRect& r, bool toSettings) {
  // From here on TransportPlacement returns this rectangle instead of the settings, even when they
  // are not written, until the state is reset.
  TheTransportState.placedThisRun = true;
  TheTransportState.lastPlace = r;
  if (!toSettings) return;
  // The keys hold 16 bits: a place beyond them is held at their edge, not wrapped.
  auto hold = [](int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); };
  TheSettings.TransportWindowLeft = hold(r.left);
  TheSettings.TransportWindowTop = hold(r.top);
  TheSettings.TransportWindowRight = hold(r.right);
  TheSettings.TransportWindowBottom = hold(r.bottom);
}
