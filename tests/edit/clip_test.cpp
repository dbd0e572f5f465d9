// The clip commands on physical projects and VIPs: what each leaves in the
// project and the clip, the guards with their messages, and the VIP branches.
#include "edit/clip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <vector>

#include "edit/clip_objects.h"
#include "edit/commands.h"
#include "view/services/project_operations.h"
#include "shell/services/range_copy.h"
#include "edit/objects.h"
#include "model/project/ranges.h"
#include "model/project/reserved_projekts.h"
#include "model/project/undo.h"
#include "model/store/vpointer.h"
#include "tests/edit/edit_fixture.h"

namespace {

using Values = std::vector<int>;

// Edit > Delete as the menu runs it.
int DeleteByMenu(ProjektInfo* p) { return DeleteRange(p, 61378); }

// A command run on a selection and the message that refuses it.
struct Refusal {
  // Shown by SCOPED_TRACE, so a failure names its row.
  const char* name;
  int (*run)(ProjektInfo*);
  int32_t left, right;
  // The number expected as the last one in ui->Ids() after the refused command.
  int id;
};

// An empty v returns before a pointer is made, so a track without samples can be passed. Otherwise
// v must not be longer than the track.
void Fill(SampleInfo* t, const Values& v) {
  if (v.empty()) return;
  VPointer* vp = CreateVPointer(t, 0, VP_WRITE, t->si_BytesPerSample, "TEST", __LINE__, 0);
  for (int x : v) WriteSample(vp, static_cast<float>(x));
  FreeVPointer(vp, "TEST", __LINE__);
}

// A track without samples gives an empty vector without a pointer being made. The cast cuts off
// fractions, which is exact for the whole numbers the tests write but rounds crossfaded values
// toward zero.
Values Read(SampleInfo* t) {
  Values out;
  if (t->si_Length <= 0) return out;
  VPointer* vp = CreateVPointer(t, 0, VP_READ, t->si_BytesPerSample, "TEST", __LINE__, 0);
  for (int32_t i = 0; i < t->si_Length; ++i) out.push_back(static_cast<int>(ReadSample(vp)));
  FreeVPointer(vp, "TEST", __LINE__);
  return out;
}

Values Ramp(int from, int n) {
  Values v(static_cast<size_t>(n));
  std::iota(v.begin(), v.end(), from);
  return v;
}

class ClipTest : public EditTest {
 protected:
  // A RAM project of tracks tracks; track k holds 100 * (k + 1) + i at i.
  ProjektInfo* Physical(const char* name, int tracks, int32_t length) {
    ProjektInfo* p = MakePhysical(name, tracks, length);
    // Up to a length of 100 no value occurs in two tracks, so a wrong value tells where it came
    // from: 203 is sample 3 of track 1.
    for (int k = 0; k < tracks; ++k) Fill(GetTrack(p, k), Ramp(100 * (k + 1), length));
    return p;
  }
  // The clip of a physical source, of the tracks' values given.
  ProjektInfo* PhysicalClip(ProjektInfo* like, const std::vector<Values>& tracks) {
    // Leaves the range of like changed, so callers set their own range after this call. The first
    // vector gives the clip's length and the others must not be longer; there must be no more
    // vectors than like has tracks.
    like->pi_RangeInfo.ri_Left = 0;
    like->pi_RangeInfo.ri_Right = static_cast<int32_t>(tracks[0].size());
    ProjektInfo* clip = NewClipProjekt(like, static_cast<int32_t>(tracks[0].size()), 0);
    if (!clip) return nullptr;
    // The new clip has as many tracks as like. Surplus ones go from the end until the count
    // matches, which keeps the order of the first ones.
    while (TrackCount(clip) > static_cast<int>(tracks.size())) {
      SampleInfo* t = GetTrack(clip, TrackCount(clip) - 1);
      RemoveNode(t);
      // RemoveNode only unlinks the track, so the count is lowered by hand; the loop condition
      // depends on it.
      clip->pi_Tracks.count--;
      DeleteOneSample(clip, t);
    }
    for (size_t k = 0; k < tracks.size(); ++k) Fill(GetTrack(clip, static_cast<int>(k)), tracks[k]);
    return clip;
  }
  static void Range(ProjektInfo* p, int32_t left, int32_t right) {
    p->pi_RangeInfo.ri_Left = left;
    p->pi_RangeInfo.ri_Right = right;
  }
};

// Ranges include left and exclude right: cutting 2 to 5 from 100..107 takes 102, 103 and 104.
// Inserting a workspace of 2 to 4 puts two zeros before 102 and grows the project from 8 to 10,
// while setting zero replaces 102 and 103 and keeps the length.
TEST_F(ClipTest, PhysicalCommandsMoveTheDataTheyName) {
  const struct {
    const char* name;
    int (*run)(ProjektInfo*);
    int32_t left, right;
    Values track0;
    Values clip0;  // the clip's first track afterwards (empty: not made)
  } rows[] = {
      {"copy", CopyRangeToClip, 2, 5, Ramp(100, 8), {102, 103, 104}},
      {"cut", CutRangeToClip, 2, 5, {100, 101, 105, 106, 107}, {102, 103, 104}},
      {"delete", DeleteByMenu, 2, 5, {100, 101, 105, 106, 107}, {}},
      {"extract", ExtractRange, 2, 5, {102, 103, 104}, {}},
      {"insert workspace", InsertWorkspace, 2, 4, {100, 101, 0, 0, 102, 103, 104, 105, 106, 107}, {}},
      {"set zero", SetRangeZero, 2, 4, {100, 101, 0, 0, 104, 105, 106, 107}, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ProjektInfo* p = Physical("P.RAP", 2, 8);
    Range(p, r.left, r.right);
    EXPECT_EQ(r.run(p), 1);
    EXPECT_EQ(Read(GetTrack(p, 0)), r.track0);
    EXPECT_EQ(p->pi_Size, static_cast<int32_t>(r.track0.size()));
    // The second track must change length together with the first and with pi_Size, whichever
    // command ran.
    EXPECT_EQ(GetTrack(p, 1)->si_Length, p->pi_Size);
    // Rows without an expected clip skip this, since a clip of an earlier row may still be there.
    if (!r.clip0.empty()) { EXPECT_EQ(Read(GetTrack(GetClipProjekt(PROJEKT_PHYSICAL), 0)), r.clip0); }
    // Closed so that the next row starts from a new project under the same name.
    CloseProjektWindow(p);
  }
}

// With fewer clip tracks than project tracks the clip tracks are used in turn: project tracks 0
// and 2 get {1, 2}, tracks 1 and 3 get {3, 4}.
TEST_F(ClipTest, PastingRepeatsTheClipTracksAndOverwritingStopsAtTheEnd) {
  ProjektInfo* p = Physical("P.RAP", 4, 6);
  ASSERT_NE(PhysicalClip(p, {{1, 2}, {3, 4}}), nullptr);
  Range(p, 2, 2);
  EXPECT_EQ(PasteClip(p, 1), 1);
  EXPECT_EQ(Read(GetTrack(p, 0)), (Values{100, 101, 1, 2, 102, 103, 104, 105}));
  EXPECT_EQ(Read(GetTrack(p, 1)), (Values{200, 201, 3, 4, 202, 203, 204, 205}));
  EXPECT_EQ(Read(GetTrack(p, 2)), (Values{300, 301, 1, 2, 302, 303, 304, 305}));
  EXPECT_EQ(Read(GetTrack(p, 3)), (Values{400, 401, 3, 4, 402, 403, 404, 405}));
  // The selection afterwards covers the pasted stretch, from 2 to 2 + 2.
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 4);
  // At 7 of 8 samples there is room for one value: the clip's 1 is written, its 2 is dropped and
  // the size stays 8.
  Range(p, 7, 7);
  EXPECT_EQ(OverwriteWithClip(p), 1);
  EXPECT_EQ(Read(GetTrack(p, 0)), (Values{100, 101, 1, 2, 102, 103, 104, 1}));
  EXPECT_EQ(p->pi_Size, 8);
}

TEST_F(ClipTest, PastingIntoAnEmptyProjectAndCrossfadingFromTheStart) {
  ProjektInfo* empty = MakePhysical("E.RAP", 1, 0);
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(PhysicalClip(empty, {{5, 6, 7}}), nullptr);
  // PhysicalClip has set the range to 0 to 3, which the empty project does not have, so it is put
  // back to 0.
  Range(empty, 0, 0);
  EXPECT_EQ(PasteClip(empty, 1), 1);
  EXPECT_EQ(Read(GetTrack(empty, 0)), (Values{5, 6, 7}));

  // A clip exactly as long as the selection start crossfades from 0: the
  // project's data fades out, the clip's fades in, the rest stays.
  ProjektInfo* p = MakePhysical("X.RAP", 1, 6);
  Fill(GetTrack(p, 0), {1000, 1000, 1000, 1000, 7, 8});
  ASSERT_NE(PhysicalClip(p, {{0, 0, 0, 0}}), nullptr);
  Range(p, 4, 4);
  EXPECT_EQ(CrossfadeWithClip(p), 1);
  const Values v = Read(GetTrack(p, 0));
  // The clip is silent, so the result shows the fade-out alone: full at sample 0 and falling
  // toward sample 3. The exact curve is left open.
  EXPECT_EQ(v[0], 1000);
  EXPECT_LT(v[3], v[1]);
  EXPECT_EQ(v[4], 7);
  EXPECT_EQ(v[5], 8);
  // The clip is 4 long and would have to start at -1 to end at 3, so the command refuses.
  Range(p, 3, 3);
  EXPECT_EQ(CrossfadeWithClip(p), 0);
  EXPECT_EQ(ui->Ids().back(), 61241);
}

// The order of the parts matters: the rows that expect no clip run first and, being refused, make
// none. Then a copy makes a clip, which the remaining guards need.
TEST_F(ClipTest, GuardsRefuseBeforeAnythingChanges) {
  ProjektInfo* p = Physical("P.RAP", 1, 10);
  ProjektInfo* stereo = ProjektBuilder("S.RAP").Stereo().Length(10).Folder("/tmp/").Make();
  ASSERT_NE(stereo, nullptr);
  auto paste = [](ProjektInfo* q) { return PasteClip(q, 1); };
  const Refusal noClip[] = {
      {"paste without a clip", paste, 1, 1, 61268},
      {"overwrite without a clip", OverwriteWithClip, 1, 1, 61268},
      {"mix without a clip", MixWithClip, 1, 1, 61268},
      {"copy of nothing", CopyRangeToClip, 3, 3, 61266},
      {"cut of nothing", CutRangeToClip, 3, 3, 61266},
      {"delete of nothing", DeleteByMenu, 3, 3, 61266},
      {"extract of nothing", ExtractRange, 3, 3, 61266},
      {"workspace of nothing", InsertWorkspace, 3, 3, 61266},
      // A reversed selection is no range: the span it gives is negative and
      // a delete grew the project.
      {"copy of a reversed range", CopyRangeToClip, 6, 2, 61266},
      {"cut of a reversed range", CutRangeToClip, 6, 2, 61266},
      {"delete of a reversed range", DeleteByMenu, 6, 2, 61266},
      {"extract of a reversed range", ExtractRange, 6, 2, 61266},
      {"workspace of a reversed range", InsertWorkspace, 6, 2, 61266},
      {"zero of a reversed range", SetRangeZero, 6, 2, 61266},
  };
  for (const auto& r : noClip) {
    SCOPED_TRACE(r.name);
    Range(p, r.left, r.right);
    EXPECT_EQ(r.run(p), 0);
    EXPECT_EQ(ui->Ids().back(), r.id);
    // A refusal has to leave both data and length alone, whichever row ran before.
    EXPECT_EQ(Read(GetTrack(p, 0)), Ramp(100, 10));
    EXPECT_EQ(p->pi_Size, 10);
  }
  // The clip itself.
  Range(p, 0, 4);
  ASSERT_EQ(CopyRangeToClip(p), 1);
  ProjektInfo* clip = GetClipProjekt(PROJEKT_PHYSICAL);
  // The clip cannot be the source or target of its own commands, and each of these six refuses
  // with its own message.
  const struct {
    int (*run)(ProjektInfo*);
    int id;
  } onClip[] = {{CopyRangeToClip, 61244}, {CutRangeToClip, 61245}, {paste, 61246},
                {OverwriteWithClip, 61249}, {MixWithClip, 61251}, {CrossfadeWithClip, 61253}};
  for (const auto& r : onClip) {
    Range(clip, 0, 2);
    EXPECT_EQ(r.run(clip), 0);
    EXPECT_EQ(ui->Ids().back(), r.id);
  }
  EXPECT_EQ(Read(GetTrack(clip, 0)), (Values{100, 101, 102, 103}));
  // A stereo project takes no mono clip; an 8-bit clip does not mix into 16 bits.
  Range(stereo, 1, 1);
  EXPECT_EQ(PasteClip(stereo, 1), 0);
  EXPECT_EQ(ui->Ids().back(), 61402);
  ProjektInfo* eight = ProjektBuilder("E8.RAP").Bits(8).Length(10).Folder("/tmp/").Make();
  Range(eight, 0, 3);
  // The copy replaces the mono 16-bit clip with an 8-bit one, which is what the mix into p then
  // runs into.
  ASSERT_EQ(CopyRangeToClip(eight), 1);
  Range(p, 1, 1);
  EXPECT_EQ(MixWithClip(p), 0);
  EXPECT_EQ(ui->Ids().back(), 61252);
  // An empty clip.
  GetClipProjekt(PROJEKT_PHYSICAL)->pi_Size = 0;
  // The clip's size was set to 0 by hand, as the copy commands refuse an empty range and would not
  // produce such a clip.
  EXPECT_EQ(PasteClip(p, 1), 0);
  EXPECT_EQ(ui->Ids().back(), 61269);
}

TEST_F(ClipTest, EditsOfDataThatObjectsPlayAreRefusedOrFollowed) {
  // An object plays [1000, 2000) of the source's track 0; a loop object
  // repeats [5000, 6000) while its own stretch is [5500, 5800).
  Place(0, 0, 1000, "plays", 1000);
  // The loop object is 300 samples long and starts at source sample 5500, hence the stretch up to
  // 5800. Its loop section is set separately and is wider than that stretch.
  PlayListEntry* loop = Place(0, 2000, 2300, "loop", 5500, PLE_LOOP);
  loop->ple_LoopStart = 5000;
  loop->ple_LoopEnd = 6000;
  // Deleting 5100 to 5200 misses the stretch that the loop object starts with but hits its loop
  // section, so the section counts as played too. The extracts are refused because they would drop
  // samples 1000 to 1500 or 1500 to 2000, which the first object plays.
  const Refusal rows[] = {
      {"delete over the object", DeleteByMenu, 1500, 1600, 61396},
      {"delete over the loop section", DeleteByMenu, 5100, 5200, 61396},
      {"cut over the object", CutRangeToClip, 900, 1100, 61396},
      {"workspace inside the object", InsertWorkspace, 1500, 1600, 61396},
      {"extract with data before", ExtractRange, 1500, 90000, 61395},
      {"extract with data behind", ExtractRange, 0, 1500, 61394},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    Range(source, r.left, r.right);
    EXPECT_EQ(r.run(source), 0);
    EXPECT_EQ(ui->Ids().back(), r.id);
    EXPECT_EQ(source->pi_Size, 100000);
  }
  // A removal before both: they follow, the loop section with its object.
  Range(source, 100, 600);
  // 500 samples go before sample 1000, so every position into the source drops by 500: 5500 to
  // 5000, the loop section to 4500 and 5500, and the first object's start from 1000 to 500.
  EXPECT_EQ(DeleteRange(source, 61378), 1);
  EXPECT_EQ(loop->ple_StartSample, 5000);
  EXPECT_EQ(loop->ple_LoopStart, 4500);
  EXPECT_EQ(loop->ple_LoopEnd, 5500);
  EXPECT_EQ(FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list)->ple_StartSample, 500);
}

TEST_F(ClipTest, VipCommandsOnObjects) {
  const struct {
    const char* name;
    int (*run)(ProjektInfo*);
    int32_t left, right;
    bool lockTrack1;
    int32_t size;
    // Expected objects in the form name@start-end, in track order.
    Strings track0, track1, clip0;
  } rows[] = {
      {"cut", CutRangeToClip, 1500, 2500, false, 99000,
       {"a@1000-1500", "b@2000-4000"}, {"c@0-1500", "c@1500-5000"}, {"a@0-500"}},
      {"delete with a locked track keeps the length", DeleteByMenu, 1500, 2500, true, 100000,
       {"a@1000-1500", "b@2000-4000"}, {"c@0-6000"}, {}},
      {"insert workspace", InsertWorkspace, 1500, 2500, false, 101000,
       {"a@1000-1500", "a@2500-3000", "b@4000-6000"}, {"c@0-1500", "c@2500-7000"}, {}},
      {"extract cuts a locked track too", ExtractRange, 1500, 3500, true, 2000,
       {"a@0-500", "b@1500-2000"}, {"c@0-2000"}, {}},
  };
  // The cut of 1500 to 2500 shortens a to 1500, moves b from 3000 to 2000 and splits c into two
  // pieces that now touch at 1500. The clip gets the last 500 samples of a, counted from 0. With
  // track 1 locked the delete still closes the gap in track 0, but c stays whole and so does the
  // project length.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    for (int k = 0; k < 2; ++k) {
      SampleInfo* t = GetTrack(vip, k);
      // An earlier row may have left a lock, objects and another length, so all three are reset.
      // The first entry is fetched anew each time because DeleteObject takes it out of the list.
      t->si_TrackFlags &= ~TRK_LOCKED;
      while (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list)) DeleteObject(t, o);
    }
    vip->pi_Size = 100000;
    Place(0, 1000, 2000, "a");
    Place(0, 3000, 5000, "b");
    Place(1, 0, 6000, "c");
    if (r.lockTrack1) GetTrack(vip, 1)->si_TrackFlags |= TRK_LOCKED;
    Select(r.left, r.right);
    const int levels = vip->pi_UndoList.count;
    EXPECT_EQ(r.run(vip), 1);
    EXPECT_EQ(vip->pi_Size, r.size);
    EXPECT_EQ(Spans(GetTrack(vip, 0)), r.track0);
    EXPECT_EQ(Spans(GetTrack(vip, 1)), r.track1);
    if (!r.clip0.empty()) { EXPECT_EQ(Spans(GetTrack(GetClipProjekt(PROJEKT_VIRTUAL), 0)), r.clip0); }
    // One command makes one undo level, however many tracks and objects it touches.
    EXPECT_EQ(vip->pi_UndoList.count, levels + 1);
    EXPECT_EQ(CheckObjectInvariants(), "");
  }
}

TEST_F(ClipTest, PastingIntoAVipWithMoreTracksThanTheClip) {
  Place(0, 0, 1000, "x");
  Place(1, 0, 1000, "y");
  Select(0, 1000, 0, 1);
  vip->pi_RangeInfo.ri_EndChannel = 3;
  ASSERT_EQ(CopyRangeToClip(vip), 1);
  ProjektInfo* clip = GetClipProjekt(PROJEKT_VIRTUAL);
  // Cuts the clip down to two tracks, unlinking and counting by hand as PhysicalClip does, so that
  // the project has more tracks than the clip.
  while (TrackCount(clip) > 2) {
    SampleInfo* t = GetTrack(clip, TrackCount(clip) - 1);
    RemoveNode(t);
    clip->pi_Tracks.count--;
    DeleteOneSample(clip, t);
  }
  // Placed after the copy, so z is not in the clip.
  Place(2, 500, 1500, "z");
  Select(500, 500);
  // The clip is 1000 long and goes in at 500. x is split there: its first half stays, the pasted x
  // fills 500 to 1500 and the second half moves on to 1500 to 2000.
  EXPECT_EQ(PasteClip(vip, 1), 1);
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (Strings{"x@0-500", "x@500-1500", "x@1500-2000"}));
  EXPECT_EQ(Spans(GetTrack(vip, 1)), (Strings{"y@0-500", "y@500-1500", "y@1500-2000"}));
  // No clip track for track 2: it only makes room.
  EXPECT_EQ(Spans(GetTrack(vip, 2)), (Strings{"z@1500-2500"}));
  EXPECT_EQ(vip->pi_RangeInfo.ri_Right, 1500);

  // Insert Objects gives every track beyond the clip the clip's last track.
  Select(5000, 5000);
  // Unlike the paste, this moves nothing: z keeps its place. Tracks 2 and 3 both get y, the object
  // of the clip's track 1.
  EXPECT_EQ(InsertClipObjects(vip), 1);
  EXPECT_EQ(Spans(GetTrack(vip, 3)), (Strings{"y@5000-6000"}));
  EXPECT_EQ(Spans(GetTrack(vip, 2)), (Strings{"z@1500-2500", "y@5000-6000"}));
  EXPECT_EQ(vip->pi_RangeInfo.ri_Right, 6000);
}

TEST_F(ClipTest, ObjectClipCommandsAndTrim) {
  PlayListEntry* a = Place(0, 1000, 3000, "a", 1000, PLE_SELECTED);
  a->ple_FadeIn = 800;
  a->ple_FadeOut = 800;
  Place(1, 2000, 5000, "b", 1000, PLE_SELECTED);
  Place(1, 6000, 7000, "c");
  ASSERT_EQ(CopyObjectsToClip(vip), 1);
  ProjektInfo* clip = GetClipProjekt(PROJEKT_VIRTUAL);
  // The clip runs from the earliest start of the selected objects, 1000, to their latest end,
  // 5000. Positions in it count from 1000, so b at 2000 lands on 1000.
  EXPECT_EQ(clip->pi_Size, 4000);
  EXPECT_EQ(Spans(GetTrack(clip, 0)), (Strings{"a@0-2000"}));
  EXPECT_EQ(Spans(GetTrack(clip, 1)), (Strings{"b@1000-4000"}));
  ASSERT_EQ(CutObjectsToClip(vip), 1);
  // Cutting objects closes no gap: c stays at 6000.
  EXPECT_EQ(Spans(GetTrack(vip, 1)), (Strings{"c@6000-7000"}));
  Select(0, 0);
  ASSERT_EQ(InsertClipObjects(vip), 1);
  EXPECT_EQ(Spans(GetTrack(vip, 1)), (Strings{"b@1000-4000", "c@6000-7000"}));

  // Trim: only selected objects covering the whole selection.
  for (int k = 0; k < 2; ++k)
    for (auto* o = FirstEntry<PlayListEntry>(&GetTrack(vip, k)->si_Objects.list); o; o = NextEntry(o))
      o->ple_Flags |= PLE_SELECTED;
  Select(1500, 3500);
  // a ends at 2000 and c starts at 6000, so neither covers 1500 to 3500 and both stay, though
  // selected. b covered 1000 to 4000 and is cut on both sides; losing 500 at the front moves its
  // start in the source from 1000 to 1500.
  ASSERT_EQ(TrimObjects(vip), 1);
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (Strings{"a@0-2000"}));
  EXPECT_EQ(Spans(GetTrack(vip, 1)), (Strings{"b@1500-3500", "c@6000-7000"}));
  PlayListEntry* b = FirstEntry<PlayListEntry>(&GetTrack(vip, 1)->si_Objects.list);
  EXPECT_EQ(b->ple_StartSample, 1500);
  Select(10, 10);
  EXPECT_EQ(TrimObjects(vip), 0);
  EXPECT_EQ(ui->Ids().back(), 61266);
}

TEST_F(ClipTest, AppendingAVipPlacesItsObjectsAfterTheEnd) {
  ProjektInfo* other = CreateNewVIP(1, 4);
  ASSERT_NE(other, nullptr);
  other->pi_Size = 3000;
  PlayListEntry* o = Place(0, 500, 1500, "appended");
  o->ple_Group = 4;
  // The object was placed on vip and is moved to the other VIP by hand. Unlinking does not touch
  // the count, so it is lowered here, before the object enters the other list.
  RemoveNode(o);
  GetTrack(vip, 0)->si_Objects.count--;
  InsertObjectSorted(o, GetTrack(other, 0));
  // Both VIPs use group 4. The append must give the arriving object another number, or the two
  // unrelated groups would become one.
  Place(0, 100, 200, "mine")->ple_Group = 4;
  // Special > Append Projects on the VIP, then the other one is activated.
  CommandTable table;
  edit::FillEditCommands(vip, table);
  // The command itself only leaves the append pending; it is carried out when the other project is
  // passed to CompletePendingProjektOperation.
  ASSERT_TRUE(RouteCommand({&table}, 33058));
  ui->Answer(UiAnswer::Button1);
  EXPECT_TRUE(CompletePendingProjektOperation(other));
  // The first call has used up the pending append, so a second activation does nothing.
  EXPECT_FALSE(CompletePendingProjektOperation(other));
  EXPECT_EQ(ui->shown.back().text, "Append Project 'NEW2.VIP' \nto the end of Project 'NEW.VIP'?");
  EXPECT_EQ(vip->pi_Size, 103000);
  // Objects move by the old length: 500 + 100000 gives 100500.
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (Strings{"mine@100-200", "appended@100500-101500"}));
  EXPECT_NE(LastEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list)->ple_Group, 4);
  // The appended stretch is marked with a new range, from the old end to the new one.
  PlayListEntry* range = FirstEntry<PlayListEntry>(&vip->pi_Ranges.list);
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->ple_StartSample, 100000);
  EXPECT_EQ(range->ple_EndSample, 103000);
  // Cancel and appending to itself change nothing.
  ui->Answer(UiAnswer::Button2);
  EXPECT_EQ(AppendProjekt(vip, other), 0);
  ui->Answer(UiAnswer::Button1);
  EXPECT_EQ(AppendProjekt(vip, vip), 0);
  EXPECT_EQ(ui->Ids().back(), 61246);
  EXPECT_EQ(vip->pi_Size, 103000);
}

}  // namespace

namespace {

TEST_F(ClipTest, CopyAsMakesAProjectOfTheSelection) {
  const std::string dir = TempDir();
  // RAM runs first, because the HD pass leaves part.HDP in the same folder and the check that RAM
  // writes no such file would then fail.
  for (bool hd : {false, true}) {
    SCOPED_TRACE(hd ? "HD" : "RAM");
    ProjektBuilder b(hd ? "Q.HDP" : "Q.RAP");
    if (hd) b.Hd();
    ProjektInfo* p = b.Tracks(2).Length(10).Folder(dir).Make();
    ASSERT_NE(p, nullptr);
    for (int k = 0; k < 2; ++k) Fill(GetTrack(p, k), Ramp(100 * (k + 1), 10));
    AddCursor(p, 5, "in");
    AddCursor(p, 9, "out");
    Range(p, 3, 7);
    // The name has no extension; the new project gets the one of its source's kind, .HDP or .RAP.
    ASSERT_EQ(::CopyRangeToNewProjekt(p, dir + "part"), 1);
    ProjektInfo* made = FindProjekt(hd ? "part.HDP" : "part.RAP", 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->pi_Size, 4);
    EXPECT_EQ(Read(GetTrack(made, 0)), (Values{103, 104, 105, 106}));
    EXPECT_EQ(Read(GetTrack(made, 1)), (Values{203, 204, 205, 206}));
    // Cursors inside the selection come along, counted from its start: 5 - 3 gives 2. The cursor
    // at 9 lies behind 7 and is left out.
    ASSERT_EQ(made->pi_Cursors.count, 1);
    EXPECT_EQ(FirstEntry<PlayListEntry>(&made->pi_Cursors.list)->ple_StartSample, 2);
    EXPECT_EQ(std::filesystem::exists(dir + "part.HDP"), hd);
    Range(p, 4, 4);
    EXPECT_EQ(::CopyRangeToNewProjekt(p, dir + "none"), 0);
    EXPECT_EQ(ui->Ids().back(), 61266);
    DeleteAllProjekts();
    source = nullptr;
  }
}

}  // namespace

namespace {

TEST_F(ClipTest, DiskEstimateAndGrowingAtTheEnd) {
  ProjektInfo* p = Physical("D.RAP", 2, 1000);
  AddRange(p, 1, 2);
  AddCursor(p, 3);
  // Two bytes a sample, two tracks; 64 a range, 52 a cursor, 9520 besides.
  EXPECT_EQ(edit::GetProjektDiskSize(p), 2 * 1000 * 2 + 64 + 52 + 9520);
  ProjektInfo* hd = ProjektBuilder("D.HDP").Hd().Stereo().Length(64000).Folder(TempDir()).Make();
  ASSERT_NE(hd, nullptr);
  // Two channels of 64000 frames at two bytes make 256000 bytes. For an HD project the estimate
  // adds one part in 128, here 2000.
  const int64_t data = int64_t{2} * 64000 * 2;
  EXPECT_EQ(edit::GetProjektDiskSize(hd), data + data / 128 + 9520);

  ASSERT_EQ(ExtendProjektLength(p, 1004), 1);
  EXPECT_EQ(p->pi_Size, 1004);
  const Values v = Read(GetTrack(p, 1));
  // The last old value of track 1 is 200 + 999, and the four samples gained by going from 1000 to
  // 1004 are silent.
  EXPECT_EQ(Values(v.end() - 5, v.end()), (Values{1199, 0, 0, 0, 0}));
  // A length below the present one is refused; the function does not shorten a project.
  EXPECT_EQ(ExtendProjektLength(p, 10), 0);
}

}  // namespace
