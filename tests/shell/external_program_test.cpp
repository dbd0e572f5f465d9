// Handing an HD wave project to an outside program: the refusals, Cancel,
// what stays on disk, the one argument the program gets whatever the path
// holds, the start failures and their messages, and that no ended program
// stays behind as a zombie.
#include "shell/external_program.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "model/base/samplebase.h"
#include "model/project/projekt.h"
#include "model/projfile/projfile.h"
#include "model/projfile/session.h"
#include "model/store/sample.h"
#include "shell/install.h"
#include "shell/recent_files.h"
#include "shell/services/external_program.h"
#include "tests/model/soundproject_tools.h"
#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"

namespace fs = std::filesystem;

namespace {

// Answers the program dialog with a prepared path, or with Cancel while answer is empty, and keeps
// each path it was opened with. An empty shownWith proves that the dialog never came up.
struct ScriptedDialog final : ShellExternalProgramDialog {
  std::optional<std::string> answer;
  std::vector<std::string> shownWith;
  std::optional<std::string> RunExternalProgramDialog(const std::string& path) override {
    shownWith.push_back(path);
    return answer;
  }
};

// A file that cannot be opened gives an empty string, which Zombies relies on for /proc entries
// that have no stat file or vanish while it looks.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Children of this process that ended and were not reaped.
int Zombies() {
  int n = 0;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string stat = ReadAll(e.path() / "stat");
    // The program name stands in parentheses and may hold spaces or a ')' itself, so the fields
    // are counted from the last one. Two characters further on come the state and the parent's id.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    if (ppid == getpid() && state == 'Z') n++;
  }
  return n;
}

bool WaitFor(const fs::path& path) {
  // Waits at most 500 times 10 ms, five seconds in all, and goes on as soon as the file is there.
  for (int i = 0; i < 500 && !fs::exists(path); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return fs::exists(path);
}

class ExternalProgramTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    InstallShell();
    Service<ShellExternalProgramDialog>::Install(&dialog);
    // The process id in the name keeps test runs that go on side by side out of each other's
    // folder.
    dir = fs::temp_directory_path() / ("tess_extern_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // The dialog is a member of this fixture, so the service must not keep pointing at it.
    Service<ShellExternalProgramDialog>::Install(nullptr);
    DeleteAllProjekts();
    CoreTest::TearDown();
    fs::remove_all(dir);
  }
  ProjektInfo* MakeWave(const std::string& name, int tracks = 1, uint32_t mode = MEM_HD | MEM_WAVE) {
    ProjektInfo* p = ProjektBuilder(name).Tracks(tracks).Length(4000).Storage(mode).Folder(dir.string() + "/").Make();
    // Only HD projects are filled and saved, so their files are on disk before the test starts.
    // The samples of the last one stay in values for comparison with the wave.
    if (p && (mode & MEM_HD)) {
      values = soundfile_test::FillTrack(GetTrack(p, 0), 440);
      EXPECT_EQ(SaveProjekt(p), 1);
    }
    return p;
  }
  // A script that writes its argument count and arguments, one a line.
  std::string Script() {
    // The blank in the script's own name shows that the program path, too, is taken whole.
    const fs::path script = dir / "record args.sh";
    // The output is written to args.part and then renamed, so args.txt appears only when complete
    // and WaitFor cannot catch it half written.
    std::ofstream(script) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \""
                          << (dir / "args.part").string() << "\"\nmv \"" << (dir / "args.part").string()
                          << "\" \"" << (dir / "args.txt").string() << "\"\n";
    fs::permissions(script, fs::perms::owner_all);
    return script.string();
  }
  ScriptedDialog dialog;
  fs::path dir;
  std::vector<int32_t> values;
};

TEST_F(ExternalProgramTest, OnlyAnHdWaveProjectOfOneTrackIsSent) {
  ProjektInfo* ram = MakeWave("R.RAP", 1, MEM_RAM);
  ProjektInfo* vip = ProjektBuilder("V.VIP").Vip(0).Storage(0).Length(10).Folder(dir.string() + "/").Make();
  ProjektInfo* plain = MakeWave("PLAIN.HDP", 1, MEM_HD);
  ProjektInfo* two = MakeWave("TWO.HDP", 2);
  // Each project misses a different condition: ram is not on HD, vip is virtual, plain lacks
  // MEM_WAVE and two has a second track.
  for (ProjektInfo* p : {ram, vip, plain, two}) {
    ASSERT_NE(p, nullptr);
    ui->shown.clear();
    std::string path = "/bin/true";
    EXPECT_EQ(SendToExternalProgram(p, path), 0);
    EXPECT_EQ(ui->Ids(), std::vector<int>{175});
  }
  // The refusal comes before the dialog, so the user is not asked for a program that could not be
  // used.
  EXPECT_TRUE(dialog.shownWith.empty());
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, 3);  // the VIP is listed apart
}

TEST_F(ExternalProgramTest, CancelKeepsTheProjectItsFilesAndTheSetting) {
  ProjektInfo* p = MakeWave("KEEP.HDP");
  std::string setting = "/usr/bin/editor";
  dialog.answer = std::nullopt;
  EXPECT_EQ(SendToExternalProgram(p, setting), 0);
  // The path is passed by reference and is written back only after the dialog is confirmed.
  EXPECT_EQ(setting, "/usr/bin/editor");
  EXPECT_EQ(dialog.shownWith, std::vector<std::string>{"/usr/bin/editor"});
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, 1);
  EXPECT_TRUE(fs::exists(dir / "KEEP.HDP"));
  EXPECT_TRUE(fs::exists(dir / "KEEP.H0"));
}

TEST_F(ExternalProgramTest, TheProgramGetsTheWavePathAsItsOneArgumentAndOnlyTheWaveStays) {
  // A shell would split this name at the blank and run touch; handed over as a plain argument it
  // arrives unchanged.
  const std::string hostile = "a b'\";$(touch x)";
  const std::string script = Script();
  for (const std::string& base : {std::string("TAKE"), hostile}) {
    SCOPED_TRACE(base);
    // The list from the round before has to go, or WaitFor would return at once with the old one.
    fs::remove(dir / "args.txt");
    ProjektInfo* p = MakeWave(base + ".HDP");
    ASSERT_NE(p, nullptr);
    std::string setting;
    dialog.answer = script;
    ASSERT_EQ(SendToExternalProgram(p, setting), 1);
    EXPECT_EQ(setting, script);
    const std::string wave = (dir / (base + ".WAV")).string();
    ASSERT_TRUE(WaitFor(dir / "args.txt"));
    // The leading 1 is the script's argument count, so a path with blanks still arrived as one
    // argument.
    EXPECT_EQ(ReadAll(dir / "args.txt"), "1\n" + wave + "\n");
    // The file x would appear in one of these two places if a shell had read the name.
    EXPECT_FALSE(fs::exists(dir / "x"));
    EXPECT_FALSE(fs::exists("x"));
    EXPECT_EQ(TheSampleBase->sb_Projekts.count, 0);
    EXPECT_FALSE(fs::exists(dir / (base + ".HDP")));
    EXPECT_FALSE(fs::exists(dir / (base + ".H0")));
    EXPECT_FALSE(fs::exists(dir / (base + ".H1")));
    EXPECT_TRUE(ui->shown.empty());
    // The wave is whole: it opens again with every sample.
    ProjektInfo* back = OpenProjektByName(wave, 0, 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(soundfile_test::TrackValues(GetTrack(back, 0)), values);
    // The reopened project is closed, so that the next round's count of 0 projects holds.
    DeleteAllProjekts();
  }
  // Gives the last script time to end before its process is looked for.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Zombies(), 0);
}

TEST_F(ExternalProgramTest, StartFailuresNameTheirCause) {
  // Executable by its permissions, but with neither a #! line nor a binary format, so the system
  // cannot start it.
  const fs::path text = dir / "notes";
  std::ofstream(text) << "echo this is no program\n";
  fs::permissions(text, fs::perms::owner_all);
  // A plain file in the place of a folder makes the path itself wrong, which is told apart from a
  // missing program: code 3 instead of 2.
  const fs::path file = dir / "file";
  std::ofstream(file) << "x";
  struct Row {
    std::string program;
    int code;
    int id;
  };
  const std::vector<Row> rows = {
      {(dir / "missing").string(), 2, 151},
      {"tess-no-such-program-anywhere", 2, 151},
      {(file / "below").string(), 3, 152},
      {text.string(), 14, 160},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    ui->shown.clear();
    const int result = StartExternalProgram(row.program, "arg");
    EXPECT_EQ(result, row.code);
    ShowWinExecError(result);
    EXPECT_EQ(ui->Ids(), std::vector<int>{row.id});
  }
  // As with WinExec, a result above 31 means that the program was started, so the message function
  // stays silent for 33.
  EXPECT_EQ(StartExternalProgram("true", "arg"), 33);
  ui->shown.clear();
  EXPECT_EQ(ShowWinExecError(33), 0);
  EXPECT_TRUE(ui->shown.empty());
  EXPECT_EQ(AcceptsRegion("/usr/bin/anything"), 0);
}

}  // namespace
