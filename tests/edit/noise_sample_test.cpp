// Effects > Get Noise Sample: the selection of a physical project, or the
// source under a VIP's first selected object, becomes the "NoiseSample"
// project; a selection outside the object, no object, no selection, and a
// selection of the noise project itself are refused and make nothing; the
// files of an HD noise project that a killed copy of the program left go at
// the next start.
#include "edit/noise_sample.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <set>

#include "model/project/reserved_projekts.h"
#include "model/project/scratch_projekts.h"
#include "model/store/pagecache.h"
#include "model/store/vpointer.h"
#include "shell/commands.h"
#include "tests/edit/edit_fixture.h"
#include "tests/support/projekt_builder.h"

namespace {

using Values = std::vector<int>;

class NoiseSampleTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    // Track k holds 1000 * (k + 1) + i at i (wrapped to the 16-bit range).
    for (int k = 0; k < 2; ++k) {
      SampleInfo* t = GetTrack(source, k);
      VPointer* vp = CreateVPointer(t, 0, VP_WRITE, t->si_BytesPerSample, "TEST", __LINE__, 0);
      for (int32_t i = 0; i < t->si_Length; ++i) WriteSample(vp, static_cast<float>(Value(k, i)));
      FreeVPointer(vp, "TEST", __LINE__);
    }
  }
  static int Value(int k, int32_t i) { return (1000 * (k + 1) + i) % 30000; }
  static Values Read(SampleInfo* t) {
    Values out;
    VPointer* vp = CreateVPointer(t, 0, VP_READ, t->si_BytesPerSample, "TEST", __LINE__, 0);
    for (int32_t i = 0; i < t->si_Length; ++i) out.push_back(static_cast<int>(ReadSample(vp)));
    FreeVPointer(vp, "TEST", __LINE__);
    return out;
  }
  static Values Expected(int k, int32_t from, int32_t n) {
    Values v;
    for (int32_t i = from; i < from + n; ++i) v.push_back(Value(k, i));
    return v;
  }
};

TEST_F(NoiseSampleTest, APhysicalSelectionBecomesTheNoiseProject) {
  source->pi_RangeInfo.ri_Left = 2000;
  source->pi_RangeInfo.ri_Right = 2500;
  ASSERT_EQ(GetNoiseSample(source), 1);
  ProjektInfo* noise = GetNoiseSampleProjekt();
  ASSERT_NE(noise, nullptr);
  ASSERT_EQ(TrackCount(noise), 2);
  EXPECT_EQ(noise->pi_Size, 500);
  EXPECT_EQ(Read(GetTrack(noise, 0)), Expected(0, 2000, 500));
  EXPECT_EQ(Read(GetTrack(noise, 1)), Expected(1, 2000, 500));
  // Taken again, the old noise project gives way to the new one.
  source->pi_RangeInfo.ri_Left = 10;
  source->pi_RangeInfo.ri_Right = 20;
  ASSERT_EQ(GetNoiseSample(source), 1);
  EXPECT_EQ(GetNoiseSampleProjekt()->pi_Size, 10);
  EXPECT_EQ(Read(GetTrack(GetNoiseSampleProjekt(), 1)), Expected(1, 10, 10));
}

TEST_F(NoiseSampleTest, AVipTakesTheSourceUnderItsFirstSelectedObject) {
  Place(0, 5000, 9000, "a", 1000);
  Place(1, 3000, 9000, "b", 20000, PLE_SELECTED);  // plays source track 1
  Select(4000, 4100);
  ASSERT_EQ(GetNoiseSample(vip), 1);
  ProjektInfo* noise = GetNoiseSampleProjekt();
  ASSERT_NE(noise, nullptr);
  EXPECT_EQ(noise->pi_Size, 100);
  // The source from 20000 + (4000 - 3000).
  EXPECT_EQ(Read(GetTrack(noise, 1)), Expected(1, 21000, 100));
}

TEST_F(NoiseSampleTest, RefusedSelectionsMakeNoNoiseProject) {
  const struct {
    const char* name;
    int32_t left, right;
    bool selectObject;
    int message;
  } cases[] = {
      {"no selection", 4000, 4000, true, 61266},
      {"no selected object", 4000, 4100, false, 61250},
      {"starting before the object", 2000, 4000, true, 262},
      {"reaching past the object", 8000, 9500, true, 262},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayListEntry* o = Place(0, 3000, 9000, "o", 1000, c.selectObject ? PLE_SELECTED : 0);
    Select(c.left, c.right);
    EXPECT_EQ(GetNoiseSample(vip), 0);
    EXPECT_EQ(ui->Ids().back(), c.message);
    EXPECT_EQ(GetNoiseSampleProjekt(), nullptr);
    RemoveNode(o);
    GetTrack(vip, 0)->si_Objects.count--;
    UnLockSample(o->ple_Sample);
    FreePlayListEntry(o);
  }
}

TEST_F(NoiseSampleTest, TheNoiseProjectCannotBeItsOwnSource) {
  source->pi_RangeInfo.ri_Left = 0;
  source->pi_RangeInfo.ri_Right = 1000;
  ASSERT_EQ(GetNoiseSample(source), 1);
  ProjektInfo* noise = GetNoiseSampleProjekt();
  ASSERT_NE(noise, nullptr);
  noise->pi_RangeInfo.ri_Left = 100;
  noise->pi_RangeInfo.ri_Right = 200;
  EXPECT_EQ(GetNoiseSample(noise), 0);
  EXPECT_EQ(ui->Ids().back(), 61398);
  // Still the same project, whole and open.
  EXPECT_EQ(GetNoiseSampleProjekt(), noise);
  EXPECT_EQ(noise->pi_Size, 1000);
  EXPECT_EQ(Read(GetTrack(noise, 0)), Expected(0, 0, 1000));
}

TEST_F(NoiseSampleTest, EnabledForASelectionWithWhatItNeeds) {
  TheSettings.Flags |= FLAGS_DISABLE_UNAVAILABLE;
  auto enabled = [](ProjektInfo* p) {
    CmdUI ui(33234);
    UpdateGetNoiseSample(p, ui);
    return ui.Enabled();
  };
  source->pi_RangeInfo.ri_Left = source->pi_RangeInfo.ri_Right = 10;
  EXPECT_FALSE(enabled(source));
  source->pi_RangeInfo.ri_Right = 20;
  EXPECT_TRUE(enabled(source));
  Place(0, 3000, 9000, "o", 1000);
  Select(4000, 4100);
  EXPECT_FALSE(enabled(vip));
  FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list)->ple_Flags |= PLE_SELECTED;
  EXPECT_TRUE(enabled(vip));
  Select(4000, 4000);
  EXPECT_FALSE(enabled(vip));
  TheSettings.Flags &= ~FLAGS_DISABLE_UNAVAILABLE;
  EXPECT_TRUE(enabled(vip));
}

}  // namespace

namespace {

// An interleaved stereo track: both values of every frame of the selection.
TEST_F(NoiseSampleTest, AStereoTrackGivesBothChannelsOfTheSelectedFrames) {
  ProjektInfo* stereo = ProjektBuilder("STEREO.RAP").Length(3000).Stereo().Make();
  ASSERT_NE(stereo, nullptr);
  SampleInfo* t = GetTrack(stereo, 0);
  VPointer* vp = CreateVPointer(t, 0, VP_WRITE, t->si_BytesPerSample, "TEST", __LINE__, 0);
  for (int32_t i = 0; i < t->si_Length; ++i) WriteSample(vp, static_cast<float>(i % 30000));
  FreeVPointer(vp, "TEST", __LINE__);
  stereo->pi_RangeInfo.ri_Left = 1000;
  stereo->pi_RangeInfo.ri_Right = 1600;
  ASSERT_EQ(GetNoiseSample(stereo), 1);
  ProjektInfo* noise = GetNoiseSampleProjekt();
  ASSERT_NE(noise, nullptr);
  EXPECT_EQ(noise->pi_Size, 600);
  Values want(1200);
  std::iota(want.begin(), want.end(), 2000);
  EXPECT_EQ(Read(GetTrack(noise, 0)), want);
}

// Two copies take noise samples beside one project and one of them is
// killed: the next start deletes the killed copy's noise project and nothing
// else (not the live copy's, not the source's, not a file of the user's
// beside them), never while the killed copy still runs, and never on a note
// that names another copy's folder; the live copy's noise project goes with
// its closing. Real processes: a child takes the noise sample, says so and
// waits until it is killed with SIGKILL.
TEST_F(NoiseSampleTest, AStartClearsOnlyAKilledCopysNoiseProject) {
  namespace fs = std::filesystem;
  const char* oldData = std::getenv("XDG_DATA_HOME");
  const std::string savedData = oldData ? oldData : "";
  const std::string dir = TempDir() + "killed/";
  fs::create_directories(dir);
  ::setenv("XDG_DATA_HOME", (TempDir() + "data").c_str(), 1);
  ProjektInfo* song = ProjektBuilder("song.HDP").Tracks(1).Stereo().Length(20000).Hd().Folder(dir).Make();
  ASSERT_NE(song, nullptr);
  song->pi_RangeInfo.ri_Left = 1000;
  song->pi_RangeInfo.ri_Right = 6000;
  std::ofstream(dir + "NoiseSample.txt") << "the user's own notes";
  const auto files = [&dir] {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      out[e.path().lexically_relative(dir).string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
  };
  const auto before = files();

  int ready[2], hold[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(hold), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const char made = GetNoiseSample(song) == 1 && GetNoiseSampleProjekt() ? 'y' : 'n';
    [[maybe_unused]] const ssize_t w = ::write(ready[1], &made, 1);
    char never = 0;
    [[maybe_unused]] const ssize_t r = ::read(hold[0], &never, 1);
    ::_exit(0);
  }
  char made = 0;
  ASSERT_EQ(::read(ready[0], &made, 1), 1);
  EXPECT_EQ(made, 'y');
  ASSERT_EQ(GetNoiseSample(song), 1);
  ProjektInfo* noise = GetNoiseSampleProjekt();
  ASSERT_NE(noise, nullptr);
  WriteAllPagesForPI(noise);
  const auto both = files();
  std::set<std::string> folders;
  for (const auto& [name, bytes] : both)
    if (name.find("/NoiseSample.") != std::string::npos) folders.insert(fs::path(name).parent_path().string());
  ASSERT_EQ(folders.size(), 2u) << "a folder of each copy's own";
  const std::string own = fs::path(noise->pi_Directory).parent_path().filename().string();
  ASSERT_TRUE(folders.count(own));

  EXPECT_EQ(ClearKilledScratchProjekts(), 0);  // the other copy still runs
  EXPECT_TRUE(files() == both);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ClearKilledScratchProjekts(), 1);
  auto live = before;
  for (const auto& [name, bytes] : both)
    if (name.rfind(own + "/", 0) == 0) live[name] = bytes;
  EXPECT_TRUE(files() == live) << "the live copy's noise project is the one left";
  for (const std::string& folder : folders) EXPECT_EQ(fs::exists(dir + folder), folder == own) << folder;
  EXPECT_EQ(ClearKilledScratchProjekts(), 0);

  // A note of a killed copy that names this copy's folder (a later process
  // under the killed one's id, say) is not that copy's: nothing goes.
  std::ofstream(ScratchNotesDirectory() + "999999-0badc0de.note")
      << "999999-0badc0de\n" << dir << own << "/\n";
  EXPECT_EQ(ClearKilledScratchProjekts(), 0);
  EXPECT_TRUE(files() == live);

  CloseProjektWindow(noise);
  EXPECT_TRUE(files() == before) << "closed, the noise project takes its files along";
  for (int fd : {ready[0], ready[1], hold[0], hold[1]}) ::close(fd);
  if (oldData)
    ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
