// The console's ten level meters beside its faders: laid out from the
// faders' places, fed with the peaks the play display takes, decayed at
// each display step and drawn segment by changed segment.
#include <algorithm>
#include <cmath>

#include "mixer/console.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/viptypes.h"
#include "model/store/sample.h"
#include "mixer/strips.h"
#include "view/redraw.h"
#include "view/services/recording.h"

namespace {

// Entry i is the fader that meter i stands beside, so the order must match MixerMeters: 0 to 7 are
// the strips, 8 and 9 the pair fed under index -1.
constexpr int kFaderIds[kMixerMeters] = {424, 432, 433, 434, 435, 436, 437, 438, 439, 440};

// Both flags must be set; one alone is not enough. Callers rely on the null tests here and use p
// and TheMixerDlg afterwards without their own.
bool MetersRun(const ProjektInfo* p) {
  constexpr uint32_t kBoth = WINFLAG_HEADERS | WINFLAG_METERS;
  return TheMixerDlg && p && p->pi_Kind == PROJEKT_VIRTUAL && (DrawModeWord(p) & kBoth) == kBoth;
}

// A recording track's meter shows its input, not what plays.
bool Recording(const SampleInfo* t) {
  return (t->si_TrackFlags & TRK_RECORD) && IsRecording() && !(TheSettings.Flags & 0x8);
}

// The level keeps the largest peak until StepMixerMeters lets it fall, so a short peak between two
// display steps still shows.
void Raise(LevelMeter* m, int32_t peak) {
  if (m->lm_Level < peak) m->lm_Level = peak;
  UpdateMeterPeakHold(m);
}

// The strips whose meters run: a track behind them that is not recording.
int RunningStrips(ProjektInfo* p, bool (&running)[8]) {
  int n = 0;
  for (int k = 0; k < 8; k++) {
    const int32_t index = p->pi_MixerStartTrack + k;
    SampleInfo* t = index < TrackCount(p) ? GetTrack(p, index) : nullptr;
    running[k] = t && !Recording(t);
    n += running[k];
  }
  return n;
}

}  // namespace

// The two top thresholds are set after the shared layout, so that it cannot replace them.
void LayoutMixerMeter(LevelMeter* m, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) {
  LayoutRecordMeter(m, x, y, width, height, flags);
  // Full scale lights the orange segment; the red one only beyond it.
  m->lm_Segments[18].ms_Threshold = 32767;
  // No 16-bit magnitude reaches 33000, so only a fed value beyond that range lights this segment.
  m->lm_Segments[19].ms_Threshold = 33000;
}

void LayoutMixerMeters() {
  MixerConsole* c = TheMixerDlg;
  if (!c || !c->surface) return;
  for (int i = 0; i < kMixerMeters; i++) {
    MeterFrame f;
    // A fader from 100 to 300 gives a meter from 131, 150 high, ending at 281. Without a frame the
    // meter keeps its former place.
    if (c->surface->FaderFrame(kFaderIds[i], &f))
      LayoutMixerMeter(&MixerMeters[i], f.left - 9, f.top + 31, 8, (f.bottom - f.top) - 50, METER_VISIBLE);
  }
}

void PaintMixerMeters() {
  MixerConsole* c = TheMixerDlg;
  MeterFill* fill = c && c->surface ? c->surface->BeginMeterFill() : nullptr;
  if (!fill) return;
  for (LevelMeter& m : MixerMeters) PaintMeter(&m, *fill);
  c->surface->EndMeterFill();
}

// The held peaks survive unless clearPeak is set. When no fill can be had, the levels stay too.
void RepaintConsoleMeters(ProjektInfo* p, int clearPeak) {
  if (!MetersRun(p)) return;
  MixerConsole* c = TheMixerDlg;
  MeterFill* fill = c->surface ? c->surface->BeginMeterFill() : nullptr;
  if (!fill) return;
  for (LevelMeter& m : MixerMeters) {
    m.lm_Decay = 0.8;
    if (clearPeak) m.lm_PeakHold = 0;
    m.lm_Level = 0;
    PaintMeter(&m, *fill);
  }
  c->surface->EndMeterFill();
}

void FeedMixerMeterPeak(ProjektInfo* p, int32_t index, int32_t left, int32_t right) {
  if (!MetersRun(p)) return;
  if (index == -1) {
    Raise(&MixerMeters[8], left);
    Raise(&MixerMeters[9], right);
    return;
  }
  const int32_t strip = index - p->pi_MixerStartTrack;
  if (strip < 0 || strip >= 8 || index >= TrackCount(p)) return;
  SampleInfo* t = GetTrack(p, index);
  if (!t || Recording(t)) return;
  // A stereo track shows its louder side on one strip. Of a mono pair only the right track's call
  // counts: it also raises the strip before it with the left peak, which is dropped when the right
  // track is on strip 0.
  if (t->si_Channels == 2) {
    Raise(&MixerMeters[strip], std::max(left, right));
  } else if (t->si_Flags & MEM_RIGHT) {
    Raise(&MixerMeters[strip], right);
    if (strip - 1 >= 0) Raise(&MixerMeters[strip - 1], left);
  }
}

void StepMixerMeters(ProjektInfo* p) {
  if (!MetersRun(p)) return;
  bool running[8];
  RunningStrips(p, running);
  LevelMeter* meters[kMixerMeters];
  int n = 0;
  for (int k = 0; k < 8; k++)
    if (running[k]) meters[n++] = &MixerMeters[k];
  meters[n++] = &MixerMeters[8];
  meters[n++] = &MixerMeters[9];
  // Truncation lets a level reach zero: at 0.8, 4 goes to 3, 2, 1, 0, where rounding would stick
  // at 2. The fall comes before the fill is asked for, so it goes on even when nothing can be
  // drawn.
  for (int i = 0; i < n; i++) meters[i]->lm_Level = static_cast<int32_t>(std::trunc(meters[i]->lm_Level * meters[i]->lm_Decay));
  MixerConsole* c = TheMixerDlg;
  MeterFill* fill = c->surface ? c->surface->BeginMeterFill() : nullptr;
  if (!fill) return;
  struct Pass {
    int first, end;
    bool unlit;
    uint32_t colour;
  };
  // The end is exclusive and the colours have red in the lowest byte. Unlit segments go first,
  // then the lit ones, each colour over all the running meters before the next.
  static constexpr Pass kPasses[7] = {
      {0, 11, true, 0x404040},  {18, 20, true, 0x404040},  {11, 18, true, 0x808080}, {0, 11, false, 0x00FF00},
      {11, 18, false, 0x00FFFF}, {18, 19, false, 0x0080FF}, {19, 20, false, 0x0000FF}};
  for (const Pass& pass : kPasses)
    for (int i = 0; i < n; i++) DrawMeterSegments(meters[i], *fill, pass.first, pass.end, pass.unlit, pass.colour);
  c->surface->EndMeterFill();
}
