// Saves and HD edits that a crash, a full disk or a symbolic link must not
// spoil: children killed at each place they change the disk, files that cannot grow, a save
// through a link, and the order of the syncs and renames as strace sees it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "model/project/projekt_claim.h"
#include "model/projfile/edl.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/save_batch.h"
#include "model/projfile/session.h"
#include "model/soundfile/wavchunks.h"
#include "model/project/reserved_projekts.h"
#include "model/project/undo.h"
#include "model/store/editmark.h"
#include "model/store/wavelayout.h"
#include "tests/model/projfile_support.h"
#include "tests/model/soundproject_tools.h"
#include "tests/support/kill_loop.h"
#include "tests/support/kill_steps.h"
#include "tests/support/sync_trace.h"

namespace {

namespace fs = std::filesystem;
using soundfile_test::TrackValues;

// Version v of a test project: a length and a value that tell it apart.
int32_t FramesOf(int v) { return 2000 + (v % 5) * 7000; }

void Fill(SampleInfo* t, int value) {
  std::vector<int16_t> values(static_cast<size_t>(t->si_Length), static_cast<int16_t>(value));
  VPointer* vp = CreateVPointer(t, 0, VP_WRITE, 2, "TEST", __LINE__, 0);
  WriteSamples(vp, values.data(), t->si_Length);
  FreeVPointer(vp, "TEST", __LINE__);
}

// Makes the project version v (one 16-bit track).
void MakeVersion(ProjektInfo* p, int v) {
  SampleInfo* t = GetTrack(p, 0);
  ASSERT_EQ(SetSampleSize(t, FramesOf(v)), 1);
  p->pi_Size = FramesOf(v);
  Fill(t, v);
}

// The version a track holds whole, or -1 when its length and values disagree.
int VersionOf(SampleInfo* t) {
  const std::vector<int32_t> values = TrackValues(t);
  if (values.empty()) return -1;
  for (int32_t x : values)
    if (x != values[0]) return -1;
  return t->si_Length == FramesOf(values[0]) ? values[0] : -1;
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool IsTemporary(const std::string& name) {
  return name.find(".saving~") != std::string::npos || name.find(".part") != std::string::npos;
}

bool Shows(const ScriptedUi& ui, const std::string& start) {
  for (const auto& s : ui.shown)
    if (s.text.rfind(start, 0) == 0) return true;
  return false;
}

constexpr int kRuns = 100;

class DurableSaves : public ProjfileTest {
 protected:
  ProjektInfo* MakeRam(const std::string& name, int v) {
    ProjektInfo* p = MakePhysical(name, 1, FramesOf(v), MEM_RAM, TempDir());
    if (p) {
      MakeVersion(p, v);
      p->pi_HasFile = 1;
    }
    return p;
  }

  // The wave file's version, checked against its own header: -1 when the
  // header and the data disagree.
  static int WaveVersion(const std::string& path) {
    const std::vector<uint8_t> bytes = Bytes(path);
    WaveLayout w;
    const int result = ReadWaveLayout(
        static_cast<int64_t>(bytes.size()),
        [&](int64_t at, void* out, int64_t n) {
          if (at < 0 || at + n > static_cast<int64_t>(bytes.size())) return false;
          std::memcpy(out, bytes.data() + at, static_cast<size_t>(n));
          return true;
        },
        &w);
    if (result != WAVE_LAYOUT_OK || w.riffSize + 8 != bytes.size() || w.dataDeclared != w.dataInFile)
      return -1;
    const int16_t first = static_cast<int16_t>(bytes[w.dataOffset] | bytes[w.dataOffset + 1] << 8);
    for (int64_t i = 0; i < w.dataLength; i += 2)
      if (static_cast<int16_t>(bytes[w.dataOffset + i] | bytes[w.dataOffset + i + 1] << 8) != first)
        return -1;
    return w.dataLength / 2 == FramesOf(first) ? first : -1;
  }
};

TEST_F(DurableSaves, AProjectFileKilledWhileSavedReopensAsTheOldOrTheNewVersionWhole) {
  const std::string path = TempDir() + "KILL.RAP";
  ProjektInfo* p = MakeRam("KILL.RAP", 1);
  ASSERT_EQ(SaveProjekt(p), 1);
  CloseAll();
  std::set<int> seen;
  killtest::RunKilledAtPoints(
      kRuns, 3, [&] { p = Load(path, 0); },
      [&] {
        static int v = 0;
        MakeVersion(p, v = v % 30 + 2);
        SaveProjekt(p);
      },
      [&](int) {
        ProjektInfo* again = Load(path, 0);
        ASSERT_NE(again, nullptr) << "a killed save must never leave an unreadable project file";
        const int v = VersionOf(GetTrack(again, 0));
        EXPECT_NE(v, -1);
        seen.insert(v);
        CloseAll();
      });
  EXPECT_GE(seen.size(), 2u) << "the kills should have met several versions";
  // The next save takes over what a killed one left behind.
  p = Load(path, 0);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(SaveProjekt(p), 1);
  for (const std::string& name : Names(TempDir())) EXPECT_FALSE(IsTemporary(name)) << name;
}

TEST_F(DurableSaves, AnExportKilledWhileWrittenIsTheOldOrTheNewWaveWhole) {
  const std::string path = TempDir() + "OUT.WAV";
  ProjektInfo* p = MakeRam("SRC.RAP", 1);
  ASSERT_EQ(WriteWaveFile(path, p), 1);
  std::set<int> seen;
  killtest::RunKilledAtPoints(
      kRuns, 3, [] {},
      [&] {
        static int v = 1;
        MakeVersion(p, v = v % 30 + 2);
        WriteWaveFile(path, p);
      },
      [&](int) {
        const int v = WaveVersion(path);
        EXPECT_NE(v, -1);
        seen.insert(v);
      });
  EXPECT_GE(seen.size(), 2u);
  // The next export takes over what a killed one left behind.
  ASSERT_EQ(WriteWaveFile(path, p), 1);
  for (const std::string& name : Names(TempDir())) EXPECT_FALSE(IsTemporary(name)) << name;
}

TEST_F(DurableSaves, ASessionKilledWhileSavedIsTheOldOrTheNewSessionWhole) {
  const std::string path = TempDir() + "WORK.TEV";
  ProjektInfo* a = MakeRam("A.RAP", 1);
  ProjektInfo* b = MakeRam("B.RAP", 2);
  ASSERT_TRUE(a && b);
  // Two sessions told apart by the name of B.
  ASSERT_EQ(WriteSessionFile(path), 1);
  const std::vector<uint8_t> one = Bytes(path);
  b->pi_Name = "C.RAP";
  ASSERT_EQ(WriteSessionFile(path), 1);
  const std::vector<uint8_t> other = Bytes(path);
  ASSERT_NE(one, other);
  // Each child is the program started again after the kill before: it finds
  // the files as that one left them, not as another program's, and no lock
  // of this process (which its children would share) holds them.
  ReleaseProjektFiles(a);
  ReleaseProjektFiles(b);
  killtest::RunKilledAtPoints(
      kRuns, 3, [&] { ReadSession(path, 0, 0); },
      [&] {
        b->pi_Name = b->pi_Name == "B.RAP" ? "C.RAP" : "B.RAP";
        WriteSessionFile(path);
      },
      [&](int) {
        const std::vector<uint8_t> now = Bytes(path);
        EXPECT_TRUE(now == one || now == other);
      });
}

// A session's projects and the session itself are one generation after a
// kill at any step of Save Session and a new start: a RAM project, a VIP that
// plays it (and names its length) and the session (whose main-window line
// carries the generation).
TEST_F(DurableSaves, ASessionKilledWhileSavedKeepsItsProjectsOfItsOwnGeneration) {
  const std::string path = TempDir() + "GEN.TEV";
  ProjektInfo* a = MakeRam("A.RAP", 1);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(SaveProjekt(a), 1);
  ProjektInfo* vip = MakeVip(1, "GEN.VIP");
  ASSERT_NE(vip, nullptr);
  AddObject(vip, 0, a, 0, 0, 1000, 0);
  vip->pi_HasFile = 1;
  WindowPlacement main;
  main.left = 1;
  ui->placements[nullptr] = main;
  ASSERT_EQ(WriteSessionFile(path), 1);
  CloseAll();
  // The generation the session names, and the one its project holds.
  auto generations = [&] {
    std::ifstream in(path);
    std::string line, name;
    std::getline(in, line);
    WindowPlacement w;
    bool placed = false;
    const int session = ParseSessionLine(line, name, w, placed) && placed ? w.left : -2;
    ProjektInfo* project = FindProjekt("A.RAP", 0x3);
    return std::pair<int, int>(session, project ? VersionOf(GetTrack(project, 0)) : -3);
  };
  std::set<int> seen;
  int killed = 0;
  killtest::RunKilledAtPoints(
      kRuns, 3, [&] { ReadSession(path, 1, 0); },
      [&] {
        static int v = 1;
        v = v % 30 + 2;
        MakeVersion(FindProjekt("A.RAP", 0x3), v);
        ui->placements[nullptr].left = v;
        WriteSessionFile(path);
      },
      [&](int) {
        ++killed;
        // The next start.
        FinishSaveCommits();
        ui->shown.clear();
        ASSERT_EQ(ReadSession(path, 1, 0), 1);
        const auto [session, project] = generations();
        EXPECT_EQ(session, project);
        seen.insert(session);
        for (const auto& shown : ui->shown) EXPECT_EQ(shown.text.find("has changed since"), std::string::npos) << shown.text;
        CloseAll();
      });
  EXPECT_GE(seen.size(), 2u) << "the kills should have met several generations";
  std::cout << "Save Session: " << killed << " kills, each found one generation\n";
  // The next save takes over what a killed one left before its note.
  ASSERT_EQ(ReadSession(path, 1, 0), 1);
  ASSERT_EQ(WriteSessionFile(path), 1);
  for (const std::string& name : Names(TempDir())) EXPECT_FALSE(IsTemporary(name)) << name;
  EXPECT_TRUE(!fs::exists(SaveCommitFolder()) || fs::is_empty(SaveCommitFolder()));
}

// A VIP that plays a wave opened in place: within one Save Session the
// wave's project file is written as a project and again for the VIP; it gets
// its name once, the session reopens without a box and leaves no temporary.
TEST_F(DurableSaves, ASessionOfAVipOverAWaveInPlaceWritesTheWavesProjectFileOnce) {
  const std::string path = TempDir() + "W.TEV";
  const std::string wave = TempDir() + "take.wav";
  ProjektInfo* source = MakeRam("SRC.RAP", 3);
  ASSERT_EQ(WriteWaveFile(wave, source), 1);
  DeleteProjekt(source);
  ProjektInfo* inPlace = OpenPhysProjektFile(wave, 0, OPEN_SAMPLEFILE, 1);
  ASSERT_NE(inPlace, nullptr);
  ProjektInfo* vip = MakeVip(1, "W.VIP");
  ASSERT_NE(vip, nullptr);
  AddObject(vip, 0, inPlace, 0, 0, 1000, 0);
  vip->pi_HasFile = 1;
  ui->shown.clear();
  for (int save = 0; save < 2; ++save) {
    SCOPED_TRACE(save);
    EXPECT_EQ(WriteSessionFile(path), 1);
    EXPECT_TRUE(ui->shown.empty()) << ui->shown.front().text;
    for (const std::string& name : Names(TempDir())) EXPECT_FALSE(IsTemporary(name)) << name;
  }
  CloseAll();
  ui->shown.clear();
  ASSERT_EQ(ReadSession(path, 1, 0), 1);
  EXPECT_TRUE(ui->shown.empty()) << ui->shown.front().text;
  EXPECT_NE(FindProjekt("W.VIP", 0x3), nullptr);
}

TEST_F(DurableSaves, AnHDProjectKilledBetweenEditsHasItsLastEditAndDuringOneSaysSo) {
  const std::string path = TempDir() + "EDIT.HDP";
  const std::string channel = TempDir() + "EDIT.S0";
  ProjektInfo* p = ProjektBuilder("EDIT.HDP").Hd().Bits(16).Length(FramesOf(1)).Folder(TempDir()).Make();
  ASSERT_NE(p, nullptr);
  // One edit as the program makes it: a new length, writes through a sample
  // pointer, then the project file (what UpdateHDProjektFile does).
  int v = 1;
  auto edit = [&] {
    MakeVersion(p, v = v % 30 + 2);
    SaveProjekt(p);
  };
  // A kill after an edit's last place falls between two edits; any other, during one.
  edit();
  CloseAll();
  int between = 0, during = 0;
  killtest::RunKilledAtPoints(
      kRuns, 3,
      [&] {
        p = OpenProjektByName(path, 0, 1);
        if (!p) ::_exit(2);
        edit();
      },
      edit,
      [&](int) {
        ui->shown.clear();
        ProjektInfo* again = OpenProjektByName(path, 0, 1);
        ASSERT_NE(again, nullptr) << "never a refusal";
        SampleInfo* t = GetTrack(again, 0);
        EXPECT_EQ(static_cast<int64_t>(t->si_Length) * 2, static_cast<int64_t>(fs::file_size(channel)))
            << "never hidden audio";
        if (Shows(*ui, "The last edit of")) {
          ++during;
        } else {
          ++between;
          EXPECT_NE(VersionOf(t), -1) << "without the message the last edit is there whole";
        }
        CloseAll();
      });
  EXPECT_GT(between, 0);
  EXPECT_GT(during, 0);
  // Writing the project file again ends the warning.
  ui->shown.clear();
  p = OpenProjektByName(path, 0, 1);
  ASSERT_NE(p, nullptr);
  MakeVersion(p, 3);
  ASSERT_EQ(SaveProjekt(p), 1);
  EXPECT_FALSE(fs::exists(UnfinishedEditMarkPath(path)));
  CloseAll();
  ui->shown.clear();
  p = OpenProjektByName(path, 0, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(ui->shown.empty());
  EXPECT_EQ(VersionOf(GetTrack(p, 0)), 3);
}

TEST_F(DurableSaves, TheMarkStandsFromTheFirstChangeUntilTheProjectFileAndFollowsARename) {
  const std::string path = TempDir() + "MARK.HDP";
  ProjektInfo* p = ProjektBuilder("MARK.HDP").Hd().Length(FramesOf(1)).Folder(TempDir()).Make();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(SaveProjekt(p), 1);
  EXPECT_FALSE(fs::exists(UnfinishedEditMarkPath(path)));
  // Reading changes nothing; a pointer that writes marks at once.
  TrackValues(GetTrack(p, 0));
  EXPECT_FALSE(fs::exists(UnfinishedEditMarkPath(path)));
  VPointer* vp = CreateVPointer(GetTrack(p, 0), 0, VP_WRITE, 2, "TEST", __LINE__, 0);
  FreeVPointer(vp, "TEST", __LINE__);
  EXPECT_TRUE(fs::exists(UnfinishedEditMarkPath(path)));
  ASSERT_EQ(RenameProjektFiles(p, "MOVED.HDP"), 1);
  EXPECT_FALSE(fs::exists(UnfinishedEditMarkPath(path)));
  EXPECT_TRUE(fs::exists(UnfinishedEditMarkPath(TempDir() + "MOVED.HDP")));
  ASSERT_EQ(SaveProjekt(p), 1);
  EXPECT_FALSE(fs::exists(UnfinishedEditMarkPath(TempDir() + "MOVED.HDP")));
  // A length change marks too.
  ASSERT_EQ(SetSampleSize(GetTrack(p, 0), FramesOf(2)), 1);
  EXPECT_TRUE(fs::exists(UnfinishedEditMarkPath(TempDir() + "MOVED.HDP")));
}

TEST_F(DurableSaves, AWaveGrownOrShrunkInPlaceAndKilledReopensWithItsNewLength) {
  for (const int32_t frames : {FramesOf(4), FramesOf(0)}) {  // grown, then shrunk
    SCOPED_TRACE(frames);
    const std::string path = TempDir() + "PLACE.WAV";
    ProjektInfo* source = MakeRam("PLACE.RAP", 2);
    // A cue chunk follows the data: a length change must move it.
    AddCursor(source, 100, "cue");
    ASSERT_EQ(WriteWaveFile(path, source), 1);
    CloseAll();
    killtest::RunThenDie([&] {
      ProjektInfo* p = OpenProjektByName(path, 0, 1);
      if (!p || SetSampleSize(GetTrack(p, 0), frames) != 1) return false;
      p->pi_Size = frames;
      // The new samples wait in the page cache: the crash comes before any
      // write-back and before the project file.
      Fill(GetTrack(p, 0), 7);
      return true;
    });
    ui->shown.clear();
    ProjektInfo* again = OpenProjektByName(path, 0, 1);
    ASSERT_NE(again, nullptr) << "never a refusal";
    EXPECT_EQ(GetTrack(again, 0)->si_Length, frames) << "never hidden audio";
    EXPECT_TRUE(Shows(*ui, "The last edit of")) << "samples may be part old, part new";
    CloseAll();
    fs::remove(path);
  }
}

// A wave opened in place, killed before any write of a run of edits that
// grow and shrink it (by less than its chunks, so old and new places of the
// chunks overlap, and by more): it reopens with its chunks (loop, markers,
// texts) behind its data, and its audio holds versions of the samples and
// silence only, never a byte of those chunks. A later length change leaves
// nothing of the crash behind.
TEST_F(DurableSaves, AWaveEditedInPlaceAndKilledAtAnyWriteKeepsItsChunksOutOfItsAudio) {
  const std::string path = TempDir() + "CHUNKS.WAV";
  ProjektInfo* source = MakeRam("CHUNKS.RAP", 2);
  AddCursor(source, 100, "cue");
  source->pi_InfoTexts[0] = "a text of the file";
  ASSERT_EQ(WriteWaveFile(path, source), 1);
  CloseAll();
  const std::vector<uint8_t> original = Bytes(path);
  const int32_t start = FramesOf(2);
  const int64_t chunkBytes = static_cast<int64_t>(original.size()) - 44 - int64_t{start} * 2;
  ASSERT_GT(chunkBytes, 100);
  const std::vector<int32_t> lengths = {start + 3, start + 5000, start + 4990, start - 3000, start + 1};
  const auto edits = [&] {
    ProjektInfo* p = OpenProjektByName(path, 0, 1);
    if (!p) ::_exit(2);
    int value = 3;
    for (const int32_t frames : lengths) {
      if (SetSampleSize(GetTrack(p, 0), frames) != 1) ::_exit(3);
      p->pi_Size = frames;
      Fill(GetTrack(p, 0), value++);
    }
    DeleteProjekt(p);
  };
  const auto restore = [&] {
    for (const auto& e : fs::directory_iterator(TempDir())) fs::remove_all(e.path());
    WriteBytes(path, original);
  };
  restore();
  const int total = killtest::CountWriteSteps(edits);
  ASSERT_GT(total, 20);
  std::set<int32_t> known(lengths.begin(), lengths.end());
  known.insert(start);
  for (const int step : killtest::SpreadSteps(total, 450)) {
    SCOPED_TRACE("killed before step " + std::to_string(step) + " of " + std::to_string(total));
    restore();
    ASSERT_TRUE(killtest::RunKilledAtStep(step, edits));
    ProjektInfo* again = OpenProjektByName(path, 0, 1);
    ASSERT_NE(again, nullptr) << "never a refusal";
    SampleInfo* t = GetTrack(again, 0);
    EXPECT_TRUE(known.count(t->si_Length)) << t->si_Length;
    const std::vector<int32_t> values = TrackValues(t);
    for (size_t i = 0; i < values.size(); ++i)
      ASSERT_TRUE(values[i] == 0 || (values[i] >= 2 && values[i] <= 7)) << "sample " << i << " is " << values[i];
    EXPECT_NE(FindCursorByName(again, "cue"), nullptr) << "the markers stay behind the data";
    EXPECT_EQ(again->pi_InfoTexts[0], "a text of the file");
    // The next length change puts the chunks right behind the data again.
    const int32_t grown = t->si_Length + 11;
    ASSERT_EQ(SetSampleSize(t, grown), 1);
    again->pi_Size = grown;
    CloseAll();
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(path)), 44 + int64_t{grown} * 2 + chunkBytes);
    ProjektInfo* last = OpenProjektByName(path, 0, 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(GetTrack(last, 0)->si_Length, grown);
    EXPECT_NE(FindCursorByName(last, "cue"), nullptr);
    CloseAll();
  }
}

// The saves of the model, each on a file that exists.
enum class Save { Projekt, Export, Session, Edl };

class SaveKinds : public DurableSaves, public ::testing::WithParamInterface<Save> {
 protected:
  // Makes the file of the save (a small one) and gives its path.
  std::string MakeOld() {
    const std::string dir = TempDir();
    switch (GetParam()) {
      case Save::Projekt:
        projekt = MakeRam("OLD.RAP", 1);
        EXPECT_EQ(SaveProjekt(projekt), 1);
        return dir + "OLD.RAP";
      case Save::Export:
        projekt = MakeRam("SRC.RAP", 1);
        EXPECT_EQ(WriteWaveFile(dir + "OLD.WAV", projekt), 1);
        return dir + "OLD.WAV";
      case Save::Session:
        EXPECT_EQ(WriteSessionFile(dir + "OLD.TEV"), 1);
        return dir + "OLD.TEV";
      case Save::Edl:
        vip = MakeVip(2, "OLD.VIP");
        ui->AnswerFile(FileDialogResult{dir + "OLD.EDL", 1});
        EXPECT_EQ(SaveProjektAsEDL(vip), 1);
        return dir + "OLD.EDL";
    }
    return {};
  }
  // Saves anew to path (through the same file names); 1 when written.
  int SaveAgain(const std::string& path) {
    if (projekt) MakeVersion(projekt, 4);
    switch (GetParam()) {
      case Save::Projekt: return SaveProjekt(projekt);
      case Save::Export: return WriteWaveFile(path, projekt);
      case Save::Session: return WriteSessionFile(path);
      case Save::Edl: {
        // The result says only whether the dialog was cancelled: a new title
        // shows whether the file was written.
        const std::vector<uint8_t> before = Bytes(path);
        vip->pi_Name = "RENAMED.VIP";
        ui->AnswerFile(FileDialogResult{path, 1});
        return SaveProjektAsEDL(vip) == 1 && Bytes(path) != before ? 1 : 0;
      }
    }
    return 0;
  }
  ProjektInfo* projekt = nullptr;
  ProjektInfo* vip = nullptr;
};

TEST_P(SaveKinds, AFullDiskLeavesTheOldFileByteForByteAndNoTemporary) {
  const std::string path = MakeOld();
  const std::vector<uint8_t> before = Bytes(path);
  const std::vector<std::string> namesBefore = Names(TempDir());
  // Files may grow to 20 bytes only: the new file does not fit.
  EXPECT_EQ(killtest::RunWithFileLimit(20, [&] { return SaveAgain(path); }), 0);
  EXPECT_EQ(Bytes(path), before);
  EXPECT_EQ(Names(TempDir()), namesBefore);
}

TEST_P(SaveKinds, ThroughALinkTheTargetIsWrittenKeepingItsModeAndTheLinkStays) {
  const std::string path = MakeOld();
  fs::create_directory(TempDir() + "real");
  const std::string target = TempDir() + "real/" + fs::path(path).filename().string();
  fs::rename(path, target);
  fs::create_symlink(target, path);
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  const std::vector<uint8_t> before = Bytes(target);
  ASSERT_EQ(SaveAgain(path), 1);
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(fs::read_symlink(path), target);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  if (GetParam() != Save::Session) { EXPECT_NE(Bytes(target), before); }
  for (const std::string& name : Names(TempDir() + "real")) EXPECT_FALSE(IsTemporary(name)) << name;
}

std::string SaveName(const ::testing::TestParamInfo<Save>& info) {
  switch (info.param) {
    case Save::Projekt: return "Projekt";
    case Save::Export: return "Export";
    case Save::Session: return "Session";
    case Save::Edl: return "Edl";
  }
  return "Other";
}

INSTANTIATE_TEST_SUITE_P(Saves, SaveKinds,
                         ::testing::Values(Save::Projekt, Save::Export, Save::Session, Save::Edl),
                         SaveName);

// Run by the strace test below in a process of its own; skipped otherwise.
TEST_F(DurableSaves, TracedSaves) {
  const char* dir = std::getenv("TESS_TRACED_SAVE_DIR");
  if (!dir) GTEST_SKIP() << "run by EachSaveSyncsItsFileBeforeTheRenameAndTheFolderAfter";
  ProjektInfo* p = MakePhysical("TRACED.RAP", 1, 1000, MEM_RAM, dir);
  ASSERT_NE(p, nullptr);
  p->pi_HasFile = 1;
  ProjektInfo* hd = ProjektBuilder("TRACED.HDP").Hd().Length(1000).Folder(dir).Make();
  ASSERT_NE(hd, nullptr);
  hd->pi_HasFile = 1;
  const std::string folder = dir;
  for (int round = 0; round < 2; ++round) {  // a new file, then one replaced
    ASSERT_EQ(SaveProjekt(p), 1);
    ASSERT_EQ(WriteWaveFile(folder + "TRACED.WAV", p), 1);
    ASSERT_EQ(WriteSessionFile(folder + "TRACED.TEV"), 1);
    Fill(GetTrack(hd, 0), round + 1);
    ASSERT_EQ(SaveProjekt(hd), 1);
  }
}

TEST_F(DurableSaves, EachSaveSyncsItsFileBeforeTheRenameAndTheFolderAfter) {
  if (!synctrace::HaveStrace()) GTEST_SKIP() << "strace is missing";
  const std::string dir = TempDir();
  const std::string folder = dir.substr(0, dir.size() - 1);
  const std::vector<std::string> lines = synctrace::TraceOwnTest(
      "DurableSaves.TracedSaves", "TESS_TRACED_SAVE_DIR='" + dir + "'", dir + "trace.txt");
  ASSERT_FALSE(lines.empty());
  for (const std::string name : {"TRACED.RAP", "TRACED.WAV", "TRACED.TEV", "TRACED.HDP"}) {
    SCOPED_TRACE(name);
    // A new file and a replaced one (the session saves the project too).
    EXPECT_GE(synctrace::CheckSyncsAroundRenames(lines, dir + name, folder), 2);
  }
  // An HD project's sample file is on the disk before the project file that
  // names its length.
  std::smatch m;
  size_t lastDataSync = lines.size(), hdpRename = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (std::regex_search(lines[i], m, synctrace::SyncLine()) && m[2] == dir + "TRACED.S0")
      lastDataSync = i;
    if (std::regex_search(lines[i], m, synctrace::RenameLine()) && m[3] == dir + "TRACED.HDP") {
      hdpRename = i;
      break;
    }
  }
  EXPECT_LT(lastDataSync, hdpRename);
}

}  // namespace
