/*
 * Runs the shared engine's bands as a cascade over sample data, either from track to track for the
 * finished effect or into a 16-bit buffer for the real-time test. ApplyEQ walks a project's tracks
 * and SendOneBufferEQ fills play buffers; both go through ProcessEQ, which loads the coefficients
 * and picks the sample type. Filter histories live in the engine's work bands, so ApplyEQ clears
 * them for each track, while the test clears them once at its start and carries them from buffer
 * to buffer.
 */
#include "effects/eq_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "edit/objects.h"
#include "effects/eq.h"
#include "effects/store_value.h"
#include "engine/playunit.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/services/views.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "shell/document.h"
#include "shell/long_action.h"

namespace {

constexpr const char* kFile = "EQ";
constexpr int kProgressText = 61313;

// The band law on one value of one channel.
inline float Band(EQWorkBand& b, int ch, float x) {
  // The all-pass output y equals the input far from the centre and is its negative at the centre,
  // so the gains there are 2k and 2k1. For +20 dB, k is 1/11 and k1 is 10/11, a ratio of 10; at 0
  // dB both are 0.5 and y cancels out.
  const float xp = x * b.norm;
  const float y = b.d * (xp - b.y2[ch]) + b.dc * (b.x1[ch] - b.y1[ch]) + b.x2[ch];
  b.x2[ch] = b.x1[ch];
  b.x1[ch] = xp;
  b.y2[ch] = b.y1[ch];
  // Tiny outputs become exact zeros, so a dying tail ends instead of feeding back ever smaller
  // numbers.
  b.y1[ch] = std::fabs(y) <= 0.001f ? 0.0f : y;
  return b.k1 * (xp - y) + b.k * (xp + y);
}

// The cascade of N bands over n values, the channel of the first value
// `phase`, states held in locals for the run (N fixed, so they stay in
// registers).
template <int N, typename S, typename Store>
void Cascade(EQWorkBand* bands, int channels, int& phase, const S* in, int32_t n, float v, bool bypass, Store&& store) {
  EQWorkBand b[N];
  for (int i = 0; i < N; ++i) b[i] = bands[i];
  int32_t j = 0;
  const auto one = [&](int ch) {
    const float x = static_cast<float>(in[j]);
    float y = x;
    for (int i = 0; i < N; ++i) y = Band(b[i], ch, y);
    // The bands run under bypass too, which keeps their histories current for when it is switched
    // off.
    store(j, v * (bypass ? x : y));
    ++j;
  };
  // Runs may end in the middle of a stereo frame. Five values from phase 0 go to channels 0 1 0 1
  // 0 and leave phase 1, so the next run starts with channel 1.
  if (channels == 2) {
    if (phase == 1 && j < n) {
      one(1);
      phase = 0;
    }
    while (j + 1 < n) {
      one(0);
      one(1);
    }
    if (j < n) {
      one(0);
      phase = 1;
    }
  } else {
    while (j < n) one(0);
  }
  // Without this the next run would start from old histories and the signal would jump at the
  // seam.
  for (int i = 0; i < N; ++i) bands[i] = b[i];
}

// Turns the run-time band count into the fixed N of Cascade. Both callers deal with a count of 0
// or less themselves, so the default stands for the full table of five.
template <typename S, typename Store>
void CascadeAny(int count, EQWorkBand* bands, int channels, int& phase, const S* in, int32_t n, float v, bool bypass,
                Store&& store) {
  switch (count) {
    case 1: return Cascade<1>(bands, channels, phase, in, n, v, bypass, store);
    case 2: return Cascade<2>(bands, channels, phase, in, n, v, bypass, store);
    case 3: return Cascade<3>(bands, channels, phase, in, n, v, bypass, store);
    case 4: return Cascade<4>(bands, channels, phase, in, n, v, bypass, store);
    default: return Cascade<5>(bands, channels, phase, in, n, v, bypass, store);
  }
}

// Produces up to readCount values from value address readPos. Returns -1 when no pointer can be
// had, otherwise 1, even if the track ends early or nothing is left; values beyond the track's end
// are not written.
template <typename S>
int IntoBuffer(SampleInfo* src, int16_t* out, float v, float lo, float hi) {
  EQEngine& e = TheEQEngine;
  if (e.readPos < 0) return 1;
  const int32_t count = static_cast<int32_t>(std::min<int64_t>(e.readCount, int64_t{src->si_Length} - e.readPos));
  if (count <= 0) return 1;
  const int channels = std::max(src->si_Channels, 1);
  const bool bypass = e.bypass != 0;
  // With no bands only the volume applies, and the input is cut to a whole number before scaling:
  // 1000.9 at a factor of 1/256 gives 1000, then 3.9, then 3.
  if (e.bandCount <= 0) {
    VPointer* in = CreateVPointer(src, e.readPos, VP_READ, src->si_BytesPerSample, kFile, __LINE__, 0);
    if (!in) return -1;
    for (int32_t done = 0; done < count;) {
      const int32_t n = std::min(count - done, PointerRun(in));
      const S* d = PointerData<S>(in);
      for (int32_t i = 0; i < n; ++i) {
        const float x = std::trunc(static_cast<float>(d[i]));
        out[done + i] = static_cast<int16_t>(std::clamp(std::trunc(x * v), lo, hi));
      }
      PointerAdvance(in, n);
      done += n;
    }
    FreeVPointer(in, kFile, __LINE__);
    return 1;
  }
  VPointer* in = CreateVPointer(src, e.readPos, VP_READ, src->si_BytesPerSample, kFile, __LINE__, 0);
  if (!in) return -1;
  // An odd value address in a stereo track belongs to channel 1.
  int phase = (e.readPos % channels) == 1 ? 1 : 0;
  for (int32_t done = 0; done < count;) {
    const int32_t n = std::min(count - done, PointerRun(in));
    int16_t* o = out + done;
    CascadeAny(e.bandCount, e.work, channels, phase, PointerData<S>(in), n, v, bypass,
               [o, lo, hi](int32_t j, float y) { o[j] = static_cast<int16_t>(std::clamp(y, lo, hi)); });
    PointerAdvance(in, n);
    done += n;
  }
  FreeVPointer(in, kFile, __LINE__);
  return 1;
}

// Returns 1 when done or when there is nothing to do, 0 when the user stopped it and -1 on
// failure. The span is cut to what both tracks hold, and values processed before a stop stay
// written.
template <typename S>
int IntoTrack(SampleInfo* src, SampleInfo* dst, int32_t start, int32_t end, int32_t destination, float v) {
  EQEngine& e = TheEQEngine;
  if (e.bandCount <= 0) return 1;
  if (dst->si_BytesPerSample != src->si_BytesPerSample) return 1;
  start = std::max(start, 0);
  int64_t count = int64_t{std::min(end, src->si_Length)} - start;
  count = std::min<int64_t>(count, int64_t{dst->si_Length} - destination);
  if (count <= 0 || destination < 0) return 1;
  const bool inPlace = src == dst && start == destination;
  VPointer* out = CreateVPointer(dst, destination, VP_READ | VP_WRITE, dst->si_BytesPerSample, kFile, __LINE__, 0);
  // A null out makes in null as well, so the test below covers both. In place, one pointer reads
  // and writes, and it must be advanced and freed only once.
  VPointer* in = !out || inPlace ? out
                                 : CreateVPointer(src, start, VP_READ, src->si_BytesPerSample, kFile, __LINE__, 0);
  if (!out || !in) {
    if (out) FreeVPointer(out, kFile, __LINE__);
    return -1;
  }
  StartPointerProgress(out, destination, static_cast<int32_t>(destination + count), kProgressText);
  const int channels = std::max(src->si_Channels, 1);
  const bool bypass = e.bypass != 0;
  int phase = 0;
  int result = 1;
  for (int64_t left = count; left > 0;) {
    // The two pointers can sit at different places in their blocks, so the shorter run decides:
    // 3000 values to read and 1000 to write give a step of 1000.
    const int32_t n = static_cast<int32_t>(std::min<int64_t>({left, PointerRun(in), PointerRun(out)}));
    S* o = PointerData<S>(out);
    CascadeAny(e.bandCount, e.work, channels, phase, PointerData<S>(in), n, v, bypass,
               [o](int32_t j, float y) { o[j] = effects::StoreValue<S>(y); });
    if (!inPlace) PointerAdvance(in, n);
    PointerAdvance(out, n);
    left -= n;
    // Asks about a stop only when at least a full block lies ahead in the output, not after every
    // short step.
    if (left > 0 && PointerRun(out) * out->vp_BytesPerSample >= kBlockSize && !KeepGoing()) {
      result = 0;
      break;
    }
  }
  EndPointerProgress();
  // The failure counts have to be read before the pointers are freed, and a failure outranks a
  // stop.
  if (out->vp_Failures || (!inPlace && in->vp_Failures)) result = -1;
  if (!inPlace) FreeVPointer(in, kFile, __LINE__);
  FreeVPointer(out, kFile, __LINE__);
  return result;
}

// Where the real-time test is reading; position wraps within [left, right).
struct TestReading {
  ProjektInfo* projekt = nullptr;
  int32_t left = 0, right = 0, position = 0;  // frames
};
TestReading gTest;
void ResetTest() { gTest = TestReading{}; }
const bool kRegistered = RegisterStateReset(&ResetTest);

// The range may be stored either way round, and an empty one means the whole track. In a track of
// 1000 frames, 1200 and 300 become 300 to 1000.
void TestSpan(ProjektInfo* p, SampleInfo* t, int32_t& l, int32_t& r) {
  const int ch = std::max(t->si_Channels, 1);
  const int32_t frames = t->si_Length / ch;
  l = std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  r = std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  if (l == r) l = 0, r = frames;
  l = std::clamp(l, 0, frames);
  r = std::clamp(r, 0, frames);
}

}  // namespace

int ProcessEQ(SampleInfo* src, SampleInfo* dst, int32_t start, int32_t end, int32_t destination, int index,
              int count, int16_t* outBuffer, int reset) {
  (void)index;
  (void)count;
  if (!src) return 1;
  EQEngine& e = TheEQEngine;
  float v = e.bypass ? 1.0f : e.volumeFactor;
  float lo = static_cast<float>(src->si_Min), hi = static_cast<float>(src->si_Max);
  // Four-byte samples are brought down to the 16-bit buffer by 1/256, so 2560000 comes out as
  // 10000, with limits to match.
  if (src->si_BytesPerSample == 4 && outBuffer) {
    lo = -32768.0f;
    hi = 32767.0f;
    v *= 1.0f / 256.0f;
  }
  // Loading the coefficients on every call lets changed settings take hold at the next buffer;
  // with reset 0 the histories continue.
  PrepareEQ(reset);
  switch (src->si_BytesPerSample) {
    case 1:
      return outBuffer ? IntoBuffer<int8_t>(src, outBuffer, v, lo, hi)
                       : (dst ? IntoTrack<int8_t>(src, dst, start, end, destination, v) : 1);
    case 2:
      return outBuffer ? IntoBuffer<int16_t>(src, outBuffer, v, lo, hi)
                       : (dst ? IntoTrack<int16_t>(src, dst, start, end, destination, v) : 1);
    case 4:
      return outBuffer ? IntoBuffer<float>(src, outBuffer, v, lo, hi)
                       : (dst ? IntoTrack<float>(src, dst, start, end, destination, v) : 1);
    default: return 1;
  }
}

int ProcessEQBuffer(SampleInfo* src, SampleInfo* dst, int32_t start, int32_t end, int32_t destination, int index,
                    int count, int16_t* outBuffer, int reset) {
  return ProcessEQ(src, dst, start, end, destination, index, count, outBuffer, reset);
}

// Positions are frames here and become values per track: frame 1000 of a stereo track is value
// 2000. Stops at the first track that is not completed and returns 1 only for a whole run.
int ApplyEQ(ProjektInfo* source, ProjektInfo* destination, int32_t start, int32_t end, int32_t dest) {
  if (!source || !destination) return 0;
  if (!Check16BitProjekt(source) || !CheckWritable(source)) return 0;
  if (end < start) std::swap(start, end);
  StartLongAction();
  const int tracks = TrackCount(source);
  bool whole = true;
  int i = 0;
  for (SampleInfo* s = GetTrack(source, 0); s && whole && ContinueAction; s = NextEntry(s), ++i) {
    SampleInfo* d = GetTrack(destination, i);
    if (!d) break;
    const int32_t c = std::max(s->si_Channels, 1);
    whole = ProcessEQ(s, d, start * c, end * c, dest * c, i, tracks, nullptr, 1) == 1;
  }
  whole = whole && ContinueAction;
  // Done after a stopped run too, since part of the data may already have changed.
  RefreshProjektOverview(destination, 1);
  EndLongAction();
  RedrawProjekt(destination);
  UpdateVIPsOfProjekt(destination, 0);
  UpdateHDProjektFile(destination);
  return whole ? 1 : 0;
}

void BeginEQTest(ProjektInfo* p) {
  gTest = TestReading{};
  SampleInfo* t = p ? GetTrack(p, 0) : nullptr;
  if (!t) return;
  gTest.projekt = p;
  TestSpan(p, t, gTest.left, gTest.right);
  gTest.position = gTest.left;
  // Starts the test from silent filters, so nothing of an earlier signal rings on.
  PrepareEQ(1);
}

// Fills one play buffer, repeating the span as often as needed. With a span of 100 frames, a
// stereo buffer of 512 values takes 100, 100 and 56 frames, and the next buffer goes on from frame
// 56 of the span.
void SendOneBufferEQ(PlayUnit* unit) {
  if (!unit || unit->pu_RingIndex < 0 || unit->pu_RingIndex >= unit->pu_BufferCount) return;
  int16_t* out = unit->pu_Buffers[unit->pu_RingIndex];
  const int32_t values = unit->pu_BufferBytes / 2;
  ProjektInfo* p = unit->pu_Projekt;
  SampleInfo* t = p ? GetTrack(p, 0) : nullptr;
  if (!out) return;
  if (!t || t->si_Length <= 0) {
    std::memset(out, 0, static_cast<size_t>(values) * 2);
    return;
  }
  if (gTest.projekt != p) BeginEQTest(p);
  const int ch = std::max(t->si_Channels, 1);
  if (gTest.right <= gTest.left) {
    std::memset(out, 0, static_cast<size_t>(values) * 2);
    return;
  }
  EQEngine& e = TheEQEngine;
  int32_t done = 0;
  while (done + ch <= values) {
    // Also brings a position outside the span back to its start, which keeps the frame count below
    // at 1 or more.
    if (gTest.position >= gTest.right || gTest.position < gTest.left) gTest.position = gTest.left;
    const int32_t frames = std::min((values - done) / ch, gTest.right - gTest.position);
    e.readPos = gTest.position * ch;
    e.readCount = frames * ch;
    if (ProcessEQ(t, nullptr, 0, 0, 0, 0, 1, out + done, 0) < 0) break;
    done += frames * ch;
    gTest.position += frames;
  }
  // Silences what a failed read or an incomplete last frame leaves over.
  if (done < values) std::memset(out + done, 0, static_cast<size_t>(values - done) * 2);
}
