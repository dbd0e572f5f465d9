#include "view/ui/draw/draw.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "model/store/overview.h"
#include "model/project/viewsection.h"
#include "model/store/vpointer.h"
#include "tests/view/ui/qt_app.h"
#include "tests/view/view_fixture.h"
#include "view/layout.h"
#include "view/redraw.h"
#include "view/ui/draw/vip_draw.h"
#include "view/zoom.h"

namespace {

class DrawTest : public ViewTest {
 protected:
  void SetUp() override {
    EnsureQtApp();
    ViewTest::SetUp();
    InstallViewDrawing();
    TheSettings.ObjectDef1 = 5747;
    TheSettings.Flags |= FLAGS_AUTOSCROLL;
    TheSettings.Flags &= ~FLAGS_AUTOSCROLL_PAGE;
  }
  void TearDown() override {
    for (ProjektInfo* p : made) p->pi_DC = nullptr;
    SetViewPainter(nullptr);
    RangeChangeHook = nullptr;
    RangeSectionHook = nullptr;
    ViewTest::TearDown();
  }

  // Writes value(i) into every track (with their overview levels computed).
  static void Fill(ProjektInfo* p, int32_t (*value)(int64_t)) {
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
      VPointer* vp = CreateShortPointer(t, 0, VP_WRITE, __FILE__, __LINE__, 0);
      ASSERT_TRUE(vp);
      for (int32_t i = 0; i < t->si_Length; i++) WriteSample(vp, static_cast<float>(value(i)));
      FreeVPointer(vp, __FILE__, __LINE__);
      UpdateTrackGraphicData(t, 0, t->si_Length, 0);
    }
  }
  // A project laid out in a window of w × h with its own back buffer.
  ProjektInfo* Window(ProjektInfo* p, int w, int h) {
    auto c = std::make_unique<ViewCanvas>();
    c->Resize(w, h);
    AttachCanvas(p, c.get());
    canvases.push_back(std::move(c));
    made.push_back(p);
    LayoutProjektWindow(p, w, h, nullptr);
    return p;
  }
  static QImage& Image(ProjektInfo* p) { return CanvasOf(p)->Image(); }
  // A clean picture of the whole window as it is now.
  QImage Clean(ProjektInfo* p) {
    QImage copy(Image(p).size(), QImage::Format_RGB32);
    ViewCanvas c;
    c.Image() = copy;
    ViewCanvas* own = CanvasOf(p);
    AttachCanvas(p, &c);
    c.Image().fill(ColorOf(TheSettings.Window));
    RedrawProjekt(p);
    AttachCanvas(p, own);
    return c.Image();
  }
  // The picture with the play-cursor line at pos in every visible section.
  static QImage WithPlayLine(QImage img, ProjektInfo* p, int32_t pos) {
    QPainter dc(&img);
    for (int d = 0; d < p->pi_Displays; d++)
      for (int t = p->pi_VisibleStartChannels[d]; t < p->pi_VisibleEndChannels[d]; t++)
        DrawPlayCursorLine(dc, p, &GetTrack(p, t)->si_Sections[d], pos);
    return img;
  }
  std::vector<std::unique_ptr<ViewCanvas>> canvases;
  std::vector<ProjektInfo*> made;
};

QImage Blank(int w, int h) {
  QImage i(w, h, QImage::Format_RGB32);
  i.fill(Qt::white);
  return i;
}

ViewSection Section(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t end, float max, float min) {
  ViewSection s{};
  s.vs_X = x;
  s.vs_Y = y;
  s.vs_Width = w;
  s.vs_Height = h;
  s.vs_StartSample = start;
  s.vs_EndSample = end;
  s.vs_MaxValue = max;
  s.vs_MinValue = min;
  return s;
}

// Rows of column x holding the colour.
std::vector<int> RowsOf(const QImage& img, int x, QRgb c) {
  std::vector<int> rows;
  for (int y = 0; y < img.height(); y++)
    if (img.pixel(x, y) == c) rows.push_back(y);
  return rows;
}

const QRgb kBlack = qRgb(0, 0, 0);

// The first pixel where two pictures differ, for the failure message.
std::string FirstDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return "sizes differ";
  QRect box;
  for (int y = 0; y < a.height(); y++)
    for (int x = 0; x < a.width(); x++)
      if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
  if (box.isNull()) return "same";
  return "differ in x " + std::to_string(box.left()) + ".." + std::to_string(box.right()) + ", y " +
         std::to_string(box.top()) + ".." + std::to_string(box.bottom());
}

TEST_F(DrawTest, LayoutExampleAsDrawn) {
  // One display, 600 × 400, no grid, 4 silent tracks: sections at (4, 52 + 81 r),
  // 570 × 75, framed.
  TheSettings.ObjectDef1 = WINFLAG_FRAME | WINFLAG_BACKGROUND;
  TheSettings.BackGround = 0x00FFFF;
  ProjektInfo* p = Window(MakePhysical("LX.RAP", 4, 1000), 600, 400);
  ASSERT_TRUE(p);
  Fill(p, [](int64_t) { return 0; });
  p->pi_RangeInfo.ri_Left = -1;  // nothing selected
  RedrawProjekt(p);
  const QImage& img = Image(p);
  const QRgb back = qRgb(0xFF, 0xFF, 0), white = qRgb(255, 255, 255), grey = qRgb(0xC0, 0xC0, 0xC0);
  for (int r = 0; r < 4; r++) {
    const int y = 52 + 81 * r;
    EXPECT_EQ(img.pixel(4, y), back) << r;
    EXPECT_EQ(img.pixel(573, y + 5), back) << r;
    EXPECT_EQ(img.pixel(10, y + 76), back) << r;  // the fill reaches two rows below the section
    EXPECT_EQ(img.pixel(3, y + 5), kBlack) << r;  // frame: black left and top
    EXPECT_EQ(img.pixel(10, y - 1), kBlack) << r;
    EXPECT_EQ(img.pixel(574, y + 5), white) << r;  // white right and bottom
    EXPECT_EQ(img.pixel(10, y + 77), white) << r;
    EXPECT_EQ(img.pixel(10, y + 78), grey) << r;  // the window's background between rows
    // The silent track's zero line.
    EXPECT_EQ(img.pixel(300, y + static_cast<int>(32767.0f * 75 / 65535.0f)), kBlack) << r;
  }
}

TEST_F(DrawTest, PrimitivesInvertAndSetSinglePixels) {
  ProjektInfo* p = MakePhysical("P.RAP", 1, 1000);
  ASSERT_TRUE(p);
  QImage img = Blank(40, 40);
  img.setPixel(5, 5, qRgb(10, 20, 30));
  const QImage before = img;
  {
    QPainter dc(&img);
    InvertRectangle(dc, p, 5, 2, 5, 30);  // a one-pixel column
  }
  EXPECT_EQ(img.pixel(5, 2), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(5, 30), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(5, 31), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(6, 10), qRgb(255, 255, 255));
  {
    QPainter dc(&img);
    InvertRectangle(dc, p, 5, 2, 5, 30);
    InvertRectangle(dc, p, 9, 9, 8, 12);  // right < left: nothing
  }
  EXPECT_EQ(img, before);
  img = Blank(10, 10);
  {
    QPainter dc(&img);
    DrawSegment(dc, 3, 4, 3, 4, Qt::black, p);
  }
  int black = 0;
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 10; x++) black += img.pixel(x, y) == kBlack;
  EXPECT_EQ(black, 1);
  EXPECT_EQ(img.pixel(3, 4), kBlack);
}

TEST_F(DrawTest, RightEdgeMoveInvertsOnlyTheNewColumns) {
  ProjektInfo* p = MakePhysical("P.RAP", 1, 1000);
  ASSERT_TRUE(p);
  QImage img = Blank(100, 20);
  {
    QPainter dc(&img);
    InvertRangeChange(dc, p, {10, 2, 50, 15}, {10, 2, 60, 15});
  }
  for (int x = 0; x < 100; x++) EXPECT_EQ(img.pixel(x, 5) == kBlack, x >= 51 && x <= 60) << x;
}

TEST_F(DrawTest, WaveformEdgeCases) {
  ProjektInfo* p = MakePhysical("W.RAP", 1, 1000);
  ASSERT_TRUE(p);
  Fill(p, [](int64_t i) { return static_cast<int32_t>(10 + i % 11); });
  SampleInfo* t = GetTrack(p, 0);
  TheSettings.ObjectDef1 = 0;  // black waveform, no frame
  // Columns of values 10..20 reach from the zero line up to 20.
  QImage img = Blank(120, 120);
  ViewSection s = Section(10, 10, 100, 100, 0, 1000, 32767, -32768);
  {
    QPainter dc(&img);
    DrawWave(dc, p, t, &s, 0, 0, 0xFFFFFF, 0, 0);
  }
  const int32_t zeroY = 10 + static_cast<int32_t>(32767.0f * 100 / 65535.0f);
  std::vector<int> rows = RowsOf(img, 30, kBlack);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back(), zeroY);
  EXPECT_EQ(rows.front(), zeroY - ((20 * 100) >> 16) + (rows.size() == 1 ? 0 : 0));
  EXPECT_EQ(s.vs_DrawnEndSample, 1000);

  // A window of 10..1000: bars stand on the bottom edge; a window of -1000..-10
  // hangs from the top, and values above -10 are not drawn.
  Fill(p, [](int64_t i) { return static_cast<int32_t>(i % 2 ? 500 : 5); });
  img = Blank(120, 120);
  s = Section(10, 10, 100, 100, 0, 50, 1000, 10);
  {
    QPainter dc(&img);
    DrawWave(dc, p, t, &s, 0, 0, 0xFFFFFF, 0, 0);
  }
  int onBottom = 0;
  for (int x = 10; x <= 110; x++) onBottom += img.pixel(x, 110) == kBlack;
  EXPECT_GT(onBottom, 40);
  EXPECT_LT(onBottom, 60);  // the samples below 10 are left out
  img = Blank(120, 120);
  s = Section(10, 10, 100, 100, 0, 50, -10, -1000);
  {
    QPainter dc(&img);
    DrawWave(dc, p, t, &s, 0, 0, 0xFFFFFF, 0, 0);
  }
  // (the columns before the first value is read stand on the base line)
  for (int x = 14; x <= 110; x++) EXPECT_NE(img.pixel(x, 10), kBlack) << x;

  // A reversed window draws as the ordered one; an empty one draws only the background.
  ViewSection a = Section(10, 10, 100, 100, 0, 1000, 800, -800);
  ViewSection b = Section(10, 10, 100, 100, 0, 1000, -800, 800);
  QImage ia = Blank(120, 120), ib = Blank(120, 120), ic = Blank(120, 120);
  {
    QPainter da(&ia), db(&ib), dcc(&ic);
    DrawWave(da, p, t, &a, 0, 0, 0xFFFFFF, 0, 0);
    DrawWave(db, p, t, &b, 0, 0, 0xFFFFFF, 0, 0);
    ViewSection c = Section(10, 10, 100, 100, 0, 1000, 7, 7);
    DrawWave(dcc, p, t, &c, 0, 0, 0xC0C0C0, 0, 0);
  }
  EXPECT_TRUE(ia == ib) << FirstDifference(ia, ib);
  for (int y = 10; y < 112; y++) EXPECT_EQ(ic.pixel(50, y), qRgb(0xC0, 0xC0, 0xC0));

  // A section 2 pixels high is only filled.
  img = Blank(120, 120);
  s = Section(10, 10, 100, 2, 0, 1000, 32767, -32768);
  {
    QPainter dc(&img);
    DrawWave(dc, p, t, &s, 0, 0, 0xC0C0C0, 0, 0);
  }
  for (int x = 10; x < 110; x++) EXPECT_EQ(img.pixel(x, 11), qRgb(0xC0, 0xC0, 0xC0));
}

TEST_F(DrawTest, EmptyTrackShowsEmptyInRed) {
  ProjektInfo* p = MakePhysical("E.RAP", 1, 0);
  ASSERT_TRUE(p);
  QImage img = Blank(300, 100);
  ViewSection s = Section(10, 10, 280, 80, 0, 1, 32767, -32768);
  {
    QPainter dc(&img);
    DrawWave(dc, p, GetTrack(p, 0), &s, 0, 0, 0xFFFFFF, 0, 0);
  }
  int red = 0;
  for (int y = 0; y < 100; y++)
    for (int x = 0; x < 300; x++) red += img.pixel(x, y) == qRgb(255, 0, 0);
  EXPECT_GT(red, 0);
}

TEST_F(DrawTest, OverviewLevelDrawsTheSamePictureAsTheSamples) {
  // Both peaks fall within the first 100 values of every column.
  ProjektInfo* p = MakePhysical("O.RAP", 1, 300000);
  ASSERT_TRUE(p);
  Fill(p, [](int64_t i) { return static_cast<int32_t>((i / 7) % 2 ? 30000 - i % 5 : -30000 + i % 3); });
  SampleInfo* t = GetTrack(p, 0);
  TheSettings.ObjectDef1 = WINFLAG_BACKGROUND;
  QImage fromLevel = Blank(640, 140), fromSamples = Blank(640, 140);
  ViewSection s = Section(10, 10, 600, 120, 0, 300000, 32767, -32768);
  {
    QPainter dc(&fromLevel);
    DrawWave(dc, p, t, &s, 0, 0, 0xFFFFFF, 0, 0);
  }
  SampleInfo* level = t->si_Overview;
  t->si_Overview = nullptr;
  {
    QPainter dc(&fromSamples);
    DrawWave(dc, p, t, &s, 0, 0, 0xFFFFFF, 0, 0);
  }
  t->si_Overview = level;
  EXPECT_TRUE(fromLevel == fromSamples) << FirstDifference(fromLevel, fromSamples);
}

TEST_F(DrawTest, TypedSelectionMovesEqualACleanRedraw) {
  // A physical project, and a VIP whose selection covers only tracks 1 and 2.
  for (bool vip : {false, true}) {
    ProjektInfo* p = Window(vip ? MakeVip(4, 50000) : MakePhysical("S.RAP", 2, 50000), 700, 400);
    ASSERT_TRUE(p);
    if (vip) {
      p->pi_RangeInfo.ri_StartChannel = 1;
      p->pi_RangeInfo.ri_EndChannel = 2;
    } else {
      Fill(p, [](int64_t i) { return static_cast<int32_t>((i * 37) % 20000 - 10000); });
    }
    RedrawProjekt(p);
    std::mt19937 rng(7);
    for (int k = 0; k < 200; k++) {
      int type = static_cast<int>(rng() % 10);
      int32_t a = static_cast<int32_t>(rng() % 20000) - 10000;
      if (rng() % 2) MoveRangeLeft(p, type, a);
      else MoveRangeRight(p, type, type == 9 ? a + 10000 : a);
    }
    QImage clean = Clean(p);
    const ViewSection& s = Active(p);
    EXPECT_TRUE(Image(p) == clean) << (vip ? "VIP " : "") << FirstDifference(Image(p), clean) << " section x "
                                   << s.vs_X << " w " << s.vs_Width << " y " << s.vs_Y << " h " << s.vs_Height
                                   << " range " << p->pi_RangeInfo.ri_Left << ".." << p->pi_RangeInfo.ri_Right;
  }
}

TEST_F(DrawTest, SoftScrollsEqualAFullRedraw) {
  ProjektInfo* p = Window(MakePhysical("R.RAP", 2, 400000), 700, 300);
  ASSERT_TRUE(p);
  // Every column's first values hold both extremes.
  Fill(p, [](int64_t i) { return static_cast<int32_t>(i % 2 ? 20000 : -20000); });
  SetSpan(p, 100000, 140000);
  p->pi_RangeInfo.ri_Left = 120000;
  p->pi_RangeInfo.ri_Right = 125000;
  // A play-cursor line in the picture, checked after every step: an inversion
  // that moved with the picture would come and go from step to step.
  const int32_t line = 131000;
  CanvasOf(p)->SetPlayCursor(line);
  RedrawProjekt(p);
  std::mt19937 rng(3);
  int withLine = 0;
  for (int k = 0; k < 100; k++) {
    if (rng() % 2) HorzStepRight(p, 0);
    else HorzStepLeft(p, 0);
    EXPECT_EQ(Active(p).vs_StartSample, Active(p).vs_DrawnStartSample);
    withLine += Active(p).vs_StartSample < line && line < Active(p).vs_EndSample;
    QImage clean = WithPlayLine(Clean(p), p, line);
    ASSERT_TRUE(Image(p) == clean) << "step " << k << ": " << FirstDifference(Image(p), clean);
  }
  EXPECT_GT(withLine, 30);
}

// A VIP window scrolled on the scroll bar shows its objects as a whole
// redraw at the new span shows them: pictures, frames, hotspot lines, texts,
// fade slopes, handles, lock strokes and loop passes, also of objects that
// reach over the uncovered strip or over the section's edges (where texts and
// handles are moved to the edge). The sources hold a slow swell, so that a
// picture drawn from other columns of a source would show. At 40 samples a
// pixel the picture moves by whole samples; at the other spans a pixel is no
// whole number of samples and the rounding moves some places otherwise.
TEST_F(DrawTest, SoftScrollsOfAVipShowItsObjectsAsAWholeRedraw) {
  InstallVipViews();
  TheSettings.ObjectDef1 |= WINFLAG_PROJECTNAME | WINFLAG_GROUP;
  ProjektInfo* source = MakePhysical("SRC.RAP", 1, 60000);
  ASSERT_TRUE(source);
  Fill(source, [](int64_t i) {
    return static_cast<int32_t>(std::lround(20000.0 * std::sin(i / 500.0) * std::sin(i / 7000.0)));
  });
  ProjektInfo* p = Window(MakeVip(2, 400000), 700, 300);
  ASSERT_TRUE(p);
  auto add = [&](SampleInfo* track, int32_t pos, int32_t length, uint32_t flags, int k) {
    PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__);
    e->ple_Sample = LockSample(GetTrack(source, 0));
    e->ple_Projekt = source;
    e->ple_StartSample = (k * 977) % 20000;
    e->ple_EndSample = e->ple_StartSample + length;
    e->ple_Position = pos;
    e->ple_EndPosition = pos + length;
    e->ple_Volume = 0x6000 + static_cast<uint32_t>(k * 0x1300) % 0x9FFF;
    e->ple_Flags = flags;
    e->ple_ForeColor = (k % 3) * 0x004000;
    e->ple_BackColor = 0xFFFFFF - (k % 4) * 0x101010;
    e->ple_FadeIn = k % 2 ? length / 4 : 0;
    e->ple_FadeOut = k % 3 ? length / 5 : 0;
    e->ple_LoopStart = 1000;
    e->ple_LoopEnd = 4000;
    e->ple_Hotspot = k % 4 == 1 ? length / 3 : 0;
    e->ple_Group = k % 3;
    std::snprintf(e->ple_Name, sizeof e->ple_Name, "object number %d", k);
    InsertObjectSorted(e, track);
  };
  // Objects apart on one track; on the other, objects touching, overlapping
  // and crossfading over one that spans many windows.
  int k = 0;
  for (int32_t pos = 90000; pos < 240000; pos += 9000, k++) add(GetTrack(p, 0), pos, 1500 + (k * 3001) % 9000, 0, k);
  add(GetTrack(p, 1), 60000, 300000, 0, 0);
  const uint32_t flags[] = {PLE_SELECTED, PLE_LOCKED, PLE_CROSSFADE, PLE_LOOP, 0, PLE_SELECTED | PLE_CROSSFADE};
  for (int32_t pos = 95000; pos < 235000; pos += 5200, k++)
    add(GetTrack(p, 1), pos, 3000 + (k * 1237) % 6000, flags[k % 6], k);
  // Short ones for the window zoomed in, between the first track's.
  for (int32_t pos = 118600; pos < 125900; pos += 250, k++)
    add(GetTrack(p, 0), pos, 60 + (k * 37) % 150, flags[k % 6] & ~PLE_LOOP, k);
  p->pi_RangeInfo.ri_Left = 130000;
  p->pi_RangeInfo.ri_Right = 135000;
  const int32_t w = Active(p).vs_Width;
  for (int32_t span : {40 * w, 27183, 7 * w / 3}) {
    SetSpan(p, 120000, 120000 + span);
    RedrawProjekt(p);
    std::mt19937 rng(11);
    int scrolled = 0;
    for (int step = 0; step < 40; step++) {
      const int32_t before = Active(p).vs_StartSample;
      if (rng() % 2) HorzStepRight(p, 0);
      else HorzStepLeft(p, 0);
      scrolled += Active(p).vs_StartSample != before;
      QImage clean = Clean(p);
      ASSERT_TRUE(Image(p) == clean) << "span " << span << ", step " << step << " from " << before << " to "
                                     << Active(p).vs_StartSample << ": " << FirstDifference(Image(p), clean);
    }
    EXPECT_GT(scrolled, 30);
  }
}

TEST_F(DrawTest, SectionsNotMovedByAWholePixelKeepTheirSelection) {
  // Soft scrolling is on (the fixture's autoscroll without pages).
  ProjektInfo* p = Window(MakePhysical("Q.RAP", 2, 400000), 700, 300);
  ASSERT_TRUE(p);
  Fill(p, [](int64_t i) { return static_cast<int32_t>(i % 2 ? 20000 : -20000); });
  SetSpan(p, 100000, 140000);
  p->pi_RangeInfo.ri_Left = 120000;
  p->pi_RangeInfo.ri_Right = 125000;
  RedrawProjekt(p);
  // About 60 samples a pixel: 10 samples move nothing, and nothing is inverted again.
  SetSpan(p, 100010, 140010);
  RedrawChangedSections(p, 1);
  EXPECT_EQ(Active(p).vs_StartSample, 100000);
  QImage clean = Clean(p);
  EXPECT_TRUE(Image(p) == clean) << FirstDifference(Image(p), clean);
  // A change of the amplitude window alone is no scroll: the sections are drawn whole.
  VertZoomIn(p);
  clean = Clean(p);
  EXPECT_TRUE(Image(p) == clean) << FirstDifference(Image(p), clean);
}

TEST_F(DrawTest, SoftScrollsMoveThePictureByWholePixels) {
  // Blocks of 8000 samples at four loudnesses: a scrolled picture can differ
  // from a whole redraw only in the columns where two blocks meet (a column
  // there mixes them by a fraction of a pixel); a picture that was not moved,
  // or moved by a wrong distance, differs across whole blocks.
  ProjektInfo* p = Window(MakePhysical("M.RAP", 1, 400000), 700, 200);
  ASSERT_TRUE(p);
  Fill(p, [](int64_t i) {
    const int32_t a = 4000 + 5000 * static_cast<int32_t>((i / 8000) % 4);
    return i % 2 ? a : -a;
  });
  SetSpan(p, 100000, 140000);
  RedrawProjekt(p);
  std::mt19937 rng(5);
  int scrolled = 0;
  for (int k = 0; k < 40; k++) {
    const int32_t before = Active(p).vs_StartSample;
    if (rng() % 3) HorzStepRight(p, 0);
    else HorzStepLeft(p, 0);
    scrolled += Active(p).vs_StartSample != before;
  }
  EXPECT_GT(scrolled, 30);
  QImage clean = Clean(p);
  const ViewSection& s = Active(p);
  int differing = 0;
  for (int x = s.vs_X; x <= s.vs_X + s.vs_Width; x++)
    for (int y = s.vs_Y; y < s.vs_Y + s.vs_Height; y++)
      if (Image(p).pixel(x, y) != clean.pixel(x, y)) {
        differing++;
        break;
      }
  const int boundaries = (s.vs_EndSample - s.vs_StartSample) / 8000 + 1;
  EXPECT_LE(differing, 2 * boundaries) << FirstDifference(Image(p), clean);
}

TEST_F(DrawTest, SpanRedrawsLeaveThePictureOfAWholeRedraw) {
  // Every column holds both extremes, so a narrowed waveform draws the same
  // columns as the whole one; what must agree is the selection and the frame.
  RangeInfo band{};
  band.ri_Left = 60000;
  band.ri_Right = 90000;
  band.ri_Upper = 30000;  // above the waveform: the band shows on the background
  band.ri_Lower = 22000;
  RangeInfo cursor = band;
  cursor.ri_Left = cursor.ri_Right = 75000;
  for (int grid : {0, 1}) {
    for (const RangeInfo& selection : {band, cursor}) {
      ProjektInfo* p = Window(MakePhysical("SP.RAP", 2, 200000), 700, 300);
      ASSERT_TRUE(p);
      Fill(p, [](int64_t i) { return static_cast<int32_t>(i % 2 ? 20000 : -20000); });
      p->pi_ShowGrid = grid;
      LayoutProjektWindow(p, 700, 300, nullptr);
      p->pi_RangeInfo.ri_Left = selection.ri_Left;
      p->pi_RangeInfo.ri_Right = selection.ri_Right;
      p->pi_RangeInfo.ri_Upper = selection.ri_Upper;
      p->pi_RangeInfo.ri_Lower = selection.ri_Lower;
      CanvasOf(p)->SetPlayCursor(70000);  // a play-cursor line beside the cursor, inside the band
      RedrawProjekt(p);
      // Spans that end inside, begin inside (at the cursor), cover, miss the
      // selection, and reach either end of the section.
      for (auto [from, to] : {std::pair{20000, 75000}, std::pair{75000, 150000}, std::pair{10000, 190000},
                              std::pair{65000, 80000}, std::pair{100000, 120000}, std::pair{150000, 200000},
                              std::pair{0, 30000}}) {
        RedrawSpan(p, from, to);
        QImage clean = WithPlayLine(Clean(p), p, 70000);
        ASSERT_TRUE(Image(p) == clean) << "grid " << grid << ", selection " << selection.ri_Left << ".."
                                       << selection.ri_Right << ", span " << from << ".." << to << ": "
                                       << FirstDifference(Image(p), clean);
      }
      DeleteProjekt(p);
      made.pop_back();
    }
  }
}

TEST_F(DrawTest, VerticalZoomRedrawsTheChangedSectionsWhole) {
  ProjektInfo* p = Window(MakePhysical("Z.RAP", 3, 60000), 640, 420);
  ASSERT_TRUE(p);
  Fill(p, [](int64_t i) { return static_cast<int32_t>((i * 53) % 16000 - 8000); });
  p->pi_RangeInfo.ri_Left = 1000;
  p->pi_RangeInfo.ri_Right = 9000;
  p->pi_RangeInfo.ri_Upper = 4000;
  p->pi_RangeInfo.ri_Lower = -2000;
  RedrawProjekt(p);
  VertZoomIn(p);
  HorzZoomIn(p);
  QImage clean = Clean(p);
  EXPECT_TRUE(Image(p) == clean) << FirstDifference(Image(p), clean);
}

TEST_F(DrawTest, PositionLinesAndMarkerGlyphsEraseThemselves) {
  ProjektInfo* p = Window(MakePhysical("X.RAP", 2, 10000), 500, 300);
  ASSERT_TRUE(p);
  RedrawProjekt(p);
  const QImage before = Image(p);
  const ViewSection& s = GetTrack(p, 1)->si_Sections[0];
  {
    QPainter dc(&Image(p));
    XorPositionLines(dc, p, 2000, 7000);
    XorMarkerGlyphs(dc, p, 2000, 7000);
  }
  EXPECT_NE(Image(p).pixel(SampleToX(&s, 7000), s.vs_Y + 5), before.pixel(SampleToX(&s, 7000), s.vs_Y + 5));
  {
    QPainter dc(&Image(p));
    XorPositionLines(dc, p, 2000, 7000);
    XorMarkerGlyphs(dc, p, 2000, 7000);
  }
  EXPECT_TRUE(Image(p) == before);
}

TEST_F(DrawTest, MarkerNamesAreCutToTheSpaceBeforeTheNextMarker) {
  ProjektInfo* p = MakePhysical("N.RAP", 1, 1000);
  ASSERT_TRUE(p);
  AddCursor(p, 100, "iiiiiiii");
  AddCursor(p, 200, "x");
  ViewSection s{};
  s.vs_X = 20;
  s.vs_Y = 60;
  s.vs_Width = 200;  // the markers are 20 pixels apart
  s.vs_Height = 40;
  s.vs_EndSample = 1000;
  QImage cut = Blank(300, 120), two = Blank(300, 120);
  {
    QPainter dc(&cut);
    DrawSectionCursorBar(dc, p, &s);
  }
  std::strcpy(FirstEntry<PlayListEntry>(&p->pi_Cursors.list)->ple_Name, "ii");
  {
    QPainter dc(&two);
    DrawSectionCursorBar(dc, p, &s);
  }
  EXPECT_TRUE(cut == two) << FirstDifference(cut, two);
}

TEST_F(DrawTest, VerticalWindowDrawsTheTransposedPicture) {
  ProjektInfo* p = MakePhysical("V.RAP", 1, 5000);
  ASSERT_TRUE(p);
  Fill(p, [](int64_t i) { return static_cast<int32_t>((i * 91) % 30000 - 15000); });
  SampleInfo* t = GetTrack(p, 0);
  RangeInfo r{};
  r.ri_Left = 1000;
  r.ri_Right = 2000;
  r.ri_Upper = 8000;
  r.ri_Lower = -3000;
  auto draw = [&](uint32_t word, QImage& img) {
    TheSettings.ObjectDef1 = word;
    ViewSection s = Section(10, 12, 180, 90, 0, 5000, 32767, -32768);
    QPainter dc(&img);
    DrawWave(dc, p, t, &s, 0, 0, 0xFFFFFF, 0, 0);
    DrawRange(dc, p, 0, &s, &r);
    DrawSectionFrame(dc, p, &s);
    DrawSegment(dc, 3, 4, 3, 4, Qt::red, p);
  };
  QImage across = Blank(200, 120), down = Blank(120, 200);
  draw(WINFLAG_FRAME | WINFLAG_BACKGROUND, across);
  draw(WINFLAG_FRAME | WINFLAG_BACKGROUND | WINFLAG_VERTICAL, down);
  QImage transposed = across.transformed(QTransform(0, 1, 1, 0, 0, 0)).convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(down == transposed) << FirstDifference(down, transposed);
}

TEST_F(DrawTest, VerticalWindowKeepsTilesInPlaceAndDropsTheColumnLabels) {
  QImage red(8, 8, QImage::Format_RGB32);
  red.fill(Qt::red);
  const QImage tile = BackgroundTile();
  SetBackgroundTile(red);
  ProjektInfo* v = MakeVip(2);
  ASSERT_TRUE(v);
  // Black pixels in the label column (x - 70 .. x, y - 35 .. y - 15 in section
  // coordinates) above the first track, found at their screen place.
  auto labelPixels = [&](bool vertical) {
    TheSettings.ObjectDef1 = WINFLAG_HEADERS | (vertical ? WINFLAG_VERTICAL : 0);
    QImage img = Blank(800, 800);
    ViewCanvas canvas;
    canvas.Image() = img;
    AttachCanvas(v, &canvas);
    LayoutProjektWindow(v, 800, 800, nullptr);
    {
      QPainter dc(&canvas.Image());
      DrawProjektOn(dc, v, nullptr);
      // Tiles are laid in window coordinates whatever the orientation.
      TileBackground(v, dc, {600, 700, 620, 760});
    }
    v->pi_DC = nullptr;
    const QImage& out = canvas.Image();
    EXPECT_EQ(out.pixel(610, 750), qRgb(255, 0, 0));
    EXPECT_NE(out.pixel(750, 610), qRgb(255, 0, 0));
    const ViewSection& s = GetTrack(v, 0)->si_Sections[0];
    int black = 0;
    for (int a = s.vs_X - 70; a < s.vs_X; a++)
      for (int b = s.vs_Y - 35; b < s.vs_Y - 15; b++) {
        int x = vertical ? b : a, y = vertical ? a : b;
        if (x >= 0 && y >= 0 && x < out.width() && y < out.height()) black += out.pixel(x, y) == kBlack;
      }
    return black;
  };
  EXPECT_GT(labelPixels(false), 0);
  EXPECT_EQ(labelPixels(true), 0);
  SetBackgroundTile(tile);
}

TEST_F(DrawTest, MarkerBarShowsMarkersInsideTheSpan) {
  ProjektInfo* p = MakePhysical("M.RAP", 1, 1000);
  ASSERT_TRUE(p);
  AddCursor(p, 1000, "end");
  PlayListEntry* pause = AddCursor(p, 500, "pause");
  pause->ple_Flags |= CURSOR_CDPAUSE;
  QImage img = Blank(300, 120);
  ViewSection s = Section(20, 60, 200, 40, 0, 1000, 32767, -32768);
  {
    QPainter dc(&img);
    DrawSectionCursorBar(dc, p, &s);
  }
  const int32_t base = 58;
  EXPECT_EQ(img.pixel(220, base - 5), kBlack);          // the marker at the span's end
  EXPECT_EQ(img.pixel(120, base - 5), qRgb(0, 0, 255)); // the pause marker is blue
  // A CD track marker shows its number in red above its flag, an index marker
  // its track and index numbers.
  PlayListEntry* track = AddCursor(p, 250, "cd");
  track->ple_Flags |= CURSOR_CDTRACK;
  track->ple_LevelHigh = 7;
  PlayListEntry* index = AddCursor(p, 750, "ix");
  index->ple_Flags |= CURSOR_CDSUBINDEX;
  index->ple_LevelHigh = 7;
  index->ple_LevelLow = 2;
  img = Blank(300, 120);
  {
    QPainter dc(&img);
    DrawSectionCursorBar(dc, p, &s);
  }
  // Glyphs are smoothed: ink is what is near the colour, not only the colour itself.
  auto inks = [&](int x0, int y0, int y1, QRgb c) {
    int n = 0;
    for (int x = x0 - 3; x < x0 + 8; x++)
      for (int y = y0; y < y1; y++) {
        const QRgb v = img.pixel(x, y);
        n += std::abs(qRed(v) - qRed(c)) < 96 && std::abs(qGreen(v) - qGreen(c)) < 96 &&
             std::abs(qBlue(v) - qBlue(c)) < 96;
      }
    return n;
  };
  EXPECT_GT(inks(70, base - 35, base - 25, qRgb(255, 0, 0)), 0);
  EXPECT_GT(inks(170, base - 35, base - 25, kBlack), 0);
  EXPECT_GT(inks(170, base - 25, base - 15, kBlack), 0);
  EXPECT_EQ(inks(70, base - 25, base - 15, kBlack), 0);
  s.vs_EndSample = 999;
  img = Blank(300, 120);
  {
    QPainter dc(&img);
    DrawSectionCursorBar(dc, p, &s);
  }
  EXPECT_NE(img.pixel(220, base - 5), kBlack);
}

}  // namespace
