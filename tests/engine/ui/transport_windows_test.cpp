// The transport area's windows offscreen: the Transport window's picture,
// Play Parameter's controls over its rules, and Playback Capabilities of the
// null device.
#include "engine/ui/transport_windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <cstdlib>

#include "engine/playunit.h"
#include "engine/transport/play_parameters.h"
#include "engine/transport/transport.h"
#include "platform/audio/null_device.h"
#include "engine/services/oscillograph.h"
#include "shell/services/oscillograph.h"
#include "shell/services/transport.h"
#include "tests/engine/ui/playback_caps_check.h"
#include "tests/support/core_fixture.h"

namespace {

// Makes the application object on first use only. Its arguments are static because Qt refers to
// them for as long as it exists.
void EnsureApp() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "engine_ui_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

class TransportWindowsTest : public CoreTest {
 protected:
  void SetUp() override {
    EnsureApp();
    CoreTest::SetUp();
    setenv("TESSAROVEN_AUDIO", "null", 1);
    ShutdownAudio();
    ResetNullAudio();
    // Connects the window functions used below to their implementations, after the audio has been
    // put back to a fresh null device.
    InstallTransportWindows();
  }
  void TearDown() override {
    // The windows are reached through global accessors and would survive into the next test.
    // Deleting is fine where one was never opened, since deleting a null pointer does nothing.
    for (QWidget* w : {TransportWindow(), PlayParameterWindow(), OscillographWindow()}) delete w;
    ShutdownAudio();
    ResetNullAudio();
    CoreTest::TearDown();
  }
};

TEST_F(TransportWindowsTest, TheTransportDrawsItsButtonsAndSymbols) {
  TheSettings.TransportWindowLeft = 0;
  TheSettings.TransportWindowTop = 0;
  TheSettings.TransportWindowRight = 250;
  TheSettings.TransportWindowBottom = 60;
  OpenTransportWindow();
  QWidget* w = TransportWindow();
  ASSERT_NE(w, nullptr);
  // The pixel positions below hold for exactly this size. The events are processed so that the
  // window has taken it before the picture is made.
  w->resize(250, 60);
  QApplication::processEvents();
  TransportWindowRules()->ShowPressed(TB_PLAY);
  const QImage picture = w->grab().toImage();
  // Inside each symbol: red for record, blue for the pressed play, black else.
  EXPECT_EQ(picture.pixelColor(230, 30), QColor(255, 0, 0));
  EXPECT_EQ(picture.pixelColor(160, 30), QColor(0, 0, 255));
  EXPECT_EQ(picture.pixelColor(125, 30), QColor(0, 0, 0));
  // Between the buttons the window's colour.
  EXPECT_EQ(picture.pixelColor(37, 30), QColor(192, 192, 192));
}

TEST_F(TransportWindowsTest, PlayParameterShowsItsRules) {
  OpenPlayParameterDialog();
  QWidget* w = PlayParameterWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(IsPlayParameterOpen());
  auto* vari = w->findChild<QSlider*>("c141");
  auto* rate = w->findChild<QSlider*>("c140");
  ASSERT_TRUE(vari && rate);
  // The slider stands for a speed of (value - 500.5) * 0.004, so 750 is 0.998, the position
  // nearest to normal speed on the forward side.
  EXPECT_EQ(vari->value(), 750);
  // The rate slider counts in steps of 2 Hz from 6000 Hz, so 22050 Hz sits at 8025.
  EXPECT_EQ(rate->value(), (22050 - 6000) / 2);
  EXPECT_FALSE(vari->isEnabled()) << "varipitch off";
  EXPECT_FALSE(w->findChild<QLineEdit*>("c301")->isEnabled());
  // The check box switches varipitch on, which enables the slider. Only then does moving it set
  // PlaySpeed, and values below 500.5 play backwards.
  QTest::mouseClick(w->findChild<QCheckBox*>("c166"), Qt::LeftButton);
  EXPECT_TRUE(vari->isEnabled());
  vari->setValue(250);
  EXPECT_DOUBLE_EQ(PlaySpeed, (250 - 500.5) * 0.004);
  EXPECT_EQ(w->findChild<QLineEdit*>("c301")->text(), "-1.002000");
  // 19050 * 2 + 6000 = 44100.
  rate->setValue(19050);
  EXPECT_EQ(w->findChild<QLineEdit*>("c158")->text(), "44100");
  EXPECT_EQ(PlayParameterWindowRules()->factor(), 1.0);
  // Closed and opened again at the same place.
  w->move(77, 88);
  // The position is read back after the move, so the test compares with what the window system
  // made of 77, 88.
  const QPoint at = w->pos();
  w->close();
  QApplication::processEvents();
  EXPECT_FALSE(IsPlayParameterOpen());
  OpenPlayParameterDialog();
  EXPECT_EQ(PlayParameterWindow()->pos(), at);
}

// Escape ends the modeless windows as their close does: nothing is fed to a
// hidden oscillograph, and the menu's check marks go.
TEST_F(TransportWindowsTest, EscapeEndsTheModelessWindows) {
  OpenPlayParameterDialog();
  ASSERT_NE(PlayParameterWindow(), nullptr);
  // Escape must take the same path as closing, or IsPlayParameterOpen would go on reporting a
  // hidden window as open.
  QTest::keyClick(PlayParameterWindow(), Qt::Key_Escape);
  EXPECT_FALSE(IsPlayParameterOpen());
  OpenOscillographWindow();
  QWidget* osci = OscillographWindow();
  ASSERT_NE(osci, nullptr);
  EXPECT_TRUE(IsOscillographOpen());
  QTest::keyClick(osci, Qt::Key_Escape);
  // Two separate services report the oscillograph's state, one to the engine and one to the shell,
  // and both have to see it closed.
  EXPECT_FALSE(IsOscillographOpen());
  EXPECT_FALSE(IsOscillographWindowOpen());
  // Deferred deletions are not run by ordinary event processing outside a loop, so they are
  // carried out here, before TearDown asks for the windows again.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(TransportWindowsTest, PlaybackCapabilitiesOfTheNullDevice) {
  ExpectPlaybackCapsOfDevice(0);
  ExpectPlaybackCapsOfDevice(1);
}

}  // namespace
