/*
 * Moves the level of samples along a gain law, block by block, in place, to another position of
 * the same track or into a 16-bit play buffer. MakeDynamicsLaw turns settings into a curve;
 * ProcessTyped asks it for a target gain per block, and ProcessValues ramps towards that. The
 * settings struct also carries the running gain, the last peak and the first-block flag, so
 * successive calls join up. RunDynamics drives this over a project and SendOneBufferDynamics for a
 * looping test play, each building a missing shaping table first. The rest loads, stores and draws
 * the settings.
 */
#include "effects/dynamics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/dynamics_table.h"
#include "engine/playunit.h"
#include "effects/sample_runs.h"
#include "effects/setup_files.h"
#include "effects/store_value.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/services/views.h"
#include "model/state/state.h"
#include "model/store/mixrecords.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "platform/profile/profile.h"
#include "platform/ui/messages.h"
#include "shell/document.h"
#include "shell/long_action.h"

namespace {

constexpr const char* kFile = "DYNAMICS";
constexpr int kProgressText = 61408;
constexpr const char* kSection = "Dynamics";

DynamicsParams gParams;
DynamicsParams* gCurrent = &gParams;

void ResetDynamics() {
  FreeDynamicsTable(&gParams.dp_ShapeTable);
  gParams = DynamicsParams{};
  gCurrent = &gParams;
}
const bool kRegistered = RegisterStateReset(&ResetDynamics);

struct Preset {
  int16_t threshold;
  float ratio;
  int16_t gate, attack, release;
  int32_t distortion;
};
constexpr Preset kPresets[7] = {
    {-6, 2.0f, -100, 20, 100, 0},     // (unused)
    {-6, 2.0f, -100, 20, 100, 0},     // compressor
    {-10, 4.0f, -100, 20, 100, 0},    // expander
    {-12, 10.0f, -100, 20, 100, 0},   // limiter
    {0, 1.0f, -40, 50, 50, 0},        // gate
    {-12, 100.0f, -100, 20, 100, 0},  // limiter 100%
    {0, 1.0f, -100, 50, 50, 50},      // distortion
};

template <typename T>
T Held(T v, T lo, T hi) {
  return std::clamp(v, lo, hi);
}

// A value of the track's scale onto the shaping table's 16-bit scale and
// back, so 8-bit and float tracks are shaped like 16-bit ones.
struct Shaper {
  const int16_t* table = nullptr;
  float lo = -32768, hi = 32767, toTable = 1, fromTable = 1;
  // Looks up the magnitude alone and puts the sign back, so both half-waves are shaped alike. With
  // si_Max 127 the scale is 128 and toTable 256: a value of -100 reads entry 25600. The min holds
  // the index inside the table, as lo can lie one further from zero than hi.
  float Shape(float v) const {
    v = std::clamp(v, lo, hi);
    const float mag = std::fabs(v) * toTable;
    const int32_t i = std::min(static_cast<int32_t>(mag), kDistTableEntries - 1);
    const float out = static_cast<float>(table[i]) * fromTable;
    return v < 0 ? -out : (v > 0 ? out : 0.0f);
  }
};

// Leaves the pointer behind the values it measured, so successive calls walk the track block by
// block. Channels are not told apart: the loudest value among them is the peak.
template <typename T>
float PeakOf(VPointer* vp, int32_t count) {
  float peak = 0;
  while (count > 0) {
    const int32_t n = std::min(count, PointerRun(vp));
    const T* d = PointerData<T>(vp);
    for (int32_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(static_cast<float>(d[i])));
    PointerAdvance(vp, n);
    count -= n;
  }
  return peak;
}

// One track's side of the block loop: the analysis, work and output
// pointers.
struct Side {
  SampleInfo* track = nullptr;
  VPointer* analysis = nullptr;
  VPointer* work = nullptr;
  VPointer* out = nullptr;
  bool Make(SampleInfo* t, int32_t start, int32_t dest, bool toBuffer) {
    track = t;
    analysis = CreateVPointer(t, start, VP_READ, t->si_BytesPerSample, kFile, __LINE__, 0);
    if (!analysis) return false;
    // Opened for writing only when the result goes back to the same place; otherwise out or the
    // play buffer takes it.
    work = CreateVPointer(t, start, toBuffer || dest != start ? VP_READ : effects::kReadWrite, t->si_BytesPerSample,
                          kFile, __LINE__, 0);
    if (!work) return false;
    if (!toBuffer && dest != start) {
      out = CreateVPointer(t, dest, effects::kReadWrite, t->si_BytesPerSample, kFile, __LINE__, 0);
      if (!out) return false;
    }
    return true;
  }
  void Free() {
    for (VPointer** p : {&out, &work, &analysis})
      if (*p) FreeVPointer(*p, kFile, __LINE__);
  }
};

// The gain steps over count values of one side: each value times the gain
// (and shaped), the gain moving by step after each value, never above
// ceiling. Returns the gain reached. A release ramp is held to the target of
// the block it plays in: the look-ahead sees the quieter block coming, but
// the louder one still plays and would be pushed over the curve, even past
// full scale. The gain runs in double so that thousands of small steps do
// not drift from their target.
template <typename T>
float ProcessValues(Side& s, int32_t count, double gain, double step, double ceiling, bool bypass,
                    const Shaper* shaper, int16_t*& buffer, float lo, float hi, float bufferScale) {
  const auto next = [step, ceiling](double g) { return std::min(g + step, ceiling); };
  while (count > 0) {
    const int32_t n = std::min(count, PointerRun(s.work));
    T* in = PointerData<T>(s.work);
    if (buffer) {
      for (int32_t i = 0; i < n; ++i) {
        float v = static_cast<float>(in[i]);
        // Bypass skips the gain but not its movement, so processing resumes at the gain reached
        // meanwhile.
        if (!bypass) {
          v = static_cast<float>(v * gain);
          if (shaper) v = shaper->Shape(v);
        }
        gain = next(gain);
        // Clamped before it is scaled, so that the cast fits 16 bits: with si_Max 8388607 the top
        // value times 1/256 is 32767.996, stored as 32767.
        v = std::clamp(v, lo, hi) * bufferScale;
        buffer[i] = static_cast<int16_t>(v);
      }
      buffer += n;
      PointerAdvance(s.work, n);
      count -= n;
      continue;
    }
    if (!s.out) {
      for (int32_t i = 0; i < n; ++i) {
        float v = static_cast<float>(in[i]);
        if (!bypass) {
          v = static_cast<float>(v * gain);
          if (shaper) v = shaper->Shape(v);
        }
        gain = next(gain);
        in[i] = effects::StoreValue<T>(v);
      }
      PointerAdvance(s.work, n);
      count -= n;
      continue;
    }
    // Source and target can reach the end of their runs at different values, so each round takes
    // the shorter.
    const int32_t m = std::min(n, PointerRun(s.out));
    T* out = PointerData<T>(s.out);
    for (int32_t i = 0; i < m; ++i) {
      float v = static_cast<float>(in[i]);
      if (!bypass) {
        v = static_cast<float>(v * gain);
        if (shaper) v = shaper->Shape(v);
      }
      gain = next(gain);
      out[i] = effects::StoreValue<T>(v);
    }
    PointerAdvance(s.work, m);
    PointerAdvance(s.out, m);
    count -= m;
  }
  return static_cast<float>(gain);
}

// The start, length and dest arguments count frames, while the work below counts interleaved
// values. Gives 1 when done or when no values are left to process, 0 on an abort, and -1 when a
// pointer could not be made or the track's own pointers count a failure.
template <typename T>
int ProcessTyped(DynamicsParams& p, SampleInfo* track, SampleInfo* partner, int32_t start, int32_t length,
                 int32_t dest, int16_t* outBuffer) {
  const int c = std::max(track->si_Channels, 1);
  // Cut, in 64 bits against overflow, to what the track, the partner and, for a copy, the target
  // position can hold, so that nothing passes a track's end.
  int64_t values = int64_t{length} * c;
  if (int64_t{start} * c + values >= track->si_Length) values = int64_t{track->si_Length} - int64_t{start} * c;
  if (partner) values = std::min<int64_t>(values, int64_t{partner->si_Length} - int64_t{start} * c);
  if (!outBuffer && start != dest) {
    values = std::min<int64_t>(values, int64_t{track->si_Length} - int64_t{dest} * c);
    if (partner) values = std::min<int64_t>(values, int64_t{partner->si_Length} - int64_t{dest} * c);
  }
  if (values <= 0) return 1;
  const int32_t rate = track->si_Rate > 0 ? track->si_Rate : 44100;
  // Attack and release turn from milliseconds into counts of values. At 20 ms and 100 ms, two
  // channels and 44100 Hz they are 1764 and 8820, and the block is the shorter, 1764.
  const float attack = static_cast<float>(p.dp_Attack) * static_cast<float>(c) * static_cast<float>(rate) * 0.001f;
  const float release = static_cast<float>(p.dp_Release) * static_cast<float>(c) * static_cast<float>(rate) * 0.001f;
  const int32_t block = std::max<int32_t>(1, static_cast<int32_t>(std::min(attack, release)));
  const DynamicsLaw law = MakeDynamicsLaw(p, track->si_Max);

  Shaper shaper;
  const Shaper* shaping = nullptr;
  if (p.dp_Distortion != 0 && p.dp_ShapeTable) {
    shaper.table = p.dp_ShapeTable;
    shaper.lo = static_cast<float>(track->si_Min);
    shaper.hi = static_cast<float>(track->si_Max);
    const float scale = static_cast<float>(track->si_Max) + 1.0f;
    shaper.toTable = 32768.0f / scale;
    shaper.fromTable = scale / 32768.0f;
    shaping = &shaper;
  }
  const float lo = static_cast<float>(track->si_Min), hi = static_cast<float>(track->si_Max);
  const float bufferScale = track->si_Max > 32768 ? 1.0f / 256.0f : 1.0f;

  Side a, b;
  const bool toBuffer = outBuffer != nullptr;
  bool ok = a.Make(track, start * c, dest * c, toBuffer);
  if (ok && partner) ok = b.Make(partner, start * c, dest * c, toBuffer);
  if (!ok) {
    a.Free();
    b.Free();
    return -1;
  }
  if (!toBuffer) StartPointerProgress(a.analysis, start * c, static_cast<int32_t>(start * c + values), kProgressText);

  int64_t toAnalyse = values, toProcess = values;
  // With the first block the analysis runs one block ahead of the work;
  // later calls analyse the block they process.
  const bool ahead = p.dp_FirstBlock != 0;
  // The first block sets the gain outright, as there is nothing to ramp from, and leaves the gate
  // out so that a quiet start does not begin at gain 0.
  if (p.dp_FirstBlock) {
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(block, values));
    float peak = PeakOf<T>(a.analysis, n);
    if (partner) peak = std::max(peak, PeakOf<T>(b.analysis, n));
    p.dp_Gain = law.Target(peak, false);
    p.dp_LastPeak = static_cast<int32_t>(peak);
    p.dp_FirstBlock = 0;
    toAnalyse -= block;
  }
  double step = 0;
  bool releasing = false;
  // The target of the block the work pointer is at.
  float current = p.dp_Gain;
  int16_t* buffer = outBuffer;
  const BlockEntry* page = (a.out ? a.out : a.work)->vp_Block;
  bool aborted = false;
  while (toProcess > 0) {
    // A play buffer is filled whole whatever a long operation's abort left.
    if (!toBuffer && !ContinueAction) {
      aborted = true;
      break;
    }
    float next = current;
    if (toAnalyse > 0) {
      const int32_t n = static_cast<int32_t>(std::min<int64_t>(block, toAnalyse));
      float peak = PeakOf<T>(a.analysis, n);
      if (partner) peak = std::max(peak, PeakOf<T>(b.analysis, n));
      next = law.Target(peak, true);
      // Attack and release are told apart by the peak, not by the direction of the gain: a peak no
      // louder than the last is a release, even for an expander, whose gain then falls.
      releasing = !(static_cast<float>(p.dp_LastPeak) < peak);
      // The change is spread over the whole attack or release time, not over the block. With 1764
      // and 8820, a full attack block reaches its target, while a release block covers a fifth of
      // the way and the next analysis starts a new ramp from there.
      step = (static_cast<double>(next) - p.dp_Gain) / (releasing ? release : attack);
      p.dp_LastPeak = static_cast<int32_t>(peak);
      if (!ahead) current = next;
    }
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(block, toProcess));
    const float from = p.dp_Gain;
    // A gain already above the target of the playing block is held, not pulled down: from 0.9 with
    // current 0.7, a rising release stays at 0.9. With current alone as the ceiling it would drop
    // to 0.7 within one value, an audible click.
    const double ceiling = releasing && step > 0 ? std::max<double>(current, from) : HUGE_VAL;
    p.dp_Gain = ProcessValues<T>(a, n, from, step, ceiling, p.dp_Bypass != 0, shaping, buffer, lo, hi, bufferScale);
    // The partner gets the same start, step and ceiling, so both tracks follow one gain and keep
    // their balance.
    if (partner) {
      int16_t* none = nullptr;
      ProcessValues<T>(b, n, from, step, ceiling, p.dp_Bypass != 0, shaping, none, lo, hi, bufferScale);
    }
    current = next;
    toAnalyse -= block;
    toProcess -= block;
    // A page done: the user's abort gets its chance.
    const BlockEntry* now = (a.out ? a.out : a.work)->vp_Block;
    if (!toBuffer && now != page) {
      page = now;
      if (toProcess > 0 && !KeepGoing()) {
        aborted = true;
        break;
      }
    }
  }
  if (!toBuffer) EndPointerProgress();
  const bool failed = a.analysis->vp_Failures || a.work->vp_Failures || (a.out && a.out->vp_Failures);
  a.Free();
  b.Free();
  if (failed) return -1;
  return aborted ? 0 : 1;
}

std::string Fixed(double v) { return FormatProfileDouble(v); }

}  // namespace

// A reference to the pointer itself: assigning to it makes the test play take its settings from
// another struct.
DynamicsParams*& CurrentDynamicsParams = gCurrent;
DynamicsParams& TheDynamicsParams() { return gParams; }

void SetDynamicsPreset(DynamicsParams& p, int type) {
  if (type < 1 || type > 6) return;
  const Preset& s = kPresets[type];
  p.dp_Type = static_cast<int16_t>(type);
  p.dp_Threshold = s.threshold;
  p.dp_Ratio = s.ratio;
  p.dp_Gate = s.gate;
  p.dp_Attack = s.attack;
  p.dp_Release = s.release;
  p.dp_Distortion = s.distortion;
  p.dp_DistDB = -20;
  // A table is built only where there is none, so the old one has to go for the new distortion to
  // take effect.
  FreeDynamicsTable(&p.dp_ShapeTable);
}

void ClampDynamicsParams(DynamicsParams& p) {
  // Settled first, because the fallback for a NaN ratio indexes kPresets with the type and the
  // ratio's upper limit depends on it.
  if (p.dp_Type < 1 || p.dp_Type > 6) p.dp_Type = DYN_COMPRESSOR;
  p.dp_Threshold = Held<int16_t>(p.dp_Threshold, -60, 0);
  p.dp_Gate = Held<int16_t>(p.dp_Gate, -100, 0);
  p.dp_Attack = Held<int16_t>(p.dp_Attack, 1, 500);
  p.dp_Release = Held<int16_t>(p.dp_Release, 1, 2000);
  // Comparisons with a NaN are false, so the clamp below would let it through.
  if (std::isnan(p.dp_Ratio)) p.dp_Ratio = kPresets[p.dp_Type].ratio;
  if (p.dp_Type == DYN_LIMITER100)
    p.dp_Ratio = 100.0f;
  else
    p.dp_Ratio = std::clamp(p.dp_Ratio, 1.0f, p.dp_Type == DYN_LIMITER ? 20.0f : 10.0f);
  p.dp_Distortion = std::clamp(p.dp_Distortion, -100, 100);
  p.dp_DistDB = std::clamp(p.dp_DistDB, -100, 0);
}

// Gives the factor for a block of this peak. Up to the knee k2 it is the constant k3; above it the
// output follows a straight line to full scale at x = 1, or for the limiters one flattened by the
// ratio. A peak of 0 takes the first branch, so no division by x meets zero.
float DynamicsLaw::Target(float peak, bool gateTest) const {
  const float x = peak / max;
  float g;
  if (x <= k2)
    g = k3;
  else if (type == DYN_LIMITER || type == DYN_LIMITER100)
    g = ((x - k2) / ((1 - k2) * ratio) + k2) / x;
  else
    g = (x * slope + (1 - slope)) / x;
  if (type == DYN_LIMITER100) g *= makeUp;
  // The gate comes last and overrides the curve and the make-up gain alike. It is compared on the
  // track's scale, as peak is, not with x.
  if (gateTest && gate > peak) g = 0;
  return g;
}

DynamicsLaw MakeDynamicsLaw(const DynamicsParams& p, int32_t maxValue) {
  DynamicsLaw l;
  l.type = p.dp_Type;
  l.max = static_cast<float>(maxValue);
  l.ratio = p.dp_Ratio;
  // A limiter at full scale works at -1 dB: at 0 dB its knee would be the
  // clipping point and the law would divide by zero.
  const bool limiter = p.dp_Type == DYN_LIMITER || p.dp_Type == DYN_LIMITER100;
  const float db = limiter && p.dp_Threshold == 0 ? -1.0f : static_cast<float>(p.dp_Threshold);
  const float level = std::trunc(std::pow(10.0f, db * 0.05f) * l.max);
  const float tau = level / l.max;
  const float r = p.dp_Ratio;
  switch (p.dp_Type) {
    // k2 is the input level of the knee and k1 the output level there. At -6 dB and ratio 2 on a
    // scale of 32767, tau is 0.501 and k2 0.251: quieter peaks are doubled, 0.5 gets about 1.33
    // and full scale keeps 1.
    case DYN_COMPRESSOR: l.k1 = tau, l.k2 = tau / r, l.k3 = r; break;
    case DYN_EXPANDER: l.k1 = tau / r, l.k2 = tau, l.k3 = 1 / r; break;
    case DYN_LIMITER:
    case DYN_LIMITER100: l.k1 = tau, l.k2 = tau, l.k3 = 1; break;
    default: l.k1 = 1, l.k2 = 1, l.k3 = 1; break;
  }
  // The 1.00001 keeps the divisor above zero when k2 is 1.
  l.slope = (1 - l.k1) / (1.00001f - l.k2);
  // Brings the threshold up to -2 dB: at -12 dB the factor is 10 to the power 0.5, about 3.16, and
  // the level 0.251 becomes 0.794.
  l.makeUp = std::pow(10.0f, -(static_cast<float>(p.dp_Threshold) + 2) * 0.05f);
  l.gate = std::pow(10.0f, static_cast<float>(p.dp_Gate) * 0.05f) * l.max;
  return l;
}

int ProcessDynamics(DynamicsParams* params, SampleInfo* track, SampleInfo* partner, int32_t start, int32_t length,
                    int32_t dest, int16_t* outBuffer) {
  if (!params || !track || length <= 0 || start < 0) return 1;
  if (partner && partner->si_BytesPerSample != track->si_BytesPerSample) partner = nullptr;
  ClampDynamicsParams(*params);
  switch (track->si_BytesPerSample) {
    case 1: return ProcessTyped<int8_t>(*params, track, partner, start, length, dest, outBuffer);
    case 2: return ProcessTyped<int16_t>(*params, track, partner, start, length, dest, outBuffer);
    case 4: return ProcessTyped<float>(*params, track, partner, start, length, dest, outBuffer);
    default: return 1;
  }
}

// dp_FirstBlock is not set here: the value the caller leaves decides whether the run starts afresh
// with look-ahead or goes on from dp_Gain.
int RunDynamics(ProjektInfo* p, DynamicsParams* params, int32_t start, int32_t length, int32_t dest) {
  if (!p || !params) return 0;
  const int tracks = TrackCount(p);
  if (tracks > 2) {
    MessageBoxText(kDynamicsTrackMessage);
    return 0;
  }
  ClampDynamicsParams(*params);
  if (params->dp_Distortion != 0 && !params->dp_ShapeTable)
    BuildDynamicsTable(params->dp_Distortion, params->dp_DistDB, &params->dp_ShapeTable);
  StartLongAction();
  int result = 1;
  if (tracks >= 1)
    result = ProcessDynamics(params, GetTrack(p, 0), tracks == 2 ? GetTrack(p, 1) : nullptr, start, length, dest,
                             nullptr);
  FreeDynamicsTable(&params->dp_ShapeTable);
  RefreshProjektOverview(p, 1);
  EndLongAction();
  RedrawProjekt(p);
  UpdateVIPsOfProjekt(p, 0);
  UpdateHDProjektFile(p);
  return result == 1 && ContinueAction ? 1 : 0;
}

bool LoadDynamicsSetup(const std::string& path, DynamicsParams& p) {
  std::optional<IniFile> file = effects::ReadSetupFile(path);
  if (!file) return false;
  const int32_t type = effects::SetupLong(*file, kSection, "Type", 1);
  // An unknown type keeps the one p had. ClampDynamicsParams then narrows the ratio to what the
  // type allows: 15 becomes 10 for a compressor but stays 15 for a limiter.
  if (type >= 1 && type <= 6) p.dp_Type = static_cast<int16_t>(type);
  const double threshold = effects::SetupDouble(*file, kSection, "Threshold", -6.0);
  p.dp_Threshold = static_cast<int16_t>(std::clamp(std::trunc(threshold), -60.0, 0.0));
  const double ratio = effects::SetupDouble(*file, kSection, "Ratio", 1.0);
  p.dp_Ratio = static_cast<float>(std::clamp(ratio, 0.0, 100.0));
  p.dp_Attack = static_cast<int16_t>(std::clamp(effects::SetupLong(*file, kSection, "Attack", 50), 1, 500));
  p.dp_Release = static_cast<int16_t>(std::clamp(effects::SetupLong(*file, kSection, "Release", 200), 1, 2000));
  p.dp_Gate = static_cast<int16_t>(std::clamp(effects::SetupLong(*file, kSection, "Gate", -100), -100, 0));
  p.dp_Distortion = effects::SetupLong(*file, kSection, "Distortion", 0);
  p.dp_DistDB = effects::SetupLong(*file, kSection, "DistDB", -20);
  ClampDynamicsParams(p);
  return true;
}

bool SaveDynamicsSetup(const std::string& path, const DynamicsParams& p) {
  IniFile f = effects::SetupFileForWrite(path);
  f.Set(kSection, "Type", FormatProfileLong(p.dp_Type));
  f.Set(kSection, "Threshold", Fixed(p.dp_Threshold));
  f.Set(kSection, "Ratio", Fixed(p.dp_Ratio));
  f.Set(kSection, "Attack", FormatProfileLong(p.dp_Attack));
  f.Set(kSection, "Release", FormatProfileLong(p.dp_Release));
  f.Set(kSection, "Gate", FormatProfileLong(p.dp_Gate));
  f.Set(kSection, "Distortion", FormatProfileLong(p.dp_Distortion));
  f.Set(kSection, "DistDB", FormatProfileLong(p.dp_DistDB));
  return effects::WriteSetupFile(path, f);
}

void DynamicsParamsFromRecord(const DynamicsRecord& r, DynamicsParams& p) {
  // A NaN would pass the clamp and has no defined integer cast. dyn_Ratio needs no fallback here,
  // as ClampDynamicsParams replaces a NaN ratio.
  const auto num = [](float v, float fallback) { return std::isnan(v) ? fallback : v; };
  p.dp_Type = static_cast<int16_t>(r.dyn_Typ >= 1 && r.dyn_Typ <= 6 ? r.dyn_Typ : DYN_COMPRESSOR);
  p.dp_Threshold = static_cast<int16_t>(std::clamp(num(r.dyn_Thres, -6.0f), -60.0f, 0.0f));
  p.dp_Ratio = r.dyn_Ratio;
  p.dp_Gate = static_cast<int16_t>(std::clamp(num(r.dyn_Gate, -100.0f), -100.0f, 0.0f));
  p.dp_Attack = static_cast<int16_t>(std::clamp(num(r.dyn_Attack, 20.0f), 1.0f, 500.0f));
  p.dp_Release = static_cast<int16_t>(std::clamp(num(r.dyn_Release, 100.0f), 1.0f, 2000.0f));
  p.dp_Distortion = r.dyn_Distortion;
  p.dp_DistDB = r.dyn_DistDB;
  ClampDynamicsParams(p);
}

// Stores the settings alone; the running gain, last peak, first-block flag, bypass and shaping
// table stay out of the record.
void DynamicsParamsToRecord(const DynamicsParams& p, DynamicsRecord& r) {
  r.dyn_Thres = p.dp_Threshold;
  r.dyn_Ratio = p.dp_Ratio;
  r.dyn_Attack = p.dp_Attack;
  r.dyn_Release = p.dp_Release;
  r.dyn_Gate = p.dp_Gate;
  r.dyn_Distortion = p.dp_Distortion;
  r.dyn_DistDB = p.dp_DistDB;
  r.dyn_Typ = p.dp_Type;
}

// Position 0 is ratio 1. A limiter moves in fifths and the other types in tenths, so 10 gives 45
// on a limiter and 4 gives 30 on a compressor.
int RatioToFader(int type, float ratio) {
  return type == DYN_LIMITER ? static_cast<int>(ratio * 5) - 5 : static_cast<int>(ratio * 10) - 10;
}

// The small excess makes the round trip exact: 45 on a limiter gives 10.000002, which RatioToFader
// truncates back to 45, where a ratio a hair below 10 would give 44.
float FaderToRatio(int type, int v) {
  return type == DYN_LIMITER ? static_cast<float>((v + 5.00001) * 0.2) : static_cast<float>((v + 10.00001) * 0.1);
}

int DynamicsCurve(const DynamicsParams& p, PlotPoint* pts, int maxPoints) {
  if (maxPoints < kDynamicsCurvePoints) return 0;
  // The law that processes, one point per pixel column: what is drawn is
  // what a steady tone of that level comes out at.
  DynamicsParams q = p;
  ClampDynamicsParams(q);
  q.dp_ShapeTable = nullptr;
  const DynamicsLaw law = MakeDynamicsLaw(q, 32767);
  for (int x = 0; x < kDynamicsCurvePoints; ++x) {
    // Columns are 2.5 to the dB, with 0 dB at x = 200. At x = 150 the input is -20 dB, or 0.1; a
    // compressor at -6 dB and ratio 2 doubles it to -14 dB, drawn at y = 35.
    const double in = std::pow(10.0, (x - 200) / 2.5 / 20.0);
    const double out = in * law.Target(static_cast<float>(in * 32767), true);
    const double y = out > 0 ? -2.5 * 20 * std::log10(out) : 200.0;
    pts[x] = {x, static_cast<int>(std::lround(std::clamp(y, 0.0, 200.0)))};
  }
  return kDynamicsCurvePoints;
}

// Covers -80 to -0.4 dB in 200 steps of 0.4, with -80 as the floor; an input of -20 dB reads entry
// 3276. outDb stays untouched when the result is false.
bool DynamicsShapeCurve(const DynamicsParams& p, double* outDb) {
  if (p.dp_Distortion == 0 || !p.dp_ShapeTable) return false;
  for (int i = 0; i < 200; ++i) {
    const double inDb = -80.0 + 0.4 * i;
    const int idx = std::min(static_cast<int>(std::pow(10.0, inDb / 20.0) * 32768), kDistTableEntries - 1);
    const double v = std::abs(static_cast<double>(p.dp_ShapeTable[idx])) / 32768.0;
    outDb[i] = v > 0 ? std::max(-80.0, 20 * std::log10(v)) : -80.0;
  }
  return true;
}

namespace {

struct DynamicsTest {
  ProjektInfo* projekt = nullptr;
  int32_t left = 0, right = 0, position = 0;  // frames
};
DynamicsTest gTest;
void ResetDynamicsTest() { gTest = DynamicsTest{}; }
const bool kTestRegistered = RegisterStateReset(&ResetDynamicsTest);

}  // namespace

void BeginDynamicsTest(ProjektInfo* p) {
  gTest = DynamicsTest{};
  SampleInfo* t = p ? GetTrack(p, 0) : nullptr;
  if (!t) return;
  const int ch = std::max(t->si_Channels, 1);
  const int32_t frames = t->si_Length / ch;
  int32_t l = std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  int32_t r = std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  if (l == r) l = 0, r = frames;
  gTest.projekt = p;
  gTest.left = std::clamp(l, 0, frames);
  gTest.right = std::clamp(r, 0, frames);
  gTest.position = gTest.left;
  // Without this the test would ramp from the gain an earlier run left behind.
  CurrentDynamicsParams->dp_FirstBlock = 1;
}

void SendOneBufferDynamics(PlayUnit* unit) {
  if (!unit || unit->pu_RingIndex < 0 || unit->pu_RingIndex >= unit->pu_BufferCount) return;
  int16_t* out = unit->pu_Buffers[unit->pu_RingIndex];
  if (!out) return;
  const int32_t values = unit->pu_BufferBytes / 2;
  ProjektInfo* p = unit->pu_Projekt;
  SampleInfo* t = p ? GetTrack(p, 0) : nullptr;
  if (t && gTest.projekt != p) BeginDynamicsTest(p);
  const int ch = t ? std::max(t->si_Channels, 1) : 1;
  int32_t done = 0;
  DynamicsParams* params = CurrentDynamicsParams;
  if (params->dp_Distortion != 0 && !params->dp_ShapeTable)
    BuildDynamicsTable(params->dp_Distortion, params->dp_DistDB, &params->dp_ShapeTable);
  // Takes whole frames only; the check for room for ch more values also keeps frames at 1 or more,
  // so the loop ends. With 1000 values, two channels and 100 frames before the right edge, it
  // writes 200 values, wraps to the left edge and goes on with up to 400 frames.
  while (t && gTest.right > gTest.left && done + ch <= values) {
    if (gTest.position >= gTest.right || gTest.position < gTest.left) gTest.position = gTest.left;
    const int32_t frames = std::min((values - done) / ch, gTest.right - gTest.position);
    if (ProcessDynamics(params, t, nullptr, gTest.position, frames, gTest.position, out + done) < 0) break;
    done += frames * ch;
    gTest.position += frames;
  }
  // Silences what a failed pointer, a missing track or a tail shorter than a frame left unfilled,
  // so no old samples are played.
  if (done < values) std::memset(out + done, 0, static_cast<size_t>(values - done) * 2);
}
