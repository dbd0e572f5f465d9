/*
 * Drives the transport by window buttons and by remote codes on a simulated clock, then reads back
 * the cursor, the view, the play state and the timers. The window's path goes through the
 * fixture's rules object, whose buttons are pressed at their centre and released; the remote's
 * path goes through StartWind and StopWind with a code. Both act on the same globals, namely
 * CurrentProjekt, the play units and PlaySpeed, so a test makes its project current and selects a
 * cursor before it sends anything. Nothing moves between press and release unless the test
 * advances the clock, which is what turns a click into a held button.
 */
#include "engine/transport/transport.h"

#include <climits>

#include "engine/transport/remote_wind.h"
#include "tests/engine/transport/transport_fixture.h"

namespace {

// Seven buttons share the 250 pixels: each is 31 wide with a gap of 4, so button 6 starts at 5 +
// 35 * 6 = 215 and ends at 245, leaving a margin at the right like the one at the left.
TEST_F(TransportTest, ButtonsAndSymbolsOfA250By60Window) {
  for (int i = 0; i < kTransportButtons; ++i) {
    const HeaderButton& b = rules->Button(i);
    EXPECT_EQ(b.hb_X, 5 + 35 * i);
    EXPECT_EQ(b.hb_Width, 31);
    EXPECT_EQ(b.hb_Y, 5);
    EXPECT_EQ(b.hb_Height, 50);
  }
  EXPECT_EQ(rules->Button(6).hb_X, 215);
  // x + w/6 = +5, 2w/6 = +10, 3w/6 = +15, 5w/6 = +25; y + h/6 = +8, h/2 = +25, 5h/6 = +41.
  struct Row {
    int button;
    int shape;
    TransportShape::Kind kind;
    std::vector<int32_t> xy;
  };
  // The symbol corners come from integer divisions, which truncate: 31 / 6 gives 5 and 5 * 50 / 6
  // gives 41. Button 1 starts at 40, so its first triangle has its tip at 45 and its base at 55,
  // where the second triangle's tip begins.
  const std::vector<Row> rows = {
      {0, 0, TransportShape::kRect, {10, 13, 15, 46}},
      {0, 1, TransportShape::kPolygon, {15, 30, 30, 13, 30, 46}},
      {1, 0, TransportShape::kPolygon, {45, 30, 55, 13, 55, 46}},
      {1, 1, TransportShape::kPolygon, {55, 30, 65, 13, 65, 46}},
      {2, 0, TransportShape::kPolygon, {80, 30, 100, 13, 100, 46}},
      {3, 0, TransportShape::kRect, {115, 13, 135, 46}},
      {4, 0, TransportShape::kPolygon, {170, 30, 150, 13, 150, 46}},
      {5, 0, TransportShape::kPolygon, {195, 30, 185, 13, 185, 46}},
      {5, 1, TransportShape::kPolygon, {205, 30, 195, 13, 195, 46}},
      {6, 0, TransportShape::kEllipse, {220, 13, 240, 46}},
  };
  for (const Row& r : rows) {
    const TransportSymbol s = TransportButtonSymbol(rules->Button(r.button), r.button);
    const TransportShape& sh = s.shape[r.shape];
    EXPECT_EQ(sh.kind, r.kind) << r.button;
    std::vector<int32_t> xy;
    // Only the first sh.points corners count: two for a rectangle or an ellipse, as opposite
    // corners, and three for a triangle.
    for (int k = 0; k < sh.points; ++k) xy.insert(xy.end(), {sh.x[k], sh.y[k]});
    EXPECT_EQ(xy, r.xy) << "button " << r.button << " shape " << r.shape;
  }
  // Colours carry red in the low byte, so 0x0000FF is red and 0xFF0000 is blue. Record is red
  // without being pressed, while play turns from black to blue once it shows pressed.
  EXPECT_EQ(TransportButtonSymbol(rules->Button(6), 6).color, 0x0000FFu);
  EXPECT_EQ(TransportButtonSymbol(rules->Button(4), 4).color, 0u);
  rules->ShowPressed(4);
  EXPECT_EQ(TransportButtonSymbol(rules->Button(4), 4).color, 0xFF0000u);
}

TEST_F(TransportTest, HitTestsAndRadioPressing) {
  const std::vector<std::tuple<int32_t, int32_t, int>> hits = {
      {5, 5, 0}, {35, 54, 0}, {36, 30, -1}, {40, 30, 1}, {4, 30, -1}, {215, 5, 6}, {245, 30, 6},
      {246, 30, -1}, {100, 4, -1}, {100, 55, -1},
  };
  // The hit test works on a bare array of laid out buttons, without the rules object. The far
  // edges are exclusive: button 0 takes x from 5 to 35 and y from 5 to 54, so 36 falls in the gap
  // and 55 below the row.
  HeaderButton b[kTransportButtons] = {};
  LayoutTransportButtons(b, 250, 60);
  for (const auto& [x, y, want] : hits) EXPECT_EQ(TransportHitTest(b, x, y), want) << x << "," << y;
  std::vector<int> redrawn;
  // The callback gets the button named in the call, even when it is pressed already. The button
  // that loses the pressed look, here 2 when 5 takes over, is not reported separately, so a redraw
  // handler can't count on a call for it.
  rules->redraw = [&](int i) { redrawn.push_back(i); };
  rules->ShowPressed(2);
  rules->ShowPressed(2);
  rules->ShowPressed(5);
  EXPECT_EQ(redrawn, (std::vector<int>{2, 2, 5}));
  EXPECT_EQ(PressedButton(), 5);
}

// Each button pressed and released in each situation: what plays, where the
// cursor is and which button shows pressed afterwards.
TEST_F(TransportTest, DownsAndUpsOfEveryButton) {
  enum Situation { kStoppedPoint, kStoppedRange, kPlayingPoint, kPlayingRange, kVipRecordMode, kNoProjekt };
  struct Row {
    int button;
    Situation s;
    bool playing;    // after the release
    int32_t cursor;  // selection start after the release (-1: the play position then; -2: unchanged)
    int pressed;
  };
  // A 100000-frame ramp, 10000 frames over 500 pixels: step 40; the cursor at 5000.
  const std::vector<Row> rows = {
      {0, kStoppedPoint, false, 0, 3},     {0, kPlayingPoint, true, 0, 4},
      {1, kStoppedPoint, false, 4960, 3},  {1, kPlayingPoint, true, -1, 4},
      {2, kStoppedPoint, true, 5000, 2},   {2, kPlayingPoint, true, -1, 2},
      {3, kStoppedPoint, false, 5000, 3},  {3, kPlayingPoint, false, -1, 3},
      {3, kPlayingRange, false, 5000, 3},  {4, kStoppedPoint, true, 5000, 4},
      {4, kStoppedRange, true, 5000, 4},   {4, kPlayingPoint, true, -1, 4},
      {4, kPlayingRange, true, 5000, 4},   {5, kStoppedPoint, false, 5040, 3},
      {5, kPlayingRange, true, -1, 4},     {6, kStoppedPoint, false, 5000, 3},
      {6, kPlayingPoint, true, -2, -1},     {4, kVipRecordMode, false, -2, 3},
      {0, kNoProjekt, false, -2, 3},       {4, kNoProjekt, false, -2, 3},
      {6, kNoProjekt, false, -2, 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "button " << r.button << " situation " << r.s);
    // The view shows 20 samples per pixel and the wind step is twice that. A stopped rewind takes
    // one step on the press itself, so a click without any clock time still moves the cursor from
    // 5000 to 4960.
    ProjektInfo* p = Current(100000, 0, 10000, 500);
    const bool range = r.s == kStoppedRange || r.s == kPlayingRange;
    Select(p, 5000, range ? 6000 : 5000);
    if (r.s == kVipRecordMode) {
      // The project kind and the settings flag are set together for this situation. Play then
      // starts the multi-track recording, which the fixture only counts, so IsPlaying stays false.
      p->pi_Kind = PROJEKT_VIRTUAL;
      TheSettings.Flags |= FLAGS_VIP_RECORD_PUNCH;
    }
    if (r.s == kPlayingPoint || r.s == kPlayingRange) {
      ASSERT_TRUE(PreparePlay(p) && StartPlay(p));
      // Playing for a while moves the play and render positions away from the cursor, so that the
      // checks below can tell which of them the button used.
      AdvanceSimulatedClockMs(100);
      ASSERT_TRUE(IsPlaying);
    }
    // p still points to the project, which must be deleted at the end of the pass although it is
    // no longer current.
    if (r.s == kNoProjekt) CurrentProjekt = nullptr;
    // Both counters run on over all rows, so each row compares differences.
    const int dialogs = recording.dialogs, starts = multi.starts;
    // Taken before the press, because the press may stop the units and the release may start them
    // again from another place.
    const int32_t playPos = PlayUnits[0].pu_PlayPos;
    const int32_t renderPos = PlayUnits[0].pu_RenderPos;
    Down(r.button);
    Up();
    EXPECT_EQ(IsPlaying != 0, r.playing);
    if (r.cursor >= 0) { EXPECT_EQ(p->pi_RangeInfo.ri_Left, r.cursor); }
    // Play pressed during play continues from the render position, the other buttons checked here
    // from the play position. A wind button pressed during play only puts the cursor there and
    // takes no first step, unlike the same button when stopped. For button 2 the cursor is not
    // checked.
    if (r.cursor == -1 && r.button == 4) { EXPECT_EQ(p->pi_RangeInfo.ri_Left, renderPos); }
    if (r.cursor == -1 && r.button != 4 && r.button != 2) { EXPECT_EQ(p->pi_RangeInfo.ri_Left, playPos); }
    if (r.cursor == -2 && r.s != kNoProjekt) { EXPECT_EQ(p->pi_RangeInfo.ri_Left, 5000); }
    EXPECT_EQ(PressedButton(), r.pressed);
    EXPECT_EQ(recording.dialogs - dialogs, r.button == 6 ? 1 : 0);
    EXPECT_EQ(multi.starts - starts, r.s == kVipRecordMode ? 1 : 0);
    // The wind timer must end with the release, or the cursor would go on moving with no button
    // held.
    EXPECT_FALSE(rules->TimerRunning());
    if (r.button == 2) { EXPECT_LT(PlaySpeed, 0); }
    if (r.button == 4 && r.s != kNoProjekt) { EXPECT_GT(PlaySpeed, 0); }
    // Settings and speed are global and outlive the pass: the negative speed left by button 2 and
    // the record flag would reach the next row. Playback is ended and the units closed before the
    // project they play is deleted.
    StopPlay();
    RunUntilClosed();
    PlaySpeed = 1.0;
    TheSettings.Flags &= ~FLAGS_VIP_RECORD_PUNCH;
    if (r.s == kVipRecordMode) p->pi_Kind = PROJEKT_PHYSICAL;
    DeleteProjekt(p);
    CurrentProjekt = nullptr;
  }
}

TEST_F(TransportTest, FastForwardHeldOneSecondGrowsTheStepAndStopsAtTheEnd) {
  // One sample per pixel: the first step is 2.
  ProjektInfo* p = Current(100000, 0, 500, 500);
  Select(p, 1000, 1000);
  Down(TB_FORWARD);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 1002);
  AdvanceSimulatedClockMs(1000);
  // The step grows by a tenth on each of the 100 ticks in the second, so 2 becomes about 27561.
  // The steps add up to more than 270000, far beyond the 99000 samples left, so the cursor must be
  // held at the project's end.
  EXPECT_NEAR(rules->Step(), 2.0 * std::pow(1.1, 100), 1.0);
  EXPECT_NEAR(rules->Step() / 2.0, 13780.6, 0.1);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, p->pi_Size);
  // The view scrolls along with the cursor and keeps its length of 500 samples, so at the end it
  // shows the last 500.
  EXPECT_EQ(Section(p)->vs_EndSample, p->pi_Size);
  EXPECT_EQ(Section(p)->vs_StartSample, p->pi_Size - 500);
  Up();
  const int32_t left = p->pi_RangeInfo.ri_Left;
  AdvanceSimulatedClockMs(100);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, left) << "the wind ends with the release";
  // Rewind pages back to the start.
  Down(TB_REWIND);
  // Two seconds give the growing step ample time to cross all 100000 samples, and cursor and view
  // must then be held at 0 instead of going negative.
  AdvanceSimulatedClockMs(2000);
  Up();
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 0);
  EXPECT_EQ(Section(p)->vs_StartSample, 0);
  EXPECT_EQ(Section(p)->vs_EndSample, 500);
}

// 200 samples over 500 pixels are 0.4 per pixel, and doubled still below one, so the step is
// raised to 1 to keep the wind moving. A width of zero or less can't be divided by and gives 1 as
// well.
TEST_F(TransportTest, TheStepIsOneUnderHalfASamplePerPixelOrWithoutWidth) {
  ProjektInfo* p = Current(100000, 0, 200, 500);
  EXPECT_EQ(TransportWindStep(p), 1.0);
  EXPECT_EQ(RemoteWindStep(p), 1);
  Section(p)->vs_Width = 0;
  EXPECT_EQ(TransportWindStep(p), 1.0);
  EXPECT_EQ(RemoteWindStep(p), 1);
  Section(p)->vs_Width = -3;
  EXPECT_EQ(TransportWindStep(p), 1.0);
  // 3.5 samples per pixel: the window doubles it, the remote truncates first.
  Section(p)->vs_EndSample = 1750;
  // The remote cuts 3.5 to 3 before doubling and gets 6, where the window gets 7, so the two steps
  // are not interchangeable.
  Section(p)->vs_Width = 500;
  EXPECT_EQ(TransportWindStep(p), 7.0);
  EXPECT_EQ(RemoteWindStep(p), 6);
}

TEST_F(TransportTest, RewindHeldWhilePlayingResumesFromTheNewCursor) {
  ProjektInfo* p = Current(100000, 0, 10000, 50);
  Select(p, 20000, 20000);
  ASSERT_TRUE(PreparePlay(p) && StartPlay(p));
  AdvanceSimulatedClockMs(200);
  Down(TB_REWIND);
  EXPECT_FALSE(IsPlaying);
  // The press stops playback and leaves the cursor where playing had got to. Holding then moves it
  // back from there.
  const int32_t stoppedAt = p->pi_RangeInfo.ri_Left;
  EXPECT_GT(stoppedAt, 20000);
  AdvanceSimulatedClockMs(200);
  const int32_t wound = p->pi_RangeInfo.ri_Left;
  EXPECT_LT(wound, stoppedAt);
  Up();
  ASSERT_TRUE(IsPlaying);
  EXPECT_EQ(PlayUnits[0].pu_Projekt, p);
  AdvanceSimulatedClockMs(30);
  // Had playback resumed at the place where it was stopped, the position would be at or beyond
  // stoppedAt. Lying between the two proves the start from the wound cursor.
  EXPECT_GE(EngineGetPlayPosition(p), wound);
  EXPECT_LT(EngineGetPlayPosition(p), stoppedAt);
}

TEST_F(TransportTest, RemoteCodes) {
  ProjektInfo* p = Current(100000, 0, 10000, 500);  // remote step 40
  struct Row {
    int32_t code;
    int32_t cursor;
    bool fast;
  };
  // Only 16 and 18 wind and switch the frame timer to its faster period. The other codes in this
  // list must leave a stopped project's cursor and the timer alone.
  for (const Row& r : std::vector<Row>{{16, 4960, true}, {18, 5040, true}, {17, 5000, false}, {19, 5000, false},
                                       {21, 5000, false}, {23, 5000, false}, {25, 5000, false},
                                       {26, 5000, false}, {27, 5000, false}, {20, 5000, false}}) {
    Select(p, 5000, 5000);
    transport::StartWind(r.code);
    EXPECT_EQ(p->pi_RangeInfo.ri_Left, r.cursor) << r.code;
    EXPECT_EQ(FrameTimerPeriodMs(), r.fast ? kFrameWindTimerMs : kFrameTimerMs) << r.code;
    EXPECT_FALSE(IsPlaying) << r.code;
    transport::StopWind(r.code + 1);
    // -1 is the idle value of WindDirection.
    EXPECT_EQ(WindDirection, -1);
    EXPECT_EQ(FrameTimerPeriodMs(), kFrameTimerMs) << r.code;
  }
  transport::StartWind(24);
  EXPECT_EQ(recording.dialogs, 1);
  transport::StopWind(25);
  // Play (22), the "J" cursor at the play position (28), stop (20).
  Select(p, 5000, 5000);
  transport::StartWind(22);
  ASSERT_TRUE(IsPlaying);
  AdvanceSimulatedClockMs(100);
  // Code 28 adds an entry named "J" to the project's cursor list while playback goes on, so the
  // list is searched for that name.
  transport::StartWind(28);
  bool jump = false;
  for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c))
    jump = jump || std::string(c->ple_Name) == "J";
  EXPECT_TRUE(jump);
  // Stopping moves the cursor to the place reached, hence beyond 5000.
  transport::StartWind(20);
  EXPECT_FALSE(IsPlaying);
  EXPECT_GT(p->pi_RangeInfo.ri_Left, 5000);
  transport::StopWind(21);
}

TEST_F(TransportTest, RemoteWindWhilePlayingResumesAndTheFrameTimerReturnsTo20Ms) {
  ProjektInfo* p = Current(100000, 0, 10000, 50);
  Select(p, 20000, 20000);
  ASSERT_TRUE(PreparePlay(p) && StartPlay(p));
  AdvanceSimulatedClockMs(100);
  transport::StartWind(16);
  EXPECT_FALSE(IsPlaying);
  EXPECT_EQ(FrameTimerPeriodMs(), kFrameWindTimerMs);
  const int32_t stoppedAt = p->pi_RangeInfo.ri_Left;
  AdvanceSimulatedClockMs(100);
  // The remote wind moves with the frame timer, so the clock has to run before the cursor leaves
  // the place where playback stopped.
  EXPECT_LT(p->pi_RangeInfo.ri_Left, stoppedAt);
  // Another code only ends the wind; 17 would have restarted playback.
  transport::StopWind(17);
  EXPECT_EQ(FrameTimerPeriodMs(), kFrameTimerMs);
  EXPECT_TRUE(IsPlaying);
  // Read after the wind has ended, as this is where the resumed playback starts.
  const int32_t from = p->pi_RangeInfo.ri_Left;
  AdvanceSimulatedClockMs(40);
  EXPECT_GE(EngineGetPlayPosition(p), from);
  EXPECT_LT(EngineGetPlayPosition(p), stoppedAt);
}

// Held at the end for ten seconds, the remote wind's step stops at the
// project's length: the cursor stays at the end (it used to overflow after
// 178 ticks and jump to 0).
TEST_F(TransportTest, RemoteWindHeldTenSecondsAtTheEnd) {
  ProjektInfo* p = Current(100000, 0, 25000, 500);  // step 100
  Select(p, 50000, 50000);
  transport::StartWind(18);
  ASSERT_EQ(WindStep, 100);
  AdvanceSimulatedClockMs(10000);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, p->pi_Size);
  // A step that overflowed would turn up here as zero or negative.
  EXPECT_GT(WindStep, 0);
  EXPECT_LE(WindStep, p->pi_Size);
  EXPECT_EQ(Section(p)->vs_EndSample, p->pi_Size);
  transport::StopWind(19);
  // More time after the release shows that no leftover tick moves the cursor.
  AdvanceSimulatedClockMs(100);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, p->pi_Size);
  EXPECT_EQ(FrameTimerPeriodMs(), kFrameTimerMs);
}

TEST_F(TransportTest, PlacementKeysTheFirstOpeningAndTheLastPlaceLater) {
  TheSettings.TransportWindowLeft = 1670;
  TheSettings.TransportWindowTop = 1020;
  TheSettings.TransportWindowRight = 1920;
  TheSettings.TransportWindowBottom = 1080;
  TransportRect r = TransportPlacement();
  EXPECT_EQ(std::vector<int32_t>({r.left, r.top, r.right, r.bottom}), std::vector<int32_t>({1670, 1020, 1920, 1080}));
  // Without the second argument set, only the place used for the next opening changes and the
  // stored settings keep their old values.
  StoreTransportPlacement({10, 20, 260, 80}, false);
  r = TransportPlacement();
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(TheSettings.TransportWindowLeft, 1670);
  // With it set, the settings are written too. They hold 16-bit values, so each edge is clamped:
  // -40000 becomes -32768 and 40000 becomes 32767, where a plain cast would wrap to the opposite
  // sign.
  StoreTransportPlacement({-40000, 20, 40000, 80}, true);
  EXPECT_EQ(TheSettings.TransportWindowLeft, INT16_MIN);
  EXPECT_EQ(TheSettings.TransportWindowRight, INT16_MAX);
}

}  // namespace
