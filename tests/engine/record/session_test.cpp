// How a recording on unit 0 ends and what monitoring does: Escape stores the
// buffer in hand and what the device still held, in order, once; the track
// limit stops a recording as a full disk does; monitoring feeds the meters
// only.
#include "engine/record/frontend.h"

#include <filesystem>
#include "tests/engine/record/record_fixture.h"
#include "tests/support/projekt_builder.h"

namespace {

class SessionTest : public RecordTest {
 protected:
  uint64_t Start(int32_t rate, int mode, bool wave = true) {
    SingleRecordSetup s;
    s.rate = rate;
    s.mode = mode;
    s.storage = 0;
    s.waveFormat = wave;
    s.callback = FrameMsgWindow;
    const uint64_t first = ClockFrame(rate);
    started = StartSingleRecording(s);
    return first;
  }
  int started = 0;
};

TEST_F(SessionTest, EscapeStoresTheBufferInHandAndWhatTheDeviceHeldThenAsksOnce) {
  TheSettings.RecordBuffer = 4411;
  const uint64_t first = Start(44100, 1);
  ASSERT_EQ(started, 1);
  AdvanceSimulatedClockMs(250);
  open = false;  // two more buffers fill while the loop stalls
  AdvanceSimulatedClockMs(230);
  ui->AnswerKeys({VK_ESCAPE});
  ui->Answer(UiAnswer::Button1);
  open = true;
  AdvanceSimulatedClockMs(20);  // the frame's next tick hands the waiting buffers on
  const uint64_t stopped =
      static_cast<uint64_t>(static_cast<unsigned __int128>(forward.lastRecordingNs) * 44100 / 1000000000u);
  ui->AnswerKeys({});
  EXPECT_EQ(IsRecording, 0);
  EXPECT_EQ(RecordUnits[0].ru_Handle, nullptr);
  ProjektInfo* p = RecordUnits[0].ru_Projekt;
  int questions = 0;
  for (const auto& s : ui->shown) questions += s.id == 61361;
  EXPECT_EQ(questions, 1);
  // Everything up to the stop, the part of the buffer being filled included.
  ASSERT_EQ(p->pi_Size, static_cast<int32_t>(stopped - first));
  SampleInfo* left = FirstEntry<SampleInfo>(&p->pi_Tracks.list);
  const std::vector<int16_t> l = Values16(left), r = Values16(NextEntry(left));
  ASSERT_EQ(l.size(), static_cast<size_t>(p->pi_Size));
  for (size_t i = 0; i < l.size(); ++i) {
    ASSERT_EQ(l[i], NullInputCounterSample(first + i, 0)) << i;
    ASSERT_EQ(r[i], NullInputCounterSample(first + i, 1)) << i;
  }
  // Buffers that come back later are dropped, never stored twice.
  AdvanceSimulatedClockMs(500);
  EXPECT_EQ(p->pi_Size, static_cast<int32_t>(l.size()));
}

TEST_F(SessionTest, AppendingNearTheTrackLimitStopsAsOnAFullDisk) {
  const int32_t start = static_cast<int32_t>(kMaxRecordValues - 30000);
  ProjektInfo* p = ProjektBuilder("BIG.HDP")
                       .Storage(MEM_HD | MEM_MONO | MEM_MONOFILE)
                       .Length(start)
                       .Folder(dir.string() + "/")
                       .Make();
  ASSERT_TRUE(p);
  RecordUnits[0].ru_Projekt = p;
  TheSettings.RecordBuffer = 8000;
  const uint64_t first = Start(44100, 0, false);
  ASSERT_EQ(started, 1);
  ui->Answer(UiAnswer::Button1);  // the box
  ui->Answer(UiAnswer::Button1);  // keep
  AdvanceSimulatedClockMs(1500);
  EXPECT_EQ(IsRecording, 0);
  EXPECT_EQ(ui->CountText("Write error in File"), 1);
  EXPECT_EQ(p->pi_Size, start + 3 * 8000);  // the fourth buffer would pass the limit
  SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list);
  std::vector<int16_t> tail(3 * 8000);
  VPointer* vp = CreateSamplePointer(t, start, VP_READ, "TEST", __LINE__, 0);
  ASSERT_TRUE(vp);
  ReadSamples(vp, tail.data(), static_cast<int32_t>(tail.size()));
  FreeSamplePointer(vp, "TEST", __LINE__);
  for (size_t i = 0; i < tail.size(); ++i) ASSERT_EQ(tail[i], NullInputCounterSample(first + i, 0)) << i;
  PlayListEntry* take = FindRangeByName(p, "Take1");
  ASSERT_TRUE(take);
  EXPECT_EQ(take->ple_StartSample, start);
  EXPECT_EQ(take->ple_EndSample, start + 3 * 8000);
}

struct Meters final : RecordFrontEnd {
  bool IsRecordDialogOpen() override { return true; }
  void StopRecordingFromEngine() override {}
  void StopMultiTrackFromEngine(ProjektInfo*) override {}
  void ShowRecordTime(RecordUnit*, const std::string&) override {}
  void UpdateRecordMeters(RecordUnit* u) override { peaks.emplace_back(u->ru_PeakLeft, u->ru_PeakRight); }
  void ShowTrackInputPeaks(RecordUnit*, int32_t, int32_t) override {}
  std::vector<std::pair<int32_t, int32_t>> peaks;
};

TEST_F(SessionTest, MonitoringFeedsTheMetersOnlyAndStops) {
  Meters meters;
  Service<RecordFrontEnd>::Install(&meters);
  NullAudioConfig config = GetNullAudioConfig();
  config.captureDirectory = dir.string();
  SetNullAudioConfig(config);
  ASSERT_EQ(StartMonitorUnit0(44100, FrameMsgWindow), 1);
  EXPECT_EQ(IsMonitoring, 1);
  AdvanceSimulatedClockMs(500);
  // Two 4096-frame buffers go back and forth: about five in 500 ms.
  ASSERT_GE(meters.peaks.size(), 5u);
  for (auto [l, r] : meters.peaks) {
    EXPECT_GT(l, 0);
    EXPECT_GT(r, 0);
  }
  EXPECT_EQ(GetNullAudioStats().writes, 0);  // nothing reaches an output
  EXPECT_FALSE(RecordUnits[0].ru_Projekt);
  StopMonitorUnit0();
  EXPECT_EQ(IsMonitoring, 0);
  EXPECT_EQ(RecordUnits[0].ru_Handle, nullptr);
  const size_t fed = meters.peaks.size();
  AdvanceSimulatedClockMs(300);
  EXPECT_EQ(meters.peaks.size(), fed);
}

TEST_F(SessionTest, AFirstRecordingMakesTheRecordFolderTheSettingsName) {
  // In the test's own folder, which goes however the test ends.
  const std::string fresh = (dir / "fresh_record_folder/HDP/").string();
  TheSettings.HDDirectory = fresh;
  Start(44100, 1);
  ASSERT_EQ(started, 1) << ::testing::PrintToString(ui->Ids());
  ASSERT_NE(RecordUnits[0].ru_Projekt, nullptr);
  EXPECT_TRUE(std::filesystem::is_directory(fresh));
  ui->AnswerKeys({VK_ESCAPE});
  ui->Answer(UiAnswer::Button1);
  AdvanceSimulatedClockMs(300);
  ui->AnswerKeys({});
  EXPECT_EQ(IsRecording, 0);
}

}  // namespace
