// Keyboard shortcuts as a user changes them in the real program: File >
// Preferences > Edit Keyboard Shortcuts... on the real main window, a key
// typed into the key entry and assigned (a used key asks first), the table
// saved to a shortcut file, the defaults restored, the file loaded again, the
// list of assignments, and the new key used in a project window; the profile
// keeps the table for the next start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "platform/profile/profile.h"
#include "platform/sys/folders.h"
#include "shell/app.h"
#include "shell/tev4doc.h"
#include "shell/shortcuts.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "shell/ui/shortcuts_dialog.h"
#include "tests/shell/ui/drive_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEditShortcuts = 33311, kSaveAs = 57604;

class ShortcutsDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::make_unique<ProgramHome>("shortcuts_drive");
    StartProgramRun();
    fs::create_directories(fs::path(ProgramProfilePath()).parent_path());
    WritePrivateProfileString("Factors", "Flags",
                              std::to_string(FLAGS_DEFAULT & ~FLAGS_START_VIP_RECORD),
                              ProgramProfilePath());
  }
  void TearDown() override {
    SetModalScript(nullptr);
    Stop();
    EndProgramRun();
    home.reset();
  }
  void Start() {
    app = std::make_unique<CTev4App>();
    ASSERT_TRUE(app->InitInstance({"-e"}));
  }
  void Stop() {
    if (!app) return;
    for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) w->Doc()->Projekt()->pi_Changes = 0;
    app->Frame()->close();
    app->ExitInstance();
    app.reset();
  }
  ProjektInfo* OpenWave() {
    const std::string wave = WriteStereoWave16(home->Work() + "take.wav", 20000, [](int32_t i) {
      return std::pair{static_cast<int16_t>(i % 3000), static_cast<int16_t>(-(i % 3000))};
    });
    return OpenDocumentFile(wave);
  }
  // The text of the menu item with the id as it reads (its letter's mark
  // left out), empty when the menu shown has none.
  QString MenuText(int id) const {
    std::function<QString(QMenu*)> find = [&](QMenu* m) -> QString {
      for (QAction* a : m->actions()) {
        if (a->menu()) {
          if (QString t = find(a->menu()); !t.isEmpty()) return t;
        } else if (a->data().isValid() && a->data().toInt() == id) {
          return a->text().remove('&');
        }
      }
      return {};
    };
    for (QAction* top : app->Frame()->menuBar()->actions())
      if (top->menu())
        if (QString t = find(top->menu()); !t.isEmpty()) return t;
    return {};
  }
  static void Select(CShortcutsDlg& d, int id) {
    for (int row = 0; row < d.Commands()->count(); ++row)
      if (d.Commands()->item(row)->data(Qt::UserRole).toInt() == id) {
        d.Commands()->setCurrentRow(row);
        return;
      }
    ADD_FAILURE() << "no line for " << id;
  }
  static QStringList Keys(CShortcutsDlg& d) {
    QStringList keys;
    for (int row = 0; row < d.Keys()->count(); ++row) keys << d.Keys()->item(row)->text();
    return keys;
  }

  // The key of the default table's Ctrl+Shift+S entry.
  static std::string ReplacedKey() {
    const auto& table = DefaultAccelerators();
    for (size_t i = 0; i < table.size(); ++i)
      if (table[i].cmd == 33038) {
        char key[32];
        std::snprintf(key, sizeof key, "Acc%03zu", i);
        return key;
      }
    return {};
  }

  std::unique_ptr<ProgramHome> home;
  std::unique_ptr<CTev4App> app;
  User user;
};

TEST_F(ShortcutsDriveTest, AKeyAssignedSavedAndLoadedAgainRunsItsCommand) {
  Start();
  ProjektInfo* p = OpenWave();
  ASSERT_NE(p, nullptr);
  CMainFrame* frame = app->Frame();
  EXPECT_EQ(MenuText(kSaveAs), "Save Project as...\tShft+S");
  EXPECT_EQ(MenuText(57603), "Save Project\tS, Ctrl+S");

  const std::string file = DataDirectory() + "mine.ssc";
  std::string listed;
  user.presses = {"Cancel", "Replace"};
  user.names = {"mine", "mine.ssc"};
  SetModalScript([&](QDialog& dialog) {
    if (auto* list = dynamic_cast<CShortcutListDlg*>(&dialog)) {
      listed = list->Text();
      list->Press(3);  // Copy
      list->Press(1);
      return;
    }
    auto* d = dynamic_cast<CShortcutsDlg*>(&dialog);
    ASSERT_NE(d, nullptr);
    Select(*d, kSaveAs);
    EXPECT_EQ(Keys(*d), QStringList{"Shft+S"});

    // Ctrl+T belongs to Trim Objects: asked, and kept on Cancel.
    QTest::keyClick(d->HotKey(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(d->HotKey()->text(), "Ctrl+T");
    d->Press(3);
    ASSERT_EQ(user.questions.size(), 1u);
    EXPECT_NE(user.questions[0].find("'Object -> Trim Objects'"), std::string::npos) << user.questions[0];
    EXPECT_EQ(FindAccelerator(frame->Accelerators(), FVIRTKEY | FCONTROL, 'T'), 33235);

    // Ctrl+Shift+S replaces its old command's entry.
    QTest::keyClick(d->HotKey(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    d->Press(3);
    ASSERT_EQ(user.questions.size(), 2u);
    EXPECT_EQ(Keys(*d), (QStringList{"Shft+S", "Ctrl+Shft+S"}));
    EXPECT_EQ(frame->Accelerators().size(), DefaultAccelerators().size());

    d->Press(6);  // Save Shortcuts...
    ASSERT_TRUE(fs::exists(file));
    d->Press(4);  // Restore default: the old command has its key again
    EXPECT_EQ(FindAccelerator(frame->Accelerators(), FVIRTKEY | FCONTROL | FSHIFT, 'S'), 33038);
    // ... while the lists and the profile stay as they were.
    EXPECT_EQ(Keys(*d), (QStringList{"Shft+S", "Ctrl+Shft+S"}));
    EXPECT_EQ(GetPrivateProfileString("Accelerators", ReplacedKey(), "", ProgramProfilePath()),
              "f 53 e104");
    d->Press(5);  // Load Shortcuts...
    EXPECT_EQ(FindAccelerator(frame->Accelerators(), FVIRTKEY | FCONTROL | FSHIFT, 'S'), kSaveAs);
    d->Press(8);  // Show Shortcut list...
    d->Press(1);
  });
  ASSERT_TRUE(frame->ExecuteCommand(kEditShortcuts));
  SetModalScript(nullptr);
  EXPECT_TRUE(user.unexpected.empty());
  ASSERT_EQ(user.dialogs.size(), 2u);
  EXPECT_EQ(user.dialogs[0].title, "Name for Shortcut file...");
  EXPECT_EQ(user.dialogs[0].folder + "/", DataDirectory());

  // The file holds the changed entry as the Replace left it.
  EXPECT_EQ(GetPrivateProfileString("Accelerators", "AccelNumbers", "", file), "149");
  EXPECT_EQ(GetPrivateProfileString("Accelerators", ReplacedKey(), "", file), "f 53 e104");
  EXPECT_NE(listed.find("\tSave Project as...\r\n\t\t\tShft+S\r\n\t\t\tCtrl+Shft+S\r\n"),
            std::string::npos);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), listed);
  EXPECT_EQ(MenuText(kSaveAs), "Save Project as...\tShft+S, Ctrl+Shft+S");

  // The key now saves under a new name from the project window.
  user.names = {"copy"};
  QWidget* view = CMainFrame::WindowOf(p)->View();
  view->setFocus();
  QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(user.dialogs.size(), 3u);
  EXPECT_EQ(user.dialogs[2].title, "Project save as...");
  EXPECT_TRUE(fs::exists(home->Work() + "copy.HDP"));

  // The next start reads the table the editor left in the profile.
  Stop();
  Start();
  EXPECT_EQ(FindAccelerator(app->Frame()->Accelerators(), FVIRTKEY | FCONTROL | FSHIFT, 'S'), kSaveAs);
}

TEST_F(ShortcutsDriveTest, DeletingAndEmptyKeysKeepTheProgramUsable) {
  Start();
  ASSERT_NE(OpenWave(), nullptr);
  CMainFrame* frame = app->Frame();
  SetModalScript([&](QDialog& dialog) {
    auto* d = dynamic_cast<CShortcutsDlg*>(&dialog);
    ASSERT_NE(d, nullptr);
    // Nothing marked, then a submenu line: both are told, nothing changes.
    d->Commands()->setCurrentRow(-1);
    d->Press(3);
    Select(*d, -1);
    EXPECT_EQ(d->Ctl<QLineEdit>(101)->text(), "Popup");
    d->Press(7);
    // An empty key entry assigns key 0 as a virtual key.
    Select(*d, 57603);
    d->Press(3);
    EXPECT_EQ(frame->Accelerators().back().flags, 3);
    EXPECT_EQ(frame->Accelerators().back().key, 0);
    EXPECT_EQ(frame->Accelerators().back().cmd, 57603);
    EXPECT_EQ(Keys(*d), (QStringList{"S", "Ctrl+S", "Unknown"}));
    // The second of Save's keys goes; the profile follows.
    d->Keys()->setCurrentRow(1);
    d->Press(7);
    EXPECT_EQ(Keys(*d), (QStringList{"S", "Unknown"}));
    EXPECT_EQ(FindAccelerator(frame->Accelerators(), FVIRTKEY | FCONTROL, 'S'), 0);
    // The line marked names a shortcut the live table no longer has: nothing goes.
    d->Keys()->setCurrentRow(1);
    std::vector<AccelEntry> fewer = frame->Accelerators();
    fewer.pop_back();  // the empty key's entry
    ASSERT_TRUE(InstallAcceleratorTable(fewer));
    d->Press(7);
    EXPECT_EQ(frame->Accelerators().size(), fewer.size());
    EXPECT_EQ(Keys(*d), QStringList{"S"});
    // The key entry takes Tab and Escape as keys; the dialog stays open.
    QTest::keyClick(d->HotKey(), Qt::Key_Tab);
    EXPECT_EQ(d->HotKey()->text(), "Tab");
    EXPECT_EQ(d->HotKey()->Key(), vk::Tab);
    QTest::keyClick(d->HotKey(), Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(d->HotKey()->text(), "Shft+Escape");
    EXPECT_TRUE(d->isVisible());
    d->Press(1);
  });
  ASSERT_TRUE(frame->ExecuteCommand(kEditShortcuts));
  EXPECT_EQ(user.messages, (std::vector<std::string>{
                               "There is no item for this shortcut marked!",
                               "The marked item is a popup menu and cannot be assigned to a shortcut."}));
  EXPECT_EQ(GetPrivateProfileInt("Accelerators", "AccelNumbers", 0, ProgramProfilePath()), 148);
  EXPECT_EQ(MenuText(57603), "Save Project\tS");
  // An empty table is never installed.
  EXPECT_FALSE(InstallAcceleratorTable({}));
  EXPECT_EQ(frame->Accelerators().size(), 148u);
}

// The Qt key of a table entry's virtual key, keypad keys marked as such.
std::pair<Qt::Key, Qt::KeyboardModifiers> QtKeyOf(const AccelEntry& e) {
  Qt::KeyboardModifiers m;
  if (e.flags & FSHIFT) m |= Qt::ShiftModifier;
  if (e.flags & FCONTROL) m |= Qt::ControlModifier;
  if (e.flags & FALT) m |= Qt::AltModifier;
  const uint16_t k = e.key;
  if (k >= '0' && k <= '9') return {Qt::Key(Qt::Key_0 + (k - '0')), m};
  if (k >= 'A' && k <= 'Z') return {Qt::Key(Qt::Key_A + (k - 'A')), m};
  if (k >= vk::F1 && k < vk::F1 + 12) return {Qt::Key(Qt::Key_F1 + (k - vk::F1)), m};
  switch (k) {
    case vk::Back: return {Qt::Key_Backspace, m};
    case vk::Tab: return {(e.flags & FSHIFT) ? Qt::Key_Backtab : Qt::Key_Tab, m};
    case vk::Clear: return {Qt::Key_Clear, m};
    case vk::Return: return {Qt::Key_Return, m};
    case vk::Pause: return {Qt::Key_Pause, m};
    case vk::Space: return {Qt::Key_Space, m};
    case vk::Prior: return {Qt::Key_PageUp, m};
    case vk::Next: return {Qt::Key_PageDown, m};
    case vk::End: return {Qt::Key_End, m};
    case vk::Home: return {Qt::Key_Home, m};
    case vk::Left: return {Qt::Key_Left, m};
    case vk::Up: return {Qt::Key_Up, m};
    case vk::Right: return {Qt::Key_Right, m};
    case vk::Down: return {Qt::Key_Down, m};
    case vk::Insert: return {Qt::Key_Insert, m};
    case vk::Delete: return {Qt::Key_Delete, m};
    case vk::Multiply: return {Qt::Key_Asterisk, m | Qt::KeypadModifier};
    case vk::Add: return {Qt::Key_Plus, m | Qt::KeypadModifier};
    case vk::Subtract: return {Qt::Key_Minus, m | Qt::KeypadModifier};
    case vk::Decimal: return {Qt::Key_Period, m | Qt::KeypadModifier};
    case vk::Divide: return {Qt::Key_Slash, m | Qt::KeypadModifier};
    default: return {Qt::Key_unknown, m};
  }
}

// Every key of the default table, typed into a project window, reaches the
// command its entry names (each entry pointed at a probe command of its own,
// so nothing but the routing runs); Tab moves no focus, and Ctrl+Tab, taken
// by the window area otherwise, reaches its command once it is assigned.
TEST_F(ShortcutsDriveTest, EveryDefaultKeyReachesItsCommandFromAProjectWindow) {
  Start();
  ProjektInfo* p = OpenWave();
  ASSERT_NE(p, nullptr);
  CMainFrame* frame = app->Frame();
  constexpr int kProbe = 40000;
  std::vector<AccelEntry> probes = DefaultAccelerators();
  for (size_t i = 0; i < probes.size(); ++i) probes[i].cmd = static_cast<uint16_t>(kProbe + i);
  probes.push_back({FVIRTKEY | FNOINVERT | FCONTROL, vk::Tab, static_cast<uint16_t>(kProbe + 500)});
  std::vector<int> reached;
  frame->Commands().OnRange(kProbe, kProbe + 500, [&reached](int id) { reached.push_back(id); });
  ASSERT_TRUE(InstallAcceleratorTable(probes));

  QWidget* view = CMainFrame::WindowOf(p)->View();
  view->setFocus();
  QApplication::processEvents();
  int shadowed = 0;
  for (size_t i = 0; i < DefaultAccelerators().size(); ++i) {
    const AccelEntry& e = DefaultAccelerators()[i];
    SCOPED_TRACE(ShortcutText(e));
    // A key bound twice reaches its first entry only.
    if (FindAccelerator(probes, e.flags, e.key) != kProbe + static_cast<int>(i)) {
      ++shadowed;
      continue;
    }
    reached.clear();
    if (!(e.flags & FVIRTKEY)) {
      QTest::keyClick(view, static_cast<char>(e.key));
    } else {
      const auto [key, modifiers] = QtKeyOf(e);
      ASSERT_NE(key, Qt::Key_unknown);
      QTest::keyClick(view, key, modifiers);
    }
    EXPECT_EQ(reached, std::vector<int>{kProbe + static_cast<int>(i)});
    EXPECT_EQ(QApplication::focusWidget(), view);
  }
  EXPECT_EQ(shadowed, 1);  // the second Return

  reached.clear();
  QTest::keyClick(view, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(reached, std::vector<int>{kProbe + 500});
}

}  // namespace
