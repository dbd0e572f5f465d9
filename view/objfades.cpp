/*
 * Two helpers for the objects of a track's list. One derives each object's effective end and fades
 * from its neighbours and stores them in the object. The other cuts a looped object's visible
 * stretch into runs of source samples and passes them to a callback, changing nothing itself.
 */
#include "view/objfades.h"

#include <algorithm>

#include "model/base/pools.h"
#include "model/store/sample.h"

void CalcObjectFades(ProjektInfo*, SampleInfo* track) {
  if (!track) return;
  PlayListEntry* next = nullptr;
  // Backwards, because a crossfade reads the follower's ple_EffFadeIn, which must already be
  // computed in this pass.
  for (auto* e = LastEntry<PlayListEntry>(&track->si_Objects.list); e; next = e, e = PrevEntry(e)) {
    // Sums run in 64 bits: positions near the end of the time line plus a
    // long fade pass 32 bits.
    int64_t end = e->ple_EndPosition, fadeOut = e->ple_FadeOut;
    if (next && e->ple_EndPosition > next->ple_Position) {
      if (next->ple_Flags & PLE_CROSSFADE) {
        // Both fades cover one stretch: a follower at 900 with an effective fade-in of 50 gives
        // end 950 and fade-out 50.
        fadeOut = next->ple_EffFadeIn;
        end = static_cast<int64_t>(next->ple_Position) + fadeOut;
      } else {
        // The fade-out keeps its start and loses what the follower covers. With end 1000, fade-out
        // 300 and a follower at 900, it starts at 700 and lasts 200; a follower at 600 leaves 0.
        const int64_t fadeStart = static_cast<int64_t>(e->ple_EndPosition) - e->ple_FadeOut;
        end = next->ple_Position;
        fadeOut = fadeStart < next->ple_Position ? next->ple_Position - fadeStart : 0;
      }
    }
    int64_t fadeIn = std::min<int64_t>(end - fadeOut - e->ple_Position, e->ple_FadeIn);
    PlayListEntry* prev = PrevEntry(e);
    // Limits the fade-in to the overlap with the previous object, whose own turn comes next and
    // takes this value as its fade-out.
    if ((e->ple_Flags & PLE_CROSSFADE) && prev && prev->ple_EndPosition > e->ple_Position)
      fadeIn = std::min<int64_t>(static_cast<int64_t>(prev->ple_EndPosition) - e->ple_Position, fadeIn);
    e->ple_EffEnd = static_cast<int32_t>(end);
    e->ple_EffFadeOut = static_cast<int32_t>(fadeOut);
    e->ple_EffFadeIn = static_cast<int32_t>(fadeIn);
  }
}

void ForEachLoopPiece(const PlayListEntry* e, int64_t sectionStart, int64_t sectionEnd, int64_t visibleEnd,
                      const std::function<void(int64_t, int64_t, int64_t)>& piece) {
  const int64_t loopStart = e->ple_LoopStart, L = static_cast<int64_t>(e->ple_LoopEnd) - loopStart;
  if (L <= 0) return;
  const int64_t pos = e->ple_Position;
  const int64_t left = std::max(sectionStart, pos);
  // Source position at the left edge. With start sample 50, loop 100 to 200 and 250 visible from
  // position 0, the pieces are 50-100 at 0, then 100-200 at 50 and at 150.
  const int64_t S = e->ple_StartSample + left - pos;
  int64_t remaining = std::min(visibleEnd, sectionEnd) - left;
  int64_t at = left, from, to;
  if (S < loopStart) {
    from = S;
    to = std::min(S + remaining, loopStart);
  } else {
    // Truncating division, as the source position before the loop would give.
    from = loopStart + (S - loopStart) % L;
    to = std::min(from + remaining, static_cast<int64_t>(e->ple_LoopEnd));
  }
  // A section that begins at or past the visible end leaves nothing remaining, so no piece is
  // reported.
  while (remaining > 0 && to > from) {
    piece(at, from, to);
    at += to - from;
    remaining -= to - from;
    from = loopStart;
    to = from + std::min(L, remaining);
  }
}
