#include "effects/dispatcher.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdio>
#include <vector>

#include "edit/document_objects.h"
#include "effects/effect_types.h"
#include "effects/source_files.h"
#include "effects/services/plugins.h"
#include "effects/services/fft_processing.h"
#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/held_files.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/project/reserved_projekts.h"
#include "model/project/undo.h"
#include "model/project/unfinished_edit.h"
#include "model/project/viewsection.h"
#include "model/services/views.h"
#include "model/soundfile/convert.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "model/store/write_failure.h"
#include "platform/file/file_stamp.h"
#include "platform/ui/messages.h"
#include "shell/document.h"
#include "shell/long_action.h"
#include "view/zoom.h"

namespace {

constexpr int kMsgAbortedUnchanged = 62500;
constexpr int kMsgAbortedPartly = 62501;

bool IsVip(const ProjektInfo* p) { return p && p->pi_Kind == PROJEKT_VIRTUAL; }
bool IsPhysical(const ProjektInfo* p) { return p && p->pi_Kind == PROJEKT_PHYSICAL; }
int Channels(const SampleInfo* t) { return std::max(t ? t->si_Channels : 1, 1); }

void SelectSpan(ProjektInfo* p, int32_t left, int32_t right) {
  RangeInfo r = p->pi_RangeInfo;
  r.ri_Left = left;
  r.ri_Right = right;
  SetRangeInfo(p, &p->pi_RangeInfo, &r, 1);
}

// The selected objects of a VIP, tracks in order and each track's objects
// in list order.
std::vector<PlayListEntry*> SelectedObjects(ProjektInfo* vip) {
  std::vector<PlayListEntry*> out;
  for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (o->ple_Flags & PLE_SELECTED) out.push_back(o);
  return out;
}

// Refused before any dialog shows: a source that must not be written, and a
// span without frames, whatever the effect.
bool RefusedSources(ProjektInfo* p) {
  if (!CheckWritable(p)) return true;
  if (IsPhysical(p)) {
    if (p->pi_RangeInfo.ri_Left >= p->pi_RangeInfo.ri_Right) {
      MsgNoRangeMarked();
      return true;
    }
    return false;
  }
  for (PlayListEntry* o : SelectedObjects(p)) {
    ProjektInfo* s = o->ple_Projekt;
    if (!s || (s->pi_Flags & PIF_READONLY)) {
      // A source that another running copy of the program has open is that
      // copy's to change: the box says which file and which copy.
      if (!TellProjektHeldElsewhere(s)) MessageBoxId(61369, MB_OK);
      return true;
    }
    if (o->ple_StartSample >= o->ple_EndSample) {
      MsgNoRangeMarked();
      return true;
    }
  }
  return false;
}

// Only an area that is there has buffers to free.
void ReleaseWorkBuffers() {
  if (service::IsInstalled(EffectsPlugIns::kArea)) FreePlugInBuffer();
  if (FFTFilterBuffersAllocated == 1) FreeFFTFilterBuffers();
  if (NRBuffersAllocated == 1) {
    DeleteNRDisplayObjects();
    FreeNRBuffers();
  }
  FFTFilterBuffersAllocated = 0;
  NRBuffersAllocated = 0;
}

// Every channel file the run would read or change still holds what its
// project keeps there (a file another program shortened is told once, by
// name): asked before the dialog, so that no settings are asked for a run
// that cannot be made, and again before the first write. A failure already
// told since the command began (the dialog's own reading) stops it silently.
bool SourcesWhole(ProjektInfo* p) {
  if (!IsVip(p)) return ChannelFilesWhole(p);
  for (PlayListEntry* o : SelectedObjects(p))
    if (!ChannelFilesWhole(o->ple_Projekt)) return false;
  return true;
}

bool Aborted(int ok) { return !ok || !ContinueAction || StoreWriteFailed() || StoreReadFailed(); }

// The processor of the row over call's span: in place, or into the copy at
// call.target (the span copied there first when the row works in place
// only).
// What a run changed reaches the disk before the run counts as done: a disk
// that fills up is found here, while the run can still be taken back.
int ReachedDisk(ProjektInfo* p) {
  if (IsHDProjekt(p)) WriteAllPagesForPI(p);
  return !StoreWriteFailed();
}

int RunProcessor(const EffectRow& row, EffectCall& call, bool copy) {
  if (!copy) {
    call.target = call.left;
    call.end = call.projekt->pi_Size;
    return row.inPlace ? row.inPlace(call) : 0;
  }
  if (row.intoCopy) return row.intoCopy(call);
  if (!row.inPlace) return 0;
  if (!CopyProjektSamples(call.projekt, call.projekt, call.left, call.right - call.left, call.target, 176)) return 0;
  if (!ContinueAction) return 0;
  EffectCall over = call;
  over.left = call.target;
  over.right = call.end;
  return row.inPlace(over);
}

// The length the copy keeps after the processor ran (for a row that sizes
// for working space the copy is cut back here).
int64_t KeptLength(const EffectRow& row, ProjektInfo* p, int32_t target, int32_t frames, int64_t sized) {
  switch (row.length) {
    case EffectLength::Same: return frames;
    case EffectLength::Ratio: return sized;
    case EffectLength::RatioCutBack:
      if (!SetProjektSize(p, static_cast<int64_t>(target) + frames)) return -1;
      return frames;
    case EffectLength::Measured: {
      const int64_t grown = static_cast<int64_t>(p->pi_Size) - target;
      return grown > 0 ? grown : frames;
    }
  }
  return frames;
}

// The project file of an HD project as it stands on the disk; not present
// when there is none.
FileStamp ProjektFileStamp(const ProjektInfo* p) { return IsHDProjekt(p) ? StampOf(ProjektFilePath(p)) : FileStamp{}; }

// Cuts a project back to the length it had, with its change count and the
// selection: nothing of the run is left.
struct Before {
  ProjektInfo* projekt;
  int32_t size;
  int32_t changes;
  RangeInfo range;
  FileStamp projektFile = ProjektFileStamp(projekt);
};
void Restore(const Before& b) {
  if (b.projekt->pi_Size != b.size) SetProjektSize(b.projekt, b.size);
  b.projekt->pi_RangeInfo = b.range;
  b.projekt->pi_Changes = b.changes;
  if (!IsHDProjekt(b.projekt)) return;
  // A processor may have written the project file with the length grown.
  // One it left alone names the project as it is again: once the channel
  // files are back on the disk, the mark of an unfinished edit goes without
  // a write that a full disk would refuse and a box about it.
  if (b.projektFile.present && ProjektFileStamp(b.projekt) == b.projektFile && SyncProjektSampleFiles(b.projekt))
    ClearUnfinishedEdit(b.projekt);
  else
    UpdateHDProjektFile(b.projekt);
}

// A fingerprint of the span's values on every track: a run aborted in place
// with no copy to return to says "partly processed" only when it wrote.
uint64_t SpanPrint(ProjektInfo* p, int32_t left, int32_t right) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
    const int ch = Channels(t);
    const int64_t from = static_cast<int64_t>(left) * ch;
    int64_t count = std::min<int64_t>(static_cast<int64_t>(right - left) * ch, t->si_Length - from);
    if (count <= 0 || from < 0) continue;
    VPointer* vp = CreateSamplePointer(t, static_cast<int32_t>(from), VP_READ, __FILE__, __LINE__, 0);
    if (!vp) {
      mix(~0ull);
      continue;
    }
    while (count > 0) {
      const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, PointerRun(vp)));
      if (n <= 0) break;
      const auto* bytes = static_cast<const uint8_t*>(static_cast<const void*>(vp->vp_Cursor));
      const size_t size = static_cast<size_t>(n) * vp->vp_BytesPerSample;
      size_t i = 0;
      for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        mix(word);
      }
      for (; i < size; ++i) mix(bytes[i]);
      count -= n;
      PointerAdvance(vp, n);
    }
    FreeVPointer(vp, __FILE__, __LINE__);
  }
  return h;
}

int AbortedRun(bool partly) {
  EndLongAction();
  // A write or read that failed was told already, with its file and reason.
  if (!StoreWriteFailed() && !StoreReadFailed()) MessageBoxId(partly ? kMsgAbortedPartly : kMsgAbortedUnchanged, MB_OK);
  ReleaseWorkBuffers();
  return 0;
}

// The data of an in-place run taken back from the undo copy.
void CopyBackFromUndo(ProjektInfo* undo, ProjektInfo* p, int32_t left, int32_t right) {
  SampleInfo* from = GetTrack(undo, 0);
  for (SampleInfo* to = GetTrack(p, 0); to && from; to = NextEntry(to), from = NextEntry(from)) {
    const int ch = Channels(to);
    CopySampleData(from, to, left * ch, left * ch, (right - left) * ch, 176);
  }
  UpdateGraphicData(p, left, right - left);
}

// Counted once for the run, whatever the processor counted itself.
void AfterChange(ProjektInfo* p, int bumpVips, int32_t changesBefore) {
  p->pi_Changes = changesBefore + 1;
  RedrawProjekt(p);
  UpdateHDProjektFile(p);
  UpdateVIPsOfProjekt(p, bumpVips);
}

int ApplyPhysical(ProjektInfo* p, const EffectRow& row, EffectCall& call) {
  const int32_t left = std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  const int32_t right = std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  call.projekt = p;
  call.left = left;
  call.right = right;
  if (row.check && !row.check(call)) return 0;
  if (!SourcesWhole(p)) {
    ReleaseWorkBuffers();
    return 0;
  }
  if (IsCreateCopyOn(call.type)) {
    if (!TellCopyGoesIntoWave(p)) return 0;
    const Before before{p, p->pi_Size, p->pi_Changes, p->pi_RangeInfo};
    const int32_t target = p->pi_Size;
    const int64_t sized = SizedLength(row, right - left);
    if (!SetProjektSize(p, static_cast<int64_t>(target) + sized)) {
      Restore(before);
      return 0;
    }
    call.target = target;
    call.end = p->pi_Size;
    StartLongAction();
    const int ok = RunProcessor(row, call, true) && ReachedDisk(p);
    if (Aborted(ok)) {
      Restore(before);
      RedrawProjekt(p);
      return AbortedRun(false);
    }
    const int64_t kept = KeptLength(row, p, target, right - left, sized);
    if (kept < 0) {
      Restore(before);
      return AbortedRun(false);
    }
    EndLongAction();
    RangeInfo r = before.range;
    r.ri_Left = target;
    r.ri_Right = static_cast<int32_t>(std::min<int64_t>(target + kept, p->pi_Size));
    AddEffectCursor(p, target, call.type);
    SetRangeInfo(p, &p->pi_RangeInfo, &r, 1);
    HorzShowAll(p);
    AfterChange(p, 0, before.changes);
    ReleaseWorkBuffers();
    return 1;
  }
  const int32_t changes = p->pi_Changes;
  // The undo copy is made before the data changes, for every effect.
  ProjektInfo* undo = SaveUndoProjekt(p, true);
  const bool backed = undo && IsProjektListed(undo);
  const uint64_t print = backed ? 0 : SpanPrint(p, left, right);
  // Either reads every track's span whole first: a file shortened under the
  // project (by another program) stops the run before any channel changes,
  // so that none is processed and another not; its box named the file.
  if (StoreReadFailed()) {
    ReleaseWorkBuffers();
    return 0;
  }
  StartLongAction();
  const int ok = RunProcessor(row, call, false) && ReachedDisk(p);
  if (Aborted(ok)) {
    if (backed && IsProjektListed(undo)) {
      CopyBackFromUndo(undo, p, left, right);
      p->pi_Changes = changes;
      if (IsHDProjekt(p)) UpdateHDProjektFile(p);
      RedrawProjekt(p);
      return AbortedRun(false);
    }
    if (!backed && SpanPrint(p, left, right) == print) {
      p->pi_Changes = changes;
      RedrawProjekt(p);
      return AbortedRun(false);
    }
    AfterChange(p, 0, changes);
    return AbortedRun(true);
  }
  EndLongAction();
  AfterChange(p, 0, changes);
  ReleaseWorkBuffers();
  return 1;
}

// One copy a VIP run made, re-pointed to once every object is done.
struct MadeCopy {
  PlayListEntry* object;
  PlayListEntry* partner;
  Before before;
  int32_t target;
  int64_t kept;
};

void CutOffCopies(std::vector<MadeCopy>& made) {
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    Restore(it->before);
    RedrawProjekt(it->before.projekt);
  }
}

int ApplyVip(ProjektInfo* vip, const EffectRow& row, EffectCall& call) {
  const bool copy = IsCreateCopyOn(call.type) != 0;
  if (row.check)
    for (PlayListEntry* o : SelectedObjects(vip)) {
      EffectCall c = call;
      c.projekt = o->ple_Projekt;
      c.left = o->ple_StartSample;
      c.right = o->ple_EndSample;
      if (!row.check(c)) return 0;
    }
  // The objects whose source spans the run processes: a stereo partner off
  // the first track goes with the object on it.
  std::vector<PlayListEntry*> objects;
  for (PlayListEntry* o : SelectedObjects(vip)) {
    PlayListEntry* partner = FindStereoPartnerObject(vip, o);
    if (!partner || IsObjectOnFirstTrack(o)) objects.push_back(o);
  }
  if (copy) {
    for (PlayListEntry* o : objects)
      if (!TellCopyGoesIntoWave(o->ple_Projekt)) {
        ReleaseWorkBuffers();
        return 0;
      }
  } else {
    // The VIP's undo level cannot bring back a source's audio: the user
    // decides before any file changes.
    std::vector<ProjektInfo*> sources;
    for (PlayListEntry* o : objects) sources.push_back(o->ple_Projekt);
    if (!MayChangeSourcesInPlace(sources)) {
      ReleaseWorkBuffers();
      return 0;
    }
  }
  if (!SourcesWhole(vip)) {
    ReleaseWorkBuffers();
    return 0;
  }
  std::vector<MadeCopy> made;
  // In place: each source span is processed once, however many objects play it.
  struct Done {
    ProjektInfo* s;
    int32_t start, end;
    uint64_t print;  // of the values before the run
  };
  std::vector<Done> done;
  // The sources changed in place, with their change counts before the run.
  std::vector<std::pair<ProjektInfo*, int32_t>> touched;
  StartLongAction();
  for (PlayListEntry* o : objects) {
    PlayListEntry* partner = FindStereoPartnerObject(vip, o);
    ProjektInfo* s = o->ple_Projekt;
    const int32_t start = o->ple_StartSample, end = o->ple_EndSample;
    SelectSpan(s, start, end);
    EffectCall c = call;
    c.projekt = s;
    c.left = start;
    c.right = end;
    if (copy) {
      const Before before{s, s->pi_Size, s->pi_Changes, s->pi_RangeInfo};
      const int32_t target = s->pi_Size;
      const int64_t sized = SizedLength(row, end - start);
      if (!SetProjektSize(s, static_cast<int64_t>(target) + sized)) {
        Restore(before);
        const bool any = !made.empty();
        CutOffCopies(made);
        if (!any) {
          EndLongAction();
          return 0;
        }
        return AbortedRun(false);
      }
      c.target = target;
      c.end = s->pi_Size;
      const int ok = RunProcessor(row, c, true) && ReachedDisk(s);
      const int64_t kept = Aborted(ok) ? -1 : KeptLength(row, s, target, end - start, sized);
      made.push_back({o, partner, before, target, kept});
      if (kept < 0) {
        CutOffCopies(made);
        return AbortedRun(false);
      }
    } else {
      const bool twice = std::any_of(done.begin(), done.end(), [&](const Done& d) {
        return d.s == s && d.start == start && d.end == end;
      });
      if (twice) continue;
      done.push_back({s, start, end, SpanPrint(s, start, end)});
      if (std::none_of(touched.begin(), touched.end(), [s](const auto& t) { return t.first == s; }))
        touched.emplace_back(s, s->pi_Changes);
      // A span that cannot be read whole is not processed at all.
      const int ok = !StoreReadFailed() && RunProcessor(row, c, false) && ReachedDisk(c.projekt);
      if (Aborted(ok)) {
        const bool partly = std::any_of(done.begin(), done.end(), [](const Done& d) {
          return SpanPrint(d.s, d.start, d.end) != d.print;
        });
        for (const auto& [t, changes] : touched) {
          if (partly) AfterChange(t, 1, changes);
          else t->pi_Changes = changes;
        }
        return AbortedRun(partly);
      }
    }
  }
  EndLongAction();
  for (MadeCopy& m : made) {
    ProjektInfo* s = m.before.projekt;
    const auto end = static_cast<int32_t>(m.target + m.kept);
    for (PlayListEntry* e : {m.object, m.partner}) {
      if (!e) continue;
      e->ple_StartSample = m.target;
      e->ple_EndSample = end;
      e->ple_EndPosition = static_cast<int32_t>(e->ple_Position + m.kept);
    }
    RangeInfo r = m.before.range;
    r.ri_Left = m.target;
    r.ri_Right = end;
    SetRangeInfo(s, &s->pi_RangeInfo, &r, 1);
    AddEffectCursor(s, m.target, call.type);
    HorzShowAll(s);
    AfterChange(s, 1, m.before.changes);
  }
  for (const auto& [t, changes] : touched) AfterChange(t, 1, changes);
  // A run that changed source audio only, no object, gets no undo level:
  // it would bring back nothing and hide the step before it.
  if (!made.empty()) CreateUndoProjekt(vip);
  RedrawProjekt(vip);
  ReleaseWorkBuffers();
  return 1;
}

}  // namespace

int ApplyEffect(ProjektInfo* p, int type) {
  if (!IsPhysical(p) && !IsVip(p)) return 0;
  const EffectRow* found = FindEffectRow(type);
  if (!found) return 0;
  // The row may be one an area handed over for this lookup only.
  EffectRow row = *found;
  EffectCall call;
  call.type = type;
  call.projekt = p;
  call.dialogProjekt = p;
  if (IsVip(p)) {
    call.firstObject = FindFirstSelectedObject(p);
    if (!call.firstObject) return 0;
    SelectSpan(call.firstObject->ple_Projekt, call.firstObject->ple_StartSample, call.firstObject->ple_EndSample);
  }
  if (RefusedSources(p)) return 0;
  if (row.needs16Bit && !Check16BitSource(p)) return 0;
  ClearStoreReadFailure();
  if (!SourcesWhole(p)) return 0;
  if (row.dialog) {
    if (!row.dialog(call)) return 0;
    if (row.needsObject && !call.object) return 0;
    if (call.type != type) {
      const EffectRow* chosen = FindEffectRow(call.type);
      if (!chosen) return 0;
      row = *chosen;
    }
  }
  call.projekt = p;
  return IsVip(p) ? ApplyVip(p, row, call) : ApplyPhysical(p, row, call);
}

int Check16BitSource(ProjektInfo* p) {
  if (!p) return 0;
  bool eight = false;
  if (IsVip(p)) {
    for (PlayListEntry* o : SelectedObjects(p))
      if (o->ple_Sample && o->ple_Sample->si_Bits < 9) eight = true;
  } else {
    const SampleInfo* first = GetTrack(p, 0);
    eight = !first || first->si_Bits < 9;
  }
  if (!eight) return 1;
  MessageBoxId(61417, MB_OK);
  return 0;
}

PlayListEntry* FindStereoPartnerObject(ProjektInfo* vip, PlayListEntry* object) {
  if (!vip || !object || !object->ple_Projekt || TrackCount(object->ple_Projekt) != 2) return nullptr;
  for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if ((o->ple_Flags & PLE_SELECTED) && o != object && o->ple_Projekt == object->ple_Projekt &&
          o->ple_Sample != object->ple_Sample && o->ple_StartSample == object->ple_StartSample &&
          o->ple_EndSample == object->ple_EndSample)
        return o;
  return nullptr;
}

int IsObjectOnFirstTrack(PlayListEntry* object) {
  return object && object->ple_Projekt && object->ple_Sample == GetTrack(object->ple_Projekt, 0) ? 1 : 0;
}

void FormatEffectCursorName(int type, const std::tm& t, char* name, int size) {
  std::snprintf(name, static_cast<size_t>(size), "%s %02d/%02d/%02d %02d:%02d:%02d", EffectCursorPrefix(type),
                t.tm_mon + 1, t.tm_mday, t.tm_year % 100, t.tm_hour, t.tm_min, t.tm_sec);
}

PlayListEntry* AddEffectCursorAt(ProjektInfo* p, int32_t position, int type, const std::tm& local) {
  char name[kPleNameSize];
  FormatEffectCursorName(type, local, name, sizeof name);
  EntryDescriptor d{position, position, 0, 0, name};
  return NewCursorEntry(p, &d);
}

PlayListEntry* AddEffectCursor(ProjektInfo* p, int32_t position, int type) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return AddEffectCursorAt(p, position, type, local);
}

int SetProjektSize(ProjektInfo* p, int64_t n) {
  if (!p || n < 0) return 0;
  if (IsVip(p)) {
    if (n > INT32_MAX) {
      MessageBoxId(183, MB_OK);
      return 0;
    }
    p->pi_Size = static_cast<int32_t>(n);
    return 1;
  }
  SampleInfo* first = GetTrack(p, 0);
  if (!first) return 0;
  const int64_t ch = Channels(first);
  if (n * ch > INT32_MAX) {
    MessageBoxId(183, MB_OK);
    return 0;
  }
  int64_t bytes = static_cast<int64_t>(TrackCount(p)) * (n - p->pi_Size) * ch * first->si_BytesPerSample;
  bytes += bytes / OVERVIEW_FACTOR;
  if (bytes > 0 && !CheckFolderSpace(p->pi_Directory, bytes)) return 0;
  const int32_t old = p->pi_Size;
  for (SampleInfo* t = first; t; t = NextEntry(t)) {
    if (SetSampleSize(t, static_cast<int32_t>(n * Channels(t)))) continue;
    for (SampleInfo* b = first; b; b = NextEntry(b)) SetSampleSize(b, old * Channels(b));
    return 0;
  }
  p->pi_Size = static_cast<int32_t>(n);
  // The overview value of a block the new end cuts through still holds the
  // peaks of the values cut off.
  if (n < old && n > 0) {
    const int32_t from = static_cast<int32_t>(std::max<int64_t>(0, n - OVERVIEW_FACTOR));
    UpdateGraphicData(p, from, static_cast<int32_t>(n) - from);
  }
  return 1;
}

int CopyProjektSamples(ProjektInfo* source, ProjektInfo* target, int32_t start, int32_t count, int32_t position,
                       int progressTextId) {
  if (!source || !target) return 0;
  const int ch = Channels(GetTrack(source, 0));
  int ok = 1;
  SampleInfo* to = GetTrack(target, 0);
  for (SampleInfo* from = GetTrack(source, 0); from && to; from = NextEntry(from), to = NextEntry(to))
    if (!CopySampleData(from, to, start * ch, position * ch, count * ch, progressTextId)) ok = 0;
  UpdateGraphicData(target, position, count);
  return ok;
}
