/*
 * Makes, finds and replaces the projects that go by a fixed name: the clipboards, the undo backup,
 * the preview and the noise sample. No pointer to them is kept here; each lookup walks the lists
 * of TheSampleBase by name. Making a new one therefore closes the old holder of the name first,
 * then fills a request from the source project, has it made as a scratch project and copies the
 * view settings over. The last functions find the VIPs whose objects play from a given project, so
 * that these can be redrawn or counted as changed.
 */
#include "model/project/reserved_projekts.h"

#include <algorithm>

#include "model/services/views.h"
#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/project/scratch_projekts.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/viewsection.h"
#include "platform/ui/messages.h"

namespace {

// Compares addresses only and never reads through p, so it may be asked about a project that
// closing has already freed. Bit 1 of mask stands for sb_Projekts, bit 2 for sb_PLProjekts.
bool IsOpen(int mask, ProjektInfo* p) {
  SampleBase* sb = TheSampleBase;
  if (!sb) return false;
  for (CountedList* list : {&sb->sb_Projekts, &sb->sb_PLProjekts})
    if (mask & (list == &sb->sb_Projekts ? 1 : 2))
      for (auto* q = FirstEntry<ProjektInfo>(&list->list); q; q = NextEntry(q))
        if (q == p) return true;
  return false;
}

// Closes the open project of a reserved name; false when it is still open.
bool CloseOld(const char* name, int mask) {
  ProjektInfo* old = FindProjekt(name, mask);
  if (!old) return true;
  CloseProjektWindow(old);
  // From here old may dangle: it is looked for in the lists, not read.
  return !IsOpen(mask, old);
}

NewProjekt RequestLike(ProjektInfo* p, const char* name, int32_t length) {
  NewProjekt r{};
  SampleInfo* first = GetTrack(p, 0);
  r.np_Tracks = p->pi_Tracks.count;
  r.np_Kind = p->pi_Kind;
  r.np_Rate = p->pi_Rate;
  r.np_Length = length;
  // The first track decides bits and mode; the project's own values serve only when it has no
  // track.
  r.np_Bits = first ? first->si_Bits : p->pi_Bits;
  r.np_Mode = first ? first->si_Flags : p->pi_Mode;
  r.np_Directory = p->pi_Directory;
  r.np_Name = name;
  r.np_Show = 0;
  r.np_VIPType = p->pi_VIPType;
  return r;
}

// A working project on disk is this running copy's own (in its own folder
// beside the source, never over another copy's files) and locked while open.
ProjektInfo* MakeWorking(NewProjekt* r) {
  if (r->np_Kind == PROJEKT_PHYSICAL && (r->np_Mode & MEM_HD)) r->np_Directory = WorkingProjektDirectory(r->np_Directory);
  ProjektInfo* made = MakeProjekt(r);
  NoteScratchProjekt(made);
  return made;
}

// A RAM request that cannot be met is tried once more on disk.
ProjektInfo* MakeWithHDFallback(NewProjekt* r) {
  ProjektInfo* made = MakeWorking(r);
  // Only a physical request with MEM_RAM gets a second try; a virtual one returns null at once.
  if (made || r->np_Kind != PROJEKT_PHYSICAL || !(r->np_Mode & MEM_RAM)) return made;
  r->np_Mode = (r->np_Mode & ~MEM_RAM) | MEM_HD;
  // The request is changed in place, so the second try starts from the settings' folder and not
  // from the source's.
  r->np_Directory = TheSettings.HDDirectory;
  return MakeWorking(r);
}

// The undo backup passes markBlocks false, the other callers true. The virtual branch can read the
// same fields from source, since RequestLike gave made the source's kind.
void TakeViewSettings(ProjektInfo* made, ProjektInfo* source, bool markBlocks) {
  made->pi_Displays = 1;
  made->pi_ShowGrid = source->pi_ShowGrid;
  made->pi_DisplayMode = source->pi_DisplayMode;
  SetProjektRate(made, source->pi_Rate);
  made->pi_ActiveDisplay = 0;
  if (made->pi_Kind == PROJEKT_VIRTUAL) {
    made->pi_CardMode = source->pi_CardMode;
    made->pi_PlayDevice = source->pi_PlayDevice;
    made->pi_RecordDevice = source->pi_RecordDevice;
    made->pi_CardFlags = source->pi_CardFlags;
  }
  MarkActiveSection(made);
  ResetViewSections(made);
  // The new project's data will be written in full: nothing to read first.
  if (markBlocks)
    for (auto* t = FirstEntry<SampleInfo>(&made->pi_Tracks.list); t; t = NextEntry(t))
      InvalidateBlocks(t, 0, t->si_Length);
}

bool StereoVIPType(int type) { return (type >= 4 && type <= 7) || type == 9; }

}  // namespace

// The name must match exactly, case included. With both bits set, sb_Projekts is searched first
// and the first match wins.
ProjektInfo* FindProjekt(const char* name, int mask) {
  SampleBase* sb = TheSampleBase;
  if (!sb || !name) return nullptr;
  if (mask & 1)
    for (auto* p = FirstEntry<ProjektInfo>(&sb->sb_Projekts.list); p; p = NextEntry(p))
      if (p->pi_Name == name) return p;
  if (mask & 2)
    for (auto* p = FirstEntry<ProjektInfo>(&sb->sb_PLProjekts.list); p; p = NextEntry(p))
      if (p->pi_Name == name) return p;
  return nullptr;
}

// The two clipboards can exist side by side: a new one closes only the one of its own kind.
ProjektInfo* GetClipProjekt(int kind) {
  if (kind == PROJEKT_PHYSICAL) return FindProjekt("Clip", 1);
  if (kind == PROJEKT_VIRTUAL) return FindProjekt("VirtClip", 2);
  return nullptr;
}

ProjektInfo* NewClipProjekt(ProjektInfo* source, int32_t length, int fitSelection) {
  if (!source) return nullptr;
  const bool vip = source->pi_Kind == PROJEKT_VIRTUAL;
  const char* name = vip ? "VirtClip" : "Clip";
  if (!CloseOld(name, vip ? 2 : 1)) {
    MessageBoxId(61398, MB_OK);
    return nullptr;
  }
  NewProjekt r = RequestLike(source, name, length);
  if (vip) {
    r.np_Mode = MEM_RAM;
    r.np_Directory = TheSettings.VipDirectory;
    r.np_FirstRecordTrack = 100;
    if (fitSelection) {
      // A copy, so that resolving the channels is not done on the source's own selection.
      RangeInfo sel = source->pi_RangeInfo;
      ResolveChannels(source, &sel);
      // The range includes both ends and may run backwards: channels 5 to 3 give 3 tracks.
      int count = std::abs(sel.ri_EndChannel - sel.ri_StartChannel) + 1;
      r.np_VIPType = StereoVIPType(source->pi_VIPType) ? 9 : 10;
      // Type 10 needs an even number of tracks here, so 3 become 4; type 9 keeps 3.
      if (r.np_VIPType == 10 && count % 2) count++;
      r.np_Tracks = count;
    }
  }
  ProjektInfo* clip = MakeWithHDFallback(&r);
  if (!clip) return nullptr;
  TakeViewSettings(clip, source, true);
  return clip;
}

ProjektInfo* GetUndoBackup() { return FindProjekt("Undo", 1); }

ProjektInfo* NewUndoBackup(ProjektInfo* p) {
  if (!p) return nullptr;
  // A backup that stays open would be swapped in later as a stale copy.
  if (!CloseOld("Undo", 1)) return nullptr;
  NewProjekt r = RequestLike(p, "Undo", p->pi_Size);
  ProjektInfo* backup = MakeWithHDFallback(&r);
  if (!backup) return nullptr;
  TakeViewSettings(backup, p, false);
  // Only the backup takes the selection along.
  backup->pi_RangeInfo = p->pi_RangeInfo;
  return backup;
}

ProjektInfo* GetPreviewProjekt() { return FindProjekt("Preview", 1); }

ProjektInfo* NewPreviewProjekt(ProjektInfo* p, int32_t length) {
  if (!p) return nullptr;
  if (!CloseOld("Preview", 1)) {
    MessageBoxId(61398, MB_OK);
    return nullptr;
  }
  NewProjekt r = RequestLike(p, "Preview", length);
  // Replaces the first track's flags, which RequestLike preferred, by the project's mode. There is
  // no second try on disk: a failed make returns null.
  r.np_Mode = p->pi_Mode;
  ProjektInfo* made = MakeWorking(&r);
  if (made) TakeViewSettings(made, p, true);
  return made;
}

ProjektInfo* GetNoiseSampleProjekt() { return FindProjekt("NoiseSample", 1); }

ProjektInfo* NewNoiseSampleProjekt(ProjektInfo* p, int32_t length) {
  if (!p) return nullptr;
  if (!CloseOld("NoiseSample", 1)) {
    MessageBoxId(61398, MB_OK);
    return nullptr;
  }
  NewProjekt r = RequestLike(p, "NoiseSample", length);
  ProjektInfo* made = MakeWorking(&r);
  if (made) TakeViewSettings(made, p, true);
  return made;
}

namespace {

// Stops at the first matching object. A null vip or p counts as not used.
int UsesProjekt(ProjektInfo* vip, ProjektInfo* p, bool selectedOnly) {
  if (!vip || !p) return 0;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (o->ple_Projekt == p && (!selectedOnly || (o->ple_Flags & PLE_SELECTED))) return 1;
  return 0;
}

}  // namespace

int VIPUsesProjekt(ProjektInfo* vip, ProjektInfo* p) { return UsesProjekt(vip, p, false); }
int VIPUsesProjektSelected(ProjektInfo* vip, ProjektInfo* p) { return UsesProjekt(vip, p, true); }

void UpdateVIPsOfProjekt(ProjektInfo* p, int bump) {
  if (!p || p->pi_Kind != PROJEKT_PHYSICAL || !TheSampleBase) return;
  for (auto* vip = FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list); vip; vip = NextEntry(vip))
    if (VIPUsesProjekt(vip, p)) {
      RedrawProjekt(vip);
      // Once per VIP, however many of its objects use p; with bump 0 the VIP is only redrawn.
      if (bump) vip->pi_Changes++;
    }
}
