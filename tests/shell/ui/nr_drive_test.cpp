// Effects > Noise Reduction... as a user meets it on the real main window:
// a stereo wave of hiss and then a tone in hiss, the hiss taken as the noise
// sample with Effects > Get Noise Sample, dialog 200 answered control by
// control (the sample listed first, the first opening's preset, the presets
// and the strength, the Mix fader's top, a new resolution analysed, Play
// and Play Orig., the preview rendered once and replayed, the ".nrd" setup
// and, in the Advanced Settings that hold OK back, the ".eff" setup), OK
// reducing the noise into a copy and then in place over the undo copy,
// Edit > Undo giving the data back; then a blank choice that runs nothing
// and a Cancel. "RealtimeBuffer" is raised while the dialog runs.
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
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "model/base/list.h"
#include "model/base/samplebase.h"
#include "effects/source_files.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/project/objects.h"
#include "model/project/viptypes.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/session.h"
#include "model/soundfile/openfile.h"
#include "model/store/vpointer.h"
#include "platform/sys/folders.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "spectral/curve_store.h"
#include "spectral/noise_reduction.h"
#include "spectral/nr_display.h"
#include "tests/shell/ui/drive_support.h"

namespace {

void Click(QDialog* d, int id) { QTest::mouseClick(Control<QPushButton>(d, id), Qt::LeftButton); }


// The error power against the tone over the tone's stretch of one track.
double ToneError(const std::vector<int16_t>& v, int32_t from, int32_t to, int32_t offset, int32_t rate) {
  double e = 0;
  for (int32_t f = from; f < to; ++f) {
    const double tone = static_cast<int>(8000 * std::sin(2 * M_PI * 1000.0 * f / rate));
    for (int c = 0; c < 2; ++c) {
      const double x = v[size_t(2 * (f + offset) + c)] - tone;
      e += x * x;
    }
  }
  return e;
}

TEST(NRDriveTest, TheDialogTakesTheHissOutIntoACopyAndInPlace) {
  RunningProgram program("nr_drive");
  ASSERT_TRUE(program.Started());
  TheSettings.Flags2 |= kCopyIntoWaveNoteOff;  // the note on a copy into the wave is effects_drive_test's
  CTev4App& app = program.App();
  const int32_t rate = 44100, noiseFrames = 2 * rate, frames = 4 * rate;
  ProjektInfo* p = OpenHissWithNoiseSample(program, rate, noiseFrames, frames);
  ASSERT_NE(p, nullptr);
  TheSettings.UndoFlags |= UNDO_RAM | UNDO_HD;
  TheSettings.RealtimeBuffer = 4096;
  ProjektInfo* noise = GetNoiseSampleProjekt();
  p->pi_RangeInfo.ri_Left = noiseFrames;
  p->pi_RangeInfo.ri_Right = frames;
  const std::vector<int16_t> before = TrackValues(GetTrack(p, 0));
  ASSERT_TRUE(app.Frame()->QueryCommandState(33309).Enabled());

  User user;
  DialogSteps script;
  int opened = 0;
  user.answer = [&](QDialog* d) {
    if (d->objectName() == "222") return true;  // modeless: the steps drive it
    if (d->objectName() != "200") return false;
    if (script.dialog != d) {
      ++opened;
      QObject::connect(d, &QObject::destroyed, [&script] { script.dialog = nullptr; });
    }
    script.dialog = d;
    return true;
  };
  // The setups go to the test's folder; the dialogs start in the user's data
  // folder (the shipped one is read-only once installed).
  const std::string setups = program.Home().Work();
  // The noise sample first; the first opening's preset (Medium Broadband
  // Noise for Songs); the buffer raised while the dialog runs.
  script.steps.push_back([](QDialog* w) {
    EXPECT_EQ(TheSettings.RealtimeBuffer, 8192);
    EXPECT_EQ(Control<QComboBox>(w, 251)->itemText(0), "NoiseSample");
    EXPECT_EQ(Control<QComboBox>(w, 387)->currentIndex(), 3);
    EXPECT_EQ(Control<QComboBox>(w, 388)->currentIndex(), 3);
    for (int id : {382, 385, 392, 320, 485, 486, 489}) EXPECT_TRUE(Control<QRadioButton>(w, id)->isChecked()) << id;
    EXPECT_EQ(Control<QLineEdit>(w, 256)->text(), "3");
    EXPECT_EQ(Control<QLineEdit>(w, 255)->text(), "20");
    EXPECT_FALSE(Control<QPushButton>(w, 9)->isEnabled());  // Help
    // The display shows the noise: the plot's black and a curve in it.
    const QImage& image = static_cast<QWidget*>(w)->grab().toImage();
    int curve = 0;
    for (int x = 40; x < 320; ++x)
      for (int y = 45; y < 245; ++y) curve += image.pixelColor(x, y) == QColor(255, 255, 0);
    EXPECT_GT(curve, 50);
  });
  // A preset row, Impulsive Noise changing nothing, the fine fader's ends.
  script.steps.push_back([](QDialog* w) {
    QComboBox* type = Control<QComboBox>(w, 387);
    type->setCurrentIndex(4);
    emit type->activated(4);  // Hard Broadband Noise
    EXPECT_TRUE(Control<QRadioButton>(w, 322)->isChecked());
    EXPECT_EQ(Control<QLineEdit>(w, 259)->text(), "12");
    type->setCurrentIndex(7);
    emit type->activated(7);
    EXPECT_EQ(Control<QLineEdit>(w, 259)->text(), "12");
    QScrollBar* fine = Control<QScrollBar>(w, 462);
    fine->triggerAction(QAbstractSlider::SliderToMinimum);  // the top: +20
    EXPECT_EQ(Control<QLineEdit>(w, 463)->text(), "7.003003");
    fine->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(Control<QLineEdit>(w, 463)->text(), "2.377940");
    Control<QRadioButton>(w, 320)->click();
    fine->triggerAction(QAbstractSlider::SliderToMinimum);
    fine->triggerAction(QAbstractSlider::SliderToMaximum);
    Control<QScrollBar>(w, 254)->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(Control<QLineEdit>(w, 255)->text(), "100");
    EXPECT_EQ(NRSmooth.ns_Mix, 100);
    // A new resolution analyses the noise at its size.
    Control<QRadioButton>(w, 381)->click();
    EXPECT_EQ(FFTStore.allocatedResolution, 2048);
    EXPECT_TRUE(Control<QRadioButton>(w, 381)->isChecked());
  });
  // Play toggles the noise sample, Play Orig. the project.
  script.steps.push_back([&](QDialog* w) {
    Click(w, 326);
    EXPECT_EQ(IsPlaying, 1);
    EXPECT_EQ(PlayProjekt, noise);
    Click(w, 326);
    EXPECT_EQ(IsPlaying, 0);
    Click(w, 494);
    EXPECT_EQ(IsPlaying, 1);
    EXPECT_EQ(PlayProjekt, p);
    Click(w, 494);
    EXPECT_EQ(IsPlaying, 0);
  });
  // The setup saved in the program's folder, changed and loaded back.
  script.steps.push_back([&](QDialog* w) {
    user.names.push_back(setups + "hiss");
    Click(w, 389);
  });
  script.steps.push_back([&](QDialog* w) {
    Control<QRadioButton>(w, 383)->click();
    user.names.push_back(setups + "hiss.nrd");
    Click(w, 483);
  });
  int runs = 0;
  script.steps.push_back([&](QDialog* w) {
    EXPECT_TRUE(Control<QRadioButton>(w, 381)->isChecked());
    EXPECT_EQ(NRSmooth.ns_Mix, 100);
    // Preview renders once; the second press stops it, the third replays.
    runs = TheNRState.runs;
    Click(w, 189);
    EXPECT_EQ(TheNRState.runs, runs + 1);
    ASSERT_NE(GetPreviewProjekt(), nullptr);
    EXPECT_EQ(IsPlaying, 1);
    Click(w, 189);
    EXPECT_EQ(IsPlaying, 0);
    Click(w, 189);
    EXPECT_EQ(IsPlaying, 1);
    EXPECT_EQ(TheNRState.runs, runs + 1);
    Click(w, 189);
  });
  // Settings... opens 222, which holds OK back; its ".eff" saved and loaded.
  script.steps.push_back([&](QDialog* w) {
    Click(w, 474);
    QDialog* a = w->findChild<QDialog*>("222");
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(Control<QPushButton>(w, 1)->isEnabled());
    Control<QRadioButton>(a, 403)->click();
    EXPECT_EQ(NRSettings.Filter_Precision_Realtime, 4);
    EXPECT_TRUE(Control<QRadioButton>(w, 328)->isChecked());
    user.names.push_back(setups + "hiss");
    Click(a, 191);
    Control<QRadioButton>(a, 402)->click();
    user.names.push_back(setups + "hiss.eff");
    Click(a, 190);
    EXPECT_EQ(NRSettings.Filter_Precision_Realtime, 4);
    Click(a, 1);
    QApplication::processEvents();
    EXPECT_TRUE(Control<QPushButton>(w, 1)->isEnabled());
    EXPECT_TRUE(Control<QCheckBox>(w, 302)->isChecked());
    // A plain subtraction for the tone's sake: frequency smoothing cuts tones.
    for (int id : {256, 258, 259}) {
      QLineEdit* e = Control<QLineEdit>(w, id);
      e->selectAll();
      QTest::keyClick(e, Qt::Key_Delete);
      QTest::keyClicks(e, "0");
    }
    EXPECT_EQ(NRSmooth.ns_Smooth, 0);
    Click(w, 1);
  });
  ASSERT_TRUE(app.Frame()->ExecuteCommand(33309));
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(script.steps.empty());
  EXPECT_EQ(TheSettings.RealtimeBuffer, 4096);
  ASSERT_EQ(user.dialogs.size(), size_t{4});
  for (const User::Dialog& d : user.dialogs) {
    EXPECT_EQ(d.title, "Name for Effect Setup File...");
    std::string start = DataDirectory();
    if (start.size() > 1 && start.back() == '/') start.pop_back();
    EXPECT_EQ(d.folder, start);
  }
  EXPECT_TRUE(std::filesystem::exists(setups + "hiss.nrd"));
  EXPECT_TRUE(std::filesystem::exists(setups + "hiss.effx"));
  // Into a copy behind the end, the source kept; the buffers freed.
  const int32_t span = frames - noiseFrames;
  ASSERT_EQ(p->pi_Size, frames + span);
  EXPECT_EQ(TrackValues(GetTrack(p, 0), 0, 2 * frames), before);
  const std::vector<int16_t> copy = TrackValues(GetTrack(p, 0));
  EXPECT_LT(ToneError(copy, noiseFrames + 4096, frames - 4096, frames - noiseFrames, rate),
            ToneError(before, noiseFrames + 4096, frames - 4096, 0, rate) / 4);
  EXPECT_EQ(TheNRState.buffersReady, 0);
  EXPECT_EQ(runs + 2, TheNRState.runs);

  // In place over the undo copy; Edit > Undo gives the data back.
  script.steps.push_back([](QDialog* w) {
    Control<QCheckBox>(w, 302)->setChecked(false);
    Click(w, 1);
  });
  ActivateWindowOf(program, p);
  p->pi_RangeInfo.ri_Left = noiseFrames;
  p->pi_RangeInfo.ri_Right = frames;
  const std::vector<int16_t> whole = TrackValues(GetTrack(p, 0));
  ASSERT_TRUE(app.Frame()->ExecuteCommand(33309));
  EXPECT_EQ(opened, 2);
  const std::vector<int16_t> reduced = TrackValues(GetTrack(p, 0));
  EXPECT_NE(reduced, whole);
  EXPECT_LT(ToneError(reduced, noiseFrames + 4096, frames - 4096, 0, rate),
            ToneError(before, noiseFrames + 4096, frames - 4096, 0, rate) / 4);
  ActivateWindowOf(program, p);
  ASSERT_NE(GetUndoBackup(), nullptr);
  ASSERT_TRUE(app.Frame()->ExecuteCommand(32968));  // Edit > Undo
  // The project takes its backup's data back, in its own window and file.
  EXPECT_EQ(TheSampleBase->sb_UndoOwner, p);
  EXPECT_EQ(TrackValues(GetTrack(p, 0)), whole);

  // A blank choice: 207, nothing processed; then Cancel keeps it too.
  noise->pi_Name = "Elsewhere";
  script.steps.push_back([](QDialog* w) {
    EXPECT_EQ(Control<QComboBox>(w, 251)->itemText(0), " ");
    Click(w, 1);
  });
  ActivateWindowOf(program, p);
  app.Frame()->ExecuteCommand(33309);
  script.steps.push_back([](QDialog* w) {
    EXPECT_EQ(TheSettings.RealtimeBuffer, 8192);
    Click(w, 2);
  });
  app.Frame()->ExecuteCommand(33309);
  EXPECT_EQ(opened, 4);
  EXPECT_TRUE(script.steps.empty());
  EXPECT_EQ(TrackValues(GetTrack(p, 0)), whole);
  EXPECT_EQ(TheSettings.RealtimeBuffer, 4096);
  EXPECT_EQ(TheNRState.buffersReady, 0);
  ASSERT_FALSE(user.messages.empty());
  EXPECT_EQ(user.messages.back(), "There is no noise sample selected!");
  EXPECT_TRUE(user.unexpected.empty());
}

// On a VIP: the noise sample taken under the selected object keeps the
// source's stereo layout; the object's span reduced into a copy behind the
// source's end, the object moved onto it, and Edit > Undo moves it back.
TEST(NRDriveTest, AVipObjectGivesTheNoiseAndIsReducedIntoACopy) {
  RunningProgram program("nr_vip_drive");
  ASSERT_TRUE(program.Started());
  TheSettings.Flags2 |= kCopyIntoWaveNoteOff;  // the note on a copy into the wave is effects_drive_test's
  CTev4App& app = program.App();
  const int32_t rate = 44100, noiseFrames = 2 * rate, frames = 4 * rate;
  const std::string wave = WriteStereoWave16(program.Home().Work() + "take.wav", frames, [&](int32_t k) {
    uint32_t at = static_cast<uint32_t>(2 * k) * 2654435761u;
    const int hiss = static_cast<int>((at >> 20) & 4095) - 2048;
    const int tone = k >= noiseFrames ? static_cast<int>(8000 * std::sin(2 * M_PI * 1000.0 * k / rate)) : 0;
    return std::pair<int16_t, int16_t>{static_cast<int16_t>(tone + hiss), static_cast<int16_t>(tone - hiss)};
  });
  ProjektInfo* vip = CreateNewVIP(4, 2);
  ASSERT_NE(vip, nullptr);
  ProjektInfo* source = OpenPhysProjektFile(wave, 1, OPEN_SAMPLEFILE, 1, vip);
  ASSERT_NE(source, nullptr);
  ActivateWindowOf(program, vip);
  PlayListEntry* o = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  ASSERT_NE(o, nullptr);
  o->ple_Flags |= PLE_SELECTED;
  const int32_t start = o->ple_StartSample;
  vip->pi_RangeInfo.ri_Left = o->ple_Position;
  vip->pi_RangeInfo.ri_Right = o->ple_Position + noiseFrames;
  ASSERT_TRUE(app.Frame()->ExecuteCommand(33234));  // Effects > Get Noise Sample
  ProjektInfo* noise = GetNoiseSampleProjekt();
  ASSERT_NE(noise, nullptr);
  EXPECT_EQ(noise->pi_Size, noiseFrames);
  EXPECT_EQ(GetTrack(noise, 0)->si_Channels, 2);
  ActivateWindowOf(program, vip);
  ASSERT_TRUE(app.Frame()->QueryCommandState(33309).Enabled());

  User user;
  DialogSteps script;
  script.Drive(user, "200");
  script.steps.push_back([](QDialog* w) {
    EXPECT_EQ(Control<QComboBox>(w, 251)->itemText(0), "NoiseSample");
    // Both profiles from the stereo sample.
    Control<QRadioButton>(w, 381)->click();
    for (int id : {256, 258, 259}) {
      QLineEdit* e = Control<QLineEdit>(w, id);
      e->selectAll();
      QTest::keyClick(e, Qt::Key_Delete);
      QTest::keyClicks(e, "0");
    }
    Control<QCheckBox>(w, 302)->setChecked(true);
    Click(w, 1);
  });
  ASSERT_TRUE(app.Frame()->ExecuteCommand(33309));
  EXPECT_TRUE(script.steps.empty());
  o = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->ple_StartSample, frames);
  EXPECT_EQ(source->pi_Size, 2 * frames);
  const std::vector<int16_t> all = TrackValues(GetTrack(source, 0));
  EXPECT_LT(ToneError(all, noiseFrames + 4096, frames - 4096, frames, rate),
            ToneError(all, noiseFrames + 4096, frames - 4096, 0, rate) / 4);
  ActivateWindowOf(program, vip);
  ASSERT_TRUE(app.Frame()->ExecuteCommand(32968));  // Edit > Undo
  o = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->ple_StartSample, start);
  EXPECT_TRUE(user.unexpected.empty());
}

// Every row of the preset table through the "Type of Noise" combo (for
// Songs) and every column through "Type Audio:" (for Hard Broadband Noise)
// sets the window's controls to the row; Impulsive Noise leaves every
// control as it was, a value typed by hand included. Analyse All takes the
// whole noise sample into the display.
TEST(NRDriveTest, EachPresetRowSetsTheControlsAndImpulsiveNoiseNothing) {
  RunningProgram program("nr_presets_drive");
  ASSERT_TRUE(program.Started());
  CTev4App& app = program.App();
  const int32_t rate = 44100, noiseFrames = 5 * rate, frames = 6 * rate;
  ProjektInfo* p = OpenHissWithNoiseSample(program, rate, noiseFrames, frames);
  ASSERT_NE(p, nullptr);
  const std::vector<int16_t> before = TrackValues(GetTrack(p, 0));

  User user;
  DialogSteps script;
  script.Drive(user, "200");
  // The radios that must be on, and the texts of 463, 256, 258, 259, 255.
  struct Row {
    int type, absorption, precision, resolution;
    const char *strength, *attack, *release, *smooth, *mix;
  };
  const Row noiseRows[] = {  // Songs
      {0, 386, 385, 382, "2.000000", "0", "0", "1", "100"},
      {1, 320, 385, 382, "4.000000", "2", "20", "2", "100"},
      {2, 320, 385, 382, "4.000000", "0", "0", "1", "100"},
      {3, 320, 385, 382, "4.000000", "3", "20", "4", "20"},
      {4, 320, 322, 382, "4.000000", "15", "15", "12", "12"},
      {5, 320, 322, 382, "4.000000", "15", "20", "13", "15"},
      {6, 320, 322, 382, "4.750751", "50", "10", "15", "20"},
  };
  const Row audioColumns[] = {  // Hard Broadband Noise
      {0, 320, 322, 381, "4.000000", "5", "30", "12", "12"},
      {1, 320, 322, 383, "4.000000", "15", "20", "12", "12"},
      {2, 320, 322, 381, "4.000000", "15", "20", "10", "12"},
      {3, 320, 322, 382, "4.000000", "15", "15", "12", "12"},
      {4, 320, 322, 383, "4.000000", "25", "20", "6", "12"},
  };
  auto check = [](QDialog* w, const Row& r) {
    for (int id : {r.absorption, r.precision, r.resolution, 392})
      EXPECT_TRUE(Control<QRadioButton>(w, id)->isChecked()) << id;
    const std::pair<int, const char*> texts[] = {
        {463, r.strength}, {256, r.attack}, {258, r.release}, {259, r.smooth}, {255, r.mix}};
    for (const auto& [id, text] : texts) EXPECT_EQ(Control<QLineEdit>(w, id)->text(), text) << id;
  };
  auto choose = [](QDialog* w, int combo, int index) {
    QComboBox* c = Control<QComboBox>(w, combo);
    c->setCurrentIndex(index);
    emit c->activated(index);
  };
  // What a user sees of the settings: every radio, combo and edit.
  auto controls = [](QDialog* w) {
    std::vector<std::string> seen;
    for (QRadioButton* r : w->findChildren<QRadioButton*>())
      seen.push_back(r->objectName().toStdString() + (r->isChecked() ? "+" : "-"));
    for (QLineEdit* e : w->findChildren<QLineEdit*>())
      seen.push_back(e->objectName().toStdString() + "=" + e->text().toStdString());
    for (QComboBox* c : w->findChildren<QComboBox*>())
      seen.push_back(c->objectName().toStdString() + ":" + std::to_string(c->currentIndex()));
    for (QScrollBar* b : w->findChildren<QScrollBar*>())
      seen.push_back(b->objectName().toStdString() + "@" + std::to_string(b->value()));
    return seen;
  };
  script.steps.push_back([&](QDialog* w) {
    // The buttons beside the display: Analyse All takes the whole sample
    // (the opening took its first 4 s); Prev. Clipp. is not offered.
    EXPECT_EQ(spectral::NRDisplayAnalysedFrames(), 4 * rate);
    QPushButton* all = Control<QPushButton>(w, 472);
    EXPECT_EQ(all->text(), "Analyse All");
    EXPECT_TRUE(all->isVisible());
    Click(w, 472);
    EXPECT_EQ(spectral::NRDisplayAnalysedFrames(), noiseFrames);
    EXPECT_TRUE(Control<QPushButton>(w, 473)->isHidden());
    EXPECT_EQ(Control<QPushButton>(w, 474)->text(), " Settings...");
    for (const Row& r : noiseRows) {
      SCOPED_TRACE(testing::Message() << "noise type " << r.type);
      choose(w, 387, r.type);
      check(w, r);
    }
    choose(w, 387, 4);
    for (const Row& r : audioColumns) {
      SCOPED_TRACE(testing::Message() << "audio type " << r.type);
      choose(w, 388, r.type);
      check(w, r);
    }
    // A value of the user's own, then Impulsive Noise: nothing moves.
    QLineEdit* attack = Control<QLineEdit>(w, 256);
    attack->selectAll();
    QTest::keyClick(attack, Qt::Key_Delete);
    QTest::keyClicks(attack, "33");
    Control<QRadioButton>(w, 321)->click();
    const std::vector<std::string> shown = controls(w);
    const NRSmoothing smoothing = NRSmooth;
    const int32_t n = NRSettings.Resolution, precision = NRSettings.Filter_Precision;
    const float strength = NRParams.nf_Strength;
    choose(w, 387, 7);
    std::vector<std::string> now = controls(w);
    // The combo itself shows the new type.
    std::erase(now, std::string("387:7"));
    std::vector<std::string> was = shown;
    std::erase(was, std::string("387:4"));
    EXPECT_EQ(now, was);
    EXPECT_EQ(NRSmooth.ns_Attack, 33);
    EXPECT_EQ(NRSmooth.ns_Release, smoothing.ns_Release);
    EXPECT_EQ(NRSmooth.ns_Smooth, smoothing.ns_Smooth);
    EXPECT_EQ(NRSmooth.ns_Mix, smoothing.ns_Mix);
    EXPECT_EQ(NRSettings.Resolution, n);
    EXPECT_EQ(NRSettings.Filter_Precision, precision);
    EXPECT_EQ(NRParams.nf_Strength, strength);
    Click(w, 2);
  });
  app.Frame()->ExecuteCommand(33309);
  EXPECT_TRUE(script.steps.empty());
  EXPECT_EQ(TrackValues(GetTrack(p, 0)), before);
  EXPECT_TRUE(user.unexpected.empty());
}

// A "Preview" that something still holds cannot be closed: the dialog
// says so (61398) and stays shut, nothing allocated, the buffer setting
// back; once it is let go the dialog opens over it.
TEST(NRDriveTest, AnOldPreviewThatCannotCloseKeepsTheDialogShut) {
  RunningProgram program("nr_old_preview_drive");
  ASSERT_TRUE(program.Started());
  CTev4App& app = program.App();
  const int32_t rate = 44100, noiseFrames = rate, frames = 2 * rate;
  const std::string wave = WriteHissThenToneWave(program.Home().Work() + "hiss.wav", rate, noiseFrames, frames);
  ASSERT_FALSE(wave.empty());
  ProjektInfo* p = OpenProjektByName(wave, 0, 1);
  ASSERT_NE(p, nullptr);
  ProjektInfo* preview = NewPreviewProjekt(p, 1000);
  ASSERT_NE(preview, nullptr);
  ActivateWindowOf(program, p);
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = frames;
  ASSERT_TRUE(app.Frame()->QueryCommandState(33309).Enabled());
  TheSettings.RealtimeBuffer = 4096;

  User user;
  DialogSteps script;
  int opened = 0;
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "200") return false;
    if (script.dialog != d) {
      ++opened;
      QObject::connect(d, &QObject::destroyed, [&script] { script.dialog = nullptr; });
    }
    script.dialog = d;
    return true;
  };
  SampleInfo* held = GetTrack(preview, 0);
  ++held->si_Users;
  EXPECT_TRUE(app.Frame()->ExecuteCommand(33309));
  --held->si_Users;
  EXPECT_EQ(opened, 0);
  ASSERT_EQ(user.messages.size(), size_t{1});
  EXPECT_EQ(user.messages[0], "Old clip cannot be closed!");
  EXPECT_EQ(GetPreviewProjekt(), preview);
  EXPECT_EQ(TheNRState.buffersReady, 0);
  EXPECT_EQ(TheSettings.RealtimeBuffer, 4096);

  script.steps.push_back([](QDialog* w) {
    EXPECT_EQ(GetPreviewProjekt(), nullptr);
    Click(w, 2);
  });
  ActivateWindowOf(program, p);
  app.Frame()->ExecuteCommand(33309);
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(script.steps.empty());
  EXPECT_EQ(user.messages.size(), size_t{1});
  EXPECT_TRUE(user.unexpected.empty());
}

}  // namespace
