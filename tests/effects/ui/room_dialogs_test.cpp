// The windows of Room Simulation (1560) and Convolution (1558) offscreen,
// reached through the effects' runners once installed: their controls by
// id, presets and their pressed state, the graph's back buffer, and what OK
// leaves in the settings.
#include "effects/ui/room_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/effect_types.h"
#include "effects/services/dialogs.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/store/vpointer.h"
#include "tests/effects/ui/dialog_steps.h"
#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"

namespace {

using namespace dialog_steps;

// setText() emits textChanged but not textEdited, so the signal is sent by hand to make the dialog
// treat the text as typed by the user.
void Type(QDialog* d, int id, const char* text) {
  if (auto* e = Child<QLineEdit>(d, id)) {
    e->setText(text);
    emit e->textEdited(text);
  }
}

class RoomDialogsTest : public CoreTest {
 protected:
  void SetUp() override {
    EnsureQtApp();
    CoreTest::SetUp();
    InstallRoomDialogs();
  }
  // The tests leave their projects behind, so these are deleted here, before the base fixture is
  // torn down.
  void TearDown() override {
    DeleteAllProjekts();
    CoreTest::TearDown();
  }
  ProjektInfo* Make(const char* name, int32_t frames) {
    ProjektInfo* p = ProjektBuilder(name).Length(frames).Folder("/tmp/").Make();
    return p;
  }
};

TEST_F(RoomDialogsTest, RoomPresetsMatchingGraphAndOk) {
  ProjektInfo* p = Make("TARGET.RAP", 1000);
  // The impulse must exist before the dialog opens, since the steps look it up by name in the
  // dialog's list.
  Make("IMP.RAP", 1000);
  // What the steps see is copied into locals and checked after the runner returns, when the dialog
  // is no longer there to ask.
  bool pressedMedium = false, graphDrawn = false, lockedOut = false;
  QString high, low, dbText;
  WhenUp("1560", {[&](QDialog* d) {
                    // Typing the "Medium" values presses its button.
                    Type(d, 248, "-5");
                    Type(d, 302, "50");
                    Type(d, 251, "40");
                    Type(d, 303, "80");
                    Type(d, 304, "40");
                    Type(d, 254, "100");
                    Type(d, 258, "100");
                    // Read after all seven values are in, because the button is pressed by a match
                    // of the values and not by a click.
                    pressedMedium = Child<QPushButton>(d, 316)->isChecked();
                    // 327 shows every value it sets, yet is never pressed.
                    Press(d, 327);
                    high = Child<QLineEdit>(d, 254)->text();
                    low = Child<QLineEdit>(d, 258)->text();
                    dbText = Child<QLineEdit>(d, 248)->text();
                    // After 327 the buttons 326 and 332 are disabled, and 327 itself stays
                    // unpressed even though its values are the ones shown.
                    lockedOut = !Child<QPushButton>(d, 326)->isEnabled() && !Child<QPushButton>(d, 332)->isEnabled() &&
                                !Child<QPushButton>(d, 327)->isChecked();
                    const QImage& g = static_cast<CRoomSimDlg*>(d)->Graph();
                    // Searches the back buffer for one pixel of the graph's blue and stops both
                    // loops at the first hit, so the test does not depend on where the curve runs.
                    for (int x = 0; x < g.width() && !graphDrawn; ++x)
                      for (int y = 0; y < g.height() && !graphDrawn; ++y)
                        graphDrawn = g.pixelColor(x, y) == QColor(0, 0, 160);
                    auto* list = Child<QComboBox>(d, 319);
                    // findText() gives -1 for a missing name, which would clear the selection; the
                    // check of the chosen name below would then fail.
                    list->setCurrentIndex(list->findText("IMP.RAP"));
                    Child<QCheckBox>(d, 306)->setChecked(true);
                    Press(d, 1);
                  }});
  ProjektInfo* chosen = RunRoomSimDialog(p);
  EXPECT_TRUE(pressedMedium);
  EXPECT_EQ(high, "0");
  EXPECT_EQ(low, "0");
  EXPECT_EQ(dbText, "-8");
  EXPECT_TRUE(lockedOut);
  EXPECT_TRUE(graphDrawn);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->pi_Name, "IMP.RAP");
  // The -8 and the 0 are what 327 put in the edits, not the -5 and 100 typed earlier: OK stores
  // what is shown last.
  EXPECT_EQ(TheRoomSimSettings().rsm_Db, -8);
  EXPECT_EQ(TheRoomSimSettings().rsm_HighDamp, 0);
  EXPECT_TRUE(GetCreateCopyBit(FX_ROOMSIM));
}

TEST_F(RoomDialogsTest, ConvolutionFaderAndOk) {
  ProjektInfo* p = Make("TARGET.RAP", 1000);
  Make("IMP.RAP", 1000);
  QString dbText;
  WhenUp("1558", {[&](QDialog* d) {
                    EXPECT_FALSE(Child<QPushButton>(d, 9)->isEnabled());  // Help
                    // The fader is the level shifted by 40 to start at zero, so 45 means a level
                    // of 5.
                    Child<QScrollBar>(d, 249)->setValue(45);  // level + 40
                    dbText = Child<QLineEdit>(d, 248)->text();
                    Type(d, 302, "30");
                    Press(d, 317);  // "Small Room"
                    EXPECT_TRUE(Child<QPushButton>(d, 317)->isChecked());
                    // Editing a value away from the preset releases its button again.
                    Type(d, 302, "31");
                    EXPECT_FALSE(Child<QPushButton>(d, 317)->isChecked());
                    auto* list = Child<QComboBox>(d, 319);
                    list->setCurrentIndex(list->findText("IMP.RAP"));
                    Press(d, 1);
                  }});
  ProjektInfo* chosen = RunConvolutionDialog(p);
  // dbText was read right after the fader moved, before 317 was pressed, so it holds the fader's
  // 5, while cv_Db holds the level as it stood at OK.
  EXPECT_EQ(dbText, "5");
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(TheConvolutionSettings().cv_Db, -5);
  EXPECT_EQ(TheConvolutionSettings().cv_Orig, 31);
  EXPECT_EQ(ConvolutionImpulseName(), "IMP.RAP");
}

// A typed value is kept as typed; OK refuses one outside its range (or no
// number) with the range message, the dialog open and nothing stored. The
// room's Length above 100 is 100; its Preview shows the values back.
TEST_F(RoomDialogsTest, TypedValuesOutsideTheirRangesAreRefused) {
  ProjektInfo* p = Make("TARGET.RAP", 1000);
  Make("IMP.RAP", 1000);
  struct Case {
    int edit;
    const char* text;
    int message;
    const char* shown;
  };
  // Three numbers just or well outside their ranges, and one text that is no number. That last
  // case has its own message number, and its wording is not compared.
  const Case cases[] = {{248, "30", 61714, "Please enter an integer between -40 and 20."},
                        {304, "10", 61714, "Please enter an integer between 20 and 100."},
                        {251, "101", 61714, "Please enter an integer between 0 and 100."},
                        {302, "x", 61712, nullptr}};
  std::vector<std::function<void(QDialog*)>> steps;
  // Builds one step per case. The case is captured by value because the step runs later, after the
  // loop variable is gone; the rest is captured by reference and outlives the dialog.
  for (const Case& c : cases)
    steps.push_back([&, c](QDialog* d) {
      Type(d, c.edit, c.text);
      EXPECT_EQ(Child<QLineEdit>(d, c.edit)->text(), c.text);
      ui->shown.clear();
      Press(d, 1);
      ASSERT_EQ(ui->shown.size(), 1u) << c.text;
      // The message number may be in helpContext or in id, so id is taken when helpContext is
      // zero.
      EXPECT_EQ(ui->shown[0].helpContext ? ui->shown[0].helpContext : ui->shown[0].id, c.message) << c.text;
      if (c.shown) { EXPECT_EQ(ui->shown[0].text, c.shown); }
      EXPECT_TRUE(d->isVisible());
      // Puts a valid value back, so that the next refusal comes from the next case's field alone.
      // Field 304 needs 20, the bottom of its range, where 0 would be refused; the others accept
      // 0.
      Type(d, c.edit, c.edit == 304 ? "20" : "0");
    });
  // The last step finds every field valid again, picks the impulse and closes the dialog with OK.
  steps.push_back([](QDialog* d) {
    auto* list = Child<QComboBox>(d, 319);
    list->setCurrentIndex(list->findText("IMP.RAP"));
    Press(d, 1);
  });
  WhenUp("1558", steps);
  ASSERT_NE(RunConvolutionDialog(p), nullptr);
  // The stored 0 and 20 are the replacement values, so nothing of the refused texts has reached
  // the settings.
  EXPECT_EQ(TheConvolutionSettings().cv_Db, 0);
  EXPECT_EQ(TheConvolutionSettings().hall[2], 20);

  QString dbShown;
  WhenUp("1560", {[&](QDialog* d) {
                    Type(d, 248, "-50");
                    // Emptied here and counted after the dialog closes: the one message belongs to
                    // the refused Preview, which shows that the 150 typed into 304 was cut to 100
                    // without a message.
                    ui->shown.clear();
                    Press(d, 3);  // Preview: refused, the stored values shown again
                    dbShown = Child<QLineEdit>(d, 248)->text();
                    Type(d, 304, "150");
                    auto* list = Child<QComboBox>(d, 319);
                    list->setCurrentIndex(list->findText("IMP.RAP"));
                    Press(d, 1);
                  }});
  ASSERT_NE(RunRoomSimDialog(p), nullptr);
  EXPECT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(dbShown, "0");
  EXPECT_EQ(TheRoomSimSettings().rsm_Length, 100);
}

// The graph draws the impulse's own peaks under the envelope: bars where
// the impulse is loud, none where it is silent, in both draw modes.
TEST_F(RoomDialogsTest, RoomGraphShowsTheImpulsesPeaks) {
  ProjektInfo* p = Make("TARGET.RAP", 1000);
  // Twice as long as the loud part written below, so its second half stays silent and the graph
  // has a clear border in the middle.
  ProjektInfo* imp = Make("IMP.RAP", 2000);
  std::vector<int16_t> loud(1000);
  // Alternating signs give a strong peak in both directions, however few samples fall into one
  // column of the graph.
  for (size_t i = 0; i < loud.size(); ++i) loud[i] = i % 2 ? 30000 : -30000;
  // Writes the loud samples from position 0 of the first track. The pointer is freed before the
  // dialog opens and reads the impulse.
  VPointer* vp = CreateVPointer(GetTrack(imp, 0), 0, VP_WRITE, 2, "TEST", __LINE__, 0);
  WriteSamples(vp, loud.data(), static_cast<int32_t>(loud.size()));
  FreeVPointer(vp, "TEST", __LINE__);
  const QColor peak(160, 0, 0);
  // Counts pixels of exactly the peak colour in the columns from "from" up to but not including
  // "to", over the full height.
  const auto count = [&](const QImage& g, int from, int to) {
    int n = 0;
    for (int x = from; x < to; ++x)
      for (int y = 0; y < g.height(); ++y) n += g.pixelColor(x, y) == peak;
    return n;
  };
  // The starting values are chosen to fail: if the step never ran, 0 would not exceed the loud
  // limit and -1 would not equal the silent 0.
  int loudLin = 0, silentLin = -1, loudLog = 0, silentLog = -1;
  WhenUp("1560", {[&](QDialog* d) {
                    Press(d, 325);  // "Original": the envelope 1 nearly everywhere
                    auto* list = Child<QComboBox>(d, 319);
                    list->setCurrentIndex(list->findText("IMP.RAP"));
                    const QImage& g = static_cast<CRoomSimDlg*>(d)->Graph();
                    // 1000 loud samples of 2000 put the border at half the width. Ten columns on
                    // each side are left out, so that a column covering both parts cannot disturb
                    // the counts.
                    const int mid = g.width() / 2;
                    loudLin = count(g, 0, mid - 10);
                    silentLin = count(g, mid + 10, g.width());
                    Child<QRadioButton>(d, 385)->click();  // dB log
                    // Fetched again after the switch to the dB view, so that the count is made on
                    // the image drawn in that mode.
                    const QImage& h = static_cast<CRoomSimDlg*>(d)->Graph();
                    loudLog = count(h, 0, mid - 10);
                    silentLog = count(h, mid + 10, h.width());
                    Press(d, 2);
                  }});
  RunRoomSimDialog(p);
  // 15000 pixels, for example 150 columns with bars 100 pixels high: enough to rule out a few
  // stray marks without fixing the exact shape.
  EXPECT_GT(loudLin, 150 * 100);
  EXPECT_EQ(silentLin, 0);
  EXPECT_GT(loudLog, 150 * 100);
  EXPECT_EQ(silentLog, 0);
}

}  // namespace
