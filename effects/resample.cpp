#include "effects/resample.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "edit/document_objects.h"
#include "effects/phase_vocoder.h"
#include "effects/resample_kernels.h"
#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/fixup.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/project/rename.h"
#include "model/project/replace_commit.h"
#include "model/project/undo.h"
#include "model/project/viewsection.h"
#include "model/services/views.h"
#include "model/soundfile/openfile.h"
#include "model/state/state.h"
#include "model/store/editmark.h"
#include "model/store/sample.h"
#include "model/store/write_failure.h"
#include "platform/file/file.h"
#include "platform/ui/messages.h"
#include "shell/long_action.h"

namespace {

ResampleState TheResampleStateRecord;
void ResetResampleState() { TheResampleStateRecord = ResampleState{}; }
const bool kRegistered = RegisterStateReset(&ResetResampleState);

bool Processed(const SampleInfo* t) { return t && (t->si_BytesPerSample == 2 || t->si_BytesPerSample == 4); }

int Channels(const SampleInfo* t) { return std::max(t->si_Channels, 1); }

bool UsableFactor(double f) { return f > 0.0 && std::isfinite(f); }

constexpr int kAbortedText = 62910;
constexpr int kFailedText = 62911;
// TempNaming::Suffix's.
constexpr const char* kSavingSuffix = ".saving~";

bool AnyExists(const std::vector<std::string>& files) {
  std::error_code ec;
  for (const std::string& f : files)
    if (std::filesystem::exists(f, ec)) return true;
  return false;
}

// The name the new project is made under until it has succeeded: beside
// name, and none of its files there yet, so that an old project of the name
// stays whole through a run that is aborted or fails.
std::string WorkingName(ProjektInfo* p, const std::string& directory, const std::string& name) {
  const SplitPath parts = SplitFilePath(name);
  std::string candidate;
  for (int n = 1; n < 1000; ++n) {
    candidate = parts.name + "~" + (n > 1 ? std::to_string(n) : "") + parts.extension;
    std::vector<std::string> files = NewProjektFiles(p, directory, candidate, TrackCount(p));
    files.push_back(UnfinishedEditMarkPath(files.front()));
    if (!AnyExists(files)) break;
  }
  return candidate;
}

// A stretch of one track: the splice stretcher, or the vocoder channel by
// channel.
int StretchTrack(const KernelSpan& span, double factor, int rate) {
  if (ResampleSettings.rs_Algorithm != 2) return StretchSpliceRange(span, factor, TheSettings.ResaDelta);
  for (int c = 0; c < Channels(span.source); ++c) {
    VocoderCall v;
    v.source = span.source;
    v.target = span.target;
    v.trackIndex = span.trackIndex;
    v.trackCount = span.trackCount;
    v.channel = c;
    v.inFrames = span.end - span.start;
    v.outFrames = span.outFrames;
    v.sourceStart = span.start;
    v.targetStart = span.dest;
    v.rate = rate;
    v.quality = ResampleSettings.rs_Smoothness + 1;
    if (!RunPhaseVocoder(v)) return 0;
  }
  return 1;
}

int ResampleTrack(const KernelSpan& span, double factor) {
  const int taps = ResampleSettings.rs_FilterTaps;
  return taps != 0 ? ResampleSinc(span, factor, taps) : ResampleLinearRange(span, factor);
}

// Every processed track of source with its partner in target, written from
// dest on; the run's bookkeeping around it.
template <typename Work>
int EachTrack(ProjektInfo* target, ProjektInfo* source, int32_t start, int32_t end, int32_t dest, Work&& work) {
  if (!target || !source || end < start || !UsableFactor(TheSettings.ResaFaktor)) return 0;
  StartLongAction();
  const int count = TrackCount(source);
  int ok = 1;
  for (int i = 0; i < count && ok; ++i) {
    SampleInfo* s = GetTrack(source, i);
    SampleInfo* t = GetTrack(target, i);
    if (!Processed(s) || !t) continue;
    KernelSpan span;
    span.source = s;
    span.target = t;
    span.start = start;
    span.end = end;
    span.trackIndex = i;
    span.trackCount = count;
    ok = work(span) && ContinueAction ? 1 : 0;
  }
  EndLongAction();
  SaveResampleSettings();
  // The kernels' writers leave the overview alone: what they wrote is drawn
  // from its data, not as the silence the grown span held.
  if (dest >= 0 && dest < target->pi_Size) UpdateGraphicData(target, dest, target->pi_Size - dest);
  RefreshProjektOverview(target, 1);
  return ok;
}

}  // namespace

ResampleState& TheResampleState = TheResampleStateRecord;
ResampleSettingsRecord& ResampleSettings = TheResampleStateRecord.settings;
ResampleSettingsRecord& LastResampleSettings = TheResampleStateRecord.last;

int ResampleSettingsUnchanged() { return ResampleSettings == LastResampleSettings ? 1 : 0; }

void SaveResampleSettings() { LastResampleSettings = ResampleSettings; }

int ResampleModeType(int mode) {
  switch (mode) {
    case 0:
    case 1: return 17;
    case 2: return 16;
    case 3: return 15;
    default: return 1;
  }
}

int32_t GetSourceLength(ProjektInfo* p) {
  if (!p) return 0;
  if (p->pi_Kind == PROJEKT_VIRTUAL) {
    const PlayListEntry* o = FindFirstSelectedObject(p);
    return o ? o->ple_EndSample - o->ple_StartSample : 0;
  }
  return p->pi_RangeInfo.ri_Right - p->pi_RangeInfo.ri_Left;
}

int32_t GetSourceRate(ProjektInfo* p) {
  if (!p) return 0;
  if (p->pi_Kind == PROJEKT_VIRTUAL) {
    const PlayListEntry* o = FindFirstSelectedObject(p);
    return o && o->ple_Projekt ? GetProjektRate(o->ple_Projekt) : GetProjektRate(p);
  }
  return GetProjektRate(p);
}

int ResampleRange(ProjektInfo* target, ProjektInfo* source, int32_t start, int32_t end, int32_t dest) {
  const double f = TheSettings.ResaFaktor;
  return EachTrack(target, source, start, end, dest, [&](KernelSpan& span) {
    span.dest = dest;
    span.outFrames = ScaledFrames(end - start, f);
    return ResampleTrack(span, f);
  });
}

int TimeStretchRange(ProjektInfo* target, ProjektInfo* source, int32_t start, int32_t end, int32_t dest) {
  const double f = TheSettings.ResaFaktor;
  const int rate = GetProjektRate(source);
  return EachTrack(target, source, start, end, dest, [&](KernelSpan& span) {
    span.dest = dest;
    span.outFrames = ScaledFrames(end - start, f);
    return StretchTrack(span, f, rate);
  });
}

int PitchShiftRange(ProjektInfo* target, ProjektInfo* source, int32_t start, int32_t end, int32_t dest) {
  const double f = TheSettings.ResaFaktor;
  const int rate = GetProjektRate(source);
  const int64_t n = end - start;
  const int64_t stretched = ScaledFrames(n, 1.0 / f);
  const int64_t parked = int64_t{dest} + n;
  return EachTrack(target, source, start, end, dest, [&](KernelSpan& span) {
    span.dest = parked;
    span.outFrames = stretched;
    if (!StretchTrack(span, 1.0 / f, rate)) return 0;
    KernelSpan back = span;
    back.source = span.target;
    back.start = parked;
    back.end = parked + stretched;
    back.dest = dest;
    back.outFrames = n;
    return ResampleTrack(back, f);
  });
}

ProjektInfo* MakeProjektLike(ProjektInfo* p, int64_t length, const std::string& name, const std::string& directory,
                             int32_t rate) {
  SampleInfo* first = GetTrack(p, 0);
  if (!first) return nullptr;
  if (length > kMaxNewProjektFrames || length < 0) {
    MessageBoxId(183, MB_OK);
    return nullptr;
  }
  NewProjekt request{};
  request.np_Length = static_cast<int32_t>(length);
  request.np_Bits = first->si_Bits;
  request.np_Mode = first->si_Flags & ~(MEM_MONO | MEM_LEFT | MEM_RIGHT | MEM_EXISTING);
  request.np_Tracks = TrackCount(p);
  request.np_Name = WorkingName(p, directory, name);
  // Noted before its first file is made, so that a start after a kill finds
  // what the run left; locked once made, so that no start takes them from a
  // run that goes on.
  std::vector<std::string> working = NewProjektFiles(p, directory, request.np_Name, TrackCount(p));
  const std::string key = working.front();
  if (first->si_Flags & MEM_HD) {
    const std::vector<std::string> targets = NewProjektFiles(p, directory, name, TrackCount(p));
    // The temporaries of the project files' whole writes too.
    working.push_back(UnfinishedEditMarkPath(key));
    working.push_back(key + kSavingSuffix);
    working.push_back(targets.front() + kSavingSuffix);
    for (const std::string& target : targets) working.push_back(ReplaceNoteTemp(target));
    NoteWorkingFiles(key, working, targets);
  }
  request.np_Directory = directory;
  request.np_Kind = PROJEKT_PHYSICAL;
  request.np_Show = 1;
  request.np_Rate = rate;
  ProjektInfo* made = MakeProjekt(&request);
  LockWorkingFiles(key);
  if (!made) {
    ForgetWorkingFiles(key);
    if (!NewProjektRefusedAsHeld()) MessageBoxId(61240, MB_OK);
    return nullptr;
  }
  made->pi_Displays = p->pi_Displays;
  made->pi_DisplayMode = p->pi_DisplayMode;
  made->pi_ShowGrid = p->pi_ShowGrid;
  made->pi_ActiveDisplay = 0;
  SetProjektRate(made, rate);
  MarkActiveSection(made);
  ResetViewSections(made);
  return made;
}

std::vector<std::string> NewProjektFiles(ProjektInfo* p, const std::string& directory, const std::string& name,
                                         int tracks) {
  std::vector<std::string> files;
  std::string projektFile;
  files.push_back(BuildPathTo(directory, name, projektFile));
  const SampleInfo* first = GetTrack(p, 0);
  const uint32_t flags = first ? first->si_Flags & ~(MEM_MONO | MEM_LEFT | MEM_RIGHT | MEM_EXISTING) : 0;
  for (int n = 0; n < tracks; ++n) {
    std::string path, overview;
    files.push_back(MakeSampleFileName(directory, name, n, path, flags, tracks, ""));
    if (flags & MEM_HD) files.push_back(MakeOverviewFileName(directory, name, n, overview));
  }
  return files;
}

void DiscardNewProjekt(ProjektInfo* made) {
  if (!made) return;
  std::string projektFile;
  BuildPathTo(made->pi_Directory, made->pi_Name, projektFile);
  const bool hd = (made->pi_Mode & MEM_HD) != 0;
  for (int n = 0; n < TrackCount(made); ++n) DeleteTrackFiles(made, n);
  // Its window writes nothing back on the way out.
  made->pi_Changes = 0;
  made->pi_Flags |= PIF_READONLY;
  CloseProjektWindow(made);
  // Made under its working name: the project file there is its own.
  if (hd) {
    ::unlink(projektFile.c_str());
    ::unlink(UnfinishedEditMarkPath(projektFile).c_str());
  }
  ForgetWorkingFiles(projektFile);
}

int KeepNewProjekts(const std::vector<std::pair<ProjektInfo*, std::string>>& kept) {
  std::vector<std::string> keys;
  for (const auto& [made, name] : kept) {
    if (!made) return 0;
    std::string projektFile;
    keys.push_back(BuildPathTo(made->pi_Directory, made->pi_Name, projektFile));
  }
  // Writing the project files under their names counts as no save: the
  // copies stay marked modified.
  std::vector<int32_t> changes;
  for (const auto& [made, name] : kept) changes.push_back(made->pi_Changes);
  // The pages still in memory reach the disk here: a full disk is told under
  // the names the user knows, and is no abort.
  const StoreWriteFailureNames shown = ShownAsTarget(kept);
  ClearStoreWriteFailure();
  const int ok = RenameProjektsOver(kept);
  for (size_t i = 0; i < kept.size(); ++i) {
    kept[i].first->pi_Changes = changes[i];
    UpdateProjektTitle(kept[i].first, 1);
  }
  // Refused, their files are still the run's and go.
  if (ok == 0) {
    for (const auto& [made, name] : kept) DiscardNewProjekt(made);
    if (StoreWriteFailed()) MessageBoxId(kFailedText, MB_OK);
    return 0;
  }
  // Stuck between the renames: the files stay for the commit note to finish
  // (at the next open, or the next start, which the held working notes wait
  // for); the windows go without writing anything.
  if (ok < 0) {
    for (const auto& [made, name] : kept) {
      made->pi_Changes = 0;
      made->pi_Flags |= PIF_READONLY;
      CloseProjektWindow(made);
    }
    return 0;
  }
  for (const std::string& key : keys) ForgetWorkingFiles(key);
  return 1;
}

// A run that stopped at a full disk or a file that could not be read was
// not aborted by the user.
void SayNoNewProjekt() {
  const bool failed = ContinueAction || StoreWriteFailed() || StoreReadFailed();
  MessageBoxId(failed ? kFailedText : kAbortedText, MB_OK);
}

StoreWriteFailureNames ShownAsTarget(const std::vector<std::pair<ProjektInfo*, std::string>>& kept) {
  std::vector<std::pair<std::string, std::string>> names;
  for (const auto& [made, name] : kept) {
    const int tracks = TrackCount(made);
    const std::vector<std::string> working = NewProjektFiles(made, made->pi_Directory, made->pi_Name, tracks);
    const std::vector<std::string> target = NewProjektFiles(made, made->pi_Directory, name, tracks);
    for (size_t i = 0; i < working.size() && i < target.size(); ++i) names.emplace_back(working[i], target[i]);
  }
  return StoreWriteFailureNames(std::move(names));
}

void FinishNewProjekt(ProjektInfo* p, ProjektInfo* made, double factor, int32_t rate) {
  CopyViewRecords(p, made);
  UpdateGraphicData(made, 0, made->pi_Size);
  CopyRangesInSpan(p, made, 0, p->pi_Size, EntryCopy::Exact);
  CopyCursorsInSpan(p, made, 0, p->pi_Size, EntryCopy::Exact);
  AdjustPositionsAfterEdit(made, made->pi_Size, 0, 0, EDITKIND_SCALE, factor, 1);
  made->pi_Changes = std::max(p->pi_Changes + 1, 1);
  SetProjektRate(made, rate);
  // Its window opened (and may have been painted) before the data was
  // there: drawn from the data now.
  RedrawProjekt(made);
  UpdateProjektTitle(made, 1);
}

ProjektInfo* MakeResampledProjekt(ProjektInfo* p, double factor, const std::string& name,
                                  const std::string& directory, int /*mode*/, int taps, int32_t rate) {
  if (!p || !GetTrack(p, 0) || !UsableFactor(factor)) return nullptr;
  const int64_t length = ScaledFrames(GetSourceLength(p), factor);
  if (rate <= 0) rate = static_cast<int32_t>(std::lround(factor * GetProjektRate(p)));
  ProjektInfo* made = MakeProjektLike(p, length, name, directory, rate);
  if (!made) return nullptr;
  const StoreWriteFailureNames shown = ShownAsTarget({{made, name}});
  StartLongAction();
  int ok = 1;
  const int count = TrackCount(p);
  for (int i = 0; i < count && ok; ++i) {
    SampleInfo* s = GetTrack(p, i);
    SampleInfo* t = GetTrack(made, i);
    if (!s || !t) continue;
    KernelSpan span;
    span.source = s;
    span.target = t;
    span.end = s->si_Length / Channels(s);
    span.outFrames = ScaledFrames(span.end, factor);
    span.trackIndex = i;
    span.trackCount = count;
    const bool sinc = taps != 0 || s->si_BytesPerSample == 4;
    ok = (sinc ? ResampleSinc(span, factor, taps) : ResampleLinearRange(span, factor)) && ContinueAction;
  }
  EndLongAction();
  if (!ok) {
    DiscardNewProjekt(made);
    SayNoNewProjekt();
    return nullptr;
  }
  FinishNewProjekt(p, made, factor, rate);
  SaveResampleSettings();
  return KeepNewProjekts({{made, name}}) ? made : nullptr;
}
