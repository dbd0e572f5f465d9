// The program's windows as a user first meets them, on a screen of 1280 by
// 800 pixels: a reopened project draws its content at once, windows open and
// stay inside the screen, a maximised window stays maximised, and the texts
// of the windows fit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>
#include <climits>
#include <QMdiArea>
#include <QScreen>
#include <QGuiApplication>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/base/pools.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "engine/record/record_ui_state.h"
#include "model/project/corestate.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/projfile/projfile.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "platform/profile/profile.h"
#include "shell/app.h"
#include "shell/tev4doc.h"
#include "shell/ui/about_dialog.h"
#include "shell/ui/app.h"
#include "shell/ui/msg_dialogs.h"
#include "shell/ui/small_dialog.h"
#include "shell/ui/toolbar_icons.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "view/ui/draw/draw.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"
#include "tests/support/projekt_builder.h"
#include "tests/support/scripted_ui.h"

namespace {

namespace fs = std::filesystem;

class WindowDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::make_unique<ProgramHome>("window_drive");
    work = home->Work();
    StartProgramRun();
    fs::create_directories(fs::path(ProgramProfilePath()).parent_path());
    WritePrivateProfileString("Factors", "Flags",
                              std::to_string(FLAGS_DEFAULT & ~FLAGS_START_VIP_RECORD),
                              ProgramProfilePath());
  }

  void TearDown() override {
    if (app) {
      for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) w->Doc()->Projekt()->pi_Changes = 0;
      app->Frame()->close();
      app->ExitInstance();
      app.reset();
    }
    EndProgramRun();
    home.reset();
  }

  void Start(const std::vector<std::string>& args = {"-e"}) {
    app = std::make_unique<CTev4App>();
    ASSERT_TRUE(app->InitInstance(args));
    QApplication::processEvents();
  }

  CMainFrame* Frame() const { return app->Frame(); }

  // A RAM project of two mono tracks holding a loud saw, and a VIP with one
  // object of it, written by a run of the core without windows.
  void WriteProjektFiles() {
    ScriptedUi headless;
    ASSERT_EQ(InitSampleBase(), 1);
    ProjektInfo* ram = ProjektBuilder("saw.RAP").Tracks(2).Length(44100).Folder(work).Make();
    ASSERT_NE(ram, nullptr);
    for (int t = 0; t < 2; ++t) {
      SampleInfo* s = GetTrack(ram, t);
      std::vector<int16_t> values(static_cast<size_t>(s->si_Length));
      for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int16_t>(static_cast<int>(i % 400) * 150 - 30000);
      VPointer* vp = CreateSamplePointer(s, 0, VP_WRITE, "TEST", __LINE__, 0);
      WriteSamples(vp, values.data(), s->si_Length);
      FreeSamplePointer(vp, "TEST", __LINE__);
    }
    ASSERT_EQ(SaveProjektFile(ram, work + "saw.RAP", 1), 1);
    ProjektInfo* vip = ProjektBuilder("song.VIP").Vip(1).Tracks(2).Length(88200).Folder(work).Make();
    ASSERT_NE(vip, nullptr);
    PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
    o->ple_Projekt = ram;
    o->ple_Sample = LockSample(GetTrack(ram, 0));
    o->ple_StartSample = 0;
    o->ple_EndSample = 44100;
    o->ple_Position = 22050;
    o->ple_EndPosition = 66150;
    InsertObjectSorted(o, GetTrack(vip, 0));
    ASSERT_EQ(SaveProjektFile(vip, work + "song.VIP", 1), 1);
    while (auto* obj = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list))
      DeleteObject(GetTrack(vip, 0), obj);
    DeleteAllProjekts();
    FreeSampleBase();
  }

  std::unique_ptr<ProgramHome> home;
  std::string work;
  std::unique_ptr<CTev4App> app;
  // Answers what comes up (nothing is to) while it lives.
  std::unique_ptr<User> user = std::make_unique<User>();
};

// What a window shows on its first paint is what it shows after its size
// changed and came back: the content read from the file, not the empty
// window the file's project was made in.
TEST_F(WindowDriveTest, AReopenedProjectDrawsItsContentOnItsFirstPaint) {
  ASSERT_NO_FATAL_FAILURE(WriteProjektFiles());
  for (const char* name : {"saw.RAP", "song.VIP"}) {
    SCOPED_TRACE(name);
    ASSERT_NO_FATAL_FAILURE(Start({work + name}));
    std::vector<CTevMDIChildWnd*> windows = Frame()->ProjektWindows();
    ASSERT_FALSE(windows.empty());
    for (CTevMDIChildWnd* w : windows) {
      if (w->isMinimized()) continue;  // a VIP's source opens as an icon
      SCOPED_TRACE(w->Doc()->Projekt()->pi_Name);
      const QImage first = w->View()->grab().toImage();
      const QSize size = w->size();
      w->resize(size + QSize(40, 30));
      QApplication::processEvents();
      w->resize(size);
      QApplication::processEvents();
      const QImage again = w->View()->grab().toImage();
      ASSERT_EQ(first.size(), again.size());
      EXPECT_TRUE(first == again);
    }
    for (CTevMDIChildWnd* w : Frame()->ProjektWindows()) w->Doc()->Projekt()->pi_Changes = 0;
    Frame()->close();
    app->ExitInstance();
    app.reset();
  }
}

// The whole window, title bar and edges included, inside what the screen
// offers.
void ExpectInsideTheScreen(const QWidget* w) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(area.contains(w->frameGeometry()))
      << w->frameGeometry().x() << "," << w->frameGeometry().y() << " " << w->frameGeometry().width() << "x"
      << w->frameGeometry().height();
}

// A first start centres the main window on the screen; the Transport
// window's place follows this screen, not a larger one.
TEST_F(WindowDriveTest, AFirstStartPlacesTheWindowsOnThisScreen) {
  ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1280, 800));
  ASSERT_NO_FATAL_FAILURE(Start());
  ExpectInsideTheScreen(Frame());
  const QPoint centre = Frame()->frameGeometry().center();
  EXPECT_LE(std::abs(centre.x() - 639), 4);
  EXPECT_LE(std::abs(centre.y() - 399), 4);
  EXPECT_EQ((std::vector<int>{TheSettings.TransportWindowLeft, TheSettings.TransportWindowTop,
                              TheSettings.TransportWindowRight, TheSettings.TransportWindowBottom}),
            (std::vector<int>{1030, 740, 1280, 800}));
}

// Places stored on a larger screen (or by hand) are moved and shrunk onto
// this one, the title bar first; a place that fits is kept as it was
// stored: the outer corner where it was, the inside as large as it was.
TEST_F(WindowDriveTest, AStoredPlaceOfTheMainWindowIsClampedToTheScreen) {
  const struct {
    int left, top, right, bottom;
    bool kept;
  } cases[] = {
      {100, 50, 900, 650, true},      // fits
      {1500, 900, 2300, 1500, false},  // off to the lower right
      {-400, -300, 400, 300, false},   // off to the upper left
      {0, 0, 1920, 1080, false},       // larger than the screen
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    const std::string profile = ProgramProfilePath();
    const std::pair<const char*, int> keys[] = {{"MainLeftEdge", c.left}, {"MainTopEdge", c.top},
                                                {"MainRightEdge", c.right}, {"MainBottomEdge", c.bottom},
                                                {"MainShowCmd", 1}};
    for (const auto& [key, value] : keys) WritePrivateProfileInt("Windows", key, value, profile);
    ASSERT_NO_FATAL_FAILURE(Start());
    ExpectInsideTheScreen(Frame());
    const QRect outer = Frame()->frameGeometry();
    if (c.kept) {
      EXPECT_EQ(outer.topLeft(), QPoint(c.left, c.top));
      EXPECT_EQ(Frame()->size(), QSize(c.right - c.left, c.bottom - c.top));
    } else {
      // Against the edge it ran past, as large as the screen lets it be.
      const QSize room(std::min(c.right - c.left, 1280 - (outer.width() - Frame()->width())),
                       std::min(c.bottom - c.top, 800 - (outer.height() - Frame()->height())));
      EXPECT_EQ(Frame()->size(), room);
      EXPECT_TRUE(outer.left() == 0 || outer.right() == 1279) << outer.left();
      EXPECT_TRUE(outer.top() == 0 || outer.bottom() == 799) << outer.top();
    }
    // Stored at the end as it is now, and found there at the next start.
    Frame()->close();
    app->ExitInstance();
    app.reset();
    EXPECT_EQ(GetPrivateProfileInt("Windows", "MainLeftEdge", -1, profile), outer.left());
    EXPECT_EQ(GetPrivateProfileInt("Windows", "MainTopEdge", -1, profile), outer.top());
  }
}

// A window the user maximised stays maximised, and in front, when a command
// opens a minimised window beside it (Cut's clip); the other windows stay
// where they were.
TEST_F(WindowDriveTest, AMaximisedWindowStaysMaximisedWhenAnIconOpensBesideIt) {
  ASSERT_NO_FATAL_FAILURE(WriteProjektFiles());
  ASSERT_NO_FATAL_FAILURE(Start({work + "song.VIP"}));  // and its source saw.RAP
  ASSERT_EQ(Frame()->ProjektWindows().size(), 2u);
  CTevMDIChildWnd* vip = nullptr;
  CTevMDIChildWnd* ram = nullptr;
  for (CTevMDIChildWnd* w : Frame()->ProjektWindows())
    (w->Doc()->Projekt()->pi_Kind == PROJEKT_VIRTUAL ? vip : ram) = w;
  ASSERT_TRUE(vip && ram);
  // The VIP's window takes its maximise button.
  vip->showMaximized();
  QApplication::processEvents();
  EXPECT_TRUE(vip->isMaximized());
  vip->showNormal();
  QApplication::processEvents();
  const QRect vipPlace = vip->geometry();

  ram->mdiArea()->setActiveSubWindow(ram);
  ram->showMaximized();
  QApplication::processEvents();
  ASSERT_TRUE(ram->isMaximized());
  // What Cut, Build Physical Loop and Get Noise Sample do to the windows:
  // their project opens as an icon.
  ProjektInfo* clip = ProjektBuilder("Clip").Tracks(1).Length(100).Folder(work).Minimised().Make();
  ASSERT_NE(clip, nullptr);
  QApplication::processEvents();
  ASSERT_TRUE(CMainFrame::WindowOf(clip)->isMinimized());
  EXPECT_TRUE(ram->isMaximized());
  EXPECT_EQ(Frame()->ActiveChild(), ram);
  ram->showNormal();
  QApplication::processEvents();
  EXPECT_EQ(vip->geometry(), vipPlace);
  const QRect workArea(QPoint(0, 0), vip->mdiArea()->viewport()->size());
  for (CTevMDIChildWnd* w : Frame()->ProjektWindows())
    if (!w->isMinimized()) { EXPECT_TRUE(workArea.contains(w->geometry())) << w->Doc()->Projekt()->pi_Name; }
  // A place a session stored on a larger screen is moved into the work area,
  // its title bar to be grabbed.
  WindowPlacement far{};
  far.left = 3000;
  far.top = 2000;
  far.right = 3480;
  far.bottom = 2260;
  far.showCmd = 1;
  ASSERT_TRUE(Ui().SetWindowPlacement(vip->Doc()->Projekt(), far));
  EXPECT_TRUE(workArea.contains(vip->geometry().topLeft() + QPoint(50, 20))) << vip->x() << "," << vip->y();
  EXPECT_EQ(vip->size(), QSize(480, 260));
}

// Texts a first look meets, whole: the About box's name in its logo, the
// title of a message box with a short text and of a question, the words of
// the VIP's "Multi Card Mode" button; Edit Keyboard Shortcuts fits the
// screen; every project window carries the program's icon.
// The dialogs a user opens lie wholly on this screen, wherever their own
// rules put them: the record dialog where OK left it on a larger screen, the
// new VIP's, DSP 4's and Save As's over a project of this one.
TEST_F(WindowDriveTest, DialogsOpenWhollyOnTheScreen) {
  ASSERT_NO_FATAL_FAILURE(WriteProjektFiles());
  ASSERT_NO_FATAL_FAILURE(Start({work + "saw.RAP"}));
  ASSERT_EQ(Frame()->ProjektWindows().size(), 1u);
  ProjektInfo* p = Frame()->ProjektWindows().front()->Doc()->Projekt();
  user.reset();
  TheRecordUiState.dialogPlaced = 1;  // OK left it there on a screen of 1920 by 1080
  TheRecordUiState.dialogLeft = 1500;
  TheRecordUiState.dialogTop = 900;
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const struct {
    int command;
    const char* what;
  } cases[] = {{32903, "File > Record..."},
               {32907, "File > New Multitrack Project (VIP)..."},
               {1559, "Tools > DSP > Timestretching (DSP 4)"},
               {57604, "File > Save Project As..."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
    QApplication::processEvents();
    p->pi_RangeInfo.ri_Left = 0;
    p->pi_RangeInfo.ri_Right = p->pi_Size;
    QRect shown;
    std::string title;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!d || !d->isVisible()) return;
      shown = d->frameGeometry();
      title = d->windowTitle().toStdString();
      d->reject();
    });
    AnswersWhileRunning(&look);
    look.start(5);
    Frame()->ExecuteCommand(c.command);
    look.stop();
    ASSERT_TRUE(shown.isValid()) << "no dialog";
    EXPECT_TRUE(area.contains(shown)) << title << ": " << shown.x() << "," << shown.y() << " " << shown.width()
                                      << "x" << shown.height();
  }
}

TEST_F(WindowDriveTest, TheTextsOfTheWindowsFit) {
  ASSERT_NO_FATAL_FAILURE(WriteProjektFiles());
  ASSERT_NO_FATAL_FAILURE(Start({work + "song.VIP"}));

  EXPECT_LE(QFontMetrics(LogoButton::TitleFont()).horizontalAdvance("Tessaroven"), LogoButton::TitleRect().width());
  EXPECT_TRUE(QRect(0, 0, LogoButton::kWidth, LogoButton::kHeight).contains(LogoButton::TitleRect()));

  // A message box and a question, each with a short text, looked at here.
  user.reset();
  std::vector<int> shortBy;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box || !box->isVisible()) return;
    shortBy.push_back(TitleRoom(box) - box->width());
    if (auto* message = qobject_cast<QMessageBox*>(box)) QTest::mouseClick(message->buttons().front(), Qt::LeftButton);
    else qobject_cast<QDialog*>(box)->done(2);
  });
  AnswersWhileRunning(&look);
  look.start(5);
  MessageBoxText("Done!");
  AskQuestion("Go?", 1, 2);
  look.stop();
  ASSERT_EQ(shortBy.size(), 2u);
  EXPECT_LE(shortBy[0], 0) << "the message box";
  EXPECT_LE(shortBy[1], 0) << "the question";

  // The multi-card button's words inside it, nothing of them cut.
  ProjektInfo* vip = FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list);
  ASSERT_NE(vip, nullptr);
  CMainFrame::WindowOf(vip)->View()->grab();
  const HeaderButton& b = vip->pi_MultiCardButton;
  ASSERT_GT(b.hb_Width, 0);
  const QImage& canvas = CanvasOf(vip)->Image();
  int left = INT_MAX, right = -1;
  for (int y = b.hb_Y + 2; y < b.hb_Y + b.hb_Height - 1; ++y)
    for (int x = b.hb_X + 2; x < b.hb_X + b.hb_Width - 1; ++x)
      if (qGray(canvas.pixel(x, y)) < 60) left = std::min(left, x), right = std::max(right, x);
  ASSERT_GE(right - left, 40) << "no words drawn";
  // Words cut by the button's edge reach it; whole ones leave room.
  EXPECT_GT(left, b.hb_X + 2);
  EXPECT_LT(right, b.hb_X + b.hb_Width - 2);

  // Edit Keyboard Shortcuts, on this screen.
  QRect shortcuts;
  SetModalScript([&](QDialog& d) { shortcuts = d.frameGeometry(); });
  ASSERT_TRUE(Frame()->ExecuteCommand(33311));
  SetModalScript(nullptr);
  ASSERT_TRUE(shortcuts.isValid());
  EXPECT_LE(shortcuts.width(), 1280);
  EXPECT_LE(shortcuts.height(), 800);

  const QImage programIcon = ProgramIcon().pixmap(16).toImage();
  ASSERT_FALSE(programIcon.isNull());
  for (CTevMDIChildWnd* w : Frame()->ProjektWindows()) {
    if (w->Doc()->Projekt()->pi_Kind == PROJEKT_VIRTUAL) continue;  // a VIP's shows New VIP's picture
    EXPECT_EQ(w->windowIcon().pixmap(16).toImage(), programIcon) << w->Doc()->Projekt()->pi_Name;
  }
  EXPECT_EQ(QApplication::windowIcon().pixmap(16).toImage(), programIcon);
}

}  // namespace
