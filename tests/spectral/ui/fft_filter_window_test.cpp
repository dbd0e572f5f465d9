// The FFT filter's windows on Qt's offscreen platform: the plot painted
// into the back buffer (its colours, a partial repaint that keeps to its
// span, a stroke), and the Advanced Settings beside the main dialog.
#include "spectral/ui/fft_filter_window.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cmath>
#include <set>

#include "model/project/projekt.h"
#include "model/store/vpointer.h"
#include "spectral/curve_store.h"
#include "spectral/engine_words.h"
#include "spectral/fft_advanced_dialog.h"
#include "spectral/fft_filter_dialog.h"
#include "spectral/fft_filter_words.h"
#include "spectral/ui/fft_plot_image.h"
#include "tests/spectral/fft_files_fixture.h"
#include "tests/spectral/ui/qt_app.h"

namespace {

using spectral::FFTFilterDialog;

// sendEvent delivers at once, so the dialog has handled the event when this returns. The left
// button is named as the cause even of moves; the buttons held are the caller's to give.
void Mouse(QWidget* w, QEvent::Type type, int x, int y, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Each test gets a mono project at 8000 Hz, 5 seconds of noise, with a selected range that leaves
// 1000 frames free at either end.
class FFTFilterWindowTest : public FFTFilesTest {
 protected:
  void SetUp() override {
    EnsureQtApp();
    FFTFilesTest::SetUp();
    // The tests count on default settings, such as Edit_Mode 2 and the resolution list at index 3.
    FFTSettings = FFTFilterSettings{};
    p_ = MakeProject(Mono, 40000);
    p_->pi_Rate = 8000;
    Fill(GetTrack(p_, 0), Noise(40000, 5000.0f, 3));
    p_->pi_RangeInfo.ri_Left = 1000;
    p_->pi_RangeInfo.ri_Right = 39000;
  }
  // The colours of the plot's pixels.
  static std::set<QRgb> Colours(const QImage& image, int left, int right, int top, int bottom) {
    // Both ends of each span are included. The mask drops the alpha byte, so that colours compare
    // with plain 0xRRGGBB values.
    std::set<QRgb> out;
    for (int x = left; x <= right; ++x)
      for (int y = top; y <= bottom; ++y) out.insert(image.pixel(x, y) & 0xFFFFFF);
    return out;
  }
  ProjektInfo* p_ = nullptr;
};

TEST_F(FFTFilterWindowTest, ThePlotShowsTheCurvesOfItsSettingsAndAStrokeRepaintsOnlyItsSpan) {
  FFTFilterDialog rules(p_);
  CFFTFilterDlg dialog(rules);
  const int top = CFFTFilterDlg::kPlotTop, bottom = CFFTFilterDlg::kPlotBottom;
  ASSERT_EQ(rules.plot().top(), top);
  const QRgb yellow = 0xFFFF00, cyan = 0x00FFFF, red = 0xFF0000, black = 0;
  // Edit_Mode 2, curves 2: the result and the filter, no spectrum.
  std::set<QRgb> c = Colours(dialog.backBuffer(), 66, 634, top + 1, bottom - 1);
  EXPECT_TRUE(c.count(cyan));
  EXPECT_TRUE(c.count(red));
  EXPECT_FALSE(c.count(yellow));
  EXPECT_TRUE(c.count(black));
  rules.Command(FFTFilterDialog::kMatch);
  dialog.Sync();
  c = Colours(dialog.backBuffer(), 66, 634, top + 1, bottom - 1);
  EXPECT_TRUE(c.count(yellow));
  EXPECT_FALSE(c.count(red));

  // A stroke in Edit_Mode 2 across 300 pixels in one move: every bin under
  // it takes the gain, and only its span of the picture changes.
  rules.Command(FFTFilterDialog::kFilter);
  rules.Command(FFTFilterDialog::kFreqLin);
  dialog.Sync();
  rules.plot().ComputeFilterLevelMapping();
  // Rounded to a whole pixel row, so the stroke's gain is only near 0.1; the check of the bins
  // allows 0.003 for it.
  const int y = static_cast<int>(std::lround(rules.plot().GainToY(0.1)));
  Mouse(&dialog, QEvent::MouseButtonPress, 200, y, Qt::LeftButton);
  // The stroke begins before the first picture is taken, so the comparison sees only what the long
  // move repaints.
  Mouse(&dialog, QEvent::MouseMove, 200, y, Qt::LeftButton);
  // A deep copy, which later painting into the back buffer cannot change.
  const QImage before = dialog.backBuffer().copy();
  Mouse(&dialog, QEvent::MouseMove, 500, y, Qt::LeftButton);
  const QImage after = dialog.backBuffer().copy();
  bool changed = false;
  for (int x = 0; x < after.width(); ++x)
    for (int yy = 0; yy < after.height(); ++yy) {
      if (before.pixel(x, yy) == after.pixel(x, yy)) continue;
      // The stroke covers columns 200 to 500; ten more on either side are allowed for.
      ASSERT_TRUE(x >= 190 && x <= 510 && yy >= top && yy <= bottom) << x << "," << yy;
      changed = true;
    }
  // Without this the loop would also pass if nothing had been repainted.
  EXPECT_TRUE(changed);
  // The red line runs through every column of the stroke.
  for (int x = 205; x < 495; ++x) {
    bool redHere = false;
    for (int yy = y - 2; yy <= y + 2; ++yy) redHere |= (after.pixel(x, yy) & 0xFFFFFF) == red;
    ASSERT_TRUE(redHere) << x;
  }
  Mouse(&dialog, QEvent::MouseButtonRelease, 500, y, Qt::NoButton);
  rules.plot().ComputeFrequencyMapping();
  // Starts at the first whole bin at or right of column 200: a position of 12.3 would give bin 13.
  for (int b = static_cast<int>(std::ceil(rules.plot().BinAtPixel(200))); b < rules.plot().BinAtPixel(500); ++b)
    ASSERT_NEAR(FFTStore.filterCurve[1][b], 0.1f, 0.003f) << b;
  // A point on the border draws nothing.
  FFTWords.filterChanged = 0;
  // Column 65 lies just left of the area scanned for colours above. The word was cleared first, so
  // the earlier stroke cannot set it.
  Mouse(&dialog, QEvent::MouseButtonPress, 65, y, Qt::LeftButton);
  Mouse(&dialog, QEvent::MouseMove, 65, y, Qt::LeftButton);
  Mouse(&dialog, QEvent::MouseButtonRelease, 65, y, Qt::NoButton);
  EXPECT_EQ(FFTWords.filterChanged, 0);
  dialog.reject();
}

TEST_F(FFTFilterWindowTest, AdvancedSettingsBesideTheDialog) {
  FFTFilterDialog rules(p_);
  CFFTFilterDlg dialog(rules);
  dialog.show();
  auto* settings = dialog.findChild<QPushButton*>("1009");
  ASSERT_NE(settings, nullptr);
  settings->click();
  // The QPointer turns null when the window is destroyed, so its end can be checked without
  // touching freed memory.
  QPointer<CFFTAdvancedSettingsDlg> adv = dialog.advanced();
  ASSERT_NE(adv, nullptr);
  EXPECT_EQ(adv->objectName(), "222");
  EXPECT_FALSE(adv->isModal());
  EXPECT_FALSE(dialog.findChild<QPushButton*>("1")->isEnabled());
  EXPECT_FALSE(settings->isEnabled());
  // One mono track: no channels to choose.
  EXPECT_FALSE(adv->findChild<QRadioButton*>("353")->isEnabled());
  auto* threshold = adv->findChild<QLineEdit*>("337");
  threshold->selectAll();
  QTest::keyClicks(threshold, "300");
  // 300 is past the upper limit: field and setting both end at 100.
  EXPECT_EQ(threshold->text(), "100");
  EXPECT_EQ(FFTSettings.Threshold, 100);
  threshold->selectAll();
  QTest::keyClicks(threshold, "-");
  // A lone minus sign counts as 0 in the settings but stays in the field, so typing can go on.
  EXPECT_EQ(FFTSettings.Threshold, 0);
  EXPECT_EQ(threshold->text(), "-");
  // The empty last item of Analysis Time.
  auto* time = adv->findChild<QComboBox*>("351");
  ASSERT_EQ(time->count(), 61);
  time->setCurrentIndex(60);
  // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it.
  // Index 60 gives 61 frames.
  emit time->activated(60);
  EXPECT_EQ(FFTSettings.Anal_Frames, 61);
  auto* resolution = adv->findChild<QComboBox*>("350");
  EXPECT_EQ(resolution->currentIndex(), 3);
  // Closing gives the dialog back its buttons; the window goes away.
  adv->findChild<QPushButton*>("2")->click();
  QApplication::processEvents();
  // processEvents alone does not deliver deferred deletions here, as no event loop is running;
  // they are sent explicitly.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(adv.isNull());
  EXPECT_TRUE(dialog.findChild<QPushButton*>("1")->isEnabled());
  EXPECT_TRUE(settings->isEnabled());
  dialog.reject();
}

TEST(FFTPlotImageTest, APartialSceneTouchesOnlyItsSpan) {
  // This test has no fixture to make the application, which QFont and text painting need.
  EnsureQtApp();
  QImage image(200, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  PlotScene scene;
  scene.full = false;
  scene.clipLeft = 50;
  scene.clipRight = 80;
  scene.clipTop = 10;
  scene.clipBottom = 90;
  // Fill and line span the whole width and the text starts outside the clip, so only clipping can
  // keep the rest white.
  scene.fills.push_back({0, 0, 199, 99, PlotColour::Background});
  scene.lines.push_back({0, 50, 199, 50, PlotColour::Filter});
  scene.texts.push_back({0, 0, "outside", PlotColour::LeftText});
  PaintPlotScene(image, scene, QFont());
  for (int x = 0; x < 200; ++x)
    for (int y = 0; y < 100; ++y) {
      const bool inside = x >= 50 && x <= 80 && y >= 10 && y <= 90;
      // The clip's edges are inside: (80, 50) is red, (80, 20) black, (81, 50) still white.
      const QRgb want = inside ? (y == 50 ? 0xFF0000 : 0x000000) : 0xFFFFFF;
      ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, want) << x << "," << y;
    }
}

}  // namespace
