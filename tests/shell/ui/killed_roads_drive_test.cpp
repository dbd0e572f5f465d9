// Roads that make new files, as the next start meets them after a kill: the
// program itself (this test binary started again on its child test, in the
// same home) takes Edit > Convert Bitresolution, File > Save complete VIP or
// a play with Mix to File on, and dies right before one of the road's file
// writes, spread over all of them. The program started again leaves no
// temporary, and every file the road made that is still there opens: no
// channel file without its project file, no torn wave under a final name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/playunit.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/viptypes.h"
#include "model/store/sample.h"
#include "platform/audio/null_device.h"
#include "platform/file/file.h"
#include "platform/msg/msg.h"
#include "shell/app.h"
#include "shell/save_complete_vip.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"
#include "tests/support/kill_steps.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kRoadVariable = "TESS_KILLED_ROAD";
constexpr const char* kStepVariable = "TESS_KILLED_ROAD_STEP";
constexpr const char* kCountVariable = "TESS_KILLED_ROAD_COUNT";
constexpr const char* kHomeVariable = "TESS_KILLED_ROAD_HOME";
constexpr int kTo24Bit = 33263;
constexpr int kPlayOnce = 102;
constexpr int32_t kFrames = 30000;

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files of the folder and of its folders, with their bytes.
std::map<std::string, std::string> FilesIn(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = Bytes(e.path());
  return files;
}

// The folder as files lists it, its folders kept.
void PutBack(const std::string& dir, const std::map<std::string, std::string>& files) {
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && !files.count(fs::relative(e.path(), dir).string())) fs::remove(e.path());
  for (const auto& [name, bytes] : files) std::ofstream(dir + name, std::ios::binary) << bytes;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A VIP with one object per source over its first kFrames frames.
ProjektInfo* VipOf(const std::vector<ProjektInfo*>& sources) {
  ProjektInfo* vip = CreateNewVIP(4, static_cast<int>(sources.size()));
  if (!vip) return nullptr;
  for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t)) t->si_TrackFlags &= ~TRK_RECORD;
  for (size_t k = 0; k < sources.size(); ++k) {
    PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
    o->ple_Projekt = sources[k];
    o->ple_Sample = LockSample(GetTrack(sources[k], 0));
    o->ple_StartSample = 0;
    o->ple_Position = 0;
    o->ple_EndSample = o->ple_EndPosition = kFrames;
    InsertObjectSorted(o, GetTrack(vip, static_cast<int>(k)));
  }
  vip->pi_Size = kFrames;
  vip->pi_MixHeadroom = 0;
  return vip;
}

// The child: the program started in the parent's home takes the road, killed
// right before its step-th write, or (step 0) writing the count of the
// road's writes into the file the parent named.
TEST(KilledRoadChild, DISABLED_TakesTheRoad) {
  const char* stepText = std::getenv(kStepVariable);
  const char* homeDir = std::getenv(kHomeVariable);
  const char* roadText = std::getenv(kRoadVariable);
  if (!stepText || !homeDir || !roadText) GTEST_SKIP() << "started by KilledRoadDriveTest only";
  const int step = std::atoi(stepText);
  const std::string road = roadText;
  const fs::path home = homeDir;
  ::setenv("HOME", (home / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
  const std::string work = (home / "work").string() + "/";
  User user;
  user.failOnUnexpected = false;
  user.acceptOpenButton = true;
  StartProgramRun();
  NullAudioConfig audio;
  audio.captureDirectory = (home / "capture").string();
  SetNullAudioConfig(audio);
  UseSimulatedClock(true);
  auto app = std::make_unique<CTev4App>();
  if (!app->InitInstance({"-e"})) ::_exit(3);
  CMainFrame* frame = app->Frame();
  const auto activate = [&](ProjektInfo* p) {
    frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
    QApplication::processEvents();
    CurrentProjekt = p;
  };
  ProjektInfo* song = OpenDocumentFile(work + "song.HDP");
  if (!song || (song->pi_Flags & PIF_READONLY)) ::_exit(4);
  ProjektInfo* vip = nullptr;
  if (road == "vip") {
    ProjektInfo* live = OpenDocumentFile(work + "live.wav");
    vip = live ? VipOf({song, live}) : nullptr;
    if (!vip) ::_exit(4);
    vip->pi_Name = "SET.VIP";
    vip->pi_Directory = work;
  } else if (road == "mix") {
    TheSettings.PlayDevice = 0;
    TheSettings.BufferNumber = 4;
    TheSettings.StudioBuffer = 1000;
    TheSettings.OutputDirectoryName = work;
    TheSettings.OutputProjectName = "Mix.hdp";
    vip = VipOf({song});
    if (!vip) ::_exit(4);
    vip->pi_Flags |= PIF_MIXTOFILE;
    vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 0;
  }
  activate(vip ? vip : song);

  static std::atomic<int> steps{0};
  FileInstrumentation killer;
  killer.beforeWrite = [step](const FileWriteEvent&) {
    if (++steps == step) ::kill(::getpid(), SIGKILL);
  };
  SetFileInstrumentation(&killer);
  bool took = false;
  if (road == "convert") {
    took = frame->ExecuteCommand(kTo24Bit);
    QApplication::processEvents();
  } else if (road == "vip") {
    took = SaveVIPToDirectory(vip, work + "set/") == 1;
  } else if (road == "mix") {
    took = frame->ExecuteCommand(kPlayOnce);
    for (int ms = 0; ms < 10000 && IsPlaying; ms += 10) {
      AdvanceSimulatedClockMs(10);
      QApplication::processEvents();
    }
  }
  SetFileInstrumentation(nullptr);
  if (const char* count = std::getenv(kCountVariable)) std::ofstream(count) << steps.load();
  ::_exit(!took ? 5 : step == 0 ? 0 : 6);
}

class KilledRoadDriveTest : public RestartedProgramTest {
 protected:
  KilledRoadDriveTest() : RestartedProgramTest("killed_road") {}

  // An HD project song.HDP (a wave imported by a start of its own) and a
  // wave live.wav.
  void MakeFiles() {
    const auto frame = [](int32_t i) {
      return std::pair{static_cast<int16_t>(i % 3000 - 1500), static_cast<int16_t>(1000 - i % 2000)};
    };
    const std::string wave = WriteStereoWave16(home->Work() + "song.wav", kFrames, frame);
    ASSERT_FALSE(wave.empty());
    ASSERT_NO_FATAL_FAILURE(Start());
    user.names = {wave, home->Work() + "song.HDP"};
    user.presses = {"HD-Project"};
    RunMenuCommand(*app->Frame(), {"File", "Import Sample..."});
    Quit();
    fs::remove(wave);
    ASSERT_TRUE(fs::exists(home->Work() + "song.HDP")) << "no HD project was made: " << ::testing::PrintToString(user.messages) << ::testing::PrintToString(user.questions);
    ASSERT_FALSE(WriteStereoWave16(home->Work() + "live.wav", kFrames, frame).empty());
    fs::create_directories(home->Work() + "set");
  }

  // The child started on the road and the step: its exit status.
  int RunChild(const std::string& road, int step, const std::string& countFile = {}) {
    std::vector<std::pair<const char*, std::string>> variables = {
        {kRoadVariable, road}, {kStepVariable, std::to_string(step)}, {kHomeVariable, home->Dir().string()}};
    if (!countFile.empty()) variables.emplace_back(kCountVariable, countFile);
    return RunChildTest("KilledRoadChild.DISABLED_TakesTheRoad", variables);
  }

  int CountSteps(const std::string& road) {
    const std::string countFile = home->Dir().string() + "/steps";
    const int counted = RunChild(road, 0, countFile);
    EXPECT_TRUE(WIFEXITED(counted) && WEXITSTATUS(counted) == 0) << "status " << counted;
    int total = 0;
    std::ifstream(countFile) >> total;
    return total;
  }

  // After a start: no temporary anywhere in the work folder, and each file
  // the road made or changed opens, or belongs to a project file or wave
  // of its name that does.
  void ExpectNothingBroken(const std::map<std::string, std::string>& before) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::map<std::string, std::string> now = FilesIn(home->Work());
    std::vector<std::string> opened;
    for (const auto& [name, bytes] : now) {
      const fs::path path = home->Work() + name;
      EXPECT_FALSE(IsReplacementTemp(path.filename().string())) << "a temporary: " << name;
      auto was = before.find(name);
      if (was != before.end() && was->second == bytes) continue;
      const std::string ext = Upper(path.extension().string());
      if (ext == ".HDP" || ext == ".VIP" || ext == ".WAV") {
        user.messages.clear();
        ProjektInfo* p = OpenDocumentFile(path.string());
        EXPECT_NE(p, nullptr) << name << " does not open";
        EXPECT_TRUE(user.messages.empty()) << name << ": " << ::testing::PrintToString(user.messages);
        if (p) {
          p->pi_Changes = 0;
          CloseProjektWindow(p);
          QApplication::processEvents();
        }
        continue;
      }
      // A channel file, overview or comment: its project file or wave is there.
      bool owned = false;
      for (const auto& [other, unused] : now) {
        const fs::path o = home->Work() + other;
        const std::string oext = Upper(o.extension().string());
        owned = owned || (o.parent_path() == path.parent_path() && Upper(o.stem().string()) == Upper(path.stem().string()) &&
                          (oext == ".HDP" || oext == ".WAV" || oext == ".VIP" || oext == ".RAP"));
      }
      EXPECT_TRUE(owned) << "left over: " << name;
    }
    Quit();
  }

  // The road killed before each of up to runs of its writes, spread over
  // them all, each kill followed by a start.
  void KillEach(const std::string& road, int runs) {
    const std::map<std::string, std::string> before = FilesIn(home->Work());
    const int total = CountSteps(road);
    ASSERT_GT(total, 0) << "the road writes nothing";
    // The road taken whole leaves what opens, nothing else.
    ASSERT_NO_FATAL_FAILURE(ExpectNothingBroken(before));
    for (int step : killtest::SpreadSteps(total, runs)) {
      SCOPED_TRACE(road + " killed before write " + std::to_string(step) + " of " + std::to_string(total));
      PutBack(home->Work(), before);
      const int status = RunChild(road, step);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
      ASSERT_NO_FATAL_FAILURE(ExpectNothingBroken(before));
    }
  }
};

// Edit > Convert Bitresolution > To 24 Bit makes the project Convert beside
// the song, unsaved: a kill leaves none of its channel files without a
// project file, and it never reopens as an edit that did not finish.
TEST_F(KilledRoadDriveTest, AConversionKilledAtAnyWriteLeavesNothingThatDoesNotOpen) {
  ASSERT_NO_FATAL_FAILURE(MakeFiles());
  KillEach("convert", 10);
}

// File > Save complete VIP to a folder, its sources an HD project and a wave
// opened in place: a kill leaves no torn copy of either under its name.
TEST_F(KilledRoadDriveTest, ASaveCompleteVipKilledAtAnyWriteLeavesNothingThatDoesNotOpen) {
  ASSERT_NO_FATAL_FAILURE(MakeFiles());
  KillEach("vip", 12);
}

// A VIP played with Mix to File on, the target Mix.hdp in the work folder:
// a kill leaves no Mix.WAV that does not open.
TEST_F(KilledRoadDriveTest, AMixToFileKilledAtAnyWriteLeavesNothingThatDoesNotOpen) {
  ASSERT_NO_FATAL_FAILURE(MakeFiles());
  KillEach("mix", 10);
}

}  // namespace
