/*
 * Fills a new clip with a test waveform or noise. RunWaveformGenerator asks for the settings,
 * checks them and creates the clip; GenerateIntoProjekt then goes through its tracks, and
 * GenerateTrack picks a wave object whose Next() is drained by Fill, one call per frame. The wave
 * objects start afresh for each track, while the noise draws on the seed in gState and so runs on
 * from one track to the next.
 */
#include "effects/generator.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "effects/services/dialogs.h"
#include "effects/store_value.h"
#include "model/base/list.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/services/views.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "platform/ui/messages.h"
#include "res/strings.h"
#include "shell/document.h"
#include "shell/long_action.h"

namespace {

constexpr const char* kFile = "Generato";
constexpr int kProgressText = 61325;
constexpr int kNumberBetween = 61715;
constexpr int kNumberAboveZero = 61740;
constexpr int64_t kMaxFrames = int64_t{1} << 30;

struct GeneratorState {
  int waveform = GEN_RECTANGLE;
  uint32_t seed = 1;
};
GeneratorState gState;
void ResetGenerator() { gState = GeneratorState{}; }
const bool kRegistered = RegisterStateReset(&ResetGenerator);

// A phase that passed a period goes back by one; a period below one frame
// (a frequency above the rate) keeps it inside it all the same.
inline void Wrap(double& t, double period) {
  t -= period;
  // With a period of 0.3, t = 1 becomes 0.7 and then 0.1.
  if (t > period) t = std::fmod(t, period);
}

// Each wave gives its frames in order through Next().
struct Sine {
  double full, period;
  int64_t i = 0;
  // The phase comes from the frame count and not from a running sum, so rounding errors do not add
  // up over a long track.
  double Next() { return full * std::sin(static_cast<double>(i++) / period * 6.283185307); }
};

struct Rectangle {
  double full, half;
  double t = 0, sign = 1;
  double Next() {
    t += 1;
    // The fraction left by Wrap carries over: a half period of 2.5 frames gives runs of 2, 3, 2, 3
    // frames, which keeps the frequency right on average.
    if (t > half) {
      sign = -sign;
      Wrap(t, half);
    }
    return sign * full;
  }
};

struct Triangle {
  double full, low, slope, period;
  double t = 0;
  double Next() {
    t += 1;
    if (t > period) Wrap(t, period);
    // The line rises to four times full over a period and is folded back at both limits. With a
    // period of 100 it meets full at 25, 0 at 50 and -full at 75.
    double v = t * slope;
    if (v > full) v = full - (v - full);
    if (v < low) v = low + (low - v);
    return v;
  }
};

struct Saw {
  double start, step, period;
  // Starts from the member declared above it, so start has to stay ahead of v. The first Next()
  // already adds a step.
  double v = start, t = 0;
  double Next() {
    t += 1;
    if (t > period) {
      Wrap(t, period);
      v = start;
    } else {
      v += step;
    }
    return v;
  }
};

struct Noise {
  double full;
  // The noise runs from 0 to 32767; taking off its middle and multiplying by 2 / 32767 spreads it
  // from -full to full.
  double Next() { return full * (NextGeneratorNoise() - 16383.5) * 0.00006103701895199438; }
};

// Writes the track's frames from its start, each value to every channel.
template <typename Wave>
int Fill(SampleInfo* track, Wave wave) {
  const int ch = std::max(track->si_Channels, 1);
  // Drops an incomplete last frame: 7 values in 2 channels become 6.
  const int32_t values = track->si_Length / ch * ch;
  if (values <= 0) return 1;
  VPointer* vp = CreateVPointer(track, 0, VP_WRITE, track->si_BytesPerSample, kFile, __LINE__, 0);
  if (!vp) return 0;
  StartPointerProgress(vp, 0, values, kProgressText);
  int32_t done = 0;
  effects::ByWidth(track->si_BytesPerSample, [&]<typename T>() {
    while (done < values) {
      // Blocks hold whole frames, so a run never splits one.
      const int32_t n = std::min(values - done, PointerRun(vp)) / ch * ch;
      T* out = PointerData<T>(vp);
      if (ch == 2) {
        for (int32_t k = 0; k < n; k += 2) out[k] = out[k + 1] = effects::StoreValue<T>(static_cast<float>(wave.Next()));
      } else {
        for (int32_t k = 0; k < n; k += ch) {
          const T v = effects::StoreValue<T>(static_cast<float>(wave.Next()));
          for (int c = 0; c < ch; ++c) out[k + c] = v;
        }
      }
      PointerAdvance(vp, n);
      done += n;
      // Not asked after the last run, so a stop that comes too late does not turn a finished track
      // into an aborted one.
      if (done < values && !KeepGoing()) break;
    }
    return true;
  });
  EndPointerProgress();
  FreeVPointer(vp, kFile, __LINE__);
  return done == values ? 1 : 0;
}

}  // namespace

int GeneratorWaveform() { return gState.waveform; }

void SeedGeneratorNoise(uint32_t seed) { gState.seed = seed; }

int32_t NextGeneratorNoise() {
  // Unsigned arithmetic wraps modulo 2^32 as the generator needs. From seed 1 the new state is
  // 1103527590, and its upper bits give 16838.
  gState.seed = gState.seed * 1103515245u + 12345u;
  return static_cast<int32_t>((gState.seed >> 16) & 0x7FFF);
}

int64_t MaxGeneratorLength(ProjektInfo* projekt) {
  int64_t channels = 1;
  if (projekt)
    for (SampleInfo* t = GetTrack(projekt, 0); t; t = NextEntry(t)) channels = std::max<int64_t>(channels, t->si_Channels);
  // Keeps the widest track's count of values within 32 bits: stereo allows 1073741823 frames, mono
  // 2^30.
  return std::min<int64_t>(kMaxFrames, INT32_MAX / channels);
}

bool CheckGeneratorSettings(ProjektInfo* projekt, const GeneratorSettings& s) {
  const int64_t most = MaxGeneratorLength(projekt);
  // Negated so that a NaN is refused as well.
  if (!(s.length >= 0.0 && s.length <= static_cast<double>(most))) {
    std::string text(ResText(kNumberBetween));
    for (const auto& [mark, number] : {std::pair{"%1", int64_t{0}}, std::pair{"%2", most}}) {
      const size_t at = text.find(mark);
      if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
    }
    MessageBoxTextHelp(text, kNumberBetween);
    return false;
  }
  if (!(std::isfinite(s.frequency) && s.frequency > 0.0)) {
    MessageBoxId(kNumberAboveZero, MB_OK);
    return false;
  }
  return true;
}

int GenerateTrack(ProjektInfo* projekt, SampleInfo* track, int waveform, double frequency) {
  if (!track) return 1;
  const double full = track->si_Max, low = track->si_Min;
  // Frames per period, 48 for 1000 Hz at a rate of 48000. The frequency must be above 0, which
  // CheckGeneratorSettings ensures for the dialog's values.
  const double period = GetProjektRate(projekt) / frequency;
  switch (waveform) {
    case GEN_RECTANGLE: return Fill(track, Rectangle{full, period * 0.5});
    case GEN_TRIANGLE: return Fill(track, Triangle{full, low, full / period * 4, period});
    case GEN_SINE: return Fill(track, Sine{full, period});
    case GEN_SAW_UP: return Fill(track, Saw{-full, 2 * full / period, period});
    case GEN_SAW_DOWN: return Fill(track, Saw{full, -2 * full / period, period});
    case GEN_NOISE: return Fill(track, Noise{full});
    default: return 1;
  }
}

int GenerateIntoProjekt(ProjektInfo* projekt, int waveform, double frequency) {
  if (!projekt) return 0;
  // Seeded once per run and not per track: each run repeats the same noise, but its tracks differ
  // from each other.
  SeedGeneratorNoise(1);
  StartLongAction();
  bool whole = true;
  for (SampleInfo* t = GetTrack(projekt, 0); t && whole; t = NextEntry(t))
    whole = GenerateTrack(projekt, t, waveform, frequency) && ContinueAction;
  // Done after an abort too, since some frames may already be written.
  RefreshProjektOverview(projekt, 1);
  EndLongAction();
  RedrawProjekt(projekt);
  projekt->pi_Changes++;
  UpdateHDProjektFile(projekt);
  return whole ? 1 : 0;
}

int RunWaveformGenerator(ProjektInfo* projekt) {
  if (!CheckPhysicalWritable(projekt)) return 0;
  GeneratorSettings s;
  // The dialog is offered as many frames as the rate, one second.
  s.length = GetProjektRate(projekt);
  s.waveform = gState.waveform;
  if (!Service<EffectAmpliModDialogs>::Get().RunGenerator(projekt, s)) return 0;
  // Has to precede the cast of the length to 32 bits below, which is undefined for a NaN or a
  // value out of range.
  if (!CheckGeneratorSettings(projekt, s)) return 0;
  ProjektInfo* clip = NewClipProjekt(projekt, static_cast<int32_t>(s.length), 0);
  if (!clip) return 0;
  // Remembered only once the clip exists, so a cancelled or refused dialog leaves the last choice
  // in place.
  gState.waveform = s.waveform;
  return GenerateIntoProjekt(clip, s.waveform, s.frequency);
}
