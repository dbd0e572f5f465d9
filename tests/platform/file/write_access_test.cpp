// Whether this process may write a file now: one answer from the locks that
// this process and other running programs hold, with the file known by its
// identity under any of its names, and the file layer's roads that create,
// truncate, replace, rename over or delete a file refusing a held one.
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/file/file_lock.h"
#include "platform/sys/writer_tag.h"
#include "tests/platform/file/file_test_support.h"
#include "tests/support/copy_lock.h"

namespace {

class WriteAccessTest : public FileLayerTest {
 protected:
  void SetUp() override {
    FileLayerTest::SetUp();
    Make("song.wav", "the first copy's audio");
    ASSERT_EQ(::link(Path("song.wav").c_str(), Path("hard.wav").c_str()), 0);
    ASSERT_EQ(::symlink(Path("song.wav").c_str(), Path("soft.wav").c_str()), 0);
  }
  // The file under each of its names.
  std::vector<std::string> Names() const { return {Path("song.wav"), Path("hard.wav"), Path("soft.wav")}; }
};

// Another program holding the file, as another running copy of this program
// does: a child process that takes the lock and keeps it until it is told.
class OtherHolder {
 public:
  explicit OtherHolder(const std::string& path) {
    int ready[2], quit[2];
    if (::pipe(ready) != 0 || ::pipe(quit) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // Its own end of the quit pipe closed, so that the parent's close ends the read.
      ::close(quit[1]);
      ::close(ready[0]);
      const char ok = LockAsAnotherCopy(path.c_str()) >= 0 ? 1 : 0;
      (void)!::write(ready[1], &ok, 1);
      char c;
      (void)!::read(quit[0], &c, 1);
      _exit(0);
    }
    ::close(ready[1]);
    ::close(quit[0]);
    quit_ = quit[1];
    char ok = 0;
    held_ = ::read(ready[0], &ok, 1) == 1 && ok == 1;
    ::close(ready[0]);
  }
  ~OtherHolder() { End(); }
  void End() {
    if (pid_ <= 0) return;
    ::close(quit_);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  bool held() const { return held_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int quit_ = -1;
  bool held_ = false;
};

TEST_F(WriteAccessTest, ThisProcessesLockAnswersForEveryNameOfTheFileAndLetsOnlyItsOwnerWrite) {
  int owner = 0, other = 0;
  for (const std::string& name : Names()) EXPECT_TRUE(MayWriteFileNow(name)) << name;
  FileLock lock;
  ASSERT_EQ(lock.Take(Path("song.wav"), &owner), FileLock::Result::Taken);
  for (const std::string& name : Names()) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(MayWriteFileNow(name, &owner));
    for (const void* asker : {static_cast<const void*>(&other), static_cast<const void*>(nullptr)}) {
      const WriteAccess a = MayWriteFileNow(name, asker);
      EXPECT_EQ(a.answer, WriteAccess::Answer::HeldHere);
      EXPECT_EQ(a.holderHere, &owner);
    }
    // A second lock under another name is the same file: nothing is taken.
    FileLock second;
    EXPECT_EQ(second.Take(name, &other), FileLock::Result::HeldHere);
    EXPECT_FALSE(second.Held());
  }
  lock.Release();
  for (const std::string& name : Names()) EXPECT_TRUE(MayWriteFileNow(name, &other)) << name;
  ASSERT_EQ(::chmod(Path("song.wav").c_str(), 0444), 0);
  EXPECT_EQ(MayWriteFileNow(Path("hard.wav")).answer, WriteAccess::Answer::ReadOnly);
  EXPECT_TRUE(MayWriteFileNow(Path("missing.wav")));
}

// Every road of the file layer that would create over, replace, rename over
// or delete the file refuses while another process holds it, under any of
// its names, with one box that names the file and the process; the file
// keeps its bytes. Once that process is gone, each road works.
TEST_F(WriteAccessTest, AFileAnotherProcessHoldsIsNotCreatedOverReplacedRenamedOverOrDeleted) {
  const std::string before = Contents("song.wav");
  OtherHolder holder(Path("song.wav"));
  ASSERT_TRUE(holder.held());
  const std::string process = "process " + std::to_string(holder.pid());
  Make("new.wav", "an export");
  const struct {
    const char* road;
    std::function<bool(const std::string&)> write;  // true when it wrote
  } roads[] = {
      {"create", [](const std::string& p) {
         std::string name = p;
         HMMIO h = MyOpenFile(name, MMIO_CREATE | MMIO_READWRITE, 1);
         if (h) Close(h);
         return h != nullptr;
       }},
      {"replace question", [](const std::string& p) { return MayReplaceFile(p); }},
      {"replacement", [](const std::string& p) {
         FileReplacement r;
         HMMIO h = BeginFileReplacement(p, TempNaming::HiddenPart, &r, 1);
         if (!h) return false;
         mmioWrite(h, "x", 1);
         return EndFileReplacement(&r, true) != 0;
       }},
      {"rename over", [this](const std::string& p) { return ReplaceFile(Path("new.wav"), p) != 0; }},
      {"delete", [](const std::string& p) { return RemoveFileExact(p, 1) != 0; }},
  };
  for (const std::string& name : Names()) {
    for (const auto& road : roads) {
      // Removing a symbolic link leaves the file it names.
      if (road.road == std::string("delete") && name == Path("soft.wav")) continue;
      SCOPED_TRACE(name + ": " + road.road);
      const WriteAccess a = MayWriteFileNow(name);
      EXPECT_EQ(a.answer, WriteAccess::Answer::HeldElsewhere);
      EXPECT_EQ(a.HolderPid(), holder.pid());
      ui->shown.clear();
      EXPECT_FALSE(road.write(name));
      ASSERT_EQ(ui->shown.size(), 1u);
      EXPECT_NE(ui->shown[0].text.find(name), std::string::npos) << ui->shown[0].text;
      EXPECT_NE(ui->shown[0].text.find(process), std::string::npos) << ui->shown[0].text;
      EXPECT_EQ(Contents("song.wav"), before);
      EXPECT_TRUE(Has("new.wav"));
    }
  }
  holder.End();
  ui->shown.clear();
  ui->Answer(UiAnswer::Button1);
  EXPECT_TRUE(MayReplaceFile(Path("hard.wav")));
  EXPECT_TRUE(roads[0].write(Path("hard.wav")));
  EXPECT_EQ(Contents("song.wav"), "");
  EXPECT_TRUE(roads[4].write(Path("soft.wav")));
  EXPECT_FALSE(Has("soft.wav"));
}

// A file that a project of this process holds is not offered for
// replacement by another road, except to that project's own save.
TEST_F(WriteAccessTest, AFileAProjectHereHoldsIsReplacedOnlyAsItsOwn) {
  int projekt = 0;
  FileLock lock;
  ASSERT_EQ(lock.Take(Path("song.wav"), &projekt), FileLock::Result::Taken);
  ui->shown.clear();
  EXPECT_FALSE(MayReplaceFile(Path("soft.wav")));
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_NE(ui->shown[0].text.find("as a project in this program"), std::string::npos) << ui->shown[0].text;
  ui->shown.clear();
  EXPECT_TRUE(MayReplaceFile(Path("song.wav"), Path("hard.wav")));
  EXPECT_TRUE(ui->shown.empty());
}

// A child process that runs body and gives its exit status (0..255), or -1
// when it did not end normally.
int InChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A copy that only asks never keeps another from taking the file: the
// question looks at the locks and takes none. Counted, not timed: a child
// asks without pause while this process takes and lets go of the file again
// and again; every take must succeed (a question that took a lock of its own,
// even a shared one, made some of them fail).
TEST_F(WriteAccessTest, AskingFromAnotherProcessNeverMakesATakeFail) {
  int toChild[2];
  ASSERT_EQ(::pipe(toChild), 0);
  const std::string path = Path("song.wav");
  const pid_t asker = fork();
  if (asker == 0) {
    ::close(toChild[1]);
    ::fcntl(toChild[0], F_SETFL, O_NONBLOCK);
    char c;
    while (::read(toChild[0], &c, 1) < 0) (void)MayWriteFileNow(path);
    _exit(0);
  }
  ::close(toChild[0]);
  int failed = 0;
  for (int round = 0; round < 3000; ++round) {
    FileLock lock;
    if (lock.Take(path) != FileLock::Result::Taken) ++failed;
  }
  (void)!::write(toChild[1], "x", 1);
  ::close(toChild[1]);
  waitpid(asker, nullptr, 0);
  EXPECT_EQ(failed, 0);
}

// The answer is held over the act: while another process's hold lives, this
// one can neither take the file nor create it anew; a file two writers make
// at once is the first one's, whole, and the other hears that it is held.
// (The other process is a child that acts and then waits to be told to end:
// a forked child shares the parent's descriptions and so its locks.)
TEST_F(WriteAccessTest, AHoldKeepsTheAnswerUntilTheActIsDoneAndANewFileHasOneMaker) {
  const std::string path = Path("song.wav");
  const std::string fresh = Path("fresh.wav");
  for (const bool makeNew : {false, true}) {
    SCOPED_TRACE(makeNew ? "two makers of a new file" : "a hold over an act");
    int ready[2], quit[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(quit), 0);
    const pid_t other = fork();
    if (other == 0) {
      ::close(ready[0]);
      ::close(quit[1]);
      FileLock made;
      const FileWriteHold hold = HoldFileForWrite(path);
      const bool ok = makeNew ? made.TakeNew(fresh) == FileLock::Result::Taken && made.Created() &&
                                    ::write(made.Fd(), "ours", 4) == 4
                              : static_cast<bool>(hold);
      const char c = ok ? 1 : 0;
      (void)!::write(ready[1], &c, 1);
      char end;
      (void)!::read(quit[0], &end, 1);
      _exit(0);
    }
    ::close(ready[1]);
    ::close(quit[0]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 1);
    if (makeNew) {
      FileLock theirs;
      EXPECT_EQ(theirs.TakeNew(fresh), FileLock::Result::HeldElsewhere);
      EXPECT_FALSE(theirs.Created());
    }
    const std::string target = makeNew ? fresh : path;
    EXPECT_EQ(MayWriteFileNow(target).answer, WriteAccess::Answer::HeldElsewhere);
    FileLock lock;
    EXPECT_EQ(lock.Take(target), FileLock::Result::HeldElsewhere);
    std::string name = target;
    HMMIO h = MyOpenFile(name, MMIO_CREATE | MMIO_READWRITE, 0);
    EXPECT_EQ(h, nullptr);
    if (h) Close(h);
    EXPECT_EQ(Contents(makeNew ? "fresh.wav" : "song.wav"), makeNew ? "ours" : "the first copy's audio");
    ::close(quit[1]);
    ::close(ready[0]);
    waitpid(other, nullptr, 0);
    EXPECT_EQ(lock.Take(target), FileLock::Result::Taken);
  }
  FileLock again;
  EXPECT_EQ(again.TakeNew(path), FileLock::Result::Taken);
  EXPECT_FALSE(again.Created());
  EXPECT_EQ(Contents("song.wav"), "the first copy's audio");
}

// Two copies replacing one file write temporaries of their own names, so
// neither removes or renames the other's half-written one; a leftover is
// removed only when no running copy holds it.
TEST_F(WriteAccessTest, TwoCopiesSavingOneFileKeepTheirOwnTemporaries) {
  const std::string target = Path("song.vip");
  Make("song.vip", "old");
  for (TempNaming naming : {TempNaming::Suffix, TempNaming::HiddenPart}) {
    SCOPED_TRACE(naming == TempNaming::Suffix ? "suffix" : "hidden part");
    FileReplacement mine;
    HMMIO h = BeginFileReplacement(target, naming, &mine, 1);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(IsReplacementTemp(GetPathFileName(mine.temp)));
    EXPECT_NE(mine.temp.find(WriterTag()), std::string::npos);
    ASSERT_EQ(mmioWrite(h, "mine", 4), 4);
    // Another copy saves the same file meanwhile, from start to end, and
    // its start-up clean-up runs over the folder.
    EXPECT_EQ(InChild([&] {
                FileReplacement theirs;
                HMMIO t = BeginFileReplacement(target, naming, &theirs, 0);
                if (!t || theirs.temp == mine.temp) return 1;
                mmioWrite(t, "theirs", 6);
                if (EndFileReplacement(&theirs, true) != 1) return 2;
                return RemoveIfUnheld(mine.temp) ? 3 : 0;
              }),
              0);
    EXPECT_EQ(Contents("song.vip"), "theirs");
    ASSERT_EQ(EndFileReplacement(&mine, true), 1);
    EXPECT_EQ(Contents("song.vip"), "mine");
  }
  // A killed copy's temporary: nobody holds it, so it goes.
  Make("song.vip.0123456789abcdef.saving~", "left by a killed save");
  EXPECT_TRUE(RemoveIfUnheld(Path("song.vip.0123456789abcdef.saving~")));
  EXPECT_FALSE(Has("song.vip.0123456789abcdef.saving~"));
  // Only a temporary's shape is taken for one, and each names its target.
  for (const auto& [name, target] : std::vector<std::pair<std::string, std::string>>{
           {"a.vip.saving~", "a.vip"}, {"a.vip.0123456789abcdef-3.saving~", "a.vip"}, {".a.WAV.part", "a.WAV"},
           {".a.WAV.0123456789abcdef-12.part", "a.WAV"}, {"a.part", ""}, {"a.vip", ""}, {".part", ""}}) {
    EXPECT_EQ(ReplacementTempTarget(name), target) << name;
    EXPECT_EQ(IsReplacementTemp(name), !target.empty()) << name;
  }
}

// A file system without locks (a network home whose lock service is not
// running answers every lock with ENOLCK): the kernel's answer is given to
// this process's lock calls alone, in a child, by a seccomp filter. The
// program works on there, and says once per file system that two copies
// are not kept apart.
bool LocksAnswerNoLocks() {
  struct sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fcntl, 0, 5),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[1])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_OFD_SETLK, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_OFD_SETLKW, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_OFD_GETLK, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOLCK),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program = {static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST_F(WriteAccessTest, AFileSystemWithoutLocksIsNamedOnceAndItsFilesStillSave) {
  Make("other.wav", "another file in the same folder");
  const int status = InChild([&] {
    if (!LocksAnswerNoLocks()) return 10;
    FileLock first, second;
    if (first.Take(Path("song.wav")) != FileLock::Result::NotPossible) return 1;
    if (second.Take(Path("other.wav")) != FileLock::Result::NotPossible) return 2;
    if (ui->shown.size() != 1) return 3;
    const std::string& text = ui->shown[0].text;
    if (text.find(dir) == std::string::npos || text.find("cannot be locked") == std::string::npos) return 4;
    // Nothing holds the file, so this copy may write it.
    if (MayWriteFileNow(Path("song.wav")).answer != WriteAccess::Answer::Yes) return 5;
    FileReplacement save;
    HMMIO h = BeginFileReplacement(Path("song.wav"), TempNaming::Suffix, &save, 0);
    if (!h || mmioWrite(h, "saved", 5) != 5 || EndFileReplacement(&save, true) != 1) return 6;
    return ui->shown.size() == 1 ? 0 : 7;
  });
  if (status == 10) GTEST_SKIP() << "this kernel lets no process filter its own system calls (seccomp)";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Contents("song.wav"), "saved");
}

}  // namespace
