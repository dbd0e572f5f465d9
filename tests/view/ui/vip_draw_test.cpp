/*
 * Checks, by single pixels and by comparing whole pictures, how tracks, objects, handles, grid
 * lines, buttons, sliders and level meters are painted, and which mouse cursor a point gets. Most
 * tests build a small project, put objects that play from one shared source on its track, and draw
 * into a grey QImage through a section of known scale. The meter tests go through the window path
 * instead: a canvas is attached, the window laid out and redrawn, and peaks and decays then change
 * the canvas. Settings are global, so the fixture sets the display flags before each test and
 * single tests change them afterwards.
 */
#include "view/ui/draw/vip_draw.h"

#include <gtest/gtest.h>

#include "model/project/viewsection.h"
#include "model/store/vpointer.h"
#include "model/store/overview.h"
#include "tests/view/ui/qt_app.h"
#include "tests/view/view_fixture.h"
#include "view/headers.h"
#include "view/mouse.h"
#include "view/services/recording.h"
#include "view/layout.h"
#include "view/redraw.h"
#include "view/services/mixer_meters.h"
#include "view/ui/draw/draw.h"

namespace {

// 0x60 differs from the white, black and other greys that the tests expect, and it inverts to
// 0x9F, so untouched, painted and inverted pixels can be told apart.
const QRgb kGrey = qRgb(0x60, 0x60, 0x60);  // the picture before drawing
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);

// Holds the grey picture and the helpers that build sections and objects. The drawing services are
// installed in SetUp, before any project is made.
class VipDrawTest : public ViewTest {
 protected:
  void SetUp() override {
    EnsureQtApp();
    ViewTest::SetUp();
    InstallViewDrawing();
    InstallVipViews();
    // Tests that need another display, such as slots or no meters, change these flags after SetUp.
    TheSettings.ObjectDef1 = WINFLAG_SAMPLE | WINFLAG_BACKGROUND | WINFLAG_HEADERS | WINFLAG_METERS;
    image = QImage(500, 200, QImage::Format_RGB32);
    image.fill(kGrey);
  }
  void TearDown() override {
    SetViewPainter(nullptr);
    ViewTest::TearDown();
  }
  // 400 pixels show 1000 samples by default, so one pixel is 2.5 samples and sample 200 lies 80
  // pixels right of vs_X. The value range is the full 16 bits, which puts value 0 in the middle of
  // the height.
  static ViewSection Section(int32_t h = 100, int32_t start = 0, int32_t end = 1000) {
    ViewSection s{};
    s.vs_X = 20;
    s.vs_Y = 20;
    s.vs_Width = 400;
    s.vs_Height = h;
    s.vs_StartSample = start;
    s.vs_EndSample = end;
    s.vs_MaxValue = 32767;
    s.vs_MinValue = -32768;
    s.vs_WaveZoom = 1;
    return s;
  }
  // A physical source of full-scale values the objects play from.
  SampleInfo* Source() {
    // Made on first use and then shared by all objects of the test.
    if (!source) {
      source = MakePhysical("SRC.RAP", 1, 2000);
      SampleInfo* t = GetTrack(source, 0);
      VPointer* vp = CreateShortPointer(t, 0, VP_WRITE, __FILE__, __LINE__, 0);
      // The sign changes with each sample, so any pixel column that covers two or more samples
      // spans nearly the whole height. Tests can then expect waveform at a given row without
      // working out a curve.
      for (int32_t i = 0; i < t->si_Length; i++) WriteSample(vp, i % 2 ? 32000.0f : -32000.0f);
      FreeVPointer(vp, __FILE__, __LINE__);
      // Runs after the last write and over the whole length, so the graphic data matches the
      // values just written.
      UpdateTrackGraphicData(t, 0, t->si_Length, 0);
    }
    return GetTrack(source, 0);
  }
  // Places an object from pos to end that plays its source from sample 0, without fades, loop or
  // name. It is already in the track's list when it is returned, so a test changes it through the
  // pointer before drawing.
  PlayListEntry* Add(SampleInfo* track, int32_t pos, int32_t end, uint32_t volume = 0xFFFF, uint32_t flags = 0) {
    PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__);
    e->ple_Sample = LockSample(Source());
    e->ple_Projekt = source;
    e->ple_StartSample = 0;
    e->ple_EndSample = end - pos;
    e->ple_Position = pos;
    e->ple_EndPosition = end;
    e->ple_Volume = volume;
    e->ple_Flags = flags;
    e->ple_ForeColor = 0x000000;
    e->ple_BackColor = 0xFFFFFF;
    e->ple_FadeIn = e->ple_FadeOut = 0;
    e->ple_LoopStart = e->ple_LoopEnd = 0;
    e->ple_Hotspot = 0;
    e->ple_Group = 0;
    e->ple_Name[0] = 0;
    InsertObjectSorted(e, track);
    return e;
  }
  void Draw(ProjektInfo* p, SampleInfo* t, ViewSection* s, int marks = 1) {
    QPainter dc(&image);
    DrawVipTrackOn(dc, p, t, s, 0, marks, 0);
  }
  QImage image;
  ProjektInfo* source = nullptr;
};

TEST_F(VipDrawTest, VolumeLineSetsTheHeightOfTheWaveform) {
  ProjektInfo* p = MakeVip(1);
  ASSERT_TRUE(p);
  SampleInfo* t = GetTrack(p, 0);
  // Volume 0x8000 is half of 0xFFFF, which is value 0 on the section's scale from -32768 to 32767.
  // The volume line is therefore expected at yv, the middle row.
  Add(t, 100, 500, 0x8000);
  ViewSection s = Section();
  Draw(p, t, &s);
  const int32_t xs = SampleToX(&s, 100), xe = SampleToX(&s, 500), yv = ValueToY(&s, 0), yb = ValueToY(&s, -32768) + 1;
  ASSERT_EQ(yv, 69);  // the middle of the 100-pixel track
  // The white start and volume lines, the black end and bottom lines.
  EXPECT_EQ(image.pixel(xs, yv + 10), kWhite);
  EXPECT_EQ(image.pixel(xs + 50, yv), kWhite);
  EXPECT_EQ(image.pixel(xe, yv + 10), kBlack);
  EXPECT_EQ(image.pixel(xs + 50, yb), kBlack);
  // The waveform lies under the volume line only.
  EXPECT_EQ(image.pixel(xs + 50, yv - 3), kGrey);
  EXPECT_NE(image.pixel(xs + 50, yv + 3), kGrey);
  // Without the volume display the object fills its track.
  image.fill(kGrey);
  // The same object is drawn again with only this flag cleared, so the line that was at half
  // height must now be at the top edge, vs_Y.
  t->si_TrackFlags &= ~TRK_SHOWOBJVOLUME;
  Draw(p, t, &s);
  EXPECT_EQ(image.pixel(xs + 50, s.vs_Y), kWhite);
  EXPECT_NE(image.pixel(xs + 50, s.vs_Y + 3), kGrey);
}

TEST_F(VipDrawTest, ALowSectionShowsNoObjects) {
  ProjektInfo* p = MakeVip(1);
  ASSERT_TRUE(p);
  SampleInfo* t = GetTrack(p, 0);
  Add(t, 100, 500);
  // Three pixels of height are too few for an object, so the picture has to stay exactly as it
  // was.
  ViewSection s = Section(3);
  const QImage before = image;
  Draw(p, t, &s);
  EXPECT_EQ(image, before);
}

// Handles are drawn by inverting pixels, so drawing them twice would erase them. PLE_HANDLESSHOWN
// records whether they are on the picture, and a call inverts only when that differs from
// PLE_SELECTED.
TEST_F(VipDrawTest, HandlesFollowTheSelectionOnce) {
  ProjektInfo* p = MakeVip(1);
  ASSERT_TRUE(p);
  SampleInfo* t = GetTrack(p, 0);
  PlayListEntry* e = Add(t, 100, 500);
  // The handles are placed by the track's own sections, not by one passed in, so these get the
  // known scale too.
  for (ViewSection& s : t->si_Sections) s = Section();
  p->pi_Displays = 1;
  const QImage clean = image;
  QPainter dc(&image);
  e->ple_Flags |= PLE_SELECTED;
  DrawObjectHandlesOn(dc, p);
  // Copying a QImage while a painter is active on it makes a deep copy, so this one keeps its
  // pixels when the handles are drawn again.
  const QImage selected = image;
  EXPECT_NE(selected, clean);
  // The start handle: 4 columns right of the start, up to the section's bottom.
  const int32_t xs = SampleToX(&t->si_Sections[0], 100);
  // Grey 0x60 inverted is 0xFF - 0x60 = 0x9F.
  EXPECT_EQ(selected.pixel(xs + 1, 120), qRgb(0x9F, 0x9F, 0x9F));
  EXPECT_EQ(selected.pixel(xs + 5, 120), kGrey);
  DrawObjectHandlesOn(dc, p);  // no change of the selection: nothing drawn
  EXPECT_EQ(image, selected);
  e->ple_Flags &= ~PLE_SELECTED;
  DrawObjectHandlesOn(dc, p);
  // The second inversion turns 0x9F back into 0x60, so nothing of the handles is left.
  EXPECT_EQ(image, clean);
  EXPECT_EQ(e->ple_Flags & PLE_HANDLESSHOWN, 0u);
}

TEST_F(VipDrawTest, OverRangeWindowIsHatchedInRed) {
  ProjektInfo* p = MakeVip(1);
  ASSERT_TRUE(p);
  SampleInfo* t = GetTrack(p, 0);
  ViewSection s = Section();
  // The range is now twice as high, so full volume, 0x8000, lies about halfway down the section
  // instead of at its top. The hatching runs upwards from there in steps of five rows.
  s.vs_MaxValue = 98303;  // zoomed out: room above the loudest volume
  Draw(p, t, &s);
  const int32_t top = ValueToY(&s, 0x8000);
  const QRgb red = qRgb(255, 0, 0);
  EXPECT_EQ(image.pixel(30, top), red);
  EXPECT_EQ(image.pixel(30, top - 5), red);
  EXPECT_EQ(image.pixel(30, top - 1), kGrey);
  EXPECT_EQ(image.pixel(30, s.vs_Y), kGrey);
}

TEST_F(VipDrawTest, DegenerateLoopsAndSlotsDrawWithoutHanging) {
  ProjektInfo* p = MakeVip(1);
  ASSERT_TRUE(p);
  SampleInfo* t = GetTrack(p, 0);
  PlayListEntry* e = Add(t, 100, 500);
  ViewSection s = Section();
  Draw(p, t, &s);
  const QImage plain = image;
  // A loop whose end is not after its start is drawn as a plain object.
  e->ple_Flags |= PLE_LOOP;
  // A pass from 300 to 300 is 0 samples long, and stepping by it would never reach the object's
  // end.
  e->ple_LoopStart = 300;
  e->ple_LoopEnd = 300;
  image.fill(kGrey);
  Draw(p, t, &s);
  EXPECT_EQ(image, plain);
  // Slots over an empty span: nothing to place.
  TheSettings.ObjectDef1 |= WINFLAG_SLOTS;
  // Start and end are both 0, so there is no scale from samples to pixels and no distance between
  // slots to step by.
  ViewSection empty = Section(100, 0, 0);
  image.fill(kGrey);
  const QImage before = image;
  Draw(p, t, &empty);
  EXPECT_EQ(image, before);
}

TEST_F(VipDrawTest, ALoopRepeatsItsSectionAndMarksEachPass) {
  ProjektInfo* p = MakeVip(1);
  ASSERT_TRUE(p);
  SampleInfo* t = GetTrack(p, 0);
  PlayListEntry* e = Add(t, 0, 1000, 0xFFFF, PLE_LOOP);
  e->ple_LoopStart = 0;
  // Passes of 250 samples are 100 pixels wide here, so the first one ends at x 120 and its mark is
  // the column before, 119.
  e->ple_LoopEnd = 250;
  t->si_TrackFlags &= ~TRK_SHOWOBJVOLUME;
  ViewSection s = Section();
  Draw(p, t, &s);
  // An inverted stroke ends each pass: a column of the picture turned over.
  const int32_t mark = SampleToX(&s, 250) - 1;
  // The source fills the middle rows with black waveform. Inverting the three colour bytes gives
  // white, and the mask leaves the alpha byte alone.
  EXPECT_EQ(image.pixel(mark, s.vs_Y + 50), qRgb(0, 0, 0) ^ 0x00FFFFFFu);
}

TEST_F(VipDrawTest, GridLinesUseTheDottedPatternAndTheRulerStrip) {
  ProjektInfo* p = MakeVip(1);
  ASSERT_TRUE(p);
  p->pi_Unit = UNIT_SAMPLES;
  TheSettings.GridType = 2;
  // Colours in the settings keep red in the low byte, so 0x0000FF is expected as qRgb(255, 0, 0).
  TheSettings.Grid = 0x0000FF;
  ViewSection s = Section(100, 0, 1000);
  {
    QPainter dc(&image);
    DrawGridOn(dc, p, &s, 1, 1);
  }
  // 150 pixels hold 375 samples: a tick every 200.
  const int32_t px = SampleToX(&s, 200);
  const QRgb red = qRgb(255, 0, 0);
  // Sample 200 falls on x 100. The line is dotted, with every other row painted from vs_Y on, so
  // rows 0 and 2 are red and row 1 keeps the background.
  EXPECT_EQ(image.pixel(px, s.vs_Y), red);
  EXPECT_EQ(image.pixel(px, s.vs_Y + 1), kGrey);
  EXPECT_EQ(image.pixel(px, s.vs_Y + 2), red);
  EXPECT_EQ(image.pixel(px + 1, s.vs_Y + 2), kGrey);
  // The volume scale strip left of the section is tiled.
  EXPECT_EQ(image.pixel(s.vs_X - 20, s.vs_Y + 2), qRgb(0xC0, 0xC0, 0xC0));
  // Style 5 draws no lines.
  image.fill(kGrey);
  TheSettings.GridType = 5;
  {
    QPainter dc(&image);
    DrawGridOn(dc, p, &s, 1, 0);
  }
  EXPECT_EQ(image.pixel(px, s.vs_Y), kGrey);
}

TEST_F(VipDrawTest, ButtonsDrawTheirFramesAndLabelsFromFourteenPixels) {
  ProjektInfo* p = MakeVip(1);
  ASSERT_TRUE(p);
  // Counts the pixels inside the frame that differ from the button's face colour. The label is the
  // only thing that can change them, so 0 means that no label was drawn.
  auto labelPixels = [&](int h) {
    image.fill(kGrey);
    HeaderButton b{};
    b.hb_X = 10;
    b.hb_Y = 10;
    b.hb_Width = 15;
    b.hb_Height = h;
    b.hb_RaisedColor = 0xC0C0C0;
    std::snprintf(b.hb_Label, sizeof b.hb_Label, "S");
    QPainter dc(&image);
    DrawHeaderButton(dc, b, p);
    int n = 0;
    for (int y = 12; y < 10 + h - 1; y++)
      for (int x = 12; x < 24; x++) n += image.pixel(x, y) != qRgb(0xC0, 0xC0, 0xC0);
    return n;
  };
  // 13 and 14 are the two sides of the limit: a button one pixel lower shows no text at all.
  EXPECT_EQ(labelPixels(13), 0);
  EXPECT_GT(labelPixels(14), 0);
  // A raised button one pixel wide still gets an outer frame three wide.
  image.fill(kGrey);
  HeaderButton thin{};
  thin.hb_X = 10;
  thin.hb_Y = 10;
  thin.hb_Width = 1;
  thin.hb_Height = 10;
  thin.hb_RaisedColor = 0xC0C0C0;
  {
    QPainter dc(&image);
    DrawHeaderButton(dc, thin, p);
  }
  EXPECT_EQ(image.pixel(10, 10), kWhite);
  EXPECT_EQ(image.pixel(11, 10), kWhite);
  // The right edge is kept at x 12, although a width of 1 would put it at 11. White and black
  // would otherwise run into each other.
  EXPECT_EQ(image.pixel(12, 10), kBlack);
  EXPECT_EQ(image.pixel(12, 15), kBlack);
  EXPECT_EQ(image.pixel(13, 10), kGrey);
  // Pressed: black top-left, white bottom-right.
  thin.hb_Flags = HB_PRESSED;
  thin.hb_Width = 15;
  thin.hb_PressedColor = 0x0000FF;
  {
    QPainter dc(&image);
    DrawHeaderButton(dc, thin, p);
  }
  EXPECT_EQ(image.pixel(10, 10), kBlack);
  // The frame's right column is at hb_X + hb_Width, 10 + 15 = 25, so a button covers one column
  // more than its width.
  EXPECT_EQ(image.pixel(25, 15), kWhite);
  EXPECT_EQ(image.pixel(18, 12), qRgb(255, 0, 0));
}

TEST_F(VipDrawTest, SlidersShowTheirKnobOnlyInAProjectWithLength) {
  ProjektInfo* p = MakeVip(1);
  ASSERT_TRUE(p);
  HeaderSlider s{};
  s.hs_X = 20;
  s.hs_Y = 50;
  s.hs_Width = 160;
  s.hs_Height = 10;
  s.hs_Min = -32768;
  s.hs_Max = 32767;
  s.hs_Default = 32767;
  s.hs_KnobWidth = 10;
  {
    QPainter dc(&image);
    // 40000 is above hs_Max, so the value is cut to 32767. That puts the knob's right edge at the
    // end of the track, 20 + 160 = 180, and the knob itself from 170 on.
    DrawHeaderSlider(dc, p, &s, 40000, 1);
  }
  EXPECT_EQ(s.hs_Value, 32767);
  EXPECT_EQ(s.hs_KnobRight, 180);
  EXPECT_EQ(image.pixel(175, 55), qRgb(0x80, 0x80, 0x80));  // at its default the knob is dark
  EXPECT_EQ(image.pixel(s.hs_X + s.hs_Width + 3, 52), kWhite);  // the sunken frame
  EXPECT_EQ(image.pixel(s.hs_X - 2, 52), kBlack);
  // A project of size 0 has nothing to control, so the slider's place is filled without a knob.
  p->pi_Size = 0;
  image.fill(kGrey);
  {
    QPainter dc(&image);
    DrawHeaderSlider(dc, p, &s, 0, 0);
  }
  EXPECT_EQ(image.pixel(s.hs_KnobX + 5, 55), qRgb(0xC0, 0xC0, 0xC0));  // the window colour, no knob
}

TEST_F(VipDrawTest, TheRightTrackOfALinkedPairShowsOnlyItsSliders) {
  ProjektInfo* p = MakeVip(2);
  ASSERT_TRUE(p);
  auto canvas = std::make_unique<ViewCanvas>();
  canvas->Resize(900, 500);
  AttachCanvas(p, canvas.get());
  SampleInfo* left = GetTrack(p, 0);
  SampleInfo* right = GetTrack(p, 1);
  left->si_Flags |= MEM_LEFT;
  right->si_Flags |= MEM_RIGHT;
  left->si_Channels = right->si_Channels = 1;
  left->si_TrackFlags |= TRK_LINKED;
  right->si_TrackFlags |= TRK_LINKED;
  // Layout must come before the redraw, since it sets the button and slider positions that are
  // painted and read below.
  LayoutProjektWindow(p, 900, 500, nullptr);
  RedrawProjekt(p);
  const QImage& img = canvas->Image();
  const HeaderButton& lm = left->si_Buttons[HB_MUTE];
  const HeaderButton& rm = right->si_Buttons[HB_MUTE];
  // The right track's button does have a place, so the check for a missing frame below looks at a
  // real button position.
  ASSERT_GT(rm.hb_Height, 0);
  EXPECT_EQ(img.pixel(lm.hb_X, lm.hb_Y), kWhite);                       // its frame
  EXPECT_NE(img.pixel(rm.hb_X, rm.hb_Y), kWhite);                       // no button
  EXPECT_EQ(img.pixel(right->si_VolumeSlider.hs_X - 2, right->si_VolumeSlider.hs_Y), kBlack);  // the slider's frame
  // The canvas is a local and ends before the project does, so it is detached first.
  AttachCanvas(p, nullptr);
}

// A mixer that counts what the header meters hand it.
struct CountingMixerMeters final : ViewMixerMeters {
  int peaks = 0, decays = 0, repaints = 0;
  void SetMixerMeterPeak(ProjektInfo*, int32_t, int32_t, int32_t) override { peaks++; }
  void DecayMixerMeters() override { decays++; }
  void RepaintMixerMeters(int, int32_t) override { repaints++; }
};

// Draws into a canvas attached to a project with two tracks of two channels. SetUp leaves the
// meters of both tracks at zero, and meter points at that of track 0.
class MeterDrawTest : public VipDrawTest {
 protected:
  void SetUp() override {
    VipDrawTest::SetUp();
    Service<ViewMixerMeters>::Install(&mixer);
    p = MakeVip(2);
    ASSERT_TRUE(p);
    canvas = std::make_unique<ViewCanvas>();
    canvas->Resize(900, 500);
    AttachCanvas(p, canvas.get());
    // Set before the layout, which arranges the meters.
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) t->si_Channels = 2;
    LayoutProjektWindow(p, 900, 500, nullptr);
    RedrawProjekt(p);
    ResetTrackMetersOf(p, 1, 0);
    meter = &GetTrack(p, 0)->si_Meter;
    // Without a visible meter the segment positions would mean nothing, so a failure here stops
    // the test.
    ASSERT_TRUE(meter->lm_Flags & METER_VISIBLE);
  }
  void TearDown() override {
    // Detached while both the project and the canvas still exist; the canvas goes only with the
    // fixture.
    AttachCanvas(p, nullptr);
    VipDrawTest::TearDown();
  }
  // Reads one pixel in from the segment's corner, away from its edge.
  QRgb Segment(int k) {
    const MeterSegment& s = meter->lm_Segments[k];
    return canvas->Image().pixel(s.ms_Left + 1, s.ms_Top + 1);
  }
  CountingMixerMeters mixer;
  ProjektInfo* p = nullptr;
  std::unique_ptr<ViewCanvas> canvas;
  LevelMeter* meter = nullptr;
};

// An unlit segment is dark grey in the lower part, as 1 and 5 are, and lighter grey from 14 on. A
// grey pixel therefore still tells which part of the scale it belongs to.
TEST_F(MeterDrawTest, LevelLightsSegmentsAndTheHoldStaysThroughSilence) {
  const QRgb green = qRgb(0, 255, 0), yellow = qRgb(255, 255, 0), darkGrey = qRgb(0x40, 0x40, 0x40),
             grey = qRgb(0x80, 0x80, 0x80);
  EXPECT_EQ(Segment(0), green);  // zero level: segment 0 is lit
  EXPECT_EQ(Segment(1), darkGrey);
  SetTrackMeterPeak(p, 0, 10362, 0);
  DecayTrackMeters(p);
  EXPECT_EQ(Segment(13), green);
  EXPECT_EQ(Segment(14), grey);
  SetTrackMeterPeak(p, 0, 29204, 0);
  DecayTrackMeters(p);
  EXPECT_EQ(Segment(22), yellow);
  // The level falls back to zero during these calls, which leaves segment 0 and the held segment
  // 22 lit and those between them dark.
  for (int i = 0; i < 60; i++) DecayTrackMeters(p);
  EXPECT_EQ(Segment(22), yellow);  // the hold
  EXPECT_EQ(Segment(0), green);
  EXPECT_EQ(Segment(21), grey);
  EXPECT_EQ(Segment(5), darkGrey);
  EXPECT_EQ(mixer.peaks, 2);
  // One decay after each of the two peaks and 60 in the loop make 62, so each call is passed on
  // once.
  EXPECT_EQ(mixer.decays, 62);
}

TEST_F(MeterDrawTest, ASteadyLevelRepaintsNothing) {
  SetTrackMeterPeak(p, 0, 20000, 20000);
  DecayTrackMeters(p);
  const QImage first = canvas->Image();
  for (int i = 0; i < 5; i++) {
    // The peak is renewed before each decay, so the level never gets to fall and the whole canvas
    // must stay the same.
    SetTrackMeterPeak(p, 0, 20000, 20000);
    DecayTrackMeters(p);
    ASSERT_EQ(canvas->Image(), first) << i;
  }
}

TEST_F(MeterDrawTest, WithoutMetersNothingIsDrawnAndTheMixerIsNotFed) {
  // Cleared only after SetUp has drawn the meters, so the old meters stay on the canvas and any
  // later painting would show.
  TheSettings.ObjectDef1 &= ~WINFLAG_METERS;
  const QImage before = canvas->Image();
  SetTrackMeterPeak(p, 0, 30000, 30000);
  DecayTrackMeters(p);
  ResetTrackMetersOf(p, 1, 0);
  EXPECT_EQ(canvas->Image(), before);
  EXPECT_EQ(mixer.peaks, 0);
  // The peak is not even stored, so no old level appears when the meters are switched on again.
  EXPECT_EQ(meter->lm_Level, 0);
}

}  // namespace

namespace {

// Reports a running recording, which is all the meter code asks for in the test below.
struct RecordingNow final : ViewRecording {
  void OrderPunchMarkers(ProjektInfo*) override {}
  bool IsRecording() override { return true; }
};

TEST_F(MeterDrawTest, WhileRecordingArmedTracksShowTheirInputOnly) {
  RecordingNow recording;
  Service<ViewRecording>::Install(&recording);
  SampleInfo* armed = GetTrack(p, 0);
  SampleInfo* other = GetTrack(p, 1);
  armed->si_TrackFlags |= TRK_RECORD;
  SetTrackMeterPeak(p, 0, 30000, 30000);
  SetTrackMeterPeak(p, 1, 30000, 30000);
  // The peak went to both tracks alike; only TRK_RECORD makes the difference.
  EXPECT_EQ(armed->si_Meter.lm_Level, 0);  // playback peaks pass it by
  EXPECT_EQ(other->si_Meter.lm_Level, 30000);
  DecayTrackMeters(p);
  EXPECT_EQ(Segment(13), qRgb(0x40, 0x40, 0x40));  // not painted while it records
  armed->si_Meter.lm_RecordLeft = 11000;
  armed->si_Meter.lm_RecordRight = 12000;
  DrawRecordMeters(p);
  // The level is the larger of the two record values, 12000 rather than 11000.
  EXPECT_EQ(armed->si_Meter.lm_Level, 12000);
  EXPECT_EQ(Segment(13), qRgb(0, 255, 0));  // the record meters paint it
  // With the realtime record mode playback peaks reach it too.
  TheSettings.Flags |= FLAGS_VIP_RECORD_REALTIME;
  SetTrackMeterPeak(p, 0, 20000, 0);
  // 20000 is above the 12000 reached so far, so the new peak must replace it.
  EXPECT_EQ(armed->si_Meter.lm_Level, 20000);
}

TEST_F(VipDrawTest, CursorShapesWithoutAButton) {
  ProjektInfo* p = MakeVip(1);
  ASSERT_TRUE(p);
  LayoutProjektWindow(p, 800, 400, nullptr);
  SampleInfo* t = GetTrack(p, 0);
  PlayListEntry* e = Add(t, 20000, 60000, 0xFFFF, PLE_SELECTED);
  e->ple_FadeIn = e->ple_FadeOut = 0;
  const ViewSection* s = &t->si_Sections[0];
  const int32_t xs = SampleToX(s, 20000), mid = s->vs_Y + s->vs_Height / 2;
  TheSettings.MouseMode = 2;
  // Replaces all display flags, so WINFLAG_CHANGEMOUSE is off until it is added below.
  TheSettings.ObjectDef1 = WINFLAG_SAMPLE;  // without "Change Mouse": the default
  EXPECT_EQ(CursorShapeAt(p, xs + 100, mid), MouseCursor::Default);
  TheSettings.ObjectDef1 |= WINFLAG_CHANGEMOUSE;
  EXPECT_EQ(CursorShapeAt(p, xs + 100, mid), MouseCursor::ObjectHand);
  EXPECT_EQ(CursorShapeAt(p, xs + 3, s->vs_Y + s->vs_Height - 2), MouseCursor::SizeWE);  // its start edge
  // 40000 is the middle of the object from 20000 to 60000, where the volume handle sits. At volume
  // 0xFFFF it is at the top of the track.
  const int32_t xm = SampleToX(s, 40000);
  EXPECT_EQ(CursorShapeAt(p, xm + 4, s->vs_Y + 4), MouseCursor::SizeNS);  // the volume handle
  TheSettings.MouseMode = 32;
  EXPECT_EQ(CursorShapeAt(p, xs + 100, mid), MouseCursor::Pencil);
  TheSettings.MouseMode = 2;
  e->ple_Flags = 0;  // an object not selected: no object cursor
  EXPECT_EQ(CursorShapeAt(p, xs + 100, mid), MouseCursor::Default);
}

}  // namespace

// A window zoomed out shows many objects in one pixel column: such a column
// is drawn once, however many objects share it, and leaves the columns of the
// wider objects around it as they were.
TEST_F(VipDrawTest, ObjectsInsideOnePixelColumnDrawThatColumnOnce) {
  ProjektInfo* p = MakeVip(1, 100000);
  ASSERT_TRUE(p);
  SampleInfo* t = GetTrack(p, 0);
  ViewSection s = Section(100, 0, 100000);  // 250 samples a pixel
  const int32_t column = SampleToX(&s, 30000);
  // The narrow objects end at 30090 at the latest, so they all lie in this one column.
  ASSERT_EQ(SampleToX(&s, 30100), column);
  auto wide = [&](int32_t pos, int32_t end, uint32_t flags) {
    PlayListEntry* e = Add(t, pos, end, 0xC000, flags);
    e->ple_FadeIn = e->ple_FadeOut = 2000;
  };
  // n objects 20 samples apart inside the column, each overlapping the
  // next; every second one crossfades with the one before.
  auto scene = [&](int n, bool marks) {
    // Empties the track first, so each scene holds only its own objects and scenes can be
    // compared.
    FreeEntryList(&t->si_Objects);
    wide(0, 20000, 0);
    for (int k = 0; k < n; k++) {
      // Each object is 30 samples long and overlaps the next by 10. The volume drops by 0x800 per
      // object, so a later one painted over the first would change the column.
      PlayListEntry* e = Add(t, 30000 + 20 * k, 30030 + 20 * k, 0xC000 - 0x800 * k, k % 2 ? PLE_CROSSFADE : 0);
      e->ple_FadeIn = e->ple_FadeOut = 5;
    }
    // These two overlap from 55000 to 60000, so the redraw also has a wide crossfade to keep
    // intact.
    wide(40000, 60000, PLE_CROSSFADE);
    wide(55000, 80000, PLE_CROSSFADE);
    image.fill(kGrey);
    // The scene is left in image as well as returned; the redraw of the marks below works on that
    // copy.
    Draw(p, t, &s, marks);
    return image;
  };
  auto columnOf = [&](const QImage& im) { return im.copy(column, 0, 1, im.height()); };
  // Takes its picture by value, so blanking the column does not touch the caller's.
  auto withoutColumn = [&](QImage im) {
    for (int y = 0; y < im.height(); y++) im.setPixel(column, y, 0);
    return im;
  };
  const QImage bare = scene(0, true), one = scene(1, true);
  EXPECT_NE(columnOf(one), columnOf(bare));
  for (int n = 1; n <= 4; n++) {
    SCOPED_TRACE(n);
    const QImage drawn = scene(n, true);
    EXPECT_EQ(withoutColumn(drawn), withoutColumn(bare));
    EXPECT_EQ(columnOf(drawn), columnOf(one));
    // The redraw of the marks takes out exactly what the drawing inverted.
    {
      QPainter dc(&image);
      RedrawObjectMarks(dc, p, t, &s);
    }
    // Copied before scene() runs again, since that draws into the same image. Marks are
    // inversions, so drawing them a second time must give the picture drawn without any.
    const QImage unmarked = image;
    EXPECT_EQ(unmarked, scene(n, false));
  }
}
