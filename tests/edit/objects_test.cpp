// The object operations of VIP tracks and the Object menu commands built on them.
#include "edit/objects.h"

#include <gtest/gtest.h>

#include "edit/commands.h"
#include "edit/object_commands.h"
#include "model/project/undo.h"
#include "model/project/vipinsert.h"
#include "model/services/engine.h"
#include "model/soundfile/convert.h"
#include "tests/edit/edit_fixture.h"

namespace {

class ObjectOpsTest : public EditTest {};

// Each row places a 2000-sample object at 1000, splits it and compares both pieces. A fade stays
// with the piece that owns its edge and is cut to that piece's length: a fade-in of 1500 split at
// 2000 leaves 1000 on the left and none on the right.
TEST_F(ObjectOpsTest, SplitGivesTwoPiecesThatPlayTheSameDataWithTheirFadesClipped) {
  const struct {
    const char* name;
    int32_t fadeIn, fadeOut, at;
    bool autoCrossfade;
    int32_t sourceStart;
    Strings spans;
    int32_t leftFadeIn, leftFadeOut, rightFadeIn, rightFadeOut;
    int32_t rightStartSample;
  } rows[] = {
      {"at the start: whole", 10, 10, 1000, false, 1000, {"o@1000-3000"}, 10, 10, 0, 0, 0},
      {"at the end: whole", 10, 10, 3000, false, 1000, {"o@1000-3000"}, 10, 10, 0, 0, 0},
      {"fade-in longer than the left piece", 1500, 300, 2000, false, 1000,
       {"o@1000-2000", "o@2000-3000"}, 1000, 0, 0, 300, 2000},
      {"fade-out longer than the right piece", 0, 1500, 2500, false, 1000,
       {"o@1000-2500", "o@2500-3000"}, 0, 0, 0, 500, 2500},
      // 35 ms at 44100 Hz: 1543 samples, 771 on each side.
      {"with automatic crossfades", 0, 0, 2000, true, 1000, {"o@1000-2771", "o@1229-3000"}, 0, 1543, 1543, 0,
       1229},
      // Only 500 samples of source before the right piece: its fade is as long.
      {"crossfade near the source start", 0, 0, 1500, true, 0, {"o@1000-2271", "o@1250-3000"}, 0, 1543,
       500, 0, 250},
  };
  // Every row starts from an emptied track, because Spans compares the whole object list and a
  // piece left by the row before would fail it.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    SampleInfo* t = GetTrack(vip, 0);
    while (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list)) DeleteObject(t, o);
    vip->pi_AutoCrossfade = r.autoCrossfade;
    PlayListEntry* o = Place(0, 1000, 3000, "o", r.sourceStart, PLE_SELECTED);
    o->ple_FadeIn = r.fadeIn;
    o->ple_FadeOut = r.fadeOut;
    o->ple_OrgPosition = 500;
    // The split reports 1 even for a position on an edge, where the object stays whole; only the
    // spans below tell the two outcomes apart.
    ASSERT_EQ(SplitObject(vip, t, o, r.at, 1), 1);
    // SplitObject leaves the new piece waiting for its groups, and this call settles them. Code
    // that splits directly has to make it too, as no piece may stay waiting after an operation.
    RegroupNewObjects(vip);
    EXPECT_EQ(Spans(t), r.spans);
    // An object left whole has no right piece, so the right-hand values of those rows are
    // placeholders that are not compared.
    if (r.spans.size() != 2) continue;
    PlayListEntry* left = FirstEntry<PlayListEntry>(&t->si_Objects.list);
    PlayListEntry* right = NextEntry(left);
    if (right->ple_Position < left->ple_Position) std::swap(left, right);
    EXPECT_EQ(left->ple_FadeIn, r.leftFadeIn);
    EXPECT_EQ(left->ple_FadeOut, r.leftFadeOut);
    EXPECT_EQ(right->ple_FadeIn, r.rightFadeIn);
    EXPECT_EQ(right->ple_FadeOut, r.rightFadeOut);
    // Moving the right piece's start earlier moves its source start by the same amount, so the
    // audio stays in place on the time line. With crossfades, 2000 - 771 = 1229 is 229 after the
    // object's start, giving sample 1000 + 229 = 1229 and original position 500 + 229 = 729.
    EXPECT_EQ(right->ple_StartSample, r.rightStartSample);
    // The original position moves with the start of the source.
    EXPECT_EQ(right->ple_OrgPosition, 500 + (r.rightStartSample - r.sourceStart));
    // The selection passes from the split object to its right piece, so a following command acts
    // on that piece alone.
    EXPECT_FALSE(left->ple_Flags & PLE_SELECTED);
    EXPECT_TRUE(right->ple_Flags & PLE_SELECTED);
    // Only the crossfade switch sets this flag; a plain split leaves it clear.
    EXPECT_EQ(right->ple_Flags & PLE_CROSSFADE ? 1 : 0, r.autoCrossfade ? 1 : 0);
  }
}

// A crossfade of 1000 wants to move the object's edge by half of that, 500. When less material or
// time is available, the edge moves by what there is and the fade becomes twice that distance.
TEST_F(ObjectOpsTest, CrossfadesStopAtTheEndsOfTheSourceAndOfTheTimeLine) {
  vip->pi_AutoCrossfade = 1;
  TheSettings.CrossFadeLinLogOut = 100;
  // Plays up to the last sample of its source: nothing to extend into.
  PlayListEntry* atEnd = Place(0, 5000, 6000, "end", 99000);
  // The object plays samples 99000 to 100000 of a 100000-sample source, so its end cannot move and
  // the fade is 0. The curve is still taken from the settings.
  AutoCrossfadeOut(vip, atEnd, 1000);
  EXPECT_EQ(atEnd->ple_EndPosition, 6000);
  EXPECT_EQ(atEnd->ple_FadeOut, 0);
  EXPECT_EQ(atEnd->ple_FadeOutCurve, 100);
  // Starts at position 100 of the VIP: it cannot reach before 0.
  PlayListEntry* early = Place(1, 100, 900, "early", 5000);
  // Only 100 of the wanted 500 samples lie before the object on the time line. The position goes
  // from 100 to 0, the source start from 5000 to 4900, and the fade is 2 * 100 = 200.
  AutoCrossfadeIn(vip, early, 1000);
  EXPECT_EQ(early->ple_Position, 0);
  EXPECT_EQ(early->ple_StartSample, 4900);
  EXPECT_EQ(early->ple_FadeIn, 200);
  // A source starting at sample 0 gives nothing to extend into; the object
  // is still marked as crossfaded.
  PlayListEntry* first = Place(3, 2000, 3000, "first", 0);
  AutoCrossfadeIn(vip, first, 1000);
  EXPECT_EQ(first->ple_Position, 2000);
  EXPECT_EQ(first->ple_FadeIn, 0);
  EXPECT_TRUE(first->ple_Flags & PLE_CROSSFADE);
  // With the switch off nothing changes.
  vip->pi_AutoCrossfade = 0;
  PlayListEntry* off = Place(2, 3000, 4000, "off");
  AutoCrossfadeIn(vip, off, 1000);
  EXPECT_EQ(off->ple_Position, 3000);
  EXPECT_FALSE(off->ple_Flags & PLE_CROSSFADE);
}

// Each code runs on four adjoining objects of 1000 samples, of which b and d start out selected.
// The two range codes change only objects that the range reaches: 2500 to 3001 adds c to the
// selection, while 1000 to 2001 clears b and leaves d, which starts at 3000. Code 16 changes
// nothing here.
TEST_F(ObjectOpsTest, ObjectOperationCodesActOnTheObjectsTheyName) {
  const struct {
    int code;
    int32_t value, value2;
    Strings left;           // names left on the track
    Strings selected;       // names selected afterwards
  } rows[] = {
      {OBJOP_DELETE_SELECTED, 0, 0, {"a", "c"}, {}},
      {OBJOP_DELETE_UNSELECTED, 0, 0, {"b", "d"}, {"b", "d"}},
      {OBJOP_SELECT_IN_RANGE, 2500, 3001, {"a", "b", "c", "d"}, {"b", "c", "d"}},
      {OBJOP_DESELECT_IN_RANGE, 1000, 2001, {"a", "b", "c", "d"}, {"d"}},
      {OBJOP_TOGGLE_SELECTION, 0, 0, {"a", "b", "c", "d"}, {"a", "c"}},
      {16, 0, 0, {"a", "b", "c", "d"}, {"b", "d"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    SampleInfo* t = GetTrack(vip, 0);
    while (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list)) DeleteObject(t, o);
    // The objects are placed afresh for each code, since the delete codes remove some and the
    // others change the selection the next row relies on.
    Place(0, 0, 1000, "a");
    Place(0, 1000, 2000, "b", 1000, PLE_SELECTED);
    Place(0, 2000, 3000, "c");
    Place(0, 3000, 4000, "d", 1000, PLE_SELECTED);
    ApplyObjectOperation(vip, t, r.value, r.value2, r.code);
    EXPECT_EQ(Names(t), r.left);
    Strings selected;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (o->ple_Flags & PLE_SELECTED) selected.push_back(o->ple_Name);
    EXPECT_EQ(selected, r.selected);
  }
}

// The settings codes act on a, the selected object, and leave b as it was. The value argument
// carries the colour or the hotspot position, and the name comes in as the last argument.
TEST_F(ObjectOpsTest, SettingsOfTheSelectedObjects) {
  SampleInfo* t = GetTrack(vip, 0);
  PlayListEntry* a = Place(0, 1000, 2000, "a", 1000, PLE_SELECTED);
  PlayListEntry* b = Place(0, 3000, 4000, "b");
  ApplyObjectOperation(vip, t, 0, 0, OBJOP_LOCK_SELECTED);
  ApplyObjectOperation(vip, t, 0x123456, 0, OBJOP_SET_BACKCOLOR);
  ApplyObjectOperation(vip, t, 0x654321, 0, OBJOP_SET_FORECOLOR);
  ApplyObjectOperation(vip, t, 0, 0, OBJOP_SET_NAME, "a name far longer than twenty-nine characters");
  // A hotspot outside the object is kept as it is.
  ApplyObjectOperation(vip, t, 500, 0, OBJOP_SET_HOTSPOT);
  EXPECT_TRUE(a->ple_Flags & PLE_LOCKED);
  EXPECT_EQ(a->ple_BackColor, 0x123456u);
  EXPECT_EQ(a->ple_ForeColor, 0x654321u);
  // Names are cut to 29 characters, which here ends exactly after "twenty".
  EXPECT_STREQ(a->ple_Name, "a name far longer than twenty");
  // The value is a position on the time line, but the field is relative to the object's start: 500
  // - 1000 = -500. Readers of the hotspot therefore have to cope with negative values.
  EXPECT_EQ(a->ple_Hotspot, -500);
  EXPECT_FALSE(b->ple_Flags & PLE_LOCKED);
  EXPECT_STREQ(b->ple_Name, "b");
  ApplyObjectOperation(vip, t, 0, 0, OBJOP_UNLOCK_SELECTED);
  EXPECT_FALSE(a->ple_Flags & PLE_LOCKED);
}

// Grouping, splitting and ungrouping are run in sequence on two tracks, so the pieces must be
// matched up across tracks and not only within one.
TEST_F(ObjectOpsTest, GroupsOfNewPiecesAndUngroupingTwice) {
  PlayListEntry* a = Place(0, 0, 4000, "a", 1000, PLE_SELECTED);
  PlayListEntry* b = Place(1, 0, 4000, "b", 1000, PLE_SELECTED);
  GroupObjects(vip);
  const int g = a->ple_Group;
  EXPECT_EQ(g, 1);
  EXPECT_EQ(b->ple_Group, g);
  // Left and right edge are equal, so there is one split point at 2000 and each object gives two
  // pieces, not three.
  Select(2000, 2000);
  SplitObjects(vip);
  // The right pieces form a group of their own; the left ones keep theirs.
  PlayListEntry* ra = NextEntry(a);
  PlayListEntry* rb = NextEntry(b);
  ASSERT_NE(ra, nullptr);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(a->ple_Group, g);
  EXPECT_NE(ra->ple_Group, g);
  EXPECT_NE(ra->ple_Group, 0);
  // Both right pieces come from group 1 and must get the same new number; a number per piece would
  // break the group apart.
  EXPECT_EQ(ra->ple_Group, rb->ple_Group);
  // Ungroup gives the previous group back; a second Ungroup clears it.
  UngroupObjects(vip);
  UngroupObjects(vip);
  // After the second call the current and the previous group are both 0, which stands for no
  // group.
  EXPECT_EQ(ra->ple_Group, 0);
  EXPECT_EQ(ra->ple_PrevGroup, 0);
}

TEST_F(ObjectOpsTest, SplittingObjectsOfGroupsBeyondTheSetGivesPiecesGroupsInsideIt) {
  // Numbers a file can hold (up to 65535) but the set of group numbers does not.
  for (const int g : {59999, 60000, 65000, 65535}) {
    SCOPED_TRACE(g);
    for (int k = 0; k < 2; ++k) {
      SampleInfo* t = GetTrack(vip, k);
      while (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list)) DeleteObject(t, o);
    }
    PlayListEntry* a = Place(0, 0, 4000, "a", 1000, PLE_SELECTED);
    PlayListEntry* b = Place(1, 0, 4000, "b", 1000, PLE_SELECTED);
    // Current and previous group are both set beyond the limit, because the split has to give new
    // numbers for each of the two fields.
    a->ple_Group = b->ple_Group = static_cast<uint16_t>(g);
    a->ple_PrevGroup = b->ple_PrevGroup = static_cast<uint16_t>(g);
    Select(2000, 2000);
    SplitObjects(vip);
    PlayListEntry* ra = NextEntry(a);
    PlayListEntry* rb = NextEntry(b);
    ASSERT_NE(ra, nullptr);
    ASSERT_NE(rb, nullptr);
    EXPECT_NE(ra->ple_Group, 0);
    // The new number has to be one the set can keep track of, or a later search for a free number
    // could not see that it is taken.
    EXPECT_LT(ra->ple_Group, kGroupNumberLimit);
    EXPECT_LT(ra->ple_PrevGroup, kGroupNumberLimit);
    EXPECT_EQ(ra->ple_Group, rb->ple_Group) << "the right pieces stay one group";
    EXPECT_EQ(ra->ple_PrevGroup, rb->ple_PrevGroup);
  }
}

// Group numbers run from 1 to kGroupNumberLimit - 1. A number counts as taken when an object holds
// it as its current or its previous group, since Ungroup can bring the previous one back.
TEST_F(ObjectOpsTest, FreeGroupNumbersSkipPreviousGroupsAndRunOut) {
  PlayListEntry* a = Place(0, 0, 100, "a");
  a->ple_Group = 1;
  a->ple_PrevGroup = 2;
  EXPECT_EQ(GetFreeGroupNumber(), 3);
  // Asking with GetFreeGroupNumber reserves nothing, so the set begins at 3 again.
  // NextFreeGroupNumber does reserve what it returns, hence 4 on the second call.
  GroupNumbers numbers;
  EXPECT_EQ(numbers.NextFreeGroupNumber(), 3);
  EXPECT_EQ(numbers.NextFreeGroupNumber(), 4);
  // These calls use up 5 to kGroupNumberLimit - 1. The next one returns 0, so callers must take 0
  // as "none left" and not as a usable group.
  for (int i = 5; i < kGroupNumberLimit; ++i) numbers.NextFreeGroupNumber();
  EXPECT_EQ(numbers.NextFreeGroupNumber(), 0);
}

TEST_F(ObjectOpsTest, DuplicateLeavesSelectedUnlockedCopiesOnTheirOriginals) {
  PlayListEntry* a = Place(0, 1000, 2000, "a", 1000, PLE_SELECTED | PLE_LOCKED);
  a->ple_Group = 7;
  Place(0, 1500, 2500, "b");
  DuplicateObjects(vip);
  SampleInfo* t = GetTrack(vip, 0);
  EXPECT_EQ(Names(t), (Strings{"a", "a", "b"}));
  // The copy has the same position as its original and is sorted in after it, so the entry
  // following a is the copy and not b.
  PlayListEntry* copy = NextEntry(a);
  EXPECT_FALSE(a->ple_Flags & PLE_SELECTED);
  EXPECT_TRUE(a->ple_Flags & PLE_LOCKED);
  EXPECT_TRUE(copy->ple_Flags & PLE_SELECTED);
  EXPECT_FALSE(copy->ple_Flags & PLE_LOCKED);
  EXPECT_EQ(copy->ple_Position, 1000);
  // The copy must leave group 7, or the original's group would grow with every duplicate.
  EXPECT_NE(copy->ple_Group, 7);
  EXPECT_EQ(vip->pi_UndoList.count, 1);
}

// Both operations split b at 1500. The gap moves everything from there on by 2500 - 1500 = 1000,
// so c goes from 3000 to 4000. The cut drops the rest of b, and c moves back to 2000 only when the
// gap is closed. Object a ends before 1500 and stays put in every row.
TEST_F(ObjectOpsTest, GapsAndCutsOnOneTrack) {
  const struct {
    const char* name;
    bool cut;
    int closeGap;
    Strings spans;
  } rows[] = {
      {"gap", false, 0, {"a@0-1000", "b@1000-1500", "b@2500-3000", "c@4000-5000"}},
      {"cut closing", true, 1, {"a@0-1000", "b@1000-1500", "c@2000-3000"}},
      {"cut leaving the gap", true, 0, {"a@0-1000", "b@1000-1500", "c@3000-4000"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    SampleInfo* t = GetTrack(vip, 0);
    while (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list)) DeleteObject(t, o);
    Place(0, 0, 1000, "a");
    Place(0, 1000, 2000, "b");
    Place(0, 3000, 4000, "c");
    if (r.cut)
      CutTrackObjects(vip, t, 1500, 2500, r.closeGap);
    else
      InsertTrackObjectGap(vip, t, 1500, 2500);
    EXPECT_EQ(Spans(t), r.spans);
  }
}

TEST_F(ObjectOpsTest, CopyOfAPartCutsTheSourceAlongAndKeepsFadesInside) {
  PlayListEntry* a = Place(0, 1000, 3000, "a", 5000);
  a->ple_FadeIn = 1500;
  a->ple_FadeOut = 1500;
  a->ple_OrgPosition = 77;
  SampleInfo* to = GetTrack(vip, 1);
  PlayListEntry* c = CopyObjectPart(GetTrack(vip, 0), to, a, nullptr, 2000, 2500);
  ASSERT_NE(c, nullptr);
  // Positions in the copy count from the start of the copied span, so 2000 becomes 0. The source
  // start moves by the part skipped: 5000 + (2000 - 1000) = 6000.
  EXPECT_EQ(c->ple_Position, 0);
  EXPECT_EQ(c->ple_EndPosition, 500);
  EXPECT_EQ(c->ple_StartSample, 6000);
  EXPECT_EQ(c->ple_EndSample, 6500);
  EXPECT_EQ(c->ple_OrgPosition, 77 + 1000);
  // The piece is 500 samples long and the fade-in fills all of it. The fade-out comes out as 0, so
  // the two fades do not overlap.
  EXPECT_EQ(c->ple_FadeIn, 500);
  EXPECT_EQ(c->ple_FadeOut, 0);
  // Touching the span at an edge makes no empty piece.
  EXPECT_EQ(CopyObjectPart(GetTrack(vip, 0), to, a, nullptr, 3000, 4000), nullptr);
}

TEST_F(ObjectOpsTest, ColourCommandsAskForAColourAndCancelChangesNothing) {
  PlayListEntry* a = Place(0, 0, 100, "a", 1000, PLE_SELECTED);
  a->ple_ForeColor = 0x55;
  CommandTable table;
  edit::FillEditCommands(vip, table);
  ui->AnswerColor(0x102030);
  ASSERT_TRUE(RouteCommand({&table}, 32910));
  ui->AnswerColor(std::nullopt);
  // A cancelled dialog still counts as a handled command, so routing returns true although no
  // object changes.
  ASSERT_TRUE(RouteCommand({&table}, 32933));
  EXPECT_EQ(a->ple_BackColor, 0x102030u);
  EXPECT_EQ(a->ple_ForeColor, 0x55u);
  // Both dialogs open on colour 0, the second one too, although the object's foreground colour is
  // 0x55 by then.
  EXPECT_EQ(ui->colourRequests, (std::vector<uint32_t>{0, 0}));
  // The one undo level belongs to the colour that was applied; the cancelled command must not add
  // an empty step.
  EXPECT_EQ(vip->pi_UndoList.count, 1);
}

// The original position is a 64-bit value. Taking 10 from 2^32 + 5 has to borrow from the upper
// half; arithmetic on the lower 32 bits alone would give a position far too high.
TEST_F(ObjectOpsTest, TheOriginalPositionMovesAcrossThe32BitBoundary) {
  PlayListEntry* o = Place(0, 0, 100, "o");
  o->ple_OrgPosition = (int64_t{1} << 32) + 5;
  EXPECT_EQ(ShiftObjectOriginalPosition(o, -10), -10);
  EXPECT_EQ(o->ple_OrgPosition, (int64_t{1} << 32) - 5);
}

TEST_F(ObjectOpsTest, TheObjectMenuLeavesLockedTracksAlone) {
  Place(0, 0, 1000, "free", 1000, PLE_SELECTED);
  Place(1, 0, 1000, "locked", 1000, PLE_SELECTED);
  GetTrack(vip, 1)->si_TrackFlags |= TRK_LOCKED;
  DeleteObjects(vip, 1);
  EXPECT_EQ(Names(GetTrack(vip, 0)), Strings{});
  EXPECT_EQ(Names(GetTrack(vip, 1)), Strings{"locked"});
  // The command makes one undo level and counts one change, however many tracks it goes over.
  EXPECT_EQ(vip->pi_UndoList.count, 1);
  EXPECT_EQ(vip->pi_Changes, 1);
}

// Stands in for the engine and reports every project as playing, at a position the test sets. A
// position of -1 means that it is not known.
struct PlayingEngine final : ModelEngine {
  int32_t position = -1;
  void RestartPlayback(ProjektInfo*) override {}
  int32_t GetPlayPosition(ProjektInfo*) override { return position; }
  bool IsProjektPlaying(ProjektInfo*) override { return true; }
  void ReleaseProjektPlayUnits(ProjektInfo*) override {}
  const char* GetWaveOutDeviceName(int) override { return ""; }
};

// With a range, the objects on the selected tracks are split at both edges. Each edge gets its own
// crossfade of 771 samples to either side: 3000 gives 3771 and 2229, 6000 gives 6771 and 5229.
// Track 2 lies outside the selection and stays whole.
TEST_F(ObjectOpsTest, SplitObjectsSelectsTheMiddlePiecesOrSplitsAtThePlayPosition) {
  vip->pi_AutoCrossfade = 1;
  Place(0, 0, 10000, "a");
  Place(1, 0, 10000, "b");
  Place(2, 0, 10000, "c");
  Select(3000, 6000, 0, 1);
  SplitObjects(vip);
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (Strings{"a@0-3771", "a@2229-6771", "a@5229-10000"}));
  EXPECT_EQ(Spans(GetTrack(vip, 2)), (Strings{"c@0-10000"}));
  int selected = 0;
  for (int i = 0; i < 3; ++i)
    for (auto* o = FirstEntry<PlayListEntry>(&GetTrack(vip, i)->si_Objects.list); o; o = NextEntry(o))
      if (o->ple_Flags & PLE_SELECTED) {
        ++selected;
        // Only the middle pieces end up selected, one for each of the two tracks, and they start
        // at 3000 - 771.
        EXPECT_EQ(o->ple_Position, 2229);
      }
  EXPECT_EQ(selected, 2);

  // While playing, at the play position; an unknown one splits nothing.
  static PlayingEngine engine;
  engine.position = -1;
  // Install is given the engine's address, so the engine is static and does not end with the test
  // body.
  Service<ModelEngine>::Install(&engine);
  Select(0, 0);
  for (int i = 0; i < 3; ++i)
    for (auto* o = FirstEntry<PlayListEntry>(&GetTrack(vip, i)->si_Objects.list); o; o = NextEntry(o))
      o->ple_Flags |= PLE_SELECTED;
  // An unknown play position must not leave an undo level behind, so the count is taken before the
  // call and compared after it.
  const int levels = vip->pi_UndoList.count;
  SplitObjects(vip);
  EXPECT_EQ(Spans(GetTrack(vip, 2)), (Strings{"c@0-10000"}));
  EXPECT_EQ(vip->pi_UndoList.count, levels);
  // The selection still stands at 0, so the split at 8000 can only come from the engine: 8000 +
  // 771 and 8000 - 771.
  engine.position = 8000;
  SplitObjects(vip);
  EXPECT_EQ(Spans(GetTrack(vip, 2)), (Strings{"c@0-8771", "c@7229-10000"}));
}

TEST_F(ObjectOpsTest, ObjectsFollowEditsOfTheirSourceLoopsIncluded) {
  PlayListEntry* before = Place(0, 0, 1000, "before", 100);
  PlayListEntry* after = Place(0, 2000, 3000, "after", 5000);
  PlayListEntry* loop = Place(0, 4000, 5000, "loop", 8000, PLE_LOOP);
  loop->ple_LoopStart = 7000;
  loop->ple_LoopEnd = 9500;
  CreateUndoProjekt(vip);
  ASSERT_EQ(vip->pi_UndoList.count, 1);
  SampleInfo* s = GetTrack(source, 0);
  // With 1 as the last argument the span 2000 to 3000 was removed from the source, so starts
  // behind it go down by 1000. With 0, further below, a span was inserted and they go up by its
  // length. An object that starts before the span keeps its start.
  ShiftObjectsOfSample(s, 2000, 3000, 1);
  EXPECT_EQ(before->ple_StartSample, 100);
  EXPECT_EQ(after->ple_StartSample, 4000);
  EXPECT_EQ(loop->ple_StartSample, 7000);
  EXPECT_EQ(loop->ple_LoopStart, 6000);
  EXPECT_EQ(loop->ple_LoopEnd, 8500);
  // The undo level made above is dropped: its objects would come back with source positions from
  // before the edit.
  EXPECT_EQ(vip->pi_UndoList.count, 0);
  ShiftObjectsOfSample(s, 1000, 1500, 0);
  EXPECT_EQ(after->ple_StartSample, 4500);
  EXPECT_EQ(loop->ple_LoopStart, 6500);
  EXPECT_EQ(before->ple_StartSample, 100);
  // The loop section counts as played: [min(loop start, start), loop end).
  EXPECT_TRUE(SampleSpanUsed(s, 6600, 6700));
  EXPECT_TRUE(SampleSpanUsed(s, 8900, 9000));
  EXPECT_FALSE(SampleSpanUsed(s, 9000, 9100));
  // An empty span asks about a single position. Sample 500 lies inside the first object, which
  // plays 100 to 1100; 1100 is its exclusive end and so is not in use.
  EXPECT_TRUE(ProjektSpanUsed(source, 500, 500));
  EXPECT_FALSE(ProjektSpanUsed(source, 1100, 1100));
}

// Object a has a partner track in the new project, and all of its source positions move by the
// offset of 5000, the loop edges and the original position included. Object b finds no partner and
// must keep both its project and its start, since shifting only one of them would make it play the
// wrong data.
TEST_F(ObjectOpsTest, RepointingMovesEverySourceFieldAndKeepsObjectsWithoutAPartner) {
  PlayListEntry* a = Place(0, 0, 1000, "a", 100, PLE_LOOP);
  a->ple_LoopStart = 50;
  a->ple_LoopEnd = 1500;
  a->ple_OrgPosition = 10;
  PlayListEntry* b = Place(1, 0, 1000, "b", 100);
  ProjektInfo* one = MakePhysical("ONE.RAP", 1, 200000);
  ASSERT_NE(one, nullptr);
  ui->Answer(UiAnswer::Button1);  // Change
  // The call returns 1 although b could not be changed; the user learns of that from the second
  // message box, after the question.
  EXPECT_EQ(ChangeObjectsToProjekt(source, one, 5000, 1), 1);
  EXPECT_EQ(a->ple_Projekt, one);
  EXPECT_EQ(a->ple_StartSample, 5100);
  EXPECT_EQ(a->ple_LoopStart, 5050);
  EXPECT_EQ(a->ple_LoopEnd, 6500);
  EXPECT_EQ(a->ple_OrgPosition, 5010);
  EXPECT_EQ(b->ple_Projekt, source);
  EXPECT_EQ(b->ple_StartSample, 100);
  EXPECT_EQ(vip->pi_Changes, 1);
  ASSERT_EQ(ui->shown.size(), 2u);
  EXPECT_EQ(ui->shown[0].text.rfind("Project 'SRC.RAP' is used by virtual projects!", 0), 0u);
  EXPECT_EQ(ui->shown[1].text, "Trouble while Changing Objects");
  // "Don't change" leaves everything.
  ui->Answer(UiAnswer::Button2);
  // Object b still plays the old project, so the question comes up again. Declining it returns 0.
  EXPECT_EQ(ChangeObjectsToProjekt(source, one, 1, 1), 0);
  EXPECT_EQ(b->ple_Projekt, source);
}

// The object in the clip has the same number as an unrelated one in the open VIP. Without
// renumbering, pasting the clip would merge the two groups.
TEST_F(ObjectOpsTest, ClipGroupsNeverJoinAGroupOfAnotherVip) {
  PlayListEntry* mine = Place(0, 0, 1000, "mine");
  mine->ple_Group = 5;
  ProjektInfo* clip = CreateNewVIP(1, 2);
  ASSERT_NE(clip, nullptr);
  PlayListEntry* c = CreatePlayListEntry("TEST", __LINE__);
  *static_cast<ListNode*>(c) = {};
  c->ple_Projekt = source;
  // An object counts as a user of the track it plays, so the track is locked for it before it goes
  // into the list.
  c->ple_Sample = LockSample(GetTrack(source, 0));
  c->ple_StartSample = 0;
  c->ple_EndSample = c->ple_EndPosition = 10;
  c->ple_Group = 5;
  c->ple_PrevGroup = 9;
  InsertObjectSorted(c, GetTrack(clip, 0));
  MakeGroupsUnique(clip);
  EXPECT_NE(c->ple_Group, 5);
  EXPECT_NE(c->ple_Group, 0);
  EXPECT_EQ(c->ple_PrevGroup, 9);
}

TEST_F(ObjectOpsTest, ClipChecks) {
  ProjektInfo* stereo = ProjektBuilder("ST.RAP").Stereo().Length(100).Folder("/tmp/").Make();
  ASSERT_NE(stereo, nullptr);
  EXPECT_EQ(CheckClipChannels(source, stereo), 0);
  EXPECT_EQ(CheckClipChannels(source, source), 1);
  ProjektInfo* eight = ProjektBuilder("E.RAP").Bits(8).Length(100).Folder("/tmp/").Make();
  ASSERT_NE(eight, nullptr);
  EXPECT_EQ(Check16BitProjekt(eight), 0);
  EXPECT_EQ(Check16BitProjekt(source), 1);
  // Each failed check shows one message, in the order of the calls, and the checks that pass show
  // none.
  EXPECT_EQ(ui->Ids(), (std::vector<int>{61402, 61417}));
}

}  // namespace
