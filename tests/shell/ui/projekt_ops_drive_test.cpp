// Whole-project commands as a user gives them on the real main window: an HD
// project of two tracks made mono and stereo again through Special > Mono and
// Special > Stereo, and renamed through File > Rename Project... with its
// files following; Mono is greyed for a project of one track.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/objects.h"
#include "model/project/reserved_projekts.h"
#include "model/project/viptypes.h"
#include "model/projfile/projfile.h"
#include "model/projfile/session.h"
#include "model/store/vpointer.h"
#include "shell/save_complete_vip.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "platform/profile/profile.h"
#include "shell/app.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ProjektOpsDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = std::make_unique<RunningProgram>("projekt_ops_drive");
    ASSERT_TRUE(program->Started());
    home = &program->Home();
    app = &program->App();
  }
  void TearDown() override { program.reset(); }

  // A physical project of 16-bit tracks, shown in its window.
  static ProjektInfo* Make(const std::string& name, const std::string& folder, uint32_t mode, int tracks,
                           int32_t length, int32_t rate = 44100) {
    NewProjekt request{};
    request.np_Length = length;
    request.np_Bits = 16;
    request.np_Mode = mode;
    request.np_Tracks = tracks;
    request.np_Name = name;
    request.np_Directory = folder;
    request.np_Kind = PROJEKT_PHYSICAL;
    request.np_Show = 1;
    request.np_Rate = rate;
    return MakeProjekt(&request);
  }
  // One track of 2000 times `value`, saved.
  static ProjektInfo* MakeSaved(const std::string& name, const std::string& folder, uint32_t mode, int16_t value) {
    ProjektInfo* p = Make(name, folder, mode, 1, 2000);
    if (!p) return p;
    std::vector<int16_t> values(2000, value);
    VPointer* vp = CreateVPointer(GetTrack(p, 0), 0, VP_WRITE, 2, "TEST", __LINE__, 0);
    WriteSamples(vp, values.data(), 2000);
    FreeVPointer(vp, "TEST", __LINE__);
    EXPECT_EQ(SaveProjekt(p), 1);
    p->pi_Changes = 0;
    return p;
  }

  std::unique_ptr<RunningProgram> program;
  const ProgramHome* home = nullptr;
  CTev4App* app = nullptr;
  User user;
};

TEST_F(ProjektOpsDriveTest, MonoStereoAndRenameThroughTheMenus) {
  ProjektInfo* p = Make("DUO.HDP", home->Work(), MEM_HD, 2, 5000);
  ASSERT_NE(p, nullptr);
  CTevMDIChildWnd* window = CMainFrame::WindowOf(p);
  ASSERT_NE(window, nullptr);
  app->Frame()->MdiArea()->setActiveSubWindow(window);
  QApplication::processEvents();

  EXPECT_FALSE(app->Frame()->QueryCommandState(32916).Enabled());  // Stereo needs one track
  ASSERT_TRUE(app->Frame()->ExecuteCommand(32915));  // Special > Mono
  EXPECT_EQ(TrackCount(p), 1);
  EXPECT_FALSE(fs::exists(home->Work() + "DUO.S1"));
  EXPECT_FALSE(app->Frame()->QueryCommandState(32915).Enabled());
  ASSERT_TRUE(app->Frame()->ExecuteCommand(32916));  // Special > Stereo
  EXPECT_EQ(TrackCount(p), 2);

  user.names.push_back("RENAMED");
  ASSERT_TRUE(app->Frame()->ExecuteCommand(32908));  // File > Rename Project...
  EXPECT_EQ(p->pi_Name, "RENAMED.HDP");
  for (const char* f : {"RENAMED.HDP", "RENAMED.S0", "RENAMED.S1", "RENAMED.H0", "RENAMED.H1"})
    EXPECT_TRUE(fs::exists(home->Work() + f)) << f;
  EXPECT_FALSE(fs::exists(home->Work() + "DUO.HDP"));
  ASSERT_EQ(user.dialogs.size(), 1u);
  EXPECT_EQ(user.dialogs[0].title, "Rename project...");
}

TEST_F(ProjektOpsDriveTest, ExternalProgramGetsTheWaveOfAClosedProject) {
  ProjektInfo* p = Make("SEND.HDP", home->Work(), MEM_HD | MEM_WAVE, 1, 3000);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(SaveProjekt(p), 1);
  p->pi_Changes = 0;
  app->Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
  QApplication::processEvents();

  const fs::path script = fs::path(home->Work()) / "editor.sh";
  const fs::path out = fs::path(home->Work()) / "got";
  std::ofstream(script) << "#!/bin/sh\necho \"$1\" > \"" << out.string() << ".part\"\nmv \"" << out.string()
                        << ".part\" \"" << out.string() << "\"\n";
  fs::permissions(script, fs::perms::owner_all);
  TheSettings.ExternalProgramName1 = script.string();
  user.presses.push_back("OK");
  ASSERT_TRUE(app->Frame()->ExecuteCommand(33195));  // Special > External Program 1...
  for (int i = 0; i < 3000 && !fs::exists(out); i++) QTest::qWait(10);
  std::ifstream in(out);
  std::string got;
  std::getline(in, got);
  EXPECT_EQ(got, home->Work() + "SEND.WAV");
  EXPECT_TRUE(app->Frame()->ProjektWindows().empty());
  EXPECT_FALSE(fs::exists(home->Work() + "SEND.HDP"));
  EXPECT_TRUE(fs::exists(home->Work() + "SEND.WAV"));
}

std::vector<int16_t> TrackSamples(ProjektInfo* p, int track, int32_t n) {
  return TrackValues(GetTrack(p, track), 0, n);
}

// Special > Unlink Project splits a two-track HD project; Special > Link
// Projects on the first half, then a click into the second half's window,
// joins them again.
TEST_F(ProjektOpsDriveTest, UnlinkThenLinkBackThroughTheMenusKeepsEverySample) {
  constexpr int32_t kLength = 3000;
  ProjektInfo* p = Make("PAIR.HDP", home->Work(), MEM_HD, 2, kLength, 48000);
  ASSERT_NE(p, nullptr);
  std::vector<std::vector<int16_t>> original(2, std::vector<int16_t>(kLength));
  for (int track = 0; track < 2; ++track) {
    for (int32_t i = 0; i < kLength; ++i)
      original[track][i] = static_cast<int16_t>(track ? -(i * 7919 % 65536) : i * 31 - 32768);
    VPointer* vp = CreateVPointer(GetTrack(p, track), 0, VP_WRITE, 2, "TEST", __LINE__, 0);
    WriteSamples(vp, original[track].data(), kLength);
    FreeVPointer(vp, "TEST", __LINE__);
  }
  ASSERT_EQ(SaveProjekt(p), 1);
  p->pi_Changes = 0;
  QMdiArea* area = app->Frame()->MdiArea();
  area->setActiveSubWindow(CMainFrame::WindowOf(p));
  QApplication::processEvents();

  EXPECT_FALSE(app->Frame()->QueryCommandState(32913).Enabled());  // two tracks: nothing to link
  ASSERT_TRUE(app->Frame()->ExecuteCommand(32912));  // Special > Unlink Project
  ASSERT_EQ(TrackCount(p), 1);
  EXPECT_EQ(p->pi_Name, "PAIR1.HDP");
  EXPECT_FALSE(app->Frame()->QueryCommandState(32912).Enabled());  // one track: nothing to unlink
  ProjektInfo* second = FindProjekt("PAIR2.HDP", 1);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(CMainFrame::WindowOf(second), nullptr);
  EXPECT_EQ(TrackSamples(second, 0, kLength), original[1]);

  area->setActiveSubWindow(CMainFrame::WindowOf(p));
  QApplication::processEvents();
  ASSERT_TRUE(app->Frame()->QueryCommandState(32913).Enabled());
  user.presses.push_back("Link");
  ASSERT_TRUE(app->Frame()->ExecuteCommand(32913));  // Special > Link Projects
  EXPECT_EQ(TrackCount(p), 1);  // waits for the second window
  area->setActiveSubWindow(CMainFrame::WindowOf(second));
  QApplication::processEvents();
  ASSERT_EQ(user.questions.size(), 1u);
  EXPECT_NE(user.questions[0].find("PAIR2.HDP"), std::string::npos);
  ASSERT_EQ(TrackCount(p), 2);
  EXPECT_EQ(FindProjekt("PAIR2.HDP", 1), nullptr);
  EXPECT_FALSE(fs::exists(home->Work() + "PAIR2.HDP"));
  for (int track = 0; track < 2; ++track) EXPECT_EQ(TrackSamples(p, track, kLength), original[track]) << track;

  // Activating another window later links nothing more.
  area->setActiveSubWindow(CMainFrame::WindowOf(p));
  QApplication::processEvents();
  EXPECT_EQ(user.questions.size(), 1u);
}

// File > Save complete VIP to... into a folder the user names with the
// folder dialog's New Folder button: the question, the folder made, the VIP
// and its RAM source saved into it.
TEST_F(ProjektOpsDriveTest, SaveCompleteVipIntoANewFolderNamedInItsDialog) {
  TheSettings.HDDirectory = home->Work();
  ProjektInfo* ram = Make("TAKE.RAP", home->Work(), MEM_RAM, 1, 2000);
  ASSERT_NE(ram, nullptr);
  ProjektInfo* vip = CreateNewVIP(1);
  ASSERT_NE(vip, nullptr);
  vip->pi_Name = "SET.VIP";
  PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
  o->ple_Projekt = ram;
  o->ple_Sample = LockSample(GetTrack(ram, 0));
  o->ple_EndSample = o->ple_EndPosition = 2000;
  InsertObjectSorted(o, GetTrack(vip, 0));
  ActivateProjektWindow(vip);
  QApplication::processEvents();

  bool clicked = false;
  std::string folderDialog;
  user.answer = [&](QDialog* dialog) {
    if (dialog->objectName() == "directoryDialog") {
      if (clicked) return true;
      auto* button = dialog->findChild<QPushButton*>("newFolderButton");
      if (!button) return false;
      folderDialog = dialog->windowTitle().toStdString();
      clicked = true;
      // Its name question is modal in turn: clicked once the answer is done.
      QTimer::singleShot(0, button, &QPushButton::click);
      return true;
    }
    if (auto* name = qobject_cast<QInputDialog*>(dialog)) {
      name->setTextValue("SETFOLDER");
      name->accept();
      return true;
    }
    return false;
  };
  user.presses.push_back("Create directory");
  ASSERT_TRUE(app->Frame()->ExecuteCommand(33203));  // File > Save complete VIP to...
  EXPECT_EQ(folderDialog, "Project save as...");
  const std::string folder = home->Work() + "SETFOLDER/";
  ASSERT_EQ(user.questions.size(), 1u);
  EXPECT_NE(user.questions[0].find(home->Work() + "SETFOLDER"), std::string::npos) << user.questions[0];
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::exists(folder + "SET.VIP"));
  EXPECT_TRUE(fs::exists(folder + "TAKE.RAP"));
  EXPECT_EQ(ram->pi_Directory, folder);
  EXPECT_TRUE(user.unexpected.empty());
}

// A VIP playing a RAM project, two HD projects elsewhere (one named like a
// project already in the target) and one HD project in the target.
TEST_F(ProjektOpsDriveTest, SaveCompleteVipGathersTheSourcesThatCanGoThere) {
  const std::string elsewhere = home->Work() + "else/";
  const std::string target = home->Work() + "set/";
  fs::create_directories(elsewhere);
  fs::create_directories(target);
  ProjektInfo* ram = MakeSaved("RAM.RAP", elsewhere, MEM_RAM, 11);
  ProjektInfo* hd = MakeSaved("HD.HDP", elsewhere, MEM_HD, 22);
  ProjektInfo* same = MakeSaved("SAME.HDP", elsewhere, MEM_HD, 33);
  ProjektInfo* there = MakeSaved("THERE.HDP", target, MEM_HD, 44);
  ASSERT_TRUE(ram && hd && same && there);
  std::ofstream(target + "SAME.HDP") << "another project of that name";
  ProjektInfo* vip = CreateNewVIP(1);
  ASSERT_NE(vip, nullptr);
  int track = 0;
  for (ProjektInfo* source : {ram, hd, same, there}) {
    PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
    o->ple_Projekt = source;
    o->ple_Sample = LockSample(GetTrack(source, 0));
    o->ple_EndSample = o->ple_EndPosition = 2000;
    InsertObjectSorted(o, GetTrack(vip, track++ % TrackCount(vip)));
  }
  vip->pi_Name = "SET.VIP";
  user.presses.push_back("Change");  // the copy of HD.HDP asks whether its objects follow
  EXPECT_EQ(SaveVIPToDirectory(vip, target), 0);  // one was left out
  ASSERT_EQ(user.messages.size(), 1u);
  EXPECT_NE(user.messages[0].find(elsewhere + "SAME.HDP"), std::string::npos);
  EXPECT_EQ(ReadFile(target + "SAME.HDP"), "another project of that name");
  // The VIP plays the copies, and the original of the one left out.
  for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      EXPECT_EQ(o->ple_Projekt->pi_Directory, o->ple_Projekt->pi_Name == "SAME.HDP" ? elsewhere : target);
  EXPECT_TRUE(fs::exists(target + "SET.VIP"));
  for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) w->Doc()->Projekt()->pi_Changes = 0;
  ASSERT_TRUE(CloseAllProjekts());
  QApplication::processEvents();

  struct Row {
    std::string name;
    int16_t value;
  };
  for (const Row& row : {Row{"RAM.RAP", 11}, Row{"HD.HDP", 22}, Row{"THERE.HDP", 44}}) {
    SCOPED_TRACE(row.name);
    ProjektInfo* p = OpenProjektByName(target + row.name, 0, 1);
    ASSERT_NE(p, nullptr);
    const std::vector<int16_t> back = TrackSamples(p, 0, 2000);
    EXPECT_EQ(back, std::vector<int16_t>(2000, row.value));
  }
}

// The disk fills while one source goes into the target: only that one is
// left out (its partial files go again) and named; the others arrive, and
// the VIP saved there plays the original of the one left out.
TEST_F(ProjektOpsDriveTest, AFullDiskOnOneSourceLeavesOutOnlyThatOne) {
  struct Row {
    std::string failing;  // the project whose files the disk refuses
    std::string failPrefix;  // in the target folder
    std::string failSuffix;
  };
  // An HD project's copy is written under a working name of the writer's
  // own ("B~tag.S0"), a RAM project's file into a temporary of its own name.
  const std::vector<Row> rows = {{"B.HDP", "B~", ".S0"}, {"RAM.RAP", "RAM.RAP.", ".saving~"}};
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.failing);
    const std::string elsewhere = home->Work() + "else" + std::to_string(n) + "/";
    const std::string target = home->Work() + "set" + std::to_string(n++) + "/";
    fs::create_directories(elsewhere);
    fs::create_directories(target);
    ProjektInfo* a = MakeSaved("A.HDP", elsewhere, MEM_HD, 5);
    ProjektInfo* b = MakeSaved("B.HDP", elsewhere, MEM_HD, 6);
    ProjektInfo* ram = MakeSaved("RAM.RAP", elsewhere, MEM_RAM, 7);
    ASSERT_TRUE(a && b && ram);
    ProjektInfo* vip = CreateNewVIP(1);
    ASSERT_NE(vip, nullptr);
    int32_t at = 0;
    for (ProjektInfo* source : {a, b, ram}) {
      PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
      o->ple_Projekt = source;
      o->ple_Sample = LockSample(GetTrack(source, 0));
      o->ple_Flags = 0;
      o->ple_StartSample = 0;
      o->ple_EndSample = 2000;
      o->ple_Position = at;
      o->ple_EndPosition = at += 2000;
      o->ple_LoopStart = o->ple_LoopEnd = 0;
      InsertObjectSorted(o, GetTrack(vip, 0));
    }
    vip->pi_Name = "SET.VIP";
    // Each HD copy asks whether the VIP's objects follow it.
    user.presses.assign({"Change", "Change"});
    user.messages.clear();
    FileInstrumentation disk;
    disk.failWritesAfterBytes = 0;
    disk.failPathPrefix = target + row.failPrefix;
    disk.failPathSuffix = row.failSuffix;
    SetFileInstrumentation(&disk);
    const int result = SaveVIPToDirectory(vip, target);
    SetFileInstrumentation(nullptr);
    EXPECT_EQ(result, 0);
    ASSERT_FALSE(user.messages.empty());
    EXPECT_NE(user.messages.back().find(elsewhere + row.failing), std::string::npos);
    for (const std::string name : {"A.HDP", "B.HDP", "RAM.RAP"})
      EXPECT_EQ(fs::exists(target + name), name != row.failing) << name;
    for (const auto& e : fs::directory_iterator(target))
      EXPECT_FALSE(IsReplacementTemp(e.path().filename().string())) << e.path();
    EXPECT_EQ(ram->pi_Directory, row.failing == "RAM.RAP" ? elsewhere : target);
    for (auto* o = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list); o; o = NextEntry(o))
      EXPECT_EQ(o->ple_Projekt->pi_Directory, o->ple_Projekt->pi_Name == row.failing ? elsewhere : target)
          << o->ple_Projekt->pi_Name;
    ASSERT_TRUE(fs::exists(target + "SET.VIP"));
    for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) w->Doc()->Projekt()->pi_Changes = 0;
    ASSERT_TRUE(CloseAllProjekts());
    QApplication::processEvents();

    // The VIP reopened from the target plays the copies and the one original.
    ProjektInfo* back = OpenProjektByName(target + "SET.VIP", 0, 1);
    ASSERT_NE(back, nullptr);
    int objects = 0;
    for (auto* o = FirstEntry<PlayListEntry>(&GetTrack(back, 0)->si_Objects.list); o; o = NextEntry(o), ++objects) {
      ASSERT_NE(o->ple_Projekt, nullptr);
      EXPECT_EQ(o->ple_Projekt->pi_Directory, o->ple_Projekt->pi_Name == row.failing ? elsewhere : target)
          << o->ple_Projekt->pi_Name;
      const int16_t value = o->ple_Projekt->pi_Name == "A.HDP" ? 5 : o->ple_Projekt->pi_Name == "B.HDP" ? 6 : 7;
      EXPECT_EQ(TrackSamples(o->ple_Projekt, 0, 2000), std::vector<int16_t>(2000, value));
    }
    EXPECT_EQ(objects, 3);
    for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) w->Doc()->Projekt()->pi_Changes = 0;
    ASSERT_TRUE(CloseAllProjekts());
    QApplication::processEvents();
  }
}

}  // namespace
