// The spectral noise reduction's window on Qt's offscreen platform: the
// noise display painted into the back buffer (its label areas, the black
// plot with the curves, the legends 48 and 62 pixels below it, the mouse
// inert over it) and the Advanced Settings holding OK back.
#include "spectral/ui/nr_window.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <set>

#include "model/project/projekt.h"
#include "spectral/curve_store.h"
#include "spectral/noise_reduction.h"
#include "spectral/nr_dialog.h"
#include "tests/spectral/spectral_fixture.h"
#include "tests/spectral/ui/qt_app.h"


namespace {

using spectral::NoiseReductionDialog;

class NRWindowTest : public SpectralTest {
 protected:
  void SetUp() override {
    EnsureQtApp();
    SpectralTest::SetUp();
    p_ = MakeProject(Mono, 40000);
    p_->pi_Rate = 8000;
    Fill(GetTrack(p_, 0), Sine(40000, 440.0, 8000.0, 8000.0f));
    ProjektInfo* noise = MakeProject(Mono, 20000);
    noise->pi_Name = "NoiseSample";
    Fill(GetTrack(noise, 0), Noise(20000, 3000.0f, 5));
  }
  ProjektInfo* p_ = nullptr;
};

TEST_F(NRWindowTest, TheDisplayShowsTheNoiseAndItsLegendsAndIgnoresTheMouse) {
  NoiseReductionDialog rules(p_);
  CNoiseReductionDlg dialog(rules);
  const QImage before = dialog.backBuffer();
  const int top = CNoiseReductionDlg::kPlotTop, bottom = CNoiseReductionDlg::kPlotBottom;
  const QRgb grey = qRgb(192, 192, 192), black = qRgb(0, 0, 0), yellow = qRgb(255, 255, 0), cyan = qRgb(0, 255, 255);
  // The label areas left, right and above the plot.
  EXPECT_EQ(before.pixel(10, bottom - 5) & 0xFFFFFF, grey & 0xFFFFFF);
  EXPECT_EQ(before.pixel(340, bottom - 5) & 0xFFFFFF, grey & 0xFFFFFF);
  EXPECT_EQ(before.pixel(200, top - 18) & 0xFFFFFF, grey & 0xFFFFFF);
  // The plot: black with both curves in it.
  std::set<QRgb> colours;
  for (int x = 36; x < 324; ++x)
    for (int y = top; y <= bottom; ++y) colours.insert(before.pixel(x, y) & 0xFFFFFF);
  EXPECT_TRUE(colours.count(black & 0xFFFFFF));
  EXPECT_TRUE(colours.count(yellow & 0xFFFFFF));
  EXPECT_TRUE(colours.count(cyan & 0xFFFFFF));
  // The legends: the adjusted curve's 48 pixels below the plot, the noise's 62.
  EXPECT_EQ(before.pixel(30, bottom + 48) & 0xFFFFFF, cyan & 0xFFFFFF);
  EXPECT_EQ(before.pixel(30, bottom + 62) & 0xFFFFFF, yellow & 0xFFFFFF);
  // Nothing is drawn with the mouse.
  const QPoint at(150, (top + bottom) / 2);
  QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseMove(&dialog, at + QPoint(40, 30));
  QTest::mouseRelease(&dialog, Qt::LeftButton, Qt::NoModifier, at + QPoint(40, 30));
  EXPECT_EQ(dialog.backBuffer(), before);
  // The Advanced Settings hold OK back until they close.
  QPushButton* settings = dialog.findChild<QPushButton*>("474");
  ASSERT_NE(settings, nullptr);
  QTest::mouseClick(settings, Qt::LeftButton);
  ASSERT_NE(dialog.advanced(), nullptr);
  EXPECT_FALSE(dialog.findChild<QPushButton*>("1")->isEnabled());
  dialog.advanced()->reject();
  QApplication::processEvents();
  EXPECT_TRUE(dialog.findChild<QPushButton*>("1")->isEnabled());
  dialog.reject();
  EXPECT_EQ(TheNRState.buffersReady, 0);
}

}  // namespace
