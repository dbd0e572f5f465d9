/*
 * Runs a chain over a project's stored samples and supplies the same reading to the test play.
 * LayoutOf sorts out how the project holds its channels, and the value size of its first track
 * picks the template that reads, converts and writes. Run then goes block by block through the
 * chain's own pc_Work: read, RunChain, write, with the output moved back by the chain's latency.
 * ApplyChainToProjekt does the work around it, from growing the project to refreshing its views.
 */
#include "plugins/offline.h"

#include <algorithm>
#include <cmath>

#include "effects/dispatcher.h"
#include "effects/sample_runs.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/services/views.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "plugins/chain.h"
#include "shell/document.h"
#include "shell/long_action.h"

namespace plugins {
namespace {

// "Calculating LV2 Plug-In..." in the status bar while a run goes block by
// block.
constexpr int kCalculatingText = 619;

// Stored value <-> float: 8-bit /128, 16-bit /32768, float tracks /2^23.
template <typename T>
constexpr float kScale = std::is_same_v<T, int8_t> ? 128.0f : std::is_same_v<T, int16_t> ? 32768.0f : 8388608.0f;

// Float tracks are scaled but not limited. For integers the limits are tested before the cast,
// which is undefined out of range: in 8 bits 1.0 gives 128 and is stored as 127.
template <typename T>
T ToStored(float v) {
  if (std::isnan(v)) return T{0};
  const float x = v * kScale<T>;
  if constexpr (std::is_same_v<T, float>) {
    return x;
  } else {
    const float r = std::nearbyint(x);
    if (r >= static_cast<float>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    if (r <= static_cast<float>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    return static_cast<T>(r);
  }
}

struct Layout {
  SampleInfo* track[2] = {};
  int channels = 0;
  bool interleaved = false;
};

// A stereo first track is taken alone as interleaved, and later tracks are not looked at.
// Otherwise one or two tracks give one or two planar channels. With three or more, channels stays
// 0 although track[0] is set, so callers must test channels.
Layout LayoutOf(ProjektInfo* p) {
  Layout l;
  SampleInfo* t = GetTrack(p, 0);
  if (!t) return l;
  l.track[0] = t;
  if (t->si_Channels == 2) {
    l.channels = 2;
    l.interleaved = true;
    return l;
  }
  SampleInfo* second = NextEntry(t);
  if (!second) return l.channels = 1, l;
  if (NextEntry(second)) return l;
  l.track[1] = second;
  l.channels = 2;
  return l;
}

// Values [at, at + count) of a track, run by run: read(d, m, done). No
// poll for the abort: the test's refill reads here on the play path (where
// asking the window system would run it inside a refill, and where no long
// action has set ContinueAction), and the offline pass asks once a block.
template <typename T, typename Read>
bool ReadValues(SampleInfo* s, int32_t at, int32_t count, Read&& read) {
  // A range outside the track is no failure: it returns true without calling read, and one running
  // over the end is cut. At 900 of 1000 values, a count of 200 reads 100, and the caller's buffer
  // is not touched beyond them.
  if (at < 0 || count <= 0 || at >= s->si_Length) return true;
  count = static_cast<int32_t>(std::min<int64_t>(count, int64_t{s->si_Length} - at));
  VPointer* vp = CreateVPointer(s, at, VP_READ, s->si_BytesPerSample, "PLUGIN", __LINE__, 0);
  if (!vp) return false;
  for (int32_t done = 0; done < count;) {
    const int32_t m = std::min(count - done, PointerRun(vp));
    read(PointerData<T>(vp), m, done);
    PointerAdvance(vp, m);
    done += m;
  }
  // The failure count has to be taken before the pointer is freed.
  const bool ok = vp->vp_Failures == 0;
  FreeVPointer(vp, "PLUGIN", __LINE__);
  return ok;
}

// Reads frames [at, at + n) of the layout into planar floats.
template <typename T>
bool ReadBlock(const Layout& l, int32_t at, int32_t n, float* const* ch) {
  if (l.interleaved) {
    // An interleaved track is addressed in values, two a frame. Value 7 of the block goes to
    // channel 7 & 1 = 1, frame 7 >> 1 = 3; counting with done keeps this right when a run ends in
    // mid-frame.
    return ReadValues<T>(l.track[0], at * 2, n * 2, [&](const T* d, int32_t m, int32_t done) {
      for (int32_t i = 0; i < m; i++) ch[(done + i) & 1][(done + i) >> 1] = d[i] / kScale<T>;
    });
  }
  for (int c = 0; c < l.channels; c++) {
    float* out = ch[c];
    if (!ReadValues<T>(l.track[c], at, n, [&](const T* d, int32_t m, int32_t done) {
          for (int32_t i = 0; i < m; i++) out[done + i] = d[i] / kScale<T>;
        }))
      return false;
  }
  return true;
}

template <typename T>
bool WriteBlock(const Layout& l, int32_t at, int32_t n, const float* const* ch) {
  using effects::Walk;
  if (l.interleaved) {
    return effects::WalkOne<T>(l.track[0], at * 2, n * 2, effects::kReadWrite, 0,
                               [&](T* d, int32_t m, int32_t done) {
                                 for (int32_t i = 0; i < m; i++)
                                   d[i] = ToStored<T>(ch[(done + i) & 1][(done + i) >> 1]);
                               }) == Walk::Done;
  }
  for (int c = 0; c < l.channels; c++) {
    const float* in = ch[c];
    if (effects::WalkOne<T>(l.track[c], at, n, effects::kReadWrite, 0, [&](T* d, int32_t m, int32_t done) {
          for (int32_t i = 0; i < m; i++) d[i] = ToStored<T>(in[done + i]);
        }) != Walk::Done)
      return false;
  }
  return true;
}

// Feeds latency frames of silence after the stretch and drops as many at the start of the output,
// so the result lines up with its source. With length 1000, latency 100 and blocks of 512, say,
// the first block writes its frames 100 to 511 at target, the second writes 512 at target + 412,
// and the last is 76 frames of silence that bring out the final 76.
template <typename T>
int Run(PlugInChain* chain, const Layout& l, int32_t start, int32_t length, int32_t target) {
  const int64_t latency = ChainLatency(chain);
  const int64_t total = length + latency;
  float* ch[2] = {chain->pc_Work[0].data(), chain->pc_Work[1].data()};
  const int32_t block = static_cast<int32_t>(lv2::kMaxBlock);
  for (int64_t pos = 0; pos < total; pos += block) {
    SetProgress(static_cast<int32_t>(pos / block));
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(block, total - pos));
    const int32_t fromStretch = static_cast<int32_t>(std::clamp<int64_t>(length - pos, 0, n));
    for (int c = 0; c < l.channels; c++) std::fill(ch[c] + fromStretch, ch[c] + n, 0.0f);
    // In place, writing never gets ahead of reading, since output lags by the latency; later
    // blocks therefore still read unprocessed frames.
    if (fromStretch > 0 && !ReadBlock<T>(l, start + static_cast<int32_t>(pos), fromStretch, ch)) return 0;
    RunChain(chain, ch, static_cast<uint32_t>(n));
    // Output frame j of this block is frame pos + j - latency of the stretch.
    const int64_t first = std::max<int64_t>(pos, latency);
    const int64_t last = std::min<int64_t>(pos + n, total);
    if (last > first) {
      const float* out[2] = {ch[0] + (first - pos), ch[1] + (first - pos)};
      if (!WriteBlock<T>(l, target + static_cast<int32_t>(first - latency), static_cast<int32_t>(last - first), out))
        return 0;
    }
    // An abort returns 0 but does not take back the blocks already written.
    if (!KeepGoing()) return 0;
  }
  return 1;
}

}  // namespace

int ProjektChainChannels(ProjektInfo* p) { return p ? LayoutOf(p).channels : 0; }

bool ReadChainInput(ProjektInfo* p, int32_t at, int32_t n, float* const* channels) {
  const Layout l = LayoutOf(p);
  if (l.channels == 0 || n <= 0) return false;
  switch (l.track[0]->si_BytesPerSample) {
    case 1: return ReadBlock<int8_t>(l, at, n, channels);
    case 2: return ReadBlock<int16_t>(l, at, n, channels);
    case 4: return ReadBlock<float>(l, at, n, channels);
    default: return false;
  }
}

int ApplyChainToProjekt(PlugInChain* chain, ProjektInfo* p, int32_t start, int32_t length, int32_t target) {
  if (!chain || !p || length <= 0 || start < 0) return 0;
  const Layout l = LayoutOf(p);
  if (l.channels == 0) return 0;
  // The sum is made in 64 bits, as target + length could overflow 32.
  if (int64_t{target} + length > p->pi_Size && !SetProjektSize(p, int64_t{target} + length)) return 0;
  const bool copy = target != start;
  if (chain->pc_PlugIns.empty()) {
    // Nothing to run: a copy takes the stretch as it is.
    if (!copy) return 1;
    return CopyProjektSamples(p, p, start, length, target, 0) ? 1 : 0;
  }
  // The rebuild comes before the latency is asked for, so that the answer is that of the instances
  // which will run.
  RebuildChainIfNeeded(chain, p->pi_Rate, l.channels);
  ResetChain(chain);
  StartLongAction();
  // Rounded up: 1100 frames in blocks of 512 would make 3, and progress runs from 0 to 2.
  const int64_t blocks = (int64_t{length} + ChainLatency(chain) + lv2::kMaxBlock - 1) / lv2::kMaxBlock;
  StartProgress(0, static_cast<int32_t>(blocks - 1), kCalculatingText);
  int done = 0;
  switch (l.track[0]->si_BytesPerSample) {
    case 1: done = Run<int8_t>(chain, l, start, length, target); break;
    case 2: done = Run<int16_t>(chain, l, start, length, target); break;
    case 4: done = Run<float>(chain, l, start, length, target); break;
    default: break;
  }
  EndProgress();
  EndLongAction();
  // Done after a failed or aborted run too, because part of the project may have changed by then.
  RefreshProjektOverview(p, 1);
  RedrawProjekt(p);
  UpdateVIPsOfProjekt(p, 0);
  UpdateHDProjektFile(p);
  return done;
}

}  // namespace plugins
