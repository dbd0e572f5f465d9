/*
 * Carries out the clip edits on two kinds of project: in a physical one it moves sample values
 * within and between tracks, in a VIP it moves the objects on the tracks. A command first refuses
 * what cannot be done, then makes the project ready to change, edits track by track and ends with
 * redraw and change count. Edits that alter the length also run the position fix-up, which needs
 * the old length as well as the new. Worker results are gathered in an Incomplete, so one bad
 * track does not stop the others. A waiting append is kept in a single global until the next
 * project is activated.
 */
#include "edit/clip.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "edit/objects.h"
#include "edit/services/automation_points.h"
#include "model/base/pools.h"
#include "model/base/samplebase.h"
#include "model/project/fixup.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/project/reserved_projekts.h"
#include "model/project/undo.h"
#include "model/project/viewsection.h"
#include "model/services/mixer.h"
#include "model/services/views.h"
#include "model/soundfile/convert.h"
#include "model/store/mixinto.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "model/store/write_failure.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "res/strings.h"
#include "res/text.h"
#include "shell/document.h"

namespace {

// Before data comes from one project into another: the files of both hold
// what their projects keep in them, then the target's undo copy.
bool ReadyToChangeFrom(ProjektInfo* target, ProjektInfo* from) {
  // The source is checked before the target's undo copy is made, so a source that fails ends the
  // command with the target untouched.
  ClearStoreReadFailure();
  return ChannelFilesWhole(from) && ReadyToChangeProjekt(target);
}

bool IsVip(const ProjektInfo* p) { return p->pi_Kind == PROJEKT_VIRTUAL; }
bool IsPhysical(const ProjektInfo* p) { return p->pi_Kind == PROJEKT_PHYSICAL; }
bool Locked(const SampleInfo* t) { return (t->si_TrackFlags & TRK_LOCKED) != 0; }

// Turns a position or length in samples into stored values: 1000 samples on a two-channel track
// are 2000 values. A channel count of 0 is taken as 1.
int32_t Values(const SampleInfo* t, int64_t samples) {
  return static_cast<int32_t>(samples * std::max(t->si_Channels, 1));
}

// True means the caller must stop, and the user has already been told. An empty selection, with
// both edges equal, counts as no range too.
bool NoRange(ProjektInfo* p) {
  // A reversed selection is no range: a span computed from it is negative
  // and grew the project instead of shortening it.
  if (p->pi_RangeInfo.ri_Left < p->pi_RangeInfo.ri_Right) return false;
  MsgNoRangeMarked();
  return true;
}

// Gives back 0, the commands' result for a refusal, so a check can show its message and leave in
// one return statement.
int Refuse(int id) {
  MessageBoxId(id, MB_OK);
  return 0;
}

// The tracks that a copy worker could not read or write whole, named once
// the command has done every track.
class Incomplete {
 public:
  // Takes the track's index from 0; Report adds 1 for the user, so indices 0 and 2 are named as
  // "1, 3".
  void Note(int index, int ok) {
    if (!ok) tracks_.push_back(index);
  }
  bool Any() const { return !tracks_.empty(); }
  // The result is the command's own: 1 when no track was noted, else 0 after a single message that
  // names them together.
  int Report(ProjektInfo* p) const {
    if (tracks_.empty()) return 1;
    std::string list;
    for (int t : tracks_) list += (list.empty() ? "" : ", ") + std::to_string(t + 1);
    MessageBoxText(FillText("Track %s of project '%s' could not be read or written completely; "
                            "its data in the edited span is not what it should be.",
                            {list, p->pi_Name}));
    return 0;
  }

 private:
  std::vector<int> tracks_;
};

// Sets both edges as given, without ordering or clamping them. Equal values leave an empty range
// at one position; paste and append pass a real span, to select what they inserted.
void Collapse(ProjektInfo* p, int32_t left, int32_t right) {
  p->pi_RangeInfo.ri_Left = left;
  p->pi_RangeInfo.ri_Right = right;
}

// Drawn again, counted as a change, an HD project's file written.
void MarkEdited(ProjektInfo* p) {
  RedrawProjekt(p);
  p->pi_Changes++;
  UpdateHDProjektFile(p);
}

// The end of every VIP edit: a new undo level; a physical project's file.
void FinishEdit(ProjektInfo* p) {
  // Pieces split at the edges of the span leave their groups as new ones.
  if (IsVip(p)) RegroupNewObjects(p);
  MarkEdited(p);
  // Made after the regrouping, so that the undo level holds the objects with their final groups.
  if (IsVip(p)) CreateUndoProjekt(p);
}

// The clip of the project's kind, when there is one to use in the project:
// else its message (selfId: the project is the clip itself) and null.
ProjektInfo* UsableClip(ProjektInfo* p, int selfId) {
  ProjektInfo* clip = GetClipProjekt(p->pi_Kind);
  // The order of the tests matters: a missing clip must be found before its size is read, and a
  // project that is itself the clip gets selfId even when it is empty.
  const int refused = !clip ? 61268 : p == clip ? selfId : clip->pi_Size <= 0 ? 61269 : 0;
  if (!refused) return clip;
  Refuse(refused);
  return nullptr;
}

// Grows every track of a physical project by n; on failure every track goes
// back to the old length.
bool GrowTracks(ProjektInfo* p, int64_t n) {
  // The tracks of a VIP have no sample data of their own to grow. pi_Size is left alone here: the
  // way back after a failure relies on it, and callers set the new length themselves.
  if (!IsPhysical(p)) return true;
  const int32_t old = p->pi_Size;
  if (SetTrackSampleSizes(p, static_cast<int32_t>(old + n))) return true;
  SetTrackSampleSizes(p, old);
  return false;
}

// The clip of the project's kind remade for the span and filled from it
// (ranges, cursors, automation too); null when it cannot be made.
ProjektInfo* FillClip(ProjektInfo* p, int32_t left, int32_t right, bool moveObjects,
                      Incomplete* incomplete) {
  // The tracks of project and clip are then walked side by side, and the walk ends with the
  // shorter list.
  ProjektInfo* clip = NewClipProjekt(p, right - left, 0);
  if (!clip) return nullptr;
  SampleInfo* to = GetTrack(clip, 0);
  int i = 0;
  for (auto* from = GetTrack(p, 0); from && to; from = NextEntry(from), to = NextEntry(to), ++i) {
    if (IsPhysical(p)) {
      // For physical data this is a copy even when moveObjects is set; that flag changes just the
      // progress text. CutRangeToClip removes the data afterwards through DeleteSpan.
      incomplete->Note(i, CopySampleData(from, to, Values(from, left), 0, Values(from, right - left),
                                         moveObjects ? 61379 : 61376));
    } else if (!Locked(from)) {
      if (!moveObjects) {
        CopyTrackObjects(from, to, left, right);
        continue;
      }
      // After a split at both edges no object crosses them, so the start position alone decides
      // below whether an object belongs to the span.
      SplitTrackObjectsAt(p, from, left);
      SplitTrackObjectsAt(p, from, right);
      PlayListEntry* o = FirstEntry<PlayListEntry>(&from->si_Objects.list);
      while (o) {
        // Read before RemoveNode and the insertion into the clip's list change the links of o.
        PlayListEntry* next = NextEntry(o);
        if (left <= o->ple_Position && o->ple_Position < right) {
          RemoveNode(o);
          from->si_Objects.count--;
          // Positions become relative to the clip's start: with a span from 500 to 800, an object
          // at 600 to 700 lies at 100 to 200 in the clip.
          o->ple_Position -= left;
          o->ple_EndPosition -= left;
          InsertObjectSorted(o, to);
        }
        o = next;
      }
    }
  }
  // Pieces cut out of a group form a group of their own in the clip.
  if (IsVip(clip)) RegroupNewObjects(clip);
  clip->pi_Size = right - left;
  CopyRangesInSpan(p, clip, left, right);
  CopyCursorsInSpan(p, clip, left, right);
  CopyAutomationSpan(p, clip, left, right, 0, 0, TrackCount(p));
  Collapse(clip, 0, 0);
  ResetViewSections(clip);
  UpdateHDProjektFile(clip);
  // The clip's window may have been drawn while the clip was still empty
  // (it opens among maximized windows before the data is copied in).
  RedrawProjekt(clip);
  ActivateProjektWindow(p);
  return clip;
}

// Removes the selection and closes the gap. saveUndo is false when the caller has already made the
// project ready, as the cut must before it fills the clip.
int DeleteSpan(ProjektInfo* p, int progressTextId, bool saveUndo) {
  const int32_t left = p->pi_RangeInfo.ri_Left, right = p->pi_RangeInfo.ri_Right;
  if (saveUndo && !ReadyToChangeProjekt(p)) return 0;
  const int32_t old = p->pi_Size;
  const int32_t span = right - left;
  Incomplete incomplete;
  int i = 0;
  if (IsPhysical(p)) {
    for (auto* t = GetTrack(p, 0); t; t = NextEntry(t), ++i) {
      // The tail is moved down over the span before the track is shortened, or its end would be
      // lost. With 1000 samples and a span from 200 to 300, the 700 samples from 300 go to 200 and
      // the length becomes 900.
      incomplete.Note(i, CopySampleData(t, t, Values(t, right), Values(t, left), Values(t, old - right),
                                        progressTextId));
      SetSampleSize(t, Values(t, old - span));
      ShiftObjectsOfSample(t, left, right, 1);
    }
    p->pi_Size = old - span;
  } else {
    bool anyLocked = false;
    for (auto* t = GetTrack(p, 0); t; t = NextEntry(t)) {
      if (Locked(t)) {
        anyLocked = true;
        continue;
      }
      CutTrackObjects(p, t, left, right, 1);
    }
    // A locked track keeps its place in time, so the time line keeps its length.
    if (!anyLocked) p->pi_Size = old - span;
  }
  AdjustPositionsAfterEdit(p, old, left, right, EDITKIND_REMOVE, 0, 1);
  // Set after the position fix-up, so the selection ends as an empty range at the cut whatever the
  // fix-up did with it.
  Collapse(p, left, left);
  FinishEdit(p);
  return incomplete.Report(p);
}

}  // namespace

// ---- copy workers

int MoveSampleData(SampleInfo* source, SampleInfo* target, int32_t sourceOffset,
                   int32_t targetOffset, int32_t count, int progressTextId) {
  // The store's copy runs from the end whenever the spans overlap that way.
  return CopySampleData(source, target, sourceOffset, targetOffset, count, progressTextId);
}

int ZeroSampleData(SampleInfo* track, int32_t offset, int32_t count, int /*trackIndex*/,
                   int /*trackCount*/) {
  if (!track || offset < 0) return 0;
  // Trimmed to the track's end: 200 values from offset 900 in a track of 1000 become 100. When
  // nothing is left to write, that counts as success.
  count = std::min(count, track->si_Length - offset);
  if (count <= 0) return 1;
  const uint32_t mode = VP_WRITE;
  VPointer* wr = CreateSamplePointer(track, offset, mode, "EDIT", __LINE__, 0);
  if (!wr) return 0;
  StartPointerProgress(wr, offset, offset + count, 61304);
  for (int32_t left = count; left > 0;) {
    // Writes as much as the pointer offers in one run, then moves on. Runs are counted in values,
    // the fill in bytes, hence the factor vp_BytesPerSample.
    const int32_t n = std::min(left, PointerRun(wr));
    std::fill_n(wr->vp_Cursor, static_cast<size_t>(n) * wr->vp_BytesPerSample, uint8_t{0});
    PointerAdvance(wr, n);
    left -= n;
  }
  // Taken before the pointer is freed, since the failure count is kept in it.
  const int ok = wr->vp_Failures == 0;
  FreeSamplePointer(wr, "EDIT", __LINE__);
  return ok;
}

int ConvertSampleSpan(SampleInfo* clipTrack, SampleInfo* target, int32_t targetOffset,
                      int32_t count, int trackIndex, int trackCount) {
  if (!clipTrack || !target) return 0;
  // The clip track is read from its start. The format is built from the target's bit depth first,
  // then the source's.
  ConvertSampleFormat(clipTrack, target, 0, targetOffset, count,
                      MakeConvFormat(target->si_Bits, clipTrack->si_Bits), trackIndex, trackCount);
  return 1;
}

// The caller must already have made room for the copies and checked the channels, because offsets
// and counts are worked out from the target's channel count.
int PasteClipIntoTrack(ProjektInfo* p, ProjektInfo* clip, SampleInfo* target, SampleInfo* clipTrack,
                       int32_t position, int32_t clipLength, int copies, int trackIndex) {
  if (!p || !clip || !target || !clipTrack) return 0;
  int ok = 1;
  for (int k = 0; k < copies; ++k) {
    // Each copy begins where the one before ends: from position 500 with a length of 200, the
    // third starts at 900.
    const int64_t at = int64_t{position} + int64_t{k} * clipLength;
    if (IsPhysical(p)) {
      // Equal bit depths allow a plain copy. The worker is called before ok is tested, so a failed
      // copy does not keep the later ones from being written.
      if (clipTrack->si_Bits == target->si_Bits)
        ok = CopySampleData(clipTrack, target, 0, Values(target, at), Values(target, clipLength), 61375) && ok;
      else
        ok = ConvertSampleSpan(clipTrack, target, Values(target, at), Values(target, clipLength), trackIndex,
                               TrackCount(p)) && ok;
    } else if (!Locked(target)) {
      ok = InsertTrackObjects(clipTrack, target, static_cast<int32_t>(at),
                              static_cast<int32_t>(at + clipLength)) && ok;
    }
  }
  return ok;
}

// Goes on after a track that fails, so the rest still get the new length; GrowTracks uses a second
// call to go back. The length is in samples and is scaled for each track, and pi_Size is not set.
int SetTrackSampleSizes(ProjektInfo* p, int32_t length) {
  if (!p || length < 0) return 0;
  int ok = 1;
  for (auto* t = GetTrack(p, 0); t; t = NextEntry(t))
    if (!SetSampleSize(t, Values(t, length))) ok = 0;
  p->pi_Changes++;
  return ok;
}

// Describes the project as if it were to be created anew and has that estimated. Bits and mode
// come from the first track, or from the project itself when it has no tracks.
int64_t edit::GetProjektDiskSize(ProjektInfo* p) {
  if (!p) return 0;
  SampleInfo* first = GetTrack(p, 0);
  NewProjekt request{};
  request.np_Bits = first ? first->si_Bits : p->pi_Bits;
  request.np_Length = p->pi_Size;
  request.np_Tracks = TrackCount(p);
  request.np_Mode = first ? first->si_Flags : p->pi_Mode;
  return EstimateProjektBytes(p, &request);
}

// ---- commands

int CopyRangeToClip(ProjektInfo* p) {
  if (!p || NoRange(p)) return 0;
  // The clip is remade before it is filled, so it cannot be the source of its own contents.
  if (p == GetClipProjekt(p->pi_Kind)) return Refuse(61244);
  ClearStoreReadFailure();
  if (!ChannelFilesWhole(p)) return 0;
  Incomplete incomplete;
  if (!FillClip(p, p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right, false, &incomplete))
    return Refuse(61268);
  return incomplete.Report(p);
}

int CutRangeToClip(ProjektInfo* p) {
  if (!CheckWritable(p) || NoRange(p)) return 0;
  const int32_t left = p->pi_RangeInfo.ri_Left, right = p->pi_RangeInfo.ri_Right;
  if (IsPhysical(p) && ProjektSpanUsed(p, left, right)) return Refuse(61396);
  if (p == GetClipProjekt(p->pi_Kind)) return Refuse(61245);
  // Needed before the clip is filled, because in a VIP the filling already takes objects out of
  // this project.
  if (!ReadyToChangeProjekt(p)) return 0;
  Incomplete incomplete;
  if (!FillClip(p, left, right, true, &incomplete)) return 0;
  // Data the clip did not get whole stays in the project.
  if (incomplete.Any()) return incomplete.Report(p);
  // The project was made ready above, so no second undo copy is asked for. In a VIP the objects
  // have already moved to the clip, and this closes the time they leave.
  return DeleteSpan(p, 61380, false);
}

// Has the cut's checks for range and use but never looks at the clip; DeleteSpan makes the project
// ready itself.
int DeleteRange(ProjektInfo* p, int progressTextId) {
  if (!CheckWritable(p) || NoRange(p)) return 0;
  if (IsPhysical(p) && ProjektSpanUsed(p, p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right))
    return Refuse(61396);
  return DeleteSpan(p, progressTextId, true);
}

int PasteClip(ProjektInfo* p, int copies) {
  if (!CheckWritable(p)) return 0;
  if (copies > 1) MessageBoxText("Number >1");
  if (copies < 1) {
    MessageBoxText("Number <1");
    copies = 1;
  }
  ProjektInfo* clip = UsableClip(p, 61246);
  if (!clip) return 0;
  // Reckoned in 64 bits, so that many copies of a long clip cannot wrap round before the length is
  // compared with the limit.
  const int64_t n = int64_t{copies} * clip->pi_Size;
  if (int64_t{p->pi_Size} + n > kMaxProjektLength) return Refuse(183);
  // The clip goes in at the left edge. The right edge is not used, so selected material is pushed
  // back and not replaced.
  const int32_t s = p->pi_RangeInfo.ri_Left;
  if (IsPhysical(p) && ProjektSpanUsed(p, s, s)) return Refuse(61396);
  if (!CheckClipChannels(p, clip)) return 0;
  if (!ReadyToChangeFrom(p, clip)) return 0;
  const int32_t old = p->pi_Size;
  const auto e = static_cast<int32_t>(s + n);
  if (!GrowTracks(p, n)) return 0;
  Incomplete incomplete;
  int i = 0;
  // Opens the gap on the tracks before any clip data is written. With a length of 1000, s at 400
  // and two copies of 100 samples, the 600 samples from 400 move to 600.
  for (auto* t = GetTrack(p, 0); t; t = NextEntry(t), ++i) {
    if (IsPhysical(p))
      incomplete.Note(i, MoveSampleData(t, t, Values(t, s), Values(t, e), Values(t, old - s), 61374));
    else if (!Locked(t))
      InsertTrackObjectGap(p, t, s, e);
  }
  if (IsPhysical(p)) ShiftObjectsOfProjekt(p, s, e, 0);
  // Done at each paste, so that the objects of a clip pasted twice do not end up in one group with
  // those of the first paste.
  if (IsVip(clip)) MakeGroupsUnique(clip);
  const int clipTracks = TrackCount(clip);
  i = 0;
  for (auto* t = GetTrack(p, 0); t; t = NextEntry(t), ++i) {
    // A physical project takes the clip's tracks over and over; a VIP only
    // as many as the clip has.
    if (IsVip(p) && i >= clipTracks) break;
    incomplete.Note(i, PasteClipIntoTrack(p, clip, t, GetTrack(clip, i % clipTracks), s, clip->pi_Size,
                                          copies, i));
  }
  if (IsPhysical(p)) ChangeObjectsToProjekt(clip, p, s, 1);
  p->pi_Size = static_cast<int32_t>(old + n);
  Collapse(p, s, e);
  AdjustPositionsAfterEdit(p, old, s, e, EDITKIND_INSERT, 0, 1);
  // Automation and cursors come after the position fix-up, since they are placed at their final
  // positions and must not be pushed on by the insertion.
  AutomationPoints().PasteAutomation(clip, p, s);
  CopyCursorsToPosition(clip, p, s, 0, clip->pi_Size);
  FinishEdit(p);
  return incomplete.Report(p);
}

int OverwriteWithClip(ProjektInfo* p) {
  if (!CheckWritable(p)) return 0;
  ProjektInfo* clip = UsableClip(p, 61249);
  if (!clip) return 0;
  if (!CheckClipChannels(p, clip)) return 0;
  if (!IsPhysical(p)) return 0;
  if (!ReadyToChangeFrom(p, clip)) return 0;
  const int32_t s = p->pi_RangeInfo.ri_Left;
  // Stops at the project's end: at 900 in a project of 1000, a clip of 300 overwrites 100 samples.
  // The length does not change, so no positions need a fix-up.
  const int32_t n = std::min(p->pi_Size - s, clip->pi_Size);
  const int clipTracks = TrackCount(clip);
  Incomplete incomplete;
  int i = 0;
  for (auto* t = GetTrack(p, 0); t && n > 0; t = NextEntry(t), ++i) {
    SampleInfo* c = GetTrack(clip, i % clipTracks);
    if (c->si_Bits == t->si_Bits)
      incomplete.Note(i, CopySampleData(c, t, 0, Values(t, s), Values(t, n), 61303));
    else
      incomplete.Note(i, ConvertSampleSpan(c, t, Values(t, s), Values(t, n), i, TrackCount(p)));
  }
  MarkEdited(p);
  return incomplete.Report(p);
}

int MixWithClip(ProjektInfo* p) {
  if (!CheckWritable(p)) return 0;
  ProjektInfo* clip = UsableClip(p, 61251);
  if (!clip) return 0;
  if (!IsPhysical(p)) return 0;
  // Mixing adds value to value and does not convert, so the depths must agree. The first track of
  // each project stands for its others here.
  if (GetTrack(p, 0)->si_Bits != GetTrack(clip, 0)->si_Bits) return Refuse(61252);
  if (!CheckClipChannels(p, clip)) return 0;
  if (!ReadyToChangeFrom(p, clip)) return 0;
  const int32_t s = p->pi_RangeInfo.ri_Left;
  const int32_t n = std::min(p->pi_Size - s, clip->pi_Size);
  const int clipTracks = TrackCount(clip);
  Incomplete incomplete;
  int i = 0;
  for (auto* t = GetTrack(p, 0); t && n > 0; t = NextEntry(t), ++i)
    incomplete.Note(i, AddTrackInto(GetTrack(clip, i % clipTracks), t, 0, Values(t, s), Values(t, n)));
  RefreshProjektOverview(p, 0);
  MarkEdited(p);
  return incomplete.Report(p);
}

int CrossfadeWithClip(ProjektInfo* p) {
  if (!p || !IsPhysical(p) || !CheckWritable(p)) return 0;
  ProjektInfo* clip = UsableClip(p, 61253);
  if (!clip) return 0;
  const int32_t L = clip->pi_Size;
  // The clip is laid so that it ends at the selection's left edge: with the edge at 5000 and a
  // clip of 2000, the fade covers 3000 to 5000. Below 0 the clip would start before the project.
  const int32_t at = p->pi_RangeInfo.ri_Left - L;
  if (at < 0) return Refuse(61241);
  if (GetTrack(p, 0)->si_Bits != GetTrack(clip, 0)->si_Bits) return Refuse(61252);
  if (!CheckClipChannels(p, clip)) return 0;
  if (!ReadyToChangeFrom(p, clip)) return 0;
  const int clipTracks = TrackCount(clip);
  int i = 0;
  for (auto* t = GetTrack(p, 0); t; t = NextEntry(t), ++i)
    CrossFadeSamples(GetTrack(clip, i % clipTracks), t, Values(t, at), Values(t, L));
  MarkEdited(p);
  return 1;
}

// Inserts empty time as long as the selection at its left edge: selecting 200 to 300 in a project
// of 1000 gives 1100, and what was at 200 is now at 300.
int InsertWorkspace(ProjektInfo* p) {
  if (!CheckWritable(p) || NoRange(p)) return 0;
  const int32_t left = p->pi_RangeInfo.ri_Left, right = p->pi_RangeInfo.ri_Right;
  if (IsPhysical(p) && ProjektSpanUsed(p, left, left)) return Refuse(61396);
  const int64_t span = int64_t{right} - left;
  if (int64_t{p->pi_Size} + span > kMaxProjektLength) return Refuse(183);
  if (!ReadyToChangeProjekt(p)) return 0;
  const int32_t old = p->pi_Size;
  if (!GrowTracks(p, span)) return 0;
  if (IsPhysical(p)) ShiftObjectsOfProjekt(p, left, right, 0);
  Incomplete incomplete;
  int i = 0;
  for (auto* t = GetTrack(p, 0); t; t = NextEntry(t), ++i) {
    if (IsPhysical(p)) {
      int ok = MoveSampleData(t, t, Values(t, left), Values(t, right), Values(t, old - left), 61303);
      // Must follow the move, which still needs the old values at this place. It also runs when
      // the move failed, because the call stands before ok.
      ok = ZeroSampleData(t, Values(t, left), Values(t, span), i, TrackCount(p)) && ok;
      incomplete.Note(i, ok);
    } else if (!Locked(t)) {
      InsertTrackObjectGap(p, t, left, right);
    }
  }
  p->pi_Size = static_cast<int32_t>(old + span);
  AdjustPositionsAfterEdit(p, old, left, right, EDITKIND_INSERT, 0, 1);
  FinishEdit(p);
  return incomplete.Report(p);
}

int ExtractRange(ProjektInfo* p) {
  if (!CheckWritable(p) || NoRange(p)) return 0;
  const int32_t left = p->pi_RangeInfo.ri_Left, right = p->pi_RangeInfo.ri_Right;
  if (IsPhysical(p)) {
    // Both parts outside the selection are about to go, so each is tested for use and has its own
    // message.
    if (ProjektSpanUsed(p, 0, left)) return Refuse(61395);
    if (ProjektSpanUsed(p, right, p->pi_Size)) return Refuse(61394);
  }
  if (!ReadyToChangeProjekt(p)) return 0;
  const int32_t old = p->pi_Size, span = right - left;
  Incomplete incomplete;
  int i = 0;
  for (auto* t = GetTrack(p, 0); t; t = NextEntry(t), ++i) {
    if (IsPhysical(p)) {
      // The span is brought to the start before the track is cut to its length; the other way
      // round, a span lying further back would be lost.
      incomplete.Note(i, CopySampleData(t, t, Values(t, left), 0, Values(t, span), 61377));
      SetSampleSize(t, Values(t, span));
      // Just the removed head, 0 to left, shifts what is kept; cutting off the tail moves nothing.
      ShiftObjectsOfSample(t, 0, left, 1);
      continue;
    }
    // Every track, locked ones too: what lies outside the span is gone.
    SplitTrackObjectsAt(p, t, left);
    SplitTrackObjectsAt(p, t, right);
    PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects.list);
    while (o) {
      // Read first, as DeleteObject takes o off the list.
      PlayListEntry* next = NextEntry(o);
      if (o->ple_Position < left || o->ple_Position >= right) {
        DeleteObject(t, o);
      } else {
        o->ple_Position -= left;
        o->ple_EndPosition -= left;
      }
      o = next;
    }
  }
  p->pi_Size = span;
  AdjustPositionsAfterEdit(p, old, left, right, EDITKIND_EXTRACT, 0, 1);
  Collapse(p, 0, span);
  FinishEdit(p);
  return incomplete.Report(p);
}

// Works in place: length, positions and selection stay as they are, so there is no fix-up, but
// VIPs that use the project are updated.
int SetRangeZero(ProjektInfo* p) {
  if (!p || !IsPhysical(p) || !CheckWritable(p) || NoRange(p)) return 0;
  const int32_t left = p->pi_RangeInfo.ri_Left, right = p->pi_RangeInfo.ri_Right;
  if (!ReadyToChangeProjekt(p)) return 0;
  Incomplete incomplete;
  int i = 0;
  for (auto* t = GetTrack(p, 0); t; t = NextEntry(t), ++i)
    incomplete.Note(i, ZeroSampleData(t, Values(t, left), Values(t, right - left), i, TrackCount(p)));
  RedrawProjekt(p);
  UpdateVIPsOfProjekt(p, 0);
  p->pi_Changes++;
  return incomplete.Report(p);
}

// Lengthens and never shortens: a length not above the present one gives 0. There is no undo copy,
// change of selection or redraw here, and after a failed growth pi_Size is still the old length.
int ExtendProjektLength(ProjektInfo* p, int32_t length) {
  if (!p || !IsPhysical(p) || length <= p->pi_Size) return 0;
  if (!GrowTracks(p, int64_t{length} - p->pi_Size)) return 0;
  p->pi_Size = length;
  return 1;
}

int AppendProjekt(ProjektInfo* target, ProjektInfo* appended) {
  if (!appended || !CheckWritable(target)) return 0;
  QuestionRequest question;
  question.textId = 61413;
  question.text = FillResText(61413, {appended->pi_Name, target->pi_Name});
  question.captions = {std::string(ResText(61416)), std::string(ResText(61368))};
  // Asked before the checks that follow, so a refusal can still come after the user has agreed.
  if (Ui().ShowQuestion(question) != UiAnswer::Button1) return 0;
  if (target == appended) return Refuse(61246);
  const int32_t A = appended->pi_Size;
  if (A <= 0) return Refuse(61269);
  if (target->pi_Kind != appended->pi_Kind) {
    MessageBoxText("Only a project of the same kind can be appended.");
    return 0;
  }
  if (int64_t{target->pi_Size} + A > kMaxProjektLength) return Refuse(183);
  if (!CheckClipChannels(target, appended)) return 0;
  if (!ReadyToChangeFrom(target, appended)) return 0;
  // The old length is also the place of insertion: 500 samples appended to 1000 lie at 1000 to
  // 1500. Nothing stands behind it, so no tail has to be moved.
  const int32_t B = target->pi_Size;
  if (!GrowTracks(target, A)) return 0;
  if (IsVip(appended)) MakeGroupsUnique(appended);
  const int tracks = TrackCount(appended);
  Incomplete incomplete;
  int i = 0;
  for (auto* t = GetTrack(target, 0); t; t = NextEntry(t), ++i)
    incomplete.Note(i, PasteClipIntoTrack(target, appended, t, GetTrack(appended, i % tracks), B, A, 1, i));
  if (IsPhysical(target)) ChangeObjectsToProjekt(appended, target, B, 1);
  target->pi_Size = B + A;
  Collapse(target, B, B + A);
  // The fix-up first: the new range must not be moved by its own insertion.
  AdjustPositionsAfterEdit(target, B, B, B + A, EDITKIND_INSERT, 0, 1);
  SampleInfo* first = GetTrack(target, 0);
  // The appended span is also entered as a range named after the appended project, with the first
  // track's extremes, or 0 without a track.
  EntryDescriptor d{B, B + A, first ? first->si_Min : 0, first ? first->si_Max : 0,
                    appended->pi_Name.c_str()};
  NewRangeEntry(target, &d);
  FinishEdit(target);
  return incomplete.Report(target);
}

namespace {
// Null when no append is waiting. The project may be closed meanwhile, so the pointer must pass
// IsOpenProjekt before it is followed.
ProjektInfo* g_appendTarget = nullptr;

// Compares addresses and never follows p, so it can be asked about a project that is already gone.
bool IsOpenProjekt(const ProjektInfo* p) {
  if (!TheSampleBase) return false;
  for (CountedList* list : {&TheSampleBase->sb_Projekts, &TheSampleBase->sb_PLProjekts})
    for (auto* q = FirstEntry<ProjektInfo>(&list->list); q; q = NextEntry(q))
      if (q == p) return true;
  return false;
}
}  // namespace

void StartAppendProjekt(ProjektInfo* target) {
  // The user is told which window to activate next, as for a link.
  Ui().ShowStatusText(0, GetResString(319));
  g_appendTarget = target;
}

void ClearPendingAppend() { g_appendTarget = nullptr; }

bool CompletePendingAppend(ProjektInfo* activated) {
  ProjektInfo* target = g_appendTarget;
  if (!target) return false;
  // Forgotten before the append starts, so that a window activated during its question does not
  // set it off again.
  g_appendTarget = nullptr;
  if (!IsOpenProjekt(target) || !activated) return false;
  AppendProjekt(target, activated);
  // True says the append was tried; a refusal inside AppendProjekt does not change it.
  return true;
}
