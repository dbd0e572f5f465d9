// The Record Capabilities dialog on a null input, once offscreen.
#include "engine/ui/record_caps_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QTimer>

#include <cstdlib>

#include "platform/audio/audio.h"
#include "platform/audio/null_device.h"
#include "tests/support/core_fixture.h"
#include "tests/support/modal_guard.h"

namespace {

// One application object serves all tests of the process; its argc and argv must live as long as
// it does, hence static.
void EnsureApp() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "engine_ui_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

class RecordCapsDialogTest : public CoreTest {
 protected:
  void SetUp() override {
    EnsureApp();
    CoreTest::SetUp();
    // The backend is chosen through the environment, so it is set before the shutdown that makes
    // the next use of the audio start afresh. The reset drops any null configuration left by
    // another test.
    setenv("TESSAROVEN_AUDIO", "null", 1);
    ShutdownAudio();
    ResetNullAudio();
  }
  void TearDown() override {
    ShutdownAudio();
    ResetNullAudio();
    CoreTest::TearDown();
  }
};

TEST_F(RecordCapsDialogTest, ShowsTheDeviceAndItsFormatsDisabled) {
  QString title, name, version;
  int checked = 0, enabled = 0, boxes = 0;
  const ModalAnswerer answering;
  // Queued before the blocking call and run by the dialog's event loop, which the accept at the
  // end leaves.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    name = dialog->findChild<QLabel*>("Field209")->text();
    version = dialog->findChild<QLabel*>("Field210")->text();
    // Counting over all boxes also catches one that is added or missing, as checked and enabled
    // are compared with totals: 12 boxes, 12 checked and none that the user can change.
    for (auto* box : dialog->findChildren<QCheckBox*>()) {
      ++boxes;
      checked += box->isChecked();
      enabled += box->isEnabled();
    }
    dialog->accept();
  });
  // Device numbers start at 0 and the null inputs' names at 1, so device 1 is "Null Input 2".
  RunRecordCapabilitiesDialog(nullptr, 1);
  EXPECT_EQ(title, "Record Capabilities");
  EXPECT_EQ(name, "Null Input 2");
  EXPECT_EQ(version, "1.0");
  EXPECT_EQ(boxes, 12);
  EXPECT_EQ(checked, 12);
  EXPECT_EQ(enabled, 0);
}

}  // namespace
