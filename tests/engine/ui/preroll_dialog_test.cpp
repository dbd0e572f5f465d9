// The pre-roll dialog: milliseconds of the project in, samples stored.
#include "engine/ui/preroll_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <memory>

#include "engine/playcontrol.h"
#include "model/project/projekt.h"
#include "model/base/settings.h"
#include "tests/support/core_fixture.h"
#include "tests/support/modal_guard.h"

namespace {

// Creates Qt's single application object if no earlier test has. It keeps references to argc and
// argv, so these are static.
void EnsureQtApp() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "engine_ui_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

class PrerollDialogTest : public CoreTest {
 protected:
  void SetUp() override {
    EnsureQtApp();
    CoreTest::SetUp();
  }
  void TearDown() override {
    SetPrerollDialogHook(nullptr);
    CoreTest::TearDown();
  }

  // When the dialog shows: remembers what the field offers, types text and
  // presses OK (or Cancel). Answering until then.
  void Answer(const QString& typed, bool ok) {
    // Answer returns before the dialog exists, so text and ok are captured by value. The shared
    // pointer keeps the answerer alive until the timer's function has run and is released.
    QTimer::singleShot(0, [this, typed, ok, answering = std::make_shared<ModalAnswerer>()] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      title = dialog->windowTitle();
      auto* field = dialog->findChild<QSpinBox*>("MilliSeconds");
      ASSERT_NE(field, nullptr);
      offered = field->value();
      // Selecting first makes the typed text replace the offered value instead of being inserted
      // into it.
      field->selectAll();
      QTest::keyClicks(field, typed);
      auto* buttons = dialog->findChild<QDialogButtonBox*>();
      buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
  }

  QString title;
  // Stays -1 until a dialog has shown its field.
  int offered = -1;
};

TEST_F(PrerollDialogTest, OffersTheTimeInMillisecondsAndStoresSamples) {
  InstallEngineDialogs();
  ProjektInfo p{};
  p.pi_Rate = 44100;
  // 88200 samples at 44100 per second are 2000 ms, and the 500 ms typed come back as 22050
  // samples.
  TheSettings.PreRollSamples = 88200;
  Answer("500", true);
  RunPrerollDialog(&p);
  EXPECT_EQ(title, "Set time for play From/To cut");
  EXPECT_EQ(offered, 2000);
  EXPECT_EQ(TheSettings.PreRollSamples, 22050);

  Answer("900", false);  // Cancel keeps it
  RunPrerollDialog(&p);
  EXPECT_EQ(TheSettings.PreRollSamples, 22050);
}

// The limit works both ways. Typing 250000 can't give more than 100000, and an offered 123456 is
// already cut to 100000 in the field, where typing nothing leaves it.
TEST_F(PrerollDialogTest, TheFieldTakesNothingAboveItsRange) {
  Answer("250000", true);
  EXPECT_LE(RunPrerollTimeDialog(nullptr, 0), 100000);
  Answer("", true);
  EXPECT_EQ(RunPrerollTimeDialog(nullptr, 123456), 100000) << "an offered value is held within it";
}

}  // namespace
