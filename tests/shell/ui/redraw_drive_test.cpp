// Project windows drawn as a user meets them, from a fresh home with the
// default settings: windows opened, imported, maximized and resized while
// their picture is being drawn (the event loop runs inside a drawing when the
// program is busy) end up drawn whole, with no painter re-entered; a project
// that Change Sample Rate fills after its window was painted shows its data
// at once, as a refresh draws it, and so does every other new project whose
// window is shown before its data is in.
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
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>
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
#include "model/store/sample.h"
#include "model/store/viewrecords.h"
#include "platform/sys/service.h"
#include "shell/long_action.h"
#include "shell/tev4doc.h"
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

// The columns of a section in which the wave is drawn as more than a line:
// a flat line leaves a few pixels of the wave's ink in a column at most
// (black, white within the marked range).
int WaveColumns(const QImage& picture, const ViewSection& s) {
  int columns = 0;
  for (int32_t x = s.vs_X; x < s.vs_X + s.vs_Width && x < picture.width(); x++) {
    int ink = 0;
    for (int32_t y = s.vs_Y; y <= s.vs_Y + s.vs_Height && y < picture.height(); y++)
      ink += picture.pixel(x, y) == qRgb(0, 0, 0) || picture.pixel(x, y) == qRgb(255, 255, 255);
    columns += ink > 6;
  }
  return columns;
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

// Every road that shows a new project's window before its data is in: the
// window shows the data once the command is done, the same picture a refresh
// draws, not the flat line of the empty project it was first drawn with. The
// windows made minimised are looked at as a user restores them.
TEST_F(RedrawDriveTest, EveryNewProjectsWindowShowsItsDataOnceMade) {
  constexpr int32_t kFrames = 60000;
  const std::string work = program->Home().Work();
  // Channels that do not cancel out in a mono mix.
  const std::string wave = WriteStereoWave16(work + "source.wav", kFrames, [](int32_t i) {
    const auto v = static_cast<int16_t>(12000 * std::sin(i * 0.003));
    return std::pair{v, static_cast<int16_t>(v / 2)};
  });
  ASSERT_FALSE(wave.empty());
  ProjektInfo* source = OpenProjektByName(wave, 0, 1);
  ASSERT_NE(source, nullptr);
  // A user's answer to a choice dialog: the enabled radio buttons of these texts.
  auto choose = [](const char* dialog, std::vector<QString> texts) {
    return [dialog, texts](QDialog* d) {
      if (d->objectName() != dialog) return false;
      for (QRadioButton* r : d->findChildren<QRadioButton*>())
        if (r->isEnabled() && texts.end() != std::find(texts.begin(), texts.end(), r->text())) r->setChecked(true);
      d->accept();
      return true;
    };
  };
  struct Row {
    const char* road;
    std::function<ProjektInfo*()> from;  // the window the command is given in
    int command;
    std::function<bool(QDialog*)> answer;
    std::vector<std::string> names;  // typed into the file dialogs
    bool keep = false;               // what it made stays open for a later row
  };
  // Normalize File's dialog: 50 %, Preview (pressed again, it stops playing
  // the preview), and closed without a change.
  auto preview = [](QDialog* d) {
    if (d->objectName() != "105") return false;
    if (d->property("answered").toBool()) return true;
    d->setProperty("answered", true);
    QTimer::singleShot(0, d, [d] {
      d->findChild<QPushButton*>("125")->click();  // 50 %
      d->findChild<QPushButton*>("3")->click();    // Preview
      d->findChild<QPushButton*>("3")->click();
      d->reject();
    });
    return true;
  };
  auto named = [](const std::string& name) { return [name] { return Named(name); }; };
  const std::function<ProjektInfo*()> theSource = [source] { return source; };
  const Row rows[] = {
      {"Edit > Convert Bitresolution > To 24 Bit", theSource, 33263, nullptr, {}},
      {"Special > Change Bit Resolution... to 8 bits", theSource, 32914, choose("choiceDialog125", {"8"}), {}},
      {"File > Save in Format... 1 Stereo-Sample, HD", theSource, 32984,
       choose("choiceDialog147", {"1 Stereo-Sample", "HD"}), {work + "stereo.HDP"}},
      {"File > Save in Format... L & R, RAM", theSource, 32984,
       choose("choiceDialog147", {"L & R (2 Mono-Samples)", "RAM"}), {work + "pair.RAP"}, true},
      {"File > Save in Format... 1 Mono-Sample, HD", theSource, 32984,
       choose("choiceDialog147", {"1 Mono-Sample", "HD"}), {work + "mono.HDP"}},
      {"Project > Unlink of an L & R project", named("pair"), 32912, nullptr, {}},
      {"File > Save As... of an HD project", theSource, 57604, nullptr, {work + "saved.HDP"}},
      {"Edit > Copy as... of a range", theSource, 33077, nullptr, {work + "part.HDP"}},
      {"Effects > Get Noise Sample", theSource, 33234, nullptr, {}},
      {"the Preview of Effects > Normalize > Normalize File", theSource, 32873, preview, {}},
      {"Edit > Cut, its clip and undo backup", theSource, 57635, nullptr, {}},
  };
  TheSettings.UndoFlags |= UNDO_HD | UNDO_RAM;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.road);
    ProjektInfo* from = row.from();
    ASSERT_NE(from, nullptr);
    from->pi_RangeInfo.ri_Left = kFrames / 6;
    from->pi_RangeInfo.ri_Right = kFrames / 2;
    frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(from));
    QApplication::processEvents();
    std::vector<CTevMDIChildWnd*> before = frame->ProjektWindows();
    User user;
    user.answer = row.answer;
    user.names = {row.names.begin(), row.names.end()};
    ASSERT_TRUE(frame->ExecuteCommand(row.command));
    QApplication::processEvents();
    EXPECT_TRUE(user.unexpected.empty()) << ::testing::PrintToString(user.unexpected);
    std::vector<ProjektInfo*> made;
    for (CTevMDIChildWnd* w : frame->ProjektWindows())
      if (std::find(before.begin(), before.end(), w) == before.end()) made.push_back(w->Doc()->Projekt());
    ASSERT_FALSE(made.empty()) << ::testing::PrintToString(user.seen);
    for (ProjektInfo* q : made) {
      SCOPED_TRACE(q->pi_Name);
      CTevMDIChildWnd* w = CMainFrame::WindowOf(q);
      if (w->isMinimized()) w->showNormal();
      frame->MdiArea()->setActiveSubWindow(w);
      QApplication::processEvents();
      ViewCanvas* c = CanvasOf(q);
      ASSERT_NE(c, nullptr);
      const QImage shown = c->Image().copy();
      EXPECT_EQ(RedInk(shown), 0);
      const ViewSection& section = GetTrack(q, 0)->si_Sections[0];
      EXPECT_GT(WaveColumns(shown, section), section.vs_Width / 2) << "a flat line";
      if (!frame->ExecuteCommand(32934)) RedrawProjekt(q);  // View > Graphic Refresh
      QApplication::processEvents();
      EXPECT_TRUE(c->Image() == shown) << "the first picture is not the data's";
    }
    // The next row's copy may take the same name.
    if (!row.keep)
      for (ProjektInfo* q : made) {
        q->pi_Changes = 0;
        CMainFrame::WindowOf(q)->close();
      }
    QApplication::processEvents();
  }
}

}  // namespace
