#include "engine/mixtofile.h"

#include <string>

#include "engine/dither.h"
#include "engine/playunit.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "model/services/mixer.h"
#include "model/store/pagecache.h"
#include "model/store/sample.h"
#include "platform/sys/folders.h"

namespace {

constexpr int32_t kFloatPrecision = 2;

// A name with wildcards is the file dialog's filter, not a file: such a
// target, or none, gets a plain name.
std::string TargetName() {
  const std::string& n = TheSettings.OutputProjectName;
  if (n.empty() || n.find_first_of("*?") != std::string::npos) return "Mix.hdp";
  return n;
}

std::string TargetDirectory() {
  std::string d = TheSettings.OutputDirectoryName.empty() ? HomeDirectory() : TheSettings.OutputDirectoryName;
  if (!d.empty() && d.back() != '/') d += '/';
  return d;
}

}  // namespace

bool IsMixToFileOn(const ProjektInfo* p) { return p && (p->pi_Flags & PIF_MIXTOFILE) != 0; }

int SetupMixToFile(PlayUnit* unit) {
  ProjektInfo* vip = unit ? unit->pu_Projekt : nullptr;
  if (!vip || vip->pi_Kind != PROJEKT_VIRTUAL || !IsMixToFileOn(vip) || vip->pi_CardMode != VIPCARDS_SINGLE) {
    if (unit) unit->pu_MixTarget = nullptr;
    return 1;
  }
  if (IsProjektListed(unit->pu_MixTarget)) {
    CloseProjektWindow(unit->pu_MixTarget);
    if (IsProjektListed(unit->pu_MixTarget)) {
      // The old target stayed open (the user kept it): play without.
      unit->pu_MixTarget = nullptr;
      return 1;
    }
  }
  unit->pu_MixTarget = nullptr;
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
  const int64_t bytes = static_cast<int64_t>(count) * 2 * t->si_BytesPerSample;
  const int64_t at = static_cast<int64_t>(t->si_Length) * t->si_BytesPerSample;
  if (!WritePosition(t, frames, bytes, at)) return;
  target->pi_Size = t->si_Length / 2;
  target->pi_Changes += 1;
}

void FinishMixToFile(PlayUnit* unit) {
  ProjektInfo* target = unit ? unit->pu_MixTarget : nullptr;
  if (!target || !IsProjektListed(target)) return;
  UpdateGraphicData(target, 0, target->pi_Size);
  ResetViewSections(target);
  if (ProjektInfo* vip = unit->pu_Projekt) {
    ActivateProjektWindow(vip);
    CurrentProjekt = vip;
    SetMixerProjekt(vip);
  }
}
