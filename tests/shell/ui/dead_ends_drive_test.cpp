// Roads on the real main window where the program once changed what the user
// hears or keeps without a word, or refused with a message that named no way
// on: a VIP whose rate an insertion changes, a damaged settings file, a mono
// Clip refused by a stereo project.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/vipinsert.h"
#include "model/projfile/session.h"
#include "model/store/sample.h"
#include "platform/audio/wavfile.h"
#include "platform/profile/profile.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ProjektInfo* WindowProjekt(CMainFrame* frame, const std::string& name) {
  for (CTevMDIChildWnd* w : frame->ProjektWindows())
    if (w->Doc()->Projekt()->pi_Name == name) return w->Doc()->Projekt();
  return nullptr;
}

std::vector<ProjektInfo*> Sources(ProjektInfo* vip) {
  std::vector<ProjektInfo*> out;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      if (std::find(out.begin(), out.end(), o->ple_Projekt) == out.end()) out.push_back(o->ple_Projekt);
  return out;
}

// A 44.1 kHz take in NEW.VIP, then a 48 kHz one: the VIP goes to 48 kHz and
// the first take plays fast; the user is told so once, at that insertion,
// with the take named and the way to convert it.
TEST(DeadEndsDriveTest, AnInsertionThatChangesTheVipsRateNamesTheObjectsThatNowPlayWrong) {
  User user;
  user.failOnUnexpected = false;
  user.acceptOpenButton = true;  // the open dialogs' button says "Open"
  user.presses = {"&Close"};  // the tip of the day
  RunningProgram program("mixed_rates", ProgramStart::NewUser);
  ASSERT_TRUE(program.Started());
  CMainFrame* frame = program.App().Frame();
  ProjektInfo* vip = WindowProjekt(frame, "NEW.VIP");
  ASSERT_NE(vip, nullptr);
  const std::string low = WriteStereoWave16(program.Home().Work() + "low.wav", 4410, SawFrame);
  const std::string high = WriteHissThenToneWave(program.Home().Work() + "high.wav", 48000, 100, 4800);
  const std::string more = WriteHissThenToneWave(program.Home().Work() + "more.wav", 48000, 100, 4800);
  ASSERT_FALSE(low.empty() || high.empty() || more.empty());

  const auto insert = [&](const std::string& wave) {
    ActivateWindowOf(program, vip);
    vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = GetLastObjectEnd(vip);
    user.names = {wave};
    const size_t said = user.messages.size();
    EXPECT_TRUE(frame->ExecuteCommand(32983));  // File > Open Project > Wave
    return std::vector<std::string>(user.messages.begin() + static_cast<long>(said), user.messages.end());
  };
  EXPECT_EQ(insert(low), std::vector<std::string>{});
  ASSERT_EQ(vip->pi_Rate, 44100);
  const std::vector<ProjektInfo*> first = Sources(vip);
  ASSERT_EQ(first.size(), 1u);

  const std::vector<std::string> told = insert(high);
  EXPECT_EQ(vip->pi_Rate, 48000) << "the VIP takes the inserted rate";
  ASSERT_EQ(Sources(vip).size(), 2u);
  ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
  for (const std::string& part : {first[0]->pi_Name + " (44100 Hz)", std::string("48000 Hz"),
                                  std::string("Effects > Change Sample Rate")})
    EXPECT_NE(told[0].find(part), std::string::npos) << part << " in " << told[0];
  EXPECT_EQ(told[0].find("high"), std::string::npos) << "the inserted take plays right: " << told[0];

  // Another take at the VIP's rate changes nothing: nothing more is said.
  EXPECT_EQ(insert(more), std::vector<std::string>{});
  vip->pi_Changes = 0;
}

// Random bytes in the settings file: the start names the file and what it
// did not understand, keeps the damaged file beside it, and writes a clean
// one that the next start reads without a word and with the user's settings.
TEST(DeadEndsDriveTest, ADamagedSettingsFileIsNamedKeptAndWrittenCleanOnce) {
  ProgramHome home("damaged_settings", true);
  const std::string path = ProgramProfilePath();
  fs::create_directories(fs::path(path).parent_path());
  const char raw[] = "\x93\x01\xfe\x00\x7f" "Echo\x02" "Delay=1\xff";
  const std::string garbage(raw, sizeof raw - 1);
  const std::string damaged = "[Factors]\nEchoDelay=450\n" + garbage + "\nHallRaum=ab\n" +
                              "Flags=" + std::to_string(FLAGS_DEFAULT & ~FLAGS_START_VIP_RECORD) +
                              "\n[Spe\x05" "cial]\nMouseMode=2\n[Colors]\nGrid=255\n";
  {
    std::ofstream out(path, std::ios::binary);
    out << damaged;
  }

  std::vector<std::string> messages;
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    User user;
    StartProgramRun();
    auto app = std::make_unique<CTev4App>();
    ASSERT_TRUE(app->InitInstance({"-e"}));
    EXPECT_EQ(TheSettings.EchoDelay, 450);
    EXPECT_EQ(TheSettings.Grid, 255u);
    EXPECT_EQ(TheSettings.HallRaum, 100) << "its default";
    messages = user.messages;
    TheSettings.EchoDecay = 33;  // a setting the user changes in the run
    QuitProgram(app);
    if (start == 0) {
      ASSERT_EQ(messages.size(), 1u) << ::testing::PrintToString(user.seen);
      for (const std::string& part : {path, std::string("line 3"), std::string("line 6"),
                                      std::string("[Factors] HallRaum=ab"), path + ".damaged"})
        EXPECT_NE(messages[0].find(part), std::string::npos) << part << " in " << messages[0];
      EXPECT_EQ(Bytes(path + ".damaged"), damaged);
    } else {
      EXPECT_TRUE(messages.empty()) << messages.front();
    }
    const std::string clean = Bytes(path);
    EXPECT_TRUE(std::none_of(clean.begin(), clean.end(), [](char c) {
      return (static_cast<unsigned char>(c) < 0x20 && c != '\n') || static_cast<unsigned char>(c) >= 0x7F;
    })) << clean;
    EXPECT_EQ(clean.find("HallRaum"), std::string::npos) << clean;
    IniFile read;
    ASSERT_EQ(read.Load(path), IniFile::LoadResult::Loaded);
    EXPECT_TRUE(read.DamagedLines().empty());
    EXPECT_EQ(read.Get("Factors", "EchoDelay"), "450");
    EXPECT_EQ(read.Get("Factors", "EchoDecay"), "33");
    EXPECT_EQ(read.Get("Colors", "Grid"), "255");
  }
}

// A mono wave's Clip pasted into a stereo wave is refused with the ways to
// give both one form.
TEST(DeadEndsDriveTest, AMonoClipRefusedByAStereoProjectNamesTheWayOn) {
  User user;
  user.failOnUnexpected = false;
  user.acceptOpenButton = true;  // the open dialogs' button says "Open"
  RunningProgram program("mono_paste");
  ASSERT_TRUE(program.Started());
  CMainFrame* frame = program.App().Frame();
  const std::string mono = program.Home().Work() + "voice.wav";
  {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 1;
    f.nSamplesPerSec = 44100;
    f.wBitsPerSample = 16;
    f.nBlockAlign = 2;
    f.nAvgBytesPerSec = 88200;
    std::vector<int16_t> values(4000);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int16_t>(i % 300);
    WavCaptureWriter w;
    ASSERT_TRUE(w.Open(mono, f));
    w.Append(reinterpret_cast<const char*>(values.data()), values.size() * 2);
    ASSERT_TRUE(w.Close());
  }
  ProjektInfo* voice = OpenProjektByName(mono, 0, 1);
  ASSERT_NE(voice, nullptr);
  ActivateWindowOf(program, voice);
  voice->pi_RangeInfo.ri_Left = 0;
  voice->pi_RangeInfo.ri_Right = 1000;
  ASSERT_TRUE(frame->ExecuteCommand(57634));  // Edit > Copy
  ProjektInfo* song = OpenStereoWave(program, "song.wav", 4000, SawFrame);
  ASSERT_NE(song, nullptr);
  const std::vector<int16_t> before = StereoFrames(song, 0, 4000);
  user.messages.clear();
  ASSERT_TRUE(frame->ExecuteCommand(57637));  // Edit > Paste
  ASSERT_EQ(user.messages.size(), 1u) << ::testing::PrintToString(user.seen);
  for (const char* way : {"Mono<->Stereo Conflict", "Special > Stereo", "File > Save in Format"})
    EXPECT_NE(user.messages[0].find(way), std::string::npos) << way << " in " << user.messages[0];
  EXPECT_EQ(song->pi_Size, 4000);
  EXPECT_EQ(StereoFrames(song, 0, 4000), before);
}

// Two waves whose names differ only in case are two files here: both open,
// each as itself; the same file a second time is still refused.
TEST(DeadEndsDriveTest, ProjectsWhoseNamesDifferOnlyInCaseOpenAsTheTwoFilesTheyAre) {
  User user;
  user.failOnUnexpected = false;
  user.acceptOpenButton = true;  // the open dialogs' button says "Open"
  RunningProgram program("case_names");
  ASSERT_TRUE(program.Started());
  CMainFrame* frame = program.App().Frame();
  const std::string mixed = WriteStereoWave16(program.Home().Work() + "Resample.wav", 2000, SawFrame);
  const std::string upper = WriteStereoWave16(program.Home().Work() + "RESAMPLE.wav", 3000, TakeFrame);
  ASSERT_FALSE(mixed.empty() || upper.empty());
  for (const std::string& wave : {mixed, upper}) {
    user.names = {wave};
    ASSERT_TRUE(frame->ExecuteCommand(32983));  // File > Open Project > Wave
  }
  EXPECT_TRUE(user.messages.empty()) << user.messages.front();
  ProjektInfo* a = WindowProjekt(frame, "Resample.HDP");
  ProjektInfo* b = WindowProjekt(frame, "RESAMPLE.HDP");
  ASSERT_NE(a, nullptr) << ::testing::PrintToString(user.seen);
  ASSERT_NE(b, nullptr) << ::testing::PrintToString(user.seen);
  EXPECT_EQ(a->pi_Size, 2000);
  EXPECT_EQ(b->pi_Size, 3000);
  EXPECT_EQ(StereoFrames(b, 0, 3)[2], TakeFrame(1).first);

  user.names = {mixed};
  frame->ExecuteCommand(32983);
  ASSERT_EQ(user.messages.size(), 1u) << ::testing::PrintToString(user.seen);
  EXPECT_EQ(user.messages[0], "Cannot open HD-project twice");
  EXPECT_EQ(frame->ProjektWindows().size(), 2u);
}

// Save Project As of an HD project opened read only, onto its own name:
// nothing can be written there, and the user is told so and where to go.
TEST(DeadEndsDriveTest, SaveAsOfAReadOnlyHdProjectOntoItsOwnNameSaysWhy) {
  User user;
  user.failOnUnexpected = false;
  user.acceptOpenButton = true;  // the open dialogs' button says "Open"
  RunningProgram program("read_only_save_as");
  ASSERT_TRUE(program.Started());
  CMainFrame* frame = program.App().Frame();
  const std::string wave = WriteStereoWave16(program.Home().Work() + "take.wav", 2000, SawFrame);
  const std::string hdp = program.Home().Work() + "take.HDP";
  user.names = {wave, hdp};
  user.presses = {"HD-Project"};
  ASSERT_TRUE(frame->ExecuteCommand(32803));  // File > Import Sample... as an HD project
  ProjektInfo* p = WindowProjekt(frame, "take.HDP");
  ASSERT_NE(p, nullptr) << ::testing::PrintToString(user.seen);
  CMainFrame::WindowOf(p)->close();
  QApplication::processEvents();
  ASSERT_EQ(WindowProjekt(frame, "take.HDP"), nullptr);
  fs::permissions(hdp, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const std::string before = Bytes(hdp);

  user.names = {hdp};
  ASSERT_TRUE(frame->ExecuteCommand(32898));  // File > Open Project > HD
  p = WindowProjekt(frame, "take.HDP");
  ASSERT_NE(p, nullptr) << ::testing::PrintToString(user.seen);
  ASSERT_TRUE(p->pi_Flags & PIF_READONLY);
  user.messages.clear();
  user.names = {hdp};
  ActivateWindowOf(program, p);
  ASSERT_TRUE(frame->ExecuteCommand(57604));  // File > Save Project As...
  ASSERT_EQ(user.messages.size(), 1u) << ::testing::PrintToString(user.seen);
  for (const std::string& part : {hdp, std::string("read only"), std::string("another name")})
    EXPECT_NE(user.messages[0].find(part), std::string::npos) << part << " in " << user.messages[0];
  EXPECT_EQ(Bytes(hdp), before);
}

// "Cannot open HD-project twice" holds the whole program until it is
// answered, as every box does: the import started again behind it, by its
// key or from the File menu, does not come through, so no second box stacks
// on the first.
TEST(DeadEndsDriveTest, TheBoxRefusingAnHdProjectTwiceHoldsTheProgramUntilAnswered) {
  User user;
  user.failOnUnexpected = false;
  user.acceptOpenButton = true;  // the import dialog's button says "Open"
  RunningProgram program("hd_twice_box");
  ASSERT_TRUE(program.Started());
  CMainFrame* frame = program.App().Frame();
  const std::string wave = WriteStereoWave16(program.Home().Work() + "take.wav", 2000, SawFrame);
  const std::string hdp = program.Home().Work() + "take.HDP";
  const auto import = [&] {
    user.names = {wave, hdp};
    user.presses = {"HD-Project"};
    ASSERT_TRUE(frame->ExecuteCommand(32803));  // File > Import Sample... as an HD project
  };
  ASSERT_NO_FATAL_FAILURE(import());
  ASSERT_NE(WindowProjekt(frame, "take.HDP"), nullptr) << ::testing::PrintToString(user.seen);
  ASSERT_TRUE(user.messages.empty()) << ::testing::PrintToString(user.messages);

  int boxes = 0;
  user.box = [&](QMessageBox* box) {
    if (++boxes > 1) return false;
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(QApplication::activeModalWidget(), box);
    if (QApplication::activeModalWidget() != box) return false;  // an import behind it would never end
    // The user's hand at the main window: Ctrl+I, then the File menu.
    user.names = {wave, hdp};
    user.presses = {"HD-Project"};
    QWindow* screen = frame->windowHandle();
    QTest::keyClick(screen, Qt::Key_I, Qt::ControlModifier);
    QAction* file = MenuCommand(*frame, {"File"});
    EXPECT_NE(file, nullptr);
    if (file)
      QTest::mouseClick(screen, Qt::LeftButton, Qt::NoModifier,
                        frame->menuBar()->mapTo(frame, frame->menuBar()->actionGeometry(file).center()));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the File menu opened behind the box";
    EXPECT_EQ(QApplication::activeModalWidget(), box) << "a window came over the box";
    QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
    return true;
  };
  ASSERT_NO_FATAL_FAILURE(import());
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(user.messages, std::vector<std::string>{"Cannot open HD-project twice"});
  EXPECT_EQ(frame->ProjektWindows().size(), 1u);
}

}  // namespace
