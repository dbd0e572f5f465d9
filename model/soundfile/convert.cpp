/*
 * Turns sample data into other forms: other bit counts, other channel layouts, and the undo copy
 * taken before an edit. Bit conversions run through ConvertSampleFormat, which picks a typed loop
 * from the byte widths in ConvFormat; layout conversions go frame by frame through the pointers'
 * float form. A bit conversion that keeps the byte width overwrites the project, while one that
 * changes it fills a new project. Before an in-place change the order is fixed: clear the store's
 * read-failure flag, check the channel files, take the undo copy, then write. The rest hands
 * objects over to a new project and weighs the disk space it needs.
 */
#include "model/soundfile/convert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "model/services/views.h"
#include "model/services/mixer.h"
#include "model/services/shell.h"
#include "model/store/overview.h"
#include "model/store/pagecache.h"
#include "model/base/pools.h"
#include "model/base/prim.h"
#include "model/project/killed_undo.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/projekt_claim.h"
#include "model/project/ranges.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/reserved_projekts.h"
#include "model/project/undo.h"
#include "model/project/viewsection.h"
#include "model/soundfile/formatchoice.h"
#include "model/store/vpointer.h"
#include "model/store/write_failure.h"
#include "platform/file/file.h"
#include "platform/sys/sys.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "res/strings.h"
#include "res/text.h"

namespace {

constexpr const char* kConv = "CONV";

// The bit count of the 4-byte float form.
constexpr int32_t kFloatBits = 24;

// Scales n samples by the power of two between the bit counts. From 8 to 16 bits the factor is
// 256, so -128 becomes -32768; the way back shifts right by 8, so 255 becomes 0 and -1 stays -1.
// In and out may be the same memory if S and D are equally wide, as a value is read before its
// slot is written.
template <typename S, typename D>
void ConvertRun(const S* in, D* out, int32_t n, int32_t srcBits, int32_t destBits) {
  const int shift = destBits - srcBits;
  if constexpr (std::is_integral_v<S> && std::is_integral_v<D>) {
    if (shift >= 0) {
      const int32_t factor = int32_t{1} << shift;
      for (int32_t i = 0; i < n; ++i) out[i] = static_cast<D>(static_cast<int32_t>(in[i]) * factor);
    } else {
      for (int32_t i = 0; i < n; ++i) out[i] = static_cast<D>(static_cast<int32_t>(in[i]) >> -shift);
    }
  } else if constexpr (std::is_floating_point_v<D>) {
    // A negative shift gives a fraction; 16 to 24 bits gives 256, so 32767 becomes 8388352, which
    // a float holds exactly.
    const float factor = std::ldexp(1.0f, shift);
    for (int32_t i = 0; i < n; ++i) out[i] = static_cast<float>(in[i]) * factor;
  } else {
    // Float to integer: rounded down as an arithmetic shift would, and held
    // in the target's range (a float may exceed it, an integer never does).
    const float factor = std::ldexp(1.0f, shift);
    // For 16 bits the limits are -32768 and 32767.
    const float low = -std::ldexp(1.0f, destBits - 1), high = std::ldexp(1.0f, destBits - 1) - 1;
    for (int32_t i = 0; i < n; ++i) {
      // From 24 to 16 bits, -1 times 1/256 is about -0.004 and floors to -1, the same as -1 >> 8;
      // a plain cast would give 0.
      const float v = std::floor(static_cast<float>(in[i]) * factor);
      // A NaN fails both v >= low and v < low and so becomes 0; casting it to an integer would be
      // undefined.
      out[i] = static_cast<D>(v >= low ? (v <= high ? v : high) : (v < low ? low : 0.0f));
    }
  }
}

// Cuts count into pieces that lie in one stretch behind both pointers: a round takes the smallest
// of what is left and the two runs, converts it in memory, then moves on.
template <typename S, typename D>
void ConvertRuns(VPointer* rd, VPointer* wr, int32_t count, const ConvFormat& cf) {
  while (count > 0) {
    const int32_t n = std::min({count, PointerRun(rd), PointerRun(wr)});
    ConvertRun(PointerData<S>(rd), PointerData<D>(wr), n, cf.cf_SrcBits, cf.cf_DestBits);
    // In place both names mean one pointer; advancing it here as well would skip a run for each
    // one converted.
    if (rd != wr) PointerAdvance(rd, n);
    PointerAdvance(wr, n);
    count -= n;
  }
}

// Second half of the type choice: S is already fixed by the caller, D follows from the target's
// byte width. Four bytes mean float, whatever the bit count; an unlisted width converts nothing.
template <typename S>
void ConvertFrom(VPointer* rd, VPointer* wr, int32_t count, const ConvFormat& cf) {
  switch (cf.cf_DestBytes) {
    case 1: ConvertRuns<S, int8_t>(rd, wr, count, cf); break;
    case 2: ConvertRuns<S, int16_t>(rd, wr, count, cf); break;
    case 4: ConvertRuns<S, float>(rd, wr, count, cf); break;
    default: break;
  }
}

// Describes the track by its new bit count without touching the samples: 16 bits give -32768 to
// 32767, 24 bits -8388608 to 8388607.
void SetRange(SampleInfo* track, int32_t bits) {
  track->si_Bits = bits;
  track->si_BytesPerSample = BytesPerSample(bits);
  track->si_Min = -(int32_t{1} << (bits - 1));
  track->si_Max = (int32_t{1} << (bits - 1)) - 1;
}

// Moves a level by k bits, rounding down on the way to fewer bits, so 1000 >> 8 is 3 and -1 stays
// -1. The 64-bit form leaves room for the product until Clamp32 brings it back into 32 bits.
int64_t Scale(int64_t v, int k, bool up) { return up ? v * (int64_t{1} << k) : v >> k; }
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Frames of the layout converters go value by value through the pointers'
// float form, which holds every integer sample exactly.
struct Reader {
  // Used for writing as well as reading, as the mode says. It can be null, so the converters test
  // it before the first sample.
  VPointer* vp;
  Reader(SampleInfo* s, int32_t at, uint32_t mode)
      : vp(CreateVPointer(s, at, mode, s->si_BytesPerSample, kConv, __LINE__, 0)) {}
  // The converters hold their Readers in an inner block, so the pointers are freed before the
  // overview of the written track is computed.
  ~Reader() {
    if (vp) FreeVPointer(vp, kConv, __LINE__);
  }
};

// Averages two values in the target's form. Integer targets round down: 3 and 4 give 3, -3 and -4
// give -4; a float target keeps 3.5. An average lies between its inputs, so nothing needs to be
// clipped.
float Mix(float a, float b, const SampleInfo* target) {
  if (target->si_BytesPerSample == 4) return (a + b) * 0.5f;
  return static_cast<float>((static_cast<int32_t>(a) + static_cast<int32_t>(b)) >> 1);
}

// Runs a converter's frames with the progress shown and the targets'
// overviews recomputed afterwards.
template <typename F>
void RunFrames(int32_t start, int32_t end, F frame) {
  // The frame function gets no index: the pointers it captured move on by themselves with each
  // value read or written, so it must touch them the same number of times per frame.
  StartProgress(start, end, 61305);
  for (int32_t i = start; i < end; ++i) {
    // The mask lets the progress be set once every 32768 frames, beginning with the first.
    if (((i - start) & 0x7FFF) == 0) SetProgress(i);
    frame();
  }
  EndProgress();
}

// Demands existing, non-empty tracks and a non-empty span. It does not compare end with the track
// lengths; the converters cut end themselves afterwards.
bool Valid(std::initializer_list<SampleInfo*> tracks, int32_t start, int32_t end) {
  for (SampleInfo* t : tracks)
    if (!t || t->si_Length <= 0) return false;
  return start < end;
}

// Takes frames and turns them into track positions: in a stereo track, frames 100 to 150 are 100
// values from position 200.
void Overview(SampleInfo* track, int32_t start, int32_t end, int channels) {
  UpdateTrackGraphicData(track, start * channels, (end - start) * channels, 0);
}

// Puts a point wherever a multiple of three digits remains, but not in front: 1234567 becomes
// 1.234.567.
std::string Grouped(int64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

}  // namespace

// The target's bits come first, the source's second; swapped arguments would scale the wrong way.
ConvFormat MakeConvFormat(int32_t destBits, int32_t srcBits) {
  return {destBits, srcBits, BytesPerSample(destBits), BytesPerSample(srcBits)};
}

// Converts up to count values, cut to what both tracks hold from their starts. It reports nothing
// back: missing tracks, negative starts or widths that differ from cf leave the target untouched.
// With source and target the same track, one pointer placed at dstStart both reads and writes, so
// srcStart must equal dstStart.
void ConvertSampleFormat(SampleInfo* source, SampleInfo* target, int32_t srcStart,
                         int32_t dstStart, int32_t count, const ConvFormat& cf, int /*trackNumber*/,
                         int /*trackCount*/) {
  if (!source || !target || source->si_Length <= 0 || target->si_Length <= 0) return;
  if (srcStart < 0 || dstStart < 0) return;
  count = std::min({count, source->si_Length - srcStart, target->si_Length - dstStart});
  if (count <= 0) return;
  const bool same = source == target;
  // In place the widths must match as well: values wider than the old ones would overwrite samples
  // not yet read.
  if (source->si_BytesPerSample != cf.cf_SrcBytes || target->si_BytesPerSample != cf.cf_DestBytes ||
      (same && cf.cf_SrcBytes != cf.cf_DestBytes))
    return;
  VPointer* wr = CreateVPointer(target, dstStart, VP_WRITE, target->si_BytesPerSample, kConv,
                                __LINE__, 0);
  VPointer* rd = same ? wr
                      : CreateVPointer(source, srcStart, VP_READ, source->si_BytesPerSample,
                                       kConv, __LINE__, 0);
  // Without both pointers no sample is converted, but the one that was made is still freed below.
  if (wr && rd) {
    StartPointerProgress(wr, dstStart, dstStart + count, 61305);
    switch (cf.cf_SrcBytes) {
      case 1: ConvertFrom<int8_t>(rd, wr, count, cf); break;
      case 2: ConvertFrom<int16_t>(rd, wr, count, cf); break;
      case 4: ConvertFrom<float>(rd, wr, count, cf); break;
      default: break;
    }
    EndPointerProgress();
  }
  // In place rd is wr, and must be freed just once.
  if (rd && rd != wr) FreeVPointer(rd, kConv, __LINE__);
  if (wr) FreeVPointer(wr, kConv, __LINE__);
  // A peak shifted is not always the peak of the shifted values (negative
  // values round away from zero): the levels are computed again instead.
  UpdateTrackGraphicData(target, dstStart, count, 0);
}

// Brings the values that are measured in sample units to the new scale: the selection's levels,
// those of the ranges, and the value limits of the track views. From 16 to 24 bits a level of 1000
// becomes 256000. It must run exactly once per conversion, as a second call would scale them
// again.
void ScaleLevelsForBits(ProjektInfo* projekt, const ConvFormat& cf) {
  if (!projekt) return;
  const bool up = cf.cf_DestBits > cf.cf_SrcBits;
  const int k = std::abs(cf.cf_DestBits - cf.cf_SrcBits);
  if (k == 0) return;
  RangeInfo& sel = projekt->pi_RangeInfo;
  sel.ri_Upper = Clamp32(Scale(sel.ri_Upper, k, up));
  sel.ri_Lower = Clamp32(Scale(sel.ri_Lower, k, up));
  for (auto* r = FirstEntry<PlayListEntry>(&projekt->pi_Ranges.list); r; r = NextEntry(r)) {
    r->ple_LevelLow = Clamp32(Scale(r->ple_LevelLow, k, up));
    r->ple_LevelHigh = Clamp32(Scale(r->ple_LevelHigh, k, up));
  }
  const float factor = up ? std::ldexp(1.0f, k) : std::ldexp(1.0f, -k);
  // Keeps the loop inside the fixed array of sections, whatever count the project holds.
  const int displays = std::clamp(projekt->pi_Displays, 0, kDisplays);
  for (auto* t = FirstEntry<SampleInfo>(&projekt->pi_Tracks.list); t; t = NextEntry(t))
    for (int d = 0; d < displays; ++d) {
      ViewSection& vs = t->si_Sections[d];
      vs.vs_MaxValue *= factor;
      vs.vs_MinValue *= factor;
      vs.vs_DrawnMaxValue *= factor;
      vs.vs_DrawnMinValue *= factor;
    }
}

// Returns the same project when it was converted in place, a new one when the byte width changes,
// and null when nothing was converted. It takes no undo copy; a caller who wants one before an
// in-place run makes it first.
ProjektInfo* ConvertProjektBits(ProjektInfo* projekt, const ConvFormat& cf) {
  if (!projekt || !GetTrack(projekt, 0)) return nullptr;
  // In place or into a new project read from this one: a channel file another
  // program shortened would turn into silence in either.
  ClearStoreReadFailure();
  // The check answers from the store's failure flag, which is why the flag is cleared just before;
  // an old failure would otherwise refuse this conversion.
  if (!ChannelFilesWhole(projekt)) return nullptr;
  const int tracks = TrackCount(projekt);
  if (cf.cf_SrcBytes == cf.cf_DestBytes) {
    int n = 0;
    for (auto* t = FirstEntry<SampleInfo>(&projekt->pi_Tracks.list); t; t = NextEntry(t), ++n) {
      ConvertSampleFormat(t, t, 0, 0, t->si_Length, cf, n, tracks);
      // The samples are already in the new scale here, so the limits can follow.
      SetRange(t, cf.cf_DestBits);
    }
    projekt->pi_Bits = cf.cf_DestBits;
    projekt->pi_Changes++;
    ScaleLevelsForBits(projekt, cf);
    RedrawProjekt(projekt);
    UpdateProjektTitle(projekt, 1);
    return projekt;
  }
  SampleInfo* first = GetTrack(projekt, 0);
  NewProjekt request{};
  request.np_Length = projekt->pi_Size;
  request.np_Bits = cf.cf_DestBits;
  // The first track's flags serve for the whole new project, so its own mono, left or right mark
  // is taken out, while others such as MEM_STEREO carry over.
  request.np_Mode = first->si_Flags & ~(MEM_MONO | MEM_LEFT | MEM_RIGHT);
  request.np_Tracks = tracks;
  request.np_Name = "Convert";
  // Unsaved until the user saves it: a kill before leaves none of its files.
  request.np_UntilSaved = 1;
  request.np_Directory = projekt->pi_Directory;
  request.np_Kind = projekt->pi_Kind;
  request.np_Show = 1;
  request.np_Rate = projekt->pi_Rate;
  ProjektInfo* made = MakeProjekt(&request);
  if (!made) {
    if (!NewProjektRefusedAsHeld()) MessageBoxId(61240, MB_OK);
    return nullptr;
  }
  made->pi_Displays = projekt->pi_Displays;
  made->pi_DisplayMode = projekt->pi_DisplayMode;
  made->pi_ShowGrid = projekt->pi_ShowGrid;
  made->pi_ActiveDisplay = 0;
  made->ProjektSaved = 0;
  MarkActiveSection(made);
  ResetViewSections(made);
  int n = 0;
  SampleInfo* to = FirstEntry<SampleInfo>(&made->pi_Tracks.list);
  // Both track lists are walked in step, and the walk ends with the shorter one.
  for (auto* from = first; from && to; from = NextEntry(from), to = NextEntry(to), ++n) {
    ConvertSampleFormat(from, to, 0, 0, from->si_Length, cf, n, tracks);
    for (int d = 0; d < kDisplays; ++d) to->si_Sections[d] = from->si_Sections[d];
  }
  SetProjektRate(made, projekt->pi_Rate);
  CopyRangesInSpan(projekt, made, 0, projekt->pi_Size, EntryCopy::Exact);
  CopyCursorsInSpan(projekt, made, 0, projekt->pi_Size, EntryCopy::Exact);
  // Must follow the copying of sections and ranges, which arrive in the old scale; run earlier, it
  // would miss them.
  ScaleLevelsForBits(made, cf);
  made->pi_Changes = projekt->pi_Changes + 1;
  projekt->pi_Changes = 0;
  // Its window was shown, and may have been drawn, before the data was in.
  RedrawProjekt(made);
  UpdateProjektTitle(made, 1);
  return made;
}

// Copies samples, ranges, cursors, automation and view records into a backup project for Undo.
// Null means there is no undo copy, be it switched off, not possible or failed; a caller that must
// tell a failed read apart asks StoreReadFailed. With stopsOnReadFailure set, messages about
// failed reads are left to the caller.
ProjektInfo* SaveUndoProjekt(ProjektInfo* projekt, bool stopsOnReadFailure) {
  if (!projekt || projekt->pi_Kind != PROJEKT_PHYSICAL || !TheSampleBase) return nullptr;
  // Projects on disk and projects in memory have separate undo switches.
  const uint32_t needed = (projekt->pi_Mode & MEM_HD) ? UNDO_HD : UNDO_RAM;
  if (!(TheSettings.UndoFlags & needed)) return nullptr;
  // NewUndoBackup does away with the old backup, so backing up the backup itself would destroy the
  // source of the copy.
  if (projekt == GetUndoBackup()) {
    MessageBoxId(61244, MB_OK);
    return nullptr;
  }
  // A copy of a file another program shortened would hold silence where the
  // data was: none is begun.
  if (!ChannelFilesWhole(projekt)) {
    if (!stopsOnReadFailure) MessageBoxId(61268, MB_OK);
    return nullptr;
  }
  ProjektInfo* backup = NewUndoBackup(projekt);
  if (!backup) {
    MessageBoxId(61268, MB_OK);
    return nullptr;
  }
  // The old copy went with NewUndoBackup: until this one is whole, Undo has
  // nothing to swap in.
  TheSampleBase->sb_UndoOwner = nullptr;
  bool whole = true;
  // Counting shows whether a failure happened during this very copy, which the flag alone could
  // not tell.
  const int64_t readFailuresBefore = StoreReadFailureCount();
  SampleInfo* to = FirstEntry<SampleInfo>(&backup->pi_Tracks.list);
  // Stops at the first track that fails, since a partial backup is discarded anyway.
  for (auto* from = GetTrack(projekt, 0); from && to && whole; from = NextEntry(from), to = NextEntry(to))
    if (!CopySampleData(from, to, 0, 0, from->si_Length, 176) || StoreReadFailureCount() != readFailuresBefore)
      whole = false;
  // What could not be read would come back as silence.
  const bool unread = StoreReadFailureCount() != readFailuresBefore;
  if (!whole || unread) {
    // A partial copy swapped in by Undo would lose data: it goes, without a
    // question and without writing it, and the edit runs without an undo copy.
    backup->pi_Changes = 0;
    backup->pi_Flags |= PIF_READONLY;
    CloseProjektWindow(backup);
    // A caller that stops at a failed read says nothing of an undo copy.
    if (!(unread && stopsOnReadFailure)) MessageBoxId(61268, MB_OK);
    return nullptr;
  }
  CopyRangesInSpan(projekt, backup, 0, projekt->pi_Size, EntryCopy::Exact);
  CopyCursorsInSpan(projekt, backup, 0, projekt->pi_Size, EntryCopy::Exact);
  CopyAutomationSpan(projekt, backup, 0, projekt->pi_Size, 0, 0, TrackCount(projekt));
  CopyViewRecords(projekt, backup);
  ResetViewSections(backup);
  backup->pi_RangeInfo = projekt->pi_RangeInfo;
  // A backup in memory is not written and keeps its change count; one on disk is marked unchanged
  // only once the write succeeded.
  if ((backup->pi_Mode & MEM_HD) && WriteProjekt(backup)) {
    backup->pi_Changes = 0;
    // Whole on the disk: a kill in the edit that follows leaves it as the
    // only whole copy of the project's samples, kept by the next start.
    NoteUndoCopyOwner(backup, projekt);
  }
  // Its window was made, and may have been drawn, before the copy was in.
  RedrawProjekt(backup);
  // Set only now that the copy is complete; on the failure paths above it stays null.
  TheSampleBase->sb_UndoOwner = projekt;
  ActivateProjektWindow(projekt);
  return backup;
}

// Answers from the store's read-failure flag: SampleFileHoldsSpan's result is not used here, the
// flag it leaves is. An earlier failure that was not cleared therefore also gives false. For a
// null project or one of another kind, the flag alone decides.
bool ChannelFilesWhole(ProjektInfo* projekt) {
  if (!projekt || projekt->pi_Kind != PROJEKT_PHYSICAL) return !StoreReadFailed();
  // Nothing is written into a file that another one took the name of.
  if (!ProjektFilesStillNamed(projekt)) return false;
  for (SampleInfo* t = GetTrack(projekt, 0); t && !StoreReadFailed(); t = NextEntry(t))
    SampleFileHoldsSpan(t, 0, t->si_Length);
  return !StoreReadFailed();
}

// True means the edit may begin, not that an undo copy exists: with undo switched off, or a backup
// that could not be made for reasons other than reading, the answer is still true. Samples that
// cannot be read, before or during the copy, give false.
bool ReadyToChangeProjekt(ProjektInfo* projekt) {
  ClearStoreReadFailure();
  if (!ChannelFilesWhole(projekt)) return false;
  SaveUndoProjekt(projekt, true);
  return !StoreReadFailed();
}

void ChangeBitResolution(ProjektInfo* projekt) {
  SampleInfo* first = projekt ? GetTrack(projekt, 0) : nullptr;
  if (!first) return;
  const int bits = AskBitResolution(first->si_Bits);
  if (bits < 1) return;
  // Only an equal byte width overwrites the samples and needs this preparation; a new width goes
  // into a new project and leaves the old samples in place.
  if (BytesPerSample(bits) == first->si_BytesPerSample && !ReadyToChangeProjekt(projekt)) return;
  if (bits != first->si_Bits) ConvertProjektBits(projekt, MakeConvFormat(bits, first->si_Bits));
}

// Choice 0 means 16 bits, any other the float form. Null also comes back when the project already
// has that bit count, so it does not by itself mean failure. Unlike ChangeBitResolution, it asks
// nothing and takes no undo copy.
ProjektInfo* SetBitResolution(ProjektInfo* projekt, int choice) {
  SampleInfo* first = projekt ? GetTrack(projekt, 0) : nullptr;
  if (!first) return nullptr;
  const int32_t bits = choice == 0 ? 16 : kFloatBits;
  if (first->si_Bits == bits) return nullptr;
  return ConvertProjektBits(projekt, MakeConvFormat(bits, first->si_Bits));
}

// --- layouts

void JoinLRStereo(SampleInfo* left, SampleInfo* right, SampleInfo* stereo, int32_t start,
                  int32_t end) {
  // As in the other layout converters, start and end count frames, not single values.
  if (!Valid({left, right, stereo}, start, end)) return;
  // A stereo track keeps two values per frame, so a length of 1001 holds 500 whole frames.
  end = std::min({end, left->si_Length, right->si_Length, stereo->si_Length / 2});
  {
    // Frame 100 starts at value 200 of the stereo track, but at value 100 of the single channels.
    Reader l(left, start, VP_READ), r(right, start, VP_READ), s(stereo, 2 * start, VP_WRITE);
    if (!l.vp || !r.vp || !s.vp) return;
    RunFrames(start, end, [&] {
      // Left before right: the order within a frame that SplitStereoLR and MixStereoMono read
      // back.
      WriteSample(s.vp, ReadSample(l.vp));
      WriteSample(s.vp, ReadSample(r.vp));
    });
  }
  Overview(stereo, start, end, 2);
}

void MixLRMono(SampleInfo* left, SampleInfo* right, SampleInfo* mono, int32_t start, int32_t end) {
  if (!Valid({left, right, mono}, start, end)) return;
  end = std::min({end, left->si_Length, right->si_Length, mono->si_Length});
  {
    Reader l(left, start, VP_READ), r(right, start, VP_READ), m(mono, start, VP_WRITE);
    if (!l.vp || !r.vp || !m.vp) return;
    RunFrames(start, end, [&] {
      // Both sides are read for every frame, which keeps the two pointers at the same position.
      const float a = ReadSample(l.vp), b = ReadSample(r.vp);
      WriteSample(m.vp, Mix(a, b, mono));
    });
  }
  Overview(mono, start, end, 1);
}

void SplitMonoLR(SampleInfo* mono, SampleInfo* left, SampleInfo* right, int32_t start,
                 int32_t end) {
  if (!Valid({mono, left, right}, start, end)) return;
  end = std::min({end, mono->si_Length, left->si_Length, right->si_Length});
  {
    Reader m(mono, start, VP_READ), l(left, start, VP_WRITE), r(right, start, VP_WRITE);
    if (!l.vp || !r.vp || !m.vp) return;
    RunFrames(start, end, [&] {
      // Read once and written twice; a second read would already deliver the next frame.
      const float v = ReadSample(m.vp);
      WriteSample(l.vp, v);
      WriteSample(r.vp, v);
    });
  }
  Overview(left, start, end, 1);
  Overview(right, start, end, 1);
}

void SplitStereoLR(SampleInfo* stereo, SampleInfo* left, SampleInfo* right, int32_t start,
                   int32_t end) {
  if (!Valid({stereo, left, right}, start, end)) return;
  end = std::min({end, stereo->si_Length / 2, left->si_Length, right->si_Length});
  {
    Reader s(stereo, 2 * start, VP_READ), l(left, start, VP_WRITE), r(right, start, VP_WRITE);
    if (!l.vp || !r.vp || !s.vp) return;
    RunFrames(start, end, [&] {
      // The declarators are evaluated from left to right, so a is the left value and b the right.
      // As two arguments of one call, the reads could happen in either order.
      const float a = ReadSample(s.vp), b = ReadSample(s.vp);
      WriteSample(l.vp, a);
      WriteSample(r.vp, b);
    });
  }
  Overview(left, start, end, 1);
  Overview(right, start, end, 1);
}

void MixStereoMono(SampleInfo* stereo, SampleInfo* mono, int32_t start, int32_t end) {
  if (!Valid({stereo, mono}, start, end)) return;
  end = std::min({end, stereo->si_Length / 2, mono->si_Length});
  {
    Reader s(stereo, 2 * start, VP_READ), m(mono, start, VP_WRITE);
    if (!s.vp || !m.vp) return;
    RunFrames(start, end, [&] {
      const float a = ReadSample(s.vp), b = ReadSample(s.vp);
      // The mono track's form decides the rounding, not that of the stereo source.
      WriteSample(m.vp, Mix(a, b, mono));
    });
  }
  Overview(mono, start, end, 1);
}

void SpreadMonoStereo(SampleInfo* mono, SampleInfo* stereo, int32_t start, int32_t end) {
  if (!Valid({mono, stereo}, start, end)) return;
  end = std::min({end, mono->si_Length, stereo->si_Length / 2});
  {
    Reader m(mono, start, VP_READ), s(stereo, 2 * start, VP_WRITE);
    if (!s.vp || !m.vp) return;
    RunFrames(start, end, [&] {
      const float v = ReadSample(m.vp);
      // The same value fills both halves of the frame, so one mono sample advances the stereo
      // track by two.
      WriteSample(s.vp, v);
      WriteSample(s.vp, v);
    });
  }
  Overview(stereo, start, end, 2);
}

// --- hand-overs and checks

int ChangeObjectsToProjekt(ProjektInfo* oldProjekt, ProjektInfo* newProjekt, int32_t delta,
                           int ask) {
  // Points the objects that play oldProjekt at the same track of newProjekt and returns how many
  // were moved. Their positions shift by delta: with 500, an object playing 1000 to 2000 then
  // plays 1500 to 2500. Zero also comes back when the user declines.
  if (!oldProjekt || !newProjekt || !TheSampleBase || !IsProjektUsed(oldProjekt)) return 0;
  if (ask) {
    QuestionRequest q;
    q.textId = 61410;
    q.text = FillResText(61410, {oldProjekt->pi_Name});
    q.captions = {std::string(ResText(61411)), std::string(ResText(61412))};
    if (Ui().ShowQuestion(q) != UiAnswer::Button1) return 0;
  }
  const int newTracks = TrackCount(newProjekt);
  int changed = 0;
  bool trouble = false;
  for (auto* vip = FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list); vip;
       vip = NextEntry(vip)) {
    int changedHere = 0;
    for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
        if (o->ple_Projekt != oldProjekt) continue;
        // Only the tracks the new project also has can take the object.
        int k = 0;
        SampleInfo* s = GetTrack(oldProjekt, 0);
        // Counts k up to the object's track in the old project. If that is the second track and
        // the new project has one, the walk ends at k = 1, which is not below newTracks, and the
        // object stays where it is.
        for (; s && k < newTracks && s != o->ple_Sample; s = NextEntry(s)) ++k;
        SampleInfo* to = (s == o->ple_Sample && k < newTracks) ? GetTrack(newProjekt, k) : nullptr;
        if (!to) {
          trouble = true;
          continue;
        }
        // The object's lock moves with it: the new sample gains one and the old sample loses one.
        LockSample(to);
        UnLockSample(o->ple_Sample);
        o->ple_Sample = to;
        o->ple_Projekt = newProjekt;
        o->ple_StartSample += delta;
        o->ple_EndSample += delta;
        o->ple_LoopStart += delta;
        o->ple_LoopEnd += delta;
        ShiftObjectOriginalPosition(o, delta);
        ++changedHere;
      }
    // Counts as one change per project, however many of its objects moved.
    if (changedHere) vip->pi_Changes++;
    changed += changedHere;
  }
  // One note for all: the objects left behind still play the old project.
  if (trouble) MessageBoxText("Trouble while Changing Objects");
  return changed;
}

// Estimates the bytes a requested project will take. With two bytes per sample, a length of
// 1000000 and two tracks, the samples alone come to 4000000. A null projekt adds nothing for
// ranges and cursors.
int64_t EstimateProjektBytes(ProjektInfo* projekt, const NewProjekt* request) {
  // The 64-bit factor stands first so that the whole product is computed in 64 bits; long
  // recordings would overflow 32.
  int64_t bytes = int64_t{BytesPerSample(request->np_Bits)} * request->np_Length * request->np_Tracks;
  // Doubled before the overview's share is added, so that the share covers both channels.
  if (request->np_Mode & MEM_STEREO) bytes *= 2;
  if (request->np_Mode & MEM_HD) bytes += bytes / OVERVIEW_FACTOR;
  if (projekt)
    bytes += 64 * int64_t{projekt->pi_Ranges.count} + 52 * int64_t{projekt->pi_Cursors.count} + 8;
  bytes += 9512;
  if ((request->np_Mode & MEM_HD) && (request->np_Mode & MEM_WAVE)) bytes += 40 * request->np_Tracks;
  return bytes;
}

// Nonzero lets the caller go on, zero stops it; see CheckFolderSpace for how the answer is found.
int CheckDiskSpace(ProjektInfo* projekt, const NewProjekt* request) {
  if (!request) return 0;
  return CheckFolderSpace(request->np_Directory, EstimateProjektBytes(projekt, request));
}

namespace {

// The free bytes of the drive the folder is on, measured at the folder or,
// while it is not made yet, at the nearest folder above it that exists; -1
// when nothing could be measured.
int64_t FreeBytesWhereFolderGoes(const std::string& folder) {
  // An empty name stands for the current folder.
  std::filesystem::path at(folder.empty() ? "." : folder);
  for (int up = 0; up < 256; ++up) {
    const int64_t free = FreeDiskBytes(at.empty() ? "." : at.string());
    if (free >= 0) return free;
    std::error_code error;
    // A folder that exists but cannot be measured ends the search; climbing is meant for folders
    // not made yet.
    if (at.empty() || std::filesystem::exists(at, error)) return -1;
    // With a trailing separator, the parent of "a/b/" is "a/b", the same folder again, so the
    // parent is taken twice to reach "a".
    const std::filesystem::path parent = at.lexically_normal().has_filename()
                                             ? at.lexically_normal().parent_path()
                                             : at.lexically_normal().parent_path().parent_path();
    // A root is its own parent: without this test the loop would repeat it until the limit.
    if (parent == at) return -1;
    at = parent;
  }
  return -1;
}

}  // namespace

// Returns 1 to go on and 0 to stop. Some room is kept beyond the need: 4000 bytes needed pass with
// 5000 free, while 4999 bring up the question, where the user may still choose to continue.
int CheckFolderSpace(const std::string& folder, int64_t needed) {
  const int64_t free = FreeBytesWhereFolderGoes(folder);
  // A drive nobody can measure gets no warning with a made-up figure: the
  // writing itself reports a full drive.
  if (free < 0 || free >= needed + 1000) return 1;
  // The drive letter of the text names the folder here.
  std::string text(ResText(61407));
  if (auto c = text.find("%c:"); c != std::string::npos) text.replace(c, 3, folder);
  // The first %s takes the free bytes and the second the needed ones, because each replacement
  // removes the mark it filled.
  for (int64_t value : {free, needed})
    if (auto s = text.find("%s"); s != std::string::npos) text.replace(s, 2, Grouped(value));
  return AskQuestion(text, 61247, 61368) == 1 ? 1 : 0;
}

// Saves the project under a new name in a chosen storage and layout, and returns the new project,
// or null when the user cancels or it cannot be made. The bit count stays that of the source.
ProjektInfo* SaveInFormat(ProjektInfo* projekt) {
  SampleInfo* first = projekt ? GetTrack(projekt, 0) : nullptr;
  if (!first || projekt->pi_Kind != PROJEKT_PHYSICAL) return nullptr;
  const int tracks = TrackCount(projekt);
  FormatColumn current;
  current.wave = (first->si_Flags & MEM_WAVE) ? 1 : 0;
  // Two tracks count as left and right before the stereo flag is looked at; a single track is
  // stereo or mono by that flag.
  current.layout = tracks == 2 ? LAYOUT_LR : (first->si_Flags & MEM_STEREO) ? LAYOUT_STEREO
                                                                           : LAYOUT_MONO;
  current.storage = (projekt->pi_Mode & MEM_RAM) ? 0 : 1;
  if (tracks > 2) {
    InternalError("Unknown SourceFormat", kConv, __LINE__);
    return nullptr;
  }
  FormatColumn chosen;
  if (!AskSaveInFormat(current, &chosen)) return nullptr;

  const bool hd = chosen.storage == 1;
  // A reference, not a copy: what is assigned to it below goes into the settings for that kind of
  // storage.
  std::string& folder = hd ? TheSettings.HDDirectory : TheSettings.RamDirectory;
  // If the storage stays the same, the dialog starts in the project's own folder; otherwise in the
  // one the settings hold for the new storage.
  if (hd == ((projekt->pi_Mode & MEM_HD) != 0)) folder = projekt->pi_Directory;
  CurrentFileName = projekt->pi_Name;
  if (hd) SetExtHDP(CurrentFileName, true);
  else SetExtRAP(CurrentFileName, true);
  if (!ChooseFile(61293, folder, &CurrentFileName, hd ? 61262 : 61263)) return nullptr;
  // Set once more because the dialog may have changed the name.
  if (hd) SetExtHDP(CurrentFileName, true);
  else SetExtRAP(CurrentFileName, true);

  uint32_t flags = hd ? MEM_HD : MEM_RAM;
  if (chosen.wave) flags |= MEM_WAVE;
  if (chosen.layout == LAYOUT_STEREO) flags |= MEM_STEREO;
  NewProjekt request{};
  request.np_Length = projekt->pi_Size;
  request.np_Bits = first->si_Bits;
  request.np_Mode = flags;
  // Stereo keeps both channels in one track, so only the left and right layout needs two.
  request.np_Tracks = chosen.layout == LAYOUT_LR ? 2 : 1;
  request.np_Name = CurrentFileName;
  request.np_Directory = folder;
  request.np_Kind = PROJEKT_PHYSICAL;
  request.np_Show = 1;
  request.np_Rate = projekt->pi_Rate;
  if (!CheckDiskSpace(projekt, &request)) return nullptr;
  ProjektInfo* made = MakeProjekt(&request);
  if (!made) return nullptr;
  made->pi_Displays = 1;
  made->pi_ActiveDisplay = 0;
  made->pi_DisplayMode = projekt->pi_DisplayMode;
  made->pi_ShowGrid = projekt->pi_ShowGrid;
  SetProjektRate(made, projekt->pi_Rate);
  MarkActiveSection(made);
  ResetViewSections(made);

  const int32_t size = projekt->pi_Size;
  SampleInfo* a = GetTrack(projekt, 0);
  SampleInfo* b = GetTrack(projekt, 1);
  SampleInfo* x = GetTrack(made, 0);
  SampleInfo* y = GetTrack(made, 1);
  // With equal layouts the tracks correspond one to one, so the samples are copied as they are and
  // objects can be offered the new project; after a layout change they stay with the old one.
  if (chosen.layout == current.layout) {
    for (SampleInfo *from = a, *to = x; from && to; from = NextEntry(from), to = NextEntry(to)) {
      CopySampleData(from, to, 0, 0, from->si_Length, 61303);
      UpdateTrackGraphicData(to, 0, to->si_Length, 0);
    }
    ChangeObjectsToProjekt(projekt, made, 0, 1);
  } else {
    for (auto* t = x; t; t = NextEntry(t)) InvalidateBlocks(t, 0, t->si_Length);
    // Gives each pair of layouts a number of its own. Pairs of equal layouts were dealt with above
    // and have no case here.
    switch (current.layout * 3 + chosen.layout) {
      case LAYOUT_LR * 3 + LAYOUT_MONO: MixLRMono(a, b, x, 0, size); break;
      case LAYOUT_LR * 3 + LAYOUT_STEREO: JoinLRStereo(a, b, x, 0, size); break;
      case LAYOUT_STEREO * 3 + LAYOUT_MONO: MixStereoMono(a, x, 0, size); break;
      case LAYOUT_STEREO * 3 + LAYOUT_LR: SplitStereoLR(a, x, y, 0, size); break;
      case LAYOUT_MONO * 3 + LAYOUT_LR: SplitMonoLR(a, x, y, 0, size); break;
      case LAYOUT_MONO * 3 + LAYOUT_STEREO: SpreadMonoStereo(a, x, 0, size); break;
      default: break;
    }
  }
  CopyRangesInSpan(projekt, made, 0, size, EntryCopy::Exact);
  CopyCursorsInSpan(projekt, made, 0, size, EntryCopy::Exact);
  // The new project starts with an empty selection at its beginning.
  made->pi_RangeInfo.ri_Left = made->pi_RangeInfo.ri_Right = 0;
  ResetViewSections(made);
  // A project in memory is not written here and keeps its change count, as does one whose write
  // failed.
  if (hd && WriteProjekt(made)) made->pi_Changes = 0;
  // Its window was shown, and may have been drawn, before the data was in.
  RedrawProjekt(made);
  return made;
}
