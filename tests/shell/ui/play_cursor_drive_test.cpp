// The play cursor and the position line of a project window in the real
// program with its Qt services: a wave file opened as the command line opens
// it and played once with the Work bar's button on the null device, the
// simulated clock run in frame-timer steps.
// While it plays the window's picture is the picture it had before plus the
// status line naming the play position and one line at that position; when
// it ends both are gone again.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QToolBar>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "model/store/sample.h"
#include "platform/audio/null_device.h"
#include "platform/audio/wavfile.h"
#include "platform/msg/msg.h"
#include "shell/app.h"
#include "shell/playback.h"
#include "shell/ui/program/install_list.h"
#include "shell/ui/main_window.h"
#include "shell/ui/play/play_commands.h"
#include "shell/ui/qt_services.h"
#include "tests/shell/ui/drive_support.h"
#include "tests/support/core_fixture.h"
#include "view/formats.h"
#include "view/redraw.h"
#include "view/ui/draw/draw.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWorkBar = 59392;
constexpr int kPlayOnce = 102;
constexpr int32_t kFrames = 44100;

class PlayCursorDriveTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    home = std::make_unique<ProgramHome>("cursor_drive");
    dir = home->Dir();
    CaptureNullAudioIn(*home);
    InstallProgramServices();
    TheSettings.PlayDevice = 0;
    TheSettings.RamBuffer = 1000;
    TheSettings.TestBuffer = 1000;
    TheSettings.BufferNumber = 4;
    frame = new CMainFrame;
    services = std::make_unique<QtUiServices>(frame);
    SetUiServices(services.get());
    EngineInitPlayListLock();  // as the program's start does
    frame->resize(900, 600);
    frame->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    StopPlay();
    ClosePlayUnits();
    delete frame;  // the windows take their projects with them
    SetUiServices(ui.get());
    services.reset();
    InitPlayUnits();
    ReleaseProgramHooks();
    CoreTest::TearDown();
    home.reset();
  }

  // A second of a stereo ramp.
  std::string WriteWave() {
    return WriteStereoWave16((dir / "ramp.wav").string(), kFrames, [](int32_t i) {
      return std::pair{static_cast<int16_t>(i % 20000), static_cast<int16_t>(-(i % 20000))};
    });
  }

  // The button of the Work bar as the user sees it.
  QWidget* WorkButton(int id) {
    QToolBar* bar = frame->Bar(kWorkBar);
    for (QAction* a : bar->actions())
      if (a->data().toInt() == id) return bar->widgetForAction(a);
    return nullptr;
  }

  // The picture before play with the given status line and, at pos (-1:
  // none), the play-cursor line in every section of every visible track.
  static QImage Expected(const QImage& before, ProjektInfo* p, const std::string& status, int32_t pos) {
    QImage image = before.copy();
    QPainter dc(&image);
    DrawStatusLine(dc, p, status, false);
    for (int d = 0; d < p->pi_Displays; d++)
      for (int t = p->pi_VisibleStartChannels[d]; t < p->pi_VisibleEndChannels[d]; t++)
        DrawPlayCursorLine(dc, p, &GetTrack(p, t)->si_Sections[d], pos);
    return image;
  }

  CMainFrame* frame = nullptr;
  std::unique_ptr<QtUiServices> services;
  std::unique_ptr<ProgramHome> home;
  fs::path dir;
};

TEST_F(PlayCursorDriveTest, PlayOnceRunsTheCursorAndThePositionLineToTheEndOfAWaveFile) {
  const std::string wave = WriteWave();
  ASSERT_FALSE(wave.empty());
  // As the command line opens it.
  ProjektInfo* p = OpenDocumentFile(wave);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->pi_Size, kFrames);
  CTevMDIChildWnd* window = CMainFrame::WindowOf(p);
  ASSERT_NE(window, nullptr);
  window->View()->grab();
  ASSERT_NE(CanvasOf(p), nullptr);
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 0;
  ShowRangeText(p, 0);
  const QImage before = CanvasOf(p)->Image().copy();
  ASSERT_FALSE(before.isNull());
  ASSERT_EQ(RangeText(p), "P: 0");

  frame->UpdateCommandUI();
  QWidget* play = WorkButton(kPlayOnce);
  ASSERT_NE(play, nullptr);
  ASSERT_TRUE(play->isEnabled());
  QTest::mouseClick(play, Qt::LeftButton);
  ASSERT_EQ(IsPlaying, 1);

  // Millisecond by millisecond: once the cursor shows it stays until play
  // has ended, and runs forwards.
  int32_t last = -1;
  int moves = 0, gone = 0;
  for (int t = 1; t <= 3000 && IsPlaying; t++) {
    AdvanceSimulatedClockMs(1);
    const int32_t pos = CanvasOf(p)->PlayCursor();
    if (!IsPlaying) break;
    if (pos < 0) {
      gone += last >= 0;
      continue;
    }
    EXPECT_GE(pos, last) << "at " << t << " ms";
    moves += pos > last;
    last = pos;
    if (t % 10) continue;
    const std::string status = "P: " + FormatPosition(p, pos, 0);
    const QImage expected = Expected(before, p, status, pos);
    EXPECT_TRUE(CanvasOf(p)->Image() == expected)
        << "at " << t << " ms the picture is not the one before with " << status << " and its line";
  }
  EXPECT_EQ(gone, 0) << "milliseconds without a cursor while playing";
  EXPECT_EQ(IsPlaying, 0);
  EXPECT_GT(moves, 20) << "the cursor moves with what is heard";
  // The last positions shown lie in the last buffer of the file.
  EXPECT_GE(last, kFrames - TheSettings.RamBuffer);
  EXPECT_LE(last, kFrames);
  // Ended, the window is as it was: the selection line and no cursor.
  EXPECT_EQ(CanvasOf(p)->PlayCursor(), -1);
  EXPECT_TRUE(CanvasOf(p)->Image() == Expected(before, p, "P: 0", -1));
}

}  // namespace
