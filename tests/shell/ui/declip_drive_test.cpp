// Effects > Declipping... as a user meets it on the real main window: a
// clipped stereo wave opened and selected, dialog 1561 answered control by
// control (the fields held as they are typed, the level shown as the
// selection's height and taken back from it, a setup saved and loaded, the
// preview played on the null device and stopped), OK repairing the runs in
// place with "Clippings: n" in the status bar over the undo copy; then on a
// VIP the object's span declipped into a copy and Edit > Undo putting the
// object back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/playcontrol.h"
#include "effects/source_files.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/viptypes.h"
#include "model/soundfile/openfile.h"
#include "model/project/reserved_projekts.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/session.h"
#include "model/store/vpointer.h"
#include "platform/sys/folders.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "shell/ui/status_bar.h"
#include "spectral/declip.h"
#include "tests/shell/ui/drive_support.h"

namespace {

TEST(DeclipDriveTest, TheDialogRepairsTheClippedRunsAndUndoTakesThemBack) {
  RunningProgram program("declip_drive");
  ASSERT_TRUE(program.Started());
  TheSettings.Flags2 |= kCopyIntoWaveNoteOff;  // the note on a copy into the wave is effects_drive_test's
  CTev4App& app = program.App();
  const int32_t frames = 20000;
  // Bells over full scale, cut at 32767: one every 500 frames on the left,
  // every 700 on the right, upside down.
  auto bell = [](int32_t k, int32_t every) {
    const double d = (k % every) - every / 2.0;
    return static_cast<int16_t>(std::min(46000.0 * std::exp(-(d / 10) * (d / 10)) - 10000.0, 32767.0));
  };
  ProjektInfo* p = OpenStereoWave(program, "clipped.wav", frames, [&](int32_t k) {
    return std::pair<int16_t, int16_t>{bell(k, 500), static_cast<int16_t>(-bell(k, 700))};
  });
  ASSERT_NE(p, nullptr);
  TheSettings.UndoFlags |= UNDO_RAM | UNDO_HD;
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = frames;
  const std::vector<int16_t> before = TrackValues(GetTrack(p, 0));
  ASSERT_TRUE(app.Frame()->QueryCommandState(33260).Enabled());

  User user;
  DialogSteps script;
  bool saw = false;
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "1561") return false;
    saw = true;
    script.dialog = d;
    return true;
  };
  const std::string setup = DataDirectory() + "mine.dcl";
  // 323 and 326 as they are typed: "40" is held to 2, "19" to 1.
  script.steps.push_back([](QDialog* d) {
    TypeOver(Control<QLineEdit>(d, 323), "40");
    EXPECT_EQ(Control<QLineEdit>(d, 323)->text(), "2");
    TypeOver(Control<QLineEdit>(d, 326), "19");
    EXPECT_EQ(Control<QLineEdit>(d, 326)->text(), "1");
    TypeOver(Control<QLineEdit>(d, 326), "4");
  });
  // 324: -6 dB shows as the selection's height when the field is left.
  script.steps.push_back([p](QDialog* d) {
    TypeOver(Control<QLineEdit>(d, 324), "-6");
    Control<QLineEdit>(d, 323)->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(p->pi_RangeInfo.ri_Upper, 16422);
    EXPECT_EQ(p->pi_RangeInfo.ri_Lower, -16422);
  });
  // 173: the level taken from a selection's height.
  script.steps.push_back([p](QDialog* d) {
    p->pi_RangeInfo.ri_Upper = 8000;
    p->pi_RangeInfo.ri_Lower = -3000;
    QTest::mouseClick(Control<QPushButton>(d, 173), Qt::LeftButton);
    EXPECT_NEAR(Control<QLineEdit>(d, 324)->text().toDouble(), 20 * std::log10(8000.0 / 32767), 1e-5);
  });
  // Save Setup: the user names the file; it holds what the fields show.
  user.names.push_back("mine");
  script.steps.push_back([](QDialog* d) { QTest::mouseClick(Control<QPushButton>(d, 191), Qt::LeftButton); });
  // Load Setup after a change: the fields show the file again.
  script.steps.push_back([&user](QDialog* d) {
    EXPECT_EQ(user.dialogs.size(), size_t{1});
    TypeOver(Control<QLineEdit>(d, 326), "9");
    Control<QCheckBox>(d, 325)->setChecked(false);
    user.names.push_back("mine.dcl");
    QTest::mouseClick(Control<QPushButton>(d, 190), Qt::LeftButton);
  });
  script.steps.push_back([](QDialog* d) {
    EXPECT_EQ(Control<QLineEdit>(d, 326)->text(), "4");
    EXPECT_EQ(Control<QLineEdit>(d, 323)->text(), "2");
    EXPECT_TRUE(Control<QCheckBox>(d, 325)->isChecked());
    // The level for the repair: -3 dB, so that the redrawn runs show.
    TypeOver(Control<QLineEdit>(d, 324), "-3");
    Control<QLineEdit>(d, 323)->setFocus();
    // Preview plays on the null device; pressed again it stops.
    QTest::mouseClick(Control<QPushButton>(d, 3), Qt::LeftButton);
    EXPECT_NE(GetPreviewProjekt(), nullptr);
    EXPECT_TRUE(IsPlaybackRunning());
    QTest::mouseClick(Control<QPushButton>(d, 3), Qt::LeftButton);
    EXPECT_FALSE(IsPlaybackRunning());
    // In place, so that Undo has something to take back.
    Control<QCheckBox>(d, 302)->setChecked(false);
    QTest::mouseClick(Control<QPushButton>(d, 1), Qt::LeftButton);
  });
  p->pi_RangeInfo.ri_Upper = 32767;
  p->pi_RangeInfo.ri_Lower = -32768;
  app.Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
  ASSERT_TRUE(app.Frame()->ExecuteCommand(33260));
  EXPECT_TRUE(saw);
  EXPECT_TRUE(script.steps.empty());

  std::ifstream in(setup);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[Declipping]"), std::string::npos) << setup;
  EXPECT_NE(text.find("Smooth=4"), std::string::npos) << text;
  EXPECT_NE(text.find("Samples=2"), std::string::npos) << text;

  // Runs of both channels repaired.
  const std::string status = app.Frame()->StatusBar()->PaneText(2).toStdString();
  EXPECT_EQ(status, "Clippings: " + std::to_string(spectral::TheDeclipState.repairs));
  EXPECT_GT(spectral::TheDeclipState.repairs, 60);
  const std::vector<int16_t> after = TrackValues(GetTrack(p, 0));
  EXPECT_NE(after, before);
  EXPECT_EQ(p->pi_Size, frames);  // in place: no copy behind the end

  // A physical project keeps its undo copy (Edit > Undo is a VIP's).
  ASSERT_NE(GetUndoBackup(), nullptr);
  EXPECT_EQ(TrackValues(GetTrack(GetUndoBackup(), 0)), before);

  // On a VIP: the object's span declipped into a copy behind the wave's
  // end, the object moved onto it, and Edit > Undo moves it back.
  ProjektInfo* vip = CreateNewVIP(4, 2);
  ASSERT_NE(vip, nullptr);
  const std::string second = WriteStereoWave16(program.Home().Work() + "take.wav", frames, [&](int32_t k) {
    return std::pair<int16_t, int16_t>{bell(k, 500), static_cast<int16_t>(-bell(k, 700))};
  });
  ASSERT_NE(OpenPhysProjektFile(second, 1, OPEN_SAMPLEFILE, 1, vip), nullptr);
  ActivateWindowOf(program, vip);
  PlayListEntry* o = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  ASSERT_NE(o, nullptr);
  o->ple_Flags |= PLE_SELECTED;
  const int32_t start = o->ple_StartSample;
  script.steps.push_back([](QDialog* d) {
    EXPECT_TRUE(Control<QCheckBox>(d, 302)->isChecked() == false);
    Control<QCheckBox>(d, 302)->setChecked(true);
    QTest::mouseClick(Control<QPushButton>(d, 1), Qt::LeftButton);
  });
  ASSERT_TRUE(app.Frame()->ExecuteCommand(33260));
  EXPECT_TRUE(script.steps.empty());
  EXPECT_NE(o->ple_StartSample, start);
  EXPECT_EQ(o->ple_Projekt->pi_Size, o->ple_EndSample);
  ActivateWindowOf(program, vip);
  ASSERT_TRUE(app.Frame()->ExecuteCommand(32968));  // Edit > Undo
  o = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->ple_StartSample, start);
  EXPECT_TRUE(user.unexpected.empty());
}

}  // namespace
