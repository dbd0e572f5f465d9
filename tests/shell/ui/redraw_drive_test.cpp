// Project windows drawn as a user meets them, from a fresh home with the
// default settings: windows opened, imported, maximized and resized while
// their picture is being drawn (the event loop runs inside a drawing when the
// program is busy) end up drawn whole, with no painter re-entered; a project
// that Change Sample Rate fills after its window was painted shows its data
// at once, as a refresh draws it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effects/source_files.h"
#include "model/base/list.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/projfile/session.h"
#include "model/services/views.h"
#include "platform/sys/service.h"
#include "shell/long_action.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "shell/ui/status_bar.h"
#include "tests/shell/ui/drive_support.h"
#include "view/ui/draw/draw.h"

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
    program = std::make_unique<RunningProgram>("redraw_drive", ProgramStart::NewUserGreeted);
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
  std::unique_ptr<RunningProgram> program;
  CMainFrame* frame = nullptr;
};

// Each round: a wave opened and its window maximized, a window restored,
// resized and maximized again while the picture is drawn, then a sample
// imported through the menu (its new window opening among maximized ones,
// resized again while it is drawn). Every window ends up drawn whole.
TEST_F(RedrawDriveTest, WindowsOpenedImportedAndResizedWhileTheirPictureIsDrawnAreDrawnWhole) {
  PainterWarnings warnings;
  QAction* import = nullptr;
  for (QAction* top : frame->menuBar()->actions())
    if (top->menu() && top->text().remove('&') == "File")
      for (QAction* a : top->menu()->actions())
        if (a->text().section('\t', 0, 0).remove('&') == "Import Sample...") import = a;
  ASSERT_NE(import, nullptr);
  // Delivered while the picture is drawn: the window restored to another
  // size and maximized again.
  auto resizeSoon = [](QWidget* w, int round) {
    QTimer::singleShot(0, w, [w, round] {
      w->showNormal();
      w->resize(320 + 40 * round, 240);
    });
    QTimer::singleShot(0, w, [w] { w->showMaximized(); });
  };
  // The window brought to the front: its canvas is the view's size, drawn,
  // and what a refresh draws.
  auto drawnWhole = [this](ProjektInfo* p) {
    SCOPED_TRACE(p->pi_Name);
    frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
    QApplication::processEvents();
    ViewCanvas* c = CanvasOf(p);
    ASSERT_NE(c, nullptr);
    auto* view = static_cast<QWidget*>(p->pi_View);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(c->Image().size(), view->size());
    EXPECT_FALSE(c->Stale());
    EXPECT_EQ(RedInk(c->Image()), 0);
    const QImage shown = c->Image().copy();
    ASSERT_TRUE(frame->ExecuteCommand(32934));  // View > Graphic Refresh
    QApplication::processEvents();
    EXPECT_TRUE(c->Image() == shown);
  };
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
    resizeSoon(w, round);
    RedrawProjekt(p);
    QApplication::processEvents();
    drawnWhole(p);

    const std::string sample = Wave("s" + std::to_string(round) + ".wav", 40000 + 5000 * round);
    ASSERT_FALSE(sample.empty());
    const size_t windows = frame->ProjektWindows().size();
    User user;
    user.names = {sample};
    user.acceptOpenButton = true;
    user.presses = {"RAM-Project"};
    import->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(user.unexpected.empty()) << user.unexpected.front();
    ASSERT_EQ(frame->ProjektWindows().size(), windows + 1);
    ProjektInfo* imported = Named("s" + std::to_string(round));
    ASSERT_NE(imported, nullptr);
    CTevMDIChildWnd* iw = CMainFrame::WindowOf(imported);
    ASSERT_NE(iw, nullptr);
    KeepBusy(60);
    resizeSoon(iw, round + 2);
    RedrawProjekt(imported);
    QApplication::processEvents();
    drawnWhole(imported);
    drawnWhole(p);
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

// A time stretch appends its copy, which the user looks at whole; a later
// pitch shift of the start appends another. After each the window shows
// the data, the same picture a refresh draws, not a flat line.
TEST_F(RedrawDriveTest, AStretchedCopyStaysDrawnAfterALaterPitchShift) {
  if (!service::IsInstalled("resample dialogs")) GTEST_SKIP() << "the resampling dialogs are not there";
  constexpr int32_t kFrames = 60000;
  const std::string wave = Wave("take.wav", kFrames);
  ASSERT_FALSE(wave.empty());
  ProjektInfo* p = OpenProjektByName(wave, 0, 1);
  ASSERT_NE(p, nullptr);
  frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
  QApplication::processEvents();
  TheSettings.Flags2 |= kCopyIntoWaveNoteOff;  // the note on a copy into the wave is effects_drive_test's
  ViewCanvas* c = CanvasOf(p);
  ASSERT_NE(c, nullptr);
  const struct {
    const char* name;
    const char* mode;  // the dialog's radio button
    int32_t from, to;  // the selection
  } steps[] = {{"time stretch", "174", 0, kFrames}, {"pitch shift", "173", 0, kFrames / 2}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    const int32_t size = p->pi_Size;
    p->pi_RangeInfo.ri_Left = step.from;
    p->pi_RangeInfo.ri_Right = step.to;
    User user;
    user.answer = [&step](QDialog* d) {
      if (d->objectName() != "110") return false;
      d->findChild<QAbstractButton*>(step.mode)->click();
      auto* factor = d->findChild<QLineEdit*>("163");
      factor->setText("1.5");
      emit factor->editingFinished();
      d->findChild<QAbstractButton*>("1")->click();
      return true;
    };
    ASSERT_TRUE(frame->ExecuteCommand(32918));  // Effects > Resample / Timestretching...
    QApplication::processEvents();
    EXPECT_GT(p->pi_Size, size);
    EXPECT_TRUE(user.unexpected.empty());
    const QImage shown = c->Image().copy();
    EXPECT_EQ(RedInk(shown), 0);
    ASSERT_TRUE(frame->ExecuteCommand(32934));  // View > Graphic Refresh
    QApplication::processEvents();
    EXPECT_TRUE(c->Image() == shown) << "the picture after the effect is not the data's";
    ASSERT_TRUE(frame->ExecuteCommand(32775));  // View > Horizontally > Show All
    QApplication::processEvents();
  }
}

// A cut from a maximized window fills the clip, whose window opened
// minimised behind it after being painted empty; brought to the front (as
// when the wave's window closes) it shows the cut audio, the same picture
// a refresh draws, not the flat line of the empty clip.
TEST_F(RedrawDriveTest, TheClipOfACutShowsItsDataWhenItsWindowComesUp) {
  const std::string wave = Wave("cut.wav", 60000);
  ASSERT_FALSE(wave.empty());
  ProjektInfo* p = OpenProjektByName(wave, 0, 1);
  ASSERT_NE(p, nullptr);
  CMainFrame::WindowOf(p)->showMaximized();
  frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
  QApplication::processEvents();
  p->pi_RangeInfo.ri_Left = 10000;
  p->pi_RangeInfo.ri_Right = 40000;
  User user;
  ASSERT_TRUE(frame->ExecuteCommand(57635));  // Edit > Cut
  QApplication::processEvents();
  ProjektInfo* clip = GetClipProjekt(1);
  ASSERT_NE(clip, nullptr);
  ASSERT_EQ(clip->pi_Size, 30000);
  frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(clip));
  QApplication::processEvents();
  ViewCanvas* c = CanvasOf(clip);
  ASSERT_NE(c, nullptr);
  const QImage shown = c->Image().copy();
  ASSERT_TRUE(frame->ExecuteCommand(32934));  // View > Graphic Refresh
  QApplication::processEvents();
  EXPECT_TRUE(c->Image() == shown) << "the clip's first picture is not its data";
  EXPECT_TRUE(user.unexpected.empty());
}

}  // namespace
