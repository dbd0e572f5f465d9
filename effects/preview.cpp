/*
 * Runs an effect on the start of a selection or object and plays the result from a scratch
 * project, leaving the source samples to be read only as input. PreviewEffect works out the source
 * span, has CreatePreviewProjekt make the scratch project, passes both to the effect's preview
 * step and plays what comes back. ReplayPreview plays the existing scratch project without
 * computing. Both share one flag that turns away calls arriving while either is still at work.
 */
#include "effects/preview.h"

#include <algorithm>

#include "edit/document_objects.h"
#include "effects/dispatcher.h"
#include "effects/effect_types.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/project/reserved_projekts.h"
#include "model/project/viewsection.h"
#include "platform/ui/messages.h"
#include "shell/document.h"

namespace {

// The length of the preview for n frames read.
double PreviewRatio(const EffectRow& row) {
  // A row without a ratio function counts as 1, so its preview is as long as the span read.
  if ((row.length == EffectLength::Ratio || row.length == EffectLength::RatioCutBack) && row.ratio) return row.ratio();
  return 1.0;
}

void PlayPreview(ProjektInfo* p) {
  p->pi_PlayOptions = PLAYOPT_ONCE;
  if (PreparePlay(p)) StartPlay(p);
}

}  // namespace

ProjektInfo* CreatePreviewProjekt(ProjektInfo* s, int copy, int32_t a, int32_t b) {
  if (!s || s->pi_Kind != PROJEKT_PHYSICAL) return nullptr;
  if (s == GetPreviewProjekt()) {
    MessageBoxId(61244, MB_OK);
    return nullptr;
  }
  ProjektInfo* p = NewPreviewProjekt(s, b - a);
  if (!p) return nullptr;
  if (copy) CopyProjektSamples(s, p, a, b - a, 0, 264);
  CopyRangesInSpan(s, p, a, b);
  CopyCursorsInSpan(s, p, a, b);
  ResetViewSections(p);
  // The selection keeps the source's other fields, such as its value bounds, but spans the whole
  // new project, whose frames count from 0.
  RangeInfo r = s->pi_RangeInfo;
  r.ri_Left = 0;
  r.ri_Right = p->pi_Size;
  p->pi_RangeInfo = r;
  UpdateHDProjektFile(p);
  ActivateProjektWindow(s);
  return p;
}

// While a preview is made and its playback prepared the engine lets the
// window system in: a second press of Preview then would close the project
// being prepared. It is ignored.
namespace {
bool gMaking = false;
struct Making {
  Making() { gMaking = true; }
  ~Making() { gMaking = false; }
};
}  // namespace

void PreviewEffect(ProjektInfo* projekt, int type, ProjektInfo* object) {
  if (gMaking) return;
  if (IsPlaybackRunning()) {
    StopPlay();
    return;
  }
  // Set after the playback check and cleared by the destructor, so every early return below lets
  // the next press through.
  const Making making;
  if (!projekt) return;
  const EffectRow* found = FindEffectRow(type);
  if (!found || !found->preview) return;
  const EffectRow row = *found;
  if (object && object == GetPreviewProjekt()) {
    MessageBoxId(61244, MB_OK);
    return;
  }
  ProjektInfo* s = projekt;
  int32_t left = 0, limit = 0;
  if (projekt->pi_Kind == PROJEKT_VIRTUAL) {
    PlayListEntry* o = FindFirstSelectedObject(projekt);
    if (!o || !o->ple_Projekt) return;
    s = o->ple_Projekt;
    left = o->ple_StartSample;
    limit = o->ple_EndSample - left;
  } else {
    left = std::min(projekt->pi_RangeInfo.ri_Left, projekt->pi_RangeInfo.ri_Right);
    limit = std::max(projekt->pi_RangeInfo.ri_Left, projekt->pi_RangeInfo.ri_Right) - left;
  }
  // Multiplied in 64 bits, then held to the span: at 44100 Hz and 5 seconds 220500 frames are
  // wanted, but a selection of 100000 gives n = 100000.
  const int64_t seconds = static_cast<int64_t>(GetProjektRate(projekt)) * TheSettings.PreViewTime;
  const auto n = static_cast<int32_t>(std::clamp<int64_t>(seconds, 0, limit));
  if (n <= 0) {
    MsgNoRangeMarked();
    return;
  }
  const double ratio = PreviewRatio(row);
  // The project is sized for the output, while call.right still marks n input frames: n = 44100 at
  // ratio 1.5 makes 66150 frames.
  const auto length = static_cast<int32_t>(static_cast<double>(n) * ratio);
  ProjektInfo* p = CreatePreviewProjekt(s, row.previewCopiesFirst ? 1 : 0, left, left + length);
  if (!p) return;
  EffectCall call;
  call.type = type;
  call.source = s;
  call.projekt = p;
  call.dialogProjekt = projekt;
  call.object = object;
  call.left = left;
  call.right = left + n;
  call.target = 0;
  call.end = p->pi_Size;
  // A failed step leaves the new project open but unplayed.
  if (!row.preview(call)) return;
  // The step needed room for n * ratio frames, but only the first n are kept; the selection's
  // right end still held the longer size and must follow.
  if (row.length == EffectLength::RatioCutBack) {
    SetProjektSize(p, n);
    ResetViewSections(p);
    p->pi_RangeInfo.ri_Right = p->pi_Size;
  }
  if (PlaySpeed < 0) PlaySpeed = 1.0;
  PlayPreview(p);
}

// left and right are written only on success, in ascending order even if the selection or object
// runs backwards.
ProjektInfo* EffectSourceProjekt(ProjektInfo* projekt, int32_t* left, int32_t* right) {
  if (!projekt) return nullptr;
  int32_t l = 0, r = 0;
  ProjektInfo* s = projekt;
  if (projekt->pi_Kind == PROJEKT_VIRTUAL) {
    PlayListEntry* o = FindFirstSelectedObject(projekt);
    if (!o || !o->ple_Projekt || o->ple_Projekt->pi_Kind != PROJEKT_PHYSICAL) return nullptr;
    s = o->ple_Projekt;
    l = std::min(o->ple_StartSample, o->ple_EndSample);
    r = std::max(o->ple_StartSample, o->ple_EndSample);
  } else {
    l = std::min(projekt->pi_RangeInfo.ri_Left, projekt->pi_RangeInfo.ri_Right);
    r = std::max(projekt->pi_RangeInfo.ri_Left, projekt->pi_RangeInfo.ri_Right);
  }
  if (left) *left = l;
  if (right) *right = r;
  return s;
}

void ReplayPreview(int) {
  if (gMaking) return;
  if (IsPlaybackRunning()) {
    StopPlay();
    return;
  }
  ProjektInfo* p = GetPreviewProjekt();
  if (!p) return;
  if (PlaySpeed < 1.0) PlaySpeed = 1.0;
  const Making making;
  PlayPreview(p);
}
