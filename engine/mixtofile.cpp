#include "engine/mixtofile.h"

#include <cctype>
#include <string>

#include "engine/dither.h"
#include "engine/playunit.h"
#include "model/base/prim.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "model/services/mixer.h"
#include "model/services/views.h"
#include "model/store/pagecache.h"
#include "model/store/sample.h"
#include "model/store/wavelayout.h"
#include "platform/file/file.h"
#include "platform/sys/folders.h"
#include "platform/ui/messages.h"
#include "res/text.h"

namespace {

constexpr int32_t kFloatPrecision = 2;

// A name with wildcards is the file dialog's filter, not a file: such a
// target, or none, gets a plain name. The target is an HD project: its
// project file has the project's extension, so that a name typed as a wave
// ("take.wav") never becomes a project file under the name of a wave, and
// its audio goes to the wave file named after it.
std::string TargetName() {
  std::string n = TheSettings.OutputProjectName;
  if (n.empty() || n.find_first_of("*?") != std::string::npos) return "Mix.hdp";
  std::string ext = SplitFilePath(n).extension;
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (ext != ".HDP") SetExtHDP(n, true);
  return n;
}

std::string TargetDirectory() {
  std::string d = TheSettings.OutputDirectoryName.empty() ? HomeDirectory() : TheSettings.OutputDirectoryName;
  if (!d.empty() && d.back() != '/') d += '/';
  return d;
}

// The mixer window's box is unticked with the flag, so that nobody takes the
// target for still recorded.
void MixToFileOff(PlayUnit* unit) {
  if (ProjektInfo* vip = unit->pu_Projekt) {
    vip->pi_Flags &= ~PIF_MIXTOFILE;
    ShowMixerMixToFile(vip);
  }
}

// A buffer that did not reach the target ends Mix to File: the VIP plays on,
// the target keeps the mix that reached it, and no later buffer is tried.
void StopMixToFile(PlayUnit* unit) {
  ProjektInfo* target = unit->pu_MixTarget;
  unit->pu_MixTarget = nullptr;
  MixToFileOff(unit);
  UpdateGraphicData(target, 0, target->pi_Size);
  ResetViewSections(target);
  RedrawProjekt(target);
}

// An earlier target is closed before a new one is made in its place. One
// that stays open (its close could not write it, or a VIP plays from it)
// leaves this start without Mix to File, and the user is told what to do
// instead of a refusal to open the project twice. False then.
bool GiveUpEarlierTarget(PlayUnit* unit, ProjektInfo* earlier) {
  if (!IsProjektListed(earlier)) return true;
  CloseProjektWindow(earlier);
  if (!IsProjektListed(earlier)) return true;
  MessageBoxText("The Mix to File target\n" + earlier->pi_Directory + earlier->pi_Name +
                 "\nis still open, so this play is not recorded and Mix to File is off.\n"
                 "Close that project, or choose another target with \"?\", and tick Mix to File again.");
  MixToFileOff(unit);
  return false;
}

}  // namespace

std::string MixToFilePath() { return TargetDirectory() + TargetName(); }

std::string MixToFileWavePath() {
  std::string wave;
  return MakeSampleFileNameFromPath(MixToFilePath(), 0, wave, MEM_WAVE, 1);
}

bool IsMixToFileOn(const ProjektInfo* p) { return p && (p->pi_Flags & PIF_MIXTOFILE) != 0; }

int SetupMixToFile(PlayUnit* unit) {
  ProjektInfo* vip = unit ? unit->pu_Projekt : nullptr;
  if (!vip || vip->pi_Kind != PROJEKT_VIRTUAL || !IsMixToFileOn(vip) || vip->pi_CardMode != VIPCARDS_SINGLE) {
    if (unit) unit->pu_MixTarget = nullptr;
    return 1;
  }
  NewProjekt r{};
  r.np_Length = 0;
  r.np_Bits = InternalPrecision == kFloatPrecision ? 24 : 16;
  r.np_Mode = MEM_HD | MEM_WAVE | MEM_STEREO;
  r.np_Tracks = 1;
  r.np_Name = TargetName();
  r.np_Directory = TargetDirectory();
  r.np_Kind = PROJEKT_PHYSICAL;
  r.np_Show = 1;
  r.np_Rate = vip->pi_Rate;
  // A mix a kill cut off is no wave that opens: the next start removes it
  // unless the target was saved.
  r.np_UntilSaved = 1;
  // The unit's last target, and one of the new target's name that is still
  // open: the target a full disk stopped, or the same file opened again.
  ProjektInfo* last = unit->pu_MixTarget;
  unit->pu_MixTarget = nullptr;
  if (!GiveUpEarlierTarget(unit, last) || !GiveUpEarlierTarget(unit, FindProjektByPath(&r))) return 1;
  ProjektInfo* target = MakeProjekt(&r);
  if (!target) return 0;
  target->pi_Displays = 1;
  target->pi_ActiveDisplay = 0;
  MarkActiveSection(target);
  ResetViewSections(target);
  unit->pu_MixTarget = target;
  ActivateProjektWindow(vip);
  CurrentProjekt = vip;
  SetMixerProjekt(vip);
  return 1;
}

void AppendMixToFile(PlayUnit* unit, const void* frames, int32_t count, bool floats) {
  ProjektInfo* target = unit ? unit->pu_MixTarget : nullptr;
  if (!target || count <= 0 || !IsMixToFileOn(unit->pu_Projekt) || !IsProjektListed(target)) return;
  SampleInfo* t = GetTrack(target, 0);
  if (!t || t->si_BytesPerSample != (floats ? 4 : 2)) return;
  const int bps = t->si_BytesPerSample;
  const int64_t bytes = static_cast<int64_t>(count) * 2 * bps;
  const int64_t at = static_cast<int64_t>(t->si_Length) * bps;
  if (at + bytes > kMaxDataBytes) {
    const std::string path = t->si_Extension ? t->si_Extension->se_Path : target->pi_Name;
    MessageBoxText(FillResText(61224, {path, bytes, 0}));
    StopMixToFile(unit);
    return;
  }
  // The samples go behind the data before the length names them, so that a
  // write the disk refuses leaves the target as it was: the mix without a gap.
  // The file layer has said what failed.
  if (!MovePosition(t, const_cast<void*>(frames), bytes, at, MOVE_WRITE)) {
    // What part of the buffer went in is cut away again; the header still
    // names the data before it (a full disk takes no further write).
    if (SIExtension* ext = t->si_Extension)
      SetFileSize(&ext->se_File, ext->se_DataOffset + at, ext->se_Path);
    StopMixToFile(unit);
    return;
  }
  if (!SetSampleSize(t, t->si_Length + count * 2)) {
    StopMixToFile(unit);
    return;
  }
  target->pi_Size = t->si_Length / 2;
  target->pi_Changes += 1;
}

void FinishMixToFile(PlayUnit* unit) {
  ProjektInfo* target = unit ? unit->pu_MixTarget : nullptr;
  if (!target || !IsProjektListed(target)) return;
  UpdateGraphicData(target, 0, target->pi_Size);
  ResetViewSections(target);
  // Its window was drawn when it opened empty: drawn with the mix, and its
  // title giving the length, now.
  RedrawProjekt(target);
  if (ProjektInfo* vip = unit->pu_Projekt) {
    ActivateProjektWindow(vip);
    CurrentProjekt = vip;
    SetMixerProjekt(vip);
  }
}
