// The strip of a linked video's frames drawn into a window's back buffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "model/project/viewsection.h"
#include "model/soundfile/avivideo.h"
#include "tests/view/ui/qt_app.h"
#include "tests/view/view_fixture.h"
#include "view/layout.h"
#include "view/ui/draw/draw.h"
#include "view/ui/draw/vip_drawing.h"

namespace {

namespace fs = std::filesystem;

// Every test gets the video drawing installed and a temporary directory of its own for the film it
// makes.
class VideoStrip : public ViewTest {
 protected:
  void SetUp() override {
    EnsureQtApp();
    ViewTest::SetUp();
    // GTEST_SKIP leaves SetUp with dir still empty. TearDown runs even after a skip, so it checks
    // dir before removing anything.
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
    InstallVideoDrawing();
    // mkdtemp replaces the six X in the buffer itself, so the pattern must be a writable string.
    std::string pattern = (fs::temp_directory_path() / "tess-strip-XXXXXX").string();
    dir = mkdtemp(pattern.data());
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
    ViewTest::TearDown();
  }
  fs::path dir;
};

TEST_F(VideoStrip, PicturesShowTheirFramesStretchedAndNothingPastTheLastWholeOne) {
  // A red picture for a second, then a blue one.
  const std::string avi = (dir / "rb.avi").string();
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i color=c=red:size=320x240:rate=25:d=1 "
                         "-f lavfi -i color=c=blue:size=320x240:rate=25:d=1 -filter_complex "
                         "concat=n=2:v=1 -c:v mpeg4 -q:v 2 '" + avi + "' >/dev/null 2>&1").c_str()),
            0);
  // 88200 samples at 44100 a second last two seconds like the film, so red turns to blue at sample
  // 44100.
  ProjektInfo* p = ProjektBuilder("film.VIP").Vip(1).Tracks(1).Length(88200).Rate(44100).Make();
  ASSERT_NE(p, nullptr);
  p->pi_VideoFlags |= 0x60;
  OpenVideoFile(p, avi);
  QImage image(600, 400, QImage::Format_RGB32);
  image.fill(Qt::white);
  ViewLayout layout;
  ASSERT_TRUE(LayoutProjektWindow(p, 600, 400, &layout));
  const ViewRect strip = layout.videoStrip;
  ASSERT_GT(strip.bottom - strip.top, 0);
  {
    QPainter dc(&image);
    DrawVideoFrames(dc, p, 1, 0, 0);
  }
  const ViewSection& s = GetTrack(p, 0)->si_Sections[0];
  const int32_t height = strip.bottom - strip.top;
  // The width keeps the 320:240 shape and drops the fraction: a strip 60 pixels high gives 320 *
  // 60 / 240 + 1 = 81.
  const int32_t w = static_cast<int32_t>(320.0 * height / 240 + 1);
  const int n = (strip.right - strip.left) / w;
  ASSERT_GT(n, 1);
  const int y = (strip.top + strip.bottom) / 2;
  for (int k = 0; k < n; ++k) {
    SCOPED_TRACE(k);
    const int x = strip.left + k * w + w / 2;
    // The sample at a picture's left edge decides its colour, though the pixel is read from its
    // middle. Edges from 42100 to 46099 are checked for neither colour: a frame lasts 1764
    // samples, so rounding could go either way there.
    const bool second = XToSample(&s, s.vs_X + k * w) >= 44100 + 2000;
    const bool first = XToSample(&s, s.vs_X + k * w) < 44100 - 2000;
    const QColor c = image.pixelColor(x, y);
    if (first) {
      // The limit of 200 leaves room for the colour loss of the mpeg4 coding.
      EXPECT_GT(c.red(), 200) << c.name().toStdString();
    }
    if (second) {
      EXPECT_GT(c.blue(), 200) << c.name().toStdString();
    }
  }
  // Past the last whole picture nothing is drawn.
  EXPECT_EQ(image.pixelColor(strip.left + n * w + 1, y), QColor(Qt::white));
}

TEST_F(VideoStrip, AProjectWithoutVideoDrawsNothing) {
  ProjektInfo* p = ProjektBuilder("film.VIP").Vip(1).Tracks(1).Length(88200).Make();
  ASSERT_NE(p, nullptr);
  // The same flags as with a film, so only the missing OpenVideoFile can keep the picture white.
  p->pi_VideoFlags |= 0x60;
  QImage image(600, 400, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter dc(&image);
    DrawVideoFrames(dc, p, 1, 0, 0);
  }
  QImage white(600, 400, QImage::Format_RGB32);
  white.fill(Qt::white);
  EXPECT_EQ(image, white);
}

}  // namespace
