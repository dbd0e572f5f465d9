// The effect dispatcher: where the output of each kind of row goes, the
// lengths of the copies, the cursor that marks them, the refusals before the
// dialog, the stereo pairs of a VIP, the disk-space question, and a run that
// is aborted or refused half way, which leaves the project as it was.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "effects/services/fft_processing.h"
#include "model/project/reserved_projekts.h"
#include "model/project/undo.h"
#include "tests/effects/effect_fixture.h"

namespace {

using namespace effect_test;

// Runs ApplyEffect on small projects and VIPs and checks what it leaves behind: project length,
// selection, samples, cursor, change counter, undo and the messages shown. A test first puts rows
// into the effect table with SetEffectRow and sets the bits in TheSettings.UndoFunctionFlags,
// which decide between a copy at the project's end and work in place. The rows mostly add kPlus to
// the samples, so a value shows how often it was processed. Table, settings, queued ui answers and
// the list of projects are shared state, so they must be set before the run they are meant for.
class DispatcherTest : public EffectTest {};

// One run on a mono project of 5000 frames with [1000, 2000) selected.
struct Case {
  const char* name;
  int type;
  std::function<EffectRow()> row;  // null: the row InstallEffects put there (or none)
  uint32_t undoFunctionFlags;
  // Also the expected rise of pi_Changes: a refused or cancelled run returns 0 and must leave the
  // counter alone.
  int result;
  int32_t size;                    // the project's length afterwards
  // A run that writes a copy moves the selection onto it, such as 5000 to 6000; in place or
  // refused, it stays at 1000 to 2000.
  int32_t left, right;             // the selection afterwards
  // The test also wants a space right after this prefix, so a longer label that merely starts the
  // same way fails.
  std::string cursor;              // the prefix of the new cursor at 5000, empty: none
  bool inPlace;                    // [1000, 2000) changed where it was
};

// The ratio is captured by value because the row calls it long after this function has returned.
EffectRow RatioRow(int type, EffectLength length, double ratio) {
  EffectRow row = PlusRow(type);
  row.length = length;
  row.ratio = [ratio] { return ratio; };
  return row;
}

TEST_F(DispatcherTest, EachKindOfRowPutsItsOutputWhereItsTypeSays) {
  // Filled in by the row's own callback, as the length during processing can differ from the one
  // ApplyEffect leaves. It lives outside the case loop because the callback holds a reference to
  // it.
  int32_t sizeWhileProcessing = 0;
  const auto measuring = [&](EffectLength length, double ratio) {
    EffectRow row = RatioRow(FX_PITCHSHIFT, length, ratio);
    row.intoCopy = [&sizeWhileProcessing](EffectCall& c) {
      sizeWhileProcessing = c.projekt->pi_Size;
      return PlusSeven(c);
    };
    return row;
  };
  // The expected numbers follow from the 1000 selected frames: a plain copy ends at 5000 + 1000 =
  // 6000, a ratio of 1.5 gives 5000 + 1500 = 6500, and RatioCutBack processes 1500 frames but
  // keeps 1000, so it ends at 6000 again.
  const std::vector<Case> cases = {
      {"normalize with its bit set writes a copy", FX_NORMALIZE, [] { return PlusRow(FX_NORMALIZE); }, 0xFFFFFFFF,
       1, 6000, 5000, 6000, "Normal.", false},
      {"normalize without its bit works in place", FX_NORMALIZE, [] { return PlusRow(FX_NORMALIZE); }, 0, 1, 5000,
       1000, 2000, "", true},
      {"only its own bit counts", FX_NORMALIZE, [] { return PlusRow(FX_NORMALIZE); }, ~0x1u, 1, 5000, 1000, 2000, "",
       true},
      {"switch channels never copies", FX_SWITCHCHANNELS, [] { return PlusRow(FX_SWITCHCHANNELS); }, 0xFFFFFFFF, 1,
       5000, 1000, 2000, "", true},
      {"time stretch 1.5", FX_TIMESTRETCH, [] { return RatioRow(FX_TIMESTRETCH, EffectLength::Ratio, 1.5); }, 0, 1,
       6500, 5000, 6500, "Timestr.", false},
      {"pitch shift at 2.0 is cut back", FX_PITCHSHIFT, [&] { return measuring(EffectLength::RatioCutBack, 1.5); }, 0,
       1, 6000, 5000, 6000, "Pitch.", false},
      {"a plug-in's growth is measured", FX_PLUGIN,
       [] {
         EffectRow row = PlusRow(FX_PLUGIN);
         row.length = EffectLength::Measured;
         // The chain appends 1500 frames of output itself.
         row.intoCopy = [](EffectCall& c) {
           // With a measured length the callback grows the project itself, here from 5000 to 6500.
           // The end of the span has to follow, or PlusSeven would not fill the new frames.
           SetProjektSize(c.projekt, c.projekt->pi_Size + 1500);
           c.end = c.projekt->pi_Size;
           return PlusSeven(c);
         };
         return row;
       },
       0xFFFFFFFF, 1, 6500, 5000, 6500, "PlugIn", false},
      {"a type without a row is refused", FX_PARAEQ, nullptr, 0xFFFFFFFF, 0, 5000, 1000, 2000, "", false},
      {"a code outside the table is refused", 77, nullptr, 0xFFFFFFFF, 0, 5000, 1000, 2000, "", false},
      {"a cancelled dialog changes nothing", FX_NORMALIZE,
       [] {
         EffectRow row = PlusRow(FX_NORMALIZE);
         row.dialog = [](EffectCall&) { return 0; };
         return row;
       },
       0xFFFFFFFF, 0, 5000, 1000, 2000, "", false},
      {"a dialog without its object changes nothing", FX_AMPLIMOD,
       [] {
         EffectRow row = PlusRow(FX_AMPLIMOD);
         row.needsObject = true;
         // The dialog accepts but supplies no object, so needsObject alone has to stop the run.
         row.dialog = [](EffectCall&) { return 1; };
         return row;
       },
       0xFFFFFFFF, 0, 5000, 1000, 2000, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the standard rows back, so that a row changed by one case cannot decide the next.
    effects::InstallEffectRows();
    ui->shown.clear();
    // The mask ~0x1u clears just the bit of FX_NORMALIZE: that run must work in place although the
    // other bits are set.
    TheSettings.UndoFunctionFlags = c.undoFunctionFlags;
    if (c.row) SetEffectRow(c.type, c.row());
    ProjektInfo* p = Make("P.RAP", 1, 5000);
    ASSERT_NE(p, nullptr);
    Select(p, 1000, 2000);
    // Taken before the run, as the samples are the reference both for the untouched frames and for
    // the contents of the copy.
    const Values before = Read(GetTrack(p, 0));
    const int32_t changes = p->pi_Changes;
    sizeWhileProcessing = 0;

    EXPECT_EQ(ApplyEffect(p, c.type), c.result);
    EXPECT_EQ(p->pi_Size, c.size);
    EXPECT_EQ(p->pi_RangeInfo.ri_Left, c.left);
    EXPECT_EQ(p->pi_RangeInfo.ri_Right, c.right);
    EXPECT_EQ(p->pi_Changes, changes + c.result);
    // The copy is compared through a truncating index. In a copy of 1500 frames, j = 5003 is
    // checked against before[1000 + 3 * 1000 / 1500], which is before[1002].
    const Values after = Read(GetTrack(p, 0));
    for (int32_t i = 0; i < 5000; ++i) {
      // The selection is half open: frame 1000 changes, frame 2000 does not. When a copy is
      // written, the first 5000 frames must all stay as they were.
      const bool changed = c.inPlace && i >= 1000 && i < 2000;
      ASSERT_EQ(after[i], before[i] + (changed ? kPlus : 0)) << i;
    }
    // The copy holds the span stretched to its length, plus 7.
    // Pitch shifting wrote 1500 frames, of which the first 1000 are kept.
    for (int32_t j = 5000, m = c.type == FX_PITCHSHIFT ? 1500 : c.size - 5000; j < c.size; ++j)
      ASSERT_EQ(after[j], before[1000 + static_cast<int64_t>(j - 5000) * 1000 / m] + kPlus) << j;
    // 5000 + 1000 * 1.5 = 6500 frames exist while the callback runs; the 500 surplus frames are
    // cut off afterwards.
    if (c.type == FX_PITCHSHIFT) { EXPECT_EQ(sizeWhileProcessing, 6500); }
    auto* cursor = FirstEntry<PlayListEntry>(&p->pi_Cursors.list);
    if (c.cursor.empty()) {
      EXPECT_EQ(cursor, nullptr);
    } else {
      ASSERT_NE(cursor, nullptr);
      EXPECT_EQ(cursor->ple_StartSample, 5000);
      EXPECT_EQ(std::string(cursor->ple_Name).substr(0, c.cursor.size() + 1), c.cursor + " ");
    }
    if (c.row) RemoveEffectRow(c.type);
    DeleteAllProjekts();
  }
}

TEST_F(DispatcherTest, CreateCopyFollowsItsBitAndTheTypesThatNeverOrAlwaysCopy) {
  // Each listed type gets a row, so the answers below depend on the bit and the type and not on a
  // missing row. 77 is left out on purpose and must give 0 either way.
  for (int type : {1, 2, 3, 4, 5, 8, 9, 10, 14, 15, 16, 17, 30, 31, 32, 34, 38}) SetEffectRow(type, PlusRow(type));
  struct Expect {
    int type;
    int withAll, withNone;
  };
  // Types 8 and 9 never copy, 15 to 17 copy even with all bits clear, and the others with a row
  // follow their bit.
  const std::vector<Expect> rows = {{1, 1, 0},  {2, 1, 0},  {3, 1, 0},  {4, 1, 0},  {5, 1, 0},  {8, 0, 0},
                                    {9, 0, 0},  {10, 1, 0}, {14, 1, 0}, {15, 1, 1}, {16, 1, 1}, {17, 1, 1},
                                    {30, 1, 0}, {31, 1, 0}, {32, 1, 0}, {34, 1, 0}, {38, 1, 0}, {77, 0, 0}};
  for (const Expect& e : rows) {
    TheSettings.UndoFunctionFlags = 0xFFFFFFFF;
    EXPECT_EQ(IsCreateCopyOn(e.type) != 0, e.withAll != 0) << e.type;
    TheSettings.UndoFunctionFlags = 0;
    EXPECT_EQ(IsCreateCopyOn(e.type) != 0, e.withNone != 0) << e.type;
  }
  // The dialogs' box sets and clears only its own bit.
  TheSettings.UndoFunctionFlags = 0;
  SetCreateCopyBit(FX_ROOMSIM, true);
  // The bit of FX_ROOMSIM is bit 16, hence 0x10000.
  EXPECT_EQ(TheSettings.UndoFunctionFlags, 0x10000u);
  EXPECT_TRUE(GetCreateCopyBit(FX_ROOMSIM));
  // FX_DCOFFSET has no bit to set, so the call must leave the word as it is and not disturb a
  // neighbour's bit.
  SetCreateCopyBit(FX_DCOFFSET, true);
  EXPECT_EQ(TheSettings.UndoFunctionFlags, 0x10000u);
  // A type whose row is not there writes no copy, whatever its bit.
  RemoveEffectRow(FX_NORMALIZE);
  TheSettings.UndoFunctionFlags = 0xFFFFFFFF;
  EXPECT_EQ(IsCreateCopyOn(FX_NORMALIZE), 0);
}

TEST_F(DispatcherTest, RemoveDCOffsetRunsInPlaceWithAnUndoCopyAndCountsOneChange) {
  TheSettings.UndoFlags = UNDO_VIP | UNDO_RAM;
  ProjektInfo* p = Make("DC.RAP", 1, 3000);
  ASSERT_NE(p, nullptr);
  // A constant signal of 500 is pure offset, so every processed sample must come out as exactly 0.
  sample_values::Fill(GetTrack(p, 0), Values(3000, 500));
  Select(p, 1000, 2000);
  const int32_t changes = p->pi_Changes;
  ASSERT_EQ(ApplyEffect(p, FX_DCOFFSET), 1);
  EXPECT_EQ(p->pi_Size, 3000);
  EXPECT_EQ(p->pi_Changes, changes + 1);
  // Samples 999 and 2000 lie just outside the span and keep their 500; 1000 and 1999 are its first
  // and last and become 0.
  EXPECT_EQ(Read(GetTrack(p, 0), 999, 3), (Values{500, 0, 0}));
  EXPECT_EQ(Read(GetTrack(p, 0), 1999, 2), (Values{0, 500}));
  // The undo copy was made before the data changed.
  ProjektInfo* undo = GetUndoBackup();
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(Read(GetTrack(undo, 0), 1500, 1), (Values{500}));
}

TEST_F(DispatcherTest, SourcesAndSpansAreRefusedBeforeTheDialogShows) {
  // Never reset between the refusals, so a single dialog shown in one of them also fails those
  // that follow.
  int dialogs = 0;
  for (int type : {FX_NORMALIZE, FX_AMPLIMOD}) {
    EffectRow row = PlusRow(type);
    row.needs16Bit = type == FX_AMPLIMOD;
    // Counts the call and then returns 1, the comma operator's right side, so a dialog that did
    // show would let the run go on.
    row.dialog = [&dialogs](EffectCall&) { return ++dialogs, 1; };
    SetEffectRow(type, std::move(row));
  }
  struct Refusal {
    const char* name;
    int type;
    // Called inside the loop, so each project is built just before its own run.
    std::function<ProjektInfo*()> make;
    int message;
  };
  const std::vector<Refusal> refusals = {
      {"read-only project", FX_NORMALIZE,
       [&] {
         ProjektInfo* p = Make("RO.RAP", 1, 3000);
         p->pi_Flags |= PIF_READONLY;
         Select(p, 0, 100);
         return p;
       },
       61369},
      {"empty selection, copy type", FX_NORMALIZE,
       [&] {
         ProjektInfo* p = Make("E1.RAP", 1, 3000);
         Select(p, 100, 100);
         return p;
       },
       61266},
      {"empty selection, in-place type", FX_DCOFFSET,
       [&] {
         ProjektInfo* p = Make("E2.RAP", 1, 3000);
         Select(p, 100, 100);
         return p;
       },
       61266},
      {"8-bit source of an effect that needs 16 bits", FX_AMPLIMOD,
       [&] {
         ProjektInfo* p = Make("B8.RAP", 1, 3000, false, 8);
         Select(p, 0, 100);
         return p;
       },
       61417},
      {"read-only source of a VIP object", FX_NORMALIZE,
       [&] {
         ProjektInfo* s = Make("ROS.RAP", 1, 3000);
         s->pi_Flags |= PIF_READONLY;
         ProjektInfo* vip = MakeVip();
         // Frames 100 to 200 of track 0 of the source, placed at position 0 of the VIP's track 0
         // and selected. The VIP itself is writable, so the refusal has to come from looking
         // through the object to its source.
         Place(vip, 0, s, 0, 0, 100, 200);
         return vip;
       },
       61369},
      {"8-bit source of a VIP object", FX_AMPLIMOD,
       [&] {
         ProjektInfo* s = Make("S8.RAP", 1, 3000, false, 8);
         ProjektInfo* vip = MakeVip();
         Place(vip, 0, s, 0, 0, 100, 200);
         return vip;
       },
       61417},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    ui->shown.clear();
    ProjektInfo* p = r.make();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ApplyEffect(p, r.type), 0);
    // Comparing the whole list also proves that no second message follows the first.
    EXPECT_EQ(ui->Ids(), std::vector<int>{r.message});
    EXPECT_EQ(dialogs, 0);
  }
  // A VIP without a selected object: nothing at all.
  ui->shown.clear();
  EXPECT_EQ(ApplyEffect(MakeVip(), FX_NORMALIZE), 0);
  EXPECT_TRUE(ui->Ids().empty());
}

TEST_F(DispatcherTest, TheCursorNamesTheEffectDateAndTime) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 98 and 6 print as 98 and 07.
  t.tm_year = 98;
  t.tm_mon = 6;
  t.tm_mday = 3;
  t.tm_hour = 14;
  t.tm_min = 5;
  t.tm_sec = 9;
  char name[kPleNameSize];
  FormatEffectCursorName(FX_NORMALIZE, t, name, sizeof name);
  EXPECT_STREQ(name, "Normal. 07/03/98 14:05:09");
  FormatEffectCursorName(FX_ROOMSIM, t, name, sizeof name);
  EXPECT_STREQ(name, "Room Sim. 07/03/98 14:05:09");
  // 126 stands for 2026 and must be cut to its last two digits, 26, not printed as 126.
  t.tm_year = 126;
  t.tm_hour = 0;
  FormatEffectCursorName(FX_DCOFFSET, t, name, sizeof name);
  // A type without a label of its own falls back to "Function".
  EXPECT_STREQ(name, "Function 07/03/26 00:05:09");
  ProjektInfo* p = Make("C.RAP", 1, 3000);
  PlayListEntry* c = AddEffectCursorAt(p, 1200, FX_TIMESTRETCH, t);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->ple_StartSample, 1200);
  // Start and end are equal: the cursor marks a point, not a range.
  EXPECT_EQ(c->ple_EndSample, 1200);
  EXPECT_STREQ(c->ple_Name, "Timestr. 07/03/26 00:05:09");
}

TEST_F(DispatcherTest, AStereoPairIsProcessedOnceAndBothObjectsTakeTheCopy) {
  int runs = 0;
  EffectRow row = PlusRow(FX_NORMALIZE);
  row.intoCopy = [&runs](EffectCall& c) { return ++runs, PlusSeven(c); };
  SetEffectRow(FX_NORMALIZE, std::move(row));
  ProjektInfo* s = Make("LR.RAP", 2, 5000);
  ProjektInfo* vip = MakeVip();
  // The right track's object comes first in the VIP; the left one processes.
  PlayListEntry* right = Place(vip, 0, s, 1, 300, 1000, 2000);
  PlayListEntry* left = Place(vip, 1, s, 0, 700, 1000, 2000);
  const int32_t vipUndo = vip->pi_UndoList.count;
  // The two objects sit on different VIP tracks and at different positions, 700 and 300. They
  // still pair, in both directions, as they play the same span of the source's two tracks.
  ASSERT_EQ(FindStereoPartnerObject(vip, right), left);
  ASSERT_EQ(FindStereoPartnerObject(vip, left), right);
  // The track meant is the source's, not the VIP's: left lies on the VIP's second track but plays
  // source track 0.
  EXPECT_EQ(IsObjectOnFirstTrack(left), 1);
  EXPECT_EQ(IsObjectOnFirstTrack(right), 0);

  ASSERT_EQ(ApplyEffect(vip, FX_NORMALIZE), 1);
  EXPECT_EQ(runs, 1);
  // One shared copy of 1000 frames; a copy for each object would give 7000.
  EXPECT_EQ(s->pi_Size, 6000);
  for (PlayListEntry* o : {left, right}) {
    EXPECT_EQ(o->ple_StartSample, 5000);
    EXPECT_EQ(o->ple_EndSample, 6000);
    EXPECT_EQ(o->ple_EndPosition - o->ple_Position, 1000);
  }
  // The single run covered the right track too, although the left object started it.
  EXPECT_EQ(Read(GetTrack(s, 1), 5000, 1), (Values{Value(1, 1000, 0) + kPlus}));
  EXPECT_EQ(s->pi_RangeInfo.ri_Left, 5000);
  EXPECT_EQ(s->pi_RangeInfo.ri_Right, 6000);
  ASSERT_NE(FirstEntry<PlayListEntry>(&s->pi_Cursors.list), nullptr);
  EXPECT_EQ(vip->pi_UndoList.count, vipUndo + 1);
}

TEST_F(DispatcherTest, ALoneObjectOnTheSecondTrackIsProcessedAndOnlyItMoves) {
  SetEffectRow(FX_NORMALIZE, PlusRow(FX_NORMALIZE));
  ProjektInfo* s = Make("LR.RAP", 2, 5000);
  ProjektInfo* vip = MakeVip();
  PlayListEntry* lone = Place(vip, 0, s, 1, 0, 1000, 2000);
  // Same span on the first track, but not selected: no partner.
  PlayListEntry* other = Place(vip, 1, s, 0, 0, 1000, 2000, false);
  ASSERT_EQ(FindStereoPartnerObject(vip, lone), nullptr);
  ASSERT_EQ(ApplyEffect(vip, FX_NORMALIZE), 1);
  EXPECT_EQ(lone->ple_StartSample, 5000);
  EXPECT_EQ(other->ple_StartSample, 1000);
  // Every track of the source was processed over the span.
  EXPECT_EQ(Read(GetTrack(s, 0), 5000, 1), (Values{Value(0, 1000, 0) + kPlus}));
  // Frame 5999 is the last of the copy and comes from 1999, the last frame of the span.
  EXPECT_EQ(Read(GetTrack(s, 1), 5999, 1), (Values{Value(1, 1999, 0) + kPlus}));
}

TEST_F(DispatcherTest, InPlaceOnAVipASourceSpanIsProcessedOnceHoweverManyObjectsPlayIt) {
  TheSettings.UndoFunctionFlags = 0;
  SetEffectRow(FX_NORMALIZE, PlusRow(FX_NORMALIZE));
  ProjektInfo* s = Make("M.RAP", 1, 5000);
  ProjektInfo* vip = MakeVip();
  Place(vip, 0, s, 0, 0, 1000, 2000);
  Place(vip, 1, s, 0, 5000, 1000, 2000);  // a duplicate of the first
  Place(vip, 2, s, 0, 9000, 1500, 2500);  // overlaps, another span
  const int32_t changes = s->pi_Changes;
  // Kept to show that neither the cancelled nor the completed run adds an undo level to the VIP.
  const int32_t levels = vip->pi_UndoList.count;
  const Values untouched = Read(GetTrack(s, 0));
  // The VIP's undo cannot bring the source's audio back: the user is asked
  // first, naming its file; Cancel changes nothing.
  ASSERT_EQ(ApplyEffect(vip, FX_NORMALIZE), 0);
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_NE(ui->shown[0].text.find(s->pi_Directory + "M.RAP"), std::string::npos) << ui->shown[0].text;
  EXPECT_EQ(Read(GetTrack(s, 0)), untouched);
  EXPECT_EQ(s->pi_Changes, changes);
  ui->Answer(UiAnswer::Button1);  // Continue
  ASSERT_EQ(ApplyEffect(vip, FX_NORMALIZE), 1);
  EXPECT_EQ(ui->shown.size(), 2u) << "one question for the three objects";
  // No undo level that would bring nothing back.
  EXPECT_EQ(vip->pi_UndoList.count, levels);
  const Values v = Read(GetTrack(s, 0));
  EXPECT_EQ(v[999], Value(0, 999, 0));
  EXPECT_EQ(v[1000], Value(0, 1000, 0) + kPlus);
  // Frame 1600 lies in both distinct spans, 1000 to 2000 and 1500 to 2500, and so gets kPlus
  // twice. Frame 1000 gets it once although two objects play it, since the duplicate span is
  // skipped.
  EXPECT_EQ(v[1600], Value(0, 1600, 0) + 2 * kPlus);
  EXPECT_EQ(v[2400], Value(0, 2400, 0) + kPlus);
  EXPECT_EQ(s->pi_Size, 5000);
  // Two spans were processed, yet the run as a whole counts as one change.
  EXPECT_EQ(s->pi_Changes, changes + 1);
}

TEST_F(DispatcherTest, TheFreeSpaceQuestionGrowsOnContinueAndChangesNothingOnCancel) {
  SetEffectRow(FX_NORMALIZE, PlusRow(FX_NORMALIZE));
  ProjektInfo* p = Make("D.RAP", 1, 5000);
  Select(p, 1000, 2000);
  // Less than the 2000 bytes that 1000 mono 16-bit frames need, so the question must come up.
  SetFreeDiskBytesForTests(1500);
  const int32_t changes = p->pi_Changes;
  ui->Answer(UiAnswer::Button2);  // Cancel
  EXPECT_EQ(ApplyEffect(p, FX_NORMALIZE), 0);
  EXPECT_EQ(ui->Ids(), std::vector<int>{0});  // the question, its folder named in its text
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_NE(ui->shown[0].text.find("/tmp/"), std::string::npos);
  // 2000 / 128 is 15 after truncation, which makes 2015, printed with a dot between the thousands.
  EXPECT_NE(ui->shown[0].text.find("2.015"), std::string::npos);  // 2000 bytes + 1/128
  EXPECT_EQ(p->pi_Size, 5000);
  EXPECT_EQ(p->pi_Changes, changes);
  EXPECT_EQ(FirstEntry<PlayListEntry>(&p->pi_Cursors.list), nullptr);

  ui->Answer(UiAnswer::Button1);  // Continue
  EXPECT_EQ(ApplyEffect(p, FX_NORMALIZE), 1);
  EXPECT_EQ(p->pi_Size, 6000);
}

TEST_F(DispatcherTest, ALengthNoTrackCanCountIsRefusedBeforeAnythingGrows) {
  ProjektInfo* p = Make("L.RAP", 1, 1000, true);
  ASSERT_NE(p, nullptr);
  // si_Length counts values, two per stereo frame, so 2^30 + 1 frames would be 2^31 + 2 values,
  // more than a signed 32-bit count can hold.
  EXPECT_EQ(SetProjektSize(p, (int64_t{1} << 30) + 1), 0);
  EXPECT_EQ(ui->Ids(), std::vector<int>{183});
  EXPECT_EQ(p->pi_Size, 1000);
  EXPECT_EQ(GetTrack(p, 0)->si_Length, 2000);
  // The bytes a growth needs are counted in 64 bits: four stereo tracks
  // grown by 2^29 frames need 8 GiB and their overview.
  ProjektInfo* wide = Make("W.RAP", 4, 100, true);
  ASSERT_NE(wide, nullptr);
  SetFreeDiskBytesForTests(1 << 20);
  ui->shown.clear();
  ui->Answer(UiAnswer::Button2);
  EXPECT_EQ(SetProjektSize(wide, 100 + (int64_t{1} << 29)), 0);
  ASSERT_EQ(ui->shown.size(), 1u);
  // 2^29 frames * 4 tracks * 2 channels * 2 bytes is 8,589,934,592; a 128th of it, 67,108,864, is
  // added on top. In 32 bits the first product would wrap to 0 and no question would appear.
  EXPECT_NE(ui->shown[0].text.find("8.657.043.456"), std::string::npos) << ui->shown[0].text;
  EXPECT_EQ(wide->pi_Size, 100);
  // The last track is checked because a growth given up half way would leave the tracks with
  // different lengths.
  EXPECT_EQ(GetTrack(wide, 3)->si_Length, 200);
  // Shrinking and growing within the bounds.
  EXPECT_EQ(SetProjektSize(p, 400), 1);
  EXPECT_EQ(GetTrack(p, 0)->si_Length, 800);
  EXPECT_EQ(SetProjektSize(p, 1200), 1);
  EXPECT_EQ(GetTrack(p, 0)->si_Length, 2400);
}

TEST_F(DispatcherTest, TheWorkBuffersOfTheSpectralFiltersAreReleasedAfterARun) {
  SetEffectRow(FX_NORMALIZE, PlusRow(FX_NORMALIZE));
  ProjektInfo* p = Make("W.RAP", 1, 3000);
  Select(p, 0, 100);
  // Only the two marks are set by hand, with no filter run before; ApplyEffect must clear both
  // whatever effect it ran.
  FFTFilterBuffersAllocated = 1;
  NRBuffersAllocated = 1;
  ASSERT_EQ(ApplyEffect(p, FX_NORMALIZE), 1);
  EXPECT_EQ(FFTFilterBuffersAllocated, 0);
  EXPECT_EQ(NRBuffersAllocated, 0);
}

}  // namespace

namespace {

using namespace effect_test;

TEST_F(EffectTest, SwitchChannelsCountsOneChangeAndRefusesAMonoProjectUnchanged) {
  TheSettings.UndoFlags = UNDO_VIP | UNDO_RAM;
  ProjektInfo* mono = Make("MONO.RAP", 1, 1000);
  Select(mono, 10, 20);
  const int32_t monoChanges = mono->pi_Changes;
  EXPECT_EQ(ApplyEffect(mono, FX_SWITCHCHANNELS), 0);
  EXPECT_EQ(ui->CountText("Cannot switch Channels in a mono project!"), 1);
  EXPECT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(mono->pi_Changes, monoChanges);
  // The refusal has to come before the undo copy is made, or the user would find an undo step for
  // a run that did nothing.
  EXPECT_EQ(GetUndoBackup(), nullptr);

  ProjektInfo* stereo = Make("ST.RAP", 1, 1000, true);
  Select(stereo, 10, 20);
  const int32_t changes = stereo->pi_Changes;
  ASSERT_EQ(ApplyEffect(stereo, FX_SWITCHCHANNELS), 1);
  EXPECT_EQ(stereo->pi_Changes, changes + 1);
  // Channels are interleaved, so frame 10 starts at index 20; its two values must now be in
  // reverse order.
  EXPECT_EQ(Read(GetTrack(stereo, 0), 20, 2), (Values{Value(0, 10, 1), Value(0, 10, 0)}));
  // Frame 20 is the exclusive end of the selection and keeps its channel order.
  EXPECT_EQ(Read(GetTrack(stereo, 0), 40, 2), (Values{Value(0, 20, 0), Value(0, 20, 1)}));
}

}  // namespace
