// Takes in a VIP: the objects a take clears away, the objects it makes, and
// punch recording: the take is exactly the input of the punch window.
#include "edit/objects.h"
#include "model/project/objects.h"
#include "model/project/undo.h"
#include "model/project/vipinsert.h"
#include "tests/engine/record/record_fixture.h"
#include "tests/support/projekt_builder.h"

namespace {

// Checks what becomes of a VIP's objects when a take is recorded into it, in stages that share
// this fixture. The cut under a take is first called directly on hand-made objects. Then
// recordings started and ended by the dialog's calls make a VIP and its objects, and last, record
// unit 0 is driven step by step through a punch window, once to keep the takes and once to discard
// them. Source and Vip build the projects, and Spans reads a track back as start and end pairs.
// Recordings run on the simulated clock, so their lengths follow from the milliseconds advanced.
class VipTakeTest : public RecordTest {
 protected:
  // The counter is shared with Vip, so no two projects of one test get the same file name:
  // SRC1.RAP, then V2.VIP.
  ProjektInfo* Source(int32_t length) {
    ProjektInfo* p = ProjektBuilder("SRC" + std::to_string(++made) + ".RAP")
                         .Length(length)
                         .Folder(dir.string() + "/")
                         .Make();
    return p;
  }
  ProjektInfo* Vip(int tracks) {
    ProjektInfo* v = ProjektBuilder("V" + std::to_string(++made) + ".VIP").Vip(0).Tracks(tracks).Folder(dir.string() + "/").Make();
    // A size far past the positions used on these VIPs; the cut cases reach no farther than 31000.
    if (v) v->pi_Size = 2000000;
    return v;
  }
  // An object of the source's [0, length) at position on track 0.
  PlayListEntry* Object(ProjektInfo* vip, ProjektInfo* source, int32_t position, int32_t length) {
    // The insert call below has no parameter for the source. Its range and the active project in
    // TheSampleBase are set first, and they stay set after the call.
    source->pi_CurrentRange = nullptr;
    source->pi_RangeInfo.ri_Left = 0;
    source->pi_RangeInfo.ri_Right = length;
    TheSampleBase->sb_ActivePhysProjekt = source;
    return InsertProjektObjects(vip, position, 0, 0, 0xC0C0C0, 0, nullptr);
  }
  // Gives the pairs in the order of the object list, so a comparison checks the order of the
  // pieces as well as their places.
  static std::vector<std::pair<int32_t, int32_t>> Spans(SampleInfo* t) {
    std::vector<std::pair<int32_t, int32_t>> s;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      s.emplace_back(o->ple_Position, o->ple_EndPosition);
    return s;
  }
  int made = 0;
};

TEST_F(VipTakeTest, ATakeCutsTheObjectsUnderItByTheirPlace) {
  struct Case {
    const char* what;
    int32_t position, length;
    bool crossfade;
    // Start and end of each object left on the track; empty when the take swallows the object.
    std::vector<std::pair<int32_t, int32_t>> after;
  };
  // The take lies at 10000..20000 of the VIP (a = 10000, f = 20000).
  const int32_t x = static_cast<int32_t>(44100 * TheSettings.CrossFadeTime * 0.001), g = x / 2;
  // With a crossfade time of 10 ms, x would be 441 and g 220: an object at 1000..31000 would leave
  // 1000..10220 and 19780..31000, each piece reaching g into the take. An object that ends inside
  // the take stays whole, 1000..15000. The case "inside by half a crossfade" sticks out by x - 1
  // samples on both sides, from 10000 - x + 1 to 20000 + x - 1, and is still expected to vanish.
  const std::vector<Case> cases = {
      {"covers the take", 1000, 30000, false, {{1000, 10000}, {20000, 31000}}},
      {"covers the take, crossfaded", 1000, 30000, true, {{1000, 10000 + g}, {20000 - g, 31000}}},
      {"ends inside", 1000, 14000, false, {{1000, 15000}}},
      {"starts inside, ends behind", 15000, 10000, false, {{20000, 25000}}},
      {"starts inside, ends behind, crossfaded", 15000, 10000, true, {{20000 - g, 25000}}},
      {"inside", 12000, 5000, false, {}},
      {"inside by half a crossfade", 10000 - x + 1, 10000 + 2 * x - 2, true, {}},
      {"behind", 20000, 5000, false, {{20000, 25000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new source and a new VIP, so no piece left by the case before is counted.
    // 60000 samples cover the longest object, 30000.
    ProjektInfo* src = Source(60000);
    ProjektInfo* vip = Vip(1);
    vip->pi_AutoCrossfade = c.crossfade;
    ASSERT_TRUE(Object(vip, src, c.position, c.length));
    // The take's length is the difference of the last two arguments, 10500 - 500 = 10000, which
    // puts its end at 20000.
    CutObjectsUnderTake(vip, 0, 1, 10000, 500, 10500);
    SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list);
    EXPECT_EQ(Spans(t), c.after);
    if (c.crossfade && c.after.size() == 2) {
      auto* left = FirstEntry<PlayListEntry>(&t->si_Objects.list);
      auto* right = NextEntry(left);
      // The fade is the full x although the piece reaches only g past the take's edge, so it lies
      // around the edge: with x = 441 it would run from 9779 to 10220.
      EXPECT_EQ(left->ple_FadeOut, x);
      EXPECT_EQ(right->ple_FadeIn, x);
      EXPECT_TRUE(right->ple_Flags & PLE_CROSSFADE);
      // The right piece plays on from where the take ends.
      EXPECT_EQ(right->ple_StartSample - left->ple_StartSample, right->ple_Position - left->ple_Position);
    }
  }
}

// Both recordings go into the same project and VIP. The second take has to start where the first
// ended, in the samples and on the track alike.
TEST_F(VipTakeTest, TakesOfOneDialogSessionLandOneBehindTheOtherInANewVip) {
  TheSettings.Flags |= FLAGS_CREATE_VIP_OBJECT;
  TheSettings.RecordBuffer = 4411;
  SingleRecordSetup s;
  s.rate = 44100;
  s.callback = FrameMsgWindow;
  ASSERT_EQ(StartSingleRecording(s), 1);
  AdvanceSimulatedClockMs(300);
  // The answer is given before the recording ends, so that it is there when EndSingleRecording
  // asks its question.
  ui->Answer(UiAnswer::Button1);
  EndSingleRecording();
  ProjektInfo* p = RecordUnits[0].ru_Projekt;
  ProjektInfo* vip = RecordUnits[0].ru_Vip;
  ASSERT_TRUE(p && vip);
  EXPECT_EQ(vip->pi_Name, "NEW.VIP");
  // Read before the second start, since the project grows from there. This one number is later the
  // end of the first object and both the start sample and the position of the second.
  const int32_t first = p->pi_Size;
  ASSERT_EQ(StartSingleRecording(s), 1);
  AdvanceSimulatedClockMs(200);
  ui->Answer(UiAnswer::Button1);
  EndSingleRecording();
  EXPECT_EQ(KeptTakes, 2);
  SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list);
  const std::vector<std::pair<int32_t, int32_t>> want = {{0, first}, {first, p->pi_Size}};
  EXPECT_EQ(Spans(t), want);
  auto* o1 = FirstEntry<PlayListEntry>(&t->si_Objects.list);
  auto* o2 = NextEntry(o1);
  EXPECT_EQ(o1->ple_StartSample, 0);
  EXPECT_EQ(o2->ple_StartSample, first);
  EXPECT_EQ(o1->ple_BackColor, 0xC0C0C0u);
  EXPECT_EQ(o1->ple_ForeColor, GetPaletteColor(0, 0));
  // The palette index moves on with each take, 0 and then 1, while the back colour checked above
  // is a fixed grey.
  EXPECT_EQ(o2->ple_ForeColor, GetPaletteColor(0, 1));
  EXPECT_EQ(o2->ple_OrgPosition, first);
  EXPECT_EQ(o2->ple_OrgTrack, 0);
  PlayListEntry* take2 = FindRangeByName(p, "Take2");
  ASSERT_TRUE(take2);
  EXPECT_TRUE(take2->ple_Flags & PLE_TAKE);
  EXPECT_EQ(take2->ple_OrgPosition, first);
  // The range in the recorded project and the object in the VIP carry the same time, which ties
  // the two together.
  EXPECT_EQ(take2->ple_TakeTime, o2->ple_TakeTime);
}

// 300 ms at 44100 Hz are 13230 frames, far fewer than the offset of 1000000. The samples stay in
// the project, but no range, cursor or object may be made from them.
TEST_F(VipTakeTest, ATakeShorterThanTheOffsetIsEmpty) {
  TheSettings.Flags |= FLAGS_CREATE_VIP_OBJECT | FLAGS_PLAY_WHILE_RECORD;
  TheSettings.RecordWhilePlayOffset = 1000000;
  SingleRecordSetup s;
  s.rate = 44100;
  s.callback = FrameMsgWindow;
  ASSERT_EQ(StartSingleRecording(s), 1);
  AdvanceSimulatedClockMs(300);
  ui->Answer(UiAnswer::Button1);
  EndSingleRecording();
  ProjektInfo* p = RecordUnits[0].ru_Projekt;
  ProjektInfo* vip = RecordUnits[0].ru_Vip;
  ASSERT_TRUE(p && vip);
  EXPECT_GT(p->pi_Size, 0);
  EXPECT_EQ(p->pi_Ranges.count, 0);
  EXPECT_EQ(p->pi_Cursors.count, 0);
  // Goes through all tracks of the new VIP, so an object put on the wrong one would be found too.
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t)) EXPECT_EQ(t->si_Objects.count, 0);
}

// Punch recording on a unit as the record tracks drive it, without playback.
class PunchTest : public VipTakeTest {
 protected:
  struct Row {
    const char* what;
    int32_t left, right;  // the selection (the loop)
    int32_t pi, po;       // -1: no marker
    bool crossfade;
    bool once;            // PLAYOPT_ONCE: no loop
    // How many takes the run must leave; 0 means that the recording is discarded.
    int takes;
  };
  static constexpr int32_t kN = 4000;  // samples per buffer

  // Returns void because ASSERT_TRUE can only be used in such a function. A failed assert leaves
  // this helper, not the test that called it.
  void SetMarker(ProjektInfo* vip, const char* name, int32_t at, uint32_t flag) {
    // Start and end are the same position, which makes the entry a point and not a range.
    EntryDescriptor d{at, at, -30000, 30000, name};
    PlayListEntry* c = NewCursorEntry(vip, &d);
    ASSERT_TRUE(c);
    c->ple_Flags |= flag;
  }
};

TEST_F(PunchTest, TheTakeIsExactlyTheInputOfThePunchWindow) {
  // Places are chosen against buffers of 4000 frames: 8000 opens the third buffer, 9123 lies
  // within it, 11999 is its last frame, and 12100 and 15000 both fall in the fourth. In the loop
  // of 29000 the window opens at input frames 8000 and 37000; a third pass would open at 66000,
  // after the 61740 recorded, hence two takes.
  const std::vector<Row> rows = {
      {"PI at a buffer start", 0, 0, 8000, 20000, false, true, 1},
      {"PI inside a buffer", 0, 0, 9123, 21000, false, true, 1},
      {"PI on a buffer's last frame", 0, 0, 11999, 17000, false, true, 1},
      {"PI and PO in one buffer", 0, 0, 12100, 15000, false, true, 1},
      {"crossfaded", 0, 0, 9123, 21000, true, true, 1},
      {"a loop met twice", 1000, 30000, 9000, 14000, false, false, 2},
      {"no punch-in", 0, 0, -1, 20000, false, true, 0},
  };
  TheSettings.Flags |= FLAGS_VIP_RECORD_PUNCH | FLAGS_CREATE_VIP_OBJECT;
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ProjektInfo* vip = Vip(2);
    vip->pi_RangeInfo.ri_Left = r.left;
    vip->pi_RangeInfo.ri_Right = r.right;
    vip->pi_AutoCrossfade = r.crossfade;
    vip->pi_PlayOptions = r.once ? 0x8 : 0;
    vip->pi_RecordMark = 2;
    if (r.pi >= 0) SetMarker(vip, "PI", r.pi, CURSOR_PUNCHIN);
    if (r.po >= 0) SetMarker(vip, "PO", r.po, CURSOR_PUNCHOUT);
    FirstEntry<SampleInfo>(&vip->pi_Tracks.list)->si_TrackFlags |= TRK_RECORD;
    CreateUndoProjekt(vip);
    MarkPunchUndoLevel(vip);
    // Counted after the mark is set, so a row without a take can show that the VIP's undo list is
    // just as long afterwards.
    const int32_t undoLevels = vip->pi_UndoList.count;
    RecordUnit* u = &RecordUnits[0];
    // The rows share unit 0. Its master mark, project, VIP and file name are set anew for each
    // row, so nothing of the previous row is recorded into.
    for (auto& unit : RecordUnits) unit.ru_Master = 0;
    u->ru_Master = 1;
    u->ru_Projekt = nullptr;
    u->ru_Vip = nullptr;
    std::snprintf(u->ru_FileName, sizeof u->ru_FileName, "PUNCH%d.HDP", n++);
    ClearRecordTargetFlags();
    ASSERT_EQ(OpenRecordUnit(u, 44100, 16, MEM_HD | MEM_MONO | MEM_MONOFILE | MEM_WAVE, 1, 0, FrameMsgWindow, kN, 6), 1);
    ASSERT_EQ(CreateRecordProjekt(u, 0, vip), 1);
    ASSERT_EQ(QueueRecordBuffers(u, RU_BUFFER_RECORD), 1);
    IsRecording = 1;
    // Read directly before the start, with no advance of the clock in between: this is the number
    // of the first input frame, from which the expected samples are counted.
    const uint64_t first = ClockFrame(44100);
    ASSERT_EQ(StartAIU(u, 1), 1);
    AdvanceSimulatedClockMs(1400);  // 61740 frames: twice round a loop of 29000
    IsRecording = 0;
    StopRecordUnit(u);
    // Stores the buffers that came back with the stop; this has to happen before FinishRecording
    // settles what is kept.
    StoreReturnedBuffers(u);
    // Without a punch-in the recording is discarded without a question.
    FinishRecording(u, r.takes > 0 ? 1 : 0);
    CloseRecordUnit(u);
    ProjektInfo* p = u->ru_Projekt;
    ASSERT_TRUE(p);
    if (r.takes == 0) {
      EXPECT_EQ(p->pi_Ranges.count, 0);
      EXPECT_EQ(p->pi_Size, 0);
      for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t)) EXPECT_EQ(t->si_Objects.count, 0);
      EXPECT_EQ(vip->pi_UndoList.count, undoLevels);
      continue;
    }
    const int32_t x = r.crossfade ? static_cast<int32_t>(44100 * TheSettings.CrossFadeTime * 0.001) : 0;
    // A crossfade widens the window by x / 2 at both ends. With x = 441, markers at 9123 and 21000
    // would give 8903 to 21220.
    const int32_t in = r.pi - x / 2, out = r.po + x / 2;
    const std::vector<int16_t> stored = Values16(FirstEntry<SampleInfo>(&p->pi_Tracks.list));
    for (int k = 1; k <= r.takes; ++k) {
      SCOPED_TRACE(k);
      PlayListEntry* take = FindRangeByName(p, ("Take" + std::to_string(k)).c_str());
      ASSERT_TRUE(take);
      // An assert and not an expectation, because the loop below indexes the stored samples by
      // this length.
      ASSERT_EQ(take->ple_EndSample - take->ple_StartSample, out - in);
      // The input frame heard at VIP position in on pass k.
      const uint64_t pass = static_cast<uint64_t>(k - 1) * static_cast<uint64_t>(r.right - r.left);
      // For the second pass of the loop row this is first + (9000 - 1000) + 29000 = first + 37000.
      // Rows without a loop have both selection ends at 0, so only the punch-in counts.
      const uint64_t at = first + static_cast<uint64_t>(in - r.left) + pass;
      for (int32_t i = 0; i < out - in; ++i)
        ASSERT_EQ(stored[static_cast<size_t>(take->ple_StartSample + i)], NullInputCounterSample(at + i, 0)) << i;
      EXPECT_TRUE(take->ple_Flags & PLE_TAKE);
      EXPECT_EQ(take->ple_OrgPosition, in);
    }
    // The last take's object lies on the armed track at the punch-in.
    SampleInfo* armed = FirstEntry<SampleInfo>(&vip->pi_Tracks.list);
    ASSERT_GE(armed->si_Objects.count, 1);
    auto* o = FirstEntry<PlayListEntry>(&armed->si_Objects.list);
    EXPECT_EQ(o->ple_Position, in);
    EXPECT_EQ(o->ple_EndPosition, out);
  }
}

}  // namespace

namespace {

// The window 5000..9000 closes well before the 17640 frames of 400 ms are over, so the take, its
// object and its undo levels exist while the recording still runs. The discard must then take all
// of them back.
TEST_F(PunchTest, ADiscardedPunchRecordingReturnsTheVipToItsMarkedLevel) {
  TheSettings.Flags |= FLAGS_VIP_RECORD_PUNCH | FLAGS_CREATE_VIP_OBJECT;
  ProjektInfo* vip = Vip(2);
  vip->pi_PlayOptions = 0x8;
  vip->pi_RecordMark = 2;
  SetMarker(vip, "PI", 5000, CURSOR_PUNCHIN);
  SetMarker(vip, "PO", 9000, CURSOR_PUNCHOUT);
  FirstEntry<SampleInfo>(&vip->pi_Tracks.list)->si_TrackFlags |= TRK_RECORD;
  CreateUndoProjekt(vip);
  MarkPunchUndoLevel(vip);
  // The level the VIP has to return to, read before the recording adds its own.
  const int32_t levels = vip->pi_UndoList.count;
  RecordUnit* u = &RecordUnits[0];
  u->ru_Master = 1;
  std::snprintf(u->ru_FileName, sizeof u->ru_FileName, "DISCARD.HDP");
  ClearRecordTargetFlags();
  ASSERT_EQ(OpenRecordUnit(u, 44100, 16, MEM_HD | MEM_MONO | MEM_MONOFILE | MEM_WAVE, 1, 0, FrameMsgWindow, kN, 6), 1);
  ASSERT_EQ(CreateRecordProjekt(u, 0, vip), 1);
  ASSERT_EQ(QueueRecordBuffers(u, RU_BUFFER_RECORD), 1);
  IsRecording = 1;
  ASSERT_EQ(StartAIU(u, 1), 1);
  AdvanceSimulatedClockMs(400);
  ProjektInfo* p = u->ru_Projekt;
  ASSERT_TRUE(FindRangeByName(p, "Take1"));
  EXPECT_EQ(FirstEntry<SampleInfo>(&vip->pi_Tracks.list)->si_Objects.count, 1);
  EXPECT_GT(vip->pi_UndoList.count, levels);
  IsRecording = 0;
  StopRecordUnit(u);
  StoreReturnedBuffers(u);
  // The 0 discards the recording; the test above passes 1 to keep its takes.
  FinishRecording(u, 0);
  CloseRecordUnit(u);
  EXPECT_EQ(p->pi_Size, 0);
  EXPECT_FALSE(FindRangeByName(p, "Take1"));
  EXPECT_EQ(vip->pi_UndoList.count, levels);
  EXPECT_EQ(FirstEntry<SampleInfo>(&vip->pi_Tracks.list)->si_Objects.count, 0);
}

}  // namespace
