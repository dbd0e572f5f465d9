// The windows of Room Simulation (1560) and Convolution (1558) offscreen,
// reached through the effects' runners once installed: their controls by
// id, presets and their pressed state, the graph's back buffer, and what OK
// leaves in the settings.
#include "effects/ui/room_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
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
#include "tests/effects/ui/dialog_steps.h"
#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"

namespace {

using namespace dialog_steps;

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
  Make("IMP.RAP", 1000);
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
                    pressedMedium = Child<QPushButton>(d, 316)->isChecked();
                    // 327 shows every value it sets, yet is never pressed.
                    Press(d, 327);
                    high = Child<QLineEdit>(d, 254)->text();
                    low = Child<QLineEdit>(d, 258)->text();
                    dbText = Child<QLineEdit>(d, 248)->text();
                    lockedOut = !Child<QPushButton>(d, 326)->isEnabled() && !Child<QPushButton>(d, 332)->isEnabled() &&
                                !Child<QPushButton>(d, 327)->isChecked();
                    const QImage& g = static_cast<CRoomSimDlg*>(d)->Graph();
                    for (int x = 0; x < g.width() && !graphDrawn; ++x)
                      for (int y = 0; y < g.height() && !graphDrawn; ++y)
                        graphDrawn = g.pixelColor(x, y) == QColor(0, 0, 160);
                    auto* list = Child<QComboBox>(d, 319);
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
  EXPECT_EQ(TheRoomSimSettings().rsm_Db, -8);
  EXPECT_EQ(TheRoomSimSettings().rsm_HighDamp, 0);
  EXPECT_TRUE(GetCreateCopyBit(FX_ROOMSIM));
}

TEST_F(RoomDialogsTest, ConvolutionFaderAndOk) {
  ProjektInfo* p = Make("TARGET.RAP", 1000);
  Make("IMP.RAP", 1000);
  QString dbText;
  WhenUp("1558", {[&](QDialog* d) {
                    Child<QScrollBar>(d, 249)->setValue(45);  // level + 40
                    dbText = Child<QLineEdit>(d, 248)->text();
                    Type(d, 302, "30");
                    Press(d, 317);  // "Small Room"
                    EXPECT_TRUE(Child<QPushButton>(d, 317)->isChecked());
                    Type(d, 302, "31");
                    EXPECT_FALSE(Child<QPushButton>(d, 317)->isChecked());
                    auto* list = Child<QComboBox>(d, 319);
                    list->setCurrentIndex(list->findText("IMP.RAP"));
                    Press(d, 1);
                  }});
  ProjektInfo* chosen = RunConvolutionDialog(p);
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
  const Case cases[] = {{248, "30", 61714, "Please enter an integer between -40 and 20."},
                        {304, "10", 61714, "Please enter an integer between 20 and 100."},
                        {251, "101", 61714, "Please enter an integer between 0 and 100."},
                        {302, "x", 61712, nullptr}};
  std::vector<std::function<void(QDialog*)>> steps;
  for (const Case& c : cases)
    steps.push_back([&, c](QDialog* d) {
      Type(d, c.edit, c.text);
      EXPECT_EQ(Child<QLineEdit>(d, c.edit)->text(), c.text);
      ui->shown.clear();
      Press(d, 1);
      ASSERT_EQ(ui->shown.size(), 1u) << c.text;
      EXPECT_EQ(ui->shown[0].helpContext ? ui->shown[0].helpContext : ui->shown[0].id, c.message) << c.text;
      if (c.shown) EXPECT_EQ(ui->shown[0].text, c.shown);
      EXPECT_TRUE(d->isVisible());
      Type(d, c.edit, c.edit == 304 ? "20" : "0");
    });
  steps.push_back([](QDialog* d) {
    auto* list = Child<QComboBox>(d, 319);
    list->setCurrentIndex(list->findText("IMP.RAP"));
    Press(d, 1);
  });
  WhenUp("1558", steps);
  ASSERT_NE(RunConvolutionDialog(p), nullptr);
  EXPECT_EQ(TheConvolutionSettings().cv_Db, 0);
  EXPECT_EQ(TheConvolutionSettings().hall[2], 20);

  QString dbShown;
  WhenUp("1560", {[&](QDialog* d) {
                    Type(d, 248, "-50");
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

}  // namespace
