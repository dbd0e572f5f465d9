// The real program on its real main window: File > Preferences > Undo
// Definitions... changes the undo settings through its dialog, File >
// Properties opens the project's information and comment, and the time
// display's font item waits for the time display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ui/transport_windows.h"
#include "model/base/settings.h"
#include "platform/profile/profile.h"
#include "model/project/projekt.h"
#include "shell/services/time_display.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "shell/ui/small_dialog.h"
#include "tests/shell/ui/drive_support.h"

namespace {

TEST(PreferencesDriveTest, UndoDefinitionsAndTheTimeDisplayFont) {
  auto home = std::make_unique<ProgramHome>("preferences");
  StartProgramRun();
  auto app = std::make_unique<CTev4App>();
  const auto recordDialog = CancelStartRecordDialog();
  ASSERT_TRUE(app->InitInstance({"-e"}));
  CMainFrame* frame = app->Frame();
  ASSERT_FALSE(frame->ProjektWindows().empty());

  ASSERT_TRUE(frame->QueryCommandState(32970).Enabled());
  const uint32_t before = TheSettings.UndoFlags;
  QString title;
  // The user at the dialog: the VIP switch, then OK.
  SetModalScript([&](QDialog& d) {
    title = d.windowTitle();
    if (auto* vip = d.findChild<QCheckBox*>(SmallDialog::IdName(175))) vip->click();
    if (auto* ok = d.findChild<QPushButton*>(SmallDialog::IdName(1))) ok->click();
  });
  frame->ExecuteCommand(32970);
  SetModalScript(nullptr);
  EXPECT_EQ(title, "Undo Options");
  EXPECT_EQ(TheSettings.UndoFlags ^ before, 0x1u) << "the VIP undo switch, and only it";

  // File > Properties: the project's information and its comment, each
  // closed with OK.
  std::vector<std::string> titles;
  SetModalScript([&](QDialog& d) {
    titles.push_back(d.windowTitle().toStdString());
    if (auto* ok = d.findChild<QPushButton*>(SmallDialog::IdName(1))) ok->click();
  });
  ASSERT_TRUE(frame->QueryCommandState(33019).Enabled());
  ASSERT_TRUE(frame->QueryCommandState(33000).Enabled());
  frame->ExecuteCommand(33019);
  frame->ExecuteCommand(33000);
  SetModalScript(nullptr);
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0], "Project Information");
  EXPECT_NE(titles[1].find("NEW.VIP"), std::string::npos) << titles[1];

  EXPECT_FALSE(frame->QueryCommandState(33141).Enabled()) << "no time display open";
  OpenTimeDisplay();
  EXPECT_TRUE(frame->QueryCommandState(33141).Enabled());

  for (CTevMDIChildWnd* w : frame->ProjektWindows()) w->Doc()->Projekt()->pi_Changes = 0;
  frame->close();
  app->ExitInstance();
  app.reset();
  EndProgramRun();
}

// File > Preferences > Colors > Oscilloscope Background...: the colour the
// user picks in the colour dialog is the oscillograph's background from its
// next paint on (at once in an open window), and the settings written at
// the end keep the last one chosen.
TEST(PreferencesDriveTest, TheOscilloscopeBackgroundIsChosenKeptAndPainted) {
  auto home = std::make_unique<ProgramHome>("osci_background");
  StartProgramRun();
  auto app = std::make_unique<CTev4App>();
  const auto recordDialog = CancelStartRecordDialog();
  ASSERT_TRUE(app->InitInstance({"-e"}));
  CMainFrame* frame = app->Frame();
  EXPECT_EQ(TheSettings.OsciBackColor, 0x000000u) << "black at first";

  ASSERT_TRUE(frame->QueryCommandState(32996).Enabled());
  bool answered = false;
  QColor inUse(0, 0, 0), chosen(0x40, 0x20, 0x10);
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QColorDialog*>(w); dialog && dialog->isVisible() && !answered) {
        answered = true;
        EXPECT_EQ(dialog->currentColor(), inUse);  // it starts at the colour in use
        dialog->setCurrentColor(chosen);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      }
  });
  AnswersWhileRunning(&user, [](const QWidget* w) { return qobject_cast<const QColorDialog*>(w) != nullptr; });
  user.start(10);
  ASSERT_TRUE(frame->ExecuteCommand(32996));
  user.stop();
  EXPECT_TRUE(answered);
  EXPECT_EQ(TheSettings.OsciBackColor, 0x102040u);

  ASSERT_TRUE(frame->ExecuteCommand(33275));  // Window > Osci / Correlation
  QWidget* osci = OscillographWindow();
  ASSERT_NE(osci, nullptr);
  osci->resize(400, 300);
  QApplication::processEvents();
  osci->grab();
  ASSERT_NE(OscillographPicture(), nullptr);
  const QImage picture = *OscillographPicture();
  int background = 0, black = 0;
  for (int y = 50; y < 290; ++y)
    for (int x = 10; x < 390; ++x) {
      background += picture.pixel(x, y) == qRgb(0x40, 0x20, 0x10);
      black += picture.pixel(x, y) == qRgb(0, 0, 0);
    }
  EXPECT_GT(background, 380 * 240 * 9 / 10);
  EXPECT_EQ(black, 0);

  // Chosen again while the window is open: it shows at once, with nothing
  // else that would repaint it.
  answered = false;
  inUse = chosen;
  chosen = QColor(0x10, 0x60, 0x30);
  user.start(10);
  ASSERT_TRUE(frame->ExecuteCommand(32996));
  user.stop();
  ASSERT_TRUE(answered);
  QApplication::processEvents();
  const QImage again = osci->grab().toImage();
  int fresh = 0, old = 0;
  for (int y = 50; y < 290; ++y)
    for (int x = 10; x < 390; ++x) {
      fresh += again.pixel(x, y) == qRgb(0x10, 0x60, 0x30);
      old += again.pixel(x, y) == qRgb(0x40, 0x20, 0x10);
    }
  EXPECT_GT(fresh, 380 * 240 * 9 / 10);
  EXPECT_EQ(old, 0);

  for (CTevMDIChildWnd* w : frame->ProjektWindows()) w->Doc()->Projekt()->pi_Changes = 0;
  frame->close();
  app->ExitInstance();
  app.reset();
  EndProgramRun();
  std::ifstream ini(ProgramProfilePath());
  std::stringstream text;
  text << ini.rdbuf();
  EXPECT_NE(text.str().find("OsciBackColor=3170320"), std::string::npos) << text.str();
}

}  // namespace
