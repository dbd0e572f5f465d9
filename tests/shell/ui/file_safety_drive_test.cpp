// The user's files as the real program on its real main window meets them,
// from a fresh home with the default settings: a file the user made
// read-only stays read-only and unchanged, Project Information too, and a
// wave opened in place never replaces the HD
// project of the same name beside it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMdiArea>
#include <QMenuBar>
#include <QTest>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "model/project/projekt.h"
#include "model/project/projekt_claim.h"
#include "model/projfile/projfile.h"
#include "model/store/sample.h"
#include "platform/file/instrument_modes.h"
#include "platform/file/file.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"
#include "tests/support/other_user.h"
#include "tests/support/small_disk.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kFrames = 22050;

class FileSafetyDriveTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override { End(); }

  void Start() {
    home = std::make_unique<ProgramHome>("file_safety");
    user.failOnUnexpected = false;
    user.acceptOpenButton = true;
    StartProgramRun();
    // The default settings open the new VIP for recording; its dialog is
    // the user's to cancel.
    app = std::make_unique<CTev4App>();
    ASSERT_TRUE(app->InitInstance({"-e"}));
  }

  void End() {
    if (app) {
      for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) w->Doc()->Projekt()->pi_Changes = 0;
      app->Frame()->close();
      app->ExitInstance();
      app.reset();
    }
    EndProgramRun();
    home.reset();
  }

  void Run(const std::vector<QString>& path) { RunMenuCommand(*app->Frame(), path); }

  ProjektInfo* Physical(const std::string& name) {
    for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows())
      if (w->Doc()->Projekt()->pi_Name == name) return w->Doc()->Projekt();
    return nullptr;
  }

  // The project's window made the active one, as a click on it does.
  void Activate(ProjektInfo* p) {
    app->Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
    QApplication::processEvents();
    ASSERT_EQ(CurrentProjekt, p);
  }

  void Close(ProjektInfo* p) {
    p->pi_Changes = 0;
    CMainFrame::WindowOf(p)->close();
    QApplication::processEvents();
  }

  std::string Wave(const std::string& name) {
    return WriteStereoWave16(home->Work() + name, kFrames, [](int32_t i) {
      return std::pair{static_cast<int16_t>(i % 3000 - 1500), static_cast<int16_t>(1000 - i % 2000)};
    });
  }

  // Opens an imported HD project's name for the wave, as Import Sample offers it.
  ProjektInfo* ImportAsHD(const std::string& wave, const std::string& name) {
    user.names = {wave, home->Work() + name};
    user.presses = {"HD-Project"};
    Run({"File", "Import Sample..."});
    return Physical(name);
  }

  std::unique_ptr<ProgramHome> home;
  std::unique_ptr<CTev4App> app;
  User user;
};

mode_t Mode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A wave of mode 0444 opened in place: read-only, Edit > Amplitude * 2 does
// nothing to it, and its mode and bytes are the same after its window
// closed. Project Information shows no "Read only" box and its OK lifts
// nothing: the edit after it changes nothing either.
TEST_F(FileSafetyDriveTest, AReadOnlyWaveStaysReadOnlyAndUnchangedThroughProjectInformation) {
  const std::string wave = Wave("song.wav");
  ASSERT_FALSE(wave.empty());
  ASSERT_EQ(::chmod(wave.c_str(), 0444), 0);
  const std::string before = Bytes(wave);

  user.names = {wave};
  Run({"File", "Open Project", "Wave"});
  ProjektInfo* p = Physical("song.HDP");
  ASSERT_NE(p, nullptr);
  ASSERT_NO_FATAL_FAILURE(Activate(p));
  EXPECT_EQ(Mode(wave), 0444);
  EXPECT_TRUE(p->pi_Flags & PIF_READONLY);
  user.messages.clear();
  Run({"Edit", "Amplitude * 2"});
  EXPECT_EQ(Mode(wave), 0444);
  EXPECT_TRUE(Bytes(wave) == before);

  bool shown = false;
  user.answer = OkProjectInformationWithoutReadOnlyBox(&shown);
  Run({"File", "Properties", "Project Information..."});
  user.answer = nullptr;
  EXPECT_TRUE(shown) << ::testing::PrintToString(user.seen);
  EXPECT_TRUE(p->pi_Flags & PIF_READONLY);
  Run({"Edit", "Amplitude * 2"});
  Close(p);
  EXPECT_EQ(Mode(wave), 0444);
  EXPECT_TRUE(Bytes(wave) == before);
}

// An HD project whose files are all 0444 opens read-only and leaves every
// file as it was.
TEST_F(FileSafetyDriveTest, AnHdProjectOfReadOnlyFilesOpensReadOnlyAndKeepsItsFiles) {
  const std::string wave = Wave("take.wav");
  ProjektInfo* imported = ImportAsHD(wave, "take.HDP");
  ASSERT_NE(imported, nullptr);
  Close(imported);
  ASSERT_EQ(Physical("take.HDP"), nullptr);
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(home->Work()))
    if (e.path().stem() == "take" && e.path().extension() != ".wav") files.push_back(e.path().string());
  ASSERT_GE(files.size(), 3u);  // the project file and its channel files
  std::vector<std::string> before;
  for (const std::string& f : files) {
    ASSERT_EQ(::chmod(f.c_str(), 0444), 0);
    before.push_back(Bytes(f));
  }

  user.names = {home->Work() + "take.HDP"};
  Run({"File", "Open Project", "HD"});
  ProjektInfo* p = Physical("take.HDP");
  ASSERT_NE(p, nullptr);
  ASSERT_NO_FATAL_FAILURE(Activate(p));
  EXPECT_TRUE(p->pi_Flags & PIF_READONLY);
  Run({"Edit", "Amplitude * 2"});
  Close(p);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    EXPECT_EQ(Mode(files[i]), 0444);
    EXPECT_TRUE(Bytes(files[i]) == before[i]);
  }
}

// The wave that an HD project of the same name was imported from, opened in
// place: the project's file is not replaced, and the user is told why the
// wave is read-only. A wave without such a neighbour opens as before.
TEST_F(FileSafetyDriveTest, AWaveOpenedInPlaceNeverReplacesTheHdProjectOfItsName) {
  const std::string wave = Wave("song.wav");
  ProjektInfo* imported = ImportAsHD(wave, "song.HDP");
  ASSERT_NE(imported, nullptr);
  ASSERT_NO_FATAL_FAILURE(Activate(imported));
  Run({"Edit", "Amplitude * 2"});
  Run({"File", "Save Project"});
  Close(imported);
  const std::string projekt = home->Work() + "song.HDP";
  const std::string saved = Bytes(projekt);
  ASSERT_FALSE(saved.empty());

  user.messages.clear();
  user.names = {wave};
  Run({"File", "Open Project", "Wave"});
  ProjektInfo* p = Physical("song.HDP");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(GetTrack(p, 0)->si_Extension->se_Path, wave);
  EXPECT_TRUE(p->pi_Flags & PIF_READONLY);
  ASSERT_EQ(user.messages.size(), 1u);
  EXPECT_NE(user.messages[0].find("read-only"), std::string::npos) << user.messages[0];
  Close(p);
  EXPECT_TRUE(Bytes(projekt) == saved);

  // A wave with no project of its name beside it opens writable, unasked.
  const std::string other = Wave("other.wav");
  user.messages.clear();
  user.names = {other};
  Run({"File", "Open Project", "Wave"});
  ProjektInfo* q = Physical("other.HDP");
  ASSERT_NE(q, nullptr);
  EXPECT_FALSE(q->pi_Flags & PIF_READONLY);
  EXPECT_TRUE(user.messages.empty()) << user.messages.front();
}

std::map<std::string, std::string> FolderBytes(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) out[e.path().string()] = Bytes(e.path().string());
  return out;
}

// A place the user may read but not write, for both reasons the system gives
// (the file layer's hook stands in, so the test runs the same for the
// superuser and without mounting): a file system mounted read-only, and
// files of another user. An HD project there opens read-only like a wave
// there, each saying so once with the reason; on both the commands that
// would change the data (Amplitude * 2, Normalize File) are greyed, and
// nothing there is written or made.
TEST_F(FileSafetyDriveTest, AnHdProjectAndAWaveWhereNothingMayBeWrittenOpenReadOnly) {
  CMainFrame* f = app->Frame();
  for (const int error : {EROFS, EACCES}) {
    SCOPED_TRACE(std::strerror(error));
    const std::string tag = error == EROFS ? "rofs" : "acces";
    const std::string wave = Wave(tag + ".wav");
    ProjektInfo* imported = ImportAsHD(wave, tag + "hd.HDP");
    ASSERT_NE(imported, nullptr);
    Close(imported);
    const auto before = FolderBytes(home->Work());

    FileInstrumentation denied;
    denied.denyWritesUnder = home->Work();
    denied.recordWrites = true;
    SetDeniedWriteError(error);
    SetFileInstrumentation(&denied);
    struct Off {
      ~Off() {
        SetFileInstrumentation(nullptr);
        SetDeniedWriteError(0);
      }
    } off;

    const struct {
      std::vector<QString> command;
      std::string path;
      std::string name;
    } opens[] = {{{"File", "Open Project", "HD"}, home->Work() + tag + "hd.HDP", tag + "hd.HDP"},
                 {{"File", "Open Project", "Wave"}, wave, tag + ".HDP"}};
    for (const auto& open : opens) {
      SCOPED_TRACE(open.path);
      user.messages.clear();
      user.names = {open.path};
      Run(open.command);
      ProjektInfo* p = Physical(open.name);
      ASSERT_NE(p, nullptr) << (user.messages.empty() ? "" : user.messages.front());
      // Said once, with the system's reason.
      ASSERT_EQ(user.messages.size(), 1u) << ::testing::PrintToString(user.messages);
      EXPECT_NE(user.messages[0].find(std::strerror(error)), std::string::npos) << user.messages[0];
      EXPECT_NE(user.messages[0].find("read-only"), std::string::npos) << user.messages[0];
      ASSERT_NO_FATAL_FAILURE(Activate(p));
      EXPECT_TRUE(p->pi_Flags & PIF_READONLY);
      p->pi_RangeInfo.ri_Left = 100;
      p->pi_RangeInfo.ri_Right = kFrames - 100;
      f->UpdateCommandUI();
      EXPECT_FALSE(f->QueryCommandState(32869).Enabled()) << "Amplitude * 2";
      EXPECT_FALSE(f->QueryCommandState(32873).Enabled()) << "Normalize File";
      Close(p);
    }
    for (const FileWriteEvent& w : denied.writes) EXPECT_NE(w.path.rfind(home->Work(), 0), 0u) << w.path;
    EXPECT_TRUE(FolderBytes(home->Work()) == before);
  }
}

// Ctrl+I > HD-Project: a clean import leaves no unfinished-edit mark behind
// (a crash afterwards must not warn of an edit that finished), and one the
// full disk refuses leaves nothing, neither the project file written before
// the data, nor its mark, nor channel files: on a real small file system
// filled up, and on the simulated full disk.
TEST_F(FileSafetyDriveTest, AnHdImportLeavesNoMarkAndARefusedOneLeavesNothing) {
  const std::string wave = Wave("imp.wav");
  ProjektInfo* imported = ImportAsHD(wave, "imp.HDP");
  ASSERT_NE(imported, nullptr);
  EXPECT_TRUE(fs::exists(home->Work() + "imp.HDP"));
  EXPECT_FALSE(fs::exists(home->Work() + ".imp.HDP.unfinished"));
  Close(imported);

  std::string noRealDisk;  // why the real disk's case was left out
  for (const bool real : {true, false}) {
    SCOPED_TRACE(real ? "tmpfs filled up" : "simulated full disk");
    SmallDisk disk(home->Work() + "small", 1 << 20);
    if (real && !disk.Mounted()) {
      noRealDisk = disk.Why();
      continue;
    }
    const std::string folder = real ? disk.Dir() : home->Work() + "full/";
    fs::create_directories(folder);
    FileInstrumentation full;
    full.failWritesAfterBytes = 30000;  // the project file, then part of the data
    if (real) {
      ASSERT_TRUE(disk.FillLeaving(30000));
    } else {
      SetFullDiskTakesOverwrites(true);
      SetFileInstrumentation(&full);
    }
    const auto leftBefore = FolderBytes(folder);
    user.messages.clear();
    user.names = {wave, folder + "Full.HDP"};
    user.presses = {"HD-Project", "Continue"};
    Run({"File", "Import Sample..."});
    SetFileInstrumentation(nullptr);
    SetFullDiskTakesOverwrites(false);
    user.presses.clear();
    EXPECT_EQ(Physical("Full.HDP"), nullptr);
    ASSERT_EQ(user.messages.size(), 1u) << ::testing::PrintToString(user.messages);
    EXPECT_NE(user.messages[0].find(folder + "Full"), std::string::npos) << user.messages[0];
    EXPECT_NE(user.messages[0].find("No space left on device"), std::string::npos) << user.messages[0];
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left.size(), leftBefore.size()) << ::testing::PrintToString(left);
    EXPECT_TRUE(FolderBytes(folder) == leftBefore);
  }
  // The simulated disk's case ran; the skip names what the real one lacks.
  if (!noRealDisk.empty()) GTEST_SKIP() << "the real small disk: " << noRealDisk;
}

// A VIP the user may read but not write: on a file system mounted read-only
// (the real one where the machine allows mounting, and the file layer's
// refusal), of another user, of mode 0444. It opens read-only and says why
// once, naming the file and the system's reason; File > Save Project then
// saves it elsewhere, and the copy is writable. The file is left as it was.
TEST_F(FileSafetyDriveTest, AVipWhereItMayNotBeWrittenOpensReadOnlyAndSavesElsewhere) {
  ProjektInfo* fresh = nullptr;
  for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows())
    if (w->Doc()->Projekt()->pi_Kind == PROJEKT_VIRTUAL) fresh = w->Doc()->Projekt();
  ASSERT_NE(fresh, nullptr);
  SmallDisk disk(home->Work() + "ro", 1 << 20);
  const struct {
    const char* place;
    int error;  // 0: the real read-only mount; -1: mode 0444
  } places[] = {{"tmpfs remounted read-only", 0}, {"read-only file system", EROFS},
                {"another user's file", EACCES}, {"mode 0444", -1}};
  int n = 0;
  std::string noRealMount;  // why the real mount's case was left out
  for (const auto& place : places) {
    SCOPED_TRACE(place.place);
    if (place.error == 0 && !disk.Mounted()) {
      noRealMount = disk.Why();
      continue;
    }
    const std::string folder = place.error == 0 ? disk.Dir() : home->Work() + "vip" + std::to_string(n) + "/";
    fs::create_directories(folder);
    const std::string name = "A" + std::to_string(n++) + ".VIP";
    const std::string path = folder + name;
    ASSERT_EQ(SaveProjektFile(fresh, path, 1), 1);
    // The start's VIP holds what it wrote, on a descriptor open for writing,
    // which a file system remounted read-only refuses; the file is the
    // user's from here on.
    ReleaseProjektFiles(fresh);
    const std::string before = Bytes(path);
    FileInstrumentation denied;
    denied.denyWritesUnder = folder;
    if (place.error == 0) {
      ASSERT_TRUE(disk.ReadOnly(true));
    } else if (place.error < 0) {
      ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    } else {
      SetDeniedWriteError(place.error);
      SetFileInstrumentation(&denied);
    }
    struct Off {
      SmallDisk& disk;
      ~Off() {
        SetFileInstrumentation(nullptr);
        SetDeniedWriteError(0);
        disk.ReadOnly(false);
      }
    } off{disk};
    const std::string reason = std::strerror(place.error == 0 ? EROFS : place.error < 0 ? EACCES : place.error);

    user.messages.clear();
    user.names = {path};
    Run({"File", "Open Project", "Virtual"});
    ProjektInfo* vip = Physical(name);
    ASSERT_NE(vip, nullptr) << ::testing::PrintToString(user.messages);
    EXPECT_TRUE(vip->pi_Flags & PIF_READONLY);
    ASSERT_EQ(user.messages.size(), 1u) << ::testing::PrintToString(user.messages);
    EXPECT_NE(user.messages[0].find(path), std::string::npos) << user.messages[0];
    EXPECT_NE(user.messages[0].find(reason), std::string::npos) << user.messages[0];

    ASSERT_NO_FATAL_FAILURE(Activate(vip));
    if (place.error >= 0) {
      // Saved as another name in the same folder, which takes no file: the
      // system's reason, and the VIP stays what it was.
      user.messages.clear();
      user.names = {folder + "NOPE.VIP"};
      app->Frame()->ExecuteCommand(57603);
      ASSERT_EQ(user.messages.size(), 1u) << ::testing::PrintToString(user.messages);
      EXPECT_NE(user.messages[0].find(folder + "NOPE.VIP"), std::string::npos) << user.messages[0];
      EXPECT_NE(user.messages[0].find(reason), std::string::npos) << user.messages[0];
      EXPECT_EQ(vip->pi_Name, name);
      EXPECT_TRUE(vip->pi_Flags & PIF_READONLY);
    }
    const std::string elsewhere = home->Work() + "B" + name;
    user.messages.clear();
    user.names = {elsewhere};
    EXPECT_TRUE(app->Frame()->ExecuteCommand(57603));
    EXPECT_TRUE(user.messages.empty()) << user.messages.front();
    EXPECT_TRUE(fs::exists(elsewhere));
    EXPECT_EQ(vip->pi_Name, "B" + name);
    EXPECT_FALSE(vip->pi_Flags & PIF_READONLY);
    EXPECT_TRUE(Bytes(path) == before);
    Close(vip);
    // The copy opens writable, unasked.
    user.messages.clear();
    user.names = {elsewhere};
    Run({"File", "Open Project", "Virtual"});
    ProjektInfo* copy = Physical("B" + name);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->pi_Flags & PIF_READONLY);
    EXPECT_TRUE(user.messages.empty()) << user.messages.front();
    Close(copy);
  }
  // The other places' cases ran; the skip names what the real mount lacks.
  if (!noRealMount.empty()) GTEST_SKIP() << "the real read-only mount: " << noRealMount;
}

// The program started by a user whom file modes stop: a forked child that
// became uid 65534 where the superuser runs the tests.
class FileSafetyUserDriveTest : public FileSafetyDriveTest {
 protected:
  void SetUp() override {}
  void TearDown() override {}
};

// The user's own HD project (files of mode 0644) in their own folder of mode
// 0555: File > Open Project > HD says once that it is read-only, naming the
// folder and the reason; Amplitude * 2 changes nothing; the window closes and
// the program quits. The same project opened while the folder took files,
// edited, and the folder closed before its window: the close asks, "Don´t
// save" closes it, and the program quits.
TEST_F(FileSafetyUserDriveTest, AProjectInAFolderTheUserMayNotWriteOpensReadOnlyAndTheProgramQuits) {
  RUN_AS_UNPRIVILEGED_USER([this] {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Without the new VIP, an opened project has a window of its own.
    for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) Close(w->Doc()->Projekt());
    ASSERT_TRUE(app->Frame()->ProjektWindows().empty());
    const std::string folder = home->Work() + "locked/";
    fs::create_directories(folder);
    ImportAsHD(Wave("take.wav"), "locked/take.HDP");
    ProjektInfo* imported = Physical("take.HDP");
    ASSERT_NE(imported, nullptr) << ::testing::PrintToString(user.seen);
    Close(imported);
    const auto before = FolderBytes(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    CMainFrame* f = app->Frame();

    user.messages.clear();
    user.names = {folder + "take.HDP"};
    Run({"File", "Open Project", "HD"});
    ProjektInfo* p = Physical("take.HDP");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->pi_Flags & PIF_READONLY);
    ASSERT_EQ(user.messages.size(), 1u) << ::testing::PrintToString(user.seen);
    EXPECT_NE(user.messages[0].find(folder.substr(0, folder.size() - 1)), std::string::npos) << user.messages[0];
    EXPECT_NE(user.messages[0].find(std::strerror(EACCES)), std::string::npos) << user.messages[0];
    EXPECT_NE(user.messages[0].find("read-only"), std::string::npos) << user.messages[0];
    ASSERT_NO_FATAL_FAILURE(Activate(p));
    p->pi_RangeInfo.ri_Left = 100;
    p->pi_RangeInfo.ri_Right = kFrames - 100;
    f->UpdateCommandUI();
    f->ExecuteCommand(32869);  // Edit > Amplitude * 2, also when greyed
    QApplication::processEvents();
    EXPECT_TRUE(FolderBytes(folder) == before);
    user.messages.clear();
    CMainFrame::WindowOf(p)->close();
    QApplication::processEvents();
    EXPECT_EQ(Physical("take.HDP"), nullptr);
    EXPECT_TRUE(user.messages.empty()) << user.messages.front();
    EXPECT_TRUE(FolderBytes(folder) == before);

    // Writable while it is opened and edited; the folder closes before the
    // window does.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    user.messages.clear();
    user.names = {folder + "take.HDP"};
    Run({"File", "Open Project", "HD"});
    p = Physical("take.HDP");
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->pi_Flags & PIF_READONLY);
    EXPECT_TRUE(user.messages.empty()) << user.messages.front();
    ASSERT_NO_FATAL_FAILURE(Activate(p));
    p->pi_RangeInfo.ri_Left = 100;
    p->pi_RangeInfo.ri_Right = kFrames - 100;
    Run({"Edit", "Amplitude * 2"});
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    user.questions.clear();
    user.presses = {"Don\xC2\xB4t save"};
    CMainFrame::WindowOf(p)->close();
    QApplication::processEvents();
    EXPECT_EQ(Physical("take.HDP"), nullptr);
    ASSERT_EQ(user.questions.size(), 1u) << ::testing::PrintToString(user.seen);
    EXPECT_NE(user.questions[0].find(folder + "take.HDP"), std::string::npos) << user.questions[0];

    // The program quits: every window closes, the frame with them.
    for (CTevMDIChildWnd* w : f->ProjektWindows()) w->Doc()->Projekt()->pi_Changes = 0;
    EXPECT_TRUE(f->close());
    EXPECT_TRUE(f->ProjektWindows().empty());
    app->ExitInstance();
    app.reset();
    EndProgramRun();
    ::chmod(folder.c_str(), 0755);
    home.reset();
  });
}

}  // namespace
