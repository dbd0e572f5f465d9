/*
 * Checks the header controls of a track: slider texts and knobs, mouse handling, device labels,
 * the placement of buttons and meters, and meter levels. The knob and click tests work on a bare
 * HeaderSlider and read back hs_Value and the knob position. The track tests build a VIP, change
 * fields of its SampleInfo entries, call the view function and read what it stored there. A
 * running drag is kept outside the slider, from the click that starts it until EndSliderDrag, so a
 * test that starts one also ends it.
 */
#include "view/headers.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/view/view_fixture.h"
#include "view/layout.h"
#include "view/redraw.h"

namespace {

class HeadersTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    TheSettings.ObjectDef1 = WINFLAG_HEADERS | WINFLAG_METERS | WINFLAG_SAMPLE;
  }
  // The knob can travel 150 px (160 less its own 10) over 65535 values, about 437 per pixel. It is
  // placed last, because its position depends on the range and sizes set before.
  static HeaderSlider Slider(int32_t value) {
    HeaderSlider s{};
    s.hs_X = 100;
    s.hs_Y = 50;
    s.hs_Width = 160;
    s.hs_Height = 10;
    s.hs_Min = -32768;
    s.hs_Max = 32767;
    s.hs_Default = 32767;
    s.hs_KnobWidth = 10;
    s.hs_Step = 1000;
    PlaceSliderKnob(&s, value);
    return s;
  }
};

TEST_F(HeadersTest, VolumeAndPanTexts) {
  ProjektInfo* p = MakeVip(1);
  ASSERT_TRUE(p);
  SampleInfo* t = GetTrack(p, 0);
  // Volume counts up from -32768, so 0 is about half of full scale (-6 dB) and -16384 a quarter
  // (-12 dB); 16384 is three quarters, about -2.5 dB, shown as -2. Pan goes by the distance from
  // 0, so 16384 and -16384 read the same.
  const struct {
    int32_t word;
    const char *volume, *pan;
  } cases[] = {{32767, "V 0 dB", "P -90 dB"}, {0, "V -6 dB", "P 0 dB"}, {-32768, "V -90 dB", "P -90 dB"},
               {16384, "V -2 dB", "P -6 dB"}, {-16384, "V -12 dB", "P -6 dB"}};
  for (const auto& c : cases) {
    t->si_Volume = t->si_Pan = c.word;
    FormatVolumeText(p, t);
    FormatPanText(p, t);
    EXPECT_STREQ(t->si_VolumeSlider.hs_Text, c.volume) << c.word;
    EXPECT_STREQ(t->si_PanSlider.hs_Text, c.pan) << c.word;
  }
}

TEST_F(HeadersTest, KnobClampsAndAnEmptyRangeKeepsItLeft) {
  HeaderSlider s = Slider(99999);
  EXPECT_EQ(s.hs_Value, 32767);
  EXPECT_EQ(s.hs_KnobRight, s.hs_X + s.hs_Width);
  s = Slider(-32768);
  EXPECT_EQ(s.hs_KnobX, s.hs_X);
  s.hs_Max = s.hs_Min = 5;
  PlaceSliderKnob(&s, 5);
  EXPECT_EQ(s.hs_KnobX, s.hs_X);
  s.hs_Max = 0;  // below the minimum
  // With the bounds reversed the minimum wins: 3 lies between 0 and 5 and still becomes 5.
  PlaceSliderKnob(&s, 3);
  EXPECT_EQ(s.hs_Value, 5);
  EXPECT_EQ(s.hs_KnobX, s.hs_X);
}

// The result tells what was hit: 0 is a miss, 1 the part left of the knob, 2 the part right of it,
// 3 the knob itself. A single click steps by hs_Step or starts a drag; a double-click jumps to the
// minimum on the left and back to hs_Default on the knob.
TEST_F(HeadersTest, ClicksStepDragOrMiss) {
  HeaderSlider s = Slider(0);
  const int32_t knob = s.hs_KnobX;
  EXPECT_EQ(ClickHeaderSlider(nullptr, nullptr, &s, s.hs_X - 1, 55), 0);
  EXPECT_EQ(ClickHeaderSlider(nullptr, nullptr, &s, knob, 55), 1);  // on the knob's left edge: down
  EXPECT_EQ(s.hs_Value, -1000);
  // The right and bottom edges still belong to the slider: x is 100 + 160 and y is 50 + 10.
  EXPECT_EQ(ClickHeaderSlider(nullptr, nullptr, &s, s.hs_X + s.hs_Width, 60), 2);
  EXPECT_EQ(s.hs_Value, 0);
  s.hs_Value = 32000;
  // A full step would give 33000, so the value stops at the maximum.
  EXPECT_EQ(ClickHeaderSlider(nullptr, nullptr, &s, s.hs_X + s.hs_Width, 60), 2);
  EXPECT_EQ(s.hs_Value, 32767);
  PlaceSliderKnob(&s, 0);
  EXPECT_EQ(ClickHeaderSlider(nullptr, nullptr, &s, s.hs_KnobX + 1, 55), 3);
  EXPECT_EQ(DraggedHeaderSlider(), &s);
  ASSERT_TRUE(MoveDraggedSlider(s.hs_KnobX + 16));  // 15 px of 150 px travel
  // 15 * 65535 / 150 is 6553.5, and the fraction is dropped.
  EXPECT_EQ(s.hs_Value, 6553);
  EndSliderDrag();
  EXPECT_FALSE(MoveDraggedSlider(0));
  EXPECT_EQ(DoubleClickHeaderSlider(nullptr, nullptr, &s, s.hs_X, 55), 1);
  EXPECT_EQ(s.hs_Value, -32768);
  PlaceSliderKnob(&s, 0);
  EXPECT_EQ(DoubleClickHeaderSlider(nullptr, nullptr, &s, s.hs_KnobX + 2, 55), 3);
  EXPECT_EQ(s.hs_Value, 32767);
}

TEST_F(HeadersTest, ASliderNoWiderThanItsKnobDoesNotMove) {
  HeaderSlider s = Slider(0);
  // Leaves a travel of 0 px, so a pixel distance cannot be turned into a value. The move still
  // reports a running drag, but the value stays.
  s.hs_Width = s.hs_KnobWidth;
  PlaceSliderKnob(&s, 0);
  ASSERT_EQ(ClickHeaderSlider(nullptr, nullptr, &s, s.hs_KnobX + 1, 55), 3);
  EXPECT_TRUE(MoveDraggedSlider(s.hs_X + 500));
  EXPECT_EQ(s.hs_Value, 0);
  EndSliderDrag();
}

TEST_F(HeadersTest, PartnerVolumeScalesInSixtyFourBitsAndClamps) {
  // Counted from -32768, this is 32768 * 16384 / 32768 = 16384, which is -16384 as a volume word.
  EXPECT_EQ(PartnerVolume(0, 0, -16384), -16384);            // half of half
  EXPECT_EQ(PartnerVolume(-32767, -32768, 100), 100);     // d = 1: a partner at -32767 becomes the new value
  EXPECT_EQ(PartnerVolume(32767, -32768, 32767), 0x7FFF);     // far past the top: clamped
  EXPECT_EQ(PartnerVolume(-32768, 0, 0), -0x7FFF);            // never below -0x7FFF
  EXPECT_EQ(PartnerVolume(32767, 0, 32767), 0x7FFF);          // 65535 x 65535 passes 32 bits
}

TEST_F(HeadersTest, DeviceLabels) {
  ProjektInfo* p = MakeVip(1);
  ASSERT_TRUE(p);
  SampleInfo* t = GetTrack(p, 0);
  t->si_InputDevice = 8;
  t->si_OutputDevice = 9;
  // Device numbers count from 0 and labels from 1, so 8 reads R9 and 9 reads 10.
  SetRecordDeviceLabel(t);
  SetOutputDeviceLabel(t);
  EXPECT_STREQ(t->si_Buttons[HB_RECORD].hb_Label, " R9");
  EXPECT_STREQ(t->si_Buttons[HB_MUTE].hb_Label, " 10");
}

TEST_F(HeadersTest, LayoutPlacesButtonsMeterAndSlidersByRowHeight) {
  ProjektInfo* p = MakeVip(2);
  ASSERT_TRUE(p);
  SampleInfo* t = GetTrack(p, 0);
  t->si_Channels = 1;
  // Set before the layout, which turns the mute and record flags into HB_PRESSED on their buttons.
  t->si_TrackFlags = 0x3000 | TRK_MUTE | TRK_RECORD;
  ViewLayout L{};
  ASSERT_EQ(LayoutProjektWindow(p, 800, 400, &L), 1);
  LayoutVipHeaderControls(p, L);
  const int32_t left = L.working.left;
  const HeaderButton* B = t->si_Buttons;
  EXPECT_EQ(B[HB_MUTE].hb_X, left + 60);  // mono track
  EXPECT_EQ(B[HB_RECORD].hb_X, left + 145);
  EXPECT_EQ(B[HB_INFO].hb_X, left + 20);
  EXPECT_EQ(B[HB_PAN].hb_Height, 0);  // pan button on two-channel tracks only
  EXPECT_EQ(B[HB_MUTE].hb_Height, 16);
  EXPECT_EQ(B[HB_MUTE].hb_Flags & HB_PRESSED, HB_PRESSED);
  EXPECT_EQ(B[HB_RECORD].hb_Flags & HB_PRESSED, HB_PRESSED);
  EXPECT_EQ(B[HB_SOLO].hb_Flags & HB_PRESSED, 0u);
  EXPECT_STREQ(B[HB_RECORD].hb_Label, " R1");
  EXPECT_EQ(t->si_Meter.lm_Flags, METER_VISIBLE | METER_SCALE);
  EXPECT_GT(t->si_VolumeSlider.hs_Height, 0);
  EXPECT_EQ(p->pi_MemoryButtons[4].hb_X, left + 90);
  EXPECT_STREQ(p->pi_MemoryButtons[4].hb_Label, "Z");
  // Many tracks in a low window: buttons shrink, no meter, no sliders.
  ProjektInfo* q = MakeVip(12);
  ASSERT_TRUE(q);
  ASSERT_EQ(LayoutProjektWindow(q, 800, 300, &L), 1);
  LayoutVipHeaderControls(q, L);
  SampleInfo* u = GetTrack(q, 0);
  EXPECT_LT(u->si_Buttons[HB_MUTE].hb_Height, 16);
  EXPECT_EQ(u->si_Meter.lm_Flags, 0u);
  EXPECT_EQ(u->si_VolumeSlider.hs_Height, 0);
}

TEST_F(HeadersTest, MeterThresholdsAndLevels) {
  const int32_t want[kMeterSegments] = {0,     412,   582,   823,   1162,  1642,  2067,  2602,
                                        3276,  4125,  5193,  6538,  8230,  10362, 11626, 13045,
                                        14636, 16422, 18426, 20675, 23197, 26028, 29204, 32767};
  for (int k = 0; k < kMeterSegments; k++) EXPECT_EQ(MeterThreshold(k), want[k]) << k;

  ProjektInfo* p = MakeVip(3);
  ASSERT_TRUE(p);
  SampleInfo* a = GetTrack(p, 0);
  SampleInfo* b = GetTrack(p, 1);
  SampleInfo* c = GetTrack(p, 2);
  a->si_Channels = b->si_Channels = c->si_Channels = 1;
  // A mono track outside a pair takes no level.
  EXPECT_TRUE(FeedTrackMeterLevel(p, 0, 5000, 6000));
  EXPECT_EQ(a->si_Meter.lm_Level, 0);
  // A right track feeds itself and its left partner; first in the list it has none.
  a->si_Flags |= MEM_RIGHT;
  EXPECT_TRUE(FeedTrackMeterLevel(p, 0, 5000, 6000));
  EXPECT_EQ(a->si_Meter.lm_Level, 6000);
  c->si_Flags |= MEM_RIGHT;
  // The last two arguments are the left and right levels. Track 2 is a right track, so it takes
  // 100 itself and hands 7000 to the track before it.
  FeedTrackMeterLevel(p, 2, 7000, 100);
  EXPECT_EQ(b->si_Meter.lm_Level, 7000);
  EXPECT_EQ(c->si_Meter.lm_Level, 100);
  EXPECT_FALSE(FeedTrackMeterLevel(p, 3, 1, 1));
  EXPECT_FALSE(FeedTrackMeterLevel(p, -1, 1, 1));
  b->si_Channels = 2;  // a two-channel track takes the louder side
  FeedTrackMeterLevel(p, 1, 9000, 8000);
  EXPECT_EQ(b->si_Meter.lm_Level, 9000);
  b->si_Channels = 1;
  // The hold rises to the loudest segment reached and stays.
  LayoutTrackMeter(p, &a->si_Meter, 0, 0, 160, 10, METER_VISIBLE);
  // Exactly the threshold of segment 22, so a level equal to a threshold already reaches that
  // segment.
  a->si_Meter.lm_Level = 29204;
  RaisePeakHold(&a->si_Meter);
  EXPECT_EQ(a->si_Meter.lm_PeakHold, 29204);
  a->si_Meter.lm_Level = 100;
  RaisePeakHold(&a->si_Meter);
  EXPECT_EQ(a->si_Meter.lm_PeakHold, 29204);
  // A last mono track's record value is its own left peak.
  c->si_Flags &= ~MEM_RIGHT;
  c->si_Meter.lm_RecordLeft = 321;
  EXPECT_EQ(RecordMeterValue(p, 2), 321);
  c->si_Meter.lm_RecordLeft = 654;
  // The 654 was written to track 2: a mono track with another one after it reads its record value
  // from there.
  EXPECT_EQ(RecordMeterValue(p, 1), 654);
}

}  // namespace
