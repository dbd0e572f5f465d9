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
#include "tests/shell/ui/drive_support.h"
#include "view/ui/draw.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kFrames = 88200, kMiddle = kFrames / 2;

class StereoDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::make_unique<ProgramHome>("stereo_drive");
    dir = home->Dir();
    StartProgramRun();
  }
  void TearDown() override {
    EndProgramRun();
    home.reset();
  }

  // Two seconds of silence and a full-scale square wave on the right channel.
  std::string WriteWave() {
    return WriteStereoWave16((dir / "half.wav").string(), kFrames, [](int32_t i) {
      return std::pair{int16_t{0}, i < kMiddle ? int16_t{0} : (i / 220) % 2 ? int16_t{32767} : int16_t{-32768}};
    });
  }

  std::unique_ptr<ProgramHome> home;
  fs::path dir;
};

TEST_F(StereoDriveTest, FileOnTheCommandLineIsDrawnWholeWhenItsWindowFirstAppears) {
  const std::string wave = WriteWave();
  ASSERT_FALSE(wave.empty());
  CTev4App app;
  const auto recordDialogCloser = CancelStartRecordDialog();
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
  EXPECT_EQ(RedInk(picture), 0);  // the ink of "EMPTY"

  // Columns left of the middle are a dot on the zero line, right of it they
  // reach an edge (the edit cursor's column at the start aside).
  const ViewSection& s = GetTrack(p, 0)->si_Sections[0];
  ASSERT_GT(s.vs_Width, 100);
  EXPECT_EQ(s.vs_EndSample, kFrames);
  const std::vector<int32_t> wrong = ColumnsNotSilentThenLoud(picture, s);
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " columns wrong, the first at x = " << wrong.front();

  EXPECT_TRUE(app.Frame()->close());
  app.ExitInstance();
}

}  // namespace
