/*
 * Lets the user swap the material of a selected VIP object for another recorded take, a take being
 * a range in some project's range list. The manager remembers the object as it was, lists the
 * takes that pass the filters, and Replace points the object and its stereo partner at the chosen
 * one. Replacements act on the VIP at once; Ok then records a single undo step, while Cancel
 * writes the remembered state back. Statistic lays the listed takes out in a new VIP. Two further
 * commands move objects to their original position or make the current position the original one.
 */
#include "edit/take_manager.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "edit/objects.h"
#include "edit/services/take_info.h"
#include "edit/services/vip_editors.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/undo.h"
#include "model/project/viewsection.h"
#include "model/project/vipinsert.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "platform/ui/messages.h"
#include "res/text.h"
#include "shell/playback.h"
#include "view/formats.h"
#include "view/redraw.h"
#include "view/services/play.h"

namespace {

// Shared by all managers, so widths set in one dialog are still there in the next, until a state
// reset.
int g_columnWidths[4] = {100, 100, 100, 200};
void ResetTakeManager() {
  const int widths[4] = {100, 100, 100, 200};
  std::copy(widths, widths + 4, g_columnWidths);
}
const bool kRegistered = RegisterStateReset(&ResetTakeManager);

bool IsVip(const ProjektInfo* p) { return p && p->pi_Kind == PROJEKT_VIRTUAL; }

int TrackIndexIn(ProjektInfo* p, const SampleInfo* track) {
  int i = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t), ++i)
    if (t == track) return i;
  return -1;
}

int64_t TakeLength(const PlayListEntry* take) {
  return static_cast<int64_t>(take->ple_EndSample) - take->ple_StartSample;
}

// Folds ASCII letters alone; other bytes, such as those of accented letters, pass unchanged and
// sort by their byte value.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The C library's standard form of a local time, without its line end.
std::string RecordedText(int32_t seconds) {
  const time_t t = seconds;
  struct tm local {};
  if (!localtime_r(&t, &local)) return std::string();
  char text[64];
  if (!asctime_r(&local, text)) return std::string();
  std::string s = text;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

SampleInfo* TrackOf(ProjektInfo* vip, const PlayListEntry* object) {
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (o == object) return t;
  return nullptr;
}

// A name that starts with "take" in either case follows the new take, cut to the size of the
// field; another name, such as "Solo", is kept. The length test comes first so that the view of
// four characters stays within the text.
void NameFromTake(PlayListEntry* o, const PlayListEntry* take) {
  if (std::strlen(o->ple_Name) >= 4 && EqualNoCase(std::string_view(o->ple_Name, 4), "take"))
    std::snprintf(o->ple_Name, sizeof o->ple_Name, "%s", take->ple_Name);
}

// Whether row a's key is greater than b's under the sort bit.
bool Greater(uint32_t sort, const TakeManager::Row& a, const TakeManager::Row& b) {
  // Time and position are compared as numbers from the take, since their column texts would not
  // sort in order: a recorded text begins with the weekday.
  switch (sort) {
    case kTakeSortTime: return a.take->ple_TakeTime > b.take->ple_TakeTime;
    case kTakeSortPosition: return a.take->ple_OrgPosition > b.take->ple_OrgPosition;
    case kTakeSortFile: return Upper(a.columns[2]) > Upper(b.columns[2]);
    default: return Upper(a.columns[0]) > Upper(b.columns[0]);
  }
}

}  // namespace

// A take carries the number of its first track, so the object on the second track of a two-track
// project must be one higher: a take from track 4 matches 4 on the first track and 5 on the
// second. An original track of -1 means unknown and matches nothing.
int SameOriginalTrack(const PlayListEntry* o, const PlayListEntry* take) {
  if (o->ple_OrgTrack == -1 || take->ple_OrgTrack == -1) return 0;
  ProjektInfo* p = o->ple_Projekt;
  const int tracks = p ? p->pi_Tracks.count : 1;
  const int index = p ? TrackIndexIn(p, o->ple_Sample) : 0;
  if (tracks == 1 || index == 0) return o->ple_OrgTrack == take->ple_OrgTrack;
  if (tracks == 2 && index == 1) return o->ple_OrgTrack == take->ple_OrgTrack + 1;
  return 0;
}

int TakeCoversObject(const PlayListEntry* o, const PlayListEntry* take) {
  // Both ends are inclusive: a take from 1000 with length 500 covers an object from 1200 to 1500,
  // but not one ending at 1501.
  return take->ple_OrgPosition <= o->ple_Position && take->ple_OrgPosition + TakeLength(take) >= o->ple_EndPosition;
}

// Finds the other half of a stereo pair: same group and source project, same position and same
// sample range. Because it compares the object's present values, callers must look the partner up
// before they change the object. Both projects need exactly two tracks, otherwise there is no pair
// to keep together.
PlayListEntry* FindGroupPartner(ProjektInfo* vip, PlayListEntry* object, ProjektInfo* projekt) {
  ProjektInfo* source = object->ple_Projekt;
  if (!vip || !source || !projekt || source->pi_Tracks.count != 2 || projekt->pi_Tracks.count != 2 ||
      !object->ple_Group)
    return nullptr;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (o != object && o->ple_Group == object->ple_Group && o->ple_Projekt == source &&
          o->ple_Position == object->ple_Position && o->ple_StartSample == object->ple_StartSample &&
          o->ple_EndSample == object->ple_EndSample)
        return o;
  return nullptr;
}

// Between two-track projects the side is kept, so a second track maps to the second track; in
// other cases the first track is taken. A track not found in its old project gives null.
SampleInfo* FindCorrespondingTrack(ProjektInfo* newP, ProjektInfo* oldP, SampleInfo* oldTrack) {
  if (!newP) return nullptr;
  if (oldP && newP->pi_Tracks.count == 2 && oldP->pi_Tracks.count == 2) {
    const int index = TrackIndexIn(oldP, oldTrack);
    return index < 0 ? nullptr : GetTrack(newP, index);
  }
  return GetTrack(newP, 0);
}

// Picks the first selected object, tracks in order. Without a VIP or a selection it returns early
// and leaves the global flags as they are, but savedFlags_ is set on those paths too, which the
// destructor needs.
TakeManager::TakeManager(ProjektInfo* vip)
    : vip_(vip), options_(TheSettings.ObjectReplaceFlags), savedFlags_(TheSettings.Flags) {
  if (!IsVip(vip)) return;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t && !object_; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (o->ple_Flags & PLE_SELECTED) {
        object_ = o;
        track_ = t;
        break;
      }
  if (!object_) return;
  // The state Cancel goes back to, so it has to be taken before Replace can run.
  copy_ = *object_;
  partner_ = FindGroupPartner(vip, object_, object_->ple_Projekt);
  if (partner_) std::memcpy(partnerName_, partner_->ple_Name, sizeof partnerName_);
  TheSettings.Flags &= ~FLAGS_VIP_RECORD_MODES;
}

// Writes the whole flag word back, so changes made to other flags while the manager lived are lost
// with it.
TakeManager::~TakeManager() { TheSettings.Flags = savedFlags_; }

std::string TakeManager::ColumnTitle(int column) const {
  static const char* const kTitles[4] = {"Name", "Position", "File", "Recorded"};
  // Column n belongs to sort bit 1 << n. Unlike the width functions this one does not mask the
  // column, so it must be 0 to 3.
  const bool sorted = (options_ & kTakeSortBits) == (1u << column);
  return std::string(sorted ? "\xC2\xAB" : " ") + kTitles[column];
}

// The mask keeps the index inside the array; column 5 would use entry 1.
int TakeManager::ColumnWidth(int column) { return g_columnWidths[column & 3]; }
void TakeManager::SetColumnWidth(int column, int width) { g_columnWidths[column & 3] = width; }

// Rebuilds the rows from all projects in the sample base. The chosen take is not cleared, so it
// can be absent from the new rows, a case Replace checks.
void TakeManager::FillTakeList() {
  rows_.clear();
  if (!object_) return;
  const uint32_t sort = options_ & kTakeSortBits;
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p)) {
    if ((options_ & kTakeSameFile) && p != object_->ple_Projekt) continue;
    for (auto* r = FirstEntry<PlayListEntry>(&p->pi_Ranges.list); r; r = NextEntry(r)) {
      if ((options_ & kTakeSameTrack) && !SameOriginalTrack(object_, r)) continue;
      if ((options_ & kTakeMatchTime) && !TakeCoversObject(object_, r)) continue;
      // The mark is 1 for takes recorded at the same time and on the matching track as the
      // object's present material.
      Row row{r, p, (r->ple_TakeTime == object_->ple_TakeTime && SameOriginalTrack(object_, r)) ? 1 : 0, {}};
      row.columns[0] = r->ple_Name;
      row.columns[1] = FormatPosition(vip_, r->ple_OrgPosition, 0);
      row.columns[2] = p->pi_Name;
      if (r->ple_TakeTime != 0) row.columns[3] = RecordedText(r->ple_TakeTime);
      size_t at = rows_.size();
      if (sort) {
        // Insertion from the bottom: the new row goes below the last row that is not greater, so
        // equal keys keep the order in which they were found. With keys 10, 20, 20 another 20 goes
        // to index 3 and a 5 to index 0. Without a sort bit rows are simply appended.
        at = 0;
        for (size_t i = rows_.size(); i-- > 0;)
          if (!Greater(sort, rows_[i], row)) {
            at = i + 1;
            break;
          }
      }
      rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
    }
  }
}

// A row outside the list leaves the earlier choice standing.
void TakeManager::ChooseRow(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  chosen_ = rows_[row].take;
  SelectEntryRange(rows_[row].projekt, chosen_);
}

void TakeManager::SortByColumn(int column) {
  // The old sort bits are cleared first, so exactly one is set afterwards and the filter bits
  // survive.
  options_ = (options_ & ~kTakeSortBits) | (1u << (column & 3));
  FillTakeList();
}

void TakeManager::SetFilter(uint32_t bit, bool on) {
  options_ = on ? options_ | bit : options_ & ~bit;
  FillTakeList();
}

void TakeManager::Play() { EngineTogglePlay(vip_, 0); }

// Moves an object to another track and shifts the sample lock along with it, so that locks and
// references stay balanced. On the same track just the project changes and the lock stays; a null
// track leaves the object untouched.
void TakeManager::RePoint(PlayListEntry* o, ProjektInfo* to, SampleInfo* track) {
  if (!track || track == o->ple_Sample) {
    if (track) o->ple_Projekt = to;
    return;
  }
  UnLockSample(o->ple_Sample);
  o->ple_Sample = LockSample(track);
  o->ple_Projekt = to;
}

// Puts the chosen take under the object without moving it in the VIP. The refusals come before the
// first change, so a result of 0 means that nothing was altered. It can be called repeatedly
// before Ok or Cancel.
int TakeManager::Replace() {
  if (!object_) return 0;
  if (!chosen_) {
    MessageBoxText("No Selected Region!");
    return 0;
  }
  if (!TakeCoversObject(object_, chosen_)) {
    MessageBoxText("Selected Region does not match");
    return 0;
  }
  ProjektInfo* takeProjekt = nullptr;
  // The choice holds no project of its own, so it is looked up in the rows; a take that a filter
  // has since removed is not used.
  for (const Row& r : rows_)
    if (r.take == chosen_) takeProjekt = r.projekt;
  if (!takeProjekt) return 0;
  SampleInfo* newTrack = takeProjekt == object_->ple_Projekt
                             ? object_->ple_Sample
                             : FindCorrespondingTrack(takeProjekt, object_->ple_Projekt, object_->ple_Sample);
  // Interleaved stereo plays only on a stereo track, as every other placement
  // of an object insists.
  if (newTrack && (newTrack->si_Flags & MEM_STEREO) && !(track_->si_Flags & MEM_STEREO)) {
    MessageBoxId(61423, MB_OK);
    return 0;
  }
  // Must come before the object is changed, since the partner is recognised by having the same
  // sample range.
  PlayListEntry* partner = FindGroupPartner(vip_, object_, takeProjekt);
  // How far into the take the object begins. An object from 5000 to 8000 and a take with original
  // position 4000 and first sample 100 give d 1000, so the object now plays samples 1100 to 4100.
  // The cover test above keeps this range inside the take.
  const int64_t d = static_cast<int64_t>(object_->ple_Position) - chosen_->ple_OrgPosition;
  const int32_t start = static_cast<int32_t>(chosen_->ple_StartSample + d);
  const int32_t end = start + (object_->ple_EndPosition - object_->ple_Position);
  auto replace = [&](PlayListEntry* o) {
    o->ple_StartSample = start;
    o->ple_EndSample = end;
    // The new track is worked out from the object's old project and track, before RePoint
    // overwrites them; thus each half of a pair keeps its side.
    if (takeProjekt != o->ple_Projekt) RePoint(o, takeProjekt, FindCorrespondingTrack(takeProjekt, o->ple_Projekt, o->ple_Sample));
    NameFromTake(o, chosen_);
  };
  replace(object_);
  SelectEntryRange(takeProjekt, object_);
  RedrawTrack(vip_, track_);
  if (partner) {
    replace(partner);
    RedrawTrack(vip_, TrackOf(vip_, partner));
  }
  replaced_ = true;
  return 1;
}

// The filter and sort options are kept for the next manager here and not in Cancel.
void TakeManager::Ok() {
  TheSettings.ObjectReplaceFlags = options_;
  EngineStopPlay();
  // However many replacements were made, they count as one change and one undo step; without one
  // the VIP gets neither.
  if (replaced_) {
    vip_->pi_Changes++;
    CreateUndoProjekt(vip_);
    replaced_ = false;
  }
}

void TakeManager::Cancel() {
  if (!object_) return;
  // Looked up while the object still has its replaced range, which the partner shares; after the
  // lines below the two would no longer match.
  PlayListEntry* partner = FindGroupPartner(vip_, object_, copy_.ple_Projekt);
  object_->ple_StartSample = copy_.ple_StartSample;
  object_->ple_EndSample = copy_.ple_EndSample;
  std::memcpy(object_->ple_Name, copy_.ple_Name, sizeof copy_.ple_Name);
  // Position and end are not restored because Replace does not change them.
  if (object_->ple_Projekt != copy_.ple_Projekt) RePoint(object_, copy_.ple_Projekt, copy_.ple_Sample);
  RedrawTrack(vip_, track_);
  if (partner) {
    partner->ple_StartSample = copy_.ple_StartSample;
    partner->ple_EndSample = copy_.ple_EndSample;
    // The partner gets its own name back, not the object's.
    std::memcpy(partner->ple_Name, partner == partner_ ? partnerName_ : copy_.ple_Name, sizeof copy_.ple_Name);
    if (partner->ple_Projekt != copy_.ple_Projekt)
      RePoint(partner, copy_.ple_Projekt, FindCorrespondingTrack(copy_.ple_Projekt, partner->ple_Projekt, partner->ple_Sample));
    RedrawTrack(vip_, TrackOf(vip_, partner));
  }
  if (object_->ple_Projekt) SelectEntryRange(object_->ple_Projekt, object_);
  EngineStopPlay();
  replaced_ = false;
}

// Builds a VIP with the listed takes at their original positions. Gives null without an object or
// rows, with too many tracks, or when the project cannot be made.
ProjektInfo* TakeManager::Statistic(bool brief) {
  if (!object_ || rows_.empty()) return nullptr;
  // Counts the tracks as if no take shared any, so the limit applies to the brief form in the same
  // way.
  int64_t verbose = 0;
  for (const Row& r : rows_) verbose += r.projekt->pi_Tracks.count;
  if (verbose < 1 || verbose > kStatisticMaxTracks) return nullptr;
  // The first track of each take, and the tracks in all.
  std::vector<int> first;
  int k = 0;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (i > 0) {
      const Row& prev = rows_[i - 1];
      // The brief form reuses the tracks of the row above when that take ends at or before this
      // one's start. If it runs from 0 to 1000, a take at 1000 shares its tracks, while one at 900
      // gets new ones. Just neighbouring rows are compared, so the sort order shapes the layout.
      if (!brief || prev.take->ple_OrgPosition + TakeLength(prev.take) > rows_[i].take->ple_OrgPosition)
        k += prev.projekt->pi_Tracks.count;
    }
    first.push_back(k);
  }
  const int tracks = k + rows_.back().projekt->pi_Tracks.count;
  NewProjekt request{};
  request.np_Length = vip_->pi_Size;
  request.np_Bits = 16;
  request.np_Mode = MEM_RAM;
  request.np_Tracks = tracks;
  request.np_FirstRecordTrack = tracks;
  request.np_Name = "Statistic.VIP";
  request.np_Directory = TheSettings.VipDirectory;
  request.np_Kind = PROJEKT_VIRTUAL;
  request.np_Show = 1;
  // Until the first take inserted gives it its own, the rate of the VIP the
  // takes belong to.
  request.np_Rate = vip_->pi_Rate;
  request.np_VIPType = 9;
  ProjektInfo* statistic = MakeProjekt(&request);
  if (!statistic) return nullptr;
  statistic->pi_Displays = 1;
  statistic->pi_ActiveDisplay = 0;
  MarkActiveSection(statistic);
  ResetViewSections(statistic);
  for (size_t i = 0; i < rows_.size(); ++i) {
    PlayListEntry* take = rows_[i].take;
    // InsertProjektObjects is not told its source, so the active project and its selected range
    // are set before the call.
    TheSampleBase->sb_ActivePhysProjekt = rows_[i].projekt;
    SelectEntryRange(rows_[i].projekt, take);
    // The insert position has to fit 32 bits, so a negative original position lands at 0; the
    // unclamped value is still stored in the object below.
    const int32_t at = static_cast<int32_t>(std::clamp<int64_t>(take->ple_OrgPosition, 0, INT32_MAX));
    PlayListEntry* last = InsertProjektObjects(statistic, at, first[i], 0xC0C0C0, 0, 0, take->ple_Name);
    if (!last) continue;
    // A grouped object is the second half of a stereo take and gets the next track number, as
    // SameOriginalTrack expects. SetGroupTakeInfo below gives the group's first object the take's
    // own number.
    last->ple_OrgTrack = take->ple_OrgTrack + (last->ple_Group ? 1 : 0);
    last->ple_TakeTime = take->ple_TakeTime;
    last->ple_OrgPosition = take->ple_OrgPosition;
    if (last->ple_Group)
      SetGroupTakeInfo(statistic, last, take->ple_OrgTrack, take->ple_TakeTime, take->ple_OrgPosition);
  }
  CreateUndoProjekt(statistic);
  RedrawProjekt(statistic);
  return statistic;
}

// The manager outlives the dialog and the Ok or Cancel after it, so the record mode flags return
// last. A dialog that is not installed answers false and ends in Cancel.
void RunTakeManager(ProjektInfo* vip) {
  TakeManager manager(vip);
  if (!manager.Valid()) return;
  if (VipEditors().RunTakeManager(manager)) manager.Ok();
  else manager.Cancel();
}

void MoveObjectsToOriginalPosition(ProjektInfo* vip) {
  if (!IsVip(vip)) return;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t)) {
    // Collected first, because ResortObject may relink the list and would upset a walk still in
    // progress.
    std::vector<PlayListEntry*> chosen;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      // Without an original position, or one no 32-bit position can hold,
      // the object stays where it is.
      if ((o->ple_Flags & PLE_SELECTED) && o->ple_OrgTrack != -1 && o->ple_OrgPosition >= 0 &&
          o->ple_OrgPosition + (static_cast<int64_t>(o->ple_EndSample) - o->ple_StartSample) <= INT32_MAX)
        chosen.push_back(o);
    for (PlayListEntry* o : chosen) {
      o->ple_Position = static_cast<int32_t>(o->ple_OrgPosition);
      // The length comes from the sample range: original position 3000 with samples 200 to 700
      // gives 3000 to 3500. The object stays on its track.
      o->ple_EndPosition = o->ple_Position + (o->ple_EndSample - o->ple_StartSample);
      ResortObject(t, o);
    }
  }
  vip->pi_Changes++;
  RedrawProjekt(vip);
  CreateUndoProjekt(vip);
}

void SetObjectsOriginalPosition(ProjektInfo* vip) {
  if (!IsVip(vip)) return;
  int index = 0;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t), ++index)
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (o->ple_Flags & PLE_SELECTED) {
        // Position and track are set together, since an original track of -1 would keep
        // MoveObjectsToOriginalPosition from using the position. Tracks count from 0, and the take
        // time is left alone.
        o->ple_OrgPosition = o->ple_Position;
        o->ple_OrgTrack = index;
      }
  vip->pi_Changes++;
  CreateUndoProjekt(vip);
}
