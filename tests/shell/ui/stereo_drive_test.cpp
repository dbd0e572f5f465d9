// The real program started with a stereo wave file on its command line, on
// the real main window with the real services: the file's window shows the
// file's waveform from its first appearance, before any resize, over the
// file's whole length (the second half loud, the first half silent).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "model/store/sample.h"
#include "model/state/state.h"
#include "platform/audio/null_device.h"
#include "platform/audio/wavfile.h"
#include "platform/msg/msg.h"
#include "platform/sys/service.h"
#include "shell/ui/app.h"
#include "shell/ui/install_list.h"
#include "shell/ui/main_window.h"
#include "shell/tev4doc.h"
#include "view/ui/draw.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kFrames = 88200, kMiddle = kFrames / 2;

class StereoDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tess_stereo_drive_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    for (const char* sub : {"config", "data", "runtime", "home"}) fs::create_directories(dir / sub);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
    if (const char* home = getenv("HOME")) savedHome = home;
    setenv("HOME", (dir / "home").c_str(), 1);
    setenv("TESSAROVEN_AUDIO", "null", 1);
    ResetMessageQueue();
    ResetAllState();
    service::ResetAll();
    InstallProgramServices();
  }
  void TearDown() override {
    ShutdownAudio();
    ResetNullAudio();
    ResetAllState();
    service::ResetAll();
    ResetMessageQueue();
    fs::remove_all(dir);
    if (savedHome.empty()) unsetenv("HOME");
    else setenv("HOME", savedHome.c_str(), 1);
  }

  // Two seconds of silence and a full-scale square wave on the right channel.
  std::string WriteWave() {
    const std::string path = (dir / "half.wav").string();
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = 44100;
    f.wBitsPerSample = 16;
    f.nBlockAlign = 4;
    f.nAvgBytesPerSec = 44100 * 4;
    std::vector<int16_t> frames;
    for (int32_t i = 0; i < kFrames; ++i) {
      frames.push_back(0);
      frames.push_back(i < kMiddle ? 0 : (i / 220) % 2 ? int16_t{32767} : int16_t{-32768});
    }
    WavCaptureWriter w;
    if (!w.Open(path, f)) return {};
    w.Append(reinterpret_cast<const char*>(frames.data()), frames.size() * 2);
    return w.Close() ? path : std::string();
  }

  fs::path dir;
  std::string savedHome;
};

TEST_F(StereoDriveTest, FileOnTheCommandLineIsDrawnWholeWhenItsWindowFirstAppears) {
  const std::string wave = WriteWave();
  ASSERT_FALSE(wave.empty());
  CTev4App app;
  ASSERT_TRUE(app.InitInstance({wave}));
  ProjektInfo* p = nullptr;
  for (CTevMDIChildWnd* w : app.Frame()->ProjektWindows())
    if (w->Doc()->Projekt()->pi_Kind == PROJEKT_PHYSICAL) p = w->Doc()->Projekt();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(CMainFrame::WindowOf(p)->View()));
  QApplication::processEvents();

  ASSERT_NE(CanvasOf(p), nullptr);
  const QImage& picture = CanvasOf(p)->Image();
  EXPECT_EQ(CMainFrame::WindowOf(p)->View()->grab().toImage().convertToFormat(QImage::Format_RGB32), picture);
  int red = 0;  // the ink of "EMPTY"
  for (int y = 0; y < picture.height(); y++)
    for (int x = 0; x < picture.width(); x++) {
      const QRgb c = picture.pixel(x, y);
      red += qRed(c) > 160 && qGreen(c) < 100 && qBlue(c) < 100;
    }
  EXPECT_EQ(red, 0);

  // Columns left of the middle are a dot on the zero line, right of it they
  // reach an edge (the edit cursor's column at the start aside).
  const ViewSection& s = GetTrack(p, 0)->si_Sections[0];
  ASSERT_GT(s.vs_Width, 100);
  EXPECT_EQ(s.vs_EndSample, kFrames);
  const int32_t zeroY = s.vs_Y + static_cast<int32_t>(32767.0f * s.vs_Height / 65535.0f);
  const int32_t middle = s.vs_X + (s.vs_Width + 1) / 2;
  std::vector<int32_t> wrong;
  for (int32_t x = s.vs_X + 2; x < s.vs_X + s.vs_Width; x++) {
    if (std::abs(x - middle) <= 2) continue;
    int32_t top = INT32_MAX, bottom = INT32_MIN;
    for (int32_t y = s.vs_Y; y <= s.vs_Y + s.vs_Height; y++)
      if (picture.pixel(x, y) == qRgb(0, 0, 0)) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    const bool drawn = top != INT32_MAX;
    const bool silent = drawn && top >= zeroY - 1 && bottom <= zeroY + 1;
    const bool loud = drawn && (top <= s.vs_Y + 2 || bottom >= s.vs_Y + s.vs_Height - 2);
    if (x < middle ? !silent : !loud) wrong.push_back(x);
  }
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " columns wrong, the first at x = " << wrong.front();

  EXPECT_TRUE(app.Frame()->close());
  app.ExitInstance();
}

}  // namespace
