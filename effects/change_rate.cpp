#include "effects/change_rate.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "edit/objects.h"
#include "effects/phase_vocoder.h"
#include "effects/resample.h"
#include "effects/resample_dialog.h"
#include "effects/resample_kernels.h"
#include "effects/services/dialogs.h"
#include "model/base/prim.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/scratch_projekts.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/store/write_failure.h"
#include "platform/file/file.h"
#include "platform/file/file_lock.h"
#include "platform/ui/messages.h"
#include "shell/document.h"
#include "res/text.h"
#include "shell/long_action.h"

namespace {

constexpr int kOpenProjektsFile = 61990;
constexpr int kHeldElsewhere = 62881;

int Channels(const SampleInfo* t) { return std::max(t->si_Channels, 1); }

bool Hd(ProjektInfo* p) {
  const SampleInfo* first = GetTrack(p, 0);
  return first && (first->si_Flags & MEM_HD) != 0;
}

// One track of DSP 4's copy.
int Dsp4Track(SampleInfo* s, SampleInfo* t, int index, int count, double factor, int mode, int rate) {
  KernelSpan span;
  span.source = s;
  span.target = t;
  span.end = s->si_Length / Channels(s);
  span.outFrames = ScaledFrames(span.end, factor);
  span.trackIndex = index;
  span.trackCount = count;
  if (mode != 2 && mode != 3) return ResampleLinearRange(span, factor);
  if (s->si_BytesPerSample == 1) return StretchSpliceRange(span, factor, TheSettings.ResaDelta);
  for (int c = 0; c < Channels(s); ++c) {
    VocoderCall v;
    v.source = s;
    v.target = t;
    v.trackIndex = index;
    v.trackCount = count;
    v.channel = c;
    v.inFrames = span.end;
    v.outFrames = span.outFrames;
    v.rate = rate;
    v.quality = TheResampleState.dsp4Quality;
    if (!RunPhaseVocoder(v)) return 0;
  }
  return 1;
}

// Whether the copy may be written under that name: never over a file of an
// open project (the source among them), and over any other existing file
// only when the user says so.
bool MayWriteCopy(ProjektInfo* p, const std::string& directory, const std::string& name) {
  const std::vector<std::string> files = NewProjektFiles(p, directory, name, TrackCount(p));
  if (TheSampleBase) {
    for (auto* q = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); q; q = NextEntry(q)) {
      std::vector<std::string> own = NewProjektFiles(q, q->pi_Directory, q->pi_Name, TrackCount(q));
      own.push_back(ProjektFilePath(q));
      for (const std::string& f : files)
        for (const std::string& o : own)
          if (SameFilePath(f, o)) {
            MessageBoxId(kOpenProjektsFile, MB_OK | MB_ICONEXCLAMATION);
            return false;
          }
    }
  }
  // Asked before the run, so that the user does not wait for a copy that
  // cannot take its name; asked again where the files are renamed.
  for (const std::string& f : files)
    if (FileLockedElsewhere(f)) {
      MessageBoxText(FillResText(kHeldElsewhere, {f}));
      return false;
    }
  std::error_code ec;
  for (const std::string& f : files)
    if (std::filesystem::exists(f, ec)) return MayReplaceFile(f);
  return true;
}

}  // namespace

int ChangeRateTaps(int quality) { return quality <= 1 ? 0 : quality == 2 ? 24 : 64; }

void RunChangeSampleRate(ProjektInfo* p) {
  if (!p || !CheckPhysicalWritable(p) || !Check16BitProjekt(p)) return;
  ChangeRateDialogRecord record;
  OpenChangeRateDialog(record);
  if (!Service<EffectResampleDialogs>::Get().RunChangeRate(record)) return;
  const auto rate = static_cast<int32_t>(std::clamp(TheResampleState.csrRate, 1000, 96000));
  const int taps = ChangeRateTaps(TheResampleState.csrQuality);
  const int32_t oldRate = GetProjektRate(p);
  if (oldRate <= 0) return;
  TheSettings.ResaFaktor = static_cast<double>(rate) / oldRate;
  const bool hd = Hd(p);
  std::string name = "Resample";
  std::string directory = VisibleProjektDirectory(p->pi_Directory);
  hd ? SetExtHDP(name, true) : SetExtRAP(name, true);
  if (!ChooseFile(61293, directory, &name, hd ? 61262 : 61263)) return;
  hd ? SetExtHDP(name, true) : SetExtRAP(name, true);
  // An existing project of that name is replaced only when the user says
  // so, and only once the copy has succeeded.
  if (!MayWriteCopy(p, directory, name)) return;
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = p->pi_Size;
  MakeResampledProjekt(p, TheSettings.ResaFaktor, name, directory, 0, taps, rate);
}

namespace {

// The file name of a copy named name beside p.
std::string CopyFileName(ProjektInfo* p, const std::string& name) {
  std::string fileName = name;
  return Hd(p) ? SetExtHDP(fileName, true) : SetExtRAP(fileName, true);
}

// One copy at the rate given, under its working name; null after a message
// when it could not be made or its run failed.
ProjektInfo* MakeDsp4Copy(ProjektInfo* p, double factor, const std::string& fileName, int mode, int32_t newRate) {
  if (!p || !GetTrack(p, 0) || !(factor > 0.0) || !std::isfinite(factor)) return nullptr;
  const int32_t rate = GetProjektRate(p);
  ProjektInfo* made = MakeProjektLike(p, ScaledFrames(p->pi_Size, factor), fileName, p->pi_Directory, newRate);
  if (!made) return nullptr;
  const StoreWriteFailureNames shown = ShownAsTarget({{made, fileName}});
  StartLongAction();
  int ok = 1;
  const int count = TrackCount(p);
  for (int i = 0; i < count && ok; ++i) {
    SampleInfo* s = GetTrack(p, i);
    SampleInfo* t = GetTrack(made, i);
    if (s && t) ok = Dsp4Track(s, t, i, count, factor, mode, rate) && ContinueAction;
  }
  EndLongAction();
  if (!ok) {
    DiscardNewProjekt(made);
    SayNoNewProjekt();
    return nullptr;
  }
  FinishNewProjekt(p, made, factor, newRate);
  return made;
}

}  // namespace

ProjektInfo* MakeDSP4Projekt(ProjektInfo* p, double factor, const std::string& name, int mode) {
  if (!p || !GetTrack(p, 0) || !(factor > 0.0) || !std::isfinite(factor)) return nullptr;
  const int32_t rate = GetProjektRate(p);
  const int32_t newRate = mode == 0 || mode == 2 ? static_cast<int32_t>(std::lround(factor * rate)) : rate;
  // The fixed names may be closed copies of an earlier run, or the user's
  // own files: replaced only when the user says so, the files of an open
  // project never, and both asked before anything is written.
  const std::string first = CopyFileName(p, name);
  const std::string second = CopyFileName(p, "PITCHSHF");
  if (!MayWriteCopy(p, p->pi_Directory, first)) return nullptr;
  if (mode == 2 && !MayWriteCopy(p, p->pi_Directory, second)) return nullptr;
  // A copy that could not be made or whose run failed has said so.
  ProjektInfo* made = MakeDsp4Copy(p, factor, first, mode, newRate);
  if (!made) return nullptr;
  // The pitch-shifted copy plays at the project's own rate, so that it
  // lasts as long as the original.
  ProjektInfo* shifted = mode == 2 ? MakeDsp4Copy(made, 1.0 / factor, second, 1, rate) : nullptr;
  if (mode == 2 && !shifted) {
    DiscardNewProjekt(made);
    return nullptr;
  }
  // Only now are the old copies replaced, both as one change.
  std::vector<std::pair<ProjektInfo*, std::string>> kept{{made, first}};
  if (shifted) kept.emplace_back(shifted, second);
  return KeepNewProjekts(kept) ? made : nullptr;
}

void RunTimestretchDSP4(ProjektInfo* p) {
  if (!p) return;
  if (p->pi_Kind != PROJEKT_PHYSICAL) {
    MessageBoxId(61254, MB_OK);
    return;
  }
  Dsp4DialogRecord record;
  OpenDsp4Dialog(record, p);
  if (!Service<EffectResampleDialogs>::Get().RunDsp4(record)) return;
  MakeDSP4Projekt(p, TheSettings.ResaFaktor, "RESAMPLE", TheSettings.ResaAlgorithmus);
}
