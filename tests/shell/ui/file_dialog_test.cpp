// The program's file dialogs take what the user types into the name box: a
// full path to another folder, a name in the folder shown, a folder to go
// into. Typed the way that went wrong: key by key while the name box does not
// hold the focus (the completion list had it), which leaves the rows the
// intermediate paths selected in the dialog's list.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "shell/ui/qt_services.h"
#include "tests/shell/ui/ui_fixture.h"
#include "tests/support/modal_guard.h"

namespace {

namespace fs = std::filesystem;

enum class Kind { Open, OpenAnyName, Save, Folder };

class FileDialogTest : public ShellUiTest {
 public:
  void SetUp() override {
    ShellUiTest::SetUp();
    start = tempDir + "/start";
    other = tempDir + "/other";
    fs::create_directories(start);
    fs::create_directories(other + "/inner");
    std::ofstream(start + "/here.mix") << "x";
    std::ofstream(other + "/desk.mix") << "x";
  }

  // Types each text in turn into the dialog's name box and presses its OK
  // button; what the dialog gave back, and after how many texts it closed.
  std::optional<std::string> Run(Kind kind, std::deque<std::string> typed, int* closedAfter) {
    int presses = 0;
    bool pressing = false;
    const ModalAnswerer answering;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      // A save dialog asks before it overwrites: yes.
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click() : box->buttons().front()->click();
        return;
      }
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || pressing) return;
      if (typed.empty()) {
        dialog->reject();
        return;
      }
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      auto* list = dialog->findChild<QListView*>("listView");
      auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
      ASSERT_TRUE(name && list && buttons);
      QAbstractButton* ok = nullptr;
      for (QAbstractButton* b : buttons->buttons())
        if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) ok = b;
      ASSERT_NE(ok, nullptr);
      // Folders are typed as usual; a file's path while the list holds the focus.
      if (dialog->fileMode() == QFileDialog::Directory) {
        QApplication::setActiveWindow(dialog);
        name->setFocus();
      } else
        list->setFocus();
      name->clear();
      QTest::keyClicks(name, QString::fromStdString(typed.front()));
      typed.pop_front();
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
      ++presses;
      // Pressed from a turn of its own: a question it raises is answered
      // by this timer.
      pressing = true;
      QTimer::singleShot(0, ok, [ok, &pressing] {
        ok->click();
        pressing = false;
      });
    });
    timer.start(5);
    QtUiServices services(nullptr);
    std::optional<std::string> chosen;
    if (kind == Kind::Folder) {
      chosen = services.ChooseDirectory("Folder", start);
    } else {
      FileDialogRequest r;
      r.title = "File";
      r.initialPath = start + "/";
      r.filter = "Setups (*.mix)|*.mix|All files (*.*)|*.*";
      r.save = kind == Kind::Save;
      r.fileMustExist = kind == Kind::Open;
      r.acceptLabel = "OK";
      if (auto got = services.ChooseFile(r)) chosen = got->path;
    }
    *closedAfter = chosen ? presses : 0;
    return chosen;
  }

  std::string start, other;
};

TEST_F(FileDialogTest, WhatIsTypedIsWhatOkTakesInEveryKindOfDialog) {
  struct Case {
    const char* what;
    std::vector<Kind> kinds;
    std::function<std::deque<std::string>(const FileDialogTest&)> typed;
    std::function<std::string(const FileDialogTest&)> expected;
    int presses;
  };
  const std::vector<Case> cases = {
      {"a full path to a file in another folder", {Kind::Open, Kind::OpenAnyName, Kind::Save},
       [](const FileDialogTest& t) { return std::deque<std::string>{t.other + "/desk.mix"}; },
       [](const FileDialogTest& t) { return t.other + "/desk.mix"; }, 1},
      {"a name in the folder shown", {Kind::Open, Kind::OpenAnyName, Kind::Save},
       [](const FileDialogTest&) { return std::deque<std::string>{"here.mix"}; },
       [](const FileDialogTest& t) { return t.start + "/here.mix"; }, 1},
      {"a new name in another folder", {Kind::OpenAnyName, Kind::Save},
       [](const FileDialogTest& t) { return std::deque<std::string>{t.other + "/new.mix"}; },
       [](const FileDialogTest& t) { return t.other + "/new.mix"; }, 1},
      {"a folder, then a name from there", {Kind::Open, Kind::OpenAnyName, Kind::Save},
       [](const FileDialogTest& t) { return std::deque<std::string>{t.other + "/inner", "../desk.mix"}; },
       [](const FileDialogTest& t) { return t.other + "/desk.mix"; }, 2},
      {"a full path to a folder", {Kind::Folder},
       [](const FileDialogTest& t) { return std::deque<std::string>{t.other + "/inner"}; },
       [](const FileDialogTest& t) { return t.other + "/inner"; }, 1},
      {"a folder's name in the folder shown", {Kind::Folder},
       [](const FileDialogTest& t) {
         fs::create_directories(t.start + "/sub");
         return std::deque<std::string>{"sub"};
       },
       [](const FileDialogTest& t) { return t.start + "/sub"; }, 1},
  };
  const char* kindNames[] = {"open", "open any name", "save", "folder"};
  for (const Case& c : cases)
    for (Kind kind : c.kinds) {
      SCOPED_TRACE(std::string(c.what) + " in the " + kindNames[static_cast<int>(kind)] + " dialog");
      int closedAfter = 0;
      const auto chosen = Run(kind, c.typed(*this), &closedAfter);
      ASSERT_TRUE(chosen.has_value());
      EXPECT_EQ(fs::path(*chosen).lexically_normal(), fs::path(c.expected(*this)).lexically_normal());
      EXPECT_EQ(closedAfter, c.presses);
    }
}

}  // namespace
