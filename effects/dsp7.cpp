/*
 * Runs a reverb of parallel delay lines over sample values, in place over a track's selection or
 * one value at a time for a caller that keeps its own states. Dsp7LinesFor turns the settings into
 * line lengths and gains, and Dsp7States makes one independent state per channel from them. A
 * state is first primed with the input before the span, then fed the span's values in order.
 * RunDSP7Reverb puts the checks, the dialog and the undo copy in front of that pass.
 */
#include "effects/dsp7.h"

#include <algorithm>
#include <cmath>

#include "edit/objects.h"
#include "effects/services/dialogs.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/services/views.h"
#include "model/soundfile/convert.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "shell/document.h"
#include "shell/long_action.h"

namespace {

constexpr const char* kFile = "DSP7";
constexpr int kFilterText = 61313;

Dsp7Settings gSettings;
void ResetDsp7() { gSettings = Dsp7Settings{}; }
const bool kRegistered = RegisterStateReset(&ResetDsp7);

}  // namespace

Dsp7Settings& TheDsp7Settings() { return gSettings; }

Dsp7Lines Dsp7LinesFor(const Dsp7Settings& s) {
  Dsp7Lines l;
  const int32_t l0 = std::max<int32_t>(s.dsp7_Delay, 1);
  l.algorithm = s.dsp7_Algorithm == 2 ? 2 : 1;
  l.from = std::clamp(s.dsp7_From, 0, 11);
  l.to = std::clamp(s.dsp7_To, l.from + 1, 12);
  l.scale = static_cast<float>(1.0 / (l.to - l.from));
  // A feedback that is no number would pass every clamp below.
  const double f = std::isfinite(s.dsp7_Feedback) ? s.dsp7_Feedback : 0.0;
  l.length[0] = l0;
  l.gain[0] = static_cast<float>(std::clamp(f, -0.999, 0.999));
  for (int g = 1; g < 12; ++g) {
    l.length[g] = static_cast<int32_t>(l0 * (g * 0.045454545454545456 + 1.0));
    double gain = std::pow(std::fabs(f), static_cast<double>(l.length[g]) / l0);
    if (f < 0) gain = -gain;
    l.gain[g] = static_cast<float>(std::clamp(gain + 0.024, -0.999, 0.999));
  }
  return l;
}

Dsp7State::Dsp7State(const Dsp7Lines& lines) : lines_(lines), longest_(lines.length[11]) {
  input_.assign(static_cast<size_t>(longest_), 0.0f);
  for (int g = 0; g < 12; ++g) rings_[g].assign(static_cast<size_t>(lines_.length[g]), 0.0f);
}

void Dsp7State::Prime(float x) {
  input_[static_cast<size_t>(head_)] = x;
  if (++head_ == longest_) head_ = 0;
}

float Dsp7State::Next(float x) {
  float acc = 0.0f;
  for (int g = lines_.from; g < lines_.to; ++g) {
    int32_t j = head_ - lines_.length[g];
    if (j < 0) j += longest_;
    const float tap = input_[static_cast<size_t>(j)];
    std::vector<float>& ring = rings_[g];
    int32_t& at = at_[g];
    const float gain = lines_.gain[g];
    const float v = tap + gain * ring[static_cast<size_t>(at)];
    // Algorithm 2 adds the undelayed input at -gain and scales the comb by 1 - gain * gain, which
    // evens out the comb's peaks into an all-pass.
    const float y = lines_.algorithm == 2 ? -gain * x + (1.0f - gain * gain) * v : v;
    ring[static_cast<size_t>(at)] = v;
    if (++at == lines_.length[g]) at = 0;
    acc += y * lines_.scale;
  }
  input_[static_cast<size_t>(head_)] = x;
  if (++head_ == longest_) head_ = 0;
  return acc;
}

int16_t Dsp7State::Step(float x) {
  const float v = std::trunc(Next(x));
  return static_cast<int16_t>(v > 32767.0f ? 32767.0f : v < -32768.0f ? -32768.0f : v);
}

std::vector<Dsp7State> Dsp7States(int channels) {
  return std::vector<Dsp7State>(static_cast<size_t>(std::max(channels, 1)), Dsp7State(Dsp7LinesFor(gSettings)));
}

int DSP7Reverb(SampleInfo* t, int32_t start, int32_t end, int index, int count) {
  (void)index;
  (void)count;
  if (!t || (t->si_BytesPerSample != 2 && t->si_BytesPerSample != 4)) return 1;
  const int width = t->si_BytesPerSample;
  const int ch = std::max(t->si_Channels, 1);
  start = std::max(start, 0);
  end = std::min(end, t->si_Length);
  if (end <= start) return 1;
  // Each channel runs through lines of its own: a delay counts that
  // channel's frames, and no channel feeds the other.
  std::vector<Dsp7State> states = Dsp7States(ch);
  const int32_t longest = states[0].Longest();
  const int32_t before = std::min(longest, start / ch);
  // Each state takes exactly longest values before the span, zeros first to keep the order of
  // time: with 277 and a span from frame 100, that is 177 zeros and then 100 frames of the track.
  for (Dsp7State& state : states)
    for (int32_t i = before; i < longest; ++i) state.Prime(0.0f);
  if (before > 0) {
    VPointer* in = CreateVPointer(t, start - before * ch, VP_READ, width, kFile, __LINE__, 0);
    if (!in) return 0;
    for (int32_t i = 0; i < before * ch; ++i) states[static_cast<size_t>(i % ch)].Prime(ReadSample(in));
    FreeVPointer(in, kFile, __LINE__);
  }
  VPointer* vp = CreateVPointer(t, start, VP_READ | VP_WRITE, width, kFile, __LINE__, 0);
  if (!vp) return 0;
  StartPointerProgress(vp, start, end, kFilterText);
  int32_t done = 0;
  // The channel is carried from run to run, because a run may end in the middle of a frame.
  int c = start % ch;
  const int32_t total = end - start;
  while (done < total) {
    const int32_t n = std::min(total - done, PointerRun(vp));
    if (width == 2) {
      int16_t* data = PointerData<int16_t>(vp);
      for (int32_t j = 0; j < n; ++j) {
        data[j] = states[static_cast<size_t>(c)].Step(data[j]);
        if (++c == ch) c = 0;
      }
    } else {
      // A float track keeps its own scale, unclipped.
      float* data = PointerData<float>(vp);
      for (int32_t j = 0; j < n; ++j) {
        data[j] = states[static_cast<size_t>(c)].Next(data[j]);
        if (++c == ch) c = 0;
      }
    }
    PointerAdvance(vp, n);
    done += n;
    // Asked only while values remain, so an abort after the last one cannot turn a finished pass
    // into a failed one.
    if (done < total && !KeepGoing()) break;
  }
  EndPointerProgress();
  const bool failed = vp->vp_Failures != 0;
  FreeVPointer(vp, kFile, __LINE__);
  return done == total && !failed ? 1 : 0;
}

bool Dsp7Refused(ProjektInfo* p) {
  if (!CheckPhysicalWritable(p) || !Check16BitProjekt(p)) return true;
  if (p->pi_RangeInfo.ri_Left != p->pi_RangeInfo.ri_Right) return false;
  MsgNoRangeMarked();
  return true;
}

int ApplyDSP7Reverb(ProjektInfo* p) {
  if (!p) return 0;
  const int32_t l = std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  const int32_t r = std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  if (l == r) {
    MsgNoRangeMarked();
    return 0;
  }
  StartLongAction();
  const int count = TrackCount(p);
  int i = 0;
  for (SampleInfo* t = GetTrack(p, 0); t && ContinueAction; t = NextEntry(t), ++i) {
    const int ch = std::max(t->si_Channels, 1);
    if (!DSP7Reverb(t, l * ch, r * ch, i, count)) break;
  }
  EndLongAction();
  UpdateGraphicData(p, l, r - l);
  UpdateVIPsOfProjekt(p, 0);
  RedrawProjekt(p);
  p->pi_Changes++;
  UpdateHDProjektFile(p);
  return 1;
}

int RunDSP7Reverb(ProjektInfo* p) {
  if (Dsp7Refused(p)) return 0;
  // The dialog comes before the undo copy, so a cancel leaves nothing to take back.
  if (!Service<EffectReverbDialogs>::Get().RunDsp7(p)) return 0;
  // In place like the other reverbs, so it gets their undo copy.
  if (!ReadyToChangeProjekt(p)) return 0;
  return ApplyDSP7Reverb(p);
}
