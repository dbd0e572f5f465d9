/*
 * Finds where sound starts again after silence and drops numbered cursors there. On Ok the dialog
 * object turns its decibels and milliseconds into a level and a sample count for
 * ScanSilenceCursors. The scan reads the coarse overview and opens the track itself just to place
 * a cursor more finely within one block. Threshold and minimum time stay in file variables between
 * dialogs until a state reset puts their start values back.
 */
#include "edit/silence_cursors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "edit/services/effects.h"
#include "model/base/list.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/project/timeconv.h"
#include "model/services/views.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"

namespace {

constexpr int kThresholdAtStart = -30;
constexpr int kMinTimeAtStart = 100;
int rememberedThreshold = kThresholdAtStart;
int rememberedMinTime = kMinTimeAtStart;
void ResetRemembered() {
  rememberedThreshold = kThresholdAtStart;
  rememberedMinTime = kMinTimeAtStart;
}
const bool kRegistered = RegisterStateReset(&ResetRemembered);

// How many of the track's values from `from` on are read up to and including
// the first above the level (at most one overview block).
int32_t ValuesToSound(SampleInfo* track, int64_t from, int32_t level) {
  // A block cut short by the end of the track is read up to that end; a start at or past it gives
  // 0.
  const int64_t left = std::min<int64_t>(OVERVIEW_FACTOR, track->si_Length - from);
  if (left <= 0) return 0;
  VPointer* vp = CreateSamplePointer(track, static_cast<int32_t>(from), VP_READ, __FILE__, __LINE__, 0);
  if (!vp) return 0;
  int32_t read = 0;
  while (read < left) {
    const float v = ReadSample(vp);
    ++read;
    if (std::fabs(v) > level) break;
  }
  FreeSamplePointer(vp, __FILE__, __LINE__);
  return read;
}

}  // namespace

int ScanSilenceCursors(ProjektInfo* p, int32_t level, int32_t minSamples, int32_t firstNumber,
                       const std::string& prefix) {
  SampleInfo* track = p ? GetTrack(p, 0) : nullptr;
  if (!track || !track->si_Overview) return 0;
  SampleInfo* overview = track->si_Overview;
  const int64_t channels = std::max(1, track->si_Channels);
  const int64_t left = std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  const int64_t right = std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  // Track values are interleaved, hence the factor channels: position 1000 of a stereo track is
  // value 2000, in overview block 2000 / OVERVIEW_FACTOR.
  const int64_t start = left * channels / OVERVIEW_FACTOR;
  int64_t count = (right - left) * channels / OVERVIEW_FACTOR;
  if (count == 0) return MsgNoRangeMarked();
  count = std::min<int64_t>(count, overview->si_Length - start);
  if (count <= 0) return 0;
  VPointer* vp = CreateSamplePointer(overview, static_cast<int32_t>(start), VP_READ, __FILE__, __LINE__, 0);
  if (!vp) return 0;
  StartPointerProgress(vp, static_cast<int32_t>(start), static_cast<int32_t>(start + count), 61323);
  int64_t quiet = 0;
  bool inSilence = false;
  int32_t number = firstNumber;
  int made = 0;
  for (int64_t i = start; i < start + count; ++i) {
    const float v = ReadSample(vp);
    if (std::fabs(v) <= level) {
      quiet += OVERVIEW_FACTOR;
      inSilence = true;
      continue;
    }
    // A run of n quiet blocks counts as n * OVERVIEW_FACTOR values and must exceed the minimum,
    // not just equal it. Silence that lasts to the end of the selection gives no cursor, since
    // this test needs a louder block after it.
    if (inSilence && quiet > minSamples) {
      const int64_t at = i * OVERVIEW_FACTOR + ValuesToSound(track, i * OVERVIEW_FACTOR, level);
      const std::string name = prefix + std::to_string(number);
      const int32_t position = static_cast<int32_t>(at / channels);
      EntryDescriptor d{position, position, 0, 0, name.c_str()};
      // The number advances on success alone, so a failed entry leaves no gap in the numbering.
      if (NewCursorEntry(p, &d)) {
        ++number;
        ++made;
      }
    }
    quiet = 0;
    inSilence = false;
  }
  EndPointerProgress();
  FreeSamplePointer(vp, __FILE__, __LINE__);
  return made;
}

CSilenceCursors::CSilenceCursors(ProjektInfo* projekt)
    : projekt_(projekt), threshold_(rememberedThreshold), minTime_(rememberedMinTime) {}

void CSilenceCursors::SetThreshold(int dB) {
  threshold_ = std::clamp(dB, -60, 0);
  SetRangeHeightFromDB(projekt_, threshold_);
}

void CSilenceCursors::SetMinTime(int ms) { minTime_ = std::clamp(ms, 1, 2000); }

void CSilenceCursors::DeleteAllCursors() {
  DeleteCursorsInSpan(projekt_, projekt_->pi_RangeInfo.ri_Left, projekt_->pi_Size, nullptr);
}

void CSilenceCursors::DeleteMatchingCursors() {
  const std::string text = prefix_.substr(0, 12);
  DeleteCursorsInSpan(projekt_, projekt_->pi_RangeInfo.ri_Left, projekt_->pi_Size, text.c_str());
}

int32_t CSilenceCursors::ThresholdLevel() const {
  SampleInfo* first = GetTrack(projekt_, 0);
  if (!first) return 0;
  // 20 dB is a factor of ten: -20 gives 0.1, so an si_Max of 32767 yields 3276 after truncation.
  return static_cast<int32_t>(std::pow(10.0, threshold_ * 0.05) * first->si_Max);
}

void CSilenceCursors::Ok() {
  // Stored before the scan, so the settings are remembered even when the first track is not 16-bit
  // and nothing is scanned.
  rememberedThreshold = threshold_;
  rememberedMinTime = minTime_;
  SampleInfo* first = GetTrack(projekt_, 0);
  if (first && first->si_Bits == 16)
    ScanSilenceCursors(projekt_, ThresholdLevel(), MsToSamples(projekt_, minTime_), startNumber_, prefix_);
  RedrawCursorBar(projekt_);
}
