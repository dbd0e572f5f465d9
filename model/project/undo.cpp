#include "model/project/undo.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "model/project/cdmarkers.h"
#include "model/services/views.h"
#include "model/services/mixer.h"
#include "model/services/plugins.h"
#include "model/project/objects.h"
#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/reserved_projekts.h"
#include "model/project/unfinished_edit.h"
#include "model/project/vip_sources.h"
#include "platform/file/file.h"
#include "platform/ui/messages.h"

namespace {

constexpr const char* kIntern = "INTERN";

// The VIPs whose newest level is still empty: VIPs are few, and a level is
// only ever left empty at the head of its list.
template <typename F>
void ForEachPendingVip(F&& f) {
  if (!TheSampleBase) return;
  for (CountedList* l : {&TheSampleBase->sb_PLProjekts, &TheSampleBase->sb_Projekts})
    for (auto* p = FirstEntry<ProjektInfo>(&l->list); p;) {
      auto* next = NextEntry(p);
      auto* head = FirstEntry<ProjektInfo>(&p->pi_UndoList.list);
      if (head && head->pi_UndoPending && f(p, head)) return;
      p = next;
    }
}

constexpr uint32_t kLayoutFlags = MEM_STEREO | MEM_MONO | MEM_LEFT | MEM_RIGHT;

// The settings of a track that an undo level keeps beside its objects and
// curves, so that a track the edit deleted comes back as it was.
void CopyTrackSettings(const SampleInfo* from, SampleInfo* to) {
  std::copy(std::begin(from->si_Label), std::end(from->si_Label), std::begin(to->si_Label));
  to->si_TrackFlags = from->si_TrackFlags;
  to->si_Volume = from->si_Volume;
  to->si_Pan = from->si_Pan;
  to->si_InputDevice = from->si_InputDevice;
  to->si_OutputDevice = from->si_OutputDevice;
  to->si_TrackIndex = from->si_TrackIndex;
  to->si_TrackSerial = from->si_TrackSerial;
  to->si_FileText = from->si_FileText;
  for (int d = 0; d < kDisplays; d++) to->si_Sections[d] = from->si_Sections[d];
  std::copy(std::begin(from->si_Buttons), std::end(from->si_Buttons), std::begin(to->si_Buttons));
  to->si_VolumeSlider = from->si_VolumeSlider;
  to->si_PanSlider = from->si_PanSlider;
  to->si_Meter = from->si_Meter;
  to->si_Mix = from->si_Mix;
  // A copy never shares the buffers or the chain of its original.
  to->si_Mix.mt_Echo.echo_Buffer = nullptr;
  to->si_Mix.mt_Echo.echo_BufferBytes = 0;
  to->si_Mix.mt_Dynamics.dyn_DistTable = nullptr;
  to->si_Mix.mt_PlugInChain = nullptr;
  // The chain as stored: a track an undo brings back makes its chain anew.
  to->si_ChainData = from->si_ChainData;
}

SampleInfo* NewCarrierTrack(ProjektInfo* owner, const SampleInfo* like, int n) {
  uint32_t flags = MEM_RAM | (like->si_Flags & kLayoutFlags);
  std::string path;
  MakeSampleFileName(owner->pi_Directory, owner->pi_Name, n, path, flags, owner->pi_Tracks.count, "");
  SampleInfo* t = CreateSampleOf(10, 16, flags, path, 1);
  if (t) t->si_Rate = owner->pi_Rate;
  return t;
}

ProjektInfo* UndoLevelAt(ProjektInfo* vip, int index) {
  auto* l = FirstEntry<ProjektInfo>(&vip->pi_UndoList.list);
  for (int i = 0; l && i < index; i++) l = NextEntry(l);
  return l;
}

int FillUndoLevel(ProjektInfo* vip, ProjektInfo* level);

// Room for `room` new levels under the limit: the oldest go. 1 when any fits.
int TrimUndoLevels(ProjektInfo* vip, int room) {
  const int limit = std::max(1, static_cast<int>(TheSettings.UndoLevels));
  while (vip->pi_UndoList.count > limit - room) {
    auto* oldest = LastEntry<ProjektInfo>(&vip->pi_UndoList.list);
    if (!oldest) break;
    DeleteUndoProjekt(oldest, vip);
  }
  return 1;
}

// The VIP changed while its level was still empty: the state it should hold
// is gone, so the level goes too.
void DropEmptyLevels(ProjektInfo* vip) {
  auto* head = FirstEntry<ProjektInfo>(&vip->pi_UndoList.list);
  if (head && head->pi_UndoPending) DeleteUndoProjekt(head, vip);
}

void FreeLevelContents(ProjektInfo* level) {
  while (ListNode* n = RemoveHead(&level->pi_Tracks.list)) {
    level->pi_Tracks.count--;
    DeleteOneSample(level, static_cast<SampleInfo*>(n));
  }
  level->pi_Tracks.count = 0;
  FreeEntryList(&level->pi_Ranges);
  FreeEntryList(&level->pi_Cursors);
}

void EmptyEntryLists(ProjektInfo* p) {
  FreeEntryList(&p->pi_Ranges);
  FreeEntryList(&p->pi_Cursors);
  p->pi_CurrentRange = p->pi_CurrentCursor = nullptr;
}

}  // namespace

void CopyViewRecords(ProjektInfo* from, ProjektInfo* to) {
  if (!from || !to) return;
  int displays = std::clamp(from->pi_Displays, 0, kDisplays);
  SampleInfo* a = FirstEntry<SampleInfo>(&from->pi_Tracks.list);
  SampleInfo* b = FirstEntry<SampleInfo>(&to->pi_Tracks.list);
  for (; a && b; a = NextEntry(a), b = NextEntry(b))
    for (int d = 0; d < displays; d++) {
      const ViewSection& f = a->si_Sections[d];
      ViewSection& t = b->si_Sections[d];
      t.vs_MaxValue = f.vs_MaxValue;
      t.vs_MinValue = f.vs_MinValue;
      t.vs_StartSample = f.vs_StartSample;
      t.vs_EndSample = f.vs_EndSample;
      t.vs_WaveZoom = f.vs_WaveZoom;
    }
}

ProjektInfo* CreateUndoProjekt(ProjektInfo* vip) {
  if (!vip || vip->pi_Kind != PROJEKT_VIRTUAL || !(TheSettings.UndoFlags & UNDO_VIP)) return nullptr;
  DropEmptyLevels(vip);
  TrimUndoLevels(vip, 1);
  ProjektInfo* level = NewProjektRecord();
  if (!level) return nullptr;
  AddHead(&vip->pi_UndoList.list, level);
  vip->pi_UndoList.count++;
  if (!FillUndoLevel(vip, level)) return nullptr;
  vip->pi_UndoPosition = 0;
  return level;
}

void DeferUndoProjekt(ProjektInfo* vip) {
  if (!vip || vip->pi_Kind != PROJEKT_VIRTUAL || !(TheSettings.UndoFlags & UNDO_VIP)) return;
  DropEmptyLevels(vip);
  if (!TrimUndoLevels(vip, 1)) return;
  ProjektInfo* level = NewProjektRecord();
  if (!level) return;
  AddHead(&vip->pi_UndoList.list, level);
  vip->pi_UndoList.count++;
  vip->pi_UndoPosition = 0;
  level->pi_UndoPending = 1;
}

bool HasPendingUndoLevels() {
  bool any = false;
  ForEachPendingVip([&](ProjektInfo*, ProjektInfo*) { return any = true; });
  return any;
}

void MakePendingUndoLevels() {
  ForEachPendingVip([](ProjektInfo* vip, ProjektInfo* level) {
    level->pi_UndoPending = 0;
    FillUndoLevel(vip, level);
    return false;
  });
}

namespace {

int FillUndoLevel(ProjektInfo* vip, ProjektInfo* level) {
  // The chains' present settings go into the level with their tracks.
  if (service::IsInstalled(ModelPlugins::kArea)) StoreChains(vip);
  level->pi_Rate = vip->pi_Rate;
  level->pi_Kind = vip->pi_Kind;
  level->pi_Displays = vip->pi_Displays;
  level->pi_ShowGrid = vip->pi_ShowGrid;
  level->pi_BarNumerator = level->pi_BarDenominator = 4;
  level->pi_Tempo = 120.0;
  level->pi_TicksPerBeat = 96;
  level->pi_Unit = UNIT_SAMPLES;
  level->pi_Flags = 0;
  level->pi_Directory = vip->pi_Directory;
  level->pi_Name = vip->pi_Name;
  level->pi_RangeInfo = vip->pi_RangeInfo;
  for (int d = 0; d < kDisplays; d++) {
    level->pi_VisibleStartChannels[d] = vip->pi_VisibleStartChannels[d];
    level->pi_VisibleEndChannels[d] = vip->pi_VisibleEndChannels[d];
  }
  level->pi_MixerStartTrack = vip->pi_MixerStartTrack;

  int n = 0;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t), n++) {
    SampleInfo* c = NewCarrierTrack(level, t, n);
    if (!c) {
      DeleteUndoProjekt(level, vip);
      return 0;
    }
    AddTail(&level->pi_Tracks.list, c);
    level->pi_Tracks.count++;
  }
  level->pi_Size = vip->pi_Size;
  SampleInfo* c = FirstEntry<SampleInfo>(&level->pi_Tracks.list);
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t && c; t = NextEntry(t), c = NextEntry(c)) {
    CopyTrackObjects(t, c, 0, INT32_MAX);
    CopyTrackSettings(t, c);
  }
  CopyViewRecords(vip, level);
  CopyRangesInSpan(vip, level, 0, vip->pi_Size, EntryCopy::Exact);
  CopyCursorsInSpan(vip, level, 0, vip->pi_Size, EntryCopy::Exact);
  CopyAutomationSpan(vip, level, 0, INT32_MAX, 0, 0, vip->pi_Tracks.count);
  return 1;
}

}  // namespace

int RestoreUndoProjekt(ProjektInfo* vip) {
  if (!vip) return 0;
  MakePendingUndoLevels();
  ProjektInfo* level = UndoLevelAt(vip, vip->pi_UndoPosition);
  if (!level) return 0;
  int changed = vip->pi_Displays != level->pi_Displays;
  for (int d = 0; d < kDisplays; d++)
    if (vip->pi_VisibleStartChannels[d] != level->pi_VisibleStartChannels[d] ||
        vip->pi_VisibleEndChannels[d] != level->pi_VisibleEndChannels[d])
      changed = 1;
  const bool countChanged = vip->pi_Tracks.count != level->pi_Tracks.count;

  vip->pi_Size = level->pi_Size;
  EmptyEntryLists(vip);
  CopyRangesInSpan(level, vip, 0, level->pi_Size, EntryCopy::Exact);
  CopyCursorsInSpan(level, vip, 0, level->pi_Size, EntryCopy::Exact);
  vip->pi_RangeInfo = level->pi_RangeInfo;
  vip->pi_ShowGrid = level->pi_ShowGrid;

  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t)) {
    FreeTrackCurves(t);
    FreeEntryList(&t->si_Objects);
  }

  // The tracks the edit added go and the tracks it removed come back; every
  // other track keeps its own record, so its mixer, chain and label stay its own.
  std::vector<SampleInfo*> present;
  while (ListNode* n = RemoveHead(&vip->pi_Tracks.list)) present.push_back(static_cast<SampleInfo*>(n));
  vip->pi_Tracks.count = 0;
  int index = 0;
  for (auto* c = FirstEntry<SampleInfo>(&level->pi_Tracks.list); c; c = NextEntry(c), index++) {
    SampleInfo* t = nullptr;
    for (SampleInfo*& p : present)
      if (p && p->si_TrackSerial == c->si_TrackSerial) {
        t = p;
        p = nullptr;
        break;
      }
    if (!t) {
      t = NewCarrierTrack(vip, c, index);
      if (!t) continue;  // memory ran out: the track stays missing
      CopyTrackSettings(c, t);
    }
    AddTail(&vip->pi_Tracks.list, t);
    vip->pi_Tracks.count++;
  }
  for (SampleInfo* p : present)
    if (p) {
      FreeTrackMixBuffers(p);
      DeleteOneSample(vip, p);
    }

  SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list);
  for (auto* c = FirstEntry<SampleInfo>(&level->pi_Tracks.list); c && t; c = NextEntry(c)) {
    if (t->si_TrackSerial != c->si_TrackSerial) continue;  // a track that could not be made
    CopyTrackObjects(c, t, 0, INT32_MAX);
    t = NextEntry(t);
  }
  CopyViewRecords(level, vip);
  CopyAutomationSpan(level, vip, 0, INT32_MAX, 0, 0,
                     std::min(level->pi_Tracks.count, vip->pi_Tracks.count));
  index = 0;
  for (auto* tr = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); tr; tr = NextEntry(tr)) tr->si_TrackIndex = index++;

  for (int d = 0; d < kDisplays; d++) {
    vip->pi_VisibleStartChannels[d] = level->pi_VisibleStartChannels[d];
    vip->pi_VisibleEndChannels[d] = level->pi_VisibleEndChannels[d];
  }
  vip->pi_Displays = level->pi_Displays;
  model::RenumberCDMarkers(vip);
  if (countChanged) {
    vip->pi_MixerStartTrack = level->pi_MixerStartTrack;
    SetMixerProjekt(vip);
    changed = 1;
  }
  return changed;
}

namespace {

bool UsesSample(ProjektInfo* holder, const SampleInfo* sample) {
  for (auto* t = FirstEntry<SampleInfo>(&holder->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (o->ple_Sample == sample) return true;
  return false;
}

// After an undo the levels ahead of the position (the redo levels) still
// hold the sources of the edits undone. When an undone edit brought in a
// source the VIP no longer plays, those levels go, so that nothing holds it:
// its window closes as any other, it can be opened again, and a source that
// was opened only for the insertion closes with the undo.
void ReleaseUndoneSources(ProjektInfo* vip) {
  std::vector<ProjektInfo*> released;
  for (int i = 0; i < vip->pi_UndoPosition; ++i) {
    ProjektInfo* level = UndoLevelAt(vip, i);
    if (!level) break;
    for (auto* t = FirstEntry<SampleInfo>(&level->pi_Tracks.list); t; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
        if (o->ple_Sample && !UsesSample(vip, o->ple_Sample) &&
            std::find(released.begin(), released.end(), o->ple_Projekt) == released.end())
          released.push_back(o->ple_Projekt);
  }
  if (released.empty()) return;
  while (vip->pi_UndoPosition > 0) {
    ProjektInfo* newest = FirstEntry<ProjektInfo>(&vip->pi_UndoList.list);
    if (!newest) break;
    DeleteUndoProjekt(newest, vip);
    vip->pi_UndoPosition--;
  }
  vip->pi_UndoPosition = 0;
  for (ProjektInfo* source : released)
    if (source && IsProjektListed(source) && WasOpenedForVip(source) && source->pi_Changes == 0 &&
        !IsProjektUsed(source))
      CloseProjektWindow(source);
}

// Trades count values from value `at` on between two tracks of one width,
// run by run.
bool TradeValues(SampleInfo* a, SampleInfo* b, int32_t at, int32_t count) {
  if (count <= 0) return true;
  VPointer* pa = CreateSamplePointer(a, at, VP_READ | VP_WRITE, kIntern, __LINE__, 0);
  VPointer* pb = pa ? CreateSamplePointer(b, at, VP_READ | VP_WRITE, kIntern, __LINE__, 0) : nullptr;
  bool ok = pa && pb;
  const int bps = a->si_BytesPerSample;
  for (int32_t left = count; ok && left > 0;) {
    const int32_t n = std::min({left, PointerRun(pa), PointerRun(pb)});
    std::swap_ranges(pa->vp_Cursor, pa->vp_Cursor + static_cast<ptrdiff_t>(n) * bps, pb->vp_Cursor);
    PointerAdvance(pa, n);
    PointerAdvance(pb, n);
    left -= n;
  }
  ok = ok && pa->vp_Failures == 0 && pb->vp_Failures == 0;
  if (pb) FreeSamplePointer(pb, kIntern, __LINE__);
  if (pa) FreeSamplePointer(pa, kIntern, __LINE__);
  return ok;
}

// The shorter track grows to the longer one's length first, so that a
// refused growth changes nothing; then every value is traded and the longer
// one, now holding the shorter data, is cut to that length.
bool TradeTrack(SampleInfo* a, SampleInfo* b) {
  const int32_t common = std::min(a->si_Length, b->si_Length), full = std::max(a->si_Length, b->si_Length);
  SampleInfo* shorter = a->si_Length < b->si_Length ? a : b;
  SampleInfo* longer = shorter == a ? b : a;
  if (full > common && !SetSampleSize(shorter, full)) {
    SetSampleSize(shorter, common);
    return false;
  }
  const bool ok = TradeValues(a, b, 0, full);
  return SetSampleSize(longer, common) && ok;
}

void TradeLists(CountedList& a, CountedList& b) {
  ListHeader held;
  InitList(&held);
  while (ListNode* n = RemoveHead(&a.list)) AddTail(&held, n);
  while (ListNode* n = RemoveHead(&b.list)) AddTail(&a.list, n);
  while (ListNode* n = RemoveHead(&held)) AddTail(&b.list, n);
  std::swap(a.count, b.count);
}

}  // namespace

bool TradeProjektContents(ProjektInfo* p, ProjektInfo* backup) {
  if (!p || !backup || TrackCount(p) != TrackCount(backup)) return false;
  for (SampleInfo *a = GetTrack(p, 0), *b = GetTrack(backup, 0); a && b; a = NextEntry(a), b = NextEntry(b))
    if (a->si_BytesPerSample != b->si_BytesPerSample || a->si_Channels != b->si_Channels) return false;
  // A track the store could not read, write or size whole has said so
  // itself; the others are traded all the same, so the two stay whole.
  for (SampleInfo *a = GetTrack(p, 0), *b = GetTrack(backup, 0); a && b; a = NextEntry(a), b = NextEntry(b))
    TradeTrack(a, b);
  std::swap(p->pi_Size, backup->pi_Size);
  std::swap(p->pi_RangeInfo, backup->pi_RangeInfo);
  TradeLists(p->pi_Ranges, backup->pi_Ranges);
  TradeLists(p->pi_Cursors, backup->pi_Cursors);
  std::swap(p->pi_CurrentRange, backup->pi_CurrentRange);
  std::swap(p->pi_CurrentCursor, backup->pi_CurrentCursor);
  return true;
}

int EditUndo(ProjektInfo* p) {
  if (!p) return 0;
  if (p->pi_Kind == PROJEKT_PHYSICAL) return SwapWithUndoBackup(p);
  if (!(TheSettings.UndoFlags & UNDO_VIP)) {
    MessageBoxId(61285, MB_OK);
    return 0;
  }
  if (p->pi_UndoPosition + 1 >= p->pi_UndoList.count) {
    MessageBoxId(61284, MB_OK);
    return 0;
  }
  p->pi_UndoPosition++;
  const int changed = RestoreUndoProjekt(p);
  ReleaseUndoneSources(p);
  return changed ? 2 : 1;
}

int EditRedo(ProjektInfo* p) {
  if (!p) return 0;
  if (p->pi_Kind == PROJEKT_PHYSICAL) return SwapWithUndoBackup(p);
  if (!(TheSettings.UndoFlags & UNDO_VIP)) {
    MessageBoxId(61285, MB_OK);
    return 0;
  }
  if (p->pi_UndoPosition <= 0) {
    MessageBoxId(61283, MB_OK);
    return 0;
  }
  p->pi_UndoPosition--;
  return RestoreUndoProjekt(p) ? 2 : 1;
}

int SwapWithUndoBackup(ProjektInfo* p) {
  if (!p) return 0;
  const bool hd = (p->pi_Mode & MEM_HD) != 0;
  if (hd && !(TheSettings.UndoFlags & UNDO_HD)) {
    MessageBoxId(61348, MB_OK);
    return 0;
  }
  if (!hd && !(TheSettings.UndoFlags & UNDO_RAM)) {
    MessageBoxId(61349, MB_OK);
    return 0;
  }
  if (!TheSampleBase || TheSampleBase->sb_UndoOwner != p) {
    MessageBoxId(61350, MB_OK);
    return 0;
  }
  ProjektInfo* backup = GetUndoBackup();
  if (!backup || backup == p) {
    MessageBoxId(61351, MB_OK);
    return 0;
  }
  // The two trade what they hold, not their names: the project keeps its
  // window, its file (a wave opened in place is the user's own file, which
  // no rename may move) and the VIPs that play it, and the backup keeps the
  // state that Redo trades back.
  if (!TradeProjektContents(p, backup)) {
    MessageBoxId(61268, MB_OK);
    return 0;
  }
  return 1;
}

void DeleteUndoProjekt(ProjektInfo* level, ProjektInfo* vip) {
  if (!level) {
    InternalError("No ProjektInfo in DeleteUndoProjekt", kIntern, __LINE__);
    return;
  }
  FreeLevelContents(level);
  RemoveNode(level);
  if (vip && vip->pi_UndoList.count > 0) vip->pi_UndoList.count--;
  FreeProjektRecord(level);
}

void DeleteAllUndoProjekts(ProjektInfo* vip) {
  if (!vip) return;
  FreeUndoProjekts(vip);
  vip->pi_UndoPosition = 0;
}

void FreeUndoProjekts(ProjektInfo* p) {
  if (!p) return;
  while (auto* level = FirstEntry<ProjektInfo>(&p->pi_UndoList.list)) DeleteUndoProjekt(level, p);
  p->pi_UndoList.count = 0;
}

