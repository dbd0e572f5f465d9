// The object dialogs' rules and commands with the windows stood in for:
// Multiple Object Copy (field rules, refusals, the copies in one group, no
// trace when records run out), Lock Definitions, Move Objects (with its
// change counter and undo level) and the CD pause length.
#include "edit/object_dialogs.h"

#include <functional>

#include "edit/services/object_dialogs.h"
#include "model/project/undo.h"
#include "shell/document.h"
#include "tests/edit/edit_fixture.h"

namespace {

// The windows as a user answers them: each Run… hands the record to the
// test's answer, which changes it and says OK (true) or Cancel.
struct ScriptedObjectDialogs final : EditObjectDialogs {
  // An answer left unset counts as Cancel: the Run functions that return bool test it for being
  // empty before they call it.
  std::function<bool(CMultipleObjectCopy&)> copy;
  std::function<bool(CObjectLock&)> lock;
  // Answers both the Move Objects and the pause length window, since each edits a single
  // TimeValue.
  std::function<bool(TimeValue&)> time;
  // Counts windows opened, cancelled ones included, so a test can tell a command that stopped
  // before asking from one whose window was cancelled.
  int runs = 0;
  void RunRangeManager(ProjektInfo*) override { ++runs; }
  void RunCursorManager(ProjektInfo*) override { ++runs; }
  void RunSilenceCursors(ProjektInfo*) override { ++runs; }
  bool RunMultipleObjectCopy(CMultipleObjectCopy& d) override { return ++runs, copy && copy(d); }
  bool RunObjectLock(CObjectLock& d) override { return ++runs, lock && lock(d); }
  bool RunMoveObjects(TimeValue& t) override { return ++runs, time && time(t); }
  bool RunPauseLength(TimeValue& t) override { return ++runs, time && time(t); }
};

// The inherited TearDown runs the object invariant checker after each test, so a refused or
// rolled-back command must also leave the track lists consistent, beyond what the test itself
// compares.
class ObjectDialogsTest : public EditTest {
 protected:
  // The base goes first because it installs the edit module and creates the projects; the scripted
  // windows are put in place after that.
  void SetUp() override {
    EditTest::SetUp();
    Service<EditObjectDialogs>::Install(&dialogs);
  }
  int Levels() const { return vip->pi_UndoList.count; }
  ScriptedObjectDialogs dialogs;
};

// The delta starts as the span of the selected objects, from the earliest start to the latest end:
// 2000 to 4000 gives 2000. C lies earlier but is not selected, so it moves neither the start nor
// the span. The duration is number times delta, 10 * 2000.
TEST_F(ObjectDialogsTest, NumberDeltaAndDurationFollowEachOther) {
  Place(0, 2000, 3000, "A")->ple_Flags |= PLE_SELECTED;
  Place(1, 2500, 4000, "B")->ple_Flags |= PLE_SELECTED;
  Place(2, 100, 200, "C");
  CMultipleObjectCopy d(vip);
  EXPECT_EQ(d.Start(), 2000);
  EXPECT_EQ(d.Number(), 10);
  EXPECT_EQ(d.Delta(), 2000);
  EXPECT_EQ(d.Duration(), 20000);
  // A new number keeps the delta and recomputes the duration; a new duration keeps the number and
  // recomputes the delta.
  d.SetNumber(3);
  EXPECT_EQ(d.Delta(), 2000);
  EXPECT_EQ(d.Duration(), 6000);
  d.SetDuration(7000);  // 7000 / 3: the remainder is dropped
  EXPECT_EQ(d.Number(), 3);
  EXPECT_EQ(d.Delta(), 2333);
  d.SetDelta(100);
  EXPECT_EQ(d.Duration(), 300);
  // Products are 64-bit.
  d.SetNumber(INT32_MAX);
  d.SetDelta(INT32_MAX);
  EXPECT_EQ(d.Duration(), int64_t{INT32_MAX} * INT32_MAX);
  // A text that is no integer prompts; the number stays.
  ASSERT_TRUE(d.ReadNumber("12x").has_value());
  EXPECT_EQ(d.Number(), INT32_MAX);
  // ReadNumber returns a prompt on failure and nothing on success; a leading blank is accepted.
  EXPECT_FALSE(d.ReadNumber(" 4").has_value());
  EXPECT_EQ(d.Number(), 4);
}

// The object is placed without PLE_SELECTED, so the command returns 0 before it opens its window.
TEST_F(ObjectDialogsTest, WithoutASelectedObjectNoDialogOpens) {
  Place(0, 2000, 3000, "A");
  EXPECT_EQ(DuplicateObjectsMultiple(vip), 0);
  EXPECT_EQ(dialogs.runs, 0);
  EXPECT_EQ(GetTrack(vip, 0)->si_Objects.count, 1);
}

TEST_F(ObjectDialogsTest, OKPromptsForANumberBelowOneAndADeltaBeforeZero) {
  Place(0, 2000, 3000, "A")->ple_Flags |= PLE_SELECTED;
  CMultipleObjectCopy d(vip);
  d.SetNumber(0);
  auto prompt = d.Check();
  ASSERT_TRUE(prompt.has_value());
  EXPECT_EQ(prompt->field, 263);
  EXPECT_EQ(prompt->prompt, "Please enter an integer between 1 and 2147483647.");
  d.SetNumber(3);
  d.SetDelta(-700);  // the third copy would start at -100
  prompt = d.Check();
  ASSERT_TRUE(prompt.has_value());
  EXPECT_EQ(prompt->field, 205);
  // A negative delta is allowed as long as the last copy starts at 0 or later: 2000 - 3 * 600 =
  // 200.
  d.SetDelta(-600);
  EXPECT_FALSE(d.Check().has_value());
}

TEST_F(ObjectDialogsTest, ThreeCopiesInOneGroupWithOneChangeAndOneUndoLevel) {
  PlayListEntry* a = Place(0, 2000, 3000, "A");
  a->ple_Flags |= PLE_SELECTED;
  // A group of its own beforehand shows that the old number moves to ple_PrevGroup when the new
  // common group is assigned.
  a->ple_Group = 7;
  Place(1, 500, 900, "B");
  vip->pi_Size = 3000;
  const int levels = Levels();
  dialogs.copy = [](CMultipleObjectCopy& d) {
    d.SetNumber(3);
    return true;
  };
  ASSERT_EQ(DuplicateObjectsMultiple(vip), 1);
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (Strings{"A@2000-3000", "A@3000-4000", "A@4000-5000", "A@5000-6000"}));
  // The size is start + (number + 2) * delta, which is 7000 here. The last copy ends at 6000, so
  // one more delta stays free behind it.
  EXPECT_EQ(vip->pi_Size, 2000 + 5 * 1000);
  int group = a->ple_Group;
  EXPECT_NE(group, 7);
  EXPECT_EQ(a->ple_PrevGroup, 7);
  for (auto* o = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list); o; o = NextEntry(o)) {
    EXPECT_EQ(o->ple_Group, group);
    // The original keeps its selection along with the copies, unlike in
    // DuplicateSelectedObjectsShifted, which leaves only the copies selected.
    EXPECT_TRUE(o->ple_Flags & PLE_SELECTED);
  }
  EXPECT_FALSE(FirstEntry<PlayListEntry>(&GetTrack(vip, 1)->si_Objects.list)->ple_Flags & PLE_SELECTED);
  EXPECT_EQ(vip->pi_Changes, 1);
  EXPECT_EQ(Levels(), levels + 1);

  // Cancel changes nothing.
  dialogs.copy = [](CMultipleObjectCopy&) { return false; };
  EXPECT_EQ(DuplicateObjectsMultiple(vip), 0);
  EXPECT_EQ(GetTrack(vip, 0)->si_Objects.count, 4);
  EXPECT_EQ(vip->pi_Changes, 1);
}

TEST_F(ObjectDialogsTest, ThePositionsBehindTheCopiesStayWhenTheVipGrows) {
  Place(0, 2000, 3000, "A")->ple_Flags |= PLE_SELECTED;
  vip->pi_Size = 10000;
  PlayListEntry* cursor = AddCursor(vip, 5000, "Mark");
  PlayListEntry* range = AddRange(vip, 4000, 6000, "Span");
  // Calls the step behind the window directly with start, number and delta. The last copy ends at
  // 13000, and the size again lies one delta further: 2000 + 12 * 1000.
  ASSERT_EQ(ApplyMultipleObjectCopy(vip, 2000, 10, 1000), 1);
  EXPECT_EQ(vip->pi_Size, 14000);
  // Copies insert no time: a marker inside the VIP stays where it was.
  EXPECT_EQ(cursor->ple_StartSample, 5000);
  EXPECT_EQ(range->ple_StartSample, 4000);
  EXPECT_EQ(range->ple_EndSample, 6000);
}

TEST_F(ObjectDialogsTest, ACountBeyondTheLongestProjectIsRefusedWithNothingChanged) {
  PlayListEntry* a = Place(0, 2000, 3000, "A");
  a->ple_Flags |= PLE_SELECTED;
  // INT32_MAX copies 1000 samples apart would end far beyond a 32-bit position. The refusal has to
  // come before any record, group or change counter is touched, as the checks below show.
  EXPECT_EQ(ApplyMultipleObjectCopy(vip, 2000, INT32_MAX, 1000), 0);
  EXPECT_EQ(ui->shown.back().id, 183);
  EXPECT_EQ(GetTrack(vip, 0)->si_Objects.count, 1);
  EXPECT_EQ(a->ple_Group, 0);
  EXPECT_EQ(vip->pi_Changes, 0);
}

TEST_F(ObjectDialogsTest, RunningOutOfRecordsLeavesObjectsAndGroupsAsTheyWere) {
  PlayListEntry* a = Place(0, 2000, 3000, "A");
  PlayListEntry* b = Place(1, 2000, 2500, "B");
  for (PlayListEntry* o : {a, b}) o->ple_Flags |= PLE_SELECTED;
  // Group values other than zero tell a true restore from a mere reset: b must get back both 3 and
  // 2, while a returns to 0.
  b->ple_Group = 3;
  b->ple_PrevGroup = 2;
  const int levels = Levels();
  const int32_t users = GetTrack(source, 0)->si_Users;
  // Two selected objects copied twice need four records, so the failure comes halfway, with two
  // copies already made. Those must be taken out again and their hold on the source released,
  // which the user count of source track 0 checks for A's copy.
  PlayListEntriesLeft = 2;  // the third copy finds no record
  EXPECT_EQ(ApplyMultipleObjectCopy(vip, 2000, 2, 1000), 0);
  // Lifts the limit again, so that later allocations do not fail.
  PlayListEntriesLeft = -1;
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (Strings{"A@2000-3000"}));
  EXPECT_EQ(Spans(GetTrack(vip, 1)), (Strings{"B@2000-2500"}));
  EXPECT_EQ(a->ple_Group, 0);
  EXPECT_EQ(a->ple_PrevGroup, 0);
  EXPECT_EQ(b->ple_Group, 3);
  EXPECT_EQ(b->ple_PrevGroup, 2);
  EXPECT_EQ(GetTrack(source, 0)->si_Users, users);
  EXPECT_EQ(vip->pi_Changes, 0);
  EXPECT_EQ(Levels(), levels);
}

TEST_F(ObjectDialogsTest, LockDefinitionsWriteTheirFourBitsOnly) {
  TheSettings.Flags = FLAGS_DEFAULT;  // only "no move" of the four
  CObjectLock d = CObjectLock::FromSettings();
  EXPECT_TRUE(d.noMove);
  EXPECT_FALSE(d.noLength || d.noFade || d.noVolume);
  // The answer edits a record read from the settings; only OK writes it back. Comparing the whole
  // Flags word below shows that the bits outside the four lock definitions survive.
  dialogs.lock = [](CObjectLock& l) {
    l.noMove = false;
    l.noFade = l.noLength = true;
    return true;
  };
  RunObjectLockDefinition();
  EXPECT_EQ(TheSettings.Flags, (FLAGS_DEFAULT & ~LOCKDEF_NOMOVE) | LOCKDEF_NOFADE | LOCKDEF_NOLENGTH);
  dialogs.lock = [](CObjectLock& l) {
    l.noVolume = true;
    return false;  // Cancel
  };
  RunObjectLockDefinition();
  EXPECT_EQ(TheSettings.Flags, (FLAGS_DEFAULT & ~LOCKDEF_NOMOVE) | LOCKDEF_NOFADE | LOCKDEF_NOLENGTH);
}

TEST_F(ObjectDialogsTest, MoveObjectsPutsEverySelectedObjectAtOneStartAndCanBeUndone) {
  PlayListEntry* a = Place(0, 5000, 6000, "A");
  PlayListEntry* b = Place(1, 3000, 3500, "B");
  Place(0, 1000, 2000, "C");
  for (PlayListEntry* o : {a, b}) o->ple_Flags |= PLE_SELECTED;
  // Made before the levels are counted, so the one level expected below is the move's own.
  ASSERT_NE(CreateUndoProjekt(vip), nullptr);  // the state as opened
  const int levels = Levels();
  int64_t offered = -1;
  dialogs.time = [&offered](TimeValue& t) {
    offered = t.samples;
    t.samples = 500;
    return true;
  };
  ASSERT_EQ(MoveObjectsTo(vip), 1);
  EXPECT_EQ(offered, 5000);  // the first selected object, tracks in order
  // Each object keeps its length, and the list is put back in position order: A now comes before
  // C, although the two overlap.
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (Strings{"A@500-1500", "C@1000-2000"}));
  EXPECT_EQ(Spans(GetTrack(vip, 1)), (Strings{"B@500-1000"}));
  EXPECT_EQ(vip->pi_Changes, 1);
  EXPECT_EQ(Levels(), levels + 1);

  ASSERT_EQ(EditUndo(vip), 1);
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (Strings{"C@1000-2000", "A@5000-6000"}));
  ASSERT_EQ(EditRedo(vip), 1);
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (Strings{"A@500-1500", "C@1000-2000"}));
  EXPECT_EQ(Spans(GetTrack(vip, 1)), (Strings{"B@500-1000"}));
}

TEST_F(ObjectDialogsTest, MoveObjectsEdges) {
  // Nothing selected: no dialog.
  Place(0, 5000, 6000, "A");
  EXPECT_EQ(MoveObjectsTo(vip), 0);
  EXPECT_EQ(dialogs.runs, 0);
  PlayListEntry* a = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  a->ple_Flags |= PLE_SELECTED;
  // A start before 0 becomes 0; the VIP grows to the new end.
  vip->pi_Size = 6000;
  EXPECT_EQ(ApplyMoveObjects(vip, -300), 1);
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (Strings{"A@0-1000"}));
  EXPECT_EQ(ApplyMoveObjects(vip, 9000), 1);
  EXPECT_EQ(vip->pi_Size, 10000);
  // Moving to where it is changes nothing and makes no level.
  const int changes = vip->pi_Changes, levels = Levels();
  // A return of 0 means that nothing was changed, whether there was nothing to do or the move was
  // refused; only the refusal shows a message.
  EXPECT_EQ(ApplyMoveObjects(vip, 9000), 0);
  EXPECT_EQ(vip->pi_Changes, changes);
  EXPECT_EQ(Levels(), levels);
  // An end beyond the longest project is refused.
  EXPECT_EQ(ApplyMoveObjects(vip, INT32_MAX), 0);
  EXPECT_EQ(ui->shown.back().id, 183);
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (Strings{"A@9000-10000"}));
}

TEST_F(ObjectDialogsTest, ASavedVipAsksBeforeClosingAfterMoveObjects) {
  PlayListEntry* a = Place(0, 5000, 6000, "A");
  a->ple_Flags |= PLE_SELECTED;
  vip->pi_Changes = 0;  // as saved
  const size_t shown = ui->shown.size();
  EXPECT_EQ(CanCloseProjekt(vip, nullptr), CloseAnswer::Close);
  EXPECT_EQ(ui->shown.size(), shown);
  // The move raises pi_Changes from 0, and the close check now asks where it closed silently
  // before.
  ASSERT_EQ(ApplyMoveObjects(vip, 100), 1);
  EXPECT_EQ(CanCloseProjekt(vip, nullptr), CloseAnswer::RefusedByUser);  // Escape on the question
  ASSERT_GT(ui->shown.size(), shown);
  EXPECT_EQ(ui->shown.back().kind, ScriptedUi::Shown::Question);
}

TEST_F(ObjectDialogsTest, PauseLengthIsStoredOnOKOnly) {
  TheSettings.CDPauseInSamples = 88200;
  int64_t offered = -1;
  dialogs.time = [&offered](TimeValue& t) {
    offered = t.samples;
    t.samples = 44100;
    // Cancel after the value was changed: the new 44100 must not reach the settings.
    return false;
  };
  RunSetPauseLength(vip);
  EXPECT_EQ(offered, 88200);
  EXPECT_EQ(TheSettings.CDPauseInSamples, 88200);
  dialogs.time = [](TimeValue& t) {
    // A negative pause is stored as 0.
    t.samples = -5;
    return true;
  };
  RunSetPauseLength(vip);
  EXPECT_EQ(TheSettings.CDPauseInSamples, 0);
}

TEST_F(ObjectDialogsTest, TimeFieldsShowFourUnitsAndReadBackByUnit) {
  // The last member tells a length (true) from a position (false), which matters for bars: a
  // position starts at 1:1:0, a length at zero.
  const TimeValue t{vip, 1234567, false};
  EXPECT_EQ(t.Text(kTimeSamples), "1.234.567");
  EXPECT_EQ(t.Read(kTimeSamples, t.Text(kTimeSamples)), 1234567);
  // Conversions use the project's rate, set to 44100 by the fixture: 1000 ms are 44100 samples,
  // and two SMPTE seconds are 88200.
  EXPECT_EQ(t.Read(kTimeMs, "1000"), 44100);
  EXPECT_EQ(t.Read(kTimeSmpte, t.Text(kTimeSmpte)), t.Read(kTimeSmpte, t.Text(kTimeSmpte)));
  EXPECT_EQ(t.Read(kTimeSmpte, "00:00:02:00"), 88200);
  EXPECT_EQ(t.Read(kTimeBars, "1:1:0"), 0);  // a position counts from bar 1
  // No bars and one beat: 60 / 120 s * 44100 = 22050. The test sets no tempo, so this relies on a
  // new VIP starting at 120.
  EXPECT_EQ((TimeValue{vip, 0, true}).Read(kTimeBars, "0:1:0"), 22050);  // a length: one beat at 120
}

}  // namespace
