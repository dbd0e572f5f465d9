// Recording on unit 0 from the null inputs: what is stored equals what the
// input gave, stamp for stamp, in every layout and storage; the overview
// written along; overruns; a stop in the middle of a buffer; conversions;
// refusals.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/engine/record/record_fixture.h"
#include "model/project/ranges.h"
#include "model/store/overview_stamp.h"
#include "platform/audio/wavfile.h"
#include "platform/ui/services.h"

namespace {

struct Row {
  int32_t rate;
  int mode;        // 0 mono, 1 L & R, 2 stereo in one track
  int storage;     // 0 HD, 1 RAM
  bool pageCache;  // HD through the page cache (playback would run along)
  int32_t buffer;  // "RecordBuffer"
};

// The input at frame f, channel c, as the layout stores it.
int16_t In(uint64_t f, int c) { return NullInputCounterSample(f, c); }

class SingleRecordingTest : public RecordTest {
 protected:
  struct Take {
    uint64_t first;   // the clock's frame of the first frame recorded
    uint64_t frames;
  };

  Take RecordFor(const Row& r, int64_t ms, bool keep = true) {
    TheSettings.RecordBuffer = r.buffer;
    if (r.pageCache) TheSettings.Flags |= FLAGS_PLAY_WHILE_RECORD;
    else TheSettings.Flags &= ~FLAGS_PLAY_WHILE_RECORD;
    SingleRecordSetup s;
    s.rate = r.rate;
    s.mode = r.mode;
    s.storage = r.storage;
    s.waveFormat = true;
    s.callback = FrameMsgWindow;
    Take t{ClockFrame(r.rate), 0};
    EXPECT_EQ(StartSingleRecording(s), 1);
    AdvanceSimulatedClockMs(ms);
    t.frames = ClockFrame(r.rate) - t.first;
    ui->Answer(keep ? UiAnswer::Button1 : UiAnswer::Button2);
    EndSingleRecording();
    return t;
  }

  // Checks the stored frames [at, at + t.frames) of the record project.
  void ExpectStored(ProjektInfo* p, const Row& r, const Take& t, int32_t at) {
    SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Tracks.list);
    const std::vector<int16_t> a = Values16(first);
    if (r.mode == 1) {
      const std::vector<int16_t> b = Values16(NextEntry(first));
      ASSERT_EQ(a.size(), b.size());
      for (uint64_t i = 0; i < t.frames; ++i) {
        ASSERT_EQ(a[at + i], In(t.first + i, 0)) << i;
        ASSERT_EQ(b[at + i], In(t.first + i, 1)) << i;
      }
    } else if (r.mode == 2) {
      for (uint64_t i = 0; i < t.frames; ++i) {
        ASSERT_EQ(a[2 * (at + i)], In(t.first + i, 0)) << i;
        ASSERT_EQ(a[2 * (at + i) + 1], In(t.first + i, 1)) << i;
      }
    } else {
      for (uint64_t i = 0; i < t.frames; ++i) ASSERT_EQ(a[at + i], In(t.first + i, 0)) << i;
    }
    for (auto* s = first; s; s = NextEntry(s)) {
      ASSERT_TRUE(s->si_Overview);
      EXPECT_EQ(Values16(s->si_Overview), Level1Of(Values16(s))) << "level 1 of track " << s->si_TrackIndex;
    }
  }
};

TEST_F(SingleRecordingTest, StoresTheInputStampForStampInEveryLayoutAndStorage) {
  const std::vector<Row> rows = {
      {44100, 0, 0, false, 8000}, {48000, 0, 0, false, 4411}, {44100, 2, 0, false, 4411},
      {48000, 2, 0, true, 8000},  {44100, 1, 0, false, 8000}, {48000, 1, 0, true, 4411},
      {44100, 0, 1, false, 0},    {48000, 2, 1, false, 0},    {44100, 1, 1, false, 0},
      {44100, 0, 0, true, 4411},
  };
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "row " << n << ": " << r.rate << " Hz, mode " << r.mode << ", storage "
                                      << r.storage << (r.pageCache ? " cached" : "") << ", buffer " << r.buffer);
    RecordName = "R" + std::to_string(n++) + (r.storage ? ".RAP" : ".HDP");
    RecordUnits[0].ru_Projekt = nullptr;
    // A new project, then a take appended to it; each stopped inside a buffer.
    const Take first = RecordFor(r, 377);
    ProjektInfo* p = RecordUnits[0].ru_Projekt;
    ASSERT_TRUE(p);
    EXPECT_EQ(TrackCount(p), r.mode == 1 ? 2 : 1);
    EXPECT_EQ(p->pi_Size, static_cast<int32_t>(first.frames));
    const Take second = RecordFor(r, 251);
    ASSERT_EQ(RecordUnits[0].ru_Projekt, p);
    EXPECT_EQ(p->pi_Size, static_cast<int32_t>(first.frames + second.frames));
    ExpectStored(p, r, first, 0);
    ExpectStored(p, r, second, static_cast<int32_t>(first.frames));
    PlayListEntry* take2 = FindRangeByName(p, "Take2");
    ASSERT_TRUE(take2);
    EXPECT_EQ(take2->ple_StartSample, static_cast<int32_t>(first.frames));
    EXPECT_EQ(take2->ple_EndSample, p->pi_Size);
    ASSERT_TRUE(FindCursorByName(p, "Take1"));
    EXPECT_EQ(GetNullAudioStats().droppedFrames, 0);
  }
}

TEST_F(SingleRecordingTest, AWaveFileReadsBackAsTheInput) {
  const Row r{48000, 2, 0, false, 8000};
  const Take t = RecordFor(r, 333);
  ProjektInfo* p = RecordUnits[0].ru_Projekt;
  SampleInfo* s = FirstEntry<SampleInfo>(&p->pi_Tracks.list);
  ASSERT_TRUE(s->si_Extension);
  const std::string path = s->si_Extension->se_Path;
  FitSampleFile(s);
  WavContents wav;
  std::string error;
  ASSERT_TRUE(ReadWavFile(path, &wav, &error)) << error;
  const std::vector<int16_t> v = WavSamples16(wav);
  ASSERT_EQ(v.size(), t.frames * 2);
  for (uint64_t i = 0; i < t.frames; ++i) ASSERT_EQ(v[2 * i], In(t.first + i, 0));
  // sox reads the same frames.
  const std::string raw = (dir / "sox.raw").string();
  ASSERT_EQ(std::system(("sox -q '" + path + "' -t raw -e signed -b 16 '" + raw + "' 2>/dev/null").c_str()), 0);
  FILE* f = std::fopen(raw.c_str(), "rb");
  ASSERT_TRUE(f);
  std::vector<int16_t> sox(v.size() + 16);
  const size_t got = std::fread(sox.data(), 2, sox.size(), f);
  std::fclose(f);
  ASSERT_EQ(got, v.size());
  sox.resize(got);
  EXPECT_EQ(sox, v);
}

TEST_F(SingleRecordingTest, ADiscardedRecordingLeavesTheProjectAsItWas) {
  const Row r{44100, 1, 0, false, 4411};
  const Take t = RecordFor(r, 300);
  ProjektInfo* p = RecordUnits[0].ru_Projekt;
  SampleInfo* left = FirstEntry<SampleInfo>(&p->pi_Tracks.list);
  FitSampleFile(left);
  const std::vector<int16_t> kept = Values16(left);
  const auto fileSize = [](SampleInfo* s) { return std::filesystem::file_size(s->si_Extension->se_Path); };
  const auto before = fileSize(left), overviewBefore = fileSize(left->si_Overview);
  RecordFor(r, 500, false);
  EXPECT_EQ(p->pi_Size, static_cast<int32_t>(t.frames));
  EXPECT_EQ(Values16(left), kept);
  EXPECT_EQ(fileSize(left), before);
  // Its values: the stamp behind them went with the first change.
  EXPECT_EQ(fileSize(left->si_Overview), overviewBefore - kOverviewStampBytes);
  EXPECT_FALSE(FindRangeByName(p, "Take2"));
  // In RAM the discarded take's blocks go, the kept values stay.
  RecordUnits[0].ru_Projekt = nullptr;
  RecordName = "KEPT.RAP";
  const Row ram{48000, 2, 1, false, 0};
  const Take inRam = RecordFor(ram, 250);
  ProjektInfo* rp = RecordUnits[0].ru_Projekt;
  SampleInfo* stereo = FirstEntry<SampleInfo>(&rp->pi_Tracks.list);
  const std::vector<int16_t> ramValues = Values16(stereo);
  RecordFor(ram, 400, false);
  EXPECT_EQ(rp->pi_Size, static_cast<int32_t>(inRam.frames));
  EXPECT_EQ(stereo->si_Length, static_cast<int32_t>(inRam.frames * 2));
  EXPECT_EQ(Values16(stereo), ramValues);
  // A new project discarded is empty.
  RecordUnits[0].ru_Projekt = nullptr;
  RecordName = "EMPTY.HDP";
  RecordFor(r, 200, false);
  ProjektInfo* q = RecordUnits[0].ru_Projekt;
  ASSERT_TRUE(q && q != p);
  EXPECT_EQ(q->pi_Size, 0);
  EXPECT_EQ(q->pi_Ranges.count, 0);
  EXPECT_EQ(q->pi_Cursors.count, 0);
}

// Files on the disk, as the program finds them at a start.
std::vector<char> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(SingleRecordingTest, ANewSessionsTakeNeverReplacesTheFilesOfAnEarlierOne) {
  struct Case {
    int mode;
    std::string name;               // the record name at the start
    std::vector<std::string> left;  // files an earlier session left
    std::string made;               // the record project made
  };
  const std::vector<Case> cases = {
      {0, "NEW1.HDP", {}, "NEW1.HDP"},
      // The take of the earlier session, with its project file.
      {0, "NEW1.HDP", {"NEW1.HDP", "NEW1.WAV", "NEW1.H0"}, "NEW2.HDP"},
      // A take whose project file never came: its channel file alone counts.
      {0, "NEW1.HDP", {"NEW1.WAV"}, "NEW2.HDP"},
      {1, "NEW1.HDP", {"NEW1.WA1"}, "NEW2.HDP"},
      {2, "NEW1.HDP", {"NEW1.WAV", "NEW2.HDP", "NEW2.WAV"}, "NEW3.HDP"},
      {0, "TAKE.HDP", {"TAKE.WAV"}, "TAKE2.HDP"},
      {0, "SONG09.HDP", {"SONG09.H0"}, "SONG10.HDP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " mode " + std::to_string(c.mode) + " -> " + c.made);
    for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e.path());
    for (const std::string& f : c.left) std::ofstream(dir / f) << "kept " << f;
    RecordUnits[0].ru_Projekt = nullptr;
    RecordName = c.name;
    RecordFor(Row{44100, c.mode, 0, false, 4411}, 200);
    ProjektInfo* p = RecordUnits[0].ru_Projekt;
    ASSERT_TRUE(p);
    EXPECT_EQ(p->pi_Name, c.made);
    EXPECT_EQ(RecordName, c.made) << "the next start of the dialog shows it";
    for (const std::string& f : c.left) {
      const std::vector<char> bytes = FileBytes(dir / f);
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "kept " + f);
    }
    DeleteProjekt(p);
  }
  // Record, quit, start, record again: the first take stays.
  for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e.path());
  RecordUnits[0].ru_Projekt = nullptr;
  RecordName = "NEW1.HDP";
  RecordFor(Row{44100, 0, 0, false, 4411}, 300);
  DeleteProjekt(RecordUnits[0].ru_Projekt);
  const std::vector<char> first = FileBytes(dir / "NEW1.WAV");
  ASSERT_GT(first.size(), 44u);
  RecordUnits[0].ru_Projekt = nullptr;
  RecordName = "NEW1.HDP";
  RecordFor(Row{44100, 0, 0, false, 4411}, 200);
  ASSERT_TRUE(RecordUnits[0].ru_Projekt);
  EXPECT_EQ(RecordUnits[0].ru_Projekt->pi_Name, "NEW2.HDP");
  EXPECT_EQ(FileBytes(dir / "NEW1.WAV"), first);
}

}  // namespace
