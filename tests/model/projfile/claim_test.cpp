// A project is this copy's before it is touched: two copies of the program
// (real processes) opening one HD project and one VIP at the same moment,
// while a third process asks whether it may write them; a save by another
// program between this copy's read of a project and its first save; and the
// notes by which a killed copy's half-done change is finished, replaced under
// their reader or left by a folder sync that failed.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "model/project/left_notes.h"
#include "model/project/reserved_projekts.h"
#include "model/project/replace_commit.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/save_batch.h"
#include "model/store/opening_claim.h"
#include "platform/file/file_lock.h"
#include "platform/sys/durable.h"
#include "tests/model/projfile_support.h"
#include "tests/model/store_support.h"
#include "tests/support/copy_lock.h"
#include "tests/support/overview_values.h"

namespace {

namespace fs = std::filesystem;

std::string Text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool IsOverview(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext.size() == 3 && (ext[1] == 'H' || ext[1] == 'h');
}

class ClaimTest : public ProjfileTest {
 protected:
  // An HD project of two tracks and a VIP playing a second HD project, saved
  // and closed; the overview files' values as the program computed them.
  void MakeFiles() {
    ProjektInfo* song = MakeSource("SONG.HDP", 2, 300000, MEM_HD);
    ProjektInfo* source = MakeSource("SRC.HDP", 1, 120000, MEM_HD);
    ASSERT_TRUE(song && source);
    uint32_t seed = 11;
    for (ProjektInfo* p : {song, source})
      for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
        std::vector<uint8_t> bytes(static_cast<size_t>(t->si_Length) * t->si_BytesPerSample);
        for (auto& v : bytes) v = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
        WriteAll(t, bytes);
      }
    ASSERT_EQ(SaveProjekt(song), 1);
    ASSERT_EQ(SaveProjekt(source), 1);
    ProjektInfo* vip = MakeVip(1, "SET.VIP");
    ASSERT_NE(vip, nullptr);
    AddObject(vip, 0, source, 0, 0, 100000, 0);
    ASSERT_EQ(SaveVIP(vip), 1);
    ProjektInfo* mix = MakeVip(1, "MIX.VIP");
    ASSERT_NE(mix, nullptr);
    AddObject(mix, 0, song, 0, 0, 100000, 0);
    ASSERT_EQ(SaveVIP(mix), 1);
    songPath = PathOf(song);
    vipPath = PathOf(vip);
    mixPath = PathOf(mix);
    sourcePath = PathOf(source);
    CloseAll();
    for (const auto& e : fs::directory_iterator(TempDir()))
      if (IsOverview(e.path())) overviews[e.path().string()] = overview_values::WithoutStamp(Text(e.path().string()));
    ASSERT_EQ(overviews.size(), 3u);
  }

  // Every overview without its stamp: each opening computes it again and
  // would write it.
  void MakeOverviewsStale() {
    for (const auto& [path, values] : overviews) Put(path, values);
  }

  std::string songPath, vipPath, sourcePath, mixPath;
  std::map<std::string, std::string> overviews;
};

// What a copy found: whether it may write the project, the VIP and the VIP's
// source, a second VIP that plays the project, whether a file error was
// told, and whether it said that another copy holds a file.
struct Found {
  char song = '?', vip = '?', source = '?', mix = '?', error = '?', held = '?';
};

// Two copies of the program, each in a process of its own, open one HD
// project and two VIPs at the same moment, round after round, while this
// process asks again and again whether it may write their files (a third
// copy's question). Each time
// exactly one copy writes the project and the first VIP, the other has them
// read-only and says so; a VIP is never writable where one of its sources is
// not (the second plays the project); no file error is told; the overviews
// hold the right values and no temporary is left.
TEST_F(ClaimTest, TwoCopiesOpeningOneProjectAtOnceFindExactlyOneWriter) {
  ASSERT_NO_FATAL_FAILURE(MakeFiles());
  const std::vector<std::string> asked = {songPath, vipPath, sourcePath, mixPath, TempDir() + "SONG.S0",
                                          TempDir() + "SONG.S1"};
  constexpr int kRounds = 40;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    MakeOverviewsStale();
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    int report[2][2], end[2];
    ASSERT_EQ(::pipe(end), 0);
    pid_t copies[2];
    for (int c = 0; c < 2; ++c) {
      ASSERT_EQ(::pipe(report[c]), 0);
      copies[c] = ::fork();
      ASSERT_GE(copies[c], 0);
      if (copies[c] == 0) {
        ::close(go[1]);
        ::close(end[1]);
        char start = 0;
        if (::read(go[0], &start, 1) != 1) ::_exit(2);
        ui->shown.clear();
        ProjektInfo* song = OpenPhysProjektFile(songPath, 0, OPEN_HD, 0);
        ProjektInfo* vip = OpenVIPFile(vipPath, 0);
        ProjektInfo* source = FindProjekt("SRC.HDP", 0x3);
        ProjektInfo* mix = OpenVIPFile(mixPath, 0);
        auto writable = [](ProjektInfo* p) { return !p ? '-' : (p->pi_Flags & PIF_READONLY) ? 'r' : 'w'; };
        Found f;
        f.song = writable(song);
        f.vip = writable(vip);
        f.source = writable(source);
        f.mix = writable(mix);
        f.error = ui->CountText("DOS-Error") ? 'e' : '.';
        f.held = ui->CountText("another running copy") ? 'h' : '.';
        if (::write(report[c][1], &f, sizeof f) != sizeof f) ::_exit(3);
        // Held until every question is asked: nothing runs down here.
        ::read(end[0], &start, 1);
        ::_exit(0);
      }
      ::close(report[c][1]);
    }
    ::close(go[0]);
    ::close(end[0]);
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    ::close(go[1]);
    // The third copy asks while the two open.
    Found found[2];
    int got = 0, questions = 0;
    pollfd waiting[2] = {{report[0][0], POLLIN, 0}, {report[1][0], POLLIN, 0}};
    while (got < 2) {
      for (const std::string& path : asked) {
        MayWriteFileNow(path);
        ++questions;
      }
      if (::poll(waiting, 2, 1) <= 0) continue;
      for (int c = 0; c < 2; ++c)
        if (waiting[c].fd >= 0 && (waiting[c].revents & (POLLIN | POLLHUP))) {
          EXPECT_EQ(::read(report[c][0], &found[c], sizeof(Found)), static_cast<ssize_t>(sizeof(Found)));
          waiting[c].fd = -1;
          ++got;
        }
    }
    ::close(end[1]);
    for (int c = 0; c < 2; ++c) {
      int status = 0;
      EXPECT_EQ(::waitpid(copies[c], &status, 0), copies[c]);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      ::close(report[c][0]);
    }
    auto line = [&](const Found& f) {
      return std::string{f.song, f.vip, f.source, f.mix, f.error, f.held};
    };
    const std::string both = line(found[0]) + " " + line(found[1]);
    EXPECT_EQ((found[0].song == 'w') + (found[1].song == 'w'), 1) << both;
    EXPECT_EQ((found[0].vip == 'w') + (found[1].vip == 'w'), 1) << both;
    EXPECT_LE((found[0].mix == 'w') + (found[1].mix == 'w'), 1) << both;
    for (const Found& f : found) {
      EXPECT_EQ(f.vip, f.source) << "a VIP split from its source: " << both;
      // The second VIP plays the project that one copy opened first: it is
      // never written where the project is not.
      EXPECT_TRUE(f.mix == 'r' || f.song == 'w') << "a VIP split from its source: " << both;
      EXPECT_EQ(f.error, '.') << both;
      EXPECT_EQ(f.held == 'h', f.song == 'r' || f.vip == 'r' || f.mix == 'r') << both;
    }
    EXPECT_GT(questions, 0);
    for (const auto& e : fs::directory_iterator(TempDir()))
      EXPECT_NE(e.path().extension(), ".part") << "left behind: " << e.path();
    for (const auto& [path, values] : overviews)
      EXPECT_TRUE(overview_values::WithoutStamp(Text(path)) == values) << path << " " << both;
    if (HasFailure()) break;
  }
}

// Another running copy holds the VIP's source as this copy opens the VIP,
// and lets go of it just after this copy found it held (as a copy does that
// lost a file of its own VIP): this copy asks for all of the VIP's files
// again and gets them. The VIP and its source are writable here after all,
// held against every other copy, and no box says otherwise.
TEST_F(ClaimTest, AVipWhoseSourceIsLetGoAsItOpensGetsItsSourceAfterAll) {
  ASSERT_NO_FATAL_FAILURE(MakeFiles());
  int letGo[2], told[2];
  ASSERT_EQ(::pipe(letGo), 0);
  ASSERT_EQ(::pipe(told), 0);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    const int held = LockAsAnotherCopy(sourcePath.c_str());
    char c = held >= 0 ? 'h' : 'x';
    if (::write(told[1], &c, 1) != 1 || ::read(letGo[0], &c, 1) != 1) ::_exit(2);
    ::close(held);
    if (::write(told[1], "g", 1) != 1) ::_exit(3);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(told[0], &c, 1), 1);
  ASSERT_EQ(c, 'h');
  std::string found;
  SetHeldFoundHookForTest([&](const std::string& name) {
    if (!found.empty()) return;
    found = name;
    char g = 0;
    if (::write(letGo[1], "g", 1) != 1 || ::read(told[0], &g, 1) != 1) found = "no answer";
  });
  ui->shown.clear();
  ProjektInfo* vip = OpenVIPFile(vipPath, 0);
  SetHeldFoundHookForTest(nullptr);
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  for (int fd : {letGo[0], letGo[1], told[0], told[1]}) ::close(fd);
  EXPECT_EQ(found, sourcePath);
  ASSERT_NE(vip, nullptr);
  ProjektInfo* source = FindProjekt("SRC.HDP", 0x3);
  ASSERT_NE(source, nullptr);
  EXPECT_FALSE(vip->pi_Flags & PIF_READONLY);
  EXPECT_FALSE(source->pi_Flags & PIF_READONLY);
  EXPECT_EQ(ui->CountText("another running copy"), 0);
  for (const std::string& path : {vipPath, sourcePath, TempDir() + "SRC.S0"})
    EXPECT_EQ(MayWriteFileNow(path).answer, WriteAccess::Answer::HeldHere) << path;
  EXPECT_EQ(MayWriteFileNow(sourcePath, source).answer, WriteAccess::Answer::Yes);
}

// Another program saves the project (a new file under its name) after this
// copy has read it, while it computes an overview: this copy's save asks
// before it replaces that file, and Cancel keeps it.
TEST_F(ClaimTest, ASaveByAnotherProgramAfterThisCopyReadTheProjectIsAskedAbout) {
  ASSERT_NO_FATAL_FAILURE(MakeFiles());
  MakeOverviewsStale();
  const std::string theirs = Text(songPath) + std::string(2, '\0');
  FileInstrumentation disk;
  bool saved = false;
  disk.beforeWrite = [&](const FileWriteEvent&) {
    if (saved) return;
    saved = true;
    Put(songPath + ".theirs", theirs);
    fs::rename(songPath + ".theirs", songPath);
  };
  SetFileInstrumentation(&disk);
  ProjektInfo* song = OpenPhysProjektFile(songPath, 0, OPEN_HD, 0);
  SetFileInstrumentation(nullptr);
  ASSERT_NE(song, nullptr);
  ASSERT_TRUE(saved) << "no overview was written while the project opened";
  ASSERT_FALSE(song->pi_Flags & PIF_READONLY);
  song->pi_Changes = 1;
  ui->shown.clear();
  EXPECT_NE(SaveProjekt(song), 1);
  EXPECT_EQ(ui->CountText("has changed on disk"), 1);
  EXPECT_TRUE(Text(songPath) == theirs) << "the other program's save was written over";
}

// The commit note of a killed copy is opened to be finished; before it is
// locked, a live copy's newer note takes its name. The live one is left to
// its writer: none of its renames is made and it stays.
TEST_F(ClaimTest, ANoteReplacedUnderItsReaderIsLeftToItsWriter) {
  const std::string target = TempDir() + "T.HDP";
  const std::string note = ReplaceNotePath(target);
  Put(TempDir() + "dead.new", "dead");
  Put(TempDir() + "live.new", "live");
  Put(target, "old");
  const std::string head = "replacing 1\nnote\t" + note + "\n";
  Put(note, head + "move\t" + TempDir() + "dead.new\t" + target + "\nend\n");
  // The live copy's note, held as its writer holds it.
  const int live = WriteHeldNote(TempDir() + "live.note", head + "move\t" + TempDir() + "live.new\t" + target + "\nend\n");
  ASSERT_GE(live, 0);
  bool replaced = false;
  SetNoteOpenedHookForTest([&](const std::string& path) {
    if (path != note || replaced) return;
    replaced = true;
    fs::rename(TempDir() + "live.note", note);
  });
  EXPECT_FALSE(FinishReplaceNoteOf(target));
  SetNoteOpenedHookForTest(nullptr);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(Text(target), "old");
  EXPECT_TRUE(fs::exists(TempDir() + "live.new"));
  EXPECT_TRUE(fs::exists(note)) << "the live copy's note was removed";
  ::close(live);
  // Once its writer is gone, it is finished.
  EXPECT_TRUE(FinishReplaceNoteOf(target));
  EXPECT_EQ(Text(target), "live");
  EXPECT_FALSE(fs::exists(note));
}

// The folder sync after the commit note's rename fails: the box says that no
// file was replaced, and so it stays at the next opening, which finds no note
// to finish.
TEST_F(ClaimTest, AFailedFolderSyncAfterTheNoteLeavesNoNoteBehind) {
  const std::string target = TempDir() + "T.HDP";
  Put(TempDir() + "T.new", "new");
  Put(target, "old");
  FailFolderSyncsForTest(1);
  EXPECT_EQ(CommitFileMoves({{TempDir() + "T.new", target}}, {target}, {}), 0);
  FailFolderSyncsForTest(0);
  EXPECT_EQ(ui->CountText("No file was replaced"), 1);
  EXPECT_FALSE(fs::exists(ReplaceNotePath(target)));
  EXPECT_FALSE(FinishReplaceNoteOf(target));
  EXPECT_EQ(Text(target), "old");
  for (const auto& e : fs::directory_iterator(TempDir())) EXPECT_NE(e.path().string().back(), '~') << e.path();
}

// A copy of the program in another pid namespace (a container, a sandboxed
// desktop app) is in the middle of a Save Session: its process id means
// nothing here, where no process has that id. A start here leaves its commit
// to it: the file it has not renamed yet stays as it was and its note stays;
// it finishes them itself.
TEST_F(ClaimTest, ACommitOfACopyInAnotherPidNamespaceIsLeftToIt) {
  // An id no process has here, which the other copy gets in its namespace.
  pid_t unused = 0;
  for (pid_t id = 300; id < 30000 && !unused; ++id)
    if (::kill(id, 0) != 0 && errno == ESRCH) unused = id;
  ASSERT_NE(unused, 0);
  const std::string a = TempDir() + "A.TXT", b = TempDir() + "B.TXT";
  Put(a, "old a");
  Put(b, "old b");
  int inCommit[2], finish[2];
  ASSERT_EQ(::pipe(inCommit), 0);
  ASSERT_EQ(::pipe(finish), 0);
  const pid_t outer = ::fork();
  ASSERT_GE(outer, 0);
  if (outer == 0) {
    ::close(inCommit[0]);
    ::close(finish[1]);
    // The namespace's first process is its init: the id of the next one is
    // set from inside it.
    if (::unshare(CLONE_NEWPID) != 0) ::_exit(77);
    const pid_t init = ::fork();
    if (init != 0) {
      int status = 0;
      if (init < 0 || ::waitpid(init, &status, 0) != init) ::_exit(4);
      ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 5);
    }
    {
      std::ofstream last("/proc/sys/kernel/ns_last_pid");
      if (!(last << unused - 1 << std::flush)) ::_exit(77);
    }
    const pid_t copy = ::fork();
    if (copy == 0) {
      SaveBatch batch;
      for (const std::string& target : {a, b}) {
        FileReplacement r;
        HMMIO f = BeginFileReplacement(target, TempNaming::HiddenPart, &r, 0);
        const std::string text = "new " + fs::path(target).stem().string();
        const bool ok = f && mmioWrite(f, text.data(), static_cast<int64_t>(text.size())) == static_cast<int64_t>(text.size());
        batch.Take(&r, ok, [&, target](bool) {
          if (target != a) return;
          const char pid = ::getpid() == unused ? 'y' : 'n';
          [[maybe_unused]] ssize_t w = ::write(inCommit[1], &pid, 1);
          char done = 0;
          [[maybe_unused]] ssize_t r2 = ::read(finish[0], &done, 1);
        });
      }
      ::_exit(batch.Commit() == 1 ? 0 : 3);
    }
    int status = 0;
    if (copy < 0 || ::waitpid(copy, &status, 0) != copy) ::_exit(4);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 5);
  }
  ::close(inCommit[1]);
  ::close(finish[0]);
  char pid = 0;
  const bool started = ::read(inCommit[0], &pid, 1) == 1;
  if (!started) {
    int status = 0;
    ::waitpid(outer, &status, 0);
    ::close(inCommit[0]);
    ::close(finish[1]);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "this machine makes no new pid namespace here (needs root)";
    FAIL() << "the other copy did not commit";
  }
  EXPECT_EQ(pid, 'y') << "the other copy did not get the id no process has here";
  EXPECT_EQ(Text(a), "new A");
  FinishSaveCommits();
  EXPECT_EQ(Text(b), "old b") << "the other copy's commit was finished under it";
  EXPECT_EQ(fs::is_empty(SaveCommitFolder()), false);
  ::close(finish[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(outer, &status, 0), outer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ::close(inCommit[0]);
  EXPECT_EQ(Text(b), "new B");
  EXPECT_TRUE(fs::is_empty(SaveCommitFolder()));
}

}  // namespace
