/*
 * Checks the end codes, captions and button order of the modal message dialogs, first directly and
 * then through the questions of the core. A modal call blocks its caller, so each test queues its
 * click or key on a zero timer before the dialog opens, and the dialog's own event loop delivers
 * it. The code that comes back is then compared with the expected one. The last test reaches the
 * dialogs through a registered QtUiServices, which must stay registered while a question is asked.
 */
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

#include "platform/ui/messages.h"
#include "shell/ui/msg_dialogs.h"
#include "shell/ui/qt_services.h"
#include "tests/shell/ui/ui_fixture.h"
#include "tests/support/modal_guard.h"

namespace {

// Runs the dialog modally and acts on it once it shows.
template <typename Dialog>
int RunWith(Dialog& dlg, std::function<void(Dialog&)> act) {
  // Stays alive until the return, so it spans the whole of exec().
  const ModalAnswerer answering;
  // Capturing by reference is sound because exec() keeps this frame alive; with dlg as context the
  // call is dropped if the dialog is gone.
  QTimer::singleShot(0, &dlg, [&] { act(dlg); });
  return dlg.exec();
}

TEST(MsgDialogs, EndCodesOfTheThreeButtonDialog) {
  struct Case {
    const char* what;
    std::function<void(CMsgIgnoreDialog&)> act;
    int code;
  } cases[] = {
      {"OK", [](CMsgIgnoreDialog& d) { QTest::mouseClick(d.Button(1), Qt::LeftButton); }, 1},
      {"Ignore", [](CMsgIgnoreDialog& d) { QTest::mouseClick(d.Button(5), Qt::LeftButton); }, 5},
      {"Cancel", [](CMsgIgnoreDialog& d) { QTest::mouseClick(d.Button(2), Qt::LeftButton); }, 2},
      {"Escape", [](CMsgIgnoreDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 2},
      {"close", [](CMsgIgnoreDialog& d) { d.close(); }, 2},
      {"Enter", [](CMsgIgnoreDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }, 1},
  };
  for (const Case& c : cases) {
    // A fresh dialog for each case, so no result or focus carries over from the one before.
    CMsgIgnoreDialog dlg("Project\nX\nwas changed", "Save project", "Cancel", "Don't save");
    EXPECT_EQ(RunWith<CMsgIgnoreDialog>(dlg, c.act), c.code) << c.what;
    EXPECT_EQ(dlg.windowTitle(), "Tessaroven");
    // Captions follow the ids 1, 2, 5; on screen OK, Ignore, Cancel.
    EXPECT_EQ(dlg.Button(2)->text(), "Cancel");
    EXPECT_EQ(dlg.Button(5)->text(), "Don't save");
    EXPECT_LT(dlg.Button(1)->x(), dlg.Button(5)->x());
    EXPECT_LT(dlg.Button(5)->x(), dlg.Button(2)->x());
  }
}

TEST(MsgDialogs, TwoButtonDialogAndEmptyCaptions) {
  struct Case {
    std::function<void(CMsgDialog&)> act;
    int code;
  } cases[] = {
      {[](CMsgDialog& d) { QTest::mouseClick(d.Button(1), Qt::LeftButton); }, 1},
      {[](CMsgDialog& d) { QTest::mouseClick(d.Button(2), Qt::LeftButton); }, 2},
      {[](CMsgDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 2},
      {[](CMsgDialog& d) { d.close(); }, 2},
  };
  for (const Case& c : cases) {
    // An empty caption leaves its button without text but working.
    CMsgDialog dlg("Overwrite?", "", "Cancel");
    EXPECT_EQ(RunWith<CMsgDialog>(dlg, c.act), c.code);
    EXPECT_TRUE(dlg.Button(1)->text().isEmpty());
    EXPECT_EQ(dlg.TextLabel()->text(), "Overwrite?");
  }
}

// The questions of the core through the Qt services: Escape in the
// three-button question gives 2, never 5.
TEST(MsgDialogs, AskQuestion3ThroughTheServices) {
  QtUiServices services(nullptr);
  SetUiServices(&services);
  auto pressLater = [](Qt::Key key) {
    // The answerer is made here, when pressLater is called and before the question opens, and
    // lives as long as the timer holds the lambda.
    QTimer::singleShot(0, [key, answering = std::make_shared<ModalAnswerer>()] {
      // The question creates its dialog itself, so the test can reach it only as the active modal
      // widget.
      QWidget* w = QApplication::activeModalWidget();
      // A failed ASSERT leaves only this lambda; the question would still be waiting.
      ASSERT_NE(w, nullptr);
      QTest::keyClick(w, key);
    });
  };
  pressLater(Qt::Key_Escape);
  EXPECT_EQ(AskQuestion3("Save?", 61281, 61368, 61282), 2);
  pressLater(Qt::Key_Return);
  EXPECT_EQ(AskQuestion3("Save?", 61281, 61368, 61282), 1);
  pressLater(Qt::Key_Escape);
  // Escape gives 0 here, unlike the 2 from AskQuestion3 and from CMsgDialog run directly.
  EXPECT_EQ(AskQuestion("Overwrite?", 333, 61368), 0);
  // The registered object is a local, so the pointer is cleared before it is destroyed.
  SetUiServices(nullptr);
}

}  // namespace
