// Project windows drawn as a user meets them, from a fresh home with the
// default settings: windows opened, maximized and resized while their
// picture is being drawn (the event loop runs inside a drawing when the
// program is busy) end up drawn whole, with no painter re-entered; a project
// that Change Sample Rate fills after its window was painted shows its data
// at once, as a refresh draws it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/base/list.h"
#include "model/base/samplebase.h"
#include "model/project/projekt.h"
#include "model/projfile/session.h"
#include "model/services/views.h"
#include "platform/sys/service.h"
#include "shell/long_action.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "shell/ui/status_bar.h"
#include "tests/shell/ui/drive_support.h"
#include "view/ui/draw.h"

namespace {

// What Qt says about painters while a test runs.
class PainterWarnings {
 public:
  PainterWarnings() {
    Seen().clear();
    previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
      if (text.contains("Paint", Qt::CaseInsensitive)) Seen().push_back(text.toStdString());
    });
  }
  ~PainterWarnings() { qInstallMessageHandler(previous_); }
  static std::vector<std::string>& Seen() {
    static std::vector<std::string> seen;
    return seen;
  }

 private:
  QtMessageHandler previous_;
};

// The program busy on this thread for a while, as after a long effect: the
// next look at the keyboard lets the window system deliver what waits.
void KeepBusy(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
  }
}

ProjektInfo* Named(const std::string& name) {
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
    if (p->pi_Name.rfind(name, 0) == 0) return p;
  return nullptr;
}

class RedrawDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = std::make_unique<NewUserProgram>("redraw_drive");
    ASSERT_TRUE(program->Started());
    frame = program->App().Frame();
  }
  void TearDown() override { program.reset(); }
  std::string Wave(const std::string& name, int32_t frames) {
    return WriteStereoWave16(program->Home().Work() + name, frames, [](int32_t i) {
      const auto v = static_cast<int16_t>(12000 * std::sin(i * 0.003));
      return std::pair{v, static_cast<int16_t>(-v)};
    });
  }
  std::unique_ptr<NewUserProgram> program;
  CMainFrame* frame = nullptr;
};

TEST_F(RedrawDriveTest, WindowsResizedWhileTheirPictureIsDrawnAreDrawnWholeAfterwards) {
  PainterWarnings warnings;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::string wave = Wave("w" + std::to_string(round) + ".wav", 30000 + 5000 * round);
    ASSERT_FALSE(wave.empty());
    ProjektInfo* p = OpenProjektByName(wave, 0, 1);  // a new window, maximized as the others
    ASSERT_NE(p, nullptr);
    CTevMDIChildWnd* w = CMainFrame::WindowOf(p);
    ASSERT_NE(w, nullptr);
    w->showMaximized();
    QApplication::processEvents();
    KeepBusy(60);
    // Delivered while the picture is drawn: the window restored to another
    // size and maximized again.
    QTimer::singleShot(0, w, [w, round] {
      w->showNormal();
      w->resize(320 + 40 * round, 240);
    });
    QTimer::singleShot(0, w, [w] { w->showMaximized(); });
    RedrawProjekt(p);
    QApplication::processEvents();
    ViewCanvas* c = CanvasOf(p);
    ASSERT_NE(c, nullptr);
    auto* view = static_cast<QWidget*>(p->pi_View);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(c->Image().size(), view->size());
    EXPECT_FALSE(c->Stale());
    EXPECT_EQ(RedInk(c->Image()), 0);
    // What the window shows is the whole picture a refresh draws.
    const QImage shown = c->Image().copy();
    frame->MdiArea()->setActiveSubWindow(w);
    ASSERT_TRUE(frame->ExecuteCommand(32934));  // View > Graphic Refresh
    QApplication::processEvents();
    EXPECT_TRUE(c->Image() == shown);
  }
  EXPECT_TRUE(PainterWarnings::Seen().empty()) << PainterWarnings::Seen().front();
}

// The new project's window is painted while the resampling still fills it
// (the event loop runs inside the long action); once it is done the window
// shows the data, the same picture a refresh draws, not a flat line.
TEST_F(RedrawDriveTest, TheProjectChangeSampleRateMakesShowsItsDataAtOnce) {
  if (!service::IsInstalled("resample dialogs")) GTEST_SKIP() << "the resampling dialogs are not there";
  const std::string wave = Wave("source.wav", 200000);
  ASSERT_FALSE(wave.empty());
  ProjektInfo* p = OpenProjektByName(wave, 0, 1);
  ASSERT_NE(p, nullptr);
  frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
  QApplication::processEvents();

  struct PaintWhileBusy : QObject {
    int painted = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() != QEvent::Paint || !ActionBusy || painted) return false;
      ProjektInfo* q = Named("rate48");
      if (CTevMDIChildWnd* w = q ? CMainFrame::WindowOf(q) : nullptr) {
        ++painted;
        w->View()->repaint();
      }
      return false;
    }
  } hook;
  for (QWidget* pane : frame->StatusBar()->findChildren<QWidget*>()) pane->installEventFilter(&hook);

  User user;
  user.names.push_back(program->Home().Work() + "rate48");
  user.answer = [](QDialog* d) {
    if (d->objectName() != "1563") return false;
    for (const char* id : {"477", "473", "1"}) d->findChild<QAbstractButton*>(id)->click();
    return true;
  };
  ASSERT_TRUE(frame->ExecuteCommand(33310));  // Effects > Change Sample Rate...
  ProjektInfo* q = Named("rate48");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(hook.painted, 1);
  QApplication::processEvents();
  ViewCanvas* c = CanvasOf(q);
  ASSERT_NE(c, nullptr);
  const QImage first = c->Image().copy();
  frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(q));
  ASSERT_TRUE(frame->ExecuteCommand(32934));  // View > Graphic Refresh
  QApplication::processEvents();
  EXPECT_TRUE(c->Image() == first) << "the first picture is not the data's";
  EXPECT_TRUE(user.unexpected.empty());
}

}  // namespace
