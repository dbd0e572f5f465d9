// Dragging objects as a user does it: the whole program with its real main
// window and Qt services, a recording opened into a VIP, the VIP mouse mode
// set to objects, and the mouse pressed, moved and released over the
// window's view: the object lands where the mouse took it, a Ctrl-drag
// leaves a copy behind, and Edit > Undo takes each drag back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "model/project/viptypes.h"
#include "model/projfile/openprojekt.h"
#include "model/store/sample.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

std::vector<std::string> Spans(SampleInfo* t) {
  std::vector<std::string> out;
  for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
    out.push_back(std::to_string(o->ple_Position) + "-" + std::to_string(o->ple_EndPosition));
  return out;
}

class DragDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = std::make_unique<RunningProgram>("drag_drive");
    ASSERT_TRUE(program->Started());
    app = &program->App();
  }
  void TearDown() override {
    TheSettings.MouseMode = 0;
    program.reset();
  }
  std::unique_ptr<RunningProgram> program;
  CTev4App* app = nullptr;
  User user;
};

TEST_F(DragDriveTest, AnObjectDraggedWithTheMouseLandsWhereItWasTakenAndUndoTakesItBack) {
  const std::string wave = WriteStereoWave16(program->Home().Work() + "take.wav", 20000, [](int32_t i) {
    return std::pair{static_cast<int16_t>(i % 3000), static_cast<int16_t>(-(i % 2000))};
  });
  ASSERT_FALSE(wave.empty());
  ProjektInfo* vip = CreateNewVIP(4, 2);  // two stereo tracks
  ASSERT_NE(vip, nullptr);
  CTevMDIChildWnd* window = CMainFrame::WindowOf(vip);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(OpenPhysProjektFile(wave, 1, OPEN_SAMPLEFILE, 1, vip), nullptr);
  app->Frame()->MdiArea()->setActiveSubWindow(window);
  QApplication::processEvents();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window->View()));
  SampleInfo* first = GetTrack(vip, 0);
  SampleInfo* second = GetTrack(vip, 1);
  ASSERT_EQ(Spans(first), (std::vector<std::string>{"0-20000"}));
  TheSettings.MouseMode = 2;  // File > Preferences > VIP Mouse Mode > Objects Mode

  // Press in the middle of the object, away from its handles, and take it a
  // quarter of the shown span to the right and one track down.
  ViewSection* s = TrackSection(first, 0);
  ViewSection* below = TrackSection(second, 0);
  ASSERT_GT(s->vs_Width, 100);
  ASSERT_GT(s->vs_Height, 20);
  const int32_t x = SampleToX(s, 10000), y = s->vs_Y + s->vs_Height / 2;
  const int32_t dx = s->vs_Width / 4;
  const int32_t moved = XToSample(s, x + dx) - XToSample(s, x);
  ASSERT_GT(moved, 0);
  QWidget* view = window->View();
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
  QTest::mouseMove(view, QPoint(x + dx / 2, y));
  QTest::mouseMove(view, QPoint(x + dx, below->vs_Y + below->vs_Height / 2));
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(x + dx, below->vs_Y + below->vs_Height / 2));
  QApplication::processEvents();
  EXPECT_EQ(Spans(first), std::vector<std::string>{});
  EXPECT_EQ(Spans(second), (std::vector<std::string>{std::to_string(moved) + "-" + std::to_string(20000 + moved)}));
  EXPECT_GT(vip->pi_Changes, 0);

  // Ctrl takes a copy back to the first track; the dragged object stays.
  const int32_t x2 = SampleToX(below, moved + 10000), y2 = below->vs_Y + below->vs_Height / 2;
  QTest::mousePress(view, Qt::LeftButton, Qt::ControlModifier, QPoint(x2, y2));
  QTest::mouseMove(view, QPoint(x2, s->vs_Y + s->vs_Height / 2));
  QTest::mouseRelease(view, Qt::LeftButton, Qt::ControlModifier, QPoint(x2, s->vs_Y + s->vs_Height / 2));
  QApplication::processEvents();
  const std::string placed = std::to_string(moved) + "-" + std::to_string(20000 + moved);
  EXPECT_EQ(Spans(first), std::vector<std::string>{placed});
  EXPECT_EQ(Spans(second), std::vector<std::string>{placed});

  // Edit > Undo: first the copy goes, then the move.
  ASSERT_TRUE(app->Frame()->ExecuteCommand(32968));
  EXPECT_EQ(Spans(GetTrack(vip, 0)), std::vector<std::string>{});
  EXPECT_EQ(Spans(GetTrack(vip, 1)), std::vector<std::string>{placed});
  ASSERT_TRUE(app->Frame()->ExecuteCommand(32968));
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (std::vector<std::string>{"0-20000"}));
  EXPECT_EQ(Spans(GetTrack(vip, 1)), std::vector<std::string>{});
  EXPECT_TRUE(user.unexpected.empty());
}

}  // namespace
