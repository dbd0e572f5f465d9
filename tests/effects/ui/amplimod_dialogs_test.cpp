// The windows of Amplitude Modulation (1682), the Waveform Generator (240)
// and DSP 9 / DSP 10 (1564, 1565) offscreen, reached through the effects'
// runners once installed: their controls by id, what OK leaves in the
// records, and the generator's checks that keep its window open.
#include "effects/ui/amplimod_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/dsp_placeholders.h"
#include "effects/services/dialogs.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "tests/effects/ui/dialog_steps.h"
#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"

namespace {

using namespace dialog_steps;

class AmpliModDialogsTest : public CoreTest {
 protected:
  void SetUp() override {
    // Qt needs its application object before any widget is made, so this comes first.
    EnsureQtApp();
    CoreTest::SetUp();
    InstallAmpliModDialogs();
  }
  void TearDown() override {
    DeleteAllProjekts();
    CoreTest::TearDown();
  }
  static ProjektInfo* Make(const char* name, int32_t frames = 100, int bits = 16) {
    return ProjektBuilder(name).Length(frames).Bits(bits).Folder("/tmp/").Make();
  }
};

TEST_F(AmpliModDialogsTest, AmplitudeModulationOffersTheModulatorsAndStoresTheChoice) {
  ProjektInfo* p = Make("Work.RAP");
  Make("A.RAP");
  ProjektInfo* b = Make("B.RAP");
  // Cleared so that the equality check after OK shows the copy box set its own bit and no other.
  TheSettings.UndoFunctionFlags = 0;
  std::vector<std::string> listed;
  // The steps are queued before the runner is called, because the runner blocks in the dialog's
  // modal loop and only the timer can act inside it.
  WhenUp("1682", {[&](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Amplitude Modulation");
    auto* list = Child<QComboBox>(d, 251);
    for (int i = 0; i < list->count(); ++i) listed.push_back(list->itemText(i).toStdString());
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_FALSE(Child<QCheckBox>(d, 302)->isChecked());
    for (int id : {326, 190, 191}) EXPECT_FALSE(Child<QPushButton>(d, id)->isEnabled()) << id;
    for (int id : {3, 1, 2}) EXPECT_TRUE(Child<QPushButton>(d, id)->isEnabled()) << id;
    // Index 2 is B.RAP, after the blank entry and A.RAP. The project being worked on is not
    // offered as its own modulator.
    list->setCurrentIndex(2);
    Child<QCheckBox>(d, 302)->setChecked(true);
    Press(d, 1);
  }});
  EXPECT_EQ(RunAmpliModDialog(p), b);
  EXPECT_EQ(listed, (std::vector<std::string>{" ", "A.RAP", "B.RAP"}));
  EXPECT_EQ(TheSettings.UndoFunctionFlags, kAmpliModCopyBit);
  // Preview on the blank entry tells there is no modulator; Cancel gives none.
  ui->shown.clear();
  // Two steps, because Preview leaves the window open and a second one has to cancel it. The first
  // also finds B.RAP still chosen from the last run.
  WhenUp("1682", {[&](QDialog* d) {
                    EXPECT_EQ(Child<QComboBox>(d, 251)->currentText(), "B.RAP");
                    Child<QComboBox>(d, 251)->setCurrentIndex(Child<QComboBox>(d, 251)->findText(" "));
                    Press(d, 3);
                  },
                  [&](QDialog* d) { Press(d, 2); }});
  EXPECT_EQ(RunAmpliModDialog(p), nullptr);
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(ui->shown[0].id, 208);
}

TEST_F(AmpliModDialogsTest, TheGeneratorKeepsItsWindowOpenUntilTheNumbersFit) {
  ProjektInfo* p = Make("Work.RAP", 100);
  // Each step ends in OK. The first two are refused and leave the window up for the next step; the
  // third closes it.
  WhenUp("240", {[&](QDialog* d) {
                   EXPECT_EQ(d->windowTitle(), "Waveform Generator");
                   EXPECT_TRUE(Child<QRadioButton>(d, 150)->isChecked());
                   EXPECT_EQ(Child<QLineEdit>(d, 445)->text(), "1000");
                   EXPECT_EQ(Child<QLineEdit>(d, 446)->text(), "44100");
                   EXPECT_FALSE(Child<QPushButton>(d, 9)->isEnabled());
                   Child<QLineEdit>(d, 445)->setText("fast");
                   Press(d, 1);
                 },
                 [&](QDialog* d) {
                   // The spaces around 2205 are accepted, so the second message can only concern
                   // field 446. 2e9 is read as a number, but lies above the limit of 1073741824.
                   Child<QLineEdit>(d, 445)->setText(" 2205 ");
                   Child<QLineEdit>(d, 446)->setText("2e9");
                   Press(d, 1);
                 },
                 [&](QDialog* d) {
                   Child<QLineEdit>(d, 446)->setText("40.5");
                   Child<QRadioButton>(d, 155)->setChecked(true);
                   Press(d, 1);
                 }});
  ASSERT_EQ(RunWaveformGenerator(p), 1);
  ASSERT_EQ(ui->shown.size(), 2u);
  EXPECT_EQ(ui->shown[0].id, 61713);
  EXPECT_EQ(ui->shown[1].text, "Please enter a number between 0 and 1073741824.");
  ProjektInfo* clip = GetClipProjekt(PROJEKT_PHYSICAL);
  ASSERT_NE(clip, nullptr);
  // The length 40.5 is accepted as a decimal number and yields 40 whole frames.
  EXPECT_EQ(clip->pi_Size, 40);
  EXPECT_EQ(GeneratorWaveform(), GEN_SAW_DOWN);
  // Cancel generates nothing; the waveform chosen last is checked.
  WhenUp("240", {[&](QDialog* d) {
    // A new window checks the waveform of the last successful run, not 150 as at the first
    // opening.
    EXPECT_TRUE(Child<QRadioButton>(d, 155)->isChecked());
    Press(d, 2);
  }});
  EXPECT_EQ(RunWaveformGenerator(p), 0);
}

TEST_F(AmpliModDialogsTest, DSP9And10ShowTheirEmptyDialogs) {
  ProjektInfo* p = Make("Work.RAP");
  p->pi_RangeInfo.ri_Left = 10;
  p->pi_RangeInfo.ri_Right = 20;
  for (const auto& [id, title] : {std::pair{1564, "DSP 9"}, std::pair{1565, "DSP 10"}}) {
    // Shows that the window really opened: a runner that returned 1 without showing anything would
    // otherwise pass.
    bool seen = false;
    // WhenUp keeps the name as a bare pointer, so it is given string literals, which outlive the
    // timer; a temporary string would not. The title is copied by name because C++17 lambdas
    // cannot capture a structured binding directly.
    WhenUp(id == 1564 ? "1564" : "1565", {[&, title = title](QDialog* d) {
      seen = true;
      EXPECT_EQ(d->windowTitle(), title);
      Press(d, 1);
    }});
    EXPECT_EQ(id == 1564 ? RunDSP9Dialog(p) : RunDSP10Dialog(p), 1);
    EXPECT_TRUE(seen);
  }
}

}  // namespace
