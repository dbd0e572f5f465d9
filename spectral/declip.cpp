#include "spectral/declip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/services/views.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "res/text.h"
#include "shell/document.h"
#include "shell/long_action.h"

namespace spectral {

namespace {

DeclipState TheDeclipStateRecord;
void ResetDeclipState() { TheDeclipStateRecord = DeclipState{}; }
const bool kRegistered = RegisterStateReset(&ResetDeclipState);

constexpr const char* kSource = "Declip";
constexpr int kTextMeasure = 285;  // "Declipping (Pass 1 of 3) "
constexpr int kTextRepair = 286;   // "Declipping (Pass 2 of 3) "

// 4-byte tracks hold floats on the 24-bit scale; the engine thinks in 16 bits.
constexpr float kFloatIn = 1.0f / 256.0f;
constexpr float kFloatOut = 256.0f;

template <typename T>
inline float Load(T v) {
  if constexpr (sizeof(T) == 4) return v * kFloatIn;
  else return static_cast<float>(v);
}

// The track's full scale on the engine's scale.
double FullScale(const SampleInfo* t) { return t->si_BytesPerSample == 4 ? 32767.0 : t->si_Max; }

// Writes one engine value into the track's form: integers truncated toward
// zero and clipped; a value that is no number at all becomes silence.
inline void PutValue(VPointer* vp, double v) {
  float f = static_cast<float>(vp->vp_BytesPerSample == 4 ? v * kFloatOut : v);
  if (!std::isfinite(f)) f = 0.0f;
  PokeSample(vp, f);
}

// Between pages: Escape asks whether to go on, and the abort command gets its
// chance to arrive.
bool GoesOn() {
  const bool escape = TheDeclipStateRecord.escapeSeen || Ui().IsKeyDown(VK_ESCAPE);
  TheDeclipStateRecord.escapeSeen = false;
  if (escape) {
    // This press is asked about once, here.
    Ui().ForgetKey(VK_ESCAPE);
    if (AskQuestion("Abort?", 61247, 61248) == 0) ContinueAction = 0;
  }
  return KeepGoing();
}

// `total` values from `first` of a track, page by page under a progress
// bar: visit(values, count, values done before). False when the user
// stopped it.
template <typename T, typename Visit>
bool WalkValues(SampleInfo* track, int64_t first, int64_t total, int32_t mode, int textId, Visit&& visit) {
  VPointer* vp = CreateVPointer(track, static_cast<int32_t>(first), mode, sizeof(T), kSource, __LINE__, 0);
  if (!vp) return true;
  StartPointerProgress(vp, static_cast<int32_t>(first), static_cast<int32_t>(first + total), textId);
  bool goesOn = true;
  for (int64_t done = 0; done < total;) {
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(total - done, PointerRun(vp)));
    visit(PointerData<T>(vp), n, done);
    PointerAdvance(vp, n);
    done += n;
    if (!GoesOn()) {
      goesOn = false;
      break;
    }
  }
  EndPointerProgress();
  FreeVPointer(vp, kSource, __LINE__);
  return goesOn;
}

// One channel's scan.
struct ChannelScan {
  int state = 0;         // 0 idle, 1 in a run, 2 settling
  int32_t s = 0;         // where the run began (frames from the span start)
  int32_t count = 0;     // samples of the run so far
  int32_t i = 0;         // the frame of the next sample
  float h3 = 0.0f, h2 = 0.0f, h1 = 0.0f;  // the three samples before the run
  SteadyBuffer steady;
};

// One pass over one track: both channels of an interleaved pair at once,
// each with its own scan (they never meet, so this equals scanning them one
// after the other).
struct TrackPass {
  SampleInfo* track = nullptr;
  int32_t startFrame = 0;
  int32_t frames = 0;
  int ch = 1;
  float threshold = 0.0f;
  int32_t minClipped = 3;
  int32_t steady = 1;
  bool measure = false;
  double peak[2] = {0.0, 0.0};
  int32_t repairs = 0;
  ChannelScan scan[2];
  double curve[kMaxRepairLength];

  void Settled(int c, float x);
  void Write(int c, int32_t n);
  template <typename T>
  void Chunk(const T* d, int32_t n, int phase);
  template <typename T>
  bool Run(int textId);
};

void TrackPass::Settled(int c, float x) {
  ChannelScan& cs = scan[c];
  const int32_t n = cs.i - cs.s;
  cs.state = 0;
  if (n > kMaxRepairLength) return;
  // Coinciding nodes (a run that settles at once on a zero reference) have
  // no cubic: the run stays as it was.
  if (!FitCubic(curve, n, -3.0, cs.h3, -1.0, cs.h1, static_cast<double>(n - steady),
                cs.steady.values[0], static_cast<double>(n), x))
    return;
  if (measure) {
    double m = peak[c];
    // A value that is no number is written as silence: it asks for no headroom.
    for (int32_t k = 0; k < n; ++k)
      if (std::isfinite(curve[k])) m = std::max(m, std::fabs(curve[k]));
    peak[c] = m;
  } else {
    Write(c, n);
    ++repairs;
  }
  cs.steady.ClearOlder(steady);
}

void TrackPass::Write(int c, int32_t n) {
  const int32_t at = (startFrame + scan[c].s) * ch + c;
  // Making a pointer takes a pending Escape away: noted first for the next look.
  if (Ui().IsKeyDown(VK_ESCAPE)) TheDeclipStateRecord.escapeSeen = true;
  VPointer* w = CreateVPointer(track, at, VP_READ | VP_WRITE, track->si_BytesPerSample, kSource,
                               __LINE__, 0);
  if (!w) return;
  for (int32_t k = 0; k < n; ++k) {
    PutValue(w, curve[k]);
    if (k + 1 < n)
      for (int j = 0; j < ch; ++j) SkipSample(w);
  }
  FreeVPointer(w, kSource, __LINE__);
}

// n values of the span from d on; d[0] belongs to channel phase.
template <typename T>
void TrackPass::Chunk(const T* d, int32_t n, int phase) {
  const float t = threshold;
  for (int c = 0; c < ch; ++c) {
    ChannelScan& cs = scan[c];
    int32_t k = (c - phase + ch) % ch;
    while (k < n) {
      if (cs.state == 0) {
        // The quiet stretch between runs, as fast as it goes; the history
        // takes the last three samples of it.
        const int32_t k0 = k;
        while (k < n) {
          const float x = Load(d[k]);
          if (x > t || x < -t) break;
          k += ch;
        }
        const int32_t m = (k - k0) / ch;
        if (m >= 3) {
          cs.h3 = Load(d[k - 3 * ch]);
          cs.h2 = Load(d[k - 2 * ch]);
          cs.h1 = Load(d[k - ch]);
        } else {
          for (int32_t j = 0; j < m; ++j) {
            cs.h3 = cs.h2;
            cs.h2 = cs.h1;
            cs.h1 = Load(d[k0 + j * ch]);
          }
        }
        cs.i += m;
        if (k >= n) break;
        cs.s = cs.i;
        cs.count = 1;
        cs.state = 1;
      } else {
        const float x = Load(d[k]);
        if (cs.state == 1) {
          if (x > t || x < -t) {
            if (++cs.count >= minClipped) cs.state = 2;
          } else {
            // Too short: these samples do not enter the history.
            cs.state = 0;
          }
        } else if (std::fabs(x) < t && cs.steady.IsSteady(x, cs.h1, steady)) {
          Settled(c, x);
        }
      }
      ++cs.i;
      k += ch;
    }
  }
}

template <typename T>
bool TrackPass::Run(int textId) {
  const int64_t first = int64_t{startFrame} * ch;
  const int64_t total = int64_t{frames} * ch;
  return WalkValues<T>(track, first, total, VP_READ, textId, [this](const T* d, int32_t n, int64_t done) {
    Chunk(d, n, static_cast<int>(done % ch));
  });
}

template <typename Work>
bool ByWidth(const SampleInfo* t, Work&& work) {
  switch (t->si_BytesPerSample) {
    case 1: return work.template operator()<int8_t>();
    case 2: return work.template operator()<int16_t>();
    case 4: return work.template operator()<float>();
    default: return true;
  }
}

// Every value of the stretch times the gain, in place.
bool ScaleTrack(SampleInfo* t, int32_t startFrame, int32_t frames, float gain) {
  const int ch = std::max(1, t->si_Channels);
  const int64_t first = int64_t{startFrame} * ch;
  const int64_t total = int64_t{frames} * ch;
  return ByWidth(t, [&]<typename T>() {
    return WalkValues<T>(t, first, total, VP_READ | VP_WRITE, kTextRepair, [gain](T* d, int32_t n, int64_t) {
      for (int32_t k = 0; k < n; ++k) {
        if constexpr (sizeof(T) == 4) {
          const float v = d[k] * gain;
          d[k] = std::isfinite(v) ? v : 0.0f;
        } else {
          // The gain is below 1: no value leaves the range.
          d[k] = static_cast<T>(static_cast<float>(d[k]) * gain);
        }
      }
    });
  });
}

}  // namespace

DeclipState& TheDeclipState = TheDeclipStateRecord;

bool FitCubic(double* out, int32_t n, double x0, double y0, double x1, double y1, double x2,
              double y2, double x3, double y3) {
  if (x0 == x1 || x0 == x2 || x0 == x3 || x1 == x2 || x1 == x3 || x2 == x3) return false;
  const double d01 = (y0 - y1) / (x0 - x1);
  const double d12 = (y1 - y2) / (x1 - x2);
  const double d23 = (y2 - y3) / (x2 - x3);
  const double d012 = (d01 - d12) / (x0 - x2);
  const double d0123 = (d012 - (d12 - d23) / (x1 - x3)) / (x0 - x3);
  for (int32_t i = 0; i < n; ++i) {
    const double u = i;
    out[i] = y0 + (u - x0) * (d01 + (u - x1) * (d012 + (u - x2) * d0123));
  }
  return true;
}

bool SteadyBuffer::IsSteady(float sample, float reference, int32_t steady) {
  values[steady] = sample;
  bool ok = true;
  if (reference > 0.0f) {
    for (int32_t k = 0; k < steady && ok; ++k) ok = values[k] > values[k + 1];
  } else if (reference < 0.0f) {
    for (int32_t k = 0; k < steady && ok; ++k) ok = values[k] < values[k + 1];
  }
  if (!ok)
    for (int32_t k = 0; k < steady; ++k) values[k] = values[k + 1];
  return ok;
}

void SteadyBuffer::ClearOlder(int32_t steady) {
  for (int32_t k = 0; k < steady; ++k) values[k] = 0.0f;
}

void SteadyBuffer::Clear() {
  for (float& v : values) v = 0.0f;
}

namespace {

// One pass of the scan over a track's span; false when the user stopped it.
bool PassOver(SampleInfo* t, int32_t start, int32_t length, bool measure, TrackPass& pass) {
  const DeclipSettings& set = TheDeclipState.settings;
  const int ch = std::clamp(t->si_Channels, 1, 2);
  const int32_t trackFrames = t->si_Length / ch;
  pass.track = t;
  pass.ch = ch;
  pass.startFrame = start;
  pass.frames = static_cast<int32_t>(
      std::clamp<int64_t>(std::min<int64_t>(length, int64_t{trackFrames} - start), 0, INT32_MAX));
  pass.minClipped = set.minClipped;
  // A setting from elsewhere than the dialog is held as the dialog holds it.
  pass.steady = std::clamp(set.steady, 1, kSteadyBufferSize - 1);
  pass.measure = measure;
  const double full = FullScale(t);
  pass.threshold = static_cast<float>(std::pow(10.0, set.levelDB * 0.05) * full);
  if (!measure) pass.threshold *= TheDeclipState.headroomGain;
  pass.peak[0] = pass.peak[1] = full;
  if (start < 0 || pass.frames <= 0) return true;
  return ByWidth(t, [&]<typename T>() { return pass.Run<T>(measure ? kTextMeasure : kTextRepair); });
}

}  // namespace

int DeclipMeasurePass(SampleInfo* t, int32_t start, int32_t length) {
  // Every pass starts with an empty steady buffer (each channel its own).
  if (!t || !(TheDeclipState.settings.flags & kDeclipAdjustLevel)) return 1;
  auto pass = std::make_unique<TrackPass>();
  if (!PassOver(t, start, length, true, *pass)) return 0;
  float& gain = TheDeclipState.headroomGain;
  const double full = FullScale(t);
  for (int c = 0; c < pass->ch; ++c) gain = std::min(gain, static_cast<float>(full / pass->peak[c] * 0.999));
  if (start < 0 || pass->frames <= 0) return 1;
  return ScaleTrack(t, start, pass->frames, gain) ? 1 : 0;
}

int DeclipRepairPass(SampleInfo* t, int32_t start, int32_t length) {
  if (!t) return 1;
  auto pass = std::make_unique<TrackPass>();
  const bool goesOn = PassOver(t, start, length, false, *pass);
  TheDeclipState.repairs += pass->repairs;
  return goesOn ? 1 : 0;
}

int Declip(ProjektInfo* p, int32_t start, int32_t length) {
  if (!p) return 0;
  DeclipState& st = TheDeclipState;
  StartLongAction();
  st.escapeSeen = false;
  st.headroomGain = 1.0f;
  st.repairs = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t && ContinueAction == 1; t = NextEntry(t))
    if (!DeclipMeasurePass(t, start, length)) break;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t && ContinueAction == 1; t = NextEntry(t))
    if (!DeclipRepairPass(t, start, length)) break;

  const bool whole = ContinueAction == 1;
  UpdateGraphicData(p, start, length);
  EndLongAction();
  RedrawProjekt(p);
  UpdateVIPsOfProjekt(p, 0);
  UpdateHDProjektFile(p);
  if (whole) Ui().ShowStatusText(2, FillText("Clippings: %ld", {st.repairs}));
  return whole ? 1 : 0;
}

}  // namespace spectral
