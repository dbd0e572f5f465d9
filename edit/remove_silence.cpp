/*
 * Finds quiet stretches in the selection and marks them with cursors; the scan only reads the
 * samples. The command turns the selection from frames into values for each track, and the scan
 * walks these in blocks, switching between a quiet and a loud state by each block's peak. A pair
 * is stored when a loud block ends a long enough quiet state, with positions turned back into
 * frames.
 */
#include "edit/remove_silence.h"

#include <algorithm>
#include <cstdlib>

#include "edit/services/sample_dialogs.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/services/views.h"
#include "model/soundfile/convert.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"

namespace {

void MakeCursor(ProjektInfo* p, int32_t position, const char* name) {
  EntryDescriptor d{position, position, 0, 0, name};
  NewCursorEntry(p, &d);
}

}  // namespace

void ScanSilence(ProjektInfo* p, SampleInfo* t, int32_t first, int32_t end, int, int, int32_t threshold,
                 int32_t minLength) {
  if (!t || t->si_Length <= 0 || t->si_BytesPerSample != 2) return;
  end = std::min(end, t->si_Length);
  if (first < 0 || first >= end) return;
  VPointer* vp = CreateShortPointer(t, first, VP_READ, "RemSilen", __LINE__, 0);
  if (!vp) return;
  StartPointerProgress(vp, first, end, 61325);
  const int ch = std::max(t->si_Channels, 1);
  // The first value decides where the scan starts; the blocks begin behind it.
  bool quiet = std::abs(static_cast<int32_t>(ReadSample(vp))) < threshold;
  int32_t start = first;
  for (int32_t at = first + 1; at < end;) {
    const int32_t n = std::min(kSilenceBlock, end - at);
    int32_t peak = 0;
    for (int32_t left = n; left > 0;) {
      // A block may lie in several contiguous pieces, so its peak is gathered over all of them.
      const int32_t run = std::min(left, PointerRun(vp));
      const int16_t* v = PointerData<int16_t>(vp);
      for (int32_t i = 0; i < run; ++i) peak = std::max(peak, std::abs(static_cast<int32_t>(v[i])));
      PointerAdvance(vp, run);
      left -= run;
    }
    at += n;
    if (quiet) {
      // A peak equal to the threshold changes neither state: it does not end a quiet stretch, nor
      // begin one.
      if (peak > threshold) {
        quiet = false;
        // Scanning from value 0, a loud block from 6001 to 7001 gives a length of 7001, over 5000.
        // A stereo track then gets its cursors at frames 0 and 3500.
        if (at - start > minLength) {
          MakeCursor(p, start / ch, "S");
          MakeCursor(p, at / ch, "E");
        }
      }
    } else if (peak < threshold) {
      quiet = true;
      // The stretch counts from the end of its first quiet block, not from its beginning.
      start = at;
    }
  }
  EndPointerProgress();
  FreeShortPointer(vp, "RemSilen", __LINE__);
}

int RemoveSilence(ProjektInfo* p) {
  if (!Service<EditSilenceDialogs>::Get().RunRemoveSilenceDialog()) return 0;
  if (!p || p->pi_Size <= 0) return 0;
  if (p->pi_RangeInfo.ri_Left >= p->pi_RangeInfo.ri_Right) {
    MsgNoRangeMarked();
    return 0;
  }
  const int32_t left = std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  const int32_t right = std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  if (!ReadyToChangeProjekt(p)) return 0;
  const int count = TrackCount(p);
  int i = 0;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t), ++i) {
    if (t->si_BytesPerSample != 2) continue;
    const int ch = std::max(t->si_Channels, 1);
    ScanSilence(p, t, left * ch, right * ch, i, count, kSilenceThreshold, kSilenceMinLength);
  }
  RedrawCursorBar(p);
  p->pi_Changes++;
  return 1;
}
