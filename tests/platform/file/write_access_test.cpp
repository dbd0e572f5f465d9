// Whether this process may write a file now: one answer from the locks that
// this process and other running programs hold, with the file known by its
// identity under any of its names, and the file layer's roads that create,
// truncate, replace, rename over or delete a file refusing a held one.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/file/file_lock.h"
#include "tests/platform/file/file_test_support.h"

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
      const int fd = ::open(path.c_str(), O_RDONLY);
      const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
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
      EXPECT_EQ(a.holderPid, holder.pid());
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

}  // namespace
