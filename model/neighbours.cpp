#include "model/neighbours.h"

#include <cstdio>
#include <cstring>

#include "model/base/pools.h"
#include "model/base/prim.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/project/viewsection.h"
#include "platform/ui/messages.h"

// A weak definition yields at link time to an ordinary one of the same name, with no
// duplicate-symbol error.
#define TESS_WEAK __attribute__((weak))

// --- views: no window, nothing to draw.
TESS_WEAK ProjektInfo* CurrentProjekt = nullptr;
// Set by SetUnitOfMeasurement and read by FramesToSamples; one rate serves all projects.
TESS_WEAK int32_t SmpteFrameRate = 25;
TESS_WEAK void RedrawProjekt(ProjektInfo*) {}
TESS_WEAK void RedrawCursorBar(ProjektInfo*) {}
TESS_WEAK void ShowRangeText(ProjektInfo*, int) {}
TESS_WEAK void UpdateProjektTitle(ProjektInfo*, int) {}
TESS_WEAK void RedrawChangedSections(ProjektInfo*, int) {}

// --- engine: nothing plays, no peer listens.
TESS_WEAK void CmSendProjektPosition(ProjektInfo*) {}
TESS_WEAK void RestartPlayback(ProjektInfo*) {}
TESS_WEAK int32_t GetPlayPosition(ProjektInfo*) { return 0; }
TESS_WEAK bool IsProjektPlaying(ProjektInfo*) { return false; }
TESS_WEAK void ReleaseProjektPlayUnits(ProjektInfo*) {}
TESS_WEAK void CloseVideoDevice(ProjektInfo* p) {
  if (p) p->pi_VideoFlags &= ~0x4u;
}
// The product is formed in 64 bits: 100000 frames at 44100 Hz pass 4.4 billion before the division
// by 25 brings them to 176400000. A rate of zero or less counts as 25, so the divisor is never
// zero.
TESS_WEAK int32_t FramesToSamples(ProjektInfo* p, int32_t frames) {
  int64_t fps = SmpteFrameRate > 0 ? SmpteFrameRate : 25;
  return static_cast<int32_t>(static_cast<int64_t>(frames) * GetProjektRate(p) / fps);
}
TESS_WEAK const char* GetWaveOutDeviceName(int) { return nullptr; }
TESS_WEAK const char* GetWaveInDeviceName(int) { return nullptr; }

TESS_WEAK std::string MakeTrackFileName(ProjektInfo*, const std::string& path, int number,
                                        uint32_t flags, int plain) {
  // With number 26, not plain, mono and MEM_HD set, the base name is followed by "1aM.HDP"; in
  // stereo by "1a.HDP".
  SplitPath parts = SplitFilePath(path);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(number));
  std::string name = parts.directory + parts.name + hex;
  if (!plain && !(flags & MEM_STEREO)) name += "M";
  return name + ((flags & MEM_HD) ? ".HDP" : ".RAP");
}

// --- mixer: the records' buffers are the only state.
TESS_WEAK void FreeTrackMixBuffers(SampleInfo* t) {
  // Each pointer is cleared once its memory is freed, so a second call finds nothing to free. The
  // echo size is needed for the free and is therefore zeroed only afterwards.
  if (!t) return;
  EchoRecord& e = t->si_Mix.mt_Echo;
  if (e.echo_Buffer) MyFreeGlobalPtr(e.echo_Buffer, e.echo_BufferBytes, MEMTYPE_TEMP);
  e.echo_Buffer = nullptr;
  e.echo_BufferBytes = 0;
  DynamicsRecord& d = t->si_Mix.mt_Dynamics;
  if (d.dyn_DistTable) MyFreeGlobalPtr(d.dyn_DistTable, 32768 * 2, MEMTYPE_TEMP);
  d.dyn_DistTable = nullptr;
}
TESS_WEAK void FreeProjektMix(ProjektInfo* p) {
  if (!p) return;
  // The tracks release their own buffers; the master's table belongs to no track and follows
  // separately.
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) FreeTrackMixBuffers(t);
  DynamicsRecord& d = p->pi_MixMaster.mm_Dynamics;
  if (d.dyn_DistTable) MyFreeGlobalPtr(d.dyn_DistTable, 32768 * 2, MEMTYPE_TEMP);
  d.dyn_DistTable = nullptr;
}
TESS_WEAK void SetMixerProjekt(ProjektInfo*) {}

namespace {

// Inserts a copy of a point, after every point at the same or an earlier position.
void InsertPoint(AutomationSlot& slot, const PlayListEntry* from, int32_t position) {
  PlayListEntry* e = CreatePlayListEntry("RUBBBAND", __LINE__);
  // Without a free entry the point is dropped and the slot stays as it was.
  if (!e) return;
  e->ple_Position = e->ple_EndPosition = position;
  e->ple_StartSample = e->ple_EndSample = position;
  e->ple_LevelHigh = from->ple_LevelHigh;
  e->ple_Flags = from->ple_Flags;
  e->ple_PointFactor = from->ple_PointFactor;
  // Searching from the tail ends at once when points arrive in ascending order. The strict
  // comparison puts a point behind others at the same position, which keeps the order of the
  // source.
  PlayListEntry* at = LastEntry<PlayListEntry>(&slot.as_Points.list);
  while (at && at->ple_Position > position) at = PrevEntry(at);
  InsertNode(&slot.as_Points.list, e, at);
  slot.as_Points.count++;
}

}  // namespace

// Both ends of the span count: with from 1000 and to 5000, a point at 5000 is copied to 4000.
// Points already in the target stay and the copies are merged among them, while the curve flags
// and ids, volume, pan, track flags and label are overwritten. The loop ends early when either
// project runs out of tracks.
TESS_WEAK void CopyAutomationSpan(ProjektInfo* src, ProjektInfo* dst, int32_t from, int32_t to,
                                  int firstSource, int firstTarget, int count) {
  SampleInfo* s = GetTrack(src, firstSource);
  SampleInfo* t = GetTrack(dst, firstTarget);
  for (int i = 0; i < count && s && t; i++, s = NextEntry(s), t = NextEntry(t)) {
    for (int k = 0; k < kAutomationSlots; k++) {
      AutomationSlot& a = s->si_Automation[k];
      for (auto* pt = FirstEntry<PlayListEntry>(&a.as_Points.list); pt; pt = NextEntry(pt))
        if (pt->ple_Position >= from && pt->ple_Position <= to)
          InsertPoint(t->si_Automation[k], pt, pt->ple_Position - from);
      t->si_Automation[k].as_Flags = a.as_Flags;
      t->si_Automation[k].as_ParamId = a.as_ParamId;
    }
    t->si_Volume = s->si_Volume;
    t->si_Pan = s->si_Pan;
    t->si_TrackFlags = s->si_TrackFlags;
    std::memcpy(t->si_Label, s->si_Label, sizeof t->si_Label);
  }
}

// Points are moved in place and not relinked. With a = 100 and b = 300, kind 1 takes 250 to 100
// and 400 to 200; kind 2 leaves 100 and takes 250 to 450; kind 3 takes 50 to 0, 200 to 100 and 400
// to pi_Size. Projects of another kind than PROJEKT_VIRTUAL are left alone.
TESS_WEAK void ShiftAutomation(ProjektInfo* p, int32_t a, int32_t b, int kind) {
  if (!p || p->pi_Kind != PROJEKT_VIRTUAL || kind < 1 || kind > 3) return;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    for (AutomationSlot& slot : t->si_Automation)
      for (auto* pt = FirstEntry<PlayListEntry>(&slot.as_Points.list); pt; pt = NextEntry(pt)) {
        // 64 bits keep the sums below from overflowing before the result is stored.
        int64_t pos = pt->ple_Position;
        if (kind == 1)
          pos = pos > b ? pos - (static_cast<int64_t>(b) - a) : (pos > a ? a : pos);
        else if (kind == 2)
          pos = pos > a ? pos + (static_cast<int64_t>(b) - a) : pos;
        else
          pos = pos < a ? 0 : (pos > b ? p->pi_Size : pos - a);
        pt->ple_Position = pt->ple_EndPosition = static_cast<int32_t>(pos);
      }
}

// --- plug-ins: no chains exist without the host.
TESS_WEAK void DeleteAllChains(ProjektInfo*) {}

// --- editing.
TESS_WEAK void InsertObjectSorted(PlayListEntry* o, SampleInfo* t) {
  // The entry itself is linked in, not a copy, and goes behind objects at the same position.
  PlayListEntry* at = LastEntry<PlayListEntry>(&t->si_Objects.list);
  while (at && at->ple_Position > o->ple_Position) at = PrevEntry(at);
  InsertNode(&t->si_Objects.list, o, at);
  t->si_Objects.count++;
}

// Source and target must be different tracks: a copy is placed behind its original, so the walk
// would meet it again.
TESS_WEAK void CopyTrackObjects(SampleInfo* src, SampleInfo* dst, int32_t start, int32_t end) {
  if (!src || !dst) return;
  for (auto* o = FirstEntry<PlayListEntry>(&src->si_Objects.list); o; o = NextEntry(o)) {
    // An object that only touches start or end is still copied. Copies keep their full length and
    // position; nothing is trimmed or shifted.
    if (o->ple_EndPosition < start || o->ple_Position > end) continue;
    PlayListEntry* c = CreatePlayListEntry("BLOCK", __LINE__);
    // Copies made before this point stay in the target.
    if (!c) return;
    // The whole-entry assignment also overwrites the list links, so the new entry's own links are
    // saved before it and put back after it.
    ListNode links = *c;
    *c = *o;
    static_cast<ListNode&>(*c) = links;
    // Each copy takes its own lock on the sample, which DeleteObject gives back.
    LockSample(c->ple_Sample);
    InsertObjectSorted(c, dst);
  }
}

TESS_WEAK void DeleteObject(SampleInfo* t, PlayListEntry* o) {
  if (!t || !o) return;
  // The entry is unlinked first and freed last, because ple_Sample is still read from it in
  // between.
  RemoveNode(o);
  t->si_Objects.count--;
  UnLockSample(o->ple_Sample);
  FreePlayListEntry(o);
}

namespace {

void SelectSpan(ProjektInfo* p, int32_t start, int32_t end, PlayListEntry* e) {
  // The change is prepared in a copy, so that SetRangeInfo gets the project's present range and
  // the new one side by side.
  RangeInfo r = p->pi_RangeInfo;
  r.ri_Left = start;
  r.ri_Right = end;
  SampleInfo* first = GetTrack(p, 0);
  // A cursor (start equal to end) or a full-height range takes its limits from the first track;
  // otherwise, or when there is no track, the entry's own levels apply.
  if ((p->pi_FullHeightRange || start == end) && first) {
    r.ri_Upper = first->si_Max;
    r.ri_Lower = first->si_Min;
  } else {
    r.ri_Upper = e->ple_LevelHigh;
    r.ri_Lower = e->ple_LevelLow;
  }
  ResolveChannels(p, &r);
  SetRangeInfo(p, &p->pi_RangeInfo, &r, 1);
  RestartPlayback(p);
  CurrentProjekt = p;
}

}  // namespace

TESS_WEAK void SelectEntryRange(ProjektInfo* p, PlayListEntry* e) {
  if (!p || !e) return;
  SelectSpan(p, e->ple_StartSample, e->ple_EndSample, e);
  p->pi_CurrentRange = e;
}

TESS_WEAK void SelectCursorEntry(ProjektInfo* p, PlayListEntry* e) {
  if (!p || !e) return;
  // Passing the start twice makes an empty span, which SelectSpan treats as a cursor.
  SelectSpan(p, e->ple_StartSample, e->ple_StartSample, e);
  p->pi_CurrentCursor = e;
}

TESS_WEAK int MsgNoRangeMarked() {
  MessageBoxId(61266, MB_OK);
  return 0;
}

TESS_WEAK void SetUnitOfMeasurement(ProjektInfo* p, int code) {
  if (!p) return;
  // Codes 3, 4 and 5 share one unit and differ only in frame rate: 24, 25 and 30. Any other code
  // is stored as it is and leaves the rate alone.
  if (code >= 3 && code <= 5) {
    p->pi_Unit = UNIT_SMPTE;
    SmpteFrameRate = code == 3 ? 24 : code == 4 ? 25 : 30;
  } else {
    p->pi_Unit = code;
  }
  if (p->pi_ShowGrid)
    RedrawProjekt(p);
  else
    ShowRangeText(p, 1);
}

// --- shell: the project file writer comes with the file format.
TESS_WEAK int WriteProjekt(ProjektInfo*) { return 1; }
