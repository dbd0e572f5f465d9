// Normalize, Fade In/Out and Switch Channels as a user runs them on the real
// main window: a stereo wave opened and a range selected, Effects >
// Normalize File answered in its dialog (Preview first, which plays, then a
// level and OK), Fade In/Out (Fade In, OK), Switch Channels; the data read
// back each time and the undo copy holding what was there before. On a VIP,
// Normalize File writes a copy the selected object then plays, and Edit >
// Undo points it back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/project/viptypes.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/session.h"
#include "model/soundfile/openfile.h"
#include "model/store/vpointer.h"
#include "platform/file/file.h"
#include "platform/file/instrument_modes.h"
#include "shell/playback.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"
#include "tests/support/small_disk.h"
#include "tests/support/overview_values.h"

namespace {


int Peak(const std::vector<int16_t>& v, size_t from, size_t to) {
  int m = 0;
  for (size_t i = from; i < to; ++i) m = std::max(m, std::abs(int{v[i]}));
  return m;
}

QWidget* Control(QDialog* d, int id) { return d->findChild<QWidget*>(QString::number(id)); }

void Press(QDialog* d, int id) {
  auto* b = qobject_cast<QPushButton*>(Control(d, id));
  ASSERT_NE(b, nullptr) << id;
  QTest::mouseClick(b, Qt::LeftButton);
}

void Type(QDialog* d, int id, const QString& text) {
  auto* e = qobject_cast<QLineEdit*>(Control(d, id));
  ASSERT_NE(e, nullptr) << id;
  e->setFocus();
  e->selectAll();
  QTest::keyClicks(e, text);
  emit e->editingFinished();
}

TEST(NormalizeFadeDriveTest, NormalizePreviewFadeAndSwitchOnAWave) {
  RunningProgram program("normalize_fade_drive");
  ASSERT_TRUE(program.Started());
  CTev4App& app = program.App();
  User user;
  const int32_t frames = 30000;
  auto frame = [](int32_t i) {
    return std::pair{static_cast<int16_t>((i % 200 - 100) * 40), static_cast<int16_t>((i % 50 - 25) * 100)};
  };
  ProjektInfo* p = OpenStereoWave(program, "take.wav", frames, frame);
  ASSERT_NE(p, nullptr);
  TheSettings.UndoFlags |= UNDO_HD | UNDO_RAM;
  TheSettings.UndoFunctionFlags = 0;  // in place
  CMainFrame* f = app.Frame();
  p->pi_RangeInfo.ri_Left = 2000;
  p->pi_RangeInfo.ri_Right = 12000;

  // Normalize File: Preview plays the normalized start, Cancel changes nothing.
  bool previewPlayed = false;
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "105") return false;
    Type(d, 127, "50");
    Press(d, 3);
    previewPlayed = IsPlaying == 1 && GetPreviewProjekt() != nullptr;
    Press(d, 2);
    return true;
  };
  const std::vector<int16_t> before = StereoFrames(p, 0, frames);
  ASSERT_TRUE(f->QueryCommandState(32873).Enabled());
  ASSERT_TRUE(f->ExecuteCommand(32873));
  EXPECT_TRUE(previewPlayed);
  StopPlay();
  EXPECT_EQ(StereoFrames(p, 0, frames), before);

  // Now 50 % and OK: the span's peak becomes half of full scale.
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "105") return false;
    Type(d, 127, "50");
    Press(d, 1);
    return true;
  };
  ASSERT_TRUE(f->ExecuteCommand(32873));
  std::vector<int16_t> after = StereoFrames(p, 0, frames);
  EXPECT_NEAR(Peak(after, 2 * 2000, 2 * 12000), 16383, 1);
  EXPECT_EQ(after[2 * 1999], before[2 * 1999]);
  EXPECT_EQ(after[2 * 12000], before[2 * 12000]);
  EXPECT_EQ(p->pi_Size, frames) << "in place";
  ASSERT_NE(GetUndoBackup(), nullptr);
  EXPECT_EQ(StereoFrames(GetUndoBackup(), 0, frames), before);
  EXPECT_FLOAT_EQ(TheSettings.NormFaktor, 50);

  // Fade In/Out: Fade In and OK; the levels are kept in the settings.
  const std::vector<int16_t> normalized = after;
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "115") return false;
    Press(d, 3);
    Press(d, 1);
    return true;
  };
  ASSERT_TRUE(f->QueryCommandState(32872).Enabled());
  ASSERT_TRUE(f->ExecuteCommand(32872));
  after = StereoFrames(p, 0, frames);
  EXPECT_EQ(after[2 * 2000], 0);
  EXPECT_EQ(after[2 * 1999], normalized[2 * 1999]);
  EXPECT_NEAR(after[2 * 7000], normalized[2 * 7000] / 2, 2);
  EXPECT_EQ(TheSettings.FadeStartFaktor, 0);
  EXPECT_EQ(TheSettings.FadeEndFaktor, 100);
  EXPECT_EQ(StereoFrames(GetUndoBackup(), 0, frames), normalized);

  // Switch Channels over the range.
  const std::vector<int16_t> faded = after;
  ASSERT_TRUE(f->ExecuteCommand(33257));
  after = StereoFrames(p, 0, frames);
  for (int32_t i : {2000, 5000, 11999}) {
    EXPECT_EQ(after[2 * i], faded[2 * i + 1]) << i;
    EXPECT_EQ(after[2 * i + 1], faded[2 * i]) << i;
  }
  EXPECT_EQ(after[2 * 12000], faded[2 * 12000]);
  EXPECT_EQ(StereoFrames(GetUndoBackup(), 0, frames), faded);
}

TEST(NormalizeFadeDriveTest, NormalizeFileOnAVipWritesACopyAndUndoPointsTheObjectBack) {
  RunningProgram program("normalize_vip_drive");
  ASSERT_TRUE(program.Started());
  CTev4App& app = program.App();
  User user;
  const std::string wave = WriteStereoWave16(program.Home().Work() + "take.wav", 20000, [](int32_t i) {
    return std::pair{static_cast<int16_t>((i % 100 - 50) * 100), static_cast<int16_t>((i % 40 - 20) * 50)};
  });
  ASSERT_FALSE(wave.empty());
  ProjektInfo* vip = CreateNewVIP(4, 2);
  ASSERT_NE(vip, nullptr);
  ProjektInfo* source = OpenPhysProjektFile(wave, 1, OPEN_SAMPLEFILE, 1, vip);
  ASSERT_NE(source, nullptr);
  ActivateWindowOf(program, vip);
  CMainFrame* f = app.Frame();
  PlayListEntry* o = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  ASSERT_NE(o, nullptr);
  o->ple_Flags |= PLE_SELECTED;
  TheSettings.UndoFunctionFlags = 0xFFFFFFFF;  // a copy
  user.presses.push_back("OK");  // into the wave itself, as the note says
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "105") return false;
    Press(d, 124);  // 100 %
    Press(d, 1);
    return true;
  };
  const std::vector<int16_t> original = StereoFrames(source, 0, 20000);
  ASSERT_TRUE(f->ExecuteCommand(32873));
  EXPECT_EQ(source->pi_Size, 40000);
  EXPECT_EQ(o->ple_StartSample, 20000);
  EXPECT_EQ(StereoFrames(source, 0, 20000), original);
  const std::vector<int16_t> copy = StereoFrames(source, 20000, 40000);
  EXPECT_NEAR(Peak(copy, 0, copy.size()), 32767, 1);
  EXPECT_NEAR(copy[2 * 10], std::trunc(original[2 * 10] * 32767.0 / 5000.0), 1);

  ASSERT_TRUE(f->QueryCommandState(32968).Enabled());
  ASSERT_TRUE(f->ExecuteCommand(32968));  // Edit > Undo
  o = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->ple_StartSample, 0);
}

// A chunk behind the data, as many programs write one: a lengthened wave
// puts it at its new end, and taking the length back moves it home.
void AppendListChunk(const std::string& path) {
  std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out | std::ios::ate);
  const std::string list = std::string("LIST", 4) + std::string("\x1c\0\0\0", 4) + "INFOINAM" +
                           std::string("\x0f\0\0\0", 4) + std::string("a take of mine\0\0", 16);
  io.write(list.data(), static_cast<std::streamsize>(list.size()));
  const auto riff = static_cast<uint32_t>(io.tellp()) - 8;
  const char size[4] = {static_cast<char>(riff), static_cast<char>(riff >> 8), static_cast<char>(riff >> 16),
                        static_cast<char>(riff >> 24)};
  io.seekp(4);
  io.write(size, 4);
}

// Normalize File with Create Copy on a wave opened in place (with a chunk
// behind its data) when the disk fills up during the copy, the whole wave
// the range, every question answered with its first button: one message
// naming the wave and the reason (no box per page, no "aborted" and no
// second write error after it), the wave's bytes and length as they were,
// no undo level that would bring back nothing. The wave grows sparsely
// first, so taking its length back must need no free block: on a real small
// file system filled up, and on the simulated full disk, which refuses a
// write into a hole as the real one does. A later run on a disk with room
// works as usual.
TEST(NormalizeFadeDriveTest, NormalizeWithCreateCopyOnAFullDiskLeavesTheWaveAsItWas) {
  std::string noRealDisk;  // why the real disk's case was left out
  for (const bool real : {true, false}) {
    SCOPED_TRACE(real ? "tmpfs filled up" : "simulated full disk");
    RunningProgram program("normalize_full_drive");
    ASSERT_TRUE(program.Started());
    CTev4App& app = program.App();
    User user;
    SmallDisk disk(program.Home().Work() + "small", 2 << 20);
    if (real && !disk.Mounted()) {
      noRealDisk = disk.Why();
      continue;
    }
    const int32_t frames = real ? 200000 : 30000;
    const std::string wave =
        WriteStereoWave16((real ? disk.Dir() : program.Home().Work()) + "take.wav", frames, [](int32_t i) {
          return std::pair{static_cast<int16_t>((i % 200 - 100) * 40), static_cast<int16_t>((i % 50 - 25) * 100)};
        });
    ASSERT_FALSE(wave.empty());
    AppendListChunk(wave);
    const auto bytes = [&wave] {
      std::ifstream in(wave, std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    ProjektInfo* p = OpenProjektByName(wave, 0, 1);
    ASSERT_NE(p, nullptr);
    ActivateWindowOf(program, p);
    CMainFrame* f = app.Frame();
    p->pi_RangeInfo.ri_Left = 0;
    p->pi_RangeInfo.ri_Right = frames;
    user.answer = [&](QDialog* d) {
      if (d->objectName() != "105") return false;
      auto* copy = qobject_cast<QCheckBox*>(Control(d, 302));
      if (copy && !copy->isChecked()) copy->click();
      Press(d, 124);  // 100 %
      Press(d, 1);
      return true;
    };
    const std::string original = bytes();
    const std::vector<int16_t> values = StereoFrames(p, 0, frames);
    const ProjektInfo* undo = GetUndoBackup();
    const int32_t changes = p->pi_Changes;

    // The note that the copy goes into the wave; on the real disk also the
    // warning that the space will not do.
    user.presses = {"OK", "Continue"};
    FileInstrumentation full;
    full.failPathSuffix = "take.wav";
    full.failWritesAfterBytes = 9000;  // two blocks of the copy
    if (real) {
      ASSERT_TRUE(disk.FillLeaving(200 << 10));
    } else {
      SetFullDiskTakesOverwrites(true);
      SetFileInstrumentation(&full);
    }
    ASSERT_TRUE(f->QueryCommandState(32873).Enabled());
    f->ExecuteCommand(32873);
    SetFileInstrumentation(nullptr);
    SetFullDiskTakesOverwrites(false);
    const std::vector<std::string>& told = user.messages;
    ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(user.messages);
    // On the real disk the wave's overview beside it may be the first file
    // refused.
    EXPECT_NE(told[0].find(real ? disk.Dir() + "take." : wave), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("No space left on device"), std::string::npos) << told[0];
    EXPECT_EQ(p->pi_Size, frames);
    EXPECT_EQ(p->pi_Changes, changes);
    EXPECT_EQ(GetUndoBackup(), undo);
    EXPECT_EQ(StereoFrames(p, 0, frames), values);
    EXPECT_TRUE(bytes() == original) << bytes().size() << " bytes, were " << original.size();
    if (real) {
      // Reopened from the disk: the frames it had, the second half not zeros.
      p->pi_Changes = 0;
      CMainFrame::WindowOf(p)->close();
      QApplication::processEvents();
      ProjektInfo* again = OpenProjektByName(wave, 0, 1);
      ASSERT_NE(again, nullptr);
      EXPECT_EQ(again->pi_Size, frames);
      EXPECT_EQ(StereoFrames(again, 0, frames), values);
      continue;
    }

    // A disk that takes no write at all any more (one that writes every
    // change to new blocks), where not even the header's sizes can be put
    // back: still one message, none for each step of the taking back, and
    // the audio as it was.
    user.messages.clear();
    user.presses.clear();
    full.failWritesAfterBytes = 9000;
    SetFileInstrumentation(&full);
    f->ExecuteCommand(32873);
    SetFileInstrumentation(nullptr);
    ASSERT_EQ(user.messages.size(), 1u) << ::testing::PrintToString(user.messages);
    EXPECT_NE(user.messages[0].find("No space left on device"), std::string::npos) << user.messages[0];
    EXPECT_EQ(GetUndoBackup(), undo);
    EXPECT_EQ(StereoFrames(p, 0, frames), values);

    user.messages.clear();
    user.presses.clear();
    const int32_t size = p->pi_Size;
    p->pi_RangeInfo.ri_Left = 2000;
    p->pi_RangeInfo.ri_Right = 12000;
    f->ExecuteCommand(32873);
    EXPECT_TRUE(user.messages.empty() || user.messages[0].find("could not be written") == std::string::npos)
        << user.messages[0];
    EXPECT_EQ(p->pi_Size, size + 10000);
    EXPECT_EQ(StereoFrames(p, 0, frames), values);
  }
  // The simulated disk's case ran; the skip names what the real one lacks.
  if (!noRealDisk.empty()) GTEST_SKIP() << "the real small disk: " << noRealDisk;
}

// Normalize File with Create Copy on an HD project whose disk another process
// fills while the copy is being written (at the copy's first write, or a few
// writes on): one message, naming the file and the reason, and nothing said
// that is not so: no second box about the project file, whose length the
// taking back has made true again, and no mark of an unfinished edit left
// beside it; once the disk has room the project closes without a word, its
// channel files as they were, and reopened it says nothing. A real small file
// system, filled up from the write's own hook.
TEST(NormalizeFadeDriveTest, ADiskFilledDuringNormalizeOfAnHdProjectIsToldOnceAndOnlyAsItIs) {
  for (const int fillAt : {1, 3}) {
    SCOPED_TRACE("filled at write " + std::to_string(fillAt));
    RunningProgram program("normalize_filled_drive");
    ASSERT_TRUE(program.Started());
    SmallDisk disk(program.Home().Work() + "small", 8 << 20);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    constexpr int32_t kFrames = 300000;
    const std::string wave = WriteStereoWave16(program.Home().Work() + "song.wav", kFrames, [](int32_t i) {
      return std::pair{static_cast<int16_t>((i % 200 - 100) * 40), static_cast<int16_t>((i % 50 - 25) * 100)};
    });
    ASSERT_FALSE(wave.empty());
    User user;
    user.presses = {"HD-Project"};
    user.names = {disk.Dir() + "song.HDP"};
    ProjektInfo* p = ImportSample(wave, disk.Dir(), 1, 1);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->pi_Mode & MEM_HD);
    const std::string projektFile = disk.Dir() + p->pi_Name;
    const std::string mark = disk.Dir() + "." + p->pi_Name + ".unfinished";
    ASSERT_TRUE(std::filesystem::exists(projektFile)) << projektFile;
    ActivateWindowOf(program, p);
    CMainFrame* f = program.App().Frame();
    const auto channelFiles = [&disk] {
      std::map<std::string, std::string> out = overview_values::FolderBytes(disk.Dir());
      std::erase_if(out, [](const auto& file) {
        const std::filesystem::path path(file.first);
        return path.filename() == "filler" || path.extension() == ".HDP";
      });
      return out;
    };
    const auto before = channelFiles();
    ASSERT_GE(before.size(), 2u);
    p->pi_RangeInfo.ri_Left = 0;
    p->pi_RangeInfo.ri_Right = kFrames;
    user.answer = [&](QDialog* d) {
      if (d->objectName() != "105") return false;
      auto* copy = qobject_cast<QCheckBox*>(Control(d, 302));
      if (copy && !copy->isChecked()) copy->click();
      Press(d, 124);  // 100 %
      Press(d, 1);
      return true;
    };
    user.messages.clear();
    FileInstrumentation other;
    int writes = 0;
    other.beforeWrite = [&](const FileWriteEvent& e) {
      if (e.path.rfind(disk.Dir(), 0) == 0 && e.size > 0 && ++writes == fillAt) disk.FillLeaving(0);
    };
    SetFileInstrumentation(&other);
    ASSERT_TRUE(f->QueryCommandState(32873).Enabled());
    f->ExecuteCommand(32873);
    SetFileInstrumentation(nullptr);
    ASSERT_GE(writes, fillAt);
    ASSERT_EQ(user.messages.size(), 1u) << ::testing::PrintToString(user.messages);
    EXPECT_NE(user.messages[0].find(disk.Dir() + "song."), std::string::npos) << user.messages[0];
    EXPECT_NE(user.messages[0].find("No space left on device"), std::string::npos) << user.messages[0];
    EXPECT_EQ(p->pi_Size, kFrames);
    EXPECT_FALSE(std::filesystem::exists(mark));

    // The other process gives its room back; the project is closed.
    std::filesystem::remove(disk.Dir() + "filler");
    user.messages.clear();
    CMainFrame::WindowOf(p)->close();
    QApplication::processEvents();
    EXPECT_TRUE(user.messages.empty()) << ::testing::PrintToString(user.messages);
    EXPECT_TRUE(channelFiles() == before);
    ProjektInfo* again = OpenProjektByName(projektFile, 0, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pi_Size, kFrames);
    EXPECT_TRUE(user.messages.empty()) << ::testing::PrintToString(user.messages);
    EXPECT_TRUE(user.unexpected.empty()) << ::testing::PrintToString(user.unexpected);
  }
}

}  // namespace

// 1 kHz bursts peaking at 16384, the Parametric Equalizer's second band at
// -12 dB on 1 kHz over the whole wave, in place; then Normalize File finds
// the peak the equalizer left and says the gain to full scale, and its run
// lands on full scale.
TEST(NormalizeFadeDriveTest, NormalizeAfterAnEqualizerReadsThePeakItLeft) {
  RunningProgram program("normalize_eq_drive");
  ASSERT_TRUE(program.Started());
  CTev4App& app = program.App();
  User user;
  const int32_t frames = 44100;
  auto frame = [](int32_t i) {
    const bool burst = (i / 4410) % 2 == 0;
    const auto v = static_cast<int16_t>(burst ? std::lround(16384 * std::sin(2 * M_PI * 1000 * i / 44100.0)) : 0);
    return std::pair{v, v};
  };
  ProjektInfo* p = OpenStereoWave(program, "bursts.wav", frames, frame);
  ASSERT_NE(p, nullptr);
  TheSettings.UndoFunctionFlags = 0;  // in place
  CMainFrame* f = app.Frame();
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = frames;
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "153") return false;
    Type(d, 1003, "1000");
    Type(d, 1005, "-12");
    Press(d, 1);
    return true;
  };
  ASSERT_TRUE(f->ExecuteCommand(32998));  // Effects > Parametric Equalizer
  const std::vector<int16_t> equalized = StereoFrames(p, 0, frames);
  const int peak = Peak(equalized, 0, equalized.size());
  ASSERT_LT(peak, 9000);

  std::string difference;
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "105") return false;
    Press(d, 124);  // 100 %
    if (auto* l = d->findChild<QLabel*>("249")) difference = l->text().toStdString();
    Press(d, 1);
    return true;
  };
  ASSERT_TRUE(f->ExecuteCommand(32873));
  const double gain = 20 * std::log10(32767.0 / peak);
  const size_t at = difference.find_first_of("+-0123456789");
  ASSERT_NE(at, std::string::npos) << difference;
  EXPECT_NEAR(std::stod(difference.substr(at)), gain, 0.01) << difference;
  const std::vector<int16_t> normalized = StereoFrames(p, 0, frames);
  EXPECT_NEAR(Peak(normalized, 0, normalized.size()), 32767, 1);
  EXPECT_TRUE(user.unexpected.empty()) << ::testing::PrintToString(user.unexpected);
}
