// Amplitude Modulation, the Generator and DSP 9 / DSP 10 as a user meets
// them on the real main window: a stereo wave and a modulator wave opened,
// a span selected, Effects > Amplitude Modulation... answered in its window
// (the modulator picked, Preview heard and stopped, Create Copy cleared, OK)
// changes the span as the rule says and leaves the undo copy that takes it
// back; on a VIP's object with Create Copy the object plays the copy until
// Edit > Undo; Effects > Generator... fills the clipboard with the sine
// asked for; DSP 9 refuses an 8-bit wave and DSP 10 changes nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "effects/amplimod.h"
#include "engine/playunit.h"
#include "model/base/samplebase.h"
#include "effects/source_files.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/project/undo.h"
#include "model/project/viptypes.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/session.h"
#include "model/soundfile/openfile.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

constexpr int kAmpliMod = 33280, kGenerator = 33279, kDsp9 = 1564, kDsp10 = 1565, kEditUndo = 32968;

// The modulator's value k.
int16_t OsciValue(int32_t k) { return static_cast<int16_t>(32767 * std::sin(k * 0.05)); }

// The take's values [first, first + count) as the modulation leaves them:
// the modulator's values looped from the span's start, one per value.
std::vector<int16_t> Modulated(int32_t first, int32_t count, int32_t osciValues) {
  std::vector<int16_t> out;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t v = 2 * first + k;
    const int16_t x = v % 2 ? TakeFrame(v / 2).second : TakeFrame(v / 2).first;
    const double gain = (OsciValue(k % osciValues) + 32767.0) / (2 * 32767.0);
    out.push_back(static_cast<int16_t>(static_cast<float>(gain * x)));
  }
  return out;
}

class ModulationDriveTest : public ProgramDriveTest {
 protected:
  ModulationDriveTest() : ProgramDriveTest("modulation_drive") {}
  // The stereo modulator: value k of its data is OsciValue(k).
  ProjektInfo* OpenOsci(int32_t frames) {
    return Open("osci.wav", frames, [](int32_t i) { return std::pair{OsciValue(2 * i), OsciValue(2 * i + 1)}; });
  }

  User user;
};

TEST_F(ModulationDriveTest, AmplitudeModulationInPlaceAfterItsPreviewAndItsUndoCopy) {
  const int32_t frames = 20000, osciFrames = 500;
  ProjektInfo* take = Open("take.wav", frames, TakeFrame);
  ASSERT_NE(take, nullptr);
  ProjektInfo* osci = OpenOsci(osciFrames);
  ASSERT_NE(osci, nullptr);
  const QString osciName = QString::fromStdString(osci->pi_Name);
  ASSERT_NO_FATAL_FAILURE(Activate(take));
  TheSettings.UndoFlags |= UNDO_HD | UNDO_RAM;
  TheSettings.UndoFunctionFlags = 0xFFFFFFFF;
  take->pi_RangeInfo.ri_Left = 1000;
  take->pi_RangeInfo.ri_Right = 5000;
  ASSERT_TRUE(app->Frame()->QueryCommandState(kAmpliMod).Enabled());

  std::vector<std::string> offered;
  int step = 0;
  bool played = false, stopped = false;
  std::vector<int16_t> previewed;
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "1682") return false;
    auto* list = Control<QComboBox>(d, 251);
    if (step == 0) {
      for (int i = 0; i < list->count(); ++i) offered.push_back(list->itemText(i).toStdString());
      if (list->findText(osciName) < 0) {
        Control<QPushButton>(d, 2)->click();
        return true;
      }
      list->setCurrentIndex(list->findText(osciName));
      Control<QPushButton>(d, 3)->click();  // Preview: computed and played
      played = IsPlaying == 1;
      if (ProjektInfo* preview = GetPreviewProjekt())
        previewed = TrackValues(GetTrack(preview, 0), 0, GetTrack(preview, 0)->si_Length);
    } else if (step == 1) {
      Control<QPushButton>(d, 3)->click();  // and again: stops
      stopped = IsPlaying == 0;
    } else {
      Control<QCheckBox>(d, 302)->setChecked(false);
      Control<QPushButton>(d, 1)->click();
    }
    ++step;
    return true;
  };
  ASSERT_TRUE(app->Frame()->ExecuteCommand(kAmpliMod));
  EXPECT_EQ(offered, (std::vector<std::string>{" ", osci->pi_Name}));
  EXPECT_TRUE(played);
  EXPECT_TRUE(stopped);
  // The preview: the span's 4000 frames (less than the preview time) as the
  // effect makes them.
  EXPECT_EQ(previewed, Modulated(1000, 8000, 2 * osciFrames));

  // In place: the span modulated, the rest as it was, no copy made behind
  // the end.
  EXPECT_EQ(take->pi_Size, frames);
  EXPECT_EQ(TheSettings.UndoFunctionFlags & kAmpliModCopyBit, 0u);
  SampleInfo* t = GetTrack(take, 0);
  EXPECT_EQ(TrackValues(t, 2000, 8000), Modulated(1000, 8000, 2 * osciFrames));
  const std::vector<int16_t> before = TrackValues(t, 0, 2000);
  for (int32_t i = 0; i < 1000; ++i) {
    ASSERT_EQ(before[2 * i], TakeFrame(i).first);
    ASSERT_EQ(before[2 * i + 1], TakeFrame(i).second);
  }
  // The undo copy holds the data as it was, and swapping it in restores it.
  ProjektInfo* backup = GetUndoBackup();
  ASSERT_NE(backup, nullptr);
  std::vector<int16_t> original;
  for (int32_t i = 1000; i < 5000; ++i) {
    original.push_back(TakeFrame(i).first);
    original.push_back(TakeFrame(i).second);
  }
  EXPECT_EQ(TrackValues(GetTrack(backup, 0), 2000, 8000), original);
  const std::string name = take->pi_Name;
  ASSERT_EQ(SwapWithUndoBackup(take), 1);
  ProjektInfo* restored = FindProjekt(name.c_str(), 1);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(TrackValues(GetTrack(restored, 0), 2000, 8000), original);
  EXPECT_TRUE(user.unexpected.empty());
}

TEST_F(ModulationDriveTest, AVipObjectPlaysTheModulatedCopyUntilEditUndo) {
  TheSettings.Flags2 |= kCopyIntoWaveNoteOff;  // the note on a copy into the wave is effects_drive_test's
  const int32_t frames = 20000;
  const std::string wave = WriteStereoWave16(program->Home().Work() + "take.wav", frames, TakeFrame);
  ProjektInfo* vip = CreateNewVIP(4, 2);
  ASSERT_NE(vip, nullptr);
  ProjektInfo* source = OpenPhysProjektFile(wave, 1, OPEN_SAMPLEFILE, 1, vip);
  ASSERT_NE(source, nullptr);
  ProjektInfo* osci = OpenOsci(300);
  ASSERT_NE(osci, nullptr);
  const QString osciName = QString::fromStdString(osci->pi_Name);
  ASSERT_NO_FATAL_FAILURE(Activate(vip));
  PlayListEntry* o = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  ASSERT_NE(o, nullptr);
  o->ple_Flags |= PLE_SELECTED;
  TheSettings.UndoFunctionFlags = 0xFFFFFFFF;
  ASSERT_TRUE(app->Frame()->QueryCommandState(kAmpliMod).Enabled());
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "1682") return false;
    Control<QComboBox>(d, 251)->setCurrentIndex(Control<QComboBox>(d, 251)->findText(osciName));
    EXPECT_TRUE(Control<QCheckBox>(d, 302)->isChecked());
    Control<QPushButton>(d, 1)->click();
    return true;
  };
  ASSERT_TRUE(app->Frame()->ExecuteCommand(kAmpliMod));
  // The source grew by the object's span; the object plays the copy.
  EXPECT_EQ(source->pi_Size, 2 * frames);
  EXPECT_EQ(o->ple_StartSample, frames);
  EXPECT_EQ(o->ple_EndSample, 2 * frames);
  EXPECT_EQ(TrackValues(GetTrack(source, 0), 2 * frames, 2 * frames), Modulated(0, 2 * frames, 600));
  // Edit > Undo: the object plays the original span again.
  ASSERT_TRUE(app->Frame()->QueryCommandState(kEditUndo).Enabled());
  ASSERT_TRUE(app->Frame()->ExecuteCommand(kEditUndo));
  PlayListEntry* back = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->ple_StartSample, 0);
  EXPECT_EQ(back->ple_EndSample, frames);
  EXPECT_TRUE(user.unexpected.empty());
}

TEST_F(ModulationDriveTest, TheGeneratorFillsTheClipboardWithTheSineAskedFor) {
  ProjektInfo* take = Open("take.wav", 1000, TakeFrame);
  ASSERT_NE(take, nullptr);
  ASSERT_NO_FATAL_FAILURE(Activate(take));
  ASSERT_TRUE(app->Frame()->QueryCommandState(kGenerator).Enabled());
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "240") return false;
    Control<QRadioButton>(d, 152)->setChecked(true);
    Control<QLineEdit>(d, 445)->setText("441");
    Control<QLineEdit>(d, 446)->setText("2000");
    Control<QPushButton>(d, 1)->click();
    return true;
  };
  ASSERT_TRUE(app->Frame()->ExecuteCommand(kGenerator));
  ProjektInfo* clip = GetClipProjekt(PROJEKT_PHYSICAL);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->pi_Size, 2000);
  const std::vector<int16_t> got = TrackValues(GetTrack(clip, 0), 0, 4000);
  for (int32_t i = 0; i < 2000; ++i) {
    const auto want = static_cast<int16_t>(static_cast<float>(32767 * std::sin(i / 100.0 * 6.283185307)));
    ASSERT_EQ(got[2 * i], want) << i;
    ASSERT_EQ(got[2 * i + 1], want) << i;
  }
  // The take itself is untouched.
  EXPECT_EQ(TrackValues(GetTrack(take, 0), 0, 2)[0], TakeFrame(0).first);
  EXPECT_TRUE(user.unexpected.empty());
}

TEST_F(ModulationDriveTest, Dsp9RefusesEightBitsAndDsp10ChangesNothing) {
  ProjektInfo* take = Open("take.wav", 1000, TakeFrame);
  ASSERT_NE(take, nullptr);
  ASSERT_NO_FATAL_FAILURE(Activate(take));
  take->pi_RangeInfo.ri_Left = 100;
  take->pi_RangeInfo.ri_Right = 900;
  const std::vector<int16_t> data = TrackValues(GetTrack(take, 0), 0, 2000);
  const int32_t changes = take->pi_Changes;
  std::vector<std::string> shown;
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "1565" && d->objectName() != "1564") return false;
    shown.push_back(d->windowTitle().toStdString());
    Control<QPushButton>(d, 1)->click();
    return true;
  };
  ASSERT_TRUE(app->Frame()->QueryCommandState(kDsp10).Enabled());
  ASSERT_TRUE(app->Frame()->ExecuteCommand(kDsp10));
  EXPECT_EQ(shown, (std::vector<std::string>{"DSP 10"}));
  EXPECT_EQ(TrackValues(GetTrack(take, 0), 0, 2000), data);
  EXPECT_EQ(take->pi_Changes, changes);
  // An 8-bit project never gets the dialog.
  GetTrack(take, 0)->si_Bits = 8;
  ASSERT_TRUE(app->Frame()->ExecuteCommand(kDsp9));
  GetTrack(take, 0)->si_Bits = 16;
  EXPECT_EQ(shown.size(), 1u);
  ASSERT_FALSE(user.messages.empty());
  EXPECT_EQ(user.messages.back().rfind("This function is only available with 16-bit-projects!", 0), 0u);
  EXPECT_TRUE(user.unexpected.empty());
}

}  // namespace
