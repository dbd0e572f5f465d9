#include "edit/noise_sample.h"

#include "edit/document_objects.h"
#include "model/base/list.h"
#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/project/viewsection.h"
#include "model/services/views.h"
#include "model/store/sample.h"
#include "platform/ui/messages.h"
#include "shell/commands.h"
#include "shell/document.h"

namespace {

constexpr int kCreatingNoiseSample = 263;
constexpr int kOutsideObject = 262;
constexpr int kNoObjectsSelected = 61250;
constexpr int kNoiseSampleBusy = 61398;

// Every track of the source from start into the noise project from 0.
int CopyProjektSamples(ProjektInfo* from, ProjektInfo* to, int32_t start, int32_t length) {
  int ok = 1;
  SampleInfo* target = FirstEntry<SampleInfo>(&to->pi_Tracks.list);
  for (auto* s = FirstEntry<SampleInfo>(&from->pi_Tracks.list); s && target;
       s = NextEntry(s), target = NextEntry(target))
  {
    // Positions are frames; an interleaved track holds two values a frame.
    const int32_t ch = s->si_Channels == 2 ? 2 : 1;
    ok &= CopySampleData(s, target, start * ch, 0, length * ch, kCreatingNoiseSample);
  }
  return ok;
}

}  // namespace

int GetNoiseSample(ProjektInfo* p) {
  if (!p) return 0;
  const RangeInfo& r = p->pi_RangeInfo;
  if (r.ri_Left >= r.ri_Right) return MsgNoRangeMarked();
  const int32_t length = r.ri_Right - r.ri_Left;
  ProjektInfo* source = p;
  int32_t start = r.ri_Left;
  if (p->pi_Kind == PROJEKT_VIRTUAL) {
    PlayListEntry* o = FindFirstSelectedObject(p);
    if (!o) {
      MessageBoxId(kNoObjectsSelected, MB_OK);
      return 0;
    }
    if (r.ri_Left < o->ple_Position || r.ri_Right > o->ple_EndPosition) {
      MessageBoxId(kOutsideObject, MB_OK);
      return 0;
    }
    source = o->ple_Projekt;
    start = o->ple_StartSample + r.ri_Left - o->ple_Position;
  }
  // Making the noise project anew closes the old one: it cannot be its own source.
  if (!source || source == GetNoiseSampleProjekt()) {
    MessageBoxId(kNoiseSampleBusy, MB_OK);
    return 0;
  }
  ProjektInfo* noise = NewNoiseSampleProjekt(source, length);
  if (!noise) return 0;
  CopyProjektSamples(source, noise, start, length);
  ResetViewSections(noise);
  UpdateHDProjektFile(noise);
  // Its window was made, and may have been drawn, before the data was in.
  RedrawProjekt(noise);
  ActivateProjektWindow(p);
  return 1;
}

void UpdateGetNoiseSample(ProjektInfo* p, CmdUI& ui) {
  if (!(TheSettings.Flags & FLAGS_DISABLE_UNAVAILABLE)) return;
  const bool range = p && p->pi_RangeInfo.ri_Left != p->pi_RangeInfo.ri_Right && p->pi_Size > 0;
  if (!range) {
    ui.Enable(false);
    return;
  }
  ui.Enable(p->pi_Kind == PROJEKT_PHYSICAL || FindFirstSelectedObject(p) != nullptr);
}
