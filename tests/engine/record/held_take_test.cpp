// A take being recorded belongs to the copy of the program recording it: a
// second copy opening it meanwhile opens it read-only with the box about the
// other copy, never takes it for a take a crash cut short, and changes none
// of its bytes. Real processes: a child records and waits to be killed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "model/projfile/session.h"
#include "platform/file/file_lock.h"
#include "tests/engine/record/record_fixture.h"

namespace {

namespace fs = std::filesystem;

// The take's sample, overview and project files and its marks: the
// recorder writes its overview as it goes, and a rewrite from the second copy
// would take the name from under it.
std::map<std::string, std::string> FilesOf(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    out[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return out;
}

TEST_F(RecordTest, ATakeBeingRecordedOpensReadOnlyInAnotherCopyAndStaysAsItIs) {
  const struct {
    const char* name;
    bool wave;
    const char* sampleFile;
  } forms[] = {{"as a wave", true, "TAKE1.WAV"}, {"as project files", false, "TAKE1.S0"}};
  for (const auto& f : forms) {
    SCOPED_TRACE(f.name);
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    int ready[2], hold[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(hold), 0);
    const pid_t recorder = ::fork();
    ASSERT_GE(recorder, 0);
    // A failed check below returns early: the recorder, waiting on `hold`
    // forever, must not outlive the test and keep its output open.
    struct Reaped {
      pid_t pid;
      int fds[4];
      ~Reaped() {
        if (pid > 0) {
          ::kill(pid, SIGKILL);
          int status = 0;
          ::waitpid(pid, &status, 0);
        }
        for (int fd : fds) ::close(fd);
      }
    } reaped{recorder, {ready[0], ready[1], hold[0], hold[1]}};
    if (recorder == 0) {
      RecordName = "TAKE1.HDP";
      SingleRecordSetup s;
      s.rate = 44100;
      s.mode = 0;
      s.storage = 0;
      s.waveFormat = f.wave;
      s.callback = FrameMsgWindow;
      char said = StartSingleRecording(s) == 1 ? 'y' : 'n';
      AdvanceSimulatedClockMs(600);
      // Every buffer so far reached the disk, none is being written.
      [[maybe_unused]] const ssize_t w = ::write(ready[1], &said, 1);
      char never = 0;
      [[maybe_unused]] const ssize_t r = ::read(hold[0], &never, 1);
      ::_exit(0);
    }
    char said = 0;
    ASSERT_EQ(::read(ready[0], &said, 1), 1);
    EXPECT_EQ(said, 'y');
    const auto recorded = FilesOf(dir);
    ASSERT_TRUE(recorded.count("TAKE1.HDP") && recorded.count(f.sampleFile));
    ASSERT_GT(recorded.at(f.sampleFile).size(), 20000u) << "the take has grown";

    // Held, its project file too: a second copy's save over either asks this.
    EXPECT_TRUE(FileLockedElsewhere((dir / "TAKE1.HDP").string()));
    EXPECT_TRUE(FileLockedElsewhere((dir / f.sampleFile).string()));

    const std::string opened[] = {(dir / "TAKE1.HDP").string(), (dir / f.sampleFile).string()};
    for (const std::string& path : opened) {
      if (!f.wave && path != opened[0]) continue;  // an S0 file is no document of its own
      SCOPED_TRACE(path);
      ui->shown.clear();
      ProjektInfo* p = OpenProjektByName(path, 0, 1);
      ASSERT_NE(p, nullptr);
      EXPECT_TRUE(p->pi_Flags & PIF_READONLY);
      EXPECT_EQ(ui->CountText("did not finish"), 0);
      EXPECT_EQ(ui->CountText("open for writing in another running copy"), 1);
      DeleteProjekt(p);
      const auto now = FilesOf(dir);
      for (const auto& [name, bytes] : now)
        EXPECT_TRUE(recorded.count(name) && recorded.at(name) == bytes) << name << " changed by the second copy";
      EXPECT_EQ(now.size(), recorded.size());
    }
  }
}

}  // namespace
