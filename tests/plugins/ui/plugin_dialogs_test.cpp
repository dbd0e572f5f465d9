// The chain dialog (280) and the property page (282) offscreen: pages of
// sixteen controls with Previous and Next, scale points by their labels, a
// line of the installed list inserting its own plug-in where two share a
// name, the Create Copy box stored on OK, Cancel dropping the offline chain.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>

#include "plugins/ui/plugin_dialogs.h"
#include "tests/effects/ui/dialog_steps.h"
#include "tests/plugins/plugin_fixture.h"

using namespace plugin_test;
using namespace dialog_steps;

namespace {

class PlugInDialogsTest : public PlugInTest {
 protected:
  void SetUp() override {
    EnsureQtApp();
    PlugInTest::SetUp();
    InstallPlugInDialogs();
  }
};

TEST_F(PlugInDialogsTest, PropertyPagesOfSixteenControlsWithScalePoints) {
  PlugInChain* chain = plugins::NewChain(CHAIN_MIXER, CHAINKIND_TRACK, nullptr, 1);
  ASSERT_TRUE(plugins::AppendPlugIn(chain, "http://tessaroven.test/plugins/many"));
  PlugInEntry* e = chain->pc_PlugIns[0].get();
  {
    CPlugInPropertiesDlg page(e, nullptr);
    EXPECT_EQ(page.PageCount(), 2);
    EXPECT_EQ(page.findChildren<QSlider*>().size(), 16);
    EXPECT_FALSE(Child<QPushButton>(&page, 506)->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(&page, 114)->isEnabled());
    // An integer control with scale points shows and takes their labels.
    auto* edit = page.findChild<QLineEdit*>("edit_c1");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "Low");
    edit->setText("High");
    emit edit->editingFinished();
    QApplication::processEvents();
    EXPECT_EQ(e->pie_Instance[0]->Control(1), 2.0f);
    EXPECT_EQ(page.findChild<QLineEdit*>("edit_c1")->text(), "High");
    Press(reinterpret_cast<QDialog*>(&page), 114);
    EXPECT_EQ(page.Page(), 2);
    EXPECT_EQ(page.findChildren<QSlider*>().size(), 4);
    EXPECT_NE(page.findChild<QSlider*>("slider_c19"), nullptr);
    EXPECT_TRUE(Child<QPushButton>(&page, 506)->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(&page, 114)->isEnabled());
    Press(reinterpret_cast<QDialog*>(&page), 506);
    EXPECT_EQ(page.Page(), 1);
    // A plain control's slider spans its range.
    auto* slider = page.findChild<QSlider*>("slider_c0");
    slider->setValue(slider->maximum());
    EXPECT_EQ(e->pie_Instance[0]->Control(0), 2.0f);
  }
  plugins::FreeChain(chain);
}

// A swh filter's cutoff, whose bounds and default the plug-in gives as
// fractions of the rate: the page shows it and takes it in hertz.
TEST_F(PlugInDialogsTest, ACutoffInFractionsOfTheRateIsShownAndTypedInHertz) {
  const std::string uri = "http://plugin.org.uk/swh-plugins/buttlow_iir";
  setenv("LV2_PATH", "/usr/lib/lv2", 1);
  if (!lv2::FindPlugIn(uri)) {
    UseTestBundle();
    GTEST_SKIP() << "swh-lv2 not installed";
  }
  PlugInChain* chain = plugins::NewChain(CHAIN_MIXER, CHAINKIND_TRACK, nullptr, 1);
  ASSERT_EQ(chain->pc_Rate, 44100);
  ASSERT_TRUE(plugins::AppendPlugIn(chain, uri));
  PlugInEntry* e = chain->pc_PlugIns[0].get();
  {
    CPlugInPropertiesDlg page(e, nullptr);
    auto* edit = page.findChild<QLineEdit*>("edit_cutoff");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QString::number(0.112575f * 44100));
    const struct {
      const char* typed;
      float value;
    } rows[] = {{"1000", 1000.0f}, {"30000", 0.45f * 44100}};
    for (const auto& r : rows) {
      page.findChild<QLineEdit*>("edit_cutoff")->setText(r.typed);
      emit page.findChild<QLineEdit*>("edit_cutoff")->editingFinished();
      QApplication::processEvents();
      EXPECT_NEAR(e->pie_Instance[0]->Control(0), r.value, 0.01) << r.typed;
    }
  }
  plugins::FreeChain(chain);
  UseTestBundle();
}

TEST_F(PlugInDialogsTest, ALineInsertsItsOwnPlugInWhereTwoShareAName) {
  ProjektInfo* p = Make("two", 1, 1000);
  PlugInChain** slot = &plugins::OfflinePlugInChain();
  plugins::NewOfflineChain(p);
  {
    CPlugInDialog dialog(slot, p, nullptr);
    auto* list = Child<QListWidget>(&dialog, 1009);
    const auto twins = list->findItems("Test Gain", Qt::MatchExactly);
    ASSERT_EQ(twins.size(), 2);
    for (QListWidgetItem* item : twins) dialog.AppendInstalled(list->row(item));
    ASSERT_EQ((*slot)->pc_PlugIns.size(), 2u);
    EXPECT_EQ((*slot)->pc_PlugIns[0]->pie_Uri, twins[0]->data(Qt::UserRole).toString().toStdString());
    EXPECT_EQ((*slot)->pc_PlugIns[1]->pie_Uri, twins[1]->data(Qt::UserRole).toString().toStdString());
    EXPECT_NE((*slot)->pc_PlugIns[0]->pie_Uri, (*slot)->pc_PlugIns[1]->pie_Uri);
    EXPECT_EQ(Child<QListWidget>(&dialog, 1007)->count(), 2);
    // A refused plug-in: its message, no line.
    dialog.AppendInstalled(list->row(list->findItems("Test Crash", Qt::MatchExactly).front()));
    EXPECT_EQ(Child<QListWidget>(&dialog, 1007)->count(), 2);
    EXPECT_NE(Shown().find("crashed: signal 11"), std::string::npos);
    dialog.DeleteLast();
    dialog.DeleteLast();
    dialog.DeleteLast();  // on an empty chain: nothing
    EXPECT_EQ(Child<QListWidget>(&dialog, 1007)->count(), 0);
  }
}

TEST_F(PlugInDialogsTest, OkStoresCreateCopyAndCancelDropsTheOfflineChain) {
  ProjektInfo* p = Make("ok", 1, 1000);
  SetCreateCopyBit(FX_PLUGIN, true);
  WhenUp("280", {[](QDialog* d) {
           Child<QCheckBox>(d, 302)->setChecked(false);
           Press(d, 1);
         }});
  EXPECT_EQ(RunPlugInDialog(p), 1);
  EXPECT_FALSE(GetCreateCopyBit(FX_PLUGIN));
  EXPECT_NE(plugins::OfflinePlugInChain(), nullptr);
  WhenUp("280", {[](QDialog* d) {
           Child<QCheckBox>(d, 302)->setChecked(true);
           Press(d, 2);
         }});
  EXPECT_EQ(RunPlugInDialog(p), 0);
  EXPECT_FALSE(GetCreateCopyBit(FX_PLUGIN));
  EXPECT_EQ(plugins::OfflinePlugInChain(), nullptr);
}

}  // namespace
