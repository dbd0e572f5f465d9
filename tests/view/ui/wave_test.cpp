// Waveform columns, overview levels, the VIP selection, the scroll bars and
// the entry points that must leave the picture alone.

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/store/overview.h"
#include "model/project/viewsection.h"
#include "model/projfile/openprojekt.h"
#include "model/soundfile/openfile.h"
#include "model/store/vpointer.h"
#include "platform/audio/wavfile.h"
#include "tests/model/soundfile_tools.h"
#include "tests/view/ui/qt_app.h"
#include "tests/view/view_fixture.h"
#include "view/layout.h"
#include "view/redraw.h"
#include "view/ui/draw/draw.h"

namespace {

// Tests draw either straight into a QImage of their own through DrawWave or through a laid-out
// window on the shared canvas, then read single pixels back. SetUp installs the drawing after the
// base fixture, and TearDown takes it out in the opposite order.
class WaveTest : public ViewTest {
 protected:
  void SetUp() override {
    EnsureQtApp();
    ViewTest::SetUp();
    InstallViewDrawing();
    TheSettings.ObjectDef1 = WINFLAG_BACKGROUND;
  }
  void TearDown() override {
    // Windowed projects still refer to the canvas, which belongs to this fixture, so they are
    // detached before the base TearDown deletes them.
    for (ProjektInfo* p : attached) p->pi_DC = nullptr;
    SetViewPainter(nullptr);
    RangeChangeHook = nullptr;
    RangeSectionHook = nullptr;
    ViewTest::TearDown();
  }
  // Writes value(i) to sample i from start to end, then rebuilds the overview levels from the
  // samples. Pass levels = false when t is itself an overview level that must differ from the
  // samples below it. The ASSERT leaves only this helper, so a failed pointer does not stop the
  // calling test.
  static void Fill(SampleInfo* t, int32_t (*value)(int64_t), bool levels = true) {
    VPointer* vp = CreateShortPointer(t, 0, VP_WRITE, __FILE__, __LINE__, 0);
    ASSERT_TRUE(vp);
    for (int32_t i = 0; i < t->si_Length; i++) WriteSample(vp, static_cast<float>(value(i)));
    FreeVPointer(vp, __FILE__, __LINE__);
    if (levels) UpdateTrackGraphicData(t, 0, t->si_Length, 0);
  }
  // There is one canvas for all windows of a test: a later call resizes it and draws over what an
  // earlier project left there.
  ProjektInfo* Window(ProjektInfo* p, int w, int h) {
    canvas.Resize(w, h);
    AttachCanvas(p, &canvas);
    attached.push_back(p);
    LayoutProjektWindow(p, w, h, nullptr);
    return p;
  }
  static QImage Blank(int w, int h) {
    QImage i(w, h, QImage::Format_RGB32);
    i.fill(Qt::white);
    return i;
  }
  // The value window is the full 16-bit range, so with a height of 100 the zero line lies
  // int(32767 * 100 / 65535) = 49 pixels below the top, at y = 59 for a section that starts at 10.
  static ViewSection Section(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t end) {
    ViewSection s{};
    s.vs_X = x;
    s.vs_Y = y;
    s.vs_Width = w;
    s.vs_Height = h;
    s.vs_StartSample = start;
    s.vs_EndSample = end;
    s.vs_MaxValue = 32767;
    s.vs_MinValue = -32768;
    return s;
  }
  // Columns x0..x1 that hold at least one black pixel.
  static int BlackColumns(const QImage& img, int x0, int x1) {
    int n = 0;
    for (int x = x0; x <= x1; x++)
      for (int y = 0; y < img.height(); y++)
        if (img.pixel(x, y) == qRgb(0, 0, 0)) {
          n++;
          // One black pixel is enough; without the break a tall column would count once for each
          // of its pixels.
          break;
        }
    return n;
  }
  ViewCanvas canvas;
  std::vector<ProjektInfo*> attached;
};

// Eight samples share the columns 10..110, about 12 each. The count runs over the whole image
// width, so ink left or right of the section would also upset it.
TEST_F(WaveTest, FewSamplesBecomeBarsWithSeparators) {
  ProjektInfo* p = MakePhysical("B.RAP", 1, 8);
  ASSERT_TRUE(p);
  SampleInfo* t = GetTrack(p, 0);
  Fill(t, [](int64_t) { return 20000; });
  QImage img = Blank(120, 120);
  ViewSection s = Section(10, 10, 100, 100, 0, 8);
  {
    // The inner block ends the painter before the image is read.
    QPainter dc(&img);
    DrawWave(dc, p, t, &s, 0, 0, 0xFFFFFF, 0, 0);
  }
  // 101 columns; the first column of each of the 7 later samples clears the one before it.
  EXPECT_EQ(BlackColumns(img, 0, 119), 101 - 7);
}

// The section counts in frames and the fill in single samples: frames 100..200 are samples
// 200..400. All other samples are 0, so a reader that took the frame numbers for sample numbers
// would find only the zero line.
TEST_F(WaveTest, InterleavedStereoReadsBothChannelsOfTheSpan) {
  ProjektInfo* p = ProjektBuilder("ST.RAP").Stereo().Make();
  ASSERT_TRUE(p);
  SampleInfo* t = GetTrack(p, 0);
  ASSERT_TRUE(t->si_Flags & MEM_STEREO);
  Fill(t, [](int64_t i) { return i >= 200 && i < 400 ? 16384 : 0; });
  QImage img = Blank(80, 120);
  ViewSection s = Section(10, 10, 50, 100, 100, 200);
  {
    QPainter dc(&img);
    DrawWave(dc, p, t, &s, 0, 0, 0xFFFFFF, 0, 0);
  }
  // With the zero line at 10 + 49 and 16384 * 100 >> 16 = 25, this is y = 35, the row where the
  // level of 16384 ends. All 51 columns must reach it.
  const int32_t y = 10 + static_cast<int32_t>(32767.0f * 100 / 65535.0f) - ((16384 * 100) >> 16) + 1;
  for (int x = 10; x <= 60; x++) EXPECT_EQ(img.pixel(x, y), qRgb(0, 0, 0)) << x;
}

// Two seconds of 16-bit stereo: silence, then from the middle on a
// full-scale square wave on the right channel only.
constexpr int32_t kStereoFrames = 88200, kStereoMiddle = kStereoFrames / 2;
// Returns the path, or an empty string when the file could not be opened or finished. The square
// wave changes sign every 220 frames, so a column that covers fewer frames than that may see only
// one of the two edges.
std::string WriteHalfSilentStereo(const std::string& path) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 2;
  f.nSamplesPerSec = 44100;
  f.wBitsPerSample = 16;
  f.nBlockAlign = 4;
  f.nAvgBytesPerSec = 44100 * 4;
  std::vector<int16_t> frames;
  for (int32_t i = 0; i < kStereoFrames; ++i) {
    frames.push_back(0);
    frames.push_back(i < kStereoMiddle ? 0 : (i / 220) % 2 ? int16_t{32767} : int16_t{-32768});
  }
  WavCaptureWriter w;
  if (!w.Open(path, f)) return {};
  // The vector holds single samples, two for each frame, so the byte count is its size times 2:
  // 88200 * 2 * 2 = 352800.
  w.Append(reinterpret_cast<const char*>(frames.data()), frames.size() * 2);
  return w.Close() ? path : std::string();
}

// The same sound is opened in two ways and must look the same: silent left of the middle, loud
// right of it. A drawing that covers only half of the interleaved data, or stretches it, moves the
// border away from the computed middle. Needs the sox tool for the AIFF copy.
TEST_F(WaveTest, InterleavedStereoFileIsDrawnOverItsWholeLength) {
  const std::string wave = WriteHalfSilentStereo(TempDir() + "half.wav");
  ASSERT_FALSE(wave.empty());
  const std::string aiff = TempDir() + "half.aiff";
  ASSERT_TRUE(soundfile_test::RunTool("sox '" + wave + "' '" + aiff + "'"));
  TheSettings.RamDirectory = TempDir();
  struct Opened {
    const char* how;
    ProjektInfo* p;
  };
  const Opened opened[] = {{"wave in place", OpenPhysProjektFile(wave, 1, OPEN_SAMPLEFILE, 1)},
                           {"AIFF into RAM", ImportSample(aiff, TempDir(), 1, 1)}};
  // Whole and two closer spans around the middle: from overview level 1, and
  // (the closest) from the samples.
  const int32_t spans[][2] = {{0, kStereoFrames}, {22050, 66150}, {38587, 49612}};
  for (const Opened& o : opened) {
    SCOPED_TRACE(o.how);
    ASSERT_NE(o.p, nullptr);
    ProjektInfo* p = Window(o.p, 640, 200);
    SampleInfo* t = GetTrack(p, 0);
    ASSERT_EQ(TrackCount(p), 1);
    ASSERT_TRUE(t->si_Flags & MEM_STEREO);
    EXPECT_EQ(p->pi_Size, kStereoFrames);
    // Without a cursor or a selection band, the black pixels in the section come from the waveform
    // alone.
    p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = -1;
    // A frame holds two samples, so 44100 frames on at most 640 pixels give at least 137 samples a
    // column, above the 128 where level 1 takes over. The closest span has 11025 frames, a quarter
    // of that, and stays with the samples.
    for (const auto& span : spans) {
      SCOPED_TRACE(span[0]);
      SetSpan(p, span[0], span[1]);
      RedrawProjekt(p);
      const ViewSection& s = t->si_Sections[0];
      const int32_t zeroY = s.vs_Y + static_cast<int32_t>(32767.0f * s.vs_Height / 65535.0f);
      // The column of the middle; the columns beside it may hold both halves.
      const int32_t middle = s.vs_X + static_cast<int32_t>(static_cast<int64_t>(kStereoMiddle - span[0]) *
                                                            (s.vs_Width + 1) / (span[1] - span[0]));
      // Silent columns are a dot on the zero line, loud ones reach an edge.
      std::vector<int32_t> wrong;
      for (int32_t x = s.vs_X; x < s.vs_X + s.vs_Width; x++) {
        if (std::abs(x - middle) <= 2) continue;
        // The start values are swapped extremes, so a column without ink keeps top at INT32_MAX
        // and counts as neither silent nor loud.
        int32_t top = INT32_MAX, bottom = INT32_MIN;
        for (int32_t y = s.vs_Y; y <= s.vs_Y + s.vs_Height; y++)
          if (canvas.Image().pixel(x, y) == qRgb(0, 0, 0)) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
          }
        const bool drawn = top != INT32_MAX;
        const bool silent = drawn && top >= zeroY - 1 && bottom <= zeroY + 1;
        // Either edge will do, because a narrow column may hold only the positive or only the
        // negative half of the wave.
        const bool loud = drawn && (top <= s.vs_Y + 2 || bottom >= s.vs_Y + s.vs_Height - 2);
        if (x < middle ? !silent : !loud) wrong.push_back(x);
      }
      // The message is evaluated only when the expectation fails, so wrong.front() is never called
      // on an empty vector.
      EXPECT_TRUE(wrong.empty()) << wrong.size() << " columns wrong, the first at x = " << wrong.front()
                                 << " (the middle at " << middle << ")";
    }
  }
}

TEST_F(WaveTest, OverviewLevelsBeyond128And128Squared) {
  // 601 blocks of 128 * 128 samples are just enough for the last case below, which views 128 * 128
  // * 600 + 128 * 128 samples.
  ProjektInfo* p = MakePhysical("O.RAP", 1, 128 * 128 * 601);
  ASSERT_TRUE(p);
  SampleInfo* t = GetTrack(p, 0);
  Fill(t, [](int64_t i) { return i % 2 ? 20000 : -20000; });
  SampleInfo* level1 = t->si_Overview;
  ASSERT_TRUE(level1 && level1->si_Overview);
  // Each level made flat on its own: a picture drawn from it shows only the
  // zero line, one drawn from the samples or the other level a full column.
  enum { kSamples, kLevel1, kLevel2 };
  auto from = [&](int32_t end) {
    // Samples and both levels are restored first, since the previous call left level 2 flat.
    Fill(t, [](int64_t i) { return i % 2 ? 20000 : -20000; });
    Fill(level1, [](int64_t) { return 0; }, false);
    QImage img = Blank(640, 120);
    ViewSection s = Section(10, 10, 600, 100, 0, end);
    {
      QPainter dc(&img);
      DrawWave(dc, p, t, &s, 0, 0, 0xFFFFFF, 0, 0);
    }
    EXPECT_EQ(s.vs_DrawnEndSample, end);
    // 20000 * 100 >> 16 is 30, so a full column reaches from the zero line at 59 up to y = 30,
    // while a flat one stays near 59.
    const bool loudWithLevel1Flat = img.pixel(300, 30) == qRgb(0, 0, 0);
    // Level 1 has to be rebuilt before level 2 is flattened, or both would be flat and the two
    // pictures could not be told apart.
    UpdateTrackGraphicData(t, 0, t->si_Length, 0);
    Fill(level1->si_Overview, [](int64_t) { return 0; }, false);
    img = Blank(640, 120);
    {
      QPainter dc(&img);
      DrawWave(dc, p, t, &s, 0, 0, 0xFFFFFF, 0, 0);
    }
    const bool loudWithLevel2Flat = img.pixel(300, 30) == qRgb(0, 0, 0);
    // A source gives itself away by turning quiet when it is flattened. Loud in both pictures
    // means neither level was used; loud only with level 2 flat means level 1 was drawn.
    if (loudWithLevel1Flat && loudWithLevel2Flat) return kSamples;
    return loudWithLevel2Flat ? kLevel1 : kLevel2;
  };
  // On 600 pixels a level serves up to and including its limit: exactly 128 samples a pixel still
  // come from the samples, and 128 samples more in the whole span switch to level 1. The same
  // holds one level up at 128 * 128.
  EXPECT_EQ(from(128 * 600), kSamples);
  EXPECT_EQ(from(128 * 600 + 128), kLevel1);
  EXPECT_EQ(from(128 * 128 * 600), kLevel1);
  EXPECT_EQ(from(128 * 128 * 600 + 128 * 128), kLevel2);
}

TEST_F(WaveTest, ColumnCountOfAVeryLongStereoSpanDoesNotWrap) {
  // A stereo track viewed over 2^30 frames: frames × 2 channels passes 32
  // bits, and the picture must still come from the overview levels.
  ProjektInfo* p = ProjektBuilder("LONG.RAP").Stereo().Length(4000).Make();
  ASSERT_TRUE(p);
  SampleInfo* t = GetTrack(p, 0);
  Fill(t, [](int64_t) { return 20000; });
  ASSERT_TRUE(t->si_Overview && t->si_Overview->si_Overview);
  Fill(t->si_Overview->si_Overview, [](int64_t) { return 0; }, false);
  QImage img = Blank(640, 120);
  // 2^30 frames on 600 pixels are about 1.8 million frames a column, so the 4000 frames of the
  // track all fall into the first one.
  ViewSection s = Section(10, 10, 600, 100, 0, 1 << 30);
  {
    QPainter dc(&img);
    DrawWave(dc, p, t, &s, 0, 0, 0xFFFFFF, 0, 0);
  }
  // Only the first column holds data at this zoom: from level 2 a dot on the
  // zero line, from the samples a line up to 20000.
  const int32_t zeroY = 10 + static_cast<int32_t>(32767.0f * 100 / 65535.0f);
  EXPECT_EQ(img.pixel(10, zeroY), qRgb(0, 0, 0));
  // A line up to 20000 would be 30 pixels high and would cover this row.
  EXPECT_NE(img.pixel(10, zeroY - 10), qRgb(0, 0, 0));
}

TEST_F(WaveTest, VipBandCoversItsTracksAndTheCursorEveryTrack) {
  TheSettings.ObjectDef1 = 0;
  ProjektInfo* v = Window(MakeVip(4), 500, 400);
  ASSERT_TRUE(v);
  canvas.Image().fill(Qt::white);
  // Looks at the centre pixel of a track's section; anything but white means that something was
  // drawn there.
  auto changed = [&](int track) {
    const ViewSection& s = GetTrack(v, track)->si_Sections[0];
    return canvas.Image().pixel(s.vs_X + s.vs_Width / 2, s.vs_Y + s.vs_Height / 2) != qRgb(255, 255, 255);
  };
  RangeInfo band{};
  band.ri_Left = 0;
  band.ri_Right = 100000;
  band.ri_Upper = 32767;
  band.ri_Lower = -32768;
  // Tracks count from 0 and the end is included, so 1..2 must mark the two middle tracks of the
  // four.
  band.ri_StartChannel = 1;
  band.ri_EndChannel = 2;
  DrawRangeAllSections(v, &band);
  EXPECT_FALSE(changed(0));
  EXPECT_TRUE(changed(1));
  EXPECT_TRUE(changed(2));
  EXPECT_FALSE(changed(3));
  DrawRangeAllSections(v, &band);
  canvas.Image().fill(Qt::white);
  RangeInfo cursor = band;
  // Equal bounds turn the band into a cursor. It keeps the channels 1..2 and must still show in
  // all four tracks.
  cursor.ri_Left = cursor.ri_Right = 50000;
  DrawRangeAllSections(v, &cursor);
  for (int t = 0; t < 4; t++) {
    const ViewSection& s = GetTrack(v, t)->si_Sections[0];
    int32_t x = SampleToX(&s, 50000);
    EXPECT_EQ(canvas.Image().pixel(x, s.vs_Y + s.vs_Height), qRgb(0, 0, 0)) << t;
  }
}

TEST_F(WaveTest, ThumbOfAVeryLongProjectKeepsSixPixels) {
  ProjektInfo* p = Window(MakePhysical("T.RAP", 1, 100000), 700, 300);
  ASSERT_TRUE(p);
  // Ten of 100000 samples would give a thumb of less than a tenth of a pixel, so the minimum width
  // decides.
  SetSpan(p, 50000, 50010);
  canvas.Image().fill(Qt::black);
  {
    QPainter dc(&canvas.Image());
    DrawScrollBar(dc, p, 0, false);
  }
  const ViewSection& bar = p->pi_SectionBars[3];
  int white = 0;
  for (int x = bar.vs_X; x < bar.vs_X + bar.vs_Width; x++) white += canvas.Image().pixel(x, bar.vs_Y) == qRgb(255, 255, 255);
  EXPECT_EQ(white, 6);  // the thumb's top edge: its raised frame, one wider than the 6 pixels, less the right corner
}

TEST_F(WaveTest, EntryPointsThatMustDrawNothing) {
  ProjektInfo* p = Window(MakePhysical("N.RAP", 1, 100000), 700, 300);
  ASSERT_TRUE(p);
  canvas.Image().fill(Qt::white);
  // QImage shares its data until one copy is written to, so this copy keeps the old picture even
  // if the canvas is painted later.
  const QImage before = canvas.Image();
  SetSpan(p, 1000, 2000);
  // Both spans only touch the visible 1000..2000, one at its end and one at its start, and share
  // no sample with it.
  RedrawSectionSpan(p, GetTrack(p, 0), &GetTrack(p, 0)->si_Sections[0], 2000, 3000);
  RedrawSectionSpan(p, GetTrack(p, 0), &GetTrack(p, 0)->si_Sections[0], 0, 1000);
  EXPECT_TRUE(canvas.Image() == before);
  ProjektInfo* empty = NewProjektRecord();
  empty->pi_Kind = PROJEKT_PHYSICAL;
  empty->pi_Displays = 1;
  AttachCanvas(empty, &canvas);
  RedrawProjekt(empty);
  EXPECT_TRUE(canvas.Image() == before);
  // This record never went through Window, so TearDown does not know it; it is detached and freed
  // here by hand.
  empty->pi_DC = nullptr;
  FreeProjektRecord(empty);
}

}  // namespace
