// The automation curves' values, mouse work and bulk edits.
#include <gtest/gtest.h>

#include <functional>

#include "mixer/automation.h"
#include "mixer/services/linked_track.h"
#include "model/base/settings.h"
#include "model/project/viewsection.h"
#include "tests/mixer/mixer_fixture.h"
#include "tests/support/scripted_ui.h"

namespace {

// Sets up a project of 2000 samples and a section showing the first 1000 of them on track 0. With
// one sample per pixel, distances in the click tests read the same in pixels and in samples.
class CurvesTest : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    vip = Vip();
    ASSERT_NE(vip, nullptr);
    vip->pi_Size = 2000;
    vip->pi_Displays = 1;
    vip->pi_VisibleStartChannels[0] = 0;
    vip->pi_VisibleEndChannels[0] = 8;
    t = GetTrack(vip, 0);
    t->si_TrackFlags |= TRK_SHOWVOLUME | TRK_SHOWPAN;
    // One sample per pixel, the full 16-bit scale over 200 rows.
    s = TrackSection(t, 0);
    *s = {};
    s->vs_Width = 1000;
    s->vs_Height = 200;
    s->vs_EndSample = 1000;
    // The scale spreads 65536 values over 200 rows, about 328 to a row. A clicked value is
    // therefore only as exact as its row, and the tests compute what they expect with
    // YToAutomationValue instead of writing the number down.
    s->vs_MaxValue = 32767;
    s->vs_MinValue = -32768;
  }
  // Adds a point to a curve, by default to volume on the first track. The returned entry stays in
  // the track's list, so a test can watch its flags change.
  PlayListEntry* Point(int32_t position, int32_t value, int curve = 0, SampleInfo* track = nullptr) {
    return MixerInsertAutomationPoint(track ? track : t, position, value, 0, curve, 1);
  }
  ProjektInfo* vip = nullptr;
  SampleInfo* t = nullptr;
  ViewSection* s = nullptr;
};

TEST_F(CurvesTest, CurvesEvaluateAlongTheirPolylineFromAnchorToAnchor) {
  t->si_Volume = 20000;
  t->si_Pan = 1000;
  Point(100, 0, 2);
  Point(100, 1000, 2);
  const struct {
    const char* what;
    int curve;
    int32_t position, value;
  } rows[] = {
      {"no points: the volume", 0, 500, 20000},
      {"no points past the end", 0, 2500, 20000},
      {"pan anchor", 1, 0, -1000},
      {"pan anchor at the end", 1, 2000, -1000},
      {"anchors of 3 to 7", 3, 7, 10000},
      {"", 4, 7, -20000},
      {"", 5, 7, 20000},
      {"", 6, 7, 0},
      {"towards two points at one position", 2, 50, -5000},
      {"at them: the first", 2, 100, 0},
      {"after them: from the second", 2, 150, 710},
      {"start", 2, 0, -10000},
      {"past the end: the anchor", 2, 2001, -10000},
  };
  // Outside its points a curve runs to anchors at the start and the end of the project. For curve
  // 2 the anchor is -10000, so position 50 lies halfway to the 0 at 100 and gives -5000. Position
  // 150 starts from the second point: 1000 - 11000 * 50 / 1900 is 710.5, cut to 710. Pan anchors
  // at the negated pan word.
  for (const auto& row : rows) EXPECT_EQ(EvalCurve(vip, t, row.position, row.curve), row.value) << row.what;
  EXPECT_EQ(EvalVolumeCurve(vip, t, 3), 20000);
  EXPECT_EQ(EvalPanCurve(vip, t, 3), -1000);

  // A ten-minute ramp across the full scale.
  vip->pi_Size = 44100 * 600 + 10;
  Point(0, -32768, 0);
  Point(44100 * 600, 32767, 0);
  // The products here, 26460000 samples times 65535, are far beyond 32 bits. Fractions are cut
  // towards zero: the middle is -0.5 and reads 0, the last sample before the end reads 32766, and
  // the first after the start reads -32767.
  EXPECT_EQ(EvalVolumeCurve(vip, t, 44100 * 300), 0);
  EXPECT_EQ(EvalVolumeCurve(vip, t, 44100 * 600 - 1), 32766);
  EXPECT_EQ(EvalVolumeCurve(vip, t, 1), -32767);
}

TEST_F(CurvesTest, AClickHitsAPointFromFourPixelsLeftButNotFourRight) {
  const int32_t y = AutomationValueToY(s, 0, 0);
  Point(500, 0);
  EXPECT_EQ(ClickAutomationPoint(vip, t, s, 504, y, 0), 1);  // a new point
  // The click at 504 was too far right to hit the point at 500, so it added one of its own, with
  // the value of the clicked row.
  EXPECT_EQ(CurvePoints(t, 0), (Points{"500=0", "504=" + std::to_string(YToAutomationValue(s, 0, y))}));
  EXPECT_EQ(ClickAutomationPoint(vip, t, s, 496, y + 3, 0), 1);  // the first one goes
  EXPECT_EQ(t->si_Automation[0].as_Points.count, 1);
  // What is left must be the point at 504, not the one at 500.
  EXPECT_EQ(EvalVolumeCurve(vip, t, 504), YToAutomationValue(s, 0, y));
  // Inactive curves take no click.
  EXPECT_EQ(ClickAutomationPoint(vip, t, s, 100, y, 3), 0);
}

TEST_F(CurvesTest, AClickNearTheLineOfAShownCurveWorksOnIt) {
  // Hiding pan keeps its line out of the hit test. Without points the volume line is level at the
  // track's volume, 0, so the distance from y decides: 10 rows off is a miss, 3 rows off inserts a
  // point.
  t->si_TrackFlags &= ~TRK_SHOWPAN;
  t->si_Volume = 0;
  const int32_t y = AutomationValueToY(s, 0, 0);
  EXPECT_EQ(HitTestAutomationCurves(vip, t, s, 300, y + 10), 0);
  EXPECT_EQ(HitTestAutomationCurves(vip, t, s, 300, y + 3), 1);
  EXPECT_EQ(CurvePoints(t, 0).size(), 1u);
}

TEST_F(CurvesTest, SelectedPointsMoveButStopOnAnUnselectedNeighbour) {
  Point(100, 10);
  PlayListEntry* b = Point(300, 20);
  Point(900, 30);
  // The span is wide enough for the point at 300 alone, so its neighbours stay unselected and act
  // as stops.
  SelectAutomationPointsInSpan(t, 299, 301);
  EXPECT_EQ(b->ple_Flags & 0x1, 0x1u);
  RefreshAutomationSelection(vip);
  // Selecting sets bit 0x1, and the refresh carries it over to bit 0x2. Deselecting further down
  // clears both.
  EXPECT_EQ(b->ple_Flags & 0x2, 0x2u);
  // Both distances are subtracted: 500 moves the point left, and -5 raises its value from 20 to
  // 25. It stops at the neighbour's position, 100, but stays behind it in the list.
  MoveSelectedAutomationPoints(vip, 500, -5);  // left by at most the gap
  EXPECT_EQ(CurvePoints(t, 0), (Points{"100=10", "100=25", "900=30"}));
  MoveSelectedAutomationPoints(vip, -5000, 0);  // right up to the next one
  EXPECT_EQ(CurvePoints(t, 0), (Points{"100=10", "900=25", "900=30"}));
  DeselectAllAutomationPoints(vip);
  EXPECT_EQ(b->ple_Flags & 0x3, 0u);
  // The refresh keeps bit 0x8 a copy of bit 0x4.
  b->ple_Flags |= 0x4;
  RefreshAutomationSelection(vip);
  EXPECT_EQ(b->ple_Flags & 0xC, 0xCu);
  b->ple_Flags &= ~0x4u;
  // The copy must also be cleared, not just set, when bit 0x4 goes.
  RefreshAutomationSelection(vip);
  EXPECT_EQ(b->ple_Flags & 0xC, 0u);
}

TEST_F(CurvesTest, APickedPointIsSelectedAndSelectedPointsAreDeletedWithAnUndoLevel) {
  Point(200, 0);
  Point(400, 0);
  // Picking uses the same reach as clicking: 4 pixels to the right of the point misses, 4 to the
  // left hits.
  EXPECT_EQ(SelectAutomationPointAt(vip, t, s, 204, AutomationValueToY(s, 0, 0)), nullptr);
  PlayListEntry* e = SelectAutomationPointAt(vip, t, s, 196, AutomationValueToY(s, 0, 0));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ple_Position, 200);
  EXPECT_EQ(DraggedAutomationCurve(), 0);
  const int levels = vip->pi_UndoList.count;
  DeleteSelectedAutomationPoints(vip, 0);
  EXPECT_EQ(CurvePoints(t, 0), Points{"400=0"});
  EXPECT_EQ(vip->pi_UndoList.count, levels + 1);
}

TEST_F(CurvesTest, SpansAndTracksOfPointsAreCutShiftedAndInserted) {
  for (int p : {0, 100, 200, 300}) Point(p, p);
  // The ends are given larger first. The point at 100 goes and the one at 200, on the far end,
  // stays.
  DeleteAutomationSpan(vip, t, 200, 100, 0);  // [100, 200)
  EXPECT_EQ(CurvePoints(t, 0), (Points{"0=0", "200=200", "300=300"}));
  // The plain assignment also clears the active flag. A point can still be inserted into such a
  // curve.
  t->si_Automation[3].as_Flags = AS_SHOWN;  // not active: no deletion
  Point(10, 1, 3);
  DeleteAutomationSpan(vip, t, 0, 100, 3);
  EXPECT_EQ(t->si_Automation[3].as_Points.count, 1);

  // The cut takes the point at 0 and moves the rest back by 150, so 200 becomes 50 and 300 becomes
  // 150. Unlike the span deletion it also empties curve 3, which is not active.
  MixerCutTrackAutomation(t, 0, 150, 1);
  EXPECT_EQ(CurvePoints(t, 0), (Points{"50=200", "150=300"}));
  EXPECT_EQ(CurvePoints(t, 3), Points{});
  // The two numbers are the start and end of the inserted stretch. Its length of 40 moves 150 to
  // 190, while 50 lies before it and stays.
  MixerShiftTrackAutomation(t, 60, 100, AutomationEdit::Insert);
  EXPECT_EQ(CurvePoints(t, 0), (Points{"50=200", "190=300"}));
  SampleInfo* other = GetTrack(vip, 1);
  // The source track keeps its points; the copies are placed 1000 later.
  MixerInsertTrackAutomation(other, t, 1000);
  EXPECT_EQ(CurvePoints(other, 0), (Points{"1050=200", "1190=300"}));
  HalveAutomationPositions(vip);
  EXPECT_EQ(CurvePoints(other, 0), (Points{"525=200", "595=300"}));
  // Extracting 100 to 500 pushes the points outside to the edges. Those before it, 25 and 95 after
  // the halving, land on 0, and those behind it land on the project's end, 2000.
  MixerShiftAutomation(vip, 100, 500, AutomationEdit::Extract);
  EXPECT_EQ(CurvePoints(t, 0), (Points{"0=200", "0=300"}));
  EXPECT_EQ(CurvePoints(other, 0), (Points{"2000=200", "2000=300"}));
}

// A render looks a curve up buffer by buffer from where the last lookup
// stopped; whatever happened to the points meanwhile, it must read what a walk
// from the first point reads (the same curve on a second track whose every
// lookup starts afresh).
TEST_F(CurvesTest, ALookupFromTheLastOneReadsWhatAWalkFromTheFirstReads) {
  SampleInfo* fresh = GetTrack(vip, 1);
  fresh->si_TrackFlags |= TRK_SHOWVOLUME;
  vip->pi_Size = 100000;
  auto both = [&](auto&& edit) { edit(t), edit(fresh); };
  auto check = [&](int32_t x, const char* after) {
    // Raising the edit count makes the remembered place of the last lookup stale, so this track
    // walks from its first point.
    fresh->si_Automation[0].as_Edits++;
    const int32_t expected = EvalCurve(vip, fresh, x, 0);
    ASSERT_EQ(EvalCurve(vip, t, x, 0), expected) << "at " << x << " after " << after;
    const PlayListEntry* next = CurvePointAfter(t, 0, x);
    // The evaluation above has just left a remembered place, which has to be voided again before
    // the second lookup. A missing next point counts as -1 on both tracks.
    fresh->si_Automation[0].as_Edits++;
    const PlayListEntry* freshNext = CurvePointAfter(fresh, 0, x);
    ASSERT_EQ(next ? next->ple_Position : -1, freshNext ? freshNext->ple_Position : -1) << "at " << x;
  };
  for (int32_t x = 0; x < 90000; x += 700) both([&](SampleInfo* k) { Point(x, (x * 7) % 60000 - 30000, 0, k); });
  uint32_t seed = 7;
  // The fixed seed makes a failure repeatable. Dropping the low 8 bits leaves at most 24, so the
  // number is not negative and neither is its remainder.
  auto next = [&] { return seed = seed * 1664525u + 1013904223u, static_cast<int32_t>(seed >> 8); };
  // Forward as a play goes, back over a crossfade, a jump to the loop's start.
  for (int32_t x = 0; x < 100000; x += 1913) check(x, "a forward run");
  for (int32_t x = 50000; x > 40000; x -= 377) check(x, "a step back");
  check(0, "a jump to the start");
  const struct {
    const char* what;
    std::function<void(SampleInfo*)> edit;
  } edits[] = {
      {"a point inserted behind", [&](SampleInfo* k) { Point(1000, 123, 0, k); }},
      {"a point inserted ahead", [&](SampleInfo* k) { Point(60350, -123, 0, k); }},
      {"a span deleted", [&](SampleInfo* k) { DeleteAutomationSpan(vip, k, 30000, 45000, 0); }},
      {"a cut that closes the gap", [&](SampleInfo* k) { MixerCutTrackAutomation(k, 10000, 20000, 1); }},
      {"an insertion that moves the rest", [&](SampleInfo* k) {
         MixerShiftTrackAutomation(k, 5000, 9000, AutomationEdit::Insert);
       }},
      {"every point removed", [&](SampleInfo* k) { MixerCutTrackAutomation(k, 0, 200000, 0); }},
  };
  for (const auto& e : edits) {
    // Leaves the remembered place in the middle of the curve just before the edit. The edits then
    // fall behind it, ahead of it or, when every point goes, on the very entry it stood on. They
    // pile up from row to row.
    check(52000, e.what);
    both(e.edit);
    for (int i = 0; i < 40; ++i) check(next() % 100000, e.what);
  }
}

TEST_F(CurvesTest, CurvesFollowTheTracksVolumeAndPanWords) {
  t->si_Volume = 20000;
  t->si_Pan = 0;
  Point(10, 20000, 0);
  Point(20, -32768, 0);
  Point(30, -3000, 1);
  t->si_Volume = 10000;
  // A point on the old volume lands on the new one, and one at the bottom of the scale stays
  // there.
  mixer::RescaleAutomationCurve(t, 20000, 10000, 0);
  EXPECT_EQ(CurvePoints(t, 0), (Points{"10=10000", "20=-32768"}));
  mixer::RescaleAutomationCurve(t, 0, 500, 1);
  // Pan points run against the pan word: raising it by 500 lowers the point by 500.
  EXPECT_EQ(CurvePoints(t, 1), Points{"30=-3500"});
}

TEST_F(CurvesTest, PastedCurvesRepeatTheSourceTracksOverTheTarget) {
  ProjektInfo* source = CreateNewVIP(3, 2);
  Point(5, 1, 0, GetTrack(source, 0));
  Point(6, 2, 0, GetTrack(source, 1));
  ProjektInfo* target = CreateNewVIP(3, 3);
  PasteAutomation(source, target, 100);
  // Two source tracks over three target tracks start again at the third, which gets the first
  // one's point. Positions move by the 100 given.
  EXPECT_EQ(CurvePoints(GetTrack(target, 0), 0), Points{"105=1"});
  EXPECT_EQ(CurvePoints(GetTrack(target, 1), 0), Points{"106=2"});
  EXPECT_EQ(CurvePoints(GetTrack(target, 2), 0), Points{"105=1"});
}

TEST_F(CurvesTest, ALinkedPartnerGetsAndLosesTheSamePoints) {
  // Tracks 0 and 1 a stereo pair.
  SampleInfo* partner = GetTrack(vip, 1);
  t->si_Flags |= MEM_LEFT;
  partner->si_Flags |= MEM_RIGHT;
  partner->si_TrackFlags |= TRK_SHOWVOLUME;
  t->si_TrackFlags |= TRK_LINKED;
  const int32_t y = AutomationValueToY(s, 0, 8000);
  ASSERT_EQ(ClickAutomationPoint(vip, t, s, 300, y, 0), 1);
  const Points both = CurvePoints(t, 0);
  ASSERT_EQ(both.size(), 1u);
  // One click on the left track puts a point of the same position and value on its partner.
  EXPECT_EQ(CurvePoints(partner, 0), both);
  // Picked: the twin is picked too; deleted: both go.
  ASSERT_NE(SelectAutomationPointAt(vip, t, s, 300, y), nullptr);
  EXPECT_EQ(FirstEntry<PlayListEntry>(&partner->si_Automation[0].as_Points.list)->ple_Flags & 0x1, 0x1u);
  // A second click on the point deletes it, and the twin has to go with it.
  ASSERT_EQ(ClickAutomationPoint(vip, t, s, 300, y, 0), 1);
  EXPECT_TRUE(CurvePoints(t, 0).empty());
  EXPECT_TRUE(CurvePoints(partner, 0).empty());
}

TEST_F(CurvesTest, TheColourDialogSetsTheVolumeOrPanColour) {
  ScriptedUi ui;
  TheSettings.RubberBands = 0x0000FF;
  // One answer is queued, so the second request below finds none and counts as cancelled, leaving
  // the pan colour alone.
  ui.AnswerColor(0x00FF00);
  EXPECT_EQ(ChooseAutomationColor(0), 1);
  EXPECT_EQ(TheSettings.RubberBands, 0x00FF00u);
  // The dialog was opened on the colour in use before the change.
  EXPECT_EQ(ui.colourRequests, std::vector<uint32_t>{0x0000FF});
  EXPECT_EQ(ChooseAutomationColor(1), 0);  // cancelled
  EXPECT_EQ(TheSettings.PanoramaRubberBands, 16776960u);
  EXPECT_EQ(GetCurveColor(t, 0), 0x00FF00u);
  EXPECT_EQ(GetCurveColor(t, 1), 16776960u);
  // Controller curves take their controller's colour: an EQ level, a ratio.
  EXPECT_EQ(GetCurveColor(t, 4), 0xFF0000u);
  // This curve stands on the compressor ratio, id 16002, whose table row has the same colour.
  EXPECT_EQ(GetCurveColor(t, 7), 0x800080u);
}

}  // namespace
