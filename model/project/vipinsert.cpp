/*
 * Places one section of the active physical project on consecutive VIP tracks, as objects that
 * share position, end and group. The checks that refuse with a message come before the VIP is
 * touched; after them the rate is set, the objects are linked track by track, and the time line
 * grows once at the end. Group numbers are not stored centrally: they are found by scanning the
 * objects of the open VIPs.
 */
#include "model/project/vipinsert.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "model/project/fixup.h"
#include "model/services/views.h"
#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "platform/ui/messages.h"

namespace {

// Links the object before the first object of the track that starts at or
// after its position, so that objects already there stay behind it.
void InsertBeforeEqualPositions(PlayListEntry* object, SampleInfo* track) {
  // Relies on the list being ordered by start. With objects at 0, 100 and 100, a new one at 100
  // stops at the first 100 and goes in after the object at 0; pred stays null when nothing starts
  // earlier.
  PlayListEntry* pred = nullptr;
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects.list); o; o = NextEntry(o)) {
    if (o->ple_Position >= object->ple_Position) break;
    pred = o;
  }
  InsertNode(&track->si_Objects.list, object, pred);
  // The count is kept apart from the links, so it has to be raised with the insertion.
  track->si_Objects.count++;
}

// The VIP plays every object's samples at its own rate and converts none: when
// an insertion changes that rate, the objects already there of another rate
// change speed and pitch. Named once, here, with the way to put them right.
void TellObjectsOfAnotherRate(ProjektInfo* vip, int32_t oldRate) {
  const int32_t rate = vip->pi_Rate;
  if (rate == oldRate) return;
  // Each source project is listed once, however many objects play it; objects without a project
  // are passed over.
  std::vector<const ProjektInfo*> sources;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
      const ProjektInfo* s = o->ple_Projekt;
      if (s && s->pi_Rate != rate && std::find(sources.begin(), sources.end(), s) == sources.end())
        sources.push_back(s);
    }
  if (sources.empty()) return;
  std::string list;
  for (const ProjektInfo* s : sources)
    list += "\n" + s->pi_Name + " (" + std::to_string(s->pi_Rate) + " Hz)";
  MessageBoxText("The virtual project " + vip->pi_Name + " now plays at " + std::to_string(rate) +
                 " Hz, the rate of the project inserted. The objects of these projects were made at "
                 "another rate and now play at the wrong speed and pitch:" +
                 list + "\nTo hear them right, convert each of these projects to " + std::to_string(rate) +
                 " Hz with Effects > Change Sample Rate... and insert it again.");
}

}  // namespace

int32_t GetLastObjectEnd(ProjektInfo* vip) {
  // Every object is looked at, because the order is by start: a long early object can end after a
  // later short one.
  int32_t end = 0;
  if (!vip) return 0;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      end = std::max(end, o->ple_EndPosition);
  return end;
}

GroupNumbers::GroupNumbers(const ProjektInfo* except) {
  // 0 means no group, so it must never be handed out.
  used_.set(0);
  if (!TheSampleBase) return;
  for (auto* v = FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list); v; v = NextEntry(v)) {
    if (v == except) continue;
    for (auto* t = FirstEntry<SampleInfo>(&v->pi_Tracks.list); t; t = NextEntry(t))
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
        // The group field can hold up to 65535, and bitset::set throws beyond its size, so larger
        // numbers are skipped here.
        if (o->ple_Group < kGroupNumberLimit) used_.set(o->ple_Group);
        if (o->ple_PrevGroup < kGroupNumberLimit) used_.set(o->ple_PrevGroup);
      }
  }
}

bool GroupNumbers::Used(int number) const {
  // The range tests must come first, since test() throws outside the set. Numbers outside the
  // range count as used.
  return number <= 0 || number >= kGroupNumberLimit || used_.test(static_cast<size_t>(number));
}

int GroupNumbers::NextFreeGroupNumber() {
  // With 1 and 2 in use the first call returns 3 and leaves the counter at 4, so the next search
  // starts there and no number is given twice.
  for (; counter_ < kGroupNumberLimit; ++counter_) {
    if (used_.test(static_cast<size_t>(counter_))) continue;
    used_.set(static_cast<size_t>(counter_));
    return counter_++;
  }
  return 0;
}

// Scans afresh on each call and reserves nothing: until an object carries the number, a second
// call returns the same one.
int GetFreeGroupNumber() { return GroupNumbers().NextFreeGroupNumber(); }

void RenumberGroupsBeyondLimit(ProjektInfo* vip) {
  if (!vip) return;
  std::map<int, uint16_t> given;
  GroupNumbers numbers;
  auto renumber = [&](uint16_t& g) {
    if (g < kGroupNumberLimit) return;
    // The first sight of an old number draws a new one and later sights reuse it, so objects
    // sharing 60001 stay together. A 0 drawn when none is left is remembered likewise.
    auto [at, fresh] = given.try_emplace(g, 0);
    if (fresh) at->second = static_cast<uint16_t>(numbers.NextFreeGroupNumber());
    g = at->second;
  };
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
      renumber(o->ple_Group);
      renumber(o->ple_PrevGroup);
    }
}

bool IsStereoVIP(ProjektInfo* vip) {
  if (!vip || vip->pi_Kind != PROJEKT_VIRTUAL || TrackCount(vip) != 2) return false;
  return GetTrack(vip, 0)->si_Channels == 2;
}

PlayListEntry* InsertProjektObjects(ProjektInfo* vip, int32_t position, int firstTrack,
                                    uint32_t foreColour, uint32_t backColour, int locked,
                                    const char* name) {
  if (!vip || vip->pi_Kind != PROJEKT_VIRTUAL) {
    MessageBoxId(61390, MB_OK);
    return nullptr;
  }
  ProjektInfo* source = TheSampleBase ? TheSampleBase->sb_ActivePhysProjekt : nullptr;
  if (!source || source->pi_Kind != PROJEKT_PHYSICAL) {
    MessageBoxId(61236, MB_OK);
    return nullptr;
  }
  // The section every object plays.
  int32_t start, end, low, high;
  char section[kPleNameSize] = {};
  if (PlayListEntry* r = source->pi_CurrentRange) {
    start = r->ple_StartSample;
    end = r->ple_EndSample;
    low = r->ple_LevelLow / 2;
    high = r->ple_LevelHigh / 2;
    // Copying one byte less than the zeroed buffer holds keeps the name terminated.
    std::memcpy(section, r->ple_Name, sizeof section - 1);
  } else {
    start = std::min(source->pi_RangeInfo.ri_Left, source->pi_RangeInfo.ri_Right);
    end = std::max(source->pi_RangeInfo.ri_Left, source->pi_RangeInfo.ri_Right);
    low = source->pi_RangeInfo.ri_Lower / 2;
    high = source->pi_RangeInfo.ri_Upper / 2;
    // The name argument counts only without a current range entry; null or empty falls back to the
    // project's name.
    const char* text = name && *name ? name : source->pi_Name.c_str();
    std::strncpy(section, text, sizeof section - 1);
  }
  position = std::max(position, 0);
  // Start is clamped first because it is the lower bound for end. In a source of 1000 samples,
  // 1200 to 1500 becomes the empty section 1000 to 1000.
  start = std::clamp(start, 0, source->pi_Size);
  end = std::clamp(end, start, source->pi_Size);
  // Computed in 64 bits so that neither this sum nor the growth by 5/4 can overflow before the
  // test.
  const int64_t objectEnd = int64_t{position} + (end - start);
  // The grown time line must stay a position too.
  if (objectEnd * 5 / 4 > INT32_MAX) {
    MessageBoxText("The project does not fit into the virtual project at this position.");
    return nullptr;
  }

  // Must be read before the rate is set, as the message at the end compares the two.
  const int32_t oldRate = vip->pi_Rate;
  SetProjektRate(vip, source->pi_Rate);
  const int sourceTracks = TrackCount(source);
  // A single object needs no group; several tracks share one number.
  const int group = sourceTracks == 1 ? 0 : GetFreeGroupNumber();
  // The setting is in milliseconds: 20 at 44100 Hz gives 882 samples.
  const int32_t fade = static_cast<int32_t>(std::clamp<int64_t>(
      int64_t{vip->pi_Rate} * TheSettings.CrossFadeTime / 1000, 0, INT32_MAX));
  PlayListEntry* last = nullptr;
  bool grows = false;
  int n = 0;
  for (auto* s = FirstEntry<SampleInfo>(&source->pi_Tracks.list); s; s = NextEntry(s), ++n) {
    SampleInfo* target = GetTrack(vip, firstTrack + n);
    // Source tracks that find no VIP track are left out; the objects already made stay.
    if (firstTrack + n < 0 || !target) break;
    PlayListEntry* o = CreatePlayListEntry("INTERN", __LINE__);
    if (!o) break;
    o->ple_StartSample = start;
    o->ple_EndSample = end;
    o->ple_LevelLow = low;
    o->ple_LevelHigh = high;
    std::memcpy(o->ple_Name, section, sizeof o->ple_Name);
    o->ple_ForeColor = foreColour;
    o->ple_BackColor = backColour;
    o->ple_Flags = locked ? PLE_LOCKED : 0;
    o->ple_Hotspot = 0;
    o->ple_Position = position;
    o->ple_EndPosition = static_cast<int32_t>(objectEnd);
    o->ple_Projekt = source;
    o->ple_Group = static_cast<uint16_t>(group);
    o->ple_PrevGroup = 0;
    if (vip->pi_AutoCrossfade) {
      o->ple_FadeIn = o->ple_FadeOut = fade;
      o->ple_FadeInCurve = static_cast<int8_t>(TheSettings.CrossFadeLinLogIn);
      o->ple_FadeOutCurve = static_cast<int8_t>(TheSettings.CrossFadeLinLogOut);
      o->ple_Flags |= PLE_CROSSFADE;
      o->ple_FadeCurveState = 0;
    }
    o->ple_Sample = LockSample(s);
    InsertBeforeEqualPositions(o, target);
    // Only noted here, so that the time line grows once after all tracks.
    if (objectEnd > vip->pi_Size) grows = true;
    last = o;
  }
  if (grows) {
    const int32_t oldSize = vip->pi_Size;
    // An end of 1000 in a VIP of 800 samples gives a size of 1250.
    vip->pi_Size = static_cast<int32_t>(objectEnd * 5 / 4);
    AdjustPositionsAfterEdit(vip, oldSize, oldSize, vip->pi_Size, EDITKIND_INSERT, 0, 0);
  }
  RedrawProjekt(vip);
  vip->pi_Changes++;
  TellObjectsOfAnotherRate(vip, oldRate);
  return last;
}

PlayListEntry* InsertProjektAtRangeStart(ProjektInfo* vip) {
  if (!vip) return nullptr;
  // The selection may have been drawn from right to left, so the smaller edge is its start.
  PlayListEntry* last = InsertProjektObjects(vip, std::min(vip->pi_RangeInfo.ri_Left, vip->pi_RangeInfo.ri_Right), 0,
                                             0xC0C0C0, 0, 0, "");
  if (last) RedrawProjekt(vip);
  return last;
}
