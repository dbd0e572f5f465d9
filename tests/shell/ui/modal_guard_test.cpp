// The window tests' guard against a modal window nobody answers: such a box
// fails the test at once, naming it, and is closed, so that the test ends
// instead of waiting for a user; a box an answerer names is left to it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "shell/ui/msg_dialogs.h"
#include "tests/support/modal_guard.h"

namespace {

TEST(ModalGuard, ABoxNothingAnswersFailsTheTestNamingItAndIsClosed) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<QDialog>()> make;
    const char* named;  // in the failure
  } cases[] = {
      {"the program's message box",
       [] {
         return std::make_unique<CMsgDialog>(
             "The link to other programs (synchronisation, opening files from them) is off", "OK", "Cancel");
       },
       "\"Tessaroven\" (CMsgDialog): The link to other programs"},
      {"Qt's message box",
       [] {
         return std::make_unique<QMessageBox>(QMessageBox::Information, "Print", "No printer is set up.",
                                              QMessageBox::Ok);
       },
       "\"Print\" (QMessageBox): No printer is set up."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<QDialog> box = c.make();
    EXPECT_NONFATAL_FAILURE(box->exec(), c.named);  // returns: given up on
    EXPECT_FALSE(box->isVisible());
  }
}

TEST(ModalGuard, AnAnswererTakesTheBoxesItNamesOnly) {
  CMsgDialog box("Save changes?", "Yes", "No");
  box.setObjectName("SaveQuestion");
  {
    const ModalAnswerer answering("SaveQuestion");
    QTimer::singleShot(0, &box, [&box] { box.Button(2)->click(); });
    EXPECT_EQ(box.exec(), 2) << "answered by the test, not the guard";
  }
  const ModalAnswerer another("OverwriteQuestion");
  EXPECT_NONFATAL_FAILURE(box.exec(), "Save changes?");
  // A timer that answers only while it runs.
  QTimer stopped;
  AnswersWhileRunning(&stopped);
  EXPECT_NONFATAL_FAILURE(box.exec(), "Save changes?");
}

}  // namespace
