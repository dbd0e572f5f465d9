/*
 * Range and track edits on a VIP: copy, cut and delete, paste from the virtual clip, and new
 * tracks. They work on the selected tracks, either on the time span of the range or, with the
 * tracks switch, on whole tracks. The edits that change the VIP end alike: NormalizeVipTracks puts
 * sides, labels and solo mutes in order, then Finish redraws, writes the project file and makes
 * the undo state. When whole tracks come or go, the mixer is given the project again as well.
 */
#include "edit/vip_range.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "edit/objects.h"
#include "model/base/pools.h"
#include "model/project/fixup.h"
#include "model/project/mix.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/project/reserved_projekts.h"
#include "model/project/undo.h"
#include "model/project/viewsection.h"
#include "model/project/vipinsert.h"
#include "model/services/mixer.h"
#include "model/services/views.h"
#include "model/store/sample.h"
#include "platform/ui/messages.h"
#include "res/text.h"
#include "shell/document.h"

namespace {

bool IsVip(const ProjektInfo* p) { return p && p->pi_Kind == PROJEKT_VIRTUAL; }

// Returns 0 so that a caller can show the message and fail in one statement.
int Refuse(int id) {
  MessageBoxId(id, MB_OK);
  return 0;
}

// The selected tracks, limited to the project's.
struct Selection {
  int first, last;
  int Count() const { return last - first + 1; }
};

// With 4 tracks, a range of 2 to 9 becomes 2 to 3. A range of 5 to 6 becomes first 5, last 4, so
// Count is 0 and loops over it do not run.
Selection SelectedTracks(ProjektInfo* p) {
  const int n = TrackCount(p);
  Selection s{std::max(0, p->pi_RangeInfo.ri_StartChannel), std::min(p->pi_RangeInfo.ri_EndChannel, n - 1)};
  if (s.last < s.first) s.last = s.first - 1;
  return s;
}

bool AllSelected(ProjektInfo* p) {
  const Selection s = SelectedTracks(p);
  return s.first == 0 && s.last == TrackCount(p) - 1;
}

// A copy of a track's mixer settings never shares the buffers or the plug-in
// chain of its original; the mixer sets them up again.
void CopyMix(const SampleInfo* from, SampleInfo* to) {
  to->si_Mix = from->si_Mix;
  to->si_Mix.mt_Echo.echo_Buffer = nullptr;
  to->si_Mix.mt_Echo.echo_BufferBytes = 0;
  to->si_Mix.mt_Dynamics.dyn_DistTable = nullptr;
  to->si_Mix.mt_PlugInChain = nullptr;
}

// The index is the place the track will have; place 0 has no predecessor. The count is kept by
// hand here and in Unlink, so tracks must enter and leave the list through these two.
void Link(ProjektInfo* p, SampleInfo* t, int index) {
  SampleInfo* pred = index > 0 ? GetTrack(p, index - 1) : nullptr;
  InsertNode(&p->pi_Tracks.list, t, pred);
  p->pi_Tracks.count++;
}

void Unlink(ProjektInfo* p, SampleInfo* t) {
  RemoveNode(t);
  p->pi_Tracks.count--;
}

// Labels follow the position in the list, so this runs after tracks were linked or unlinked.
void Relabel(ProjektInfo* p) {
  int i = 0;
  for (auto* t = GetTrack(p, 0); t; t = NextEntry(t), ++i) SetTrackLabel(t, i);
}

// The end is one past the last visible track.
void ShowAllTracks(ProjektInfo* p) {
  for (int d = 0; d < kDisplays; ++d) {
    p->pi_VisibleStartChannels[d] = 0;
    p->pi_VisibleEndChannels[d] = TrackCount(p);
  }
}

// Callers ask this before they add tracks: a view that showed all of them is widened afterwards, a
// narrower one is left as it is.
bool ShowsAllTracks(ProjektInfo* p, int count) {
  const int d = std::clamp(p->pi_ActiveDisplay, 0, kDisplays - 1);
  return p->pi_VisibleStartChannels[d] == 0 && p->pi_VisibleEndChannels[d] >= count;
}

void TakeSections(SampleInfo* from, SampleInfo* to) {
  if (!from || !to) return;
  for (int d = 0; d < kDisplays; ++d) to->si_Sections[d] = from->si_Sections[d];
}

// Call this once tracks, range and size are final, since the file is written and the undo state
// made here.
void Finish(ProjektInfo* p) {
  RegroupNewObjects(p);
  RedrawProjekt(p);
  p->pi_Changes++;
  UpdateHDProjektFile(p);
  CreateUndoProjekt(p);
}

// A new track for the VIP at index, its file name from base and number.
SampleInfo* NewTrack(ProjektInfo* p, int index, const std::string& base, int number) {
  // The first track is the template for format and view sections, so a VIP without tracks gets no
  // new one. The new track is linked, but the labels behind it are stale until Relabel.
  SampleInfo* first = GetTrack(p, 0);
  if (!first) return nullptr;
  SampleInfo* t = CreateTrackSample(p, first, index);
  if (!t) return nullptr;
  t->si_FileText = MakeTrackFileName(base, number, t->si_Flags, 0);
  TakeSections(first, t);
  Link(p, t, index);
  return t;
}

std::string BaseName(const ProjektInfo* p) {
  // Only the last extension goes: "a.b.vip" gives "a.b". The directory is added afterwards, so a
  // dot in a folder name does no harm.
  std::string name = p->pi_Name;
  if (const auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  return p->pi_Directory + name;
}

// A project holds at most kMaxTracks tracks: more are refused before any is made.
bool RoomForTracks(ProjektInfo* p, int more) {
  if (TrackCount(p) + more <= kMaxTracks) return true;
  MessageBoxText(FillText("A project holds at most %d tracks.", {kMaxTracks}));
  return false;
}

// Takes back the tracks of an insertion that failed halfway. Each one leaves the list before it is
// deleted, so the list never points to a freed track.
void RemoveTracks(ProjektInfo* p, const std::vector<SampleInfo*>& made) {
  for (SampleInfo* t : made) {
    Unlink(p, t);
    FreeTrackMixBuffers(t);
    DeleteOneSample(p, t);
  }
  Relabel(p);
}

}  // namespace

// Makes a one-channel-count sample shaped like the template but does not link it; that is left to
// the caller.
SampleInfo* CreateTrackSample(ProjektInfo* p, SampleInfo* templ, int index) {
  if (!p || !templ) return nullptr;
  std::string path;
  MakeSampleFileName(p->pi_Directory, p->pi_Name, index, path, templ->si_Flags, TrackCount(p) + 1, "");
  // The template's length is divided by its channels, so 2000 in 2 channels gives 1000; a channel
  // count of 0 is taken as 1.
  SampleInfo* t = CreateSampleOf(templ->si_Length / std::max(templ->si_Channels, 1), templ->si_Bits,
                                 templ->si_Flags, path, 1);
  if (!t) return nullptr;
  t->si_Rate = p->pi_Rate;
  t->si_TrackSerial = NewTrackSerial();
  ResetTrackMix(&t->si_Mix, t->si_Flags, index);
  // Comes after the reset, which could otherwise overwrite the flag.
  t->si_Mix.mt_Flags |= MT_AUDIBLE;
  SetTrackLabel(t, index);
  return t;
}

void NormalizeVipTracks(ProjektInfo* vip) {
  if (!IsVip(vip)) return;
  SampleInfo* first = GetTrack(vip, 0);
  if (!first) return;
  if (first->si_Channels == 1) {
    // One-channel tracks stand in left and right pairs. If 3 of 4 tracks remain after a delete, a
    // fourth is appended to complete the last pair; if it cannot be made, the count stays odd and
    // the rest still runs.
    if (TrackCount(vip) % 2) {
      if (SampleInfo* t = CreateTrackSample(vip, first, TrackCount(vip))) {
        TakeSections(first, t);
        t->si_FileText = MakeTrackFileName(BaseName(vip), TrackCount(vip) + 1, t->si_Flags, 0);
        Link(vip, t, TrackCount(vip));
      }
    }
    int i = 0;
    // The side follows from the position alone, even left and odd right, so a track that moved by
    // one place changes sides.
    for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t), ++i) {
      if (i % 2 == 0)
        t->si_Flags = (t->si_Flags | MEM_LEFT) & ~MEM_RIGHT;
      else
        t->si_Flags = (t->si_Flags | MEM_RIGHT) & ~MEM_LEFT;
    }
  }
  Relabel(vip);
  // Two passes, as one solo track anywhere mutes all that are not solo: with solo on track 2 of 0
  // to 3, tracks 0, 1 and 3 are muted. With no solo the second pass clears every such mute.
  bool solo = false;
  for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t)) solo = solo || (t->si_TrackFlags & TRK_SOLO);
  for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t)) {
    if (solo && !(t->si_TrackFlags & TRK_SOLO))
      t->si_TrackFlags |= TRK_SOLOMUTED;
    else
      t->si_TrackFlags &= ~TRK_SOLOMUTED;
  }
}

int CopyVipRangeToClip(ProjektInfo* vip, int wholeTracks) {
  if (!IsVip(vip)) return 0;
  const int32_t from = wholeTracks ? 0 : vip->pi_RangeInfo.ri_Left;
  const int32_t to = wholeTracks ? vip->pi_Size : vip->pi_RangeInfo.ri_Right;
  // The clip cannot be the source of its own copy.
  if (vip == GetClipProjekt(PROJEKT_VIRTUAL)) return Refuse(61244);
  const Selection sel = SelectedTracks(vip);
  ProjektInfo* clip = NewClipProjekt(vip, to - from, 1);
  if (!clip) return Refuse(61268);
  SampleInfo* c = GetTrack(clip, 0);
  // Stops when either side runs out of tracks, so a clip with fewer tracks gets the first of the
  // selected ones.
  for (int i = 0; i < sel.Count() && c; ++i, c = NextEntry(c)) {
    SampleInfo* t = GetTrack(vip, sel.first + i);
    if (!t) break;
    CopyTrackObjects(t, c, from, to);
    CopyMix(t, c);
  }
  // Follows the loop, because CopyMix leaves the effect buffers and the plug-in chain empty.
  InitProjektMixEffects(clip);
  clip->pi_Size = to - from;
  CopyRangesInSpan(vip, clip, from, to);
  CopyCursorsInSpan(vip, clip, from, to);
  // Positions are tracks of the VIP from the first selected one on, and of the clip from 0; the
  // smaller count keeps the copy within the clip.
  CopyAutomationSpan(vip, clip, from, to, sel.first, 0, std::min(sel.Count(), TrackCount(clip)));
  clip->pi_RangeInfo.ri_Left = clip->pi_RangeInfo.ri_Right = 0;
  ResetViewSections(clip);
  UpdateHDProjektFile(clip);
  ActivateProjektWindow(vip);
  return 1;
}

int DeleteVipRange(ProjektInfo* vip, int tracks, int closeGap) {
  if (!IsVip(vip)) return 0;
  // At least one track has to remain; NewTrack also needs one as its template.
  if (tracks && AllSelected(vip)) return Refuse(338);
  const Selection sel = SelectedTracks(vip);
  const int32_t left = vip->pi_RangeInfo.ri_Left, right = vip->pi_RangeInfo.ri_Right;
  if (tracks) {
    // Backwards, so that removing a track does not shift the indices still to come.
    for (int i = sel.last; i >= sel.first; --i) {
      SampleInfo* t = GetTrack(vip, i);
      if (!t) continue;
      Unlink(vip, t);
      FreeTrackMixBuffers(t);
      DeleteOneSample(vip, t);
    }
    Relabel(vip);
    ShowAllTracks(vip);
  } else {
    for (int i = sel.first; i <= sel.last; ++i) {
      CutTrackObjects(vip, GetTrack(vip, i), left, right, closeGap);
      CutTrackAutomation(GetTrack(vip, i), left, right, closeGap);
    }
    // With the gap closed both edges meet at left, so one crossfade is enough; an open gap has a
    // second edge at right.
    AutoCrossfadeSelectedTracks(vip, left);
    if (!closeGap) AutoCrossfadeSelectedTracks(vip, right);
  }
  NormalizeVipTracks(vip);
  if (!tracks && closeGap) {
    vip->pi_RangeInfo.ri_Right = left;
    // The VIP gets shorter only if every track was cut, as the others still have their full
    // length. With size 1000 and a range of 200 to 500 the new size is 700.
    if (sel.first == 0 && sel.last == TrackCount(vip) - 1) {
      const int32_t old = vip->pi_Size;
      vip->pi_Size = old - (right - left);
      // The curves were cut with each track's objects.
      AdjustPositionsAfterEdit(vip, old, left, right, EDITKIND_REMOVE, 0, 0);
    }
  }
  Finish(vip);
  if (tracks) SetMixerProjekt(vip);
  return 1;
}

int CutVipRangeToClip(ProjektInfo* vip, int tracks, int closeGap) {
  if (!IsVip(vip)) return 0;
  // DeleteVipRange refuses this too, but only after the copy would have replaced the clip.
  if (tracks && AllSelected(vip)) return Refuse(338);
  // Nothing is deleted unless the copy succeeded.
  if (CopyVipRangeToClip(vip, tracks)) DeleteVipRange(vip, tracks, closeGap);
  return 1;
}

// Three ways to paste: as new tracks before the first selected one, into a gap opened at the start
// of the range, or over what lies there.
int PasteVipClip(ProjektInfo* vip, int tracks, int insert) {
  if (!IsVip(vip)) return 0;
  ProjektInfo* clip = GetClipProjekt(PROJEKT_VIRTUAL);
  if (!clip) return Refuse(61268);
  if (vip == clip) return Refuse(61246);
  const int32_t L = clip->pi_Size;
  if (L <= 0) return Refuse(61269);
  const int32_t s = vip->pi_RangeInfo.ri_Left;
  // Added in 64 bits, since the sum may not fit the 32-bit size: 2,000,000,000 plus 200,000,000 is
  // above the limit of 2,147,483,647.
  if (!tracks && insert && int64_t{vip->pi_Size} + L > INT32_MAX) return Refuse(183);
  const Selection sel = SelectedTracks(vip);
  const int oldCount = TrackCount(vip);
  const bool showedAll = ShowsAllTracks(vip, oldCount);
  std::vector<SampleInfo*> made;
  if (tracks && !RoomForTracks(vip, TrackCount(clip))) return 0;
  if (tracks) {
    const std::string base = BaseName(vip) + "C";
    for (int i = 0; i < TrackCount(clip); ++i) {
      SampleInfo* t = NewTrack(vip, sel.first + i, base, sel.first + i + 1);
      if (!t) {
        RemoveTracks(vip, made);
        return 0;
      }
      made.push_back(t);
    }
    Relabel(vip);
  }
  MakeGroupsUnique(clip);
  const int32_t oldSize = vip->pi_Size;
  SampleInfo* c = GetTrack(clip, 0);
  for (int i = 0; c; ++i, c = NextEntry(c)) {
    // The clip's track count decides how many tracks are filled, not the selection. Without new
    // tracks, a clip of 3 pasted at index 2 of 4 fills tracks 2 and 3, and its last track is
    // dropped.
    SampleInfo* t = GetTrack(vip, sel.first + i);
    if (!t) break;
    if (tracks) {
      CopyTrackObjects(c, t, 0, INT32_MAX);
      CopyMix(c, t);
    } else if (insert) {
      InsertTrackObjectGap(vip, t, s, s + L);
      InsertTrackObjects(c, t, s, s + L);
      // The track's own points move before the clip's are added, or the new points would be
      // shifted as well.
      ShiftTrackAutomation(t, s, s + L, AutomationEdit::Insert);
      InsertTrackAutomation(t, c, s);
      AutoCrossfadeAt(vip, t, s);
      AutoCrossfadeAt(vip, t, s + L);
    } else {
      // The span is cleared without closing the gap, so later objects keep their positions.
      CutTrackObjects(vip, t, s, s + L, 0);
      InsertTrackObjects(c, t, s, s + L);
      // The track's own points inside the span stay beside the clip's.
      InsertTrackAutomation(t, c, s);
      AutoCrossfadeAt(vip, t, s);
      AutoCrossfadeAt(vip, t, s + L);
    }
  }
  if (!tracks) {
    vip->pi_RangeInfo.ri_Left = s;
    vip->pi_RangeInfo.ri_Right = s + L;
    if (insert && AllSelected(vip)) {
      vip->pi_Size = oldSize + L;
      AdjustPositionsAfterEdit(vip, oldSize, s, s + L, EDITKIND_INSERT, 0, 0);
      // Set again in case the adjustment moved the range along with the other positions.
      vip->pi_RangeInfo.ri_Left = s;
      vip->pi_RangeInfo.ri_Right = s + L;
    }
    // Grows the VIP if the clip reaches past its end, and never shortens it.
    vip->pi_Size = std::max(vip->pi_Size, GetLastObjectEnd(vip));
  } else {
    InitProjektMixEffects(vip);
    CopyAutomationSpan(clip, vip, 0, L, 0, sel.first, TrackCount(clip));
    if (showedAll) ShowAllTracks(vip);
    vip->pi_Size = std::max(vip->pi_Size, GetLastObjectEnd(vip));
    SetMixerProjekt(vip);
  }
  NormalizeVipTracks(vip);
  Finish(vip);
  return 1;
}

// Appending adds one two-channel track or a pair of one-channel tracks at the end, and ignores
// copy. Otherwise as many tracks as are selected go in right behind the selection: tracks 1 and 2
// get new ones at 3 and 4.
int InsertVipTracks(ProjektInfo* vip, int copy, int append) {
  if (!IsVip(vip)) return 0;
  SampleInfo* first = GetTrack(vip, 0);
  if (!first) return 0;
  const Selection sel = SelectedTracks(vip);
  const int oldCount = TrackCount(vip);
  const bool showedAll = ShowsAllTracks(vip, oldCount);
  std::vector<SampleInfo*> made;
  if (!RoomForTracks(vip, append ? (first->si_Channels == 2 ? 1 : 2) : sel.Count())) return 0;
  if (append) {
    const int n = first->si_Channels == 2 ? 1 : 2;
    for (int i = 0; i < n; ++i) {
      const int index = TrackCount(vip);
      SampleInfo* t = NewTrack(vip, index, BaseName(vip), index + 1);
      if (!t) {
        RemoveTracks(vip, made);
        return 0;
      }
      made.push_back(t);
    }
  } else {
    const std::string base = BaseName(vip) + "C";
    for (int i = 0; i < sel.Count(); ++i) {
      const int index = sel.last + 1 + i;
      SampleInfo* t = NewTrack(vip, index, base, index + 1);
      if (!t) {
        RemoveTracks(vip, made);
        return 0;
      }
      made.push_back(t);
    }
  }
  Relabel(vip);
  if (copy && !append) {
    // The new tracks lie behind the selection, so the sources still have their old indices, and
    // made holds one target for each of them.
    for (int i = 0; i < sel.Count(); ++i) CopyTrackObjects(GetTrack(vip, sel.first + i), made[i], 0, vip->pi_Size);
    CopyAutomationSpan(vip, vip, 0, vip->pi_Size, sel.first, sel.last + 1, sel.Count());
    vip->pi_Size = std::max(vip->pi_Size, GetLastObjectEnd(vip));
  }
  if (showedAll) ShowAllTracks(vip);
  NormalizeVipTracks(vip);
  SetMixerProjekt(vip);
  Finish(vip);
  return 1;
}
