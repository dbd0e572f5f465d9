// The AUX Playback Devices dialog offscreen: every output device in both
// lists, the settings shown, a choice stored at once and kept on Cancel.
#include "engine/ui/aux_devices_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>

#include "engine/aux_devices.h"
#include "engine/playunit.h"
#include "engine/ui/preroll_dialog.h"
#include "model/base/settings.h"
#include "platform/audio/null_device.h"
#include "tests/support/core_fixture.h"
#include "tests/support/modal_guard.h"

namespace {

class AuxDevicesDialogTest : public CoreTest {
 protected:
  void SetUp() override {
    // Qt allows one application object per process, so the first test makes it and later ones find
    // it. QApplication keeps references to argc and argv, which therefore have to be static.
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "engine_ui_test";
      static char* argv[] = {name, nullptr};
      new QApplication(argc, argv);
    }
    CoreTest::SetUp();
    // The variable must be set before the audio is shut down and the units are initialised again,
    // so that they come up on the null device with the three outputs configured below.
    setenv("TESSAROVEN_AUDIO", "null", 1);
    ShutdownAudio();
    ResetNullAudio();
    NullAudioConfig config;
    config.outputDevices = 3;
    SetNullAudioConfig(config);
    InitPlayUnits();
  }
  void TearDown() override {
    // The hook is global and would otherwise stay installed for the tests that follow.
    SetAuxDevicesDialogHook(nullptr);
    ShutdownAudio();
    ResetNullAudio();
    CoreTest::TearDown();
  }
};

TEST_F(AuxDevicesDialogTest, ListsTheDevicesAndStoresAChoiceAtOnce) {
  InstallEngineDialogs();
  TheSettings.AuxDevice1 = 2;
  TheSettings.AuxDevice2 = 7;  // no such device: nothing shown
  QStringList names;
  int shown[2] = {-5, -5};
  QString title;
  const ModalAnswerer answering;
  // RunAuxDevicesDialog blocks until the dialog closes, so the checks are queued first and run
  // inside the dialog's own event loop. They must end by closing it, here with Cancel.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    auto* one = dialog->findChild<QComboBox*>("AuxDevice1");
    auto* two = dialog->findChild<QComboBox*>("AuxDevice2");
    ASSERT_TRUE(one && two);
    for (int i = 0; i < one->count(); ++i) names << one->itemText(i);
    shown[0] = one->currentIndex();
    shown[1] = two->currentIndex();
    // Choosing an entry writes the setting immediately, before any button is pressed.
    two->setCurrentIndex(1);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  });
  RunAuxDevicesDialog();
  EXPECT_EQ(title, "AUX Playback Devices");
  EXPECT_EQ(names, (QStringList{"Null Output 1", "Null Output 2", "Null Output 3"}));
  EXPECT_EQ(shown[0], 2);
  EXPECT_EQ(shown[1], -1);
  EXPECT_EQ(TheSettings.AuxDevice2, 1) << "stored at once, Cancel keeps it";
  EXPECT_EQ(TheSettings.AuxDevice1, 2);
}

// The arguments are the list, 0 or 1, and the device. With three devices 3 and -1 are out of
// range, and list 2 doesn't exist; each returns 0 and leaves the setting untouched. A stored
// choice returns 1.
TEST_F(AuxDevicesDialogTest, AChoiceOutsideTheDevicesIsNotStored) {
  TheSettings.AuxDevice1 = 1;
  EXPECT_EQ(ChooseAuxDevice(0, 3), 0);
  EXPECT_EQ(ChooseAuxDevice(0, -1), 0);
  EXPECT_EQ(ChooseAuxDevice(2, 0), 0);
  EXPECT_EQ(TheSettings.AuxDevice1, 1);
  EXPECT_EQ(ChooseAuxDevice(0, 0), 1);
  EXPECT_EQ(TheSettings.AuxDevice1, 0);
}

}  // namespace
