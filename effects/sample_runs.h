#pragma once
// The walk of the effects' sample loops: one or two sample pointers stepped
// run by run (the values that lie contiguously in a page), so each loop is a
// plain loop over an array and the data is never held whole. The abort is
// looked at after each run, but only while a long action runs: outside one
// nobody can abort, and ContinueAction still holds whatever the last action
// (or its abort) left there. ui thread.
#include <algorithm>
#include <cstdint>

#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "shell/long_action.h"

namespace effects {

constexpr uint32_t kReadWrite = VP_READ | VP_WRITE;

// Calls work.template operator()<T>() with T the value type of the width
// (int8_t, int16_t or float); fallback for any other width.
template <typename Work>
auto ByWidth(int bytesPerSample, Work&& work, decltype(work.template operator()<int16_t>()) fallback) {
  switch (bytesPerSample) {
    case 1: return work.template operator()<int8_t>();
    case 2: return work.template operator()<int16_t>();
    case 4: return work.template operator()<float>();
    default: return fallback;
  }
}

// What a walk ended with.
enum class Walk { Done, Aborted, Failed };

// Whether a walk may go on to its next run.
inline bool WalkMayGoOn() { return !ActionBusy || KeepGoing(); }

inline Walk Combine(Walk a, Walk b) { return a == Walk::Done ? b : a; }

// One pointer over values [position, position + count) of the sample:
// run(T* data, n, done) for each run. The progress text (0: none) runs over
// the span. Nothing to do: Done.
// A walk that is never cut short (a search whose partial answer would be
// wrong, not merely unfinished) passes abortable = false.
template <typename T, typename Run>
Walk WalkOne(SampleInfo* s, int32_t position, int32_t count, uint32_t mode, int textId, Run&& run,
             bool abortable = true) {
  if (position < 0 || count <= 0 || position >= s->si_Length) return Walk::Done;
  count = static_cast<int32_t>(std::min<int64_t>(count, int64_t{s->si_Length} - position));
  VPointer* vp = CreateVPointer(s, position, mode, s->si_BytesPerSample, "EFX", __LINE__, 0);
  if (!vp) return Walk::Failed;
  if (textId) StartPointerProgress(vp, position, position + count, textId);
  Walk result = Walk::Done;
  for (int32_t done = 0; done < count;) {
    const int32_t n = std::min(count - done, PointerRun(vp));
    run(PointerData<T>(vp), n, done);
    PointerAdvance(vp, n);
    done += n;
    if (done < count && abortable && !WalkMayGoOn()) {
      result = Walk::Aborted;
      break;
    }
  }
  if (vp->vp_Failures) result = Walk::Failed;
  FreeVPointer(vp, "EFX", __LINE__);
  return result;
}

// Two pointers stepped together over count values from a in sample sa and
// from b in sample sb (both of width T): run(A* x, B* y, n, done).
template <typename T, typename Run>
Walk WalkTwo(SampleInfo* sa, int32_t a, uint32_t modeA, SampleInfo* sb, int32_t b, uint32_t modeB, int32_t count,
             int textId, Run&& run) {
  if (a < 0 || b < 0 || count <= 0 || a >= sa->si_Length || b >= sb->si_Length) return Walk::Done;
  count = static_cast<int32_t>(
      std::min<int64_t>({count, int64_t{sa->si_Length} - a, int64_t{sb->si_Length} - b}));
  VPointer* pa = CreateVPointer(sa, a, modeA, sa->si_BytesPerSample, "EFX", __LINE__, 0);
  if (!pa) return Walk::Failed;
  VPointer* pb = CreateVPointer(sb, b, modeB, sb->si_BytesPerSample, "EFX", __LINE__, 0);
  if (!pb) {
    FreeVPointer(pa, "EFX", __LINE__);
    return Walk::Failed;
  }
  if (textId) StartPointerProgress(pa, a, a + count, textId);
  Walk result = Walk::Done;
  for (int32_t done = 0; done < count;) {
    const int32_t n = std::min({count - done, PointerRun(pa), PointerRun(pb)});
    run(PointerData<T>(pa), PointerData<T>(pb), n, done);
    PointerAdvance(pa, n);
    PointerAdvance(pb, n);
    done += n;
    if (done < count && !WalkMayGoOn()) {
      result = Walk::Aborted;
      break;
    }
  }
  if (pa->vp_Failures || pb->vp_Failures) result = Walk::Failed;
  FreeVPointer(pb, "EFX", __LINE__);
  FreeVPointer(pa, "EFX", __LINE__);
  return result;
}

}  // namespace effects
