/*
 * Applies a reverb, or a chain of band, low and high pass, to the marked range of a project, in
 * place. Each effect has a Run function that asks the user and an Apply function that works from
 * TheSettings, and both begin with the same refusal check. Apply clamps the settings, gets leave
 * to change the project, opens the long action and walks the tracks until one fails or the user
 * aborts; Finish then closes the action and updates the views. Ranges are in frames at this level
 * and in interleaved values, frames x channels, in the track functions.
 */
#include "effects/reverb_filter.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "edit/objects.h"
#include "effects/sample_runs.h"
#include "effects/services/dialogs.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/services/views.h"
#include "model/soundfile/convert.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "platform/ui/messages.h"
#include "shell/document.h"
#include "shell/long_action.h"

namespace {

constexpr const char* kFile = "REVERB";
constexpr int kTapTooLong = 61353;
constexpr int kSixteenBitOnly = 61417;
constexpr int kReverbText = 61312;
constexpr int kFilterText = 61313;
constexpr double kPi = 3.141592654;
// Weights out of 65536: at full amount the first tap adds about 0.46 of the input, and the
// negative ones add it inverted.
constexpr std::array<int32_t, 5> kTapGains = {30000, -25000, 16000, -9000, 7000};
// The room factors. Their products are taken in extended precision, which
// keeps the doubles' shortfall (1.9 is a hair below 1.9): 4410 x 100 % x 1.9
// gives 8378, the delay the rooms have always had.
constexpr std::array<double, 4> kRoomFactors = {1.5, 1.9, 2.4, 3.3};

int Channels(const SampleInfo* t) { return std::max(t->si_Channels, 1); }

// A state value this small is kept as 0: no denormals in the feedback.
inline double Flush(double v) { return std::fabs(v) < 1e-200 ? 0.0 : v; }

template <typename T>
inline T Store(double v) {
  // Float tracks keep their own scale, unclipped.
  if constexpr (std::is_same_v<T, float>) return static_cast<float>(v);
  constexpr double hi = sizeof(T) == 1 ? 127.0 : 32767.0;
  constexpr double lo = sizeof(T) == 1 ? -128.0 : -32768.0;
  return static_cast<T>(v > hi ? hi : v < lo ? lo : v);
}

// Walks values [start, end) of a track of any width in place with one state
// per channel: step(state, x) gives the output.
template <typename State, typename Step>
int FilterTrack(SampleInfo* t, int32_t start, int32_t end, Step&& step) {
  if (!t || end <= start) return 1;
  const int ch = Channels(t);
  // The states start at zero and are kept across chunks, so a filter begins from silence at the
  // range's start and knows nothing of the audio before it.
  std::vector<State> states(static_cast<size_t>(ch));
  const auto run = [&]<typename T>() {
    return effects::WalkOne<T>(t, start, end - start, effects::kReadWrite, kFilterText,
                               [&](T* data, int32_t n, int32_t done) {
                                 // The channel of a chunk's first value follows from the values
                                 // already done, so a chunk may end in the middle of a frame.
                                 int c = done % ch;
                                 for (int32_t j = 0; j < n; ++j) {
                                   data[j] = Store<T>(step(states[static_cast<size_t>(c)], static_cast<double>(data[j])));
                                   if (++c == ch) c = 0;
                                 }
                               });
  };
  const effects::Walk w = t->si_BytesPerSample == 1   ? run.template operator()<int8_t>()
                         : t->si_BytesPerSample == 4 ? run.template operator()<float>()
                                                     : run.template operator()<int16_t>();
  return w == effects::Walk::Done ? 1 : 0;
}

bool IsPhysical(const ProjektInfo* p) { return p && p->pi_Kind == PROJEKT_PHYSICAL; }

bool NoRange(ProjektInfo* p) {
  if (p->pi_RangeInfo.ri_Left != p->pi_RangeInfo.ri_Right) return false;
  MsgNoRangeMarked();
  return true;
}

// The project's views after a pass over frames [l, r).
void Finish(ProjektInfo* p, int32_t l, int32_t r) {
  UpdateGraphicData(p, l, r - l);
  EndLongAction();
  RedrawProjekt(p);
  p->pi_Changes++;
  UpdateHDProjektFile(p);
  UpdateVIPsOfProjekt(p, 0);
}

}  // namespace

ReverbTaps ReverbTapsFor(int channels, int32_t rate, int32_t amount, int32_t room, int32_t early) {
  ReverbTaps taps;
  const int32_t c = std::max(channels, 1);
  const int32_t d = static_cast<int32_t>(int64_t{rate} * early / 1000);
  taps.delay[0] = c * d;
  // The channel count is multiplied in after rounding to frames, so a tap stays in its own
  // channel. At rate 44100, early 100 and room 100, d is 4410 and the first two delays are 4410
  // and 6615 values, in stereo 8820 and 13230.
  for (size_t k = 1; k < 5; ++k)
    taps.delay[k] = c * static_cast<int32_t>(static_cast<long double>(d) * room * kRoomFactors[k - 1] * 0.01);
  for (size_t k = 0; k < 5; ++k) taps.gain[k] = kTapGains[k] * amount / 100;
  return taps;
}

int ReverbTrack(SampleInfo* t, int32_t s, int32_t e, int index, int count, int32_t rate) {
  (void)index;
  (void)count;
  if (!t || t->si_BytesPerSample != 2) return 1;
  // HallDecay goes in as room, the percentage that spreads the later taps, and HallRaum as early,
  // the first delay in milliseconds.
  const ReverbTaps taps = ReverbTapsFor(Channels(t), rate, TheSettings.HallAnteil, TheSettings.HallDecay,
                                        TheSettings.HallRaum);
  // All delays are checked before the first write, so a refused track is unchanged. The 0 also
  // ends the caller's loop over the tracks.
  for (int32_t d : taps.delay)
    if (t->si_Length < int64_t{s} + d) {
      MessageBoxId(kTapTooLong, MB_OK);
      return 0;
    }
  const int32_t n = e - s - 10;
  if (n <= 0) return 1;
  VPointer* in = CreateVPointer(t, s, VP_READ, 2, kFile, __LINE__, 0);
  std::array<VPointer*, 5> tap{};
  bool ok = in != nullptr;
  for (size_t k = 0; k < 5 && ok; ++k) {
    tap[k] = CreateVPointer(t, s + taps.delay[k], VP_READ | VP_WRITE, 2, kFile, __LINE__, 0);
    ok = tap[k] != nullptr;
  }
  int32_t i = 0;
  if (ok) {
    StartPointerProgress(in, s, s + n, kReverbText);
    // Each tap writes ahead of the read position; the read pointer later
    // takes those sums, so the taps feed the later ones.
    while (i < n) {
      const int32_t x = static_cast<int16_t>(ReadSample(in));
      for (size_t k = 0; k < 5; ++k) {
        // A tap past the end of the pass stays out for good, as i only grows, so its pointer need
        // not advance. With n = 100000 and a delay of 8820 that holds from i = 91180 on.
        if (taps.delay[k] + i >= n) continue;
        const int32_t v = static_cast<int16_t>(PeekSample(tap[k])) + ((taps.gain[k] * x) >> 16);
        WriteSample(tap[k], static_cast<float>(std::clamp(v, -32768, 32767)));
      }
      ++i;
      if ((i & 4095) == 0 && !KeepGoing()) break;
    }
    EndPointerProgress();
  }
  for (VPointer* p : tap)
    if (p) FreeVPointer(p, kFile, __LINE__);
  if (in) FreeVPointer(in, kFile, __LINE__);
  return ok && i == n ? 1 : 0;
}

ResonanceCoefficients ResonanceFor(double f, double b, int32_t r) {
  ResonanceCoefficients c;
  // c3 is the squared radius of the pole pair. Any width above 0 keeps it below 1, so the filter
  // is stable; a width of 0 would give c3 = 1 and c1 = 0, plain silence, which is why the settings
  // hold the width at 1 or more.
  c.c3 = std::exp(-2 * kPi * b / r);
  c.c2 = -4 * c.c3 * std::cos(2 * kPi * f / r) / (1 + c.c3);
  // This gain leaves the power of white noise unchanged, so with a narrow band a tone at the
  // centre comes out louder and can reach the limits in Store.
  c.c1 = std::sqrt((1 - c.c3) * ((1 + c.c3) * (1 + c.c3) - c.c2 * c.c2) / (1 + c.c3));
  return c;
}

int ResonanceFilterTrack(SampleInfo* t, int32_t start, int32_t end, int32_t rate, double centre, double width) {
  struct State {
    double y1 = 0, y2 = 0;
  };
  const ResonanceCoefficients c = ResonanceFor(centre, width, rate);
  return FilterTrack<State>(t, start, end, [c](State& s, double x) {
    const double y = c.c1 * x - c.c3 * s.y2 - c.c2 * s.y1;
    s.y2 = Flush(s.y1);
    s.y1 = Flush(y);
    return y;
  });
}

// The states keep the unrounded outputs: a rounded feedback would carry each
// step's rounding into the following ones.
int LowPassTrack(SampleInfo* t, int32_t start, int32_t end, int32_t rate, double cutoff) {
  struct State {
    double y1 = 0;
  };
  // A cutoff of 0 gives k = 1 and the output stays 0. Above that k is below 1, and a steady input
  // settles at its own value.
  const double k = std::exp(-2 * kPi * cutoff / rate);
  return FilterTrack<State>(t, start, end, [k](State& s, double x) {
    const double y = (1 - k) * x + k * s.y1;
    s.y1 = Flush(y);
    return y;
  });
}

int HighPassTrack(SampleInfo* t, int32_t start, int32_t end, int32_t rate, double cutoff) {
  struct State {
    double y1 = 0, x1 = 0;
  };
  const double k = std::exp(-2 * kPi * cutoff / rate);
  // This gain brings half the sample rate, the highest frequency, through at exactly 1. With a
  // cutoff of 0 both k and g are 1 and the signal passes unchanged.
  const double g = (1 + k) / 2;
  return FilterTrack<State>(t, start, end, [k, g](State& s, double x) {
    const double y = g * (x - s.x1) + k * s.y1;
    s.x1 = x;
    s.y1 = Flush(y);
    return y;
  });
}

// Writes the limited values back to the settings. With HallDecay and HallRaum both at 300, the
// last tap lags by 300 ms x 3 x 3.3, just under 3 seconds.
void ClampReverbSettings() {
  TheSettings.HallAnteil = std::clamp(TheSettings.HallAnteil, 0, 100);
  TheSettings.HallDecay = std::clamp(TheSettings.HallDecay, 0, 300);
  TheSettings.HallRaum = std::clamp(TheSettings.HallRaum, 0, 300);
}

void ClampFilterSettings() {
  TheSettings.LowPassCenter = std::clamp(TheSettings.LowPassCenter, 0, 20000);
  TheSettings.HighPassCenter = std::clamp(TheSettings.HighPassCenter, 0, 20000);
  TheSettings.BandPassCenter = std::clamp(TheSettings.BandPassCenter, 0, 20000);
  TheSettings.BandPassWidth = std::clamp(TheSettings.BandPassWidth, 1, 20000);
  TheSettings.PassSelect &= 0x7;
}

bool ReverbRefused(ProjektInfo* p) {
  if (!CheckPhysicalWritable(p) || !Check16BitProjekt(p)) return true;
  // The taps feed one another: only 16-bit values, saturating, hold the
  // sum in bounds. A float project is said so before anything is copied.
  const SampleInfo* first = GetTrack(p, 0);
  if (first && first->si_BytesPerSample != 2) {
    MessageBoxId(kSixteenBitOnly, MB_OK);
    return true;
  }
  return NoRange(p);
}

bool FilterRefused(ProjektInfo* p) {
  if (!IsPhysical(p) || !CheckWritable(p)) return true;
  return NoRange(p);
}

int ApplyReverbEffect(ProjektInfo* p) {
  if (ReverbRefused(p)) return 0;
  ClampReverbSettings();
  const int32_t l = std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  const int32_t r = std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  if (!ReadyToChangeProjekt(p)) return 0;
  StartLongAction();
  const int count = TrackCount(p);
  int i = 0;
  for (SampleInfo* t = GetTrack(p, 0); t && ContinueAction; t = NextEntry(t), ++i)
    if (!ReverbTrack(t, l * Channels(t), r * Channels(t), i, count, p->pi_Rate)) break;
  // Runs after an abort or a refused track too, since the tracks done so far stay changed and the
  // long action must be closed. The 1 below therefore does not mean that every track was finished.
  Finish(p, l, r);
  return 1;
}

int ApplySimpleFilter(ProjektInfo* p) {
  if (FilterRefused(p)) return 0;
  ClampFilterSettings();
  const int32_t l = std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  const int32_t r = std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  if (!ReadyToChangeProjekt(p)) return 0;
  StartLongAction();
  const Settings& s = TheSettings;
  // The chosen filters run in series on the same values, band pass first, so on integer tracks
  // each works from the rounded output of the one before. Bits 1, 2 and 4 select low, band and
  // high pass, and several may be set.
  for (SampleInfo* t = GetTrack(p, 0); t && ContinueAction; t = NextEntry(t)) {
    const int32_t a = l * Channels(t), b = r * Channels(t);
    if ((s.PassSelect & 0x2) && !ResonanceFilterTrack(t, a, b, p->pi_Rate, s.BandPassCenter, s.BandPassWidth))
      break;
    if ((s.PassSelect & 0x1) && !LowPassTrack(t, a, b, p->pi_Rate, s.LowPassCenter)) break;
    if ((s.PassSelect & 0x4) && !HighPassTrack(t, a, b, p->pi_Rate, s.HighPassCenter)) break;
  }
  Finish(p, l, r);
  return 1;
}

int RunReverbEffect(ProjektInfo* p) {
  if (ReverbRefused(p)) return 0;
  if (!Service<EffectReverbDialogs>::Get().RunReverb()) return 0;
  return ApplyReverbEffect(p);
}

int RunSimpleFilter(ProjektInfo* p) {
  if (FilterRefused(p)) return 0;
  if (!Service<EffectReverbDialogs>::Get().RunFilter()) return 0;
  return ApplySimpleFilter(p);
}
