// Edit > Noise Reduction... as a user meets it on the real main window: a
// stereo wave of hiss and then a tone in hiss, the hiss taken as the noise
// sample with Effects > Get Noise Sample, dialog 1557 answered control by
// control (the sample listed first, presets and the strength they show, a
// strength out of range refused, a setup saved and loaded, the preview
// rendered once and replayed), OK reducing the noise in place over the undo
// copy; then a blank choice that runs nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/session.h"
#include "model/soundfile/openfile.h"
#include "model/store/vpointer.h"
#include "platform/sys/folders.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "spectral/denoise.h"
#include "tests/shell/ui/drive_support.h"

namespace {


TEST(DenoiseDriveTest, TheDialogTakesTheHissOutAndKeepsTheUndoCopy) {
  RunningProgram program("denoise_drive");
  ASSERT_TRUE(program.Started());
  CTev4App& app = program.App();
  const int32_t rate = 44100, noiseFrames = 2 * rate, frames = 4 * rate;
  ProjektInfo* p = OpenHissWithNoiseSample(program, rate, noiseFrames, frames);
  ASSERT_NE(p, nullptr);
  TheSettings.UndoFlags |= UNDO_RAM | UNDO_HD;
  ProjektInfo* noise = GetNoiseSampleProjekt();
  EXPECT_EQ(noise->pi_Size, noiseFrames);
  p->pi_RangeInfo.ri_Left = noiseFrames;
  p->pi_RangeInfo.ri_Right = frames;
  const std::vector<int16_t> before = TrackValues(GetTrack(p, 0));
  // Both channels of the selection's frames.
  const std::vector<int16_t> noiseValues = TrackValues(GetTrack(noise, 0));
  ASSERT_EQ(noiseValues.size(), size_t{2} * noiseFrames);
  EXPECT_TRUE(std::equal(noiseValues.begin(), noiseValues.end(), before.begin()));
  ASSERT_TRUE(app.Frame()->QueryCommandState(33241).Enabled());

  User user;
  DialogSteps script;
  bool saw = false;
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "1557") return false;
    saw = true;
    script.dialog = d;
    return true;
  };
  DenoiseState& d = TheDenoiseState;
  // The noise sample first; the first opening's settings.
  script.steps.push_back([](QDialog* w) {
    EXPECT_EQ(Control<QComboBox>(w, 251)->itemText(0), "NoiseSample");
    EXPECT_TRUE(Control<QRadioButton>(w, 308)->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(w, 300)->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(w, 310)->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(w, 318)->isChecked());
  });
  // The presets check their values; fine +20 and -20 with Medium.
  script.steps.push_back([&](QDialog* w) {
    Control<QRadioButton>(w, 313)->click();
    EXPECT_TRUE(Control<QRadioButton>(w, 307)->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(w, 298)->isChecked());
    EXPECT_EQ(d.blockSize, 2048);
    Control<QRadioButton>(w, 316)->click();
    EXPECT_TRUE(Control<QRadioButton>(w, 317)->isChecked());
    QScrollBar* fader = Control<QScrollBar>(w, 249);
    fader->triggerAction(QAbstractSlider::SliderToMinimum);  // the top: fine +20
    EXPECT_EQ(Control<QLineEdit>(w, 248)->text(), "7.003003");
    EXPECT_FALSE(Control<QRadioButton>(w, 316)->isChecked());
    fader->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(Control<QLineEdit>(w, 248)->text(), "2.377940");
    Control<QRadioButton>(w, 315)->click();
    EXPECT_EQ(Control<QLineEdit>(w, 248)->text(), "4.000000");
  });
  // A strength beyond 40 is refused by OK.
  script.steps.push_back([&user](QDialog* w) {
    TypeOver(Control<QLineEdit>(w, 248), "41");
    QTest::mouseClick(Control<QPushButton>(w, 1), Qt::LeftButton);
    EXPECT_TRUE(w->isVisible());
    ASSERT_FALSE(user.messages.empty());
    EXPECT_EQ(user.messages.back(), "Please enter a number between 0 and 40.");
    TypeOver(Control<QLineEdit>(w, 248), "4");
    user.names.push_back("hiss");
    QTest::mouseClick(Control<QPushButton>(w, 191), Qt::LeftButton);
  });
  // Load Setup after a change gives the saved settings back.
  script.steps.push_back([&user](QDialog* w) {
    Control<QRadioButton>(w, 317)->click();
    user.names.push_back("hiss.eff");
    QTest::mouseClick(Control<QPushButton>(w, 190), Qt::LeftButton);
  });
  int analysedAfterPreview = 0;
  script.steps.push_back([&](QDialog* w) {
    EXPECT_TRUE(Control<QRadioButton>(w, 308)->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(w, 315)->isChecked());
    // Preview renders once; the second press replays it, nothing learned again.
    QTest::mouseClick(Control<QPushButton>(w, 3), Qt::LeftButton);
    EXPECT_NE(GetPreviewProjekt(), nullptr);
    analysedAfterPreview = d.analyses;
    EXPECT_EQ(analysedAfterPreview, 2);
    QTest::mouseClick(Control<QPushButton>(w, 3), Qt::LeftButton);
    EXPECT_EQ(d.analyses, analysedAfterPreview);
    Control<QCheckBox>(w, 302)->setChecked(false);
    QTest::mouseClick(Control<QPushButton>(w, 1), Qt::LeftButton);
  });
  ASSERT_TRUE(app.Frame()->ExecuteCommand(33241));
  EXPECT_TRUE(saw);
  EXPECT_TRUE(script.steps.empty());
  EXPECT_EQ(user.dialogs.size(), size_t{2});

  // The tone stretch lost most of its hiss; the noise stretch is untouched.
  const std::vector<int16_t> after = TrackValues(GetTrack(p, 0));
  EXPECT_EQ(p->pi_Size, frames);
  for (int32_t k = 0; k < 2 * noiseFrames; k += 1001) ASSERT_EQ(after[k], before[k]) << k;
  double err0 = 0, err1 = 0;
  for (int32_t f = noiseFrames + 4096; f < frames - 4096; ++f) {
    const double tone = static_cast<int>(8000 * std::sin(2 * M_PI * 1000.0 * f / rate));
    for (int c = 0; c < 2; ++c) {
      err0 += (before[2 * f + c] - tone) * (before[2 * f + c] - tone);
      err1 += (after[2 * f + c] - tone) * (after[2 * f + c] - tone);
    }
  }
  EXPECT_LT(err1, err0 / 4);
  ASSERT_NE(GetUndoBackup(), nullptr);
  EXPECT_EQ(TrackValues(GetTrack(GetUndoBackup(), 0)), before);
  // OK's run frees the learned noise.
  EXPECT_TRUE(d.noise[0].empty());

  // A blank choice: 207, nothing processed. The undo copy is open, and is
  // never offered as the noise sample.
  noise->pi_Name = "Elsewhere";
  ASSERT_EQ(GetUndoBackup()->pi_Name, "Undo");
  script.steps.push_back([](QDialog* w) {
    QComboBox* samples = Control<QComboBox>(w, 251);
    EXPECT_EQ(samples->itemText(0), " ");
    EXPECT_EQ(samples->findText("Undo"), -1);
    EXPECT_NE(samples->findText("Elsewhere"), -1);
    QTest::mouseClick(Control<QPushButton>(w, 1), Qt::LeftButton);
  });
  ActivateWindowOf(program, p);
  const std::vector<int16_t> reduced = TrackValues(GetTrack(p, 0));
  app.Frame()->ExecuteCommand(33241);
  EXPECT_TRUE(script.steps.empty());
  EXPECT_EQ(TrackValues(GetTrack(p, 0)), reduced);
  ASSERT_FALSE(user.messages.empty());
  EXPECT_EQ(user.messages.back(), "There is no noise sample selected!");
  EXPECT_TRUE(user.unexpected.empty());
}

// Each preset button sets its values and shows itself, and settings set by
// hand show the preset they match; NewLearn follows what was learned (off
// after a preview, on when the precision leaves it); Cancel while the
// preview plays drops the learned noise, and the next opening stops that
// preview, opens without a word and its preview learns again.
TEST(DenoiseDriveTest, PresetsShowTheirValuesAndNewLearnFollowsTheLearnedNoise) {
  RunningProgram program("denoise_presets_drive");
  ASSERT_TRUE(program.Started());
  CTev4App& app = program.App();
  const int32_t rate = 44100, noiseFrames = 2 * rate, frames = 3 * rate;
  ProjektInfo* p = OpenHissWithNoiseSample(program, rate, noiseFrames, frames);
  ASSERT_NE(p, nullptr);
  p->pi_RangeInfo.ri_Left = noiseFrames;
  p->pi_RangeInfo.ri_Right = frames;
  const std::vector<int16_t> before = TrackValues(GetTrack(p, 0));

  User user;
  DialogSteps script;
  int opened = 0;
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "1557") return false;
    if (script.dialog != d) {
      ++opened;
      QObject::connect(d, &QObject::destroyed, [&script] { script.dialog = nullptr; });
    }
    script.dialog = d;
    return true;
  };
  const DenoiseState& d = TheDenoiseState;
  struct Row {
    int preset, precision, resolution, absorption, blockSize;
    const char* strength;
  };
  const Row rows[] = {
      {313, 307, 298, 310, 2048, "4.000000"},
      {314, 308, 300, 309, 8192, "2.000000"},
      {315, 308, 300, 310, 8192, "4.000000"},
      {316, 317, 298, 310, 2048, "4.000000"},
  };
  auto shows = [](QDialog* w, int preset) {
    for (int id = 313; id <= 316; ++id)
      EXPECT_EQ(Control<QRadioButton>(w, id)->isChecked(), id == preset) << "shown " << preset << " at " << id;
  };
  script.steps.push_back([&](QDialog* w) {
    // The first opening: the defaults are "Low Bandwidth Noise"; nothing learned.
    shows(w, 315);
    EXPECT_TRUE(Control<QCheckBox>(w, 312)->isChecked());
    QScrollBar* fader = Control<QScrollBar>(w, 249);
    for (const Row& r : rows) {
      SCOPED_TRACE(r.preset);
      fader->triggerAction(QAbstractSlider::SliderToMinimum);  // fine +20, no preset
      shows(w, 0);
      Control<QRadioButton>(w, r.preset)->click();
      shows(w, r.preset);
      for (int id : {r.precision, r.resolution, r.absorption})
        EXPECT_TRUE(Control<QRadioButton>(w, id)->isChecked()) << id;
      EXPECT_EQ(Control<QLineEdit>(w, 248)->text(), r.strength);
      EXPECT_EQ(d.blockSize, r.blockSize);
      EXPECT_EQ(Control<QCheckBox>(w, 312)->isChecked(), r.preset != 313);
    }
    // Values set by hand show the preset they match, or none.
    for (int id : {308, 300, 309}) Control<QRadioButton>(w, id)->click();
    shows(w, 314);
    Control<QRadioButton>(w, 311)->click();
    shows(w, 0);
    Control<QRadioButton>(w, 310)->click();
    shows(w, 315);
  });
  int learned = 0;
  script.steps.push_back([&](QDialog* w) {
    // A preview learns the noise; NewLearn goes off while the noise fits.
    learned = d.analyses;
    QTest::mouseClick(Control<QPushButton>(w, 3), Qt::LeftButton);
    ASSERT_NE(GetPreviewProjekt(), nullptr);
    EXPECT_EQ(d.analyses, learned + 2);
    EXPECT_FALSE(Control<QCheckBox>(w, 312)->isChecked());
    Control<QRadioButton>(w, 317)->click();
    EXPECT_TRUE(Control<QCheckBox>(w, 312)->isChecked());
    Control<QRadioButton>(w, 308)->click();
    EXPECT_FALSE(Control<QCheckBox>(w, 312)->isChecked());
    // Cancelled while the preview still plays.
    EXPECT_EQ(IsPlaying, 1);
    EXPECT_EQ(PlayProjekt, GetPreviewProjekt());
    QTest::mouseClick(Control<QPushButton>(w, 2), Qt::LeftButton);
  });
  app.Frame()->ExecuteCommand(33241);
  EXPECT_TRUE(script.steps.empty());
  EXPECT_TRUE(d.noise[0].empty());

  // The next opening stops that preview and takes its place (no 61398), and
  // learns again.
  script.steps.push_back([&](QDialog* w) {
    EXPECT_EQ(IsPlaying, 0);
    EXPECT_TRUE(Control<QCheckBox>(w, 312)->isChecked());
    learned = d.analyses;
    QTest::mouseClick(Control<QPushButton>(w, 3), Qt::LeftButton);
    EXPECT_EQ(d.analyses, learned + 2);
    QTest::mouseClick(Control<QPushButton>(w, 2), Qt::LeftButton);
  });
  ActivateWindowOf(program, p);
  EXPECT_TRUE(app.Frame()->ExecuteCommand(33241));
  EXPECT_EQ(opened, 2);
  EXPECT_TRUE(script.steps.empty());
  EXPECT_TRUE(user.messages.empty());
  EXPECT_EQ(TrackValues(GetTrack(p, 0)), before);
  EXPECT_TRUE(user.unexpected.empty());
}

}  // namespace
