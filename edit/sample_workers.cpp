/*
 * Changes or measures one track's stored values in place through paged sample pointers. The
 * exported workers pick a template instance by the track's value width. Operations that touch each
 * value once share a forward walk that handles opening, progress, abort and closing, and they
 * supply just the arithmetic for a run. Reversing, halving and doubling need two pointers on the
 * same track, so they have loops of their own, whose direction keeps values from being overwritten
 * before they are read. An abort leaves the part already processed changed and does not count as a
 * failure in the result.
 */
#include "edit/sample_workers.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "shell/long_action.h"

namespace {

constexpr const char* kProc = "PROC";

// Every type that is not one byte wide is taken as 16 bits, which holds because ByWidth hands out
// int8_t and int16_t alone.
template <typename T>
constexpr int32_t kTypeMin = sizeof(T) == 1 ? -128 : -32768;
template <typename T>
constexpr int32_t kTypeMax = sizeof(T) == 1 ? 127 : 32767;

// Calls work.template operator()<T>() with T the track's value type; 0 for
// widths the operations do not take.
template <typename Work>
int ByWidth(const SampleInfo* s, Work&& work) {
  switch (s->si_BytesPerSample) {
    case 1: return work.template operator()<int8_t>();
    case 2: return work.template operator()<int16_t>();
    default: return 0;
  }
}

// The span cut to the sample's length; false when nothing is left.
bool Clamp(const SampleInfo* s, int32_t& position, int32_t& count) {
  if (position < 0 || s->si_Length <= 0) return false;
  // The subtraction is done in 64 bits. With length 1000, position 900 and count 300, 100 values
  // are left; a position past the end gives a negative count and so false.
  count = std::min<int64_t>(count, int64_t{s->si_Length} - position);
  return count > 0;
}

// A pointer of the sample's width; the progress runs over [from, to).
VPointer* Open(SampleInfo* s, int32_t at, uint32_t mode, int32_t from, int32_t to, int textId) {
  VPointer* vp = CreateVPointer(s, at, mode, s->si_BytesPerSample, kProc, __LINE__, 0);
  if (vp && textId) StartPointerProgress(vp, from, to, textId);
  return vp;
}

// Frees the pointer; whether it got every page it walked.
bool Close(VPointer* vp, bool progress) {
  if (progress) EndPointerProgress();
  // The failure count has to be read before the pointer is freed.
  const bool whole = vp->vp_Failures == 0;
  FreeVPointer(vp, kProc, __LINE__);
  return whole;
}

// The walk of one pointer over a span, run by run: run(T* data, n, done)
// gets each run in turn (done: values of the span before it).
template <typename T, typename Run>
int WalkRuns(SampleInfo* s, int32_t position, int32_t count, uint32_t mode, int textId, Run&& run) {
  // An empty span counts as done, so it gives 1 and no pointer is opened.
  if (!Clamp(s, position, count)) return 1;
  VPointer* vp = Open(s, position, mode, position, position + count, textId);
  if (!vp) return 0;
  // The abort is looked at after each run: a run once begun is done whole.
  for (int32_t done = 0; done < count;) {
    const int32_t n = std::min(count - done, PointerRun(vp));
    // The run is worked on before the pointer advances, because advancing may leave the block the
    // data pointer refers to.
    run(PointerData<T>(vp), n, done);
    PointerAdvance(vp, n);
    done += n;
    if (!KeepGoing()) break;
  }
  return Close(vp, textId != 0) ? 1 : 0;
}

// Values from the cursor back to the start of its block (at least 1).
int32_t BackRun(const VPointer* vp) {
  // The value under the cursor counts too: with 16-bit values and the cursor 6 bytes into the
  // block, 4 values can be taken.
  return static_cast<int32_t>((vp->vp_Cursor - vp->vp_BlockStart) / vp->vp_BytesPerSample) + 1;
}
// Steps back over n values (n <= BackRun): the cursor then stands on the
// value before them, in the previous block when this one is used up.
void BackAdvance(VPointer* vp, int32_t n) {
  // Strictly less, since n equal to BackRun would put the cursor in front of the block; that case
  // goes through PrevPage, which leaves it on the previous block's last value.
  if (n < BackRun(vp)) {
    vp->vp_Cursor -= static_cast<intptr_t>(n) * vp->vp_BytesPerSample;
    return;
  }
  vp->vp_Cursor = vp->vp_BlockStart;
  PrevPage(vp);
}

// An overview level is walked as a single channel whatever si_Channels says, and a channel count
// of 0 is taken as 1, so callers can divide by the result.
int Channels(const SampleInfo* s) { return s->si_OverviewLevel == 0 ? std::max(s->si_Channels, 1) : 1; }

constexpr uint32_t kReadWrite = VP_READ | VP_WRITE;

int ScaleSpan(SampleInfo* s, int32_t position, int32_t count, int direction, int textId) {
  const int32_t lo = s->si_Min, hi = s->si_Max;
  return ByWidth(s, [&]<typename T>() {
    return WalkRuns<T>(s, position, count, kReadWrite, textId, [&](T* v, int32_t n, int32_t) {
      if (direction > 0) {
        // The product is formed as int, so it cannot wrap before the clamp: 20000 becomes 40000
        // and then hi.
        for (int32_t i = 0; i < n; ++i) v[i] = static_cast<T>(std::clamp<int32_t>(v[i] * 2, lo, hi));
      } else {
        for (int32_t i = 0; i < n; ++i) v[i] = static_cast<T>(v[i] >> 1);
      }
    });
  });
}

int ReverseSpan(SampleInfo* s, int32_t position, int32_t count, int textId) {
  const int ch = Channels(s);
  if (!Clamp(s, position, count)) return 1;
  // With an odd number of frames the middle one stays where it is: 10 stereo values are 5 frames,
  // giving 2 pairs.
  int32_t pairs = count / ch / 2;
  if (pairs <= 0) return 1;
  return ByWidth(s, [&]<typename T>() {
    VPointer* a = Open(s, position, kReadWrite, position, position + pairs * ch, textId);
    if (!a) return 0;
    // b starts on the first value of the last whole frame. For position 0, count 11 and 2 channels
    // that is 10 - 2 = 8, and the odd value at 10 is left alone.
    VPointer* b = CreateVPointer(s, position + count / ch * ch - ch, kReadWrite, sizeof(T), kProc, __LINE__, 0);
    if (!b) {
      Close(a, textId != 0);
      return 0;
    }
    while (pairs > 0) {
      // Blocks hold whole frames, so a run never splits one.
      const int32_t forward = PointerRun(a) / ch;
      // b stands on the first value of a frame.
      const int32_t backward = (BackRun(b) - 1) / ch + 1;
      // A batch must fit in both blocks. For stereo with b at value 6 of its block, BackRun is 7
      // and backward is (7 - 1) / 2 + 1 = 4 frames, those at 6, 4, 2 and 0.
      const int32_t n = std::min({pairs, forward, backward});
      T* front = PointerData<T>(a);
      T* back = PointerData<T>(b);
      for (int32_t k = 0; k < n; ++k)
        for (int c = 0; c < ch; ++c) std::swap(front[k * ch + c], back[c - k * ch]);
      PointerAdvance(a, n * ch);
      pairs -= n;
      // Leaving here spares b a step it no longer needs. After an abort the outer frames are
      // swapped and the middle keeps its old order.
      if (pairs == 0 || !KeepGoing()) break;
      if (n < backward) {
        b->vp_Cursor -= static_cast<intptr_t>(n) * ch * sizeof(T);
      } else {
        b->vp_Cursor = b->vp_BlockStart;
        PrevPage(b);
        // PrevPage leaves b on the last value of the block; going back ch - 1 values restores the
        // rule that b stands on the first value of a frame.
        b->vp_Cursor -= static_cast<intptr_t>(ch - 1) * sizeof(T);
      }
    }
    const bool whole = b->vp_Failures == 0;
    FreeVPointer(b, kProc, __LINE__);
    // Close comes first in the expression so that a is freed even when b had failures.
    return Close(a, textId != 0) && whole ? 1 : 0;
  });
}

int HalveSpan(SampleInfo* s, int32_t frames, int textId) {
  const int ch = Channels(s);
  frames = std::min(frames, s->si_Length / ch);
  // An odd last frame has no partner and is not averaged in: 7 frames give 3.
  int32_t pairs = frames / 2;
  if (pairs <= 0) return 1;
  return ByWidth(s, [&]<typename T>() {
    VPointer* rd = Open(s, 0, VP_READ, 0, pairs * ch, textId);
    if (!rd) return 0;
    VPointer* wr = CreateVPointer(s, 0, kReadWrite, sizeof(T), kProc, __LINE__, 0);
    if (!wr) {
      Close(rd, textId != 0);
      return 0;
    }
    while (pairs > 0) {
      const int32_t n = std::min({pairs, PointerRun(rd) / (2 * ch), PointerRun(wr) / ch});
      const T* r = PointerData<T>(rd);
      T* w = PointerData<T>(wr);
      // Frame k is written after frames 2k and 2k + 1 were read, so the writer never reaches
      // unread data. The sum is an int and the division truncates toward zero: -3 and 0 give -1.
      for (int32_t k = 0; k < n; ++k)
        for (int c = 0; c < ch; ++c)
          w[k * ch + c] = static_cast<T>((r[2 * k * ch + c] + r[(2 * k + 1) * ch + c]) / 2);
      PointerAdvance(rd, 2 * n * ch);
      PointerAdvance(wr, n * ch);
      pairs -= n;
      if (!KeepGoing()) break;
    }
    const bool whole = wr->vp_Failures == 0;
    FreeVPointer(wr, kProc, __LINE__);
    return Close(rd, textId != 0) && whole ? 1 : 0;
  });
}

int DoubleSpan(SampleInfo* s, int32_t frames, int textId) {
  const int ch = Channels(s);
  // The doubled length is checked in 64 bits before anything is written; a track too short for it
  // gives 0, no frames give 1.
  if (frames <= 0 || int64_t{frames} * 2 * ch > s->si_Length) return frames <= 0 ? 1 : 0;
  return ByWidth(s, [&]<typename T>() {
    const int32_t oldEnd = frames * ch;
    VPointer* rd = Open(s, oldEnd - 1, VP_READ, 2 * oldEnd, 0, textId);
    if (!rd) return 0;
    // Writing starts at the far end because going forwards would overwrite frames not yet read.
    VPointer* wr = CreateVPointer(s, 2 * oldEnd - 1, kReadWrite, sizeof(T), kProc, __LINE__, 0);
    if (!wr) {
      Close(rd, textId != 0);
      return 0;
    }
    // Frame k, read backwards; the frame before it is read ahead.
    int32_t cur[2], prev[2];
    auto readFrame = [&](int32_t* f) {
      for (int c = ch - 1; c >= 0; --c) {
        f[c] = *PointerData<T>(rd);
        BackAdvance(rd, 1);
      }
    };
    auto writeFrame = [&](const int32_t* f) {
      for (int c = ch - 1; c >= 0; --c) {
        *PointerData<T>(wr) = static_cast<T>(f[c]);
        BackAdvance(wr, 1);
      }
    };
    readFrame(cur);
    // Frames 10, 20 become 10, 10, 15, 20: k = 1 writes 20 and then the average 15, k = 0 writes
    // 10 twice.
    for (int32_t k = frames - 1; k >= 0; --k) {
      // A page of frames between two looks at the abort.
      if (k < frames - 1 && (k & 4095) == 0 && !KeepGoing()) break;
      if (k > 0) {
        readFrame(prev);
      } else {
        for (int c = 0; c < ch; ++c) prev[c] = cur[c];
      }
      // The original frame goes out before the average because the writer moves backwards: it
      // lands on 2k + 1, the average on 2k.
      writeFrame(cur);
      int32_t mid[2];
      for (int c = 0; c < ch; ++c) mid[c] = (prev[c] + cur[c]) / 2;
      writeFrame(mid);
      for (int c = 0; c < ch; ++c) cur[c] = prev[c];
    }
    const bool whole = wr->vp_Failures == 0;
    FreeVPointer(wr, kProc, __LINE__);
    return Close(rd, textId != 0) && whole ? 1 : 0;
  });
}

}  // namespace

int ScaleTrackByTwo(SampleInfo* t, int32_t position, int32_t count, int direction, int, int) {
  return ScaleSpan(t, position, count, direction, 61327);
}

int InvertTrackValues(SampleInfo* t, int32_t position, int32_t count, int first, int step, int, int) {
  const int32_t lo = t->si_Min, hi = t->si_Max;
  return ByWidth(t, [&]<typename T>() {
    return WalkRuns<T>(t, position, count, kReadWrite, 61328,
                       [&](T* v, int32_t n, int32_t done) {
                         // A run may begin at an odd offset, so the first index is worked out anew
                         // from done. With first 0 and done 3, -3 % 2 is -1, and adding 2 gives
                         // index 1, value 4 of the span.
                         int32_t i = step == 1 ? 0 : ((first - done) % 2 + 2) % 2;
                         for (; i < n; i += step) {
                           const int32_t x = v[i];
                           v[i] = static_cast<T>(x == lo ? hi : std::clamp<int32_t>(-x, lo, hi));
                         }
                       });
  });
}

int ReverseTrack(SampleInfo* t, int32_t position, int32_t count, int, int) {
  return ReverseSpan(t, position, count, 61329);
}

int DifferentiateTrack(SampleInfo* t, int32_t position, int32_t count, int, int) {
  if (t->si_BytesPerSample != 2) return 1;
  if (!Clamp(t, position, count)) return 1;
  const int32_t lo = t->si_Min, hi = t->si_Max;
  // Kept outside the callback so that the difference carries on across run borders.
  int32_t previous = 0;
  bool started = false;
  return WalkRuns<int16_t>(t, position, count, kReadWrite, 61327, [&](int16_t* v, int32_t n, int32_t) {
    if (!started) {
      previous = v[0];
      started = true;
    }
    for (int32_t i = 0; i < n; ++i) {
      // The original value is saved before it is overwritten, as the next difference needs it:
      // 100, 130, 90 give 0, 30, -40.
      const int32_t x = v[i];
      v[i] = static_cast<int16_t>(std::clamp(x - previous, lo, hi));
      previous = x;
    }
  });
}

int EchoTrack(SampleInfo* t, int32_t position, int32_t count, int32_t delayFrames, int32_t decay, int,
              int) {
  // The span is cut here already because the delay is compared with the count that is really left.
  if (!Clamp(t, position, count)) return 1;
  const int64_t d = int64_t{delayFrames} * Channels(t);
  if (d <= 0 || d >= count) return 1;
  const int32_t lo = t->si_Min, hi = t->si_Max;
  // The last d values of the result (at first the unechoed start of the
  // span): what a pointer trailing the write position by d values would
  // read, without a second pointer.
  std::vector<int32_t> ring(static_cast<size_t>(d));
  size_t at = 0;
  return ByWidth(t, [&]<typename T>() {
    return WalkRuns<T>(t, position, count, kReadWrite, 61332, [&](T* v, int32_t n, int32_t done) {
      for (int32_t i = 0; i < n; ++i) {
        if (done + i < d) {
          ring[at] = v[i];
        } else {
          // With d = 2 and decay 50, the values 100, 0, 0, 0, 0 become 100, 0, 50, 0, 25.
          const int64_t y = int64_t{decay} * ring[at] / 100 + v[i];
          v[i] = static_cast<T>(std::clamp<int64_t>(y, lo, hi));
          // The clipped result goes into the ring, so later echoes build on what the track now
          // holds.
          ring[at] = v[i];
        }
        if (++at == ring.size()) at = 0;
      }
    });
  });
}

int HalveTrack(SampleInfo* t, int32_t frames, int, int) {
  return HalveSpan(t, frames, 61330);
}

int DoubleTrack(SampleInfo* t, int32_t frames, int, int) {
  return DoubleSpan(t, frames, 61331);
}

double ComputeChannelMean(SampleInfo* t, int32_t position, int32_t count, int first, int step, int, int) {
  double sum = 0;
  int64_t values = 0;
  // The walk's result is not looked at: after an abort the mean covers the values seen so far.
  ByWidth(t, [&]<typename T>() {
    return WalkRuns<T>(t, position, count, VP_READ, 267, [&](T* v, int32_t n, int32_t done) {
      for (int32_t i = step == 1 ? 0 : ((first - done) % 2 + 2) % 2; i < n; i += step) {
        sum += v[i];
        ++values;
      }
    });
  });
  return values ? sum / static_cast<double>(values) : 0.0;
}

int AddOffsetToChannel(SampleInfo* t, int32_t position, int32_t count, int first, int step, int32_t offset,
                       int, int) {
  return ByWidth(t, [&]<typename T>() {
    return WalkRuns<T>(t, position, count, kReadWrite, 266, [&](T* v, int32_t n, int32_t done) {
      for (int32_t i = step == 1 ? 0 : ((first - done) % 2 + 2) % 2; i < n; i += step)
        v[i] = static_cast<T>(std::clamp<int32_t>(v[i] + offset, kTypeMin<T>, kTypeMax<T>));
    });
  });
}

// Starts the progress only; unlike the workers that end in Close, it neither ends the progress nor
// frees the pointer.
void AttachFadeProgress(VPointer* vp, int32_t start, int32_t count, int, int) {
  StartPointerProgress(vp, start, start + count, 61324);
}
