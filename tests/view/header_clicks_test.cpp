#include "view/header_clicks.h"

#include <gtest/gtest.h>

#include "model/base/samplebase.h"
#include "tests/view/view_fixture.h"
#include "view/headers.h"
#include "view/layout.h"
#include "view/redraw.h"
#include "view/services/track_headers.h"

namespace {

// Partners by storage flags, as the track dialogs pair them.
struct PairDialogs final : ViewTrackDialogs {
  int edits = 0;
  // The left track's partner is the entry after it and the right track's the one before, so a pair
  // has to be adjacent. A track with neither flag has no partner.
  SampleInfo* GetLinkedTrack(ProjektInfo*, SampleInfo* t) override {
    if (t->si_Flags & MEM_LEFT) return NextEntry(t);
    if (t->si_Flags & MEM_RIGHT) return PrevEntry(t);
    return nullptr;
  }
  void EditTrackInfo(ProjektInfo*, SampleInfo*) override { edits++; }
};

// Only counts what the header code reports to the mixer; the volumes and pans themselves are
// checked on the tracks.
struct MixerRecorder final : ViewMixerStrips {
  int volumes = 0, pans = 0, rebuilds = 0;
  void SetMixVolumeFromTrack(ProjektInfo*, SampleInfo*, int) override { volumes++; }
  void SetMixPanFromTrack(ProjektInfo*, SampleInfo*, int) override { pans++; }
  void RebuildMixerWindow(ProjektInfo*) override { rebuilds++; }
};

class HeaderClicksTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    Service<ViewTrackDialogs>::Install(&dialogs);
    Service<ViewMixerStrips>::Install(&mixer);
    TheSettings.ObjectDef1 = WINFLAG_HEADERS | WINFLAG_METERS | WINFLAG_SAMPLE;
  }
  // A VIP of mono tracks laid out in an 800 x 600 window.
  ProjektInfo* Vip(int tracks) {
    // A failed MakeVip is passed on as null, which is why the tests assert the pointer before they
    // use it.
    ProjektInfo* p = MakeVip(tracks);
    if (!p) return nullptr;
    // Mono matters for arming: two mono neighbours may record from one stereo device, two-channel
    // tracks may not.
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) t->si_Channels = 1;
    Layout(p);
    return p;
  }
  // The first call fills L with the window's areas and the second places the header controls in
  // them, so the order is fixed. Running it again refreshes the rectangles and knobs after a
  // change.
  static void Layout(ProjektInfo* p) {
    ViewLayout L{};
    LayoutProjektWindow(p, 800, 600, &L);
    LayoutVipHeaderControls(p, L);
  }
  static void Pair(ProjektInfo* p, int left) {
    GetTrack(p, left)->si_Flags |= MEM_LEFT;
    GetTrack(p, left + 1)->si_Flags |= MEM_RIGHT;
    GetTrack(p, left)->si_TrackFlags |= TRK_LINKED;
    GetTrack(p, left + 1)->si_TrackFlags |= TRK_LINKED;
    Layout(p);
  }
  // Clicks the middle of a button of a track.
  static int Click(ProjektInfo* p, int track, int slot, uint32_t flags = 0) {
    // The rectangle is read at the moment of the click, so it follows any layout done since. The
    // result is 1 when the header took the click and 0 when it did not.
    const HeaderButton& b = GetTrack(p, track)->si_Buttons[slot];
    return ClickTrackHeader(p, b.hb_X + b.hb_Width / 2, b.hb_Y + b.hb_Height / 2, flags);
  }
  static uint32_t Flags(ProjektInfo* p, int track) { return GetTrack(p, track)->si_TrackFlags; }
  PairDialogs dialogs;
  MixerRecorder mixer;
};

TEST_F(HeaderClicksTest, RecordArmingKeepsOneTrackPerInputDevice) {
  ProjektInfo* p = Vip(4);
  ASSERT_TRUE(p);
  // All four tracks share device 0, so they compete for it.
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) t->si_InputDevice = 0;
  // Mono tracks 0 and 1 form a pair: both record one stereo device.
  ASSERT_EQ(Click(p, 0, HB_RECORD), 1);
  ASSERT_EQ(Click(p, 1, HB_RECORD), 1);
  EXPECT_TRUE(Flags(p, 0) & TRK_RECORD);
  EXPECT_TRUE(Flags(p, 1) & TRK_RECORD);
  // The button must show the state too: the flag on the track and the pressed look are kept
  // separately.
  EXPECT_TRUE(GetTrack(p, 1)->si_Buttons[HB_RECORD].hb_Flags & HB_PRESSED);
  // Track 2 with the same device releases both.
  Click(p, 2, HB_RECORD);
  EXPECT_FALSE(Flags(p, 0) & TRK_RECORD);
  EXPECT_FALSE(Flags(p, 1) & TRK_RECORD);
  EXPECT_FALSE(GetTrack(p, 1)->si_Buttons[HB_RECORD].hb_Flags & HB_PRESSED);
  // Two-channel tracks share no device, not even as neighbours.
  GetTrack(p, 2)->si_Channels = GetTrack(p, 3)->si_Channels = 2;
  Click(p, 3, HB_RECORD);
  EXPECT_TRUE(Flags(p, 3) & TRK_RECORD);
  EXPECT_FALSE(Flags(p, 2) & TRK_RECORD);
  Click(p, 2, HB_RECORD);
  EXPECT_FALSE(Flags(p, 3) & TRK_RECORD);
  // The remote control takes only tracks of the project.
  SetTrackRecord(p, 4, true);
  // Tracks 4 and -1 lie just outside the four tracks. Track 2 being armed still shows that the
  // calls released nothing either.
  SetTrackRecord(p, -1, true);
  SetTrackSolo(p, 4, true);
  EXPECT_TRUE(Flags(p, 2) & TRK_RECORD);
  SetTrackRecord(p, 2, false);
  EXPECT_FALSE(Flags(p, 2) & TRK_RECORD);
}

TEST_F(HeaderClicksTest, SoloOfALinkedPairTakesThePartnerAndReleasesOthers) {
  ProjektInfo* p = Vip(4);
  ASSERT_TRUE(p);
  Pair(p, 0);
  // Track 3 is soloed first so that the solo of the pair has something to release.
  Click(p, 3, HB_SOLO);
  EXPECT_TRUE(Flags(p, 3) & TRK_SOLO);
  Click(p, 0, HB_SOLO);
  EXPECT_TRUE(Flags(p, 0) & TRK_SOLO);
  EXPECT_TRUE(Flags(p, 1) & TRK_SOLO);
  EXPECT_FALSE(Flags(p, 3) & TRK_SOLO);
  // Track 2 belongs to neither solo and is silenced by the mark TRK_SOLOMUTED, which is separate
  // from the user's own TRK_MUTE.
  EXPECT_TRUE(Flags(p, 2) & TRK_SOLOMUTED);
  EXPECT_FALSE(Flags(p, 0) & TRK_SOLOMUTED);
  // The second click releases both partners, and with no solo left the marks must go from every
  // track.
  Click(p, 0, HB_SOLO);
  EXPECT_FALSE(Flags(p, 1) & TRK_SOLO);
  for (int t = 0; t < 4; t++) EXPECT_FALSE(Flags(p, t) & TRK_SOLOMUTED) << t;
  // The right track of the pair ignores its buttons.
  const HeaderButton& rightSolo = GetTrack(p, 1)->si_Buttons[HB_SOLO];
  // The result 0 says that the click was not taken, beyond leaving the flag alone.
  EXPECT_EQ(ClickTrackHeader(p, rightSolo.hb_X + 2, rightSolo.hb_Y + 2, 0), 0);
  EXPECT_FALSE(Flags(p, 1) & TRK_SOLO);
}

TEST_F(HeaderClicksTest, VolumeClicksTakeALinkedPartnerAlongButPanDoesNot) {
  ProjektInfo* p = Vip(2);
  ASSERT_TRUE(p);
  Pair(p, 0);
  SampleInfo* left = GetTrack(p, 0);
  SampleInfo* right = GetTrack(p, 1);
  left->si_Volume = 0;
  right->si_Volume = 0;
  // The volumes were set directly, so the knobs have to be placed again before a click can count
  // as left or right of them.
  Layout(p);
  const HeaderSlider& v = left->si_VolumeSlider;
  ASSERT_GT(v.hs_Height, 0);
  ASSERT_EQ(ClickTrackHeader(p, v.hs_X + 1, v.hs_Y + 2, 0), 1);  // left of the knob: a step down
  // A click beside the knob moves the value by 1000 and not to the mouse position. The partner
  // follows by the same ratio, which equals the same step here only because both started at 0.
  EXPECT_EQ(left->si_Volume, -1000);
  EXPECT_EQ(right->si_Volume, -1000);  // 32768 x 31768 / 32768 - 32768
  EXPECT_STREQ(right->si_VolumeSlider.hs_Text, "V -6 dB");
  EXPECT_EQ(mixer.volumes, 1);  // the partner's strip is not told
  const HeaderSlider& pan = left->si_PanSlider;
  ASSERT_GT(pan.hs_Height, 0);
  // The click lies on the slider's far edge, to the right of the centred knob, so the pan goes up
  // by one step.
  ASSERT_EQ(ClickTrackHeader(p, pan.hs_X + pan.hs_Width, pan.hs_Y + 2, 0), 1);
  EXPECT_EQ(left->si_Pan, 1000);
  EXPECT_EQ(right->si_Pan, 0);
  // The right track's sliders still answer.
  const HeaderSlider& rv = right->si_VolumeSlider;
  ASSERT_EQ(ClickTrackHeader(p, rv.hs_X + 1, rv.hs_Y + 2, 0), 1);
  // The right track had come to -1000 with its partner, and its own click takes it one step
  // further.
  EXPECT_EQ(right->si_Volume, -2000);
  // A double click on the knob gives the default.
  const HeaderSlider& lv = left->si_VolumeSlider;
  // The point must be on the knob itself, which has moved since the first click, so its place is
  // read again. The default is 32767, or 0 dB.
  ASSERT_EQ(HeaderSliderDblClk(p, lv.hs_KnobX + 2, lv.hs_Y + 2), 1);
  EXPECT_EQ(left->si_Volume, 32767);
}

TEST_F(HeaderClicksTest, RightClicksStepTheDevicesAndWrap) {
  ProjektInfo* p = Vip(1);
  ASSERT_TRUE(p);
  SampleInfo* t = GetTrack(p, 0);
  const HeaderButton& r = t->si_Buttons[HB_RECORD];
  const HeaderButton& m = t->si_Buttons[HB_MUTE];
  const struct {
    // Without devices the number stays 0. With two it goes 0, 1, 0, and a number past the end,
    // such as 7, also comes back to 0.
    int32_t devices, from, to;
  } cases[] = {{0, 0, 0}, {2, 0, 1}, {2, 1, 0}, {2, 7, 0}};
  for (const auto& c : cases) {
    TheSampleBase->sb_WaveInDevices = TheSampleBase->sb_WaveOutDevices = c.devices;
    t->si_InputDevice = t->si_OutputDevice = c.from;
    // A right click on the record button steps the input device and one on the mute button the
    // output device.
    EXPECT_EQ(RightClickTrackHeader(p, r.hb_X + 2, r.hb_Y + 2), 1);
    EXPECT_EQ(RightClickTrackHeader(p, m.hb_X + 2, m.hb_Y + 2), 1);
    EXPECT_EQ(t->si_InputDevice, c.to) << c.devices << " " << c.from;
    EXPECT_EQ(t->si_OutputDevice, c.to) << c.devices << " " << c.from;
  }
  // The last case ends on device 0, so the label counts from one.
  EXPECT_STREQ(t->si_Buttons[HB_RECORD].hb_Label, " R1");
}

TEST_F(HeaderClicksTest, MuteRefusesToUnmutePastThePlayChannels) {
  ProjektInfo* p = Vip(2);
  ASSERT_TRUE(p);
  Click(p, 0, HB_MUTE);
  EXPECT_TRUE(Flags(p, 0) & TRK_MUTE);
  // With this at 0 there is no play channel left for the track: the second click leaves it muted
  // and shows one message box.
  p->pi_FirstRecordTrack = 0;
  Click(p, 0, HB_MUTE);
  EXPECT_TRUE(Flags(p, 0) & TRK_MUTE);
  EXPECT_EQ(ui->CountText("Zuviele PlayKan"), 1);
  Click(p, 1, HB_MUTE);  // muting still works
  EXPECT_TRUE(Flags(p, 1) & TRK_MUTE);
}

TEST_F(HeaderClicksTest, ShiftLockTogglesEveryTrackAndInfoOpensTheDialog) {
  ProjektInfo* p = Vip(3);
  ASSERT_TRUE(p);
  // Track 1 is locked beforehand to show that Shift inverts each track's own state instead of
  // copying the clicked one's: 0 and 2 become locked and 1 is released.
  Click(p, 1, HB_LOCK);
  Click(p, 0, HB_LOCK, 0x4);
  EXPECT_TRUE(Flags(p, 0) & TRK_LOCKED);
  EXPECT_FALSE(Flags(p, 1) & TRK_LOCKED);
  EXPECT_TRUE(Flags(p, 2) & TRK_LOCKED);
  Click(p, 2, HB_INFO);
  EXPECT_EQ(dialogs.edits, 1);
}

TEST_F(HeaderClicksTest, ViewMemoriesStoreAndRecall) {
  ProjektInfo* p = Vip(4);
  ASSERT_TRUE(p);
  SetSpan(p, 1000, 5000);
  p->pi_VisibleStartChannels[0] = 1;
  p->pi_VisibleEndChannels[0] = 3;
  Layout(p);
  GetTrack(p, 0)->si_TrackFlags |= TRK_MUTE;
  GetTrack(p, 2)->si_TrackFlags |= TRK_SOLO;
  // A copy and not a reference, so that both clicks go to the same spot even if the button is laid
  // out anew in between.
  const HeaderButton s1 = p->pi_MemoryButtons[1];
  ASSERT_EQ(ClickTrackHeader(p, s1.hb_X + 2, s1.hb_Y + 2, 0x4), 1);  // Shift: store S 2
  EXPECT_TRUE(p->pi_MemoryButtons[1].hb_Flags & HB_PRESSED);
  // Span, visible tracks, mutes and solos are all changed after storing, so a value that is right
  // afterwards can only have come from the memory.
  SetSpan(p, 0, 100000);
  p->pi_VisibleStartChannels[0] = 0;
  p->pi_VisibleEndChannels[0] = 4;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) t->si_TrackFlags &= ~(TRK_MUTE | TRK_SOLO);
  ASSERT_EQ(ClickTrackHeader(p, s1.hb_X + 2, s1.hb_Y + 2, 0), 1);
  EXPECT_EQ(Active(p).vs_StartSample, 1000);
  EXPECT_EQ(Active(p).vs_EndSample, 5000);
  EXPECT_EQ(p->pi_VisibleStartChannels[0], 1);
  EXPECT_EQ(p->pi_VisibleEndChannels[0], 3);
  EXPECT_TRUE(Flags(p, 0) & TRK_MUTE);
  EXPECT_TRUE(Flags(p, 2) & TRK_SOLO);
  // The test never set this mark: recalling the solo of track 2 has to work out anew which tracks
  // it silences.
  EXPECT_TRUE(Flags(p, 1) & TRK_SOLOMUTED);
  EXPECT_EQ(ui->LastStatus(0), "With Shift+left mouse click you can store the actual zoom level and scroll position.");
  // A zoom memory keeps the width and centres on the span's middle when the
  // selection lies outside it.
  StoreViewMemory(p, kViewMemoryZ, 0);
  // The stored span 1000 to 5000 is 4000 wide and the middle of the new one is 60000, which gives
  // 58000 to 62000.
  SetSpan(p, 40000, 80000);
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 10;
  RecallViewMemory(p, kViewMemoryZ, 0);
  EXPECT_EQ(Active(p).vs_StartSample, 58000);
  EXPECT_EQ(Active(p).vs_EndSample, 62000);
}

TEST_F(HeaderClicksTest, MultiCardModeSwitchesThePlayModeAndIsNotTaken) {
  ProjektInfo* p = Vip(1);
  ASSERT_TRUE(p);
  p->pi_CardFlags = 0xFFFF;
  const HeaderButton& b = p->pi_MultiCardButton;
  // The click does its work and still returns 0, so the result alone does not tell whether
  // anything changed.
  EXPECT_EQ(ClickTrackHeader(p, b.hb_X + 2, b.hb_Y + 2, 0), 0);
  EXPECT_EQ(p->pi_CardMode, VIPCARDS_MULTI);
  // From 0xFFFF the switch to multi mode clears the bits 0xF600 and leaves the others set.
  EXPECT_EQ(p->pi_CardFlags, 0x09FFu);
  EXPECT_EQ(mixer.rebuilds, 1);
  ClickTrackHeader(p, b.hb_X + 2, b.hb_Y + 2, 0);
  EXPECT_EQ(p->pi_CardMode, VIPCARDS_SINGLE);
}

}  // namespace
