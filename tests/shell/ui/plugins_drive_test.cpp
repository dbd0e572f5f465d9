// The plug-in host as a user meets it on the real main window: Effects >
// LV2 PlugIns... on a stereo wave (a plug-in appended by double-click, its
// page's preset and controls, a second one removed again, Test and Preview
// played, Create Copy cleared, OK) halves the span and only it, and Edit >
// Undo brings it back; a strip's chain dialog offers no Test, Preview or
// Create Copy, shows its latency and goes with its last plug-in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/playunit.h"
#include "mixer/services/chains.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/project/viptypes.h"
#include "model/projfile/session.h"
#include "model/services/shell.h"
#include "platform/plugin/lv2host.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "plugins/chain.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

constexpr int kPlugIns = 33368, kEditUndo = 32968;

template <class T>
T* Child(QWidget* d, const QString& name) {
  return d->findChild<T*>(name);
}
template <class T>
T* Child(QWidget* d, int id) {
  return Child<T>(d, QString::number(id));
}

QListWidgetItem* Installed(QWidget* d, const char* name) {
  auto* list = Child<QListWidget>(d, 1009);
  const auto found = list->findItems(name, Qt::MatchExactly);
  return found.isEmpty() ? nullptr : found.front();
}

class PlugInsDriveTest : public ProgramDriveTest {
 protected:
  PlugInsDriveTest() : ProgramDriveTest("plugins_drive") {}
  void SetUp() override {
    setenv("LV2_PATH", TESS_TEST_LV2_PATH, 1);
    setenv("TESSAROVEN_LV2_PROBE", TESS_LV2_PROBE, 1);
    ProgramDriveTest::SetUp();
  }
  // A new VIP's first strip with its plug-in chain dialog shown.
  static void OpenChainDialog(ProjektInfo** vip, PlugInChain*** slot, QDialog** d) {
    *vip = CreateNewVIP(3);
    ASSERT_NE(*vip, nullptr);
    *slot = &GetTrack(*vip, 0)->si_Mix.mt_PlugInChain;
    ShowPlugInChain(*slot, 1);
    QApplication::processEvents();
    ASSERT_NE(**slot, nullptr);
    *d = static_cast<QDialog*>((**slot)->pc_Window);
    ASSERT_NE(*d, nullptr);
  }

  User user;
};

TEST_F(PlugInsDriveTest, EffectOnAStereoWaveHalvesTheSpanAndUndoRestoresIt) {
  const int32_t frames = 12000;
  ProjektInfo* take = Open("take.wav", frames, TakeFrame);
  ASSERT_NE(take, nullptr);
  TheSettings.UndoFlags |= UNDO_HD | UNDO_RAM;
  TheSettings.UndoFunctionFlags = 0xFFFFFFFF;
  take->pi_RangeInfo.ri_Left = 1000;
  take->pi_RangeInfo.ri_Right = 5000;
  ASSERT_TRUE(app->Frame()->QueryCommandState(kPlugIns).Enabled());
  const std::vector<int16_t> before = TrackValues(GetTrack(take, 0), 0, 2 * frames);

  bool tested = false, previewed = false, pageOpened = false;
  QString title;
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "280") return false;
    auto* entries = Child<QListWidget>(d, 1007);
    QListWidgetItem* gain = Installed(d, "Test Gain");
    EXPECT_NE(gain, nullptr);
    emit Child<QListWidget>(d, 1009)->itemDoubleClicked(gain);
    EXPECT_EQ(entries->count(), 1);
    auto* page = Child<QDialog>(d, 282);
    pageOpened = page && page->isVisible();
    if (page) {
      EXPECT_FALSE(Child<QPushButton>(page, 506)->isEnabled());  // one page only
      EXPECT_FALSE(Child<QPushButton>(page, 114)->isEnabled());
      auto* edit = Child<QLineEdit>(page, "edit_gain");
      edit->setText("3");
      emit edit->editingFinished();
      QApplication::processEvents();
      auto* presets = Child<QComboBox>(page, 471);
      EXPECT_EQ(presets->itemText(0), "Half");
      emit presets->activated(0);  // gain 0.5
      QApplication::processEvents();
      EXPECT_EQ(Child<QLineEdit>(page, "edit_gain")->text(), "0.5");
    }
    emit Child<QListWidget>(d, 1009)->itemDoubleClicked(Installed(d, "Test Stereo"));
    EXPECT_EQ(entries->count(), 2);
    title = d->windowTitle();
    Child<QPushButton>(d, 1008)->click();  // the stereo plug-in goes again
    EXPECT_EQ(entries->count(), 1);
    Child<QPushButton>(d, 115)->click();   // Test: the range plays through the chain
    tested = IsPlaying == 1;
    Child<QPushButton>(d, 115)->click();
    Child<QPushButton>(d, 3)->click();     // Preview
    previewed = IsPlaying == 1;
    Child<QPushButton>(d, 3)->click();
    Child<QCheckBox>(d, 302)->setChecked(false);
    Child<QPushButton>(d, 1)->click();
    return true;
  };
  ASSERT_TRUE(app->Frame()->ExecuteCommand(kPlugIns));
  EXPECT_TRUE(pageOpened);
  EXPECT_TRUE(tested);
  EXPECT_TRUE(previewed);
  EXPECT_EQ(title, "LV2 Plug Ins - latency 0 samples (0.0 ms)");
  EXPECT_EQ(take->pi_Size, frames);
  const std::vector<int16_t> after = TrackValues(GetTrack(take, 0), 0, 2 * frames);
  int wrong = 0;
  for (int32_t i = 0; i < 2 * frames; i++) {
    const bool inside = i >= 2000 && i < 10000;
    const int16_t expect = inside ? static_cast<int16_t>(std::nearbyint(before[i] * 0.5f)) : before[i];
    wrong += after[i] != expect;
  }
  EXPECT_EQ(wrong, 0);

  const std::string name = take->pi_Name;
  app->Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(take));
  QApplication::processEvents();
  ASSERT_TRUE(app->Frame()->ExecuteCommand(kEditUndo));
  ProjektInfo* restored = FindProjekt(name.c_str(), 1);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(TrackValues(GetTrack(restored, 0), 0, 2 * frames), before);
  EXPECT_TRUE(user.unexpected.empty());
}

// A plug-in whose frequency default is given in hertz on a port of
// fractions of the rate (scaled, 440 x 44100 Hz, far above its own 17640 Hz
// maximum), and whose level default lies above its maximum: its page shows
// 440 Hz and the level's maximum, and run at those defaults it doubles the
// span (at 19.4 MHz it would have put out a near silence).
TEST_F(PlugInsDriveTest, DefaultsOutsideTheirRangeAreTakenAsTheirPlugInMeansThem) {
  const int32_t frames = 6000;
  ProjektInfo* take = Open("tuned.wav", frames, SawFrame);
  ASSERT_NE(take, nullptr);
  TheSettings.UndoFunctionFlags = 0;
  take->pi_RangeInfo.ri_Left = 0;
  take->pi_RangeInfo.ri_Right = frames;
  const std::vector<int16_t> before = TrackValues(GetTrack(take, 0), 0, 2 * frames);
  QString freq, level;
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "280") return false;
    QListWidgetItem* tuned = Installed(d, "Test Tuned");
    EXPECT_NE(tuned, nullptr);
    if (!tuned) return false;
    emit Child<QListWidget>(d, 1009)->itemDoubleClicked(tuned);
    if (auto* page = Child<QDialog>(d, 282)) {
      freq = Child<QLineEdit>(page, "edit_freq")->text();
      level = Child<QLineEdit>(page, "edit_level")->text();
    }
    Child<QCheckBox>(d, 302)->setChecked(false);
    Child<QPushButton>(d, 1)->click();
    return true;
  };
  ASSERT_TRUE(app->Frame()->ExecuteCommand(kPlugIns));
  EXPECT_EQ(freq, "440");
  EXPECT_EQ(level, "2");
  const std::vector<int16_t> after = TrackValues(GetTrack(take, 0), 0, 2 * frames);
  int wrong = 0;
  for (size_t i = 0; i < after.size(); i++) wrong += after[i] != before[i] * 2;
  EXPECT_EQ(wrong, 0);
}

TEST_F(PlugInsDriveTest, AStripsChainDialogShowsLatencyAndGoesWithItsLastPlugIn) {
  ProjektInfo* vip = nullptr;
  PlugInChain** slot = nullptr;
  QDialog* d = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenChainDialog(&vip, &slot, &d));
  EXPECT_TRUE(d->isVisible());
  for (int id : {115, 3}) EXPECT_FALSE(Child<QPushButton>(d, id)->isEnabled()) << id;
  EXPECT_FALSE(Child<QCheckBox>(d, 302)->isEnabled());
  // A plug-in without controls or presets has no page: said, no window.
  const size_t messages = user.messages.size();
  emit Child<QListWidget>(d, 1009)->itemDoubleClicked(Installed(d, "Test Delay"));
  QApplication::processEvents();
  ASSERT_EQ(user.messages.size(), messages + 1);
  EXPECT_EQ(user.messages.back(), "No special property page available!");
  EXPECT_EQ(Child<QDialog>(d, 282), nullptr);
  EXPECT_TRUE(d->windowTitle().startsWith("LV2 Plug Ins - latency 64 samples")) << d->windowTitle().toStdString();
  ASSERT_EQ((*slot)->pc_PlugIns.size(), 1u);
  // OK with a plug-in only hides; the button shows it again.
  Child<QPushButton>(d, 1)->click();
  EXPECT_FALSE(d->isVisible());
  ASSERT_NE(*slot, nullptr);
  ShowPlugInChain(slot, 1);
  EXPECT_TRUE(d->isVisible());
  Child<QPushButton>(d, 1008)->click();
  Child<QPushButton>(d, 1)->click();  // empty: the chain goes
  EXPECT_EQ(*slot, nullptr);
  QApplication::processEvents();
  // The dialog is deleted by the event loop after its chain went: its end
  // must not touch the chain.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(user.unexpected.empty());
}

// A plug-in's probe runs in a helper process while the windows go on
// answering: an event due while the helper runs (here, the one that lets the
// test's blocking plug-in go) is handled during the wait, so the plug-in
// comes through instead of being cut off as hanging after 5 s.
TEST_F(PlugInsDriveTest, TheWindowsAnswerWhileAPlugInIsProbed) {
  const std::string release = program->Home().Work() + "release";
  setenv("TESS_TEST_RELEASE", release.c_str(), 1);
  ProjektInfo* vip = nullptr;
  PlugInChain** slot = nullptr;
  QDialog* d = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenChainDialog(&vip, &slot, &d));
  bool handled = false;
  QTimer::singleShot(0, [&] {
    handled = true;
    std::fclose(std::fopen(release.c_str(), "w"));
  });
  const size_t messages = user.messages.size();
  emit Child<QListWidget>(d, 1009)->itemDoubleClicked(Installed(d, "Test Block"));
  EXPECT_TRUE(handled);
  // Came through: what is said is that it has no page, not that it hangs.
  ASSERT_EQ(user.messages.size(), messages + 1);
  EXPECT_EQ(user.messages.back(), "No special property page available!");
  EXPECT_EQ(Child<QListWidget>(d, 1007)->count(), 1);
  unsetenv("TESS_TEST_RELEASE");
  EXPECT_TRUE(user.unexpected.empty());
}

// A double-click on a plug-in of the chain's list brings its page back:
// after the page was closed, and on a chain read from a saved VIP, whose
// settings are then adjusted in place.
TEST_F(PlugInsDriveTest, APlugInsPageReopensFromTheChainListAlsoAfterLoadingTheVip) {
  TheSettings.VipDirectory = program->Home().Work();
  ProjektInfo* vip = nullptr;
  PlugInChain** slot = nullptr;
  QDialog* d = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenChainDialog(&vip, &slot, &d));
  auto* entries = Child<QListWidget>(d, 1007);
  emit Child<QListWidget>(d, 1009)->itemDoubleClicked(Installed(d, "Test Gain"));
  auto* page = Child<QDialog>(d, 282);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->isVisible());
  page->close();  // the window's close only hides it
  EXPECT_FALSE(page->isVisible());
  emit entries->itemDoubleClicked(entries->item(0));
  EXPECT_EQ(Child<QDialog>(d, 282), page);
  EXPECT_TRUE(page->isVisible());
  auto* edit = Child<QLineEdit>(page, "edit_gain");
  edit->setText("0.25");
  emit edit->editingFinished();
  QApplication::processEvents();
  Child<QPushButton>(d, 1)->click();

  // Saved, closed and opened again: the chain comes back with its setting.
  const std::string file = vip->pi_Directory + vip->pi_Name;
  ASSERT_EQ(WriteProjekt(vip), 1);
  vip->pi_Changes = 0;
  delete CMainFrame::WindowOf(vip);
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  vip = OpenProjektByName(file, 0, 1);
  ASSERT_NE(vip, nullptr);
  slot = &GetTrack(vip, 0)->si_Mix.mt_PlugInChain;
  ASSERT_NE(*slot, nullptr);
  ASSERT_EQ((*slot)->pc_PlugIns.size(), 1u);
  ShowPlugInChain(slot, 1);
  QApplication::processEvents();
  d = static_cast<QDialog*>((*slot)->pc_Window);
  ASSERT_NE(d, nullptr);
  entries = Child<QListWidget>(d, 1007);
  ASSERT_EQ(entries->count(), 1);
  EXPECT_EQ(Child<QDialog>(d, 282), nullptr);
  emit entries->itemDoubleClicked(entries->item(0));
  page = Child<QDialog>(d, 282);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(entries->currentRow(), 0);
  edit = Child<QLineEdit>(page, "edit_gain");
  EXPECT_EQ(edit->text(), "0.25");
  edit->setText("0.75");
  emit edit->editingFinished();
  QApplication::processEvents();
  lv2::Instance* gain = (*slot)->pc_PlugIns[0]->pie_Instance[0].get();
  ASSERT_NE(gain, nullptr);
  size_t control = 0;
  while (control < gain->Controls().size() && gain->Controls()[control].symbol != "gain") ++control;
  ASSERT_LT(control, gain->Controls().size());
  EXPECT_FLOAT_EQ(gain->Control(control), 0.75f);
  EXPECT_TRUE(user.unexpected.empty());
}

}  // namespace
