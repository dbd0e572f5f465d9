// Two writers of one project, as the real program on its real main window
// meets them: a second running copy of the program (a real process, the
// program itself) that has the project open, another program that wrote a
// project or session file since it was read, and a channel file shortened
// under the project in the middle of an edit.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QMdiArea>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/project/scratch_projekts.h"
#include "model/project/viptypes.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/projfile.h"
#include "model/store/sample.h"
#include "platform/file/file_lock.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"
#include "tests/support/copy_lock.h"
#include "tests/support/overview_values.h"

namespace {

namespace fs = std::filesystem;

// Ten seconds: the whole project is drawn from its overview, so no page of
// its samples is read before the edit.
constexpr int32_t kFrames = 441000;
constexpr int kAmplitudeTimesTwo = 32869;
constexpr int kSaveProjekt = 57603;
constexpr int kSaveSession = 32986;
constexpr int kExportWave = 33003;
constexpr int kRangeAll = 32781;
constexpr int kDelete = 32804;
constexpr int kTo24Bit = 33263;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Every file of the folder (hidden ones too) with its bytes.
std::map<std::string, std::string> FilesIn(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) out[e.path().filename().string()] = Bytes(e.path().string());
  return out;
}

// Whether a process other than this one could take the lock of the file now:
// a forked child tries, as another copy of the program does.
bool AnotherProcessMayLock(const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    _exit(LockAsAnotherCopy(path.c_str()) >= 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The program itself, a second copy in a process of its own, in the same
// home, started with the files to open (as a user starts it on them).
class SecondCopy {
 public:
  SecondCopy(const std::vector<std::string>& files, const std::string& log) {
    // Everything the child needs is made before the fork: only system calls
    // run between the fork and the exec.
    args_.push_back(TESS_PROGRAM);
    args_.insert(args_.end(), files.begin(), files.end());
    std::vector<char*> argv;
    for (std::string& a : args_) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = fork();
    if (pid_ == 0) {
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      execv(argv[0], argv.data());
      _exit(127);
    }
    if (out >= 0) ::close(out);
  }
  ~SecondCopy() { Kill(); }
  SecondCopy(const SecondCopy&) = delete;
  SecondCopy& operator=(const SecondCopy&) = delete;

  // Waits until the copy holds every one of the files (it has opened them),
  // or has ended; true when it holds them.
  bool AwaitHolding(const std::vector<std::string>& files) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (std::chrono::steady_clock::now() < giveUp) {
      bool all = true;
      for (const std::string& f : files) all = all && FileLockedElsewhere(f);
      if (all) return true;
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Ends it as a crash or a kill from the task manager does: nothing of it
  // runs any more.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  std::vector<std::string> args_;
  pid_t pid_ = -1;
};

class OneWriterDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::make_unique<ProgramHome>("one_writer");
    user.failOnUnexpected = false;
    user.acceptOpenButton = true;
    StartProgramRun();
    app = std::make_unique<CTev4App>();
    ASSERT_TRUE(app->InitInstance({"-e"}));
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

  void Run(const std::vector<QString>& path) { RunMenuCommand(*app->Frame(), path); }

  // The one box a refusal shows: it names the file (or its start) and the
  // other running copy.
  void ExpectOneBoxNamingTheOtherCopy(const std::string& file) {
    ASSERT_EQ(user.messages.size(), 1u) << ::testing::PrintToString(user.messages);
    EXPECT_NE(user.messages[0].find(file), std::string::npos) << user.messages[0];
    EXPECT_NE(user.messages[0].find("another running copy"), std::string::npos) << user.messages[0];
  }

  ProjektInfo* Window(const std::string& name) {
    for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows())
      if (w->Doc()->Projekt()->pi_Name == name) return w->Doc()->Projekt();
    return nullptr;
  }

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

  // Ctrl+I on the wave as an HD project under name.
  ProjektInfo* ImportHD(const std::string& wave, const std::string& name) {
    user.names = {wave, home->Work() + name};
    user.presses = {"HD-Project"};
    Run({"File", "Import Sample..."});
    return Window(name);
  }

  // Ctrl+I on the wave as a RAM project, saved as name in the work folder.
  ProjektInfo* ImportRAM(const std::string& wave, const std::string& name) {
    user.names = {wave};
    user.presses = {"RAM-Project"};
    Run({"File", "Import Sample..."});
    ProjektInfo* p = Window(fs::path(wave).stem().string() + ".RAP");
    if (!p) return nullptr;
    p->pi_Directory = home->Work();
    p->pi_Name = name;
    p->pi_HasFile = 1;
    return SaveProjekt(p) ? p : nullptr;
  }

  // An empty VIP saved as name in the work folder, its window closed.
  std::string SavedVip(const std::string& name) {
    ProjektInfo* vip = CreateNewVIP(6);
    if (!vip) return {};
    vip->pi_Directory = home->Work();
    vip->pi_Name = name;
    vip->pi_HasFile = 1;
    const bool saved = SaveVIP(vip) != 0;
    QApplication::processEvents();
    Close(vip);
    return saved ? home->Work() + name : std::string();
  }

  std::unique_ptr<ProgramHome> home;
  std::unique_ptr<CTev4App> app;
  User user;
};

// A project of each kind that a second running copy of the program has open
// (HD, RAM, a VIP, a wave opened in place) opens read-only here, with one box
// that names the file and the reason; the edit commands are greyed. Once that
// copy is killed, nothing of it stays behind: each opens writable without a
// word, and then holds its file against a third process.
TEST_F(OneWriterDriveTest, AProjectThatAnotherRunningCopyHasOpenOpensReadOnlyWithOneBox) {
  ProjektInfo* hd = ImportHD(Wave("song.wav"), "song.HDP");
  ASSERT_NE(hd, nullptr);
  Close(hd);
  ProjektInfo* ram = ImportRAM(home->Work() + "song.wav", "tape.RAP");
  ASSERT_NE(ram, nullptr);
  Close(ram);
  const std::string vip = SavedVip("mix.VIP");
  ASSERT_FALSE(vip.empty());
  const std::string live = Wave("live.wav");
  const struct {
    std::vector<QString> command;
    std::string path;
    std::string window;
  } kinds[] = {{{"File", "Open Project", "HD"}, home->Work() + "song.HDP", "song.HDP"},
               {{"File", "Open Project", "RAM"}, home->Work() + "tape.RAP", "tape.RAP"},
               {{"File", "Open Project", "Virtual"}, vip, "mix.VIP"},
               {{"File", "Open Project", "Wave"}, live, "live.HDP"}};
  std::vector<std::string> files;
  for (const auto& k : kinds) files.push_back(k.path);

  // Each opens on its own, placed in no VIP.
  for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) Close(w->Doc()->Projekt());
  ASSERT_TRUE(app->Frame()->ProjektWindows().empty());
  SecondCopy other(files, home->Dir().string() + "/second_copy.log");
  ASSERT_TRUE(other.AwaitHolding(files)) << Bytes(home->Dir().string() + "/second_copy.log");
  CMainFrame* f = app->Frame();
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.path);
    user.messages.clear();
    user.names = {k.path};
    Run(k.command);
    ProjektInfo* p = Window(k.window);
    ASSERT_NE(p, nullptr);
    // What the file layer answers now and what the copy said tell a copy
    // that let go of the file from a holder this program took for its own.
    const WriteAccess now = MayWriteFileNow(k.path);
    EXPECT_TRUE(p->pi_Flags & PIF_READONLY)
        << "answer " << static_cast<int>(now.answer) << " holder " << now.HolderPid() << "\n"
        << Bytes(home->Dir().string() + "/second_copy.log");
    ASSERT_NO_FATAL_FAILURE(ExpectOneBoxNamingTheOtherCopy(k.path));
    if (p->pi_Kind == PROJEKT_PHYSICAL && !(p->pi_Mode & MEM_RAM)) {
      ASSERT_NO_FATAL_FAILURE(Activate(p));
      p->pi_RangeInfo.ri_Left = 100;
      p->pi_RangeInfo.ri_Right = kFrames - 100;
      f->UpdateCommandUI();
      EXPECT_FALSE(f->QueryCommandState(kAmplitudeTimesTwo).Enabled()) << "Amplitude * 2";
    }
    Close(p);
    ASSERT_EQ(Window(k.window), nullptr) << (user.messages.empty() ? "" : user.messages.back());
  }

  other.Kill();
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.path);
    user.messages.clear();
    user.names = {k.path};
    Run(k.command);
    ProjektInfo* p = Window(k.window);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->pi_Flags & PIF_READONLY);
    EXPECT_TRUE(user.messages.empty()) << user.messages.front();
    EXPECT_FALSE(AnotherProcessMayLock(k.path));
    Close(p);
    EXPECT_TRUE(AnotherProcessMayLock(k.path));
  }
}

// A start of the program clears what a killed copy's working projects left
// beside a project and nothing of a live copy's. This copy takes a noise
// sample of an HD project through its main window; a copy killed meanwhile
// left its note unlocked and its working folder beside the same project (as
// SIGKILL leaves them); a second real copy, started on a wave, clears that
// folder and its note at its start and leaves this copy's noise project as
// it was.
TEST_F(OneWriterDriveTest, AStartClearsAKilledCopysWorkingFilesAndNoneOfALiveCopys) {
  ProjektInfo* song = ImportHD(Wave("song.wav"), "song.HDP");
  ASSERT_NE(song, nullptr);
  Activate(song);
  song->pi_RangeInfo.ri_Left = 0;
  song->pi_RangeInfo.ri_Right = 44100;
  ASSERT_TRUE(app->Frame()->ExecuteCommand(33234));  // Effects > Get Noise Sample
  QApplication::processEvents();
  ProjektInfo* noise = GetNoiseSampleProjekt();
  ASSERT_NE(noise, nullptr);
  ASSERT_TRUE(WriteAllPagesForPI(noise));
  const auto filesIn = [](const std::string& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file()) out[e.path().filename().string()] = Bytes(e.path().string());
    return out;
  };
  const std::string live = noise->pi_Directory;
  ASSERT_NE(live, home->Work());
  const auto liveFiles = filesIn(live);
  ASSERT_FALSE(liveFiles.empty());

  const std::string tag = "4000001-5ca1ab1e";
  const std::string killed = home->Work() + ".tessaroven-work-" + tag + "/";
  const std::string note = ScratchNotesDirectory() + tag + ".note";
  fs::create_directories(killed);
  fs::create_directories(ScratchNotesDirectory());
  Put(killed + "NoiseSample.HDP", "the killed copy's project");
  Put(killed + "NoiseSample.S0", std::string(4000, 'k'));
  Put(note, tag + "\n" + killed + "\n");

  const std::string other = Wave("other.wav");
  {
    SecondCopy started({other}, home->Work() + "second.log");
    ASSERT_TRUE(started.AwaitHolding({other})) << Bytes(home->Work() + "second.log");
  }
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_FALSE(fs::exists(note));
  EXPECT_TRUE(filesIn(live) == liveFiles) << "the live copy's noise project was touched";
  EXPECT_EQ(GetNoiseSampleProjekt(), noise);
}

// File > Save Project of a VIP and File > Save Session over a file that
// another program wrote since this one read it ask first, naming the file;
// Cancel keeps the other program's file as it is, Replace writes over it,
// and a save after that asks nothing.
TEST_F(OneWriterDriveTest, AFileWrittenByAnotherProgramSinceItWasReadIsNotReplacedUnasked) {
  // The start's NEW.VIP, never saved, would keep the session below from being
  // written (a session never drops a project); only mix.VIP is in this one.
  if (ProjektInfo* fresh = Window("NEW.VIP")) Close(fresh);
  const std::string vip = SavedVip("mix.VIP");
  ASSERT_FALSE(vip.empty());
  user.names = {vip};
  Run({"File", "Open Project", "Virtual"});
  ProjektInfo* p = Window("mix.VIP");
  ASSERT_NE(p, nullptr);
  ASSERT_FALSE(p->pi_Flags & PIF_READONLY);
  ASSERT_NO_FATAL_FAILURE(Activate(p));

  const std::string session = home->Work() + "S.TEV";
  user.names = {session};
  ASSERT_TRUE(app->Frame()->ExecuteCommand(kSaveSession));
  ASSERT_TRUE(fs::exists(session)) << ::testing::PrintToString(user.messages);
  user.messages.clear();
  user.questions.clear();

  const struct {
    std::string path;
    std::function<void()> save;
  } files[] = {{vip, [&] {
                  p->pi_Changes = 1;
                  ASSERT_NO_FATAL_FAILURE(Activate(p));
                  ASSERT_TRUE(app->Frame()->ExecuteCommand(kSaveProjekt));
                }},
               {session, [&] {
                  user.names.push_back(session);
                  ASSERT_TRUE(app->Frame()->ExecuteCommand(kSaveSession));
                }}};
  for (const auto& file : files) {
    SCOPED_TRACE(file.path);
    // The other program writes the file anew, as a save does.
    const std::string theirs = Bytes(file.path) + "\r\n";
    Put(file.path + ".other", theirs);
    fs::rename(file.path + ".other", file.path);
    QApplication::processEvents();

    user.questions.clear();
    user.presses = {"Cancel"};
    file.save();
    ASSERT_EQ(user.questions.size(), 1u);
    EXPECT_NE(user.questions[0].find(file.path), std::string::npos) << user.questions[0];
    EXPECT_NE(user.questions[0].find("changed on disk"), std::string::npos) << user.questions[0];
    EXPECT_EQ(Bytes(file.path), theirs);

    user.questions.clear();
    user.presses = {"Replace"};
    file.save();
    EXPECT_EQ(user.questions.size(), 1u);
    EXPECT_NE(Bytes(file.path), theirs);

    user.questions.clear();
    file.save();
    EXPECT_TRUE(user.questions.empty()) << user.questions.front();
  }
  EXPECT_TRUE(user.messages.empty()) << user.messages.front();
}

// An HD project whose left channel file another writer cut to half its length
// under it: Edit > Amplitude * 2 over the whole project stops at the first
// read that comes back short, with one box that names that file and the
// reason, and leaves every channel and the project file as they were, so
// that no channel is processed while the other is not.
TEST_F(OneWriterDriveTest, AChannelFileShortenedUnderAnEditStopsItOnceWithEveryChannelAsItWas) {
  // With an undo copy, which reads every channel first, and without one.
  for (const uint32_t undo : {TheSettings.UndoFlags | UNDO_HD, TheSettings.UndoFlags & ~UNDO_HD}) {
    const std::string name = undo & UNDO_HD ? "cut" : "bare";
    SCOPED_TRACE(name);
    TheSettings.UndoFlags = undo;
    ProjektInfo* p = ImportHD(Wave(name + ".wav"), name + ".HDP");
    ASSERT_NE(p, nullptr);
    Close(p);
    user.names = {home->Work() + name + ".HDP"};
    Run({"File", "Open Project", "HD"});
    p = Window(name + ".HDP");
    ASSERT_NE(p, nullptr);
    ASSERT_FALSE(p->pi_Flags & PIF_READONLY);
    ASSERT_EQ(TrackCount(p), 2);
    ASSERT_NO_FATAL_FAILURE(Activate(p));

    std::vector<std::string> channels;
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) channels.push_back(t->si_Extension->se_Path);
    const std::string left = channels[0];
    ASSERT_EQ(::truncate(left.c_str(), static_cast<off_t>(fs::file_size(left) / 2)), 0);
    std::map<std::string, std::string> before;
    for (const std::string& f : {channels[0], channels[1], home->Work() + name + ".HDP"}) before[f] = Bytes(f);

    p->pi_RangeInfo.ri_Left = 0;
    p->pi_RangeInfo.ri_Right = p->pi_Size;
    user.messages.clear();
    ASSERT_TRUE(app->Frame()->ExecuteCommand(kAmplitudeTimesTwo));
    QApplication::processEvents();
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_NE(user.messages[0].find(left), std::string::npos) << user.messages[0];
    EXPECT_NE(user.messages[0].find("shortened"), std::string::npos) << user.messages[0];
    for (const auto& [file, bytes] : before) EXPECT_TRUE(Bytes(file) == bytes) << file;
    EXPECT_EQ(p->pi_Changes, 0);
    Close(p);
  }
}

// What another running copy of the program holds stays exactly as that copy
// made it, whatever this copy does: File > Export Sample > Wave onto its wave
// (one box that names the wave and the other copy, no question to replace
// it), and its HD project opened here read-only, where Project Information
// offers no "Read only" box to lift and Range all, Delete changes nothing.
TEST_F(OneWriterDriveTest, WhatAnotherRunningCopyHoldsIsNotExportedOverNorMadeWritableHere) {
  ProjektInfo* hd = ImportHD(Wave("song.wav"), "song.HDP");
  ASSERT_NE(hd, nullptr);
  std::vector<std::string> held = {home->Work() + "song.HDP"};
  for (SampleInfo* t = GetTrack(hd, 0); t; t = NextEntry(t)) held.push_back(t->si_Extension->se_Path);
  Close(hd);
  const std::string live = Wave("live.wav");
  held.push_back(live);
  ProjektInfo* mine = ImportRAM(Wave("mine.wav"), "mine.RAP");
  ASSERT_NE(mine, nullptr);

  SecondCopy other({home->Work() + "song.HDP", live}, home->Dir().string() + "/second_copy.log");
  ASSERT_TRUE(other.AwaitHolding({home->Work() + "song.HDP", live}))
      << Bytes(home->Dir().string() + "/second_copy.log");
  std::map<std::string, std::string> before;
  for (const std::string& f : held) before[f] = Bytes(f);

  user.messages.clear();
  user.questions.clear();
  user.names = {live};
  user.presses = {"Overwrite"};
  ASSERT_NO_FATAL_FAILURE(Activate(mine));
  app->Frame()->ExecuteCommand(kExportWave);
  QApplication::processEvents();
  EXPECT_TRUE(user.questions.empty()) << user.questions.front();
  ASSERT_NO_FATAL_FAILURE(ExpectOneBoxNamingTheOtherCopy(live));

  user.messages.clear();
  user.names = {home->Work() + "song.HDP"};
  Run({"File", "Open Project", "HD"});
  ProjektInfo* p = Window("song.HDP");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(user.messages.size(), 1u) << ::testing::PrintToString(user.messages);
  ASSERT_TRUE(p->pi_Flags & PIF_READONLY);
  ASSERT_NO_FATAL_FAILURE(Activate(p));
  bool shown = false;
  user.answer = OkProjectInformationWithoutReadOnlyBox(&shown);
  Run({"File", "Properties", "Project Information..."});
  user.answer = nullptr;
  EXPECT_TRUE(shown);
  EXPECT_TRUE(p->pi_Flags & PIF_READONLY);
  app->Frame()->ExecuteCommand(kRangeAll);
  app->Frame()->ExecuteCommand(kDelete);
  QApplication::processEvents();
  Close(p);
  for (const auto& [file, bytes] : before) EXPECT_TRUE(Bytes(file) == bytes) << file;
}

// One copy of the program, one project per file: a RAM and an HD project
// opened again under a second name (a hard link, a symbolic link) are the
// project already open, still writable, with no second window and no box.
TEST_F(OneWriterDriveTest, AFileUnderASecondNameOpensAsTheProjectAlreadyOpen) {
  ProjektInfo* ram = ImportRAM(Wave("tape.wav"), "tape.RAP");
  ASSERT_NE(ram, nullptr);
  ProjektInfo* hd = ImportHD(Wave("song.wav"), "song.HDP");
  ASSERT_NE(hd, nullptr);
  const struct {
    std::vector<QString> command;
    std::string file;
    ProjektInfo* projekt;
  } kinds[] = {{{"File", "Open Project", "RAM"}, "tape.RAP", ram}, {{"File", "Open Project", "HD"}, "song.HDP", hd}};
  for (const auto& k : kinds) {
    const std::string file = home->Work() + k.file;
    const std::string hard = home->Work() + "hard_" + k.file, soft = home->Work() + "soft_" + k.file;
    ASSERT_EQ(::link(file.c_str(), hard.c_str()), 0);
    ASSERT_EQ(::symlink(file.c_str(), soft.c_str()), 0);
    for (const std::string& name : {hard, soft}) {
      SCOPED_TRACE(name);
      const size_t windows = app->Frame()->ProjektWindows().size();
      user.messages.clear();
      user.names = {name};
      Run(k.command);
      EXPECT_EQ(app->Frame()->ProjektWindows().size(), windows);
      EXPECT_EQ(Window(fs::path(name).filename().string()), nullptr);
      EXPECT_FALSE(k.projekt->pi_Flags & PIF_READONLY);
      EXPECT_TRUE(user.messages.empty()) << user.messages.front();
    }
  }
}

// Every edit and effect, from the menus of the real main window, on a stereo
// HD project whose right channel file another program cut short (to an odd
// length, far before the end of its data): it changes no file, the project
// file and every channel file byte for byte as they were, and shows exactly
// one box, naming that file and where it now ends. An effect that asks for
// settings first gets its dialog's OK.
TEST_F(OneWriterDriveTest, EveryEditAndEffectOnAShortenedChannelFileChangesNoFileWithOneBox) {
  ProjektInfo* p = ImportHD(Wave("short.wav"), "short.HDP");
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(TrackCount(p), 2);
  std::vector<std::string> files{home->Work() + "short.HDP"};
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) files.push_back(t->si_Extension->se_Path);
  Close(p);
  std::map<std::string, std::string> whole;
  for (const std::string& f : files) whole[f] = Bytes(f);
  const std::string right = files[2];
  const auto shortened = static_cast<off_t>(fs::file_size(right) / 4 + 7);

  // Each dialog's OK, as a user who takes the settings it shows; one that
  // stays open after a few is given up.
  int presses = 0;
  user.answer = [&presses](QDialog* d) {
    if (qobject_cast<QFileDialog*>(d) || qobject_cast<QMessageBox*>(d)) return false;
    if (++presses > 5) return false;
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text().remove('&') == "OK" && b->isEnabled()) {
        b->click();
        return true;
      }
    d->accept();
    return true;
  };

  constexpr uint32_t kNormalizeCopy = 0x1;
  const uint32_t copyFlags = TheSettings.UndoFunctionFlags;
  const struct {
    const char* name;
    int command;
    bool clip = false;                // a clip of the healthy project first
    int32_t left = 0;                 // the selection's start (its end: the end)
    uint32_t undoFunctions = ~0u;     // the Create Copy bits
  } rows[] = {
      {"Copy", 57634},
      {"Cut", 57635},
      {"Delete", 32804},
      {"Extract", 32806},
      {"Insert Workspace", 32807},
      {"Paste", 57637, true},
      {"Overwrite with Clip", 32929, true},
      {"Mix with Clip", 32922, true},
      {"Crossfade", 32921, true, 20000},
      {"Sampledata * 2", 32951},
      {"Sampledata / 2", 32952},
      {"Amplitude * 2", 32869},
      {"Amplitude / 2", 32868},
      {"To 24 Bit", 33263},
      {"Normalize, Create Copy", 32873, false, 0, copyFlags | kNormalizeCopy},
      {"Normalize in place", 32873, false, 0, copyFlags & ~kNormalizeCopy},
      {"Resample / Timestretching", 32918},
      {"Parametric Equalizer", 32998},
      {"Graphic Equalizer", 33005},
      {"Compressor / Expander", 33053},
      {"Declipping", 33260},
      {"Draw Filter / Spectrum", 226},
      {"Remove DC Offset", 33197},
      {"Switch Channels", 33257},
      {"Amplitude Modulation", 33280},
      {"Revert", 32871},
      {"Echo", 32919},
      {"Fast Reverb", 32920},
      {"Fade In/Out", 32872},
      {"Simple Filter", 32936},
      {"Invert Phase", 32870},
      {"Set Zero", 32867},
      {"Build Physical Loop", 32967, false, 20000},
      {"DSP Fast Reverb", 1562},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (const auto& [file, bytes] : whole) Put(file, bytes);
    TheSettings.UndoFunctionFlags = row.undoFunctions == ~0u ? copyFlags : row.undoFunctions;
    user.names = {files[0]};
    Run({"File", "Open Project", "HD"});
    p = Window("short.HDP");
    ASSERT_NE(p, nullptr);
    ASSERT_FALSE(p->pi_Flags & PIF_READONLY);
    ASSERT_NO_FATAL_FAILURE(Activate(p));
    if (row.clip) {
      p->pi_RangeInfo.ri_Left = 0;
      p->pi_RangeInfo.ri_Right = 10000;
      ASSERT_TRUE(app->Frame()->ExecuteCommand(57634));
      QApplication::processEvents();
      ASSERT_NO_FATAL_FAILURE(Activate(p));
    }
    ASSERT_EQ(::truncate(right.c_str(), shortened), 0);
    std::map<std::string, std::string> before;
    for (const std::string& f : files) before[f] = Bytes(f);

    p->pi_RangeInfo.ri_Left = row.left;
    p->pi_RangeInfo.ri_Right = p->pi_Size;
    user.messages.clear();
    presses = 0;
    app->Frame()->UpdateCommandUI();
    ASSERT_TRUE(app->Frame()->ExecuteCommand(row.command));
    QApplication::processEvents();
    EXPECT_EQ(user.messages.size(), 1u) << ::testing::PrintToString(user.messages);
    const std::string box = user.messages.empty() ? std::string() : user.messages[0];
    EXPECT_NE(box.find(right), std::string::npos) << box;
    EXPECT_NE(box.find("ends at byte " + std::to_string(shortened) + ","), std::string::npos) << box;
    for (const auto& [file, bytes] : before) EXPECT_TRUE(Bytes(file) == bytes) << file;
    EXPECT_EQ(p->pi_Changes, 0);
    for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) Close(w->Doc()->Projekt());
  }
  TheSettings.UndoFunctionFlags = copyFlags;

  // An effect on the objects of a VIP that plays the project is refused alike.
  for (const auto& [file, bytes] : whole) Put(file, bytes);
  ProjektInfo* vip = CreateNewVIP(4, 2);
  ASSERT_NE(vip, nullptr);
  ASSERT_NE(OpenPhysProjektFile(files[0], 1, OPEN_HD, 1, vip), nullptr);
  ASSERT_NO_FATAL_FAILURE(Activate(vip));
  int objects = 0;
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o), ++objects)
      o->ple_Flags |= PLE_SELECTED;
  ASSERT_GT(objects, 0);
  ASSERT_EQ(::truncate(right.c_str(), shortened), 0);
  std::map<std::string, std::string> before;
  for (const std::string& f : files) before[f] = Bytes(f);
  user.messages.clear();
  app->Frame()->UpdateCommandUI();
  ASSERT_TRUE(app->Frame()->ExecuteCommand(32873));
  QApplication::processEvents();
  ASSERT_EQ(user.messages.size(), 1u) << ::testing::PrintToString(user.messages);
  EXPECT_NE(user.messages[0].find(right), std::string::npos) << user.messages[0];
  for (const auto& [file, bytes] : before) EXPECT_TRUE(Bytes(file) == bytes) << file;
}

// Another running copy of the program has an HD project open. Here, File >
// Import Sample... as a new HD project of that name and File > Delete
// Physical Project of it each stop before their first file, with one box
// that names a file of the project and that copy: every file of the folder
// stays byte for byte as it was.
TEST_F(OneWriterDriveTest, ANewProjectOrADeleteOverAnotherRunningCopysProjectChangesNoneOfItsFiles) {
  ProjektInfo* hd = ImportHD(Wave("song.wav"), "song.HDP");
  ASSERT_NE(hd, nullptr);
  std::vector<std::string> held = {home->Work() + "song.HDP"};
  for (SampleInfo* t = GetTrack(hd, 0); t; t = NextEntry(t)) held.push_back(t->si_Extension->se_Path);
  Close(hd);
  const std::string tone = WriteStereoWave16(home->Work() + "tone.wav", 44100, [](int32_t i) {
    return std::pair{static_cast<int16_t>(i % 100 * 50), static_cast<int16_t>(-(i % 70) * 60)};
  });
  ASSERT_FALSE(tone.empty());
  SecondCopy other({held[0]}, home->Dir().string() + "/second_copy.log");
  ASSERT_TRUE(other.AwaitHolding(held)) << Bytes(home->Dir().string() + "/second_copy.log");
  const auto before = FilesIn(home->Work());

  const struct {
    const char* road;
    std::function<void()> take;
  } roads[] = {{"Import Sample as an HD project",
                [&] {
                  user.names = {tone, held[0]};
                  user.presses = {"HD-Project"};
                  Run({"File", "Import Sample..."});
                }},
               {"Delete Physical Project",
                [&] {
                  user.names = {held[0]};
                  Run({"File", "Delete Physical Project (HDP)..."});
                }}};
  for (const auto& road : roads) {
    SCOPED_TRACE(road.road);
    user.messages.clear();
    user.questions.clear();
    road.take();
    // Nothing offers to replace a file of it.
    for (const std::string& q : user.questions) EXPECT_EQ(q.find("song."), std::string::npos) << q;
    ASSERT_NO_FATAL_FAILURE(ExpectOneBoxNamingTheOtherCopy(home->Work() + "song."));
    EXPECT_EQ(Window("song.HDP"), nullptr);
    EXPECT_TRUE(FilesIn(home->Work()) == before);
  }
}

// Edit > Convert Bitresolution > To 24 Bit makes its new project Convert
// beside the project: when another running copy of the program has a
// project Convert open there, one box names a file of it and that copy, and
// no file of the folder changes.
TEST_F(OneWriterDriveTest, AConversionIntoAnotherRunningCopysProjectChangesNoneOfItsFiles) {
  ProjektInfo* song = ImportHD(Wave("song.wav"), "song.HDP");
  ASSERT_NE(song, nullptr);
  ASSERT_NO_FATAL_FAILURE(Activate(song));
  ASSERT_TRUE(app->Frame()->ExecuteCommand(kTo24Bit));
  QApplication::processEvents();
  ProjektInfo* converted = Window("Convert");
  ASSERT_NE(converted, nullptr);
  ASSERT_TRUE(SaveProjekt(converted));
  std::vector<std::string> held = {home->Work() + "Convert"};
  for (SampleInfo* t = GetTrack(converted, 0); t; t = NextEntry(t)) held.push_back(t->si_Extension->se_Path);
  Close(converted);
  SecondCopy other({held[0]}, home->Dir().string() + "/second_copy.log");
  ASSERT_TRUE(other.AwaitHolding(held)) << Bytes(home->Dir().string() + "/second_copy.log");
  const auto before = FilesIn(home->Work());

  user.messages.clear();
  ASSERT_NO_FATAL_FAILURE(Activate(song));
  app->Frame()->ExecuteCommand(kTo24Bit);
  QApplication::processEvents();
  ASSERT_NO_FATAL_FAILURE(ExpectOneBoxNamingTheOtherCopy(home->Work() + "Convert"));
  EXPECT_EQ(Window("Convert"), nullptr);
  EXPECT_TRUE(FilesIn(home->Work()) == before);
}

// File > Save Project as... makes no file beside the project file that the
// user did not name unasked. A wave opened in place saved as W.HDP beside an
// unrelated wave W.WAV, and a RAM project with a comment saved as H.RAP
// beside another project's comment H.ASC: each such file is asked about by
// name, and Cancel leaves the folder as it was. Onto the project file of a
// wave that another running copy has open in place: one box names that wave
// and that copy, and nothing is asked or written.
TEST_F(OneWriterDriveTest, SaveAsAsksAboutEveryFileItWouldReplaceAndLeavesAnotherCopysWaveAlone) {
  user.names = {Wave("mine.wav")};
  Run({"File", "Open Project", "Wave"});
  ProjektInfo* wave = Window("mine.HDP");
  ASSERT_NE(wave, nullptr);
  ProjektInfo* ram = ImportRAM(Wave("tape.wav"), "tape.RAP");
  ASSERT_NE(ram, nullptr);
  Put(home->Work() + "tape.ASC", std::string("the tape's comment") + '\0');
  Wave("W.WAV");
  Put(home->Work() + "H.ASC", "another project's comment");

  const struct {
    ProjektInfo* projekt;
    std::string name;
    std::string asked;
  } saves[] = {{wave, "W.HDP", "W.WAV"}, {ram, "H.RAP", "H.ASC"}};
  for (const auto& save : saves) {
    SCOPED_TRACE(save.name);
    const auto before = FilesIn(home->Work());
    ASSERT_NO_FATAL_FAILURE(Activate(save.projekt));
    user.messages.clear();
    user.questions.clear();
    user.names = {home->Work() + save.name};
    user.presses = {"Cancel"};
    Run({"File", "Save Project as..."});
    EXPECT_TRUE(user.messages.empty()) << user.messages.front();
    ASSERT_EQ(user.questions.size(), 1u) << ::testing::PrintToString(user.questions);
    EXPECT_NE(user.questions[0].find(home->Work() + save.asked), std::string::npos) << user.questions[0];
    EXPECT_TRUE(FilesIn(home->Work()) == before);
  }
  // Replaced on the user's word, the comment is the project's own.
  user.questions.clear();
  user.names = {home->Work() + "H.RAP"};
  user.presses = {"Overwrite"};
  ASSERT_NO_FATAL_FAILURE(Activate(ram));
  Run({"File", "Save Project as..."});
  EXPECT_EQ(user.questions.size(), 1u) << ::testing::PrintToString(user.questions);
  EXPECT_EQ(Bytes(home->Work() + "H.ASC"), Bytes(home->Work() + "tape.ASC"));

  // The other copy's wave, whose project file this copy wrote once.
  const std::string live = Wave("live.wav");
  user.names = {live};
  Run({"File", "Open Project", "Wave"});
  ProjektInfo* opened = Window("live.HDP");
  ASSERT_NE(opened, nullptr);
  Close(opened);
  ASSERT_TRUE(fs::exists(home->Work() + "live.HDP"));
  SecondCopy other({live}, home->Dir().string() + "/second_copy.log");
  ASSERT_TRUE(other.AwaitHolding({live})) << Bytes(home->Dir().string() + "/second_copy.log");
  const auto before = FilesIn(home->Work());
  user.messages.clear();
  user.questions.clear();
  user.names = {home->Work() + "live.HDP"};
  user.presses = {"Overwrite"};
  ASSERT_NO_FATAL_FAILURE(Activate(wave));
  Run({"File", "Save Project as..."});
  EXPECT_TRUE(user.questions.empty()) << user.questions.front();
  ASSERT_NO_FATAL_FAILURE(ExpectOneBoxNamingTheOtherCopy(live));
  EXPECT_TRUE(FilesIn(home->Work()) == before);
}

// An HD project that another running copy of the program has open, opened
// here read-only: File > Properties > Text Comments... with a typed comment
// does not rewrite that copy's comment file, and Normalize on its objects in
// a VIP is refused; each with one box naming a file of the project and that
// copy (not a control to lift the read-only state).
TEST_F(OneWriterDriveTest, AnotherRunningCopysProjectKeepsItsCommentAndItsObjectsAreNotChanged) {
  ProjektInfo* hd = ImportHD(Wave("song.wav"), "song.HDP");
  ASSERT_NE(hd, nullptr);
  std::vector<std::string> held = {home->Work() + "song.HDP"};
  for (SampleInfo* t = GetTrack(hd, 0); t; t = NextEntry(t)) held.push_back(t->si_Extension->se_Path);
  Close(hd);
  Put(home->Work() + "song.ASC", std::string("the other copy's comment") + '\0');
  SecondCopy other({held[0]}, home->Dir().string() + "/second_copy.log");
  ASSERT_TRUE(other.AwaitHolding(held)) << Bytes(home->Dir().string() + "/second_copy.log");
  const auto before = FilesIn(home->Work());

  ProjektInfo* vip = CreateNewVIP(4, 2);
  ASSERT_NE(vip, nullptr);
  user.messages.clear();
  ASSERT_NE(OpenPhysProjektFile(held[0], 1, OPEN_HD, 1, vip), nullptr);
  EXPECT_EQ(user.messages.size(), 1u) << ::testing::PrintToString(user.messages);
  ASSERT_NO_FATAL_FAILURE(Activate(vip));
  int objects = 0;
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o), ++objects)
      o->ple_Flags |= PLE_SELECTED;
  ASSERT_GT(objects, 0);
  user.messages.clear();
  app->Frame()->UpdateCommandUI();
  ASSERT_TRUE(app->Frame()->ExecuteCommand(32873));  // Normalize
  QApplication::processEvents();
  ASSERT_NO_FATAL_FAILURE(ExpectOneBoxNamingTheOtherCopy(home->Work() + "song."));

  ProjektInfo* p = Window("song.HDP");
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->pi_Flags & PIF_READONLY);
  ASSERT_NO_FATAL_FAILURE(Activate(p));
  bool typed = false;
  user.answer = [&typed](QDialog* d) {
    auto* edit = d->findChild<QPlainTextEdit*>();
    if (!edit) return false;
    // The box shows what the file holds once it is on screen; the user
    // types after that.
    QApplication::processEvents();
    edit->insertPlainText("this copy's words");
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text().remove('&') == "OK") {
        typed = edit->document()->isModified();
        b->click();
        return true;
      }
    return false;
  };
  user.messages.clear();
  Run({"File", "Properties", "Text Comments..."});
  user.answer = nullptr;
  EXPECT_TRUE(typed);
  ASSERT_NO_FATAL_FAILURE(ExpectOneBoxNamingTheOtherCopy(home->Work() + "song."));

  EXPECT_TRUE(FilesIn(home->Work()) == before);
}


// A copy of the program (tests/shell/ui/race_copy_main.cpp) in a process of
// its own in this home, that opens files when released and tells what it
// found: which projects it may write, what each track's overview draws, the
// boxes it showed.
class RacingCopy {
 public:
  struct Found {
    std::map<std::string, char> projekts;                      // path: 'w' or 'r'
    std::map<std::string, std::vector<int16_t>> overviews;     // track file: values
    std::vector<std::string> boxes;
  };

  // go: the read end every copy waits on before it opens.
  RacingCopy(int go, const std::string& log) {
    int commands[2], report[2];
    if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(report, O_CLOEXEC) != 0) return;
    args_ = {TESS_RACE_COPY, std::to_string(commands[0]), std::to_string(go), std::to_string(report[1])};
    std::vector<char*> argv;
    for (std::string& a : args_) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = fork();
    if (pid_ == 0) {
      for (int fd : {commands[0], go, report[1]}) ::fcntl(fd, F_SETFD, 0);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      execv(argv[0], argv.data());
      _exit(127);
    }
    if (out >= 0) ::close(out);
    ::close(commands[0]);
    ::close(report[1]);
    commands_ = commands[1];
    report_ = report[0];
  }
  ~RacingCopy() {
    Say("quit");
    if (commands_ >= 0) ::close(commands_);
    if (report_ >= 0) ::close(report_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  RacingCopy(const RacingCopy&) = delete;
  RacingCopy& operator=(const RacingCopy&) = delete;

  int ReportFd() const { return report_; }
  bool Started() { return Line() == "started"; }
  // The files to open once the copies are released.
  void Open(const std::vector<std::string>& files) {
    std::string line = "open";
    for (const std::string& f : files) line += "\t" + f;
    Say(line);
  }
  // What it found, once it opened them.
  Found Report() {
    Found f;
    for (std::string line = Line(); !line.empty() && line != "end"; line = Line()) {
      std::vector<std::string> fields;
      for (size_t at = 0;;) {
        const size_t tab = line.find('\t', at);
        fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) break;
        at = tab + 1;
      }
      if (fields[0] == "P" && fields.size() == 3) f.projekts[fields[1]] = fields[2][0];
      if (fields[0] == "O" && fields.size() == 3) {
        std::vector<int16_t>& values = f.overviews[fields[1]];
        for (size_t at = 0, comma; (comma = fields[2].find(',', at)) != std::string::npos; at = comma + 1)
          values.push_back(static_cast<int16_t>(std::stoi(fields[2].substr(at, comma - at))));
      }
      if (fields[0] == "B") f.boxes.push_back(line.substr(2));
    }
    return f;
  }
  // Closes every project; how many stay open.
  int Close() {
    Say("close");
    const std::string line = Line();
    return line.rfind("closed ", 0) == 0 ? std::stoi(line.substr(7)) : -1;
  }

 private:
  void Say(const std::string& line) {
    const std::string text = line + "\n";
    if (commands_ >= 0 && ::write(commands_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      ::close(commands_);
      commands_ = -1;
    }
  }
  std::string Line() {
    std::string line;
    char c = 0;
    while (report_ >= 0 && ::read(report_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  std::vector<std::string> args_;
  pid_t pid_ = -1;
  int commands_ = -1, report_ = -1;
};

// The overview values of a track as they are to be: per group of 128 values
// the larger of its highest value and its lowest one's negation (at most
// 32767), each counted from zero.
std::vector<int16_t> PeaksOf(const std::vector<int16_t>& values) {
  std::vector<int16_t> out;
  for (size_t at = 0; at < values.size(); at += 128) {
    int hi = 0, lo = 0;
    for (size_t i = at; i < std::min(values.size(), at + 128); ++i) {
      hi = std::max<int>(hi, values[i]);
      lo = std::min<int>(lo, values[i]);
    }
    out.push_back(static_cast<int16_t>(std::max(hi, std::min(32767, -lo))));
  }
  return out;
}

std::vector<int16_t> OverviewFileValues(const std::string& path) {
  const std::string bytes = overview_values::WithoutStamp(Bytes(path));
  std::vector<int16_t> values(bytes.size() / 2);
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  return values;
}

// Two running copies of the program (real processes of their own) open the
// same files at the same moment, round after round, released together,
// while this process keeps asking whether it may write each file and looking
// at them (a third copy's questions, which take nothing). Every overview is
// out of date at each round, so an opening that may write its project
// writes it anew.
//  - One HD project and a VIP that plays another: exactly one copy writes
//    each, the other opens it read-only with one box that says another copy
//    has it; a VIP is never writable where its source is not.
//  - Two VIPs that both play the same two sources, in opposite orders, one
//    copy opening each: exactly one copy gets its VIP and both sources,
//    the other none of them.
// No file error is told, every overview (the drawn one in each copy and the
// file) holds the values of its track, and nothing is left in the folder.
TEST_F(OneWriterDriveTest, TwoCopiesOpeningTheSameFilesAtOnceFindExactlyOneWriter) {
  constexpr int32_t kRaceFrames = 44100;
  std::map<std::string, std::vector<int16_t>> expected;  // track file: overview values
  std::map<std::string, std::string> overviewOf;         // track file: its overview file
  auto project = [&](const std::string& name, int seed) {
    const std::string wave = WriteStereoWave16(home->Work() + name + ".wav", kRaceFrames, [seed](int32_t i) {
      return std::pair{static_cast<int16_t>((i * seed) % 20000 - 10000), static_cast<int16_t>(i % (300 + seed) * 30)};
    });
    ProjektInfo* p = ImportHD(wave, name + ".HDP");
    EXPECT_NE(p, nullptr) << name;
    if (!p) return std::string();
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
      const std::string file = t->si_Extension->se_Path;
      expected[file] = PeaksOf(TrackValues(t));
      overviewOf[file] = t->si_Overview->si_Extension->se_Path;
    }
    fs::remove(wave);
    Close(p);
    return home->Work() + name + ".HDP";
  };
  const std::string song = project("song", 7), src = project("src", 13), s1 = project("S1", 3),
                    s2 = project("S2", 17);
  ASSERT_FALSE(song.empty() || src.empty() || s1.empty() || s2.empty());
  auto closeAll = [] {
    for (CountedList* list : {&TheSampleBase->sb_Projekts, &TheSampleBase->sb_PLProjekts})
      for (auto* p = FirstEntry<ProjektInfo>(&list->list); p; p = NextEntry(p)) p->pi_Changes = 0;
    CloseAllProjekts();
    QApplication::processEvents();
  };
  auto vipOf = [&](const std::string& name, const std::vector<std::string>& sources) {
    ProjektInfo* vip = CreateNewVIP(4, 2);
    EXPECT_NE(vip, nullptr);
    if (!vip) return std::string();
    for (const std::string& s : sources) EXPECT_NE(OpenPhysProjektFile(s, 1, OPEN_HD, 1, vip), nullptr) << s;
    vip->pi_Directory = home->Work();
    vip->pi_Name = name;
    vip->pi_HasFile = 1;
    EXPECT_TRUE(SaveVIP(vip));
    closeAll();
    return home->Work() + name;
  };
  const std::string mix = vipOf("mix.VIP", {src}), a = vipOf("A.VIP", {s1, s2}), b = vipOf("B.VIP", {s2, s1});
  closeAll();
  ASSERT_EQ(TheSampleBase->sb_Projekts.count + TheSampleBase->sb_PLProjekts.count, 0);
  ASSERT_FALSE(mix.empty() || a.empty() || b.empty());
  ASSERT_EQ(expected.size(), 8u);
  std::vector<std::string> asked = {song, src, s1, s2, mix, a, b};
  for (const auto& [track, overview] : overviewOf) {
    asked.push_back(track);
    asked.push_back(overview);
    ASSERT_TRUE(OverviewFileValues(overview) == expected[track]) << overview;
  }
  for (const std::string& f : asked) ASSERT_TRUE(AnotherProcessMayLock(f)) << f;
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(home->Work())) names.insert(e.path().filename().string());

  int go[2];
  ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
  std::vector<std::unique_ptr<RacingCopy>> copies;
  // Let go of before the copies end: one that waits to be released is
  // released with nothing to read, and ends.
  const std::unique_ptr<int, void (*)(int*)> release(&go[1], [](int* fd) { ::close(*fd); });
  for (int c = 0; c < 2; ++c) {
    copies.push_back(std::make_unique<RacingCopy>(go[0], home->Dir().string() + "/copy" + std::to_string(c) + ".log"));
    ASSERT_TRUE(copies.back()->Started()) << Bytes(home->Dir().string() + "/copy" + std::to_string(c) + ".log");
  }
  ::close(go[0]);
  // Thirty rounds of each: the races that came in one of a few rounds before
  // they were mended, in about twenty seconds of the sanitized build (each
  // round's closing syncs what the writing copy wrote).
  constexpr int kRounds = 60;
  int questions = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    for (const auto& [track, overview] : overviewOf) Put(overview, overview_values::WithoutStamp(Bytes(overview)));
    const bool vips = round % 2 == 1;
    const std::vector<std::string> opened[2] = {vips ? std::vector{round % 4 == 1 ? a : b} : std::vector{song, mix},
                                                vips ? std::vector{round % 4 == 1 ? b : a} : std::vector{song, mix}};
    for (int c = 0; c < 2; ++c) copies[c]->Open(opened[c]);
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    RacingCopy::Found found[2];
    pollfd waiting[2] = {{copies[0]->ReportFd(), POLLIN, 0}, {copies[1]->ReportFd(), POLLIN, 0}};
    for (int got = 0; got < 2;) {
      for (const std::string& f : asked) {
        MayWriteFileNow(f);
        struct stat st;
        ::stat(f.c_str(), &st);
        ++questions;
      }
      if (::poll(waiting, 2, 1) <= 0) continue;
      for (int c = 0; c < 2; ++c)
        if (waiting[c].fd >= 0 && (waiting[c].revents & (POLLIN | POLLHUP))) {
          found[c] = copies[c]->Report();
          waiting[c].fd = -1;
          ++got;
        }
    }
    auto flags = [&](const RacingCopy::Found& f) {
      std::string out;
      for (const auto& [path, flag] : f.projekts) out += fs::path(path).filename().string() + ":" + flag + " ";
      for (const std::string& box : f.boxes) out += "[" + box + "] ";
      return out;
    };
    const std::string both = flags(found[0]) + "| " + flags(found[1]);
    auto writers = [&](const std::string& path) {
      return (found[0].projekts[path] == 'w') + (found[1].projekts[path] == 'w');
    };
    if (!vips) {
      EXPECT_EQ(writers(song), 1) << both;
      EXPECT_EQ(writers(mix), 1) << both;
    } else {
      EXPECT_EQ(writers(a) + writers(b), 1) << both;
    }
    for (int c = 0; c < 2; ++c) {
      RacingCopy::Found& f = found[c];
      const std::string& first = opened[c].front();
      const char vip = f.projekts[vips ? first : mix];
      for (const std::string& source : vips ? std::vector{s1, s2} : std::vector{src})
        EXPECT_EQ(f.projekts[source], vip) << "a VIP split from its source " << source << ": " << both;
      int readOnly = 0;
      for (const std::string& o : opened[c]) readOnly += f.projekts[o] == 'r';
      EXPECT_EQ(f.boxes.size(), static_cast<size_t>(readOnly)) << both;
      for (const std::string& box : f.boxes) {
        EXPECT_NE(box.find("another running copy"), std::string::npos) << box;
        EXPECT_EQ(box.find("DOS-Error"), std::string::npos) << box;
      }
      for (const auto& [track, values] : f.overviews)
        EXPECT_TRUE(expected.count(track) && values == expected[track]) << "copy " << c << " draws " << track;
    }
    for (const auto& [track, overview] : overviewOf)
      EXPECT_TRUE(OverviewFileValues(overview) == expected[track]) << overview << " " << both;
    for (auto& copy : copies) EXPECT_EQ(copy->Close(), 0);
    std::set<std::string> now;
    for (const auto& e : fs::directory_iterator(home->Work())) now.insert(e.path().filename().string());
    EXPECT_TRUE(now == names) << "left in the folder: " << ::testing::PrintToString(now);
    if (HasFailure()) break;
  }
  EXPECT_GT(questions, 0);
}

// Waves whose names differ only in case are two projects, each with its own
// project file and overview: this copy has one open in place, a second
// running copy the other; the second copy's opening leaves this one's
// overview as it was, and an edit saved here leaves every file of the
// other's byte for byte.
TEST_F(OneWriterDriveTest, WavesWhoseNamesDifferOnlyInCaseStayTwoProjects) {
  const struct {
    std::string mine, theirs;
  } pairs[] = {{"W.WAV", "W.wav"}, {"Tone.wav", "TONE.WAV"}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair.mine + " and " + pair.theirs);
    const std::string mine = Wave(pair.mine), theirs = Wave(pair.theirs);
    user.messages.clear();
    user.names = {mine};
    Run({"File", "Open Project", "Wave"});
    ProjektInfo* p = nullptr;
    for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) {
      SampleInfo* t = GetTrack(w->Doc()->Projekt(), 0);
      if (t && t->si_Extension && t->si_Extension->se_Path == mine) p = w->Doc()->Projekt();
    }
    ASSERT_NE(p, nullptr) << ::testing::PrintToString(user.messages);
    ASSERT_FALSE(p->pi_Flags & PIF_READONLY);
    SampleInfo* level = GetTrack(p, 0)->si_Overview;
    ASSERT_TRUE(level && level->si_Extension);
    const std::string myOverview = level->si_Extension->se_Path;
    const std::string myProjektFile = p->pi_Directory + p->pi_Name;
    const std::set<std::string> myFiles = {fs::path(mine).filename().string(), fs::path(myOverview).filename().string(),
                                           fs::path(myProjektFile).filename().string()};
    const std::string myOverviewBytes = Bytes(myOverview);
    ASSERT_FALSE(myOverviewBytes.empty());

    SecondCopy other({theirs}, home->Dir().string() + "/second_copy.log");
    ASSERT_TRUE(other.AwaitHolding({theirs})) << Bytes(home->Dir().string() + "/second_copy.log");
    // The other copy's overview, once it is written (a wait, not a verdict).
    const auto theirOverview = [&] {
      for (const auto& [name, bytes] : FilesIn(home->Work())) {
        const std::string ext = fs::path(name).extension().string();
        if (!myFiles.count(name) && name.rfind(fs::path(theirs).stem().string(), 0) == 0 &&
            (ext == ".H0" || ext == ".h0"))
          return true;
      }
      return false;
    };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!theirOverview() && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(Bytes(myOverview) == myOverviewBytes) << "the other copy wrote this one's overview";
    std::map<std::string, std::string> theirFiles;
    for (const auto& [name, bytes] : FilesIn(home->Work()))
      if (!myFiles.count(name)) theirFiles[name] = bytes;

    ASSERT_NO_FATAL_FAILURE(Activate(p));
    p->pi_RangeInfo.ri_Left = 100;
    p->pi_RangeInfo.ri_Right = kFrames - 100;
    ASSERT_TRUE(app->Frame()->ExecuteCommand(kAmplitudeTimesTwo));
    QApplication::processEvents();
    ASSERT_TRUE(app->Frame()->ExecuteCommand(kSaveProjekt));
    QApplication::processEvents();
    EXPECT_TRUE(fs::exists(myProjektFile));
    EXPECT_TRUE(user.messages.empty()) << ::testing::PrintToString(user.messages);
    std::map<std::string, std::string> theirsNow;
    for (const auto& [name, bytes] : FilesIn(home->Work()))
      if (!myFiles.count(name) && theirFiles.count(name)) theirsNow[name] = bytes;
    EXPECT_TRUE(theirsNow == theirFiles) << "a file of the other copy's project changed";
    Close(p);
    other.Kill();
  }
}

// A wave open in place here that another program renames another file over
// (mv other.wav live.wav): the next edit is refused with one box naming the
// file, the project is read-only from then on, and neither the edit nor a
// save nor the close writes anything into the file now under that name.
TEST_F(OneWriterDriveTest, AWaveRenamedOverWhileOpenIsNoticedBeforeTheNextWrite) {
  const std::string live = Wave("live.wav");
  user.names = {live};
  Run({"File", "Open Project", "Wave"});
  ProjektInfo* p = Window("live.HDP");
  ASSERT_NE(p, nullptr);
  ASSERT_FALSE(p->pi_Flags & PIF_READONLY);
  ASSERT_NO_FATAL_FAILURE(Activate(p));
  const std::string other = WriteStereoWave16(home->Work() + "other.wav", kFrames / 2, [](int32_t i) {
    return std::pair{static_cast<int16_t>(i % 700), static_cast<int16_t>(-(i % 900))};
  });
  ASSERT_FALSE(other.empty());
  ASSERT_EQ(::rename(other.c_str(), live.c_str()), 0);
  const auto after = FilesIn(home->Work());

  user.messages.clear();
  p->pi_RangeInfo.ri_Left = 100;
  p->pi_RangeInfo.ri_Right = kFrames - 100;
  app->Frame()->ExecuteCommand(kAmplitudeTimesTwo);
  QApplication::processEvents();
  ASSERT_EQ(user.messages.size(), 1u) << ::testing::PrintToString(user.messages);
  EXPECT_NE(user.messages[0].find(live), std::string::npos) << user.messages[0];
  EXPECT_NE(user.messages[0].find("another program"), std::string::npos) << user.messages[0];
  EXPECT_TRUE(p->pi_Flags & PIF_READONLY);
  EXPECT_TRUE(FilesIn(home->Work()) == after);

  p->pi_Changes = 1;
  app->Frame()->ExecuteCommand(kSaveProjekt);
  QApplication::processEvents();
  EXPECT_TRUE(FilesIn(home->Work()) == after);
  Close(p);
  EXPECT_TRUE(FilesIn(home->Work()) == after) << "the close wrote into the other file";
}

}  // namespace
