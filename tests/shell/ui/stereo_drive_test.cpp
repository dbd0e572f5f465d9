// The real program started with a stereo wave file on its command line, on
// the real main window with the real services: the file's window shows the
// file's waveform from its first appearance, before any resize, over the
// file's whole length (the second half loud, the first half silent).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QTest>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "model/store/sample.h"
#include "model/state/state.h"
#include "platform/audio/null_device.h"
#include "platform/audio/wavfile.h"
#include "platform/file/file.h"
#include "platform/msg/msg.h"
#include "platform/sys/service.h"
#include "shell/ui/app.h"
#include "shell/ui/program/install_list.h"
#include "shell/ui/main_window.h"
#include "shell/tev4doc.h"
#include "tests/shell/ui/drive_support.h"
#include "view/ui/draw/draw.h"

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
  std::string WriteWave(const fs::path& folder = {}) {
    return WriteStereoWave16(((folder.empty() ? dir : folder) / "half.wav").string(), kFrames, [](int32_t i) {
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

// A wave in a folder the user may read but not write (the file layer's hook
// stands in for the permission, which the superuser would not feel): the
// program opens it read-only (saying so once), draws it whole, greys Edit > Cut, refuses
// Edit > Delete with the read-only message, and leaves the folder as it was.
TEST_F(StereoDriveTest, AWaveInAFolderThatMayNotBeWrittenIsDrawnAndCutIsRefused) {
  const fs::path music = dir / "music";
  fs::create_directories(music);
  const std::string wave = WriteWave(music);
  ASSERT_FALSE(wave.empty());
  std::vector<std::string> before;
  for (const auto& e : fs::directory_iterator(music)) before.push_back(e.path().string());
  const auto bytes = [&wave] {
    std::ifstream in(wave, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string original = bytes();
  FileInstrumentation denied;
  denied.denyWritesUnder = music.string() + "/";
  SetFileInstrumentation(&denied);
  struct Off {
    ~Off() { SetFileInstrumentation(nullptr); }
  } off;
  User user;
  CTev4App app;
  ASSERT_TRUE(app.InitInstance({wave}));
  ProjektInfo* p = nullptr;
  for (CTevMDIChildWnd* w : app.Frame()->ProjektWindows())
    if (w->Doc()->Projekt()->pi_Kind == PROJEKT_PHYSICAL) p = w->Doc()->Projekt();
  ASSERT_NE(p, nullptr) << (user.messages.empty() ? "" : user.messages.front());
  // Said once, naming the folder and the reason.
  ASSERT_EQ(user.messages.size(), 1u) << ::testing::PrintToString(user.messages);
  EXPECT_NE(user.messages[0].find(music.string()), std::string::npos) << user.messages[0];
  EXPECT_NE(user.messages[0].find(std::strerror(EACCES)), std::string::npos) << user.messages[0];
  user.messages.clear();
  EXPECT_TRUE(p->pi_Flags & PIF_READONLY);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(CMainFrame::WindowOf(p)->View()));
  QApplication::processEvents();
  ASSERT_NE(CanvasOf(p), nullptr);
  const QImage& picture = CanvasOf(p)->Image();
  EXPECT_EQ(RedInk(picture), 0);
  const std::vector<int32_t> wrong = ColumnsNotSilentThenLoud(picture, GetTrack(p, 0)->si_Sections[0]);
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " columns wrong, the first at x = " << wrong.front();

  p->pi_RangeInfo.ri_Left = 100;
  p->pi_RangeInfo.ri_Right = 50000;
  app.Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
  QApplication::processEvents();
  ASSERT_EQ(app.Frame()->ActiveChild(), CMainFrame::WindowOf(p));
  // Edit > Cut is greyed; Edit > Delete, always enabled, is refused.
  EXPECT_TRUE(app.Frame()->QueryCommandState(32804).Enabled());
  EXPECT_FALSE(app.Frame()->QueryCommandState(57635).Enabled());
  EXPECT_FALSE(app.Frame()->ExecuteCommand(57635));
  app.Frame()->ExecuteCommand(32804);  // Edit > Delete
  QApplication::processEvents();
  ASSERT_EQ(user.messages.size(), 1u);
  EXPECT_NE(user.messages[0].find("read-only"), std::string::npos) << user.messages[0];
  EXPECT_EQ(p->pi_Size, kFrames);

  EXPECT_TRUE(app.Frame()->close());
  app.ExitInstance();
  std::vector<std::string> after;
  for (const auto& e : fs::directory_iterator(music)) after.push_back(e.path().string());
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
  EXPECT_EQ(bytes(), original);
}

}  // namespace
