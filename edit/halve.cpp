/*
 * Halves a physical project's frames and rate in place, so that it plays equally long: 88200
 * frames at 44100 become 44100 frames at 22050. Refusals come first, then the undo copy, then the
 * tracks, and last the project's length, rate and positions, which need the old length.
 */
#include "edit/halve.h"

#include "model/base/list.h"
#include "model/project/fixup.h"
#include "model/project/projekt.h"
#include "model/services/views.h"
#include "model/soundfile/convert.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "platform/ui/messages.h"
#include "shell/document.h"

namespace {

constexpr int kUsedByVip = 61257;

// Each pair of frames of the track becomes one frame of the pair's averages,
// written from the start; whole numbers are truncated toward zero.
void HalveTrack(SampleInfo* t, int32_t frames) {
  const int32_t channels = t->si_Channels > 1 ? 2 : 1;
  const int32_t pairs = frames / 2;
  if (pairs <= 0) return;
  const uint32_t writeMode = VP_WRITE | (t->si_Overview ? VP_OVERVIEW : 0);
  VPointer* rd = CreateSamplePointer(t, 0, VP_READ, "EDIT", __LINE__, 0);
  // Both pointers run over the same data. Frame k is written only after frames 2k and 2k + 1 were
  // read, so the writer never overtakes the reader.
  VPointer* wr = rd ? CreateSamplePointer(t, 0, writeMode, "EDIT", __LINE__, 0) : nullptr;
  if (rd && wr) {
    const bool whole = t->si_BytesPerSample < 4;
    float first[2], second[2];
    for (int32_t k = 0; k < pairs; ++k) {
      for (int32_t c = 0; c < channels; ++c) first[c] = ReadSample(rd);
      for (int32_t c = 0; c < channels; ++c) second[c] = ReadSample(rd);
      for (int32_t c = 0; c < channels; ++c) {
        // Whole samples 3 and 4 give 3, and -3 and -4 give -3.
        const float mean =
            whole ? static_cast<float>((static_cast<int32_t>(first[c]) + static_cast<int32_t>(second[c])) / 2)
                  : (first[c] + second[c]) / 2;
        WriteSample(wr, mean);
      }
    }
  }
  if (wr) FreeSamplePointer(wr, "EDIT", __LINE__);
  if (rd) FreeSamplePointer(rd, "EDIT", __LINE__);
}

}  // namespace

int HalveSampleData(ProjektInfo* p) {
  if (!p || p->pi_Kind != PROJEKT_PHYSICAL) return 0;
  if (IsProjektUsed(p)) {
    MessageBoxId(kUsedByVip, MB_OK);
    return 0;
  }
  SaveUndoProjekt(p);
  const int32_t oldLength = p->pi_Size;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
    // An odd last frame has no partner and is dropped: 5 frames become 2. The new size counts
    // values, so 1000 stereo frames leave 2 * 500.
    HalveTrack(t, oldLength);
    // The tracks keep the project's length: no value beyond its end.
    SetSampleSize(t, (t->si_Channels > 1 ? 2 : 1) * (oldLength / 2));
  }
  p->pi_Size = oldLength / 2;
  SetProjektRate(p, p->pi_Rate / 2);
  ++p->pi_Changes;
  AdjustPositionsAfterEdit(p, oldLength, 0, oldLength, EDITKIND_HALVE, 0.5, 1);
  p->pi_RangeInfo.ri_Left /= 2;
  p->pi_RangeInfo.ri_Right /= 2;
  RedrawProjekt(p);
  UpdateHDProjektFile(p);
  return 1;
}
