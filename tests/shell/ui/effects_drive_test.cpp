// The effects that need no dialog as a user runs them on the real main
// window: a stereo wave opened, a range selected, Effects > Remove DC Offset
// and Switch Channels, the data read back, Edit > Undo taking the last one
// back from the undo copy; the effects whose rows or dialogs are not there
// stay greyed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QDialog>
#include <QCheckBox>
#include <QLabel>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include "effects/services/dialogs.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/base/pools.h"
#include "model/project/reserved_projekts.h"
#include "model/project/viptypes.h"
#include "model/soundfile/openfile.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/session.h"
#include "model/store/vpointer.h"
#include "platform/sys/service.h"
#include "model/base/samplebase.h"
#include "effects/source_files.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {


TEST(EffectsDriveTest, RemoveDCOffsetAndSwitchChannelsChangeTheRangeAndUndoTakesTheLastBack) {
  RunningProgram program("effects_drive");
  ASSERT_TRUE(program.Started());
  CTev4App& app = program.App();
  const int32_t frames = 20000;
  // Left 400 above zero on average over any even span from an even frame
  // (each odd frame lies as far above as the even one before lies below), right 100
  // below.
  auto frame = [](int32_t i) {
    const int sign = i % 2 ? 1 : -1;
    return std::pair{static_cast<int16_t>(400 + sign * 100), static_cast<int16_t>(-100 + sign * 25)};
  };
  ProjektInfo* p = OpenStereoWave(program, "take.wav", frames, frame);
  ASSERT_NE(p, nullptr);
  TheSettings.UndoFlags |= UNDO_HD | UNDO_RAM;
  CMainFrame* f = app.Frame();
  const auto enabled = [f](int id) { return f->QueryCommandState(id).Enabled(); };

  // Nothing selected: the effects on a range are greyed.
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 0;
  EXPECT_FALSE(enabled(33197));
  EXPECT_FALSE(enabled(33257));
  // Effects waiting for their dialogs.
  p->pi_RangeInfo.ri_Left = 2000;
  p->pi_RangeInfo.ri_Right = 12000;
  EXPECT_EQ(enabled(33309), service::IsInstalled("spectral dialogs"));
  for (int id : {32998, 33005, 33053}) EXPECT_EQ(enabled(id), service::IsInstalled("equalizer dialogs")) << id;
  EXPECT_EQ(enabled(32918), service::IsInstalled("resample dialogs"));
  EXPECT_EQ(enabled(33368), service::IsInstalled("plugin dialogs"));
  const bool dialogs = service::IsInstalled("effect dialogs");
  for (int id : {33280, 33279, 1564, 1565}) EXPECT_EQ(enabled(id), dialogs) << id;
  for (int id : {33276, 33277}) EXPECT_EQ(enabled(id), service::IsInstalled("room dialogs")) << id;
  EXPECT_EQ(enabled(32873), service::IsInstalled("normalize dialog"));
  // Declipping's and the FFT filter's rows come with their own windows.
  EXPECT_TRUE(enabled(33260));
  EXPECT_TRUE(enabled(226));

  const std::vector<int16_t> before = StereoFrames(p, 0, frames);
  const int32_t changes = p->pi_Changes;
  ASSERT_TRUE(enabled(33197));
  ASSERT_TRUE(f->ExecuteCommand(33197));  // Effects > Remove DC Offset
  std::vector<int16_t> after = StereoFrames(p, 0, frames);
  EXPECT_EQ(after[2 * 1999], before[2 * 1999]);
  EXPECT_EQ(after[2 * 2000], before[2 * 2000] - 400);
  EXPECT_EQ(after[2 * 2000 + 1], before[2 * 2000 + 1] + 100);
  EXPECT_EQ(after[2 * 12000], before[2 * 12000]);
  EXPECT_EQ(p->pi_Size, frames) << "never a copy";
  // An HD project's file is written after the change; a RAM one counts it.
  EXPECT_LE(p->pi_Changes, changes + 1);

  const std::vector<int16_t> offsetFree = after;
  ASSERT_TRUE(f->ExecuteCommand(33257));  // Effects > Switch Channels
  after = StereoFrames(p, 0, frames);
  EXPECT_EQ(after[2 * 5000], offsetFree[2 * 5000 + 1]);
  EXPECT_EQ(after[2 * 5000 + 1], offsetFree[2 * 5000]);
  EXPECT_EQ(after[2 * 100], offsetFree[2 * 100]);

  // The undo copy holds the data as it was before Switch Channels (a
  // physical project's Edit > Undo is greyed: only a VIP keeps levels).
  ProjektInfo* undo = GetUndoBackup();
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(StereoFrames(undo, 0, frames), offsetFree);
}

// On a VIP: Normalize Object sets the selected object's volume, Remove DC
// Offset changes the source span it plays and makes an undo level, and Edit
// > Undo takes the volume back.
TEST(EffectsDriveTest, OnAVipNormalizeObjectAndRemoveDCOffsetThenUndo) {
  RunningProgram program("effects_vip_drive");
  ASSERT_TRUE(program.Started());
  CTev4App& app = program.App();
  const std::string wave = WriteStereoWave16(program.Home().Work() + "take.wav", 20000, [](int32_t i) {
    const int sign = i % 2 ? 1 : -1;
    return std::pair{static_cast<int16_t>(300 + sign * 8000), static_cast<int16_t>(sign * 4000)};
  });
  ASSERT_FALSE(wave.empty());
  ProjektInfo* vip = CreateNewVIP(4, 2);
  ASSERT_NE(vip, nullptr);
  CTevMDIChildWnd* window = CMainFrame::WindowOf(vip);
  ASSERT_NE(window, nullptr);
  ProjektInfo* source = OpenPhysProjektFile(wave, 1, OPEN_SAMPLEFILE, 1, vip);
  ASSERT_NE(source, nullptr);
  app.Frame()->MdiArea()->setActiveSubWindow(window);
  QApplication::processEvents();
  CMainFrame* f = app.Frame();
  PlayListEntry* o = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  ASSERT_NE(o, nullptr);
  o->ple_Flags |= PLE_SELECTED;
  const uint32_t volume = o->ple_Volume;

  ASSERT_TRUE(f->QueryCommandState(33266).Enabled());
  ASSERT_TRUE(f->ExecuteCommand(33266));  // Effects > Normalize > Normalize Object (virt.)
  EXPECT_NE(o->ple_Volume, volume);
  const uint32_t normalized = o->ple_Volume;

  const int32_t levels = vip->pi_UndoList.count;
  const std::vector<int16_t> before = StereoFrames(source, 0, 20000);
  ASSERT_TRUE(f->QueryCommandState(33197).Enabled());
  User user;
  user.presses.push_back("Continue");  // the wave itself changes
  ASSERT_TRUE(f->ExecuteCommand(33197));  // Effects > Remove DC Offset
  EXPECT_EQ(user.questions.size(), 1u);
  const std::vector<int16_t> after = StereoFrames(source, 0, 20000);
  EXPECT_EQ(after[2 * 100], before[2 * 100] - 300);
  EXPECT_EQ(after[2 * 100 + 1], before[2 * 100 + 1]);
  // The audio changed in place is no undo level: Undo would not bring it back.
  EXPECT_EQ(vip->pi_UndoList.count, levels);
  EXPECT_EQ(o->ple_StartSample, 0) << "in place: the object plays the same span";

  // Back to the level before Normalize Object.
  ASSERT_TRUE(f->QueryCommandState(32968).Enabled());
  ASSERT_TRUE(f->ExecuteCommand(32968));
  o = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  ASSERT_NE(o, nullptr);
  EXPECT_NE(o->ple_Volume, normalized);
  EXPECT_EQ(o->ple_Volume, volume);
}

}  // namespace

namespace {

// Normalize File through its dialog: 50 % into a copy behind the end (the
// Preview button plays the first seconds meanwhile), then on a VIP, whose
// object Edit > Undo points back at its source span.
TEST(EffectsDriveTest, NormalizeFileThroughItsDialogIntoACopyThenOnAVipWithUndo) {
  RunningProgram program("effects_normalize_drive");
  ASSERT_TRUE(program.Started());
  CTev4App& app = program.App();
  if (!service::IsInstalled(EffectNormalizeDialog::kArea)) GTEST_SKIP() << "the Normalize dialog is not there";
  User user;
  // Each wave opened in place that takes a copy is told about once.
  user.presses = {"OK", "OK"};
  bool previewed = false;
  user.answer = [&previewed](QDialog* d) {
    if (d->objectName() != "105") return false;
    // The user looks again while the dialog is open: it is answered once.
    if (d->property("answered").toBool()) return true;
    d->setProperty("answered", true);
    QTimer::singleShot(0, d, [d, &previewed] {
      d->findChild<QPushButton*>("125")->click();  // 50 %
      d->findChild<QPushButton*>("3")->click();    // Preview
      previewed = GetPreviewProjekt() != nullptr;
      d->findChild<QPushButton*>("1")->click();    // OK
    });
    return true;
  };
  ProjektInfo* p = OpenStereoWave(program, "take.wav", 20000, [](int32_t i) {
    const int16_t v = static_cast<int16_t>(i % 2 ? 8000 : -8000);
    return std::pair{v, static_cast<int16_t>(v / 2)};
  });
  ASSERT_NE(p, nullptr);
  const std::string wave = program.Home().Work() + "take.wav";
  CMainFrame* f = app.Frame();
  TheSettings.UndoFunctionFlags = 0xFFFFFFFF;
  p->pi_RangeInfo.ri_Left = 2000;
  p->pi_RangeInfo.ri_Right = 12000;
  const std::vector<int16_t> before = StereoFrames(p, 0, 20000);
  ASSERT_TRUE(f->QueryCommandState(32873).Enabled());
  ASSERT_TRUE(f->ExecuteCommand(32873));  // Effects > Normalize > Normalize File (phys.)...
  EXPECT_TRUE(previewed);
  ASSERT_EQ(p->pi_Size, 30000);
  EXPECT_EQ(StereoFrames(p, 0, 20000), before);
  const std::vector<int16_t> copy = StereoFrames(p, 20000, 30000);
  // Half of full scale over a peak of 8000.
  EXPECT_NEAR(copy[0], -16383, 2);
  EXPECT_NEAR(copy[1], -8191, 2);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 20000);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 30000);
  PlayListEntry* cursor = FirstEntry<PlayListEntry>(&p->pi_Cursors.list);
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(std::string(cursor->ple_Name).substr(0, 8), "Normal. ");
  EXPECT_EQ(cursor->ple_StartSample, 20000);

  // On a VIP the selected object's source span is normalized into a copy
  // the object then plays; Edit > Undo takes it back to the span it played.
  ProjektInfo* vip = CreateNewVIP(4, 2);
  ASSERT_NE(vip, nullptr);
  const std::string second = program.Home().Work() + "second.wav";
  ASSERT_TRUE(std::filesystem::copy_file(wave, second));
  ProjektInfo* source = OpenPhysProjektFile(second, 1, OPEN_SAMPLEFILE, 1, vip);
  ASSERT_NE(source, nullptr);
  f->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(vip));
  QApplication::processEvents();
  PlayListEntry* o = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  ASSERT_NE(o, nullptr);
  o->ple_Flags |= PLE_SELECTED;
  const int32_t start = o->ple_StartSample, end = o->ple_EndSample;
  const int32_t sourceSize = o->ple_Projekt->pi_Size;
  ASSERT_TRUE(f->ExecuteCommand(32873));
  o = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->ple_StartSample, sourceSize);
  EXPECT_EQ(o->ple_EndSample, sourceSize + (end - start));
  ASSERT_TRUE(f->ExecuteCommand(32968));  // Edit > Undo
  o = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->ple_StartSample, start);
  EXPECT_EQ(o->ple_EndSample, end);
  EXPECT_EQ(user.questions.size(), 2u);
  EXPECT_TRUE(user.unexpected.empty());
}

}  // namespace

// A 16-bit stereo wave FFmpeg writes above 48 kHz comes in the extensible
// record: it opens in place with FFmpeg's own samples and takes an effect.
TEST(EffectsDriveTest, AnExtensibleRecordWaveOfFfmpegOpensAndTakesAnEffect) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  RunningProgram program("effects_extensible");
  ASSERT_TRUE(program.Started());
  const std::string wave = program.Home().Work() + "hi rate.wav";
  const std::string raw = program.Home().Work() + "hi.raw";
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i 'sine=f=440:sample_rate=96000:d=0.25' -af "
                         "'pan=stereo|c0=c0|c1=-0.5*c0' -c:a pcm_s16le '" + wave + "' && ffmpeg -v error -y -i '" +
                         wave + "' -f s16le '" + raw + "'")
                            .c_str()),
            0);
  std::vector<int16_t> theirs(std::filesystem::file_size(raw) / 2);
  FILE* in = std::fopen(raw.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(std::fread(theirs.data(), 2, theirs.size(), in), theirs.size());
  std::fclose(in);
  const int32_t frames = static_cast<int32_t>(theirs.size() / 2);
  ASSERT_EQ(frames, 24000);

  ProjektInfo* p = OpenProjektByName(wave, 0, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pi_Rate, 96000);
  EXPECT_EQ(p->pi_Size, frames);
  EXPECT_EQ(StereoFrames(p, 0, frames), theirs);
  CMainFrame* f = program.App().Frame();
  f->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
  QApplication::processEvents();
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = frames;
  ASSERT_TRUE(f->ExecuteCommand(33257));  // Effects > Switch Channels
  const std::vector<int16_t> after = StereoFrames(p, 0, frames);
  for (int32_t i : {0, 1000, frames - 1}) {
    EXPECT_EQ(after[2 * i], theirs[2 * i + 1]) << i;
    EXPECT_EQ(after[2 * i + 1], theirs[2 * i]) << i;
  }
}

namespace {

// The program as a new user meets it: a fresh home, the default settings,
// the start-up VIP open (its record dialog closed), a wave opened into it
// with File > Open Project > Wave and the object it became selected.
class NewUserEffectsDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::make_unique<ProgramHome>("effects_new_user");
    StartProgramRun();
    user.acceptOpenButton = true;
    app = std::make_unique<CTev4App>();
    const auto recordDialogCloser = CancelStartRecordDialog();
    ASSERT_TRUE(app->InitInstance({"-e"}));
    vip = FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list);
    ASSERT_NE(vip, nullptr);
  }
  void TearDown() override {
    if (app) {
      for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) w->Doc()->Projekt()->pi_Changes = 0;
      app->Frame()->close();
      app->ExitInstance();
      app.reset();
    }
    EndProgramRun();
    home.reset();
  }

  // The wave opened into the VIP; its object, selected.
  PlayListEntry* OpenIntoVip(const std::string& wave) {
    CTevMDIChildWnd* window = CMainFrame::WindowOf(vip);
    if (!window) return nullptr;
    window->mdiArea()->setActiveSubWindow(window);
    QApplication::processEvents();
    user.names.push_back(wave);
    if (!app->Frame()->ExecuteCommand(32983)) return nullptr;  // File > Open Project > Wave
    QApplication::processEvents();
    window->mdiArea()->setActiveSubWindow(window);
    QApplication::processEvents();
    PlayListEntry* o = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
    if (o) o->ple_Flags |= PLE_SELECTED;
    return o;
  }

  // Effects > Normalize > Normalize File with the Create Copy box as given,
  // 100 % and OK; the difference the dialog showed.
  std::string NormalizeFile(bool createCopy, bool ok = true) {
    std::string shown;
    user.answer = [&](QDialog* d) {
      if (d->objectName() != "105") return false;
      auto* copy = d->findChild<QCheckBox*>("302");
      if (copy && copy->isChecked() != createCopy) QTest::mouseClick(copy, Qt::LeftButton);
      QTest::mouseClick(d->findChild<QPushButton*>("124"), Qt::LeftButton);  // 100 %
      if (auto* difference = d->findChild<QLabel*>("249")) shown = difference->text().toStdString();
      QTest::mouseClick(d->findChild<QPushButton*>(ok ? "1" : "2"), Qt::LeftButton);
      return true;
    };
    EXPECT_TRUE(app->Frame()->ExecuteCommand(32873));
    user.answer = nullptr;
    return shown;
  }

  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  std::unique_ptr<ProgramHome> home;
  std::unique_ptr<CTev4App> app;
  User user;
  ProjektInfo* vip = nullptr;
};

// The first peak search after the start sees the whole object, however long:
// a spike 49 s into a quiet take sets the difference the dialog shows.
TEST_F(NewUserEffectsDriveTest, NormalizeFindsThePeakOfTheWholeObjectOnItsFirstRun) {
  const int32_t frames = 2200000, spikeAt = 2150000;
  const std::string wave = WriteStereoWave16(home->Work() + "long take.wav", frames, [](int32_t i) {
    const int16_t v = i == spikeAt ? int16_t{16000} : static_cast<int16_t>(i % 200 - 100);
    return std::pair{v, static_cast<int16_t>(-v / 2)};
  });
  ASSERT_FALSE(wave.empty());
  ASSERT_NE(OpenIntoVip(wave), nullptr);
  EXPECT_EQ(NormalizeFile(true, false), "+6.226 dB");  // 32767 over 16000
  EXPECT_TRUE(user.unexpected.empty());
}

// Create Copy off on a VIP object: the user is asked, naming the wave,
// before its audio changes; Cancel leaves its bytes as they were, Continue
// changes them and makes no undo level that would bring nothing back.
TEST_F(NewUserEffectsDriveTest, AnInPlaceEffectOnAVipObjectAsksBeforeItChangesTheWave) {
  const std::string wave = WriteStereoWave16(home->Work() + "music.wav", 20000, [](int32_t i) {
    return std::pair{static_cast<int16_t>((i % 100 - 50) * 100), static_cast<int16_t>((i % 40 - 20) * 50)};
  });
  ASSERT_FALSE(wave.empty());
  ASSERT_NE(OpenIntoVip(wave), nullptr);
  const std::string before = Bytes(wave);
  const int32_t levels = vip->pi_UndoList.count;

  user.presses.push_back("Cancel");
  NormalizeFile(false);
  ASSERT_EQ(user.questions.size(), 1u);
  EXPECT_NE(user.questions[0].find(wave), std::string::npos) << user.questions[0];
  EXPECT_EQ(Bytes(wave), before);
  EXPECT_EQ(vip->pi_UndoList.count, levels);

  user.presses.push_back("Continue");
  NormalizeFile(false);
  EXPECT_EQ(user.questions.size(), 2u);
  EXPECT_NE(Bytes(wave), before);
  EXPECT_EQ(Bytes(wave).size(), before.size()) << "in place";
  EXPECT_EQ(vip->pi_UndoList.count, levels);
  EXPECT_TRUE(user.unexpected.empty());
}

// Create Copy on a wave opened in place: the copy grows the user's file,
// and a note says so until the user turns it off; its Cancel writes nothing.
TEST_F(NewUserEffectsDriveTest, ACopyIntoAWaveOpenedInPlaceIsToldUntilTurnedOff) {
  const std::string wave = WriteStereoWave16(home->Work() + "music.wav", 20000, [](int32_t i) {
    return std::pair{static_cast<int16_t>((i % 100 - 50) * 100), static_cast<int16_t>((i % 40 - 20) * 50)};
  });
  ASSERT_FALSE(wave.empty());
  ASSERT_NE(OpenIntoVip(wave), nullptr);
  const std::string before = Bytes(wave);
  const size_t size = before.size();
  const int32_t levels = vip->pi_UndoList.count;
  user.presses.push_back("Cancel");
  NormalizeFile(true);
  ASSERT_EQ(user.questions.size(), 1u);
  EXPECT_EQ(Bytes(wave), before) << "Cancel changes nothing";
  EXPECT_EQ(vip->pi_UndoList.count, levels);
  EXPECT_FALSE(TheSettings.Flags2 & kCopyIntoWaveNoteOff);
  user.presses.push_back("Don't tell again");
  NormalizeFile(true);
  ASSERT_EQ(user.questions.size(), 2u) << "asked again after Cancel";
  EXPECT_NE(user.questions[1].find(wave), std::string::npos) << user.questions[1];
  EXPECT_TRUE(TheSettings.Flags2 & kCopyIntoWaveNoteOff);
  NormalizeFile(true);
  EXPECT_EQ(user.questions.size(), 2u);
  EXPECT_GT(Bytes(wave).size(), size);
  EXPECT_TRUE(user.unexpected.empty());
}

}  // namespace
