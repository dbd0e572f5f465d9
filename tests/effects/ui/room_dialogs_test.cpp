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

}  // namespace
