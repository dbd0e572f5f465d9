/*
 * Measures the peak of a selection, scales samples so that this peak meets a chosen percentage of
 * full scale, and exchanges left and right. RunNormalizeDialog comes first: it leaves the peak in
 * NormalizePeak and the percentage in TheSettings.NormFaktor. NormalizeRange and NormalizeRangeTo
 * then take the peak as an argument, read the percentage from the settings, work out one factor
 * per track and hand value positions to the track functions, which walk the data by sample width.
 * NormalizeObjectsVirtual sets object volumes instead and leaves the samples alone. The passes
 * that change samples run between StartLongAction and EndLongAction.
 */
#include "effects/normalize.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "edit/document_objects.h"
#include "effects/effect_types.h"
#include "effects/preview.h"
#include "effects/sample_runs.h"
#include "effects/services/dialogs.h"
#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/project/undo.h"
#include "model/services/views.h"
#include "model/state/state.h"
#include "model/store/overview.h"
#include "platform/sys/number_text.h"
#include "platform/ui/messages.h"
#include "shell/document.h"

namespace {

int32_t TheNormalizePeak = 0;
void ResetNormalize() { TheNormalizePeak = 0; }
// The initializer does the registering while the statics are set up, so a state reset also clears
// the peak of the last dialog.
const bool kRegistered = RegisterStateReset(&ResetNormalize);

using effects::Walk;

// Values per frame, the factor from frames to positions. A sample with an overview level counts
// one value per position whatever its si_Channels says, and a channel count of 0 is taken as 1.
int Channels(const SampleInfo* t) { return t->si_OverviewLevel == 0 ? std::max(t->si_Channels, 1) : 1; }

// A span's end is rounded down and its start up, so that only blocks lying wholly inside the span
// are taken from the overview.
int64_t FloorBlock(int64_t v) { return v / OVERVIEW_FACTOR; }
int64_t CeilBlock(int64_t v) { return (v + OVERVIEW_FACTOR - 1) / OVERVIEW_FACTOR; }

// The largest absolute value of values [from, to) read from the data. A
// value at the negative bound counts as the positive one, as in the overview.
// The whole span is always read: a peak of part of it would scale the rest
// past full scale.
double DataPeak(SampleInfo* s, int64_t from, int64_t to, int textId) {
  // An empty or reversed span gives 0, which lets GetTrackRangePeak pass a head or tail that has
  // vanished.
  if (to <= from) return 0.0;
  double peak = 0.0;
  const double bound = s->si_Max;
  effects::ByWidth(
      s->si_BytesPerSample,
      [&]<typename T>() {
        if constexpr (std::is_same_v<T, float>) {
          float m = 0.0f;
          effects::WalkOne<T>(s, static_cast<int32_t>(from), static_cast<int32_t>(to - from), VP_READ, textId,
                              [&](const T* v, int32_t n, int32_t) {
                                for (int32_t i = 0; i < n; ++i) m = std::max(m, std::fabs(v[i]));
                              },
                              false);
          peak = m;
        } else {
          int32_t m = 0;
          effects::WalkOne<T>(s, static_cast<int32_t>(from), static_cast<int32_t>(to - from), VP_READ, textId,
                              [&](const T* v, int32_t n, int32_t) {
                                // Widened to 32 bits before abs: -32768 becomes 32768, which a
                                // 16-bit value could not hold. The limit below then brings it to
                                // si_Max, 32767. Float peaks get no such limit.
                                for (int32_t i = 0; i < n; ++i) m = std::max(m, std::abs(int32_t{v[i]}));
                              },
                              false);
          peak = std::min<double>(m, bound);
        }
        return 0;
      },
      0);
  return peak;
}

bool HasOverview(const SampleInfo* t) {
  const SampleInfo* l = t->si_Overview;
  // The byte widths must agree because the overview's peaks are compared directly with values of
  // the track; otherwise the caller reads the whole span from the data.
  return l && l->si_Length > 0 && l->si_BytesPerSample == t->si_BytesPerSample;
}

// Values [start, end) of one sample scaled in place.
Walk ScaleValues(SampleInfo* s, int32_t start, int32_t end, float factor, int textId) {
  const float lo = static_cast<float>(s->si_Min), hi = static_cast<float>(s->si_Max);
  return effects::ByWidth(
      s->si_BytesPerSample,
      [&]<typename T>() {
        return effects::WalkOne<T>(s, start, end - start, effects::kReadWrite, textId, [&](T* v, int32_t n, int32_t) {
          if constexpr (std::is_same_v<T, float>) {
            for (int32_t i = 0; i < n; ++i) v[i] *= factor;
          } else {
            // Clamped before the cast, since converting a float outside the range of T is
            // undefined. With factor 1.5 and a bound of 32767, 30000 gives 45000 and is stored as
            // 32767; -3 gives -4.5 and is cut to -4.
            for (int32_t i = 0; i < n; ++i) v[i] = static_cast<T>(std::clamp(factor * v[i], lo, hi));
          }
        });
      },
      Walk::Failed);
}

// The selection in frames, ordered.
void Selection(const ProjektInfo* p, int32_t& a, int32_t& b) {
  a = std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  b = std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
}

std::string Format(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

bool ParseNumber(const std::string& text, double& v) {
  // Only the first 10 characters are read, so longer text is cut and not refused: "123.4567890" is
  // read as 123.456789. On failure v keeps its value.
  const std::optional<double> read = ReadLeadingDecimal(text.substr(0, 10));
  if (!read) return false;
  v = *read;
  return true;
}

// Strips spaces and tabs at both ends; blank text gives an empty string.
std::string Trimmed(const std::string& text) {
  const size_t from = text.find_first_not_of(" \t");
  if (from == std::string::npos) return {};
  return text.substr(from, text.find_last_not_of(" \t") - from + 1);
}

PlayListEntry* FirstSelected(ProjektInfo* vip) {
  // Goes by track order first and list order second, so an object on an upper track wins over an
  // earlier one on a lower track.
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (o->ple_Flags & PLE_SELECTED) return o;
  return nullptr;
}

// The tracks of a project in order, with their index, while the long action
// may go on; false when it was stopped before the last.
template <typename Work>
bool EachTrack(ProjektInfo* p, Work&& work) {
  const int count = TrackCount(p);
  int i = 0;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t), ++i) {
    // Asked before each track, so an abort leaves the remaining tracks untouched. A project
    // without tracks gives true.
    if (!ContinueAction) return false;
    work(t, i, count);
  }
  return true;
}

}  // namespace

// The public name is a reference to the variable above, so the reset and the dialog act on the
// same value.
int32_t& NormalizePeak = TheNormalizePeak;

namespace effects {

float NormalizeFactor(const SampleInfo* track, double percent, int32_t peak) {
  // The peak must not be 0; the range functions return before they get here. At 100 percent, full
  // scale 32767 and peak 16000 the factor is about 2.048. The peak is shared by all tracks, which
  // keeps the balance between tracks of equal full scale.
  const long double f = static_cast<long double>(percent) * 0.01L * track->si_Max / peak;
  return static_cast<float>(f);
}

int NormalizeTrackChain(SampleInfo* track, int32_t start, int32_t end, float factor, int, int) {
  end = std::min(end, track->si_Length);
  // Nothing to scale counts as success, so a track that ends before the selection does not make
  // the whole run fail.
  if (track->si_Length <= 0 || end <= start) return 1;
  // The overview follows the scaled values as they are written.
  return ScaleValues(track, start, end, factor, 61326) == Walk::Done ? 1 : 0;
}

int NormalizeTrackChainTo(SampleInfo* source, SampleInfo* destination, int32_t start, int32_t end, int32_t target,
                          float factor, int, int) {
  end = std::min(end, source->si_Length);
  // An empty span is success even between different widths. Otherwise the widths must match,
  // because both samples are walked as the same type T and no conversion takes place.
  if (end <= start || source->si_BytesPerSample != destination->si_BytesPerSample) return end <= start ? 1 : 0;
  const float lo = static_cast<float>(destination->si_Min), hi = static_cast<float>(destination->si_Max);
  const Walk w = ByWidth(
      source->si_BytesPerSample,
      [&]<typename T>() {
        return WalkTwo<T>(source, start, VP_READ, destination, target, VP_WRITE, end - start, 61326,
                          [&](const T* x, T* y, int32_t n, int32_t) {
                            if constexpr (std::is_same_v<T, float>) {
                              for (int32_t i = 0; i < n; ++i) y[i] = x[i] * factor;
                            } else {
                              for (int32_t i = 0; i < n; ++i) y[i] = static_cast<T>(std::clamp(factor * x[i], lo, hi));
                            }
                          });
      },
      Walk::Failed);
  // The copy's blocks do not line up with the source's: its overview comes
  // from its own data.
  UpdateTrackGraphicData(destination, target, end - start, 0);
  return w == Walk::Done ? 1 : 0;
}

}  // namespace effects

double GetTrackRangePeak(SampleInfo* track, int32_t start, int32_t end) {
  if (!track) return 0.0;
  const int c = Channels(track);
  // Frames become value positions in 64 bits, so the product with the channel count cannot
  // overflow; the result is held within 0 and si_Length.
  const int64_t s = std::max<int64_t>(int64_t{start} * c, 0);
  const int64_t e = std::min<int64_t>(int64_t{end} * c, track->si_Length);
  if (e <= s) return 0.0;
  if (!HasOverview(track)) return DataPeak(track, s, e, 61325);
  // Head and tail from the data, the whole blocks between from the overview.
  const int64_t headEnd = std::min(CeilBlock(s) * OVERVIEW_FACTOR, e);
  // The head runs up to the first block boundary, or to the end of the span if that comes sooner.
  // With a factor of 100, say, values 250 to 730 give the head 250 to 300, blocks 3 to 6 and the
  // tail 700 to 730.
  double peak = DataPeak(track, s, headEnd, 0);
  const int64_t firstBlock = CeilBlock(s);
  // Also limited to the entries the overview has. When it is shorter than the data, the tail
  // starts sooner and reads the rest from the data.
  const int64_t lastBlock = std::min<int64_t>(FloorBlock(e), track->si_Overview->si_Length);
  if (firstBlock < lastBlock) peak = std::max(peak, DataPeak(track->si_Overview, firstBlock, lastBlock, 61325));
  // For a span inside one block, such as 210 to 260 with a factor of 100, the head has read
  // everything and this gives 300, past the end, so the tail is empty.
  const int64_t tailStart = std::max(headEnd, std::max(firstBlock, lastBlock) * OVERVIEW_FACTOR);
  return std::max(peak, DataPeak(track, tailStart, e, 0));
}

int32_t GetRangePeak(ProjektInfo* projekt, int32_t start, int32_t end) {
  if (!projekt) return 0;
  double peak = 0.0;
  for (SampleInfo* t = GetTrack(projekt, 0); t; t = NextEntry(t)) {
    peak = std::max(peak, GetTrackRangePeak(t, start, end));
    if (peak >= t->si_Max) break;
  }
  // Float peaks can exceed any bound, so the limit keeps the cast within int32_t. The fraction is
  // dropped: a peak below 1 counts as 0, that is, as silence.
  return static_cast<int32_t>(std::min(peak, 2147483647.0));
}

int32_t GetSelectedObjectsPeak(ProjektInfo* vip) {
  int32_t peak = 0;
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t)) {
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
      // Objects without a source project add nothing to the peak.
      if (!(o->ple_Flags & PLE_SELECTED) || !o->ple_Projekt) continue;
      peak = std::max(peak, GetRangePeak(o->ple_Projekt, o->ple_StartSample, o->ple_EndSample));
      if (peak >= t->si_Max) return peak;
    }
  }
  return peak;
}

// 50 percent is -6.02 dB and shows as "-6", padded to four characters.
std::string NormalizeDialogRecord::LevelText() const { return Format("%4.2g", 20.0 * std::log10(percent * 0.01)); }

std::string NormalizeDialogRecord::DifferenceText() const {
  // Keeps 0 out of the logarithm and out of the divisor.
  if (percent <= 0.0f || peak <= 0) return "-90 dB";
  // Full scale 32767, 100 percent and peak 16000 give "+6.226 dB".
  return Format("%+3.3f dB", 20.0 * std::log10(static_cast<double>(fullScale) * percent / (peak * 100.0)));
}

std::string NormalizeDialogRecord::PercentText(const char* format) const { return Format(format, percent); }

int NormalizeDialogRecord::FaderValue() const {
  // The fraction is cut, so 70.5 percent stands at 70; percent itself keeps it.
  return static_cast<int>(std::clamp(static_cast<double>(percent), 0.0, 400.0));
}

bool NormalizeDialogRecord::SetLevelText(const std::string& text) {
  double v;
  // Both texts are trimmed because LevelText pads its result. The comparison comes before the
  // parsing, so an untouched field leaves percent exact.
  if (Trimmed(text) == Trimmed(LevelText()) || !ParseNumber(text, v)) return false;
  // No range is checked here: 20 dB is stored as 1000 percent, which Valid then refuses.
  percent = static_cast<float>(std::pow(10.0, v * 0.05) * 100.0);
  return true;
}

bool NormalizeDialogRecord::SetPercentText(const std::string& text) {
  double v;
  if (!ParseNumber(text, v)) return false;
  percent = static_cast<float>(v);
  return true;
}

void PreviewNormalize(const NormalizeDialogRecord& record) {
  // Must come before the preview starts: NormalizeRangeTo reads the percentage from the settings
  // and not from the record.
  TheSettings.NormFaktor = record.percent;
  PreviewEffect(record.projekt, FX_NORMALIZE, nullptr);
}

bool CanPreviewNormalize() { return true; }

int RunNormalizeDialog(ProjektInfo* projekt, PlayListEntry*) {
  if (!projekt) return 0;
  NormalizeDialogRecord record;
  record.projekt = projekt;
  record.percent = TheSettings.NormFaktor;
  if (projekt->pi_Kind == PROJEKT_VIRTUAL) {
    // Set before the dialog opens, since a preview started from it already divides by this value.
    NormalizePeak = GetSelectedObjectsPeak(projekt);
    const PlayListEntry* first = FirstSelected(projekt);
    // The full scale comes from the first selected object's source alone; 32767 stands in when
    // there is none. It serves the gain text, not the scaling.
    record.fullScale = first && first->ple_Sample ? first->ple_Sample->si_Max : 32767;
  } else {
    int32_t a, b;
    Selection(projekt, a, b);
    NormalizePeak = GetRangePeak(projekt, a, b);
    const SampleInfo* t = GetTrack(projekt, 0);
    record.fullScale = t ? t->si_Max : 32767;
  }
  record.peak = NormalizePeak;
  record.createCopy = TheSettings.UndoFunctionFlags & 0x1;
  // Silence cannot be raised to a level, and the peak is a divisor later on.
  if (NormalizePeak <= 0) {
    MessageBoxId(265, MB_OK);
    return 0;
  }
  if (!Service<EffectNormalizeDialog>::Get().RunNormalize(record)) return 0;
  // Only bit 0 is replaced; the other undo flags stay as they were.
  TheSettings.UndoFunctionFlags = (TheSettings.UndoFunctionFlags & ~1u) | (record.createCopy ? 1u : 0u);
  TheSettings.NormFaktor = record.percent;
  return 1;
}

int NormalizeRange(ProjektInfo* projekt, int32_t peak) {
  if (!projekt) return 0;
  int32_t a, b;
  Selection(projekt, a, b);
  // The checks that can return stand before StartLongAction, so every start is matched by the one
  // EndLongAction below.
  if (a == b) return MsgNoRangeMarked();
  if (peak <= 0) return 1;
  StartLongAction();
  bool whole = true;
  whole = EachTrack(projekt, [&](SampleInfo* t, int i, int n) {
            const int c = Channels(t);
            const float f = effects::NormalizeFactor(t, TheSettings.NormFaktor, peak);
            // The call stands left of && so that a failure on one track does not keep the
            // following tracks from being scaled. The outer expression reads whole only after
            // EachTrack has finished, and so sees what was gathered here.
            whole = effects::NormalizeTrackChain(t, a * c, b * c, f, i, n) && whole;
          }) && whole && ContinueAction;
  EndLongAction();
  RedrawProjekt(projekt);
  // Counted after an abort or a failure too, because part of the data may already be scaled.
  projekt->pi_Changes++;
  UpdateHDProjektFile(projekt);
  UpdateVIPsOfProjekt(projekt, 0);
  return whole ? 1 : 0;
}

int NormalizeRangeTo(ProjektInfo* source, ProjektInfo* destination, int32_t start, int32_t end, int32_t target,
                     int32_t peak) {
  if (!source || !destination) return 0;
  if (start > end) std::swap(start, end);
  if (start == end) return MsgNoRangeMarked();
  if (peak <= 0) return 1;
  StartLongAction();
  bool whole = true;
  SampleInfo* d = GetTrack(destination, 0);
  whole = EachTrack(source, [&](SampleInfo* t, int i, int n) {
            // The destination tracks advance in step with the source tracks; source tracks beyond
            // the last destination track are passed over without counting as a failure.
            if (!d) return;
            const int c = Channels(t);
            const float f = effects::NormalizeFactor(t, TheSettings.NormFaktor, peak);
            // The source's channel count also converts target, so both tracks must have the same
            // channel layout.
            whole = effects::NormalizeTrackChainTo(t, d, start * c, end * c, target * c, f, i, n) && whole;
            d = NextEntry(d);
          }) && whole && ContinueAction;
  EndLongAction();
  RedrawProjekt(destination);
  destination->pi_Changes++;
  UpdateHDProjektFile(destination);
  return whole ? 1 : 0;
}

int NormalizeObjectsVirtual(ProjektInfo* vip) {
  if (!vip || vip->pi_Kind != PROJEKT_VIRTUAL) return 0;
  const int32_t peak = GetSelectedObjectsPeak(vip);
  if (peak <= 0) return 0;
  bool any = false;
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
      if (!(o->ple_Flags & PLE_SELECTED) || !o->ple_Sample) continue;
      // 65535 is unity: a quiet object gets a gain above it.
      const double v = std::trunc(static_cast<double>(o->ple_Sample->si_Max) / peak * 65535.0);
      // Full scale 32767 and peak 16000 give 134211, a gain of about 2.05. The peak is the largest
      // over all selected objects, and the old volume does not enter. The clamp keeps the cast
      // within 32 bits.
      o->ple_Volume = static_cast<uint32_t>(std::clamp(v, 0.0, 4294967295.0));
      any = true;
    }
  // Without a selected object that has a sample, no change is counted and no undo project is made.
  if (!any) return 0;
  vip->pi_Changes++;
  CreateUndoProjekt(vip);
  RedrawProjekt(vip);
  return 1;
}

namespace {

// The two values of every frame of an interleaved track exchanged.
Walk SwitchInterleaved(SampleInfo* t, int32_t a, int32_t b) {
  return effects::ByWidth(
      t->si_BytesPerSample,
      [&]<typename T>() {
        // Pages hold whole frames, so a run never splits one.
        return effects::WalkOne<T>(t, a * 2, (b - a) * 2, effects::kReadWrite, 284, [](T* v, int32_t n, int32_t) {
          // Steps by whole frames; the condition i + 1 < n keeps the second value of the pair
          // inside the run.
          for (int32_t i = 0; i + 1 < n; i += 2) std::swap(v[i], v[i + 1]);
        });
      },
      Walk::Failed);
}

// The values of two mono tracks exchanged.
Walk SwitchPair(SampleInfo* l, SampleInfo* r, int32_t a, int32_t b) {
  // Values are exchanged as they are, without conversion, so both tracks need the same width.
  if (l->si_BytesPerSample != r->si_BytesPerSample) return Walk::Failed;
  return effects::ByWidth(
      l->si_BytesPerSample,
      [&]<typename T>() {
        return effects::WalkTwo<T>(l, a, effects::kReadWrite, r, a, effects::kReadWrite, b - a, 284,
                                   [](T* x, T* y, int32_t n, int32_t) {
                                     for (int32_t i = 0; i < n; ++i) std::swap(x[i], y[i]);
                                   });
      },
      Walk::Failed);
}

}  // namespace

int SwitchChannels(ProjektInfo* projekt, int32_t start, int32_t end) {
  if (!projekt) return 0;
  if (start > end) std::swap(start, end);
  if (start == end) return MsgNoRangeMarked();
  SampleInfo* first = GetTrack(projekt, 0);
  const bool interleaved = first && first->si_Channels == 2;
  // The effect row's check tests the same condition before anything is saved for undo; this test
  // covers direct calls. An interleaved first track is enough, whatever the number of tracks.
  if (!first || (!interleaved && TrackCount(projekt) != 2)) {
    MessageBoxText("Cannot switch Channels in a mono project!");
    return 0;
  }
  StartLongAction();
  Walk w;
  if (interleaved) {
    // Only the first track is switched here, even if the project has more.
    w = SwitchInterleaved(first, start, end);
  } else {
    SampleInfo* second = NextEntry(first);
    w = SwitchPair(first, second, start, end);
    // Each track's overview now belongs to the other's data.
    UpdateTrackGraphicData(first, start, end - start, 0);
    UpdateTrackGraphicData(second, start, end - start, 0);
  }
  EndLongAction();
  RedrawProjekt(projekt);
  // Reached after an aborted pass as well, since some frames may already be exchanged.
  projekt->pi_Changes++;
  UpdateHDProjektFile(projekt);
  UpdateVIPsOfProjekt(projekt, 0);
  return w == Walk::Done ? 1 : 0;
}
