/*
 * Treats CD markers as project cursors that carry one of three flag bits, and builds their
 * placement, counting and whole-track editing on that list. The commands that add or remove
 * markers renumber them, create an undo level, count a change on a virtual project and redraw. A
 * track drag takes two calls: SelectCDTrackAt stores the track's range in gDrag, and MoveCDTrack
 * uses it up with a cut and a paste. BounceRange works on objects instead: it renders the
 * selection first and then swaps the objects in it for the result.
 */
#include "cd/markers.h"

#include <cstdlib>
#include <cstring>

#include "cd/toc_writers.h"
#include "edit/clip.h"
#include "edit/objects.h"
#include "engine/vip/bounce.h"
#include "model/base/pools.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/cdmarkers.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/project/undo.h"
#include "model/project/viewsection.h"
#include "model/project/vipinsert.h"
#include "model/services/engine.h"
#include "model/services/views.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "shell/document.h"
#include "view/redraw.h"

namespace {

// A cursor with none of these bits is a plain one, which counting and RemoveAllCDIndices pass
// over.
constexpr uint32_t kCdBits = CURSOR_CDTRACK | CURSOR_CDSUBINDEX | CURSOR_CDPAUSE;

struct DragState {
  bool armed = false;
  int32_t start = 0, end = 0;  // the track: [start, end)
  bool moving = false;
};
DragState gDrag;
void ResetCdMarkerState() { gDrag = {}; }
const bool kRegistered = RegisterStateReset(&ResetCdMarkerState);

PlayListEntry* FirstCursor(ProjektInfo* p) { return FirstEntry<PlayListEntry>(&p->pi_Cursors.list); }

// The end is exclusive: an object at 1000 that plays samples 200 to 700 of its source ends at
// 1500.
int32_t ObjectEnd(const PlayListEntry* o) { return o->ple_Position + (o->ple_EndSample - o->ple_StartSample); }

// The end of the last track: the last object's end and the pause after it.
int32_t DiscEnd(ProjektInfo* p) { return GetLastObjectEnd(p) + TheSettings.CDPauseInSamples; }

// The source is judged by its first track alone. Four bytes per sample count as well, whatever
// si_Bits says.
bool Is24BitSource(const PlayListEntry* o) {
  if (!o->ple_Projekt) return false;
  auto* first = FirstEntry<SampleInfo>(&o->ple_Projekt->pi_Tracks.list);
  return first && (first->si_Bits >= 24 || first->si_BytesPerSample == 4);
}

void SelectEmptyAt(ProjektInfo* p, int32_t at) {
  RangeInfo r = p->pi_RangeInfo;
  r.ri_Left = r.ri_Right = at;
  SetRangeInfo(p, &p->pi_RangeInfo, &r, 1);
}

// A VIP's markers live only in its file: a marker set or removed is a
// change its closing must ask about, else the marker is lost without a word.
void MarkersChanged(ProjektInfo* p) {
  if (p->pi_Kind == PROJEKT_VIRTUAL) p->pi_Changes++;
}

}  // namespace

namespace cd {

int CountCDMarkers(ProjektInfo* p) {
  int n = 0;
  if (!p) return 0;
  for (auto* c = FirstCursor(p); c; c = NextEntry(c)) n += (c->ple_Flags & kCdBits) != 0;
  return n;
}

// Matches the exact sample and any kind of cursor, plain ones included; of several at one position
// the first in the list wins.
PlayListEntry* FindCursorAt(ProjektInfo* p, int32_t position) {
  if (!p) return nullptr;
  for (auto* c = FirstCursor(p); c; c = NextEntry(c))
    if (c->ple_StartSample == position) return c;
  return nullptr;
}

// Works through whole frames of 1/75 second: at 44100 Hz position 1000 is 1.7 frames, cut to 1,
// which gives 588. A negative result becomes 0, and a missing project or rate counts as 44100 Hz.
int32_t RoundToCDFrame(ProjektInfo* p, int32_t position) {
  const double rate = p && p->pi_Rate > 0 ? p->pi_Rate : 44100;
  const auto frames = static_cast<int64_t>(position * 75.0 / rate);
  const auto r = static_cast<int64_t>(static_cast<double>(frames) * rate * 0.013333333333333334);
  return r < 0 ? 0 : static_cast<int32_t>(r);
}

int CheckCDTrackDistance(ProjektInfo* p, PlayListEntry* ignore, int32_t position, int showMessage) {
  if (!p) return 1;
  // At 44100 Hz this is 176400 samples: beside a marker at 0, position 176400 is refused and
  // 176401 passes. The 64-bit type keeps the product and the differences below from overflowing.
  const int64_t spacing = 4LL * p->pi_Rate;
  for (auto* c = FirstCursor(p); c; c = NextEntry(c)) {
    if (c == ignore || !IsCDTrackMarker(c)) continue;
    if (std::llabs(static_cast<int64_t>(c->ple_StartSample) - position) <= spacing) {
      if (showMessage) MessageBoxId(185, MB_OK | MB_ICONEXCLAMATION);
      return 0;
    }
  }
  return 1;
}

void RenumberCDMarkers(ProjektInfo* p) { model::RenumberCDMarkers(p); }

// Finds the position first, then checks for a marker of the same kind and for the distance between
// tracks, and creates the cursor only after both. The pointer returned is the name passed in, or
// an empty string when that was null, so a caller tests it for null and not for content.
const char* SetCDMarker(ProjektInfo* p, int kind, const char* name) {
  if (!p) return nullptr;
  if (!name) name = "";
  const bool playing = IsProjektPlaying(p);
  int32_t pos;
  if (playing) {
    pos = RoundToCDFrame(p, GetPlayPosition(p));
  } else {
    const int32_t left = p->pi_RangeInfo.ri_Left;
    pos = RoundToCDFrame(p, left);
    if (kind == kCdTrack) {
      // At 44100 Hz a left edge of 176399 gives 3999 ms and the marker goes to 0, while 176400
      // gives 4000 ms and goes on to the distance check.
      const int64_t ms = p->pi_Rate > 0 ? static_cast<int64_t>(left) * 1000 / p->pi_Rate : 0;
      if (ms < 4000) {
        pos = 0;
      } else if (!FindCursorAt(p, 0)) {
        // Every disc starts with a track. The nested call leaves an empty
        // selection at 0: the whole selection comes back, or a refusal below
        // would leave it reversed for the next edit.
        const RangeInfo saved = p->pi_RangeInfo;
        // With the left edge at 0 the nested call takes the branch below 4000 ms, so it cannot
        // nest a second time.
        p->pi_RangeInfo.ri_Left = 0;
        SetCDMarker(p, kCdTrack, name);
        p->pi_RangeInfo = saved;
      }
    }
  }
  // Counted before the new cursor exists, so that the end of the function can tell a project's
  // first CD marker: that one redraws the whole window and not just the cursor bar.
  const int before = CountCDMarkers(p);
  const uint32_t bit = kind == kCdTrack ? CURSOR_CDTRACK : kind == kCdSubIndex ? CURSOR_CDSUBINDEX : CURSOR_CDPAUSE;
  // Only a marker of the same kind blocks the position, so a pause may share its sample with a
  // track marker.
  for (auto* c = FirstCursor(p); c; c = NextEntry(c))
    if (c->ple_StartSample == pos && (c->ple_Flags & bit)) {
      // A second track marker on a first is refused: say so, as the
      // distance rule does, so that "t" does not seem to be ignored.
      if (kind == kCdTrack) MessageBoxText("There is already a CD track marker at this position!");
      return nullptr;
    }
  if (kind == kCdTrack && !CheckCDTrackDistance(p, nullptr, pos, 1)) return nullptr;
  EntryDescriptor d{pos, pos, 0, 0, name};
  PlayListEntry* c = NewCursorEntry(p, &d);
  if (!c) return nullptr;
  c->ple_Flags |= bit;
  RenumberCDMarkers(p);
  // During playback the marker goes to the play position and the user's selection stays as it was.
  if (!playing) SelectEmptyAt(p, pos);
  RedrawCursorBar(p);
  CreateUndoProjekt(p);
  MarkersChanged(p);
  if (before == 0) RedrawProjektWindow(p);
  return name;
}

// Looks for a cursor exactly at the left edge, without rounding to a frame. SetCDMarker leaves the
// selection on the marker it has set while stopped, so calling this next removes that position's
// first cursor.
int DeleteCursorAtPosition(ProjektInfo* p) {
  PlayListEntry* c = p ? FindCursorAt(p, p->pi_RangeInfo.ri_Left) : nullptr;
  if (!c) return 0;
  DeleteCursorEntry(p, c);
  // It may point at the entry just deleted.
  p->pi_CurrentCursor = nullptr;
  RenumberCDMarkers(p);
  CreateUndoProjekt(p);
  MarkersChanged(p);
  RedrawCursorBar(p);
  if (CountCDMarkers(p) == 0) RedrawProjektWindow(p);
  return 1;
}

int RemoveAllCDIndices(ProjektInfo* p) {
  if (!p) return 0;
  for (auto* c = FirstCursor(p); c;) {
    // Fetched before the entry may be deleted, as its links are gone afterwards.
    auto* next = NextEntry(c);
    if (c->ple_Flags & kCdBits) DeleteCursorEntry(p, c);
    c = next;
  }
  p->pi_CurrentCursor = nullptr;
  RenumberCDMarkers(p);
  RedrawCursorBar(p);
  // Undo brings the markers back, as it does after Remove Index.
  CreateUndoProjekt(p);
  MarkersChanged(p);
  RedrawProjektWindow(p);
  return 1;
}

// Puts markers on the object positions as they stand, without the frame rounding and the distance
// check of SetCDMarker. The cursor list is searched again for each object, so two objects at one
// position get one marker, and a second run adds none.
int SetTrackIndicesOnObjectEdges(ProjektInfo* p) {
  if (!p) return 0;
  auto* track = FirstEntry<SampleInfo>(&p->pi_Tracks.list);
  if (!track) return 0;
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects.list); o; o = NextEntry(o)) {
    bool there = false;
    for (auto* c = FirstCursor(p); c && !there; c = NextEntry(c))
      there = IsCDTrackMarker(c) && c->ple_StartSample == o->ple_Position;
    if (there) continue;
    EntryDescriptor d{o->ple_Position, o->ple_Position, 0, 0, ""};
    if (PlayListEntry* c = NewCursorEntry(p, &d)) c->ple_Flags |= CURSOR_CDTRACK;
  }
  RenumberCDMarkers(p);
  RedrawCursorBar(p);
  if (CountCDMarkers(p)) RedrawProjektWindow(p);
  MarkersChanged(p);
  return CreateUndoProjekt(p) != nullptr;
}

void BounceRange(ProjektInfo* vip, int format) {
  if (!vip || vip->pi_Kind != PROJEKT_VIRTUAL) return;
  const int32_t left = vip->pi_RangeInfo.ri_Left, right = vip->pi_RangeInfo.ri_Right;
  if (left == right) {
    MsgNoRangeMarked();
    return;
  }
  // The mixdown plays every object at the VIP's rate: one of another rate
  // would go into the new file at the wrong speed, and from there to a disc.
  if (!CheckVipSourceRates(vip, left, right)) return;
  bool any24 = false;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (o->ple_Position <= right && ObjectEnd(o) >= left && Is24BitSource(o)) any24 = true;
  // A question comes up only when the format and the sources disagree: float asked for with no
  // 24-bit source, or 16-bit with one. Answering no leaves the project untouched.
  if (format == 1 && !any24 && !AskQuestionId(289, 61247, 61248)) return;
  if (format == 0 && any24 && !AskQuestionId(290, 61247, 61248)) return;
  TheSettings.Flags &= ~(0x10u | 0x20u | 0x1000u);
  auto* first = FirstEntry<SampleInfo>(&vip->pi_Tracks.list);
  const int stereo = first && first->si_Channels == 2;
  ProjektInfo* bounced = BounceProjekt(vip, 0, stereo ? 0 : 1, 1, 1, format == 1);
  // The cut comes after the render, so a failed mixdown returns with the objects still in place.
  if (!bounced) return;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t)) {
    CutTrackObjects(vip, t, left, right, 0);
    FreeTrackCurves(t);
    t->si_Volume = 0x7FFF;
    t->si_Pan = 0;
  }
  TheSampleBase->sb_ActivePhysProjekt = bounced;
  // Only the range goes back in: a render may run on past it for the tails
  // of effects, which would lie over the objects after the range.
  RangeInfo r = bounced->pi_RangeInfo;
  r.ri_Left = 0;
  // For a selection from 1000 to 5000, a render of 4800 samples is cut to 4000, and one of 3900 is
  // taken whole.
  r.ri_Right = std::min(bounced->pi_Size, right - left);
  SetRangeInfo(bounced, &bounced->pi_RangeInfo, &r, 0);
  UpdateHDProjektFile(bounced);
  const int32_t crossfade = vip->pi_AutoCrossfade;
  // Switched off just for the insert, so that the mixdown goes in without an automatic crossfade,
  // and put back right after.
  vip->pi_AutoCrossfade = 0;
  InsertProjektObjects(vip, left, 0, 0xC0C0C0, 0, 0, "");
  vip->pi_AutoCrossfade = crossfade;
  CreateUndoProjekt(vip);
  Ui().CloseProjektWindow(bounced);
  vip->pi_Changes++;
  RedrawProjekt(vip);
}

// Walks back from the last cursor and stops at the first track marker before the position, which
// relies on the cursors being sorted. With markers at 0, 500000 and 1000000, position 600000
// selects from 500000 to 1000000.
void SelectCDTrackAt(ProjektInfo* p, int32_t position) {
  if (!p) return;
  PlayListEntry* start = nullptr;
  PlayListEntry* following = nullptr;
  for (auto* c = LastEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = PrevEntry(c)) {
    if (!IsCDTrackMarker(c)) continue;
    if (c->ple_StartSample >= position) {
      following = c;
    } else {
      start = c;
      break;
    }
  }
  // With no track marker before the position, the selection and gDrag stay as they were.
  if (!start) return;
  // Half-open: the track ends where the next one starts.
  p->pi_RangeInfo.ri_Left = start->ple_StartSample;
  p->pi_RangeInfo.ri_Right = following ? following->ple_StartSample : DiscEnd(p);
  p->pi_RangeInfo.ri_StartChannel = 0;
  p->pi_RangeInfo.ri_EndChannel = TrackCount(p) - 1;
  // The drag keeps its own copy of the range, so MoveCDTrack still finds the track if the
  // selection changes before the drop.
  gDrag.armed = true;
  gDrag.start = p->pi_RangeInfo.ri_Left;
  gDrag.end = p->pi_RangeInfo.ri_Right;
}

// The result is signed and leads from the position to the nearest track boundary, the disc's end
// included. With a marker at 500000, position 499000 gives 1000 and 500300 gives -300.
int32_t GetCDTrackDistance(ProjektInfo* p, int32_t position) {
  if (!p) return 0;
  int64_t d = p->pi_Size;
  for (auto* c = FirstCursor(p); c; c = NextEntry(c))
    if (IsCDTrackMarker(c) && std::llabs(static_cast<int64_t>(c->ple_StartSample) - position) < std::llabs(d))
      d = static_cast<int64_t>(c->ple_StartSample) - position;
  const int64_t e = static_cast<int64_t>(DiscEnd(p)) - position;
  return static_cast<int32_t>(std::llabs(e) < std::llabs(d) ? e : d);
}

void MoveCDTrack(ProjektInfo* p, int32_t drop) {
  const DragState drag = gDrag;
  // Disarmed before any check, so one SelectCDTrackAt serves one move at most. The range itself
  // comes from the copy above.
  gDrag.armed = false;
  if (!p || !drag.armed || drop == drag.start || drop == drag.end) return;
  gDrag.moving = true;
  RangeInfo r = p->pi_RangeInfo;
  r.ri_Left = drag.start;
  r.ri_Right = drag.end;
  SetRangeInfo(p, &p->pi_RangeInfo, &r, 0);
  auto newest = [p] { return FirstEntry<ProjektInfo>(&p->pi_UndoList.list); };
  ProjektInfo* const levelBefore = newest();
  if (CutRangeToClip(p)) {
    ProjektInfo* const afterCut = newest();
    // The drop was measured before the cut, which takes the track's length out ahead of it: for a
    // track from 100000 to 300000, a drop at 500000 becomes 300000.
    if (drop > drag.start) drop -= drag.end - drag.start;
    SelectEmptyAt(p, drop);
    // The level is deleted only when both the cut and the paste have made one of their own.
    // Otherwise afterCut would be an older step, or the only one this move has.
    if (PasteClip(p, 1) && afterCut != levelBefore && newest() != afterCut) {
      // One move, one undo step: the level between cut and paste goes.
      for (auto* level = newest(); level; level = NextEntry(level))
        if (level == afterCut) {
          // The list is searched for the pointer first, so a level that is no longer in it after
          // the paste is not touched.
          DeleteUndoProjekt(afterCut, p);
          break;
        }
    }
  }
  gDrag.moving = false;
}

bool CDTrackMoving() { return gDrag.moving; }

}  // namespace cd
