// The Normalize (105) and Fade In/Out (115) windows offscreen: their
// controls by id following each other as the user edits, OK refusing values
// out of range, the fade plot's pixels, and both reached through the
// services the effects and the fade command call.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

#include "edit/services/sample_dialogs.h"
#include "effects/normalize.h"
#include "effects/services/dialogs.h"
#include "effects/ui/fade_dialog.h"
#include "effects/ui/install.h"
#include "effects/ui/normalize_dialog.h"
#include "tests/effects/ui/dialog_steps.h"
#include "tests/support/core_fixture.h"

namespace {

using namespace dialog_steps;

// Replaces the whole text as a user would. Selecting all first makes the keystrokes overwrite the
// old value instead of adding to it. Neither Enter nor a focus change happens here, so
// editingFinished is emitted by hand for the handlers that wait until the field is left.
void Type(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, text);
  emit edit->editingFinished();
}

class NormalizeFadeDialogsTest : public CoreTest {
 protected:
  // Qt needs its application object before the first widget is built, and the test bodies
  // construct dialogs straight away.
  void SetUp() override {
    CoreTest::SetUp();
    EnsureQtApp();
  }
};

// Works on the dialog without running it: d is built directly on r, so r can be read after each
// step to see what the controls have written into it.
TEST_F(NormalizeFadeDialogsTest, NormalizeControlsFollowEachOther) {
  NormalizeDialogRecord r;
  r.percent = 100;
  r.peak = 16384;
  r.fullScale = 32767;
  r.createCopy = 1;
  CNormalizeDlg d(r);
  auto* percent = Child<QLineEdit>(&d, 127);
  auto* level = Child<QLineEdit>(&d, 466);
  auto* fader = Child<QScrollBar>(&d, 123);
  auto* difference = Child<QLabel>(&d, 249);
  EXPECT_EQ(percent->text(), "100.00");
  // The difference is the gain from the peak to full scale: 20 * log10(32767 / 16384) = 6.020 dB
  // at 100 percent.
  EXPECT_EQ(difference->text(), "+6.020 dB");
  // The fader runs upside down over 0..400, its value being 400 minus the percent, so 100 percent
  // stands at 300.
  EXPECT_EQ(fader->value(), 300);
  EXPECT_TRUE(Child<QCheckBox>(&d, 302)->isChecked());
  // Whether a preview is possible depends on the program's state, so the button is compared with
  // that answer and not with a fixed one.
  EXPECT_EQ(Child<QPushButton>(&d, 3)->isEnabled(), CanPreviewNormalize());

  // A level in dB becomes a percent: 10^(-6/20) = 0.501187, shown as 50.12. The fader takes 400 -
  // 50.12, rounded to 350, and the difference falls by 6 dB from 6.020 to 0.020.
  Type(level, "-6");
  EXPECT_EQ(percent->text(), "50.12");
  // The record keeps more digits than the two decimals in the edit, hence the tolerance around
  // 50.1187.
  EXPECT_NEAR(r.percent, 50.1187, 1e-3);
  EXPECT_EQ(fader->value(), 350);
  EXPECT_EQ(difference->text(), "+0.020 dB");

  QTest::mouseClick(Child<QPushButton>(&d, 124), Qt::LeftButton);
  // The two buttons put their own texts in the edits, without decimals and with the level padded
  // to four characters, unlike the "100.00" and "50.12" seen above.
  EXPECT_EQ(percent->text(), "100");
  EXPECT_EQ(level->text(), "   0");
  QTest::mouseClick(Child<QPushButton>(&d, 125), Qt::LeftButton);
  EXPECT_EQ(percent->text(), "50");
  EXPECT_EQ(level->text(), "  -6");

  fader->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // the thumb down: one percent less
  EXPECT_FLOAT_EQ(r.percent, 49);
  EXPECT_EQ(percent->text(), "49.00");

  Type(percent, "250");
  // 400 - 250 = 150.
  EXPECT_EQ(fader->value(), 150);
  // OK takes the edit's value in 0..400 only, and says so.
  Type(percent, "401");
  // Emptied first, so that the count below covers the messages of this accept() alone.
  ui->shown.clear();
  d.accept();
  EXPECT_NE(d.result(), QDialog::Accepted);
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(ui->shown[0].text, "Please enter a number between 0 and 400.");
  // Zero is the lower end and is accepted. Its logarithm has no finite value, so the label shows
  // the fixed text "-90 dB".
  Type(percent, "0");
  EXPECT_EQ(difference->text(), "-90 dB");
  Child<QCheckBox>(&d, 302)->setChecked(false);
  d.accept();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(r.createCopy, 0);
}

TEST_F(NormalizeFadeDialogsTest, NormalizeReachedThroughItsServiceKeepsOkOnlyOnOk) {
  InstallEffectDialogs();
  NormalizeDialogRecord r;
  r.percent = 80;
  r.peak = 1000;
  // The steps are handed over before the call, because RunNormalize gives its answer after the
  // dialog has closed.
  WhenUp("105", {[](QDialog* d) {
    Type(Child<QLineEdit>(d, 127), "120");
    QTest::mouseClick(Child<QPushButton>(d, 1), Qt::LeftButton);
  }});
  ASSERT_TRUE(Service<EffectNormalizeDialog>::Get().RunNormalize(r));
  EXPECT_FLOAT_EQ(r.percent, 120);
  WhenUp("105", {[](QDialog* d) {
    Type(Child<QLineEdit>(d, 127), "10");
    // Escape rejects a QDialog. The 10 typed before it must not reach the caller's record, which
    // still holds 120 from the first run.
    QTest::keyClick(d, Qt::Key_Escape);
  }});
  EXPECT_FALSE(Service<EffectNormalizeDialog>::Get().RunNormalize(r));
  EXPECT_FLOAT_EQ(r.percent, 120);
}

TEST_F(NormalizeFadeDialogsTest, FadeButtonsFadersAndPlot) {
  FadeDialogRecord r{30, 130, 0};
  CFadeDlg d(r);
  auto* start = Child<QLineEdit>(&d, 134);
  auto* end = Child<QLineEdit>(&d, 131);
  auto* curve = Child<QLineEdit>(&d, 143);
  EXPECT_EQ(start->text(), "30");
  // Start and end faders hold 200 minus the percent (200 - 30 = 170), and the curve fader holds
  // 100 minus the curve, so a straight line stands at 100.
  EXPECT_EQ(Child<QScrollBar>(&d, 137)->value(), 170);
  EXPECT_EQ(Child<QScrollBar>(&d, 140)->value(), 100);
  // The plot: black over (20, 225)-(420, 425), green from (20, 425 - start).
  const QImage& img = d.Image();
  const QRgb black = qRgb(0, 0, 0), green = qRgb(0, 255, 0);
  EXPECT_EQ(img.pixel(20, 225), black);
  EXPECT_EQ(img.pixel(420, 425), black);
  EXPECT_EQ(img.pixel(20, 425 - 30), green);
  // Inside the box but off the line: at x = 300 the fade has risen to 30 + 70 = 100 percent, which
  // is drawn at y = 325.
  EXPECT_EQ(img.pixel(300, 240), black);
  // Columns 19 and 421 lie just outside the box, which covers 20 to 420 inclusive.
  EXPECT_NE(img.pixel(19, 300), black);
  EXPECT_NE(img.pixel(421, 300), black);

  QTest::mouseClick(Child<QPushButton>(&d, 4), Qt::LeftButton);  // Fade Out
  EXPECT_EQ(start->text(), "100");
  EXPECT_EQ(end->text(), "0");
  // img is still the reference taken before the click, so the dialog has to redraw into the image
  // that Image() handed out. Start 100 lies at 425 - 100 = 325.
  EXPECT_EQ(img.pixel(20, 325), green);
  QTest::mouseClick(Child<QPushButton>(&d, 141), Qt::LeftButton);  // Exp.
  EXPECT_EQ(curve->text(), "100");
  EXPECT_EQ(Child<QScrollBar>(&d, 140)->value(), 0);
  // A fade-out with Exp. stays high first: the middle above the straight line.
  const FadePlotPoints p = FadePlot(100, 0, 100);
  // The points are indexed from the left edge of the box, so index 200 is column 220. A straight
  // fade from 100 to 0 would pass y = 375 there, and a smaller y is higher up.
  EXPECT_EQ(img.pixel(220, p[200]), green);
  EXPECT_LT(p[200], 375);
  curve->setFocus();
  curve->selectAll();
  // No editingFinished follows: the record and the fader must keep up with the keystrokes
  // themselves. The fader goes to 100 - (-50) = 150.
  QTest::keyClicks(curve, "-50");
  EXPECT_EQ(r.curve, -50);
  EXPECT_EQ(Child<QScrollBar>(&d, 140)->value(), 150);
  // One step up takes the end fader from 200 to 199, which is 1 percent.
  Child<QScrollBar>(&d, 128)->triggerAction(QAbstractSlider::SliderSingleStepSub);  // end fader up
  EXPECT_EQ(end->text(), "1");
  QTest::mouseClick(Child<QPushButton>(&d, 136), Qt::LeftButton);  // start 50
  EXPECT_EQ(r.startPercent, 50);
  // Out of range: OK keeps the dialog open and says the range.
  start->setText("201");
  ui->shown.clear();
  d.accept();
  EXPECT_NE(d.result(), QDialog::Accepted);
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(ui->shown[0].text, "Please enter an integer between 0 and 200.");
  // With 201 refused just before, 200 shows that the upper end belongs to the range.
  start->setText("200");
  d.accept();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(r.startPercent, 200);
}

// Any number typed, keystroke by keystroke: the record takes it (OK refuses
// it later), the fader stops at its end and the plot at the box's edge.
TEST_F(NormalizeFadeDialogsTest, FadeEditsTakeAnyTypedNumber) {
  FadeDialogRecord r{0, 100, 0};
  CFadeDlg d(r);
  struct Case {
    int edit, fader;
    const char* typed;
    int faderValue;
  };
  // The extremes of a 32-bit integer are the point of these cases: 200 - (-2147483648) does not
  // fit in an int, so the value has to be limited before it is turned into a fader position.
  for (const Case c : {Case{134, 137, "2147483647", 0}, Case{134, 137, "-2147483648", 200},
                       Case{131, 128, "2000", 0}, Case{143, 140, "2147483647", 0},
                       Case{143, 140, "-2147483648", 200}}) {
    SCOPED_TRACE(std::string(c.typed) + " in " + std::to_string(c.edit));
    auto* edit = Child<QLineEdit>(&d, c.edit);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, c.typed);
    EXPECT_EQ(Child<QScrollBar>(&d, c.fader)->value(), c.faderValue);
  }
  // The record holds the last number typed in each edit, not limited, although the faders stand at
  // their ends.
  EXPECT_EQ(r.startPercent, INT32_MIN);
  EXPECT_EQ(r.endPercent, 2000);
  // Drawn as 0 to 200 with the curve -100.
  const FadePlotPoints p = FadePlot(0, 200, -100);
  // The raw record must plot exactly like its limited values, so the limiting also happens inside
  // FadePlot.
  EXPECT_EQ(p, FadePlot(r.startPercent, r.endPercent, r.curve));
  EXPECT_EQ(p[0], kFadePlotBottom);
  for (int i : {0, 200, 400}) EXPECT_EQ(d.Image().pixel(kFadePlotLeft + i, p[i]), qRgb(0, 255, 0)) << i;
}

TEST_F(NormalizeFadeDialogsTest, FadeReachedThroughTheEditingService) {
  InstallEffectDialogs();
  // 10 and 20 differ from what Fade In sets, so the 0 and 100 checked below must have come from
  // the dialog.
  FadeSettings s{10, 20, 0};
  WhenUp("115", {[](QDialog* d) {
    QTest::mouseClick(Child<QPushButton>(d, 3), Qt::LeftButton);   // Fade In
    QTest::mouseClick(Child<QPushButton>(d, 145), Qt::LeftButton); // Log.
    QTest::mouseClick(Child<QPushButton>(d, 1), Qt::LeftButton);
  }});
  ASSERT_TRUE(Service<EditEffectDialogs>::Get().RunFadeDialog(s));
  EXPECT_EQ(s.startPercent, 0);
  EXPECT_EQ(s.endPercent, 100);
  EXPECT_EQ(s.curve, -100);
  WhenUp("115", {[](QDialog* d) {
    QTest::mouseClick(Child<QPushButton>(d, 4), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(d, 2), Qt::LeftButton);
  }});
  // Fade Out had put 100 in the start edit before Cancel; s keeps the 0 from the first run.
  EXPECT_FALSE(Service<EditEffectDialogs>::Get().RunFadeDialog(s));
  EXPECT_EQ(s.startPercent, 0);
}

}  // namespace
