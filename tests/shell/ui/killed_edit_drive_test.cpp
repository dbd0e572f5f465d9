// What a copy of the program killed in the middle of an HD edit leaves, as the
// next start meets it: the program itself (this test binary started again on
// its child test, in the same home) opens an HD project and runs Edit >
// Amplitude * 2 over it with undo for HD projects on, and dies right before
// one of the edit's file writes, each in turn. The program started again
// asks once about the undo copy the killed one left, and Restore gives back
// the project as it was before the edit, every time.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/base/settings.h"
#include "model/project/killed_undo.h"
#include "model/project/projekt.h"
#include "model/project/scratch_projekts.h"
#include "model/store/editmark.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "platform/file/file.h"
#include "platform/file/file_lock.h"
#include "platform/sys/kill_points.h"
#include "shell/app.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kStepVariable = "TESS_KILLED_EDIT_STEP";
constexpr const char* kCountVariable = "TESS_KILLED_EDIT_COUNT";
constexpr const char* kHomeVariable = "TESS_KILLED_EDIT_HOME";
constexpr const char* kCommandVariable = "TESS_KILLED_EDIT_COMMAND";
constexpr int kSaveSession = 32986;
constexpr const char* kRestoreVariable = "TESS_KILLED_EDIT_RESTORE";
constexpr int kAmplitudeTimesTwo = 32869;
constexpr int32_t kFrames = 30000;

std::pair<int16_t, int16_t> Frame(int32_t i) {
  return {static_cast<int16_t>(i % 3000 - 1500), static_cast<int16_t>(1000 - i % 2000)};
}

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ProjektInfo* Window(CTev4App& app, const std::string& name) {
  for (CTevMDIChildWnd* w : app.Frame()->ProjektWindows())
    if (w->Doc()->Projekt()->pi_Name == name) return w->Doc()->Projekt();
  return nullptr;
}

std::vector<int16_t> Values(SampleInfo* t) {
  std::vector<int16_t> out;
  VPointer* vp = CreateVPointer(t, 0, VP_READ, t->si_BytesPerSample, "TEST", __LINE__, 0);
  if (!vp) return out;
  for (int32_t i = 0; i < t->si_Length; ++i) out.push_back(static_cast<int16_t>(ReadSample(vp)));
  FreeVPointer(vp, "TEST", __LINE__);
  return out;
}

// The files of the folder (hidden ones and those of its folders too).
std::map<std::string, std::string> FilesIn(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = Bytes(e.path());
  return files;
}

// The folder as files lists it; a file named in keep stays as it is.
void PutBack(const std::string& dir, const std::map<std::string, std::string>& files, const std::string& keep = {}) {
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().string() != keep) fs::remove_all(e.path());
  for (const auto& [name, bytes] : files) {
    fs::create_directories(fs::path(dir + name).parent_path());
    std::ofstream(dir + name, std::ios::binary) << bytes;
  }
}

// The child: the program started in the parent's home on the project, which
// it edits; killed right before the step-th write of the edit, or (step 0)
// writing the count of the edit's writes into the file the parent named.
TEST(KilledEditChild, DISABLED_EditsTheProject) {
  const char* stepText = std::getenv(kStepVariable);
  const char* homeDir = std::getenv(kHomeVariable);
  if (!stepText || !homeDir) GTEST_SKIP() << "started by KilledEditDriveTest only";
  const int step = std::atoi(stepText);
  // The parent's home (ProgramHome's folders), over the one every test
  // process makes itself at its start.
  const fs::path home = homeDir;
  ::setenv("HOME", (home / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
  const std::string work = (home / "work").string() + "/";
  const char* command = std::getenv(kCommandVariable);
  if (const char* folder = std::getenv(kRestoreVariable)) {
    // The restore alone, as the start's box runs it, dying at its step-th
    // change of the disk (0: the changes counted).
    const int64_t before = KillPointsPassed();
    ArmKillPoint(step);
    const bool restored = RestoreUndoCopy(folder);
    ArmKillPoint(0);
    if (const char* count = std::getenv(kCountVariable)) std::ofstream(count) << KillPointsPassed() - before;
    ::_exit(restored && step == 0 ? 0 : 6);
  }
  User user;
  user.failOnUnexpected = false;
  StartProgramRun();
  auto app = std::make_unique<CTev4App>();
  if (!app->InitInstance({"-e"})) ::_exit(3);
  // File > Preferences > Undo Definitions: undo for HD projects.
  TheSettings.UndoFlags |= UNDO_HD;
  ProjektInfo* p = OpenDocumentFile(work + "song.HDP");
  if (!p || (p->pi_Flags & PIF_READONLY)) ::_exit(4);
  app->Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
  QApplication::processEvents();
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = p->pi_Size;
  static std::atomic<int> steps{0};
  FileInstrumentation killer;
  killer.beforeWrite = [step](const FileWriteEvent&) {
    if (++steps == step) ::kill(::getpid(), SIGKILL);
  };
  SetFileInstrumentation(&killer);
  const bool session = command && std::string(command) == "session";
  // File > Save Session, the project changed (so that it is written too).
  if (session) {
    p->pi_Changes = 1;
    user.names = {TheSettings.SessionDirectory + "S.TEV"};
  }
  if (!app->Frame()->ExecuteCommand(session ? kSaveSession : kAmplitudeTimesTwo)) ::_exit(5);
  QApplication::processEvents();
  SetFileInstrumentation(nullptr);
  if (const char* count = std::getenv(kCountVariable)) std::ofstream(count) << steps.load();
  ::_exit(step == 0 ? 0 : 6);
}

class KilledEditDriveTest : public RestartedProgramTest {
 protected:
  KilledEditDriveTest() : RestartedProgramTest("killed_edit") {}

  void Run(const std::vector<QString>& path) { RunMenuCommand(*app->Frame(), path); }

  // The project: a wave imported as an HD project, by a start of its own.
  void MakeSong() {
    const std::string wave = WriteStereoWave16(home->Work() + "song.wav", kFrames, Frame);
    ASSERT_FALSE(wave.empty());
    ASSERT_NO_FATAL_FAILURE(Start());
    user.names = {wave, home->Work() + "song.HDP"};
    user.presses = {"HD-Project"};
    ASSERT_NO_FATAL_FAILURE(Run({"File", "Import Sample..."}));
    ASSERT_NE(Window(*app, "song.HDP"), nullptr);
    Quit();
    fs::remove(wave);
    ASSERT_TRUE(fs::exists(home->Work() + "song.HDP")) << "no HD project was made";
  }

  // The writes of the child's command; 0 when it failed.
  int CountSteps(const std::string& command, const std::string& restore = {}) {
    const std::string countFile = home->Dir().string() + "/steps";
    const int counted = RunChild(0, countFile, command, restore);
    EXPECT_TRUE(WIFEXITED(counted) && WEXITSTATUS(counted) == 0) << "status " << counted;
    int total = 0;
    std::ifstream(countFile) >> total;
    return total;
  }

  // The child started on the step: its exit status.
  int RunChild(int step, const std::string& countFile = {}, const std::string& command = "edit",
               const std::string& restore = {}) {
    // The home the child's test process makes for itself at its start lies
    // in the parent's, so that the killed child's goes with it.
    std::vector<std::pair<const char*, std::string>> variables = {
        {kStepVariable, std::to_string(step)}, {kHomeVariable, home->Dir().string()}, {kCommandVariable, command}};
    if (!restore.empty()) variables.emplace_back(kRestoreVariable, restore);
    if (!countFile.empty()) variables.emplace_back(kCountVariable, countFile);
    return RunChildTest("KilledEditChild.DISABLED_EditsTheProject", variables);
  }
};

TEST_F(KilledEditDriveTest, AnHDEditKilledBeforeAnyOfItsWritesCanBeRestoredAtTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(MakeSong());
  const std::map<std::string, std::string> before = FilesIn(home->Work());
  const int total = CountSteps("edit");
  ASSERT_GE(total, 10) << "the undo copy and the edit write";
  const std::string mark = UnfinishedEditMarkPath(home->Work() + "song.HDP");
  int asked = 0;
  for (int step = 1; step <= total; ++step) {
    SCOPED_TRACE("killed before write " + std::to_string(step) + " of " + std::to_string(total));
    PutBack(home->Work(), before);
    const int status = RunChild(step);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    const bool marked = fs::exists(mark);

    user.questions.clear();
    user.messages.clear();
    user.presses = {"Restore"};
    ASSERT_NO_FATAL_FAILURE(Start());
    // Asked exactly when the edit had begun on the project's own files.
    ASSERT_EQ(user.questions.size(), marked ? 1u : 0u);
    if (marked) {
      ++asked;
      EXPECT_NE(user.questions[0].find(home->Work() + "song.HDP"), std::string::npos) << user.questions[0];
      EXPECT_NE(user.questions[0].find(".tessaroven-work-"), std::string::npos) << user.questions[0];
    }
    EXPECT_FALSE(fs::exists(mark));
    ProjektInfo* p = OpenDocumentFile(home->Work() + "song.HDP");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(user.messages.empty()) << user.messages.front();
    ASSERT_EQ(p->pi_Size, kFrames);
    ASSERT_EQ(TrackCount(p), 2);
    const std::vector<int16_t> left = Values(GetTrack(p, 0)), right = Values(GetTrack(p, 1));
    ASSERT_EQ(left.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(right.size(), static_cast<size_t>(kFrames));
    for (int32_t i = 0; i < kFrames; ++i) {
      ASSERT_EQ(left[static_cast<size_t>(i)], Frame(i).first) << "frame " << i;
      ASSERT_EQ(right[static_cast<size_t>(i)], Frame(i).second) << "frame " << i;
    }
    Quit();
    // Nothing of the killed copy stays: no working folder, no note.
    for (const auto& e : fs::directory_iterator(home->Work()))
      EXPECT_EQ(e.path().filename().string().rfind(".tessaroven-work-", 0), std::string::npos) << e.path();
    EXPECT_TRUE(!fs::exists(ScratchNotesDirectory()) || fs::is_empty(ScratchNotesDirectory()));
  }
  EXPECT_GT(asked, 0) << "no kill fell in the edit of the project's own files";
  std::cout << "[ figures  ] " << total << " kills, " << asked << " restored from the undo copy\n";
}

// The answers that keep the project as the killed edit left it: Later asks
// again at the next start, the copy kept; Discard removes the copy, and the
// project then opens with the lengths its files hold and the box that says
// its samples may be part old, part new.
TEST_F(KilledEditDriveTest, LaterKeepsTheUndoCopyForTheNextStartAndDiscardRemovesIt) {
  ASSERT_NO_FATAL_FAILURE(MakeSong());
  const std::map<std::string, std::string> before = FilesIn(home->Work());
  const int total = CountSteps("edit");
  ASSERT_GE(total, 10);
  PutBack(home->Work(), before);
  const std::string mark = UnfinishedEditMarkPath(home->Work() + "song.HDP");
  // The last write of the edit: the project's own files are part new.
  const int status = RunChild(total);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
  ASSERT_TRUE(fs::exists(mark));
  const auto workingFolders = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(home->Work()))
      n += e.path().filename().string().rfind(".tessaroven-work-", 0) == 0;
    return n;
  };
  for (const char* answer : {"Later", "Later", "Discard"}) {
    SCOPED_TRACE(answer);
    user.questions.clear();
    user.presses = {answer};
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(user.questions.size(), 1u);
    Quit();
    EXPECT_TRUE(fs::exists(mark)) << "the project stays as the kill left it";
    EXPECT_EQ(workingFolders(), std::string(answer) == "Later" ? 1 : 0);
  }
  user.questions.clear();
  user.messages.clear();
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_TRUE(user.questions.empty()) << "asked again after Discard";
  ASSERT_NE(OpenDocumentFile(home->Work() + "song.HDP"), nullptr);
  ASSERT_EQ(user.messages.size(), 1u);
  EXPECT_NE(user.messages[0].find("part old, part new"), std::string::npos) << user.messages[0];
  EXPECT_TRUE(!fs::exists(ScratchNotesDirectory()) || fs::is_empty(ScratchNotesDirectory()));
}

// A restore killed at any of its changes of the disk (a file of the copy put
// in place, the project file, the mark removed): the next start asks again
// while the mark is there, and the project is as it was before the edit.
TEST_F(KilledEditDriveTest, ARestoreKilledAtAnyChangeIsOfferedAgainAndFinishes) {
  ASSERT_NO_FATAL_FAILURE(MakeSong());
  const std::map<std::string, std::string> before = FilesIn(home->Work());
  const int total = CountSteps("edit");
  ASSERT_GE(total, 10);
  // The edit killed at its last write, afresh each time (the copy is
  // offered only for the project file it was made beside, not for a copy
  // of that file): its undo copy's folder.
  const auto killEdit = [&] {
    PutBack(home->Work(), before);
    const int status = RunChild(total);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    std::string folder;
    for (const auto& e : fs::directory_iterator(home->Work()))
      if (e.path().filename().string().rfind(".tessaroven-work-", 0) == 0) folder = e.path().string() + "/";
    return folder;
  };
  const int places = CountSteps("restore", killEdit());
  ASSERT_GE(places, 3) << "each file put in place, and the mark";
  for (int place = 1; place <= places; ++place) {
    SCOPED_TRACE("killed at change " + std::to_string(place) + " of " + std::to_string(places));
    const std::string folder = killEdit();
    ASSERT_FALSE(folder.empty());
    const int died = RunChild(place, {}, "restore", folder);
    ASSERT_TRUE(WIFSIGNALED(died) && WTERMSIG(died) == SIGKILL) << "status " << died;
    // Once the mark went, the project was whole again: nothing to ask.
    const bool marked = fs::exists(UnfinishedEditMarkPath(home->Work() + "song.HDP"));
    user.questions.clear();
    user.messages.clear();
    user.presses = {"Restore"};
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(user.questions.size(), marked ? 1u : 0u) << "the copy is offered again";
    ProjektInfo* p = OpenDocumentFile(home->Work() + "song.HDP");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(user.messages.empty()) << user.messages.front();
    ASSERT_EQ(p->pi_Size, kFrames);
    const std::vector<int16_t> left = Values(GetTrack(p, 0)), right = Values(GetTrack(p, 1));
    ASSERT_EQ(left.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(right.size(), static_cast<size_t>(kFrames));
    for (int32_t i = 0; i < kFrames; ++i) {
      ASSERT_EQ(left[static_cast<size_t>(i)], Frame(i).first) << "frame " << i;
      ASSERT_EQ(right[static_cast<size_t>(i)], Frame(i).second) << "frame " << i;
    }
    Quit();
    EXPECT_FALSE(fs::exists(folder));
    for (const auto& e : fs::directory_iterator(home->Work()))
      EXPECT_FALSE(e.path().filename().string().ends_with(".part")) << e.path() << " left by the restores";
  }
  std::cout << "[ figures  ] a restore killed at each of its " << places << " changes\n";
}

// A temporary of a save: the file layer's names, with a writer's tag or the
// fixed ones of older copies.
bool IsTemporary(const std::string& name) {
  return name.ends_with(".saving~") || (name.starts_with(".") && name.ends_with(".part"));
}

std::vector<std::string> TemporariesIn(const std::string& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (IsTemporary(e.path().filename().string())) found.push_back(e.path().string());
  return found;
}

// File > Save Session killed before each of its writes: the next start
// leaves no temporary of it beside the project or the session, nor the
// full-size leftovers of older copies' saves (fixed names); a temporary that
// a running copy is writing now (its lock held) stays.
TEST_F(KilledEditDriveTest, NoTemporaryOfAKilledSaveOutlivesTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(MakeSong());
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string sessions = TheSettings.SessionDirectory;
  Quit();
  ASSERT_FALSE(sessions.empty());
  const std::map<std::string, std::string> before = FilesIn(home->Work());
  const int total = CountSteps("session");
  ASSERT_GE(total, 2) << "the session and the project are written";

  // A save another running copy is making now, beside the project.
  const std::string live = home->Work() + "song.HDP.00112233445566ff-1.saving~";
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t writer = ::fork();
  if (writer == 0) {
    FileLock lock;
    const char said = lock.TakeNew(live) == FileLock::Result::Taken ? 'y' : 'n';
    [[maybe_unused]] const ssize_t w = ::write(ready[1], &said, 1);
    char c;
    [[maybe_unused]] const ssize_t r = ::read(release[0], &c, 1);
    ::_exit(0);
  }
  char said = 0;
  ASSERT_EQ(::read(ready[0], &said, 1), 1);
  ASSERT_EQ(said, 'y');

  int left = 0;
  for (int step = 1; step <= total; ++step) {
    SCOPED_TRACE("killed before write " + std::to_string(step) + " of " + std::to_string(total));
    PutBack(home->Work(), before, live);
    for (const std::string& t : TemporariesIn(sessions)) fs::remove(t);
    const int status = RunChild(step, {}, "session");
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    left += static_cast<int>(TemporariesIn(home->Work()).size() + TemporariesIn(sessions).size()) - 1;
    // Older copies' leftovers of fixed names, full size.
    std::ofstream(home->Work() + "song.HDP.saving~") << Bytes(home->Work() + "song.HDP");
    std::ofstream(home->Work() + ".song.H0.part") << "an overview half written";

    ASSERT_NO_FATAL_FAILURE(Start());
    Quit();
    EXPECT_EQ(TemporariesIn(sessions), std::vector<std::string>{});
    EXPECT_EQ(TemporariesIn(home->Work()), std::vector<std::string>{live}) << "only the live copy's";
  }
  EXPECT_GT(left, 0) << "no kill left a temporary of its own";
  std::cout << "[ figures  ] " << total << " kills of Save Session, " << left << " temporaries left by them\n";
  char go = 'g';
  EXPECT_EQ(::write(release[1], &go, 1), 1);
  ::waitpid(writer, nullptr, 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

}  // namespace
