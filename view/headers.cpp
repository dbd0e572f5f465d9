/*
 * Places the buttons, meters and sliders of the header column, tests what the mouse hits and turns
 * clicks and drags into slider values. LayoutVipHeaderControls first hides the tracks' controls
 * and then gives a size to those that fit. The hit tests take a zero height as absent, so a layout
 * has to come before a click is tested. ClickHeaderSlider opens a drag in the one shared g_drag,
 * MoveDraggedSlider advances it, and EndSliderDrag or a double click clears it. These change
 * hs_Value alone: the knob's place and the track's own volume or pan word are left to the caller.
 */
#include "view/headers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "view/layout.h"
#include "view/redraw.h"
#include "view/services/recording.h"

namespace {

void SetLabel(HeaderButton& b, const char* text) {
  std::snprintf(b.hb_Label, sizeof b.hb_Label, "%s", text);
}
// Leaves hb_Flags alone, so a button keeps its pressed state through a new layout until
// SetTrackButtonsFromFlags sets it again.
void Place(HeaderButton& b, int32_t x, int32_t y, int32_t w, int32_t h, const char* label, uint32_t pressed) {
  b.hb_X = x;
  b.hb_Y = y;
  b.hb_Width = w;
  b.hb_Height = h;
  b.hb_PressedColor = pressed;
  b.hb_RaisedColor = 0xC0C0C0;
  SetLabel(b, label);
}
// Zero height is what HitHeaderControl tests; the old position and label stay in the record.
void Hide(HeaderButton& b) { b.hb_Width = b.hb_Height = 0; }

bool IsPairTrack(const SampleInfo* t) { return t->si_Flags & (MEM_LEFT | MEM_RIGHT); }

void DeviceLabel(HeaderButton& b, char letter, int32_t device) {
  char buf[24];
  // Device 0 gives " R1" and device 8 " R9"; from device 9 the letter goes, giving " 10", so the
  // text stays three characters long for two-digit numbers.
  if (device <= 8) std::snprintf(buf, sizeof buf, " %c%ld", letter, static_cast<long>(device) + 1);
  else std::snprintf(buf, sizeof buf, " %ld", static_cast<long>(device) + 1);
  SetLabel(b, buf);
}

void PlaceSlider(HeaderSlider& s, int32_t x, int32_t y, int32_t def, int32_t value) {
  s.hs_X = x;
  s.hs_Y = y;
  s.hs_Width = 160;
  s.hs_Height = 10;
  s.hs_Min = -32768;
  s.hs_Max = 32767;
  s.hs_Default = def;
  s.hs_KnobWidth = 10;
  s.hs_Step = 1000;
  // Comes last because the knob's place is worked out from the position, width and range set
  // above.
  PlaceSliderKnob(&s, value);
}

// The pointers are borrowed, so a drag must end before its track is freed. lastX is the mouse x of
// the latest move, not of the press, so a move adds only its own distance.
struct DragState {
  HeaderSlider* slider = nullptr;
  SampleInfo* track = nullptr;
  int32_t lastX = 0;
};
DragState g_drag;

}  // namespace

void SetRecordDeviceLabel(SampleInfo* t) {
  if (t) DeviceLabel(t->si_Buttons[HB_RECORD], 'R', t->si_InputDevice);
}
void SetOutputDeviceLabel(SampleInfo* t) {
  if (t) DeviceLabel(t->si_Buttons[HB_MUTE], 'M', t->si_OutputDevice);
}

// One way only: the track's flag word decides and the buttons follow. Other bits of hb_Flags are
// kept, HB_INFO has no flag and is not touched, and a null track is handed back as it came.
SampleInfo* SetTrackButtonsFromFlags(SampleInfo* t) {
  if (!t) return t;
  struct Bit {
    int slot;
    uint32_t flag;
  };
  static constexpr Bit kBits[] = {{HB_MUTE, TRK_MUTE},       {HB_SOLO, TRK_SOLO},     {HB_LOCK, TRK_LOCKED},
                                  {HB_VOLUME, TRK_SHOWVOLUME}, {HB_RECORD, TRK_RECORD}, {HB_PAN, TRK_SHOWPAN},
                                  {HB_LINK, TRK_LINKED}};
  for (const Bit& b : kBits) {
    uint32_t& f = t->si_Buttons[b.slot].hb_Flags;
    f = (t->si_TrackFlags & b.flag) ? (f | HB_PRESSED) : (f & ~HB_PRESSED);
  }
  return t;
}

// Hiding comes first, so that a track scrolled out of view leaves nothing to click. The row
// arithmetic repeats LayoutProjektWindow's for display 0 with a frame, and the two must change
// together or the controls drift away from their rows.
void LayoutVipHeaderControls(ProjektInfo* p, const ViewLayout& L) {
  if (!p) return;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
    t->si_Meter.lm_Flags = 0;
    for (HeaderButton& b : t->si_Buttons) Hide(b);
    t->si_VolumeSlider.hs_Height = t->si_PanSlider.hs_Height = 0;
  }
  if (p->pi_Kind != PROJEKT_VIRTUAL || !(DrawModeWord(p) & WINFLAG_HEADERS) || !L.rowsLaidOut) return;
  const ViewRect& R = L.working;
  const ViewRect& A = L.areas[0];
  for (int k = 0; k < kViewMemories; k++) {
    Place(p->pi_MemoryButtons[k], R.left + 20 * k, A.bottom - 16, 15, 15, "S", 0x000080);
    // The second bank lies behind the first in the same array and 90 pixels further right.
    Place(p->pi_MemoryButtons[kViewMemories + k], R.left + 90 + 20 * k, A.bottom - 16, 15, 15, "Z", 0x000080);
  }
  Place(p->pi_MultiCardButton, R.left, R.top, 97, 16, "                            Multi Card Mode", 0x00FF00);

  const int start = std::clamp(p->pi_VisibleStartChannels[0], 0, p->pi_Tracks.count);
  const int end = std::clamp(p->pi_VisibleEndChannels[0], start, p->pi_Tracks.count);
  if (end <= start) return;
  const int32_t G = p->pi_ShowGrid ? 15 : 0;
  // An area 400 high with the grid and 4 tracks gives (400 - 15 - 22) / 4 = 90 a row, b = 84 and h
  // = 16, enough for the meter and both sliders. With 20 tracks a row is 18, b = 14 and h = 15,
  // and only buttons fit.
  const int32_t P = (A.bottom - A.top - G - 22) / (end - start);
  const int32_t b = P > 20 ? P - 6 : P > 8 ? P - 4 : std::max(P - 3, 1);
  const int32_t h = b > 17 ? 16 : b + 1;
  SampleInfo* t = GetTrack(p, start);
  for (int r = 0; t && r < end - start; r++, t = NextEntry(t)) {
    const int32_t y = A.top + G + r * P + 4;
    const bool stereo = t->si_Channels == 2;
    // A stereo row starts 20 pixels further left to fit its "P" button, which keeps the record
    // button at R.left + 145 in both kinds of row. In a mono row the free place at R.left + 40
    // takes the "=" button of a pair.
    const int32_t x0 = R.left + (stereo ? 40 : 60);
    HeaderButton* B = t->si_Buttons;
    Place(B[HB_MUTE], x0, y, 20, h, "", 0x000080);
    SetOutputDeviceLabel(t);
    Place(B[HB_SOLO], x0 + 25, y, 15, h, "S", 0x00FF00);
    Place(B[HB_LOCK], x0 + 45, y, 15, h, "L", 0x808080);
    Place(B[HB_VOLUME], x0 + 65, y, 15, h, "V", TheSettings.RubberBands);
    Place(B[HB_RECORD], x0 + (stereo ? 105 : 85), y, 20, h, "", 0x0000FF);
    SetRecordDeviceLabel(t);
    if (stereo) Place(B[HB_PAN], x0 + 85, y, 15, h, "P", TheSettings.PanoramaRubberBands);
    Place(B[HB_INFO], R.left + 20, y, 15, h, "?", 0xC0C0C0);
    if (IsPairTrack(t)) Place(B[HB_LINK], R.left + 40, y, 15, h, "=", TheSettings.RubberBands);
    SetTrackButtonsFromFlags(t);
    // The meter starts at y + 20, the volume slider at y + 45 and the pan slider at y + 65, so
    // each further control asks for a taller row.
    if (b > 30) LayoutTrackMeter(p, &t->si_Meter, R.left + 2, y + 20, 160, 10, b > 40 ? 3 : 2);
    if (b > 50) {
      PlaceSlider(t->si_VolumeSlider, R.left + 2, y + 45, 32767, t->si_Volume);
      FormatVolumeText(p, t);
    }
    if (b > 70) {
      PlaceSlider(t->si_PanSlider, R.left + 2, y + 65, 0, t->si_Pan);
      FormatPanText(p, t);
    }
  }
}

// Both edges count as inside, so a button 15 wide takes 16 columns of pixels.
bool HitHeaderControl(const HeaderButton& b, int32_t x, int32_t y) {
  return b.hb_Height > 0 && b.hb_X <= x && x <= b.hb_X + b.hb_Width && b.hb_Y <= y && y <= b.hb_Y + b.hb_Height;
}
bool HitHeaderSlider(const HeaderSlider& s, int32_t x, int32_t y) {
  return s.hs_Height > 0 && s.hs_X <= x && x <= s.hs_X + s.hs_Width && s.hs_Y <= y && y <= s.hs_Y + s.hs_Height;
}

namespace {
// Truncates before negating: 6.02 shows as -6, and less than 1 dB as 0.
long Attenuation(double a) { return -static_cast<long>(std::trunc(a)); }
}  // namespace

void FormatVolumeText(ProjektInfo*, SampleInfo* t) {
  if (!t) return;
  const int32_t v = t->si_Volume;
  // The volume word 0 gives 20 * log10(65536 / 32768) = 6.02, shown as "V -6 dB". The test catches
  // -32768, where the divisor would be 0.
  const double a = v < -32767 ? 90.0 : 20.0 * std::log10(65536.0 / (static_cast<double>(v) + 32768.0));
  std::snprintf(t->si_VolumeSlider.hs_Text, sizeof t->si_VolumeSlider.hs_Text, "V %ld dB", Attenuation(a));
}

// Shows how far the weaker side is turned down, not which side it is: 16384 and -16384 both give
// 20 * log10(32768 / 16384) = 6.02 and "P -6 dB", and the middle gives "P 0 dB".
void FormatPanText(ProjektInfo*, SampleInfo* t) {
  if (!t) return;
  const double p = t->si_Pan;
  // +32768 is the word of a pan knob turned fully right.
  const double a = p < -32767 || p > 32767 ? 90.0 : p < 0 ? 20.0 * std::log10(32768.0 / (p + 32768.0))
                                              : 20.0 * std::log10(32768.0 / (32768.0 - p));
  std::snprintf(t->si_PanSlider.hs_Text, sizeof t->si_PanSlider.hs_Text, "P %ld dB", Attenuation(a));
}

void PlaceSliderKnob(HeaderSlider* s, int32_t value) {
  if (!s) return;
  // An empty range keeps the knob at the left end instead of dividing by it.
  const int32_t hi = std::max(s->hs_Max, s->hs_Min);
  // std::clamp needs a lower bound no greater than the upper one, which hi provides even when
  // hs_Max lies below hs_Min.
  s->hs_Value = std::clamp(value, s->hs_Min, hi);
  const double span = static_cast<double>(s->hs_Max) - s->hs_Min;
  const double f = span > 0 ? (static_cast<double>(s->hs_Value) - s->hs_Min) / span : 0.0;
  // With x 10, width 160, a knob of 10 and value 0 in -32768..32767, f is just over 0.5, so the
  // knob runs from 10 + 75 = 85 to 95.
  s->hs_KnobX = s->hs_X + static_cast<int32_t>(std::trunc((s->hs_Width - s->hs_KnobWidth) * f));
  s->hs_KnobRight = s->hs_KnobX + s->hs_KnobWidth;
}

int ClickHeaderSlider(ProjektInfo*, SampleInfo* track, HeaderSlider* s, int32_t x, int32_t y) {
  if (!s || !HitHeaderSlider(*s, x, y)) return 0;
  if (x > s->hs_KnobX) {
    if (x < s->hs_KnobRight) {
      g_drag = {s, track, x};
      return 3;
    }
    // Added in 64 bits so that a step near the end of the range cannot overflow before it is cut:
    // 32000 + 1000 becomes 32767.
    s->hs_Value = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(s->hs_Value) + s->hs_Step, s->hs_Max));
    return 2;
  }
  s->hs_Value = static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(s->hs_Value) - s->hs_Step, s->hs_Min));
  return 1;
}

int DoubleClickHeaderSlider(ProjektInfo*, SampleInfo*, HeaderSlider* s, int32_t x, int32_t y) {
  if (!s || !HitHeaderSlider(*s, x, y)) return 0;
  // Drops a drag still open, so that a later move cannot shift the value set here.
  g_drag = {};
  if (x > s->hs_KnobX && x < s->hs_KnobRight) {
    s->hs_Value = s->hs_Default;
    return 3;
  }
  if (x > s->hs_KnobX) {
    s->hs_Value = s->hs_Max;
    return 2;
  }
  s->hs_Value = s->hs_Min;
  return 1;
}

HeaderSlider* DraggedHeaderSlider() { return g_drag.slider; }
SampleInfo* DraggedHeaderTrack() { return g_drag.track; }

bool MoveDraggedSlider(int32_t x) {
  HeaderSlider* s = g_drag.slider;
  if (!s) return false;
  // A mouse beyond the slider counts as being on its end, so the value answers again as soon as
  // the mouse comes back in.
  x = std::clamp(x, s->hs_X, s->hs_X + std::max(s->hs_Width, 0));
  const int64_t travel = static_cast<int64_t>(s->hs_Width) - s->hs_KnobWidth;
  // A slider no wider than its knob has no travel to map a move onto.
  if (travel > 0) {
    // Ten pixels on a slider with 150 pixels of travel change a 16-bit value by 65535 * 10 / 150 =
    // 4369.
    const int64_t delta = (static_cast<int64_t>(s->hs_Max) - s->hs_Min) * (x - g_drag.lastX) / travel;
    s->hs_Value = static_cast<int32_t>(
        std::clamp<int64_t>(s->hs_Value + delta, s->hs_Min, std::max(s->hs_Max, s->hs_Min)));
  }
  g_drag.lastX = x;
  return true;
}

void EndSliderDrag() { g_drag = {}; }

// Keeps the ratio of the two volumes: a partner at -16384 whose leader goes from 0 to 16384 gets
// 16384 * 49152 / 32768 = 24576, which is -8192. A leader at the very bottom has no ratio, so 1
// stands in for the zero divisor. The result stops at -32767 because a partner at -32768 would
// scale to zero whatever the leader does.
int32_t PartnerVolume(int32_t partner, int32_t oldVolume, int32_t newVolume) {
  const double d = oldVolume < -32767 ? 1.0 : static_cast<double>(oldVolume) + 32768.0;
  const double scaled = (static_cast<double>(partner) + 32768.0) * (static_cast<double>(newVolume) + 32768.0) / d;
  const int64_t v = static_cast<int64_t>(std::trunc(scaled)) - 32768;
  return static_cast<int32_t>(std::clamp<int64_t>(v, -0x7FFF, 0x7FFF));
}

// --- meters

int32_t MeterThreshold(int k) {
  // The entries are attenuations in units of 20 dB: segment 20 holds 0.15, which gives about
  // 23198, 3 dB down, and bears the label "-3". The entries for 0, 8 and 23 are not read, since
  // those segments return earlier.
  static constexpr double kE[kMeterSegments] = {0,   1.9, 1.75, 1.6, 1.45, 1.3,  1.2,  1.1,  0,   0.9, 0.8,  0.7,
                                                0.6, 0.5, 0.45, 0.4, 0.35, 0.3,  0.25, 0.2,  0.15, 0.1, 0.05, 0};
  if (k <= 0) return 0;
  if (k == 8) return 3276;
  if (k >= kMeterSegments - 1) return 32767;
  return static_cast<int32_t>(std::trunc(32768.0 / std::pow(10.0, kE[k])));
}

void LayoutTrackMeter(ProjektInfo* p, LevelMeter* m, int32_t left, int32_t top, int32_t width, int32_t height,
                      uint32_t flags) {
  if (!p || !m || !(DrawModeWord(p) & WINFLAG_METERS)) return;
  m->lm_X = left;
  m->lm_Width = width;
  m->lm_Y = top;
  m->lm_Height = height;
  m->lm_Flags = flags;
  // Only an unset decay gets the default, so a new layout keeps one already in use.
  if (m->lm_Decay <= 0) m->lm_Decay = 0.85;
  const int32_t w = width / kMeterSegments;
  const bool vertical = IsVertical(p);
  int32_t x = left - 3;
  for (int i = 0; i < kMeterSegments; i++, x += w + 1) {
    // A vertical window fills the segments from the other end. At width 160 a segment is 6 wide
    // and the next starts 7 further on.
    MeterSegment& s = m->lm_Segments[vertical ? kMeterSegments - 1 - i : i];
    s.ms_Left = x;
    s.ms_Top = top + 1;
    s.ms_Right = x + w;
    s.ms_Bottom = top + height - 1;
    s.ms_Label[0] = 0;
  }
  for (int k = 0; k < kMeterSegments; k++) {
    MeterSegment& s = m->lm_Segments[k];
    s.ms_Threshold = MeterThreshold(k);
    s.ms_LitColor = k <= 13 ? 0x00FF00 : k <= 22 ? 0x00FFFF : 0x0000FF;
    s.ms_UnlitColor = k >= 14 && k <= 22 ? 0x808080 : 0x404040;
  }
  struct Label {
    int k;
    const char* text;
  };
  static constexpr Label kLabels[] = {{23, "0"}, {20, "-3"}, {17, "-6"}, {13, "-10"}, {8, "-20"}, {5, "-26"}, {0, "-40"}};
  // Has to follow the first loop, which empties the labels.
  for (const Label& l : kLabels) std::snprintf(m->lm_Segments[l.k].ms_Label, sizeof m->lm_Segments[l.k].ms_Label, "%s", l.text);
}

// Levels only rise here, so the loudest entry stays until other code lowers it. For a pair of mono
// tracks the entry at the right track's index carries both sides: right goes to that track and
// left to the one before it. A mono track that is not a right one changes nothing, yet the answer
// is true.
bool FeedTrackMeterLevel(ProjektInfo* p, int32_t index, int32_t left, int32_t right) {
  if (!p || index < 0 || index >= p->pi_Tracks.count || p->pi_Kind != PROJEKT_VIRTUAL ||
      !(DrawModeWord(p) & WINFLAG_HEADERS))
    return false;
  SampleInfo* t = GetTrack(p, index);
  if ((t->si_TrackFlags & TRK_RECORD) && IsRecording() && !(TheSettings.Flags & 0x8)) return false;
  if (t->si_Channels == 2) {
    t->si_Meter.lm_Level = std::max({t->si_Meter.lm_Level, left, right});
  } else if (t->si_Flags & MEM_RIGHT) {
    t->si_Meter.lm_Level = std::max(t->si_Meter.lm_Level, right);
    // The left partner lies before it; a right track first in the list has none.
    if (SampleInfo* partner = PrevEntry(t)) partner->si_Meter.lm_Level = std::max(partner->si_Meter.lm_Level, left);
  }
  return true;
}

// Goes from the loudest segment down, so the first one reached sets the hold and quieter ones fail
// the second test. A level of 17000 sets 16422, segment 17's threshold. The thresholds must have
// been set by LayoutTrackMeter.
void RaisePeakHold(LevelMeter* m) {
  for (int k = kMeterSegments - 1; k >= 0; k--) {
    const int32_t th = m->lm_Segments[k].ms_Threshold;
    if (th <= m->lm_Level && th > m->lm_PeakHold) m->lm_PeakHold = th;
  }
}

int32_t RecordMeterValue(ProjektInfo* p, int index) {
  SampleInfo* t = GetTrack(p, index);
  if (!t) return 0;
  if (t->si_Channels == 2) return std::max(t->si_Meter.lm_RecordLeft, t->si_Meter.lm_RecordRight);
  if (t->si_Flags & MEM_RIGHT) return t->si_Meter.lm_RecordRight;
  // A mono track shows the left peak the track after it holds; the last
  // track has no track after it and shows its own.
  SampleInfo* next = NextEntry(t);
  return next ? next->si_Meter.lm_RecordLeft : t->si_Meter.lm_RecordLeft;
}
