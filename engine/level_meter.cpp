/*
 * Turns buffer peaks into two segmented level bars and repaints just the segments whose state
 * changed. Layout gives each segment its rectangle, threshold and colours; a reset then sets the
 * decay and paints in full, which records in ms_Drawn what the screen shows. Later updates move
 * level and peak hold and compare them with that record, so layout and a full paint have to come
 * first.
 */
#include "engine/level_meter.h"

#include <algorithm>
#include <cmath>

#include "model/state/state.h"

namespace {
LevelMeter g_recordMeters[2];
void ResetRecordMeterState() {
  for (LevelMeter& m : g_recordMeters) m = LevelMeter{};
}
// Runs during static initialisation, so the reset function is registered without a call from
// elsewhere.
const bool kRegistered = RegisterStateReset(&ResetRecordMeterState);
}  // namespace

LevelMeter (&RecordMeters)[2] = g_recordMeters;

namespace {

constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kYellow = 0x00FFFF;
constexpr uint32_t kOrange = 0x0080FF;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kDarkGrey = 0x404040;
constexpr uint32_t kGrey = 0x808080;

// Threshold of segment k: -70 dB and -60 dB, every 5 dB to -20 dB, then
// -15 .. -1.5 dB, and the top two at the end of the 16-bit range.
int32_t RecordThreshold(int k) {
  // Exponents are dB below full scale divided by 20: segment 3 has 2.75, so 32768 / 562.3
  // truncates to 58. The -1 entries are placeholders for segments the switch answers itself.
  static constexpr double kExponent[kRecordMeterSegments] = {
      -1, 3.5, -1, 2.75, 2.5, 2.25, -1, 1.75, 1.5, 1.25, -1, 0.75, 0.5, 0.4, 0.3, 0.225, 0.15, 0.075, -1, -1};
  switch (k) {
    case 0: return 0;
    case 2: return 32;
    case 6: return 327;
    case 10: return 3276;
    case 18: return 32760;
    case 19: return 0x7FFF;
    default: return static_cast<int32_t>(std::trunc(32768.0 / std::pow(10.0, kExponent[k])));
  }
}

uint32_t LitColour(int k) { return k <= 10 ? kGreen : k <= 17 ? kYellow : k == 18 ? kOrange : kRed; }
uint32_t UnlitColour(int k) { return k >= 11 && k <= 17 ? kGrey : kDarkGrey; }

void FillSegment(MeterFill& fill, const MeterSegment& s, uint32_t colorref) {
  fill.Fill(s.ms_Left, s.ms_Top, s.ms_Right, s.ms_Bottom, colorref);
}

}  // namespace

void LayoutRecordMeter(LevelMeter* m, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) {
  if (!m) return;
  m->lm_X = x;
  m->lm_Y = y;
  m->lm_Width = width;
  m->lm_Height = height;
  m->lm_Flags = flags;
  // The extra pixel is the gap between segments: height 200 gives segments 10 high at a step of
  // 11, the top one starting at y - 3.
  const int32_t step = height / kRecordMeterSegments + 1;
  for (int k = 0; k < kRecordMeterSegments; k++) {
    MeterSegment& s = m->lm_Segments[k];
    s.ms_Top = y - 3 + (kRecordMeterSegments - 1 - k) * step;
    s.ms_Bottom = s.ms_Top + height / kRecordMeterSegments;
    s.ms_Left = x + 1;
    s.ms_Right = x + width - 1;
    s.ms_Label[0] = 0;
    s.ms_Threshold = RecordThreshold(k);
    s.ms_LitColor = LitColour(k);
    s.ms_UnlitColor = UnlitColour(k);
  }
}

void LayoutRecordMeters(const MeterFrame* left, const MeterFrame* right) {
  const MeterFrame* frames[2] = {left, right};
  for (int i = 0; i < 2; i++)
    if (const MeterFrame* f = frames[i])
      LayoutRecordMeter(&RecordMeters[i], f->left - 9, f->top + 17, 8, (f->bottom - f->top) - 20, METER_VISIBLE);
}

void UpdateMeterPeakHold(LevelMeter* m) {
  // Going down from the top, the first threshold reached becomes the hold and the lower ones then
  // fail the second test. Level 4000 holds 3276, a threshold rather than the level, which lets
  // segments be matched by equality.
  for (int k = kRecordMeterSegments - 1; k >= 0; k--) {
    const int32_t th = m->lm_Segments[k].ms_Threshold;
    if (th <= m->lm_Level && th > m->lm_PeakHold) m->lm_PeakHold = th;
  }
}

void SetMeterLevel(LevelMeter* m, int32_t value) {
  if (!m) return;
  if (value > m->lm_Level) m->lm_Level = value;
  else m->lm_Level = static_cast<int32_t>(std::trunc(std::max<double>(value, m->lm_Level * m->lm_Decay)));
  UpdateMeterPeakHold(m);
}

bool SegmentDueLit(const LevelMeter& m, int k) {
  const MeterSegment& s = m.lm_Segments[k];
  // Level 100 with a hold of 3276 lights segments 0 to 3 and, apart from them, segment 10.
  return m.lm_Level >= s.ms_Threshold || s.ms_Threshold == m.lm_PeakHold;
}

void PaintMeter(LevelMeter* m, MeterFill& fill) {
  if (!m || !(m->lm_Flags & METER_VISIBLE)) return;
  for (int k = 0; k < kRecordMeterSegments; k++) {
    MeterSegment& s = m->lm_Segments[k];
    const bool lit = s.ms_Threshold == m->lm_PeakHold;
    FillSegment(fill, s, lit ? s.ms_LitColor : s.ms_UnlitColor);
    s.ms_Drawn = lit ? SEG_SHOWNLIT : SEG_SHOWNUNLIT;
  }
}

void DrawMeterSegments(LevelMeter* m, MeterFill& fill, int first, int end, bool unlitPass, uint32_t colorref) {
  if (!m || !(m->lm_Flags & METER_VISIBLE)) return;
  for (int k = std::max(first, 0); k < std::min(end, kRecordMeterSegments); k++) {
    MeterSegment& s = m->lm_Segments[k];
    const bool due = SegmentDueLit(*m, k);
    // The drawn mark changes with the fill, so repeating a pass paints nothing.
    if (!unlitPass && due && (s.ms_Drawn & SEG_SHOWNUNLIT)) {
      FillSegment(fill, s, colorref);
      s.ms_Drawn = SEG_SHOWNLIT;
    } else if (unlitPass && !due && (s.ms_Drawn & SEG_SHOWNLIT)) {
      FillSegment(fill, s, colorref);
      s.ms_Drawn = SEG_SHOWNUNLIT;
    }
  }
}

void ResetRecordMeters(int clearPeaks, int32_t samplesPerBuffer, MeterFill& fill) {
  for (LevelMeter& m : RecordMeters) {
    // Scaling by buffer length keeps the fall per second independent of it: 2048 samples give
    // 0.64, 512 about 0.89.
    m.lm_Decay = std::pow(0.8, static_cast<double>(samplesPerBuffer) / 1024.0);
    if (clearPeaks) m.lm_PeakHold = 0;
    m.lm_Level = 0;
    PaintMeter(&m, fill);
  }
}

void UpdateRecordMeters(int32_t peakLeft, int32_t peakRight, MeterFill& fill) {
  SetMeterLevel(&RecordMeters[0], peakLeft);
  SetMeterLevel(&RecordMeters[1], peakRight);
  struct Pass {
    int first, end;
    bool unlit;
    uint32_t colour;
  };
  // Ranges and colours must match LitColour and UnlitColour, because a full paint takes its
  // colours from the segments.
  static constexpr Pass kPasses[] = {{0, 11, true, kDarkGrey}, {18, 20, true, kDarkGrey}, {11, 18, true, kGrey},
                                     {0, 11, false, kGreen},   {11, 18, false, kYellow},   {18, 19, false, kOrange},
                                     {19, 20, false, kRed}};
  for (const Pass& p : kPasses)
    for (LevelMeter& m : RecordMeters) DrawMeterSegments(&m, fill, p.first, p.end, p.unlit, p.colour);
}
