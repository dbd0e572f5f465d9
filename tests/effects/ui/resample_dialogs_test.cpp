// The windows of Resampling (110), Change Sample Rate (1563) and DSP 4
// (1559) offscreen, reached through their runners once installed: the
// controls by id, what the rules leave shown after each user step, and
// what OK answers and stores.
#include "effects/ui/resample_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "effects/resample.h"
#include "effects/resample_dialog.h"
#include "effects/services/dialogs.h"
#include "model/base/settings.h"
#include "tests/effects/ui/dialog_steps.h"
#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"

namespace {

using namespace dialog_steps;

// Stands for typing a value and leaving the field. setText() does not emit editingFinished, so the
// signal is sent by hand to make the dialog recalculate.
void Leave(QDialog* d, int id, const char* text) {
  if (auto* e = Child<QLineEdit>(d, id)) {
    e->setText(text);
    emit e->editingFinished();
  }
}

// Values sit in edits or in labels depending on the control, so both kinds are tried. The "?" for
// an unknown id makes a comparison fail readably instead of dereferencing null.
QString Text(QDialog* d, int id) {
  if (auto* e = d->findChild<QLineEdit*>(QString::number(id))) return e->text();
  if (auto* l = d->findChild<QLabel*>(QString::number(id))) return l->text();
  return "?";
}

// Any button: push, radio or check.
void Click(QDialog* d, int id) {
  if (auto* b = Child<QAbstractButton>(d, id)) b->click();
}

bool On(QDialog* d, int id) { return Child<QWidget>(d, id)->isEnabled(); }

class ResampleDialogsTest : public CoreTest {
 protected:
  // The application object comes first because widgets need it, and the runners are installed
  // before a test calls them. The project has 100000 samples at 44100 Hz with the first 44100
  // selected, the numbers the expected texts are worked out from.
  void SetUp() override {
    EnsureQtApp();
    CoreTest::SetUp();
    InstallResampleDialogs();
    ProjektBuilder b("dialog");
    b.Tracks(1).Length(100000).Rate(44100).Folder("/tmp/");
    p = b.Make();
    p->pi_RangeInfo.ri_Left = 0;
    p->pi_RangeInfo.ri_Right = 44100;
  }
  // The projects go before the base fixture is torn down.
  void TearDown() override {
    DeleteAllProjekts();
    CoreTest::TearDown();
  }
  ProjektInfo* p = nullptr;
};

TEST_F(ResampleDialogsTest, ResamplingShowsItsRulesAndAnswersTheType) {
  WhenUp("110", {[](QDialog* d) {
           EXPECT_EQ(Text(d, 165), "44100");
           EXPECT_EQ(Text(d, 163), "1.1000");
           EXPECT_TRUE(Child<QRadioButton>(d, 174)->isChecked());
           EXPECT_FALSE(On(d, 466));
           EXPECT_FALSE(On(d, 464));
           // Mode 0: rates typed become the factor.
           Click(d, 171);
           EXPECT_TRUE(On(d, 466));
           EXPECT_FALSE(On(d, 176));
           Leave(d, 168, "48000");
           // 48000 / 44100 = 1.08844, shown with four decimals.
           EXPECT_EQ(Text(d, 163), "1.0884");
           Click(d, 114);
           // The length is worked out from the rounded factor: 44100 * 1.0884 = 47998.4, hence
           // 47998 and not 48000.
           EXPECT_EQ(Text(d, 166), "47998");
           // Mode 2, smooth: the list on, the fade range off.
           Click(d, 173);
           Click(d, 463);
           EXPECT_TRUE(On(d, 464));
           EXPECT_FALSE(On(d, 176));
           Child<QComboBox>(d, 464)->setCurrentIndex(4);
           Leave(d, 164, "12");
           EXPECT_EQ(Text(d, 163), "0.5000");
           // Clicked while mode 2 is on; the box was disabled when the dialog opened and became
           // usable after the first mode change.
           Child<QCheckBox>(d, 466)->click();
           Click(d, 1);
         }});
  // The answer is a type number, and a nonzero one tells OK from the 0 of Cancel.
  EXPECT_EQ(RunResampleDialog(p), 16);
  EXPECT_EQ(TheSettings.ResaFaktor, 0.5);
  EXPECT_EQ(ResampleSettings.rs_Smoothness, 4);
  EXPECT_EQ(ResampleSettings.rs_FilterTaps, 24);
  EXPECT_EQ(ResampleSettings.rs_Algorithm, 2);
  // A factor out of range keeps the dialog open; Cancel answers 0.
  WhenUp("110", {[](QDialog* d) {
                   // The text is set without editingFinished, so OK itself has to read and check
                   // the edit. The second step then finds the dialog still open.
                   Child<QLineEdit>(d, 163)->setText("80");
                   Click(d, 1);
                 },
                 [](QDialog* d) {
                   EXPECT_TRUE(d->isVisible());
                   Click(d, 2);
                 }});
  EXPECT_EQ(RunResampleDialog(p), 0);
  // Still the 0.5 of the first run: neither the refused 80 nor Cancel has stored anything.
  EXPECT_EQ(TheSettings.ResaFaktor, 0.5);
}

TEST_F(ResampleDialogsTest, ChangeRatePresetsAndQuality) {
  WhenUp("1563", {[](QDialog* d) {
           EXPECT_FALSE(On(d, 9));
           EXPECT_TRUE(Child<QPushButton>(d, 478)->isChecked());
           // Plain setText() is enough here: the preset buttons follow the text, 479 being pressed
           // at exactly 32000 and released again at 32001.
           Child<QLineEdit>(d, 475)->setText("32000");
           EXPECT_TRUE(Child<QPushButton>(d, 479)->isChecked());
           EXPECT_FALSE(Child<QPushButton>(d, 478)->isChecked());
           Child<QLineEdit>(d, 475)->setText("32001");
           EXPECT_FALSE(Child<QPushButton>(d, 479)->isChecked());
           Click(d, 476);
           EXPECT_EQ(Text(d, 475), "96000");
           Click(d, 471);
           Click(d, 1);
         }});
  ChangeRateDialogRecord record;
  // Prepares the record before the runner shows it. The results are then read from
  // TheResampleState and not from the record.
  OpenChangeRateDialog(record);
  EXPECT_TRUE(Service<EffectResampleDialogs>::Get().RunChangeRate(record));
  EXPECT_EQ(TheResampleState.csrRate, 96000);
  EXPECT_EQ(TheResampleState.csrPreset, 1);
  EXPECT_EQ(TheResampleState.csrQuality, 1);
}

TEST_F(ResampleDialogsTest, Dsp4TypedValues) {
  // Fixes the starting factor, so the results below do not depend on what the settings held
  // before.
  TheSettings.ResaFaktor = 1.0;
  WhenUp("1559", {[](QDialog* d) {
           EXPECT_EQ(Text(d, 165), "100000");
           Click(d, 174);
           auto* factor = Child<QLineEdit>(d, 163);
           factor->setText("2");
           // setText() does not emit textEdited, the signal of a user's typing, so it is sent by
           // hand. The new length follows at once: 100000 * 2 = 200000.
           emit factor->textEdited("2");
           EXPECT_EQ(Text(d, 166), "200000");
           EXPECT_EQ(Text(d, 178), "60.000");
           // This value is entered as if the field were left, and OK stores it as ResaDelta.
           Leave(d, 176, "1234");
           Click(d, 1);
         }});
  Dsp4DialogRecord record;
  OpenDsp4Dialog(record, p);
  EXPECT_TRUE(Service<EffectResampleDialogs>::Get().RunDsp4(record));
  EXPECT_EQ(TheSettings.ResaFaktor, 2.0);
  EXPECT_EQ(TheSettings.ResaDelta, 1234);
  EXPECT_EQ(TheSettings.ResaAlgorithmus, 3);
}

}  // namespace
