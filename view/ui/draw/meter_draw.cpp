/*
 * Paints the tracks' level meters and runs the rules by which their levels rise and fall. Each
 * segment keeps in ms_Drawn whether it was last shown lit or unlit: a full draw sets that record,
 * and the later passes repaint only segments whose state has changed. A decay step raises the peak
 * holds, paints and then lowers the levels, while a record step works out the levels of the armed
 * tracks first and paints afterwards. Both paint through the project's canvas, and the levels move
 * on even when there is none.
 */
#include <algorithm>
#include <cmath>

#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "view/headers.h"
#include "view/redraw.h"
#include "view/services/mixer_meters.h"
#include "view/services/recording.h"
#include "view/ui/draw/draw.h"
#include "view/ui/draw/vip_draw.h"

namespace {

bool Meters(const ProjektInfo* p) { return p && (DrawModeWord(p) & WINFLAG_METERS); }
bool HeadersVip(const ProjektInfo* p) {
  return p && p->pi_Kind == PROJEKT_VIRTUAL && (DrawModeWord(p) & WINFLAG_HEADERS);
}

// While the record meters paint, record-armed tracks are painted too.
bool g_paintArmed = false;

// Paints with the project's window, when it has one; the level rules run
// either way.
template <typename F>
void WithWindow(ProjektInfo* p, F&& paint) {
  ViewCanvas* canvas = CanvasOf(p);
  if (!canvas || !canvas->Paint(paint)) return;
  canvas->Flush();
}

// Segments to turn off go first, those to light after them. Colours hold red in the low byte, so
// 0x00FF00 is green for segments 0 to 13, 0x00FFFF yellow for 14 to 22 and 0x0000FF red for 23.
void SixPasses(QPainter& dc, ProjektInfo* p, int firstTrack, int endTrack) {
  DrawTrackMeterSegments(dc, p, 0, 14, 0x404040, true, firstTrack, endTrack);
  DrawTrackMeterSegments(dc, p, 23, 24, 0x404040, true, firstTrack, endTrack);
  DrawTrackMeterSegments(dc, p, 14, 23, 0x808080, true, firstTrack, endTrack);
  DrawTrackMeterSegments(dc, p, 0, 14, 0x00FF00, false, firstTrack, endTrack);
  DrawTrackMeterSegments(dc, p, 14, 23, 0x00FFFF, false, firstTrack, endTrack);
  DrawTrackMeterSegments(dc, p, 23, 24, 0x0000FF, false, firstTrack, endTrack);
}

// Truncation brings a level down to zero: with a decay of 0.85, 10 becomes 8, and 1 becomes 0
// instead of lingering.
void DecayLevel(LevelMeter& m) { m.lm_Level = static_cast<int32_t>(std::trunc(m.lm_Level * m.lm_Decay)); }

}  // namespace

// Lights only the segment at the peak hold and ignores lm_Level. Since ms_Drawn is brought up to
// date here, the next segment passes light the rest of the bar.
void DrawTrackMeter(QPainter& dc, LevelMeter* m, ProjektInfo* p) {
  if (!m || !Meters(p)) return;
  if (m->lm_Flags & METER_VISIBLE) {
    for (MeterSegment& s : m->lm_Segments) {
      const bool lit = s.ms_Threshold == m->lm_PeakHold;
      FillColorRect(p, dc, {s.ms_Left, s.ms_Top, s.ms_Right, s.ms_Bottom}, lit ? s.ms_LitColor : s.ms_UnlitColor);
      s.ms_Drawn = lit ? SEG_SHOWNLIT : SEG_SHOWNUNLIT;
      // The line lies on the row just past the filled rectangle, so repainting this segment does
      // not wipe it out.
      if ((m->lm_Flags & METER_SCALE) && s.ms_Label[0])
        OrientedLine(dc, s.ms_Left, s.ms_Bottom, s.ms_Right, s.ms_Bottom, Qt::black, p);
    }
  }
  // Labels wait until all segments are filled, or a neighbour's fill could cover text already
  // written.
  if (m->lm_Flags & METER_SCALE) {
    const bool vertical = IsVertical(p);
    for (const MeterSegment& s : m->lm_Segments)
      if (s.ms_Label[0]) {
        if (vertical) DrawShadowText(p, dc, s.ms_Left - 5, m->lm_Y - m->lm_Height + 21, s.ms_Label);
        else DrawShadowText(p, dc, s.ms_Left, m->lm_Y - m->lm_Height + 19, s.ms_Label);
      }
  }
}

void DrawTrackMeterSegments(QPainter& dc, ProjektInfo* p, int first, int end, uint32_t colorref, bool turnOff,
                            int firstTrack, int endTrack) {
  const int from = std::max({p->pi_VisibleStartChannels[0], firstTrack, 0});
  const int to = std::min({p->pi_VisibleEndChannels[0], endTrack, p->pi_Tracks.count});
  // While recording with settings bit 0x8 clear, armed tracks are left to DrawRecordMeters, which
  // lifts this bar through g_paintArmed.
  const bool skipArmed = !g_paintArmed && IsRecording() && !(TheSettings.Flags & 0x8);
  SampleInfo* t = GetTrack(p, from);
  for (int i = from; t && i < to; i++, t = NextEntry(t)) {
    LevelMeter& m = t->si_Meter;
    if (!(m.lm_Flags & METER_VISIBLE) || (skipArmed && (t->si_TrackFlags & TRK_RECORD))) continue;
    for (int k = std::max(first, 0); k < std::min(end, kMeterSegments); k++) {
      MeterSegment& s = m.lm_Segments[k];
      const bool on = s.ms_Threshold <= m.lm_Level || s.ms_Threshold == m.lm_PeakHold;
      // Only a change is painted: turning off needs a segment last shown lit, lighting one last
      // shown unlit. A segment with neither record waits for a full draw.
      if (turnOff ? (on || s.ms_Drawn != SEG_SHOWNLIT) : (!on || s.ms_Drawn != SEG_SHOWNUNLIT)) continue;
      FillColorRect(p, dc, {s.ms_Left, s.ms_Top, s.ms_Right, s.ms_Bottom}, colorref);
      s.ms_Drawn = turnOff ? SEG_SHOWNUNLIT : SEG_SHOWNLIT;
    }
  }
}

void ResetTrackMeterOn(QPainter& dc, LevelMeter* m, ProjektInfo* p, int clearPeak) {
  if (!m || !Meters(p)) return;
  m->lm_Decay = 0.85;
  if (clearPeak) m->lm_PeakHold = 0;
  m->lm_Level = 0;
  if (m->lm_Flags & METER_VISIBLE) DrawTrackMeter(dc, m, p);
}

void ResetTrackMetersOf(ProjektInfo* p, int clearPeak, int32_t argument) {
  if (!p) return;
  if (HeadersVip(p)) {
    if (!Meters(p)) return;
    // The values are reset on every track before painting, so they are right even if the project
    // has no canvas.
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
      t->si_Meter.lm_Decay = 0.85;
      if (clearPeak) t->si_Meter.lm_PeakHold = 0;
      t->si_Meter.lm_Level = 0;
    }
    WithWindow(p, [&](QPainter& dc) {
      for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t))
        if (t->si_Meter.lm_Flags & METER_VISIBLE) DrawTrackMeter(dc, &t->si_Meter, p);
    });
  }
  RepaintMixerMeters(clearPeak, argument);
}

void SetTrackMeterPeak(ProjektInfo* p, int32_t index, int32_t left, int32_t right) {
  if (!Meters(p)) return;
  SetMixerMeterPeak(p, index, left, right);
  FeedTrackMeterLevel(p, index, left, right);
}

void DecayTrackMeters(ProjektInfo* p) {
  if (!Meters(p)) return;
  DecayMixerMeters();
  if (!HeadersVip(p)) return;
  const int from = std::max(p->pi_VisibleStartChannels[0], 0);
  const int to = std::min(p->pi_VisibleEndChannels[0], p->pi_Tracks.count);
  SampleInfo* t = GetTrack(p, from);
  // Peak holds rise before the passes because a segment at the peak hold counts as lit. The levels
  // fall only after painting, so the level just reached is seen once at full height.
  for (int i = from; t && i < to; i++, t = NextEntry(t)) RaisePeakHold(&t->si_Meter);
  WithWindow(p, [&](QPainter& dc) { SixPasses(dc, p, 0, p->pi_Tracks.count); });
  for (t = GetTrack(p, 0); t; t = NextEntry(t)) DecayLevel(t->si_Meter);
}

void DrawRecordMeters(ProjektInfo* p) {
  if (!HeadersVip(p)) return;
  int i = 0;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t), i++) {
    if (!(t->si_TrackFlags & TRK_RECORD)) continue;
    LevelMeter& m = t->si_Meter;
    const int32_t value = RecordMeterValue(p, i);
    // A falling level sinks no faster than the decay: from 100 at 0.85, a new value of 50 gives
    // 85, and 90 gives 90. A higher value is taken at once.
    if (m.lm_Level >= value) m.lm_Level = std::max(value, static_cast<int32_t>(std::trunc(m.lm_Level * m.lm_Decay)));
    else m.lm_Level = value;
    RaisePeakHold(&m);
  }
  g_paintArmed = true;
  WithWindow(p, [&](QPainter& dc) { SixPasses(dc, p, 0, p->pi_Tracks.count); });
  g_paintArmed = false;
}

void ShowRecordLevel(ProjektInfo*, int32_t) {}
