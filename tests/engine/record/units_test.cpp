// Several record units at once, as the record tracks of a VIP drive them:
// every take starts at one clock stamp and one VIP position; the real-time
// input fills each unit's ring in order and stores nothing.
#include "engine/record/capabilities.h"
#include "engine/record/frontend.h"
#include "model/services/recording.h"
#include "tests/engine/record/record_fixture.h"
#include "tests/support/projekt_builder.h"

namespace {

// Drives the units directly, without a record dialog: ArmedVip builds the VIP, OpenUnits prepares
// the units, the test starts them with StartAIU and moves the clock, and EndUnits stores and
// closes. Unit t serves track t and input t throughout, and the units are globals that outlive a
// round.
class UnitsTest : public RecordTest {
 protected:
  // Frames in a buffer: at 44100 Hz one lasts about 90.7 ms, so 400 ms fill four and part of a
  // fifth.
  static constexpr int32_t kN = 4000;

  ProjektInfo* ArmedVip(int tracks) {
    ProjektInfo* vip =
        ProjektBuilder("MULTI" + std::to_string(tracks) + ".VIP").Vip(0).Tracks(tracks).Folder(dir.string() + "/").Make();
    if (!vip) return nullptr;
    vip->pi_Size = 1000000;
    vip->pi_RecordMark = 2;
    // An empty range at 7000 gives the position where the objects of the takes are expected to
    // start.
    vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 7000;
    int t = 0;
    for (auto* s = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); s; s = NextEntry(s), ++t) {
      s->si_TrackFlags |= TRK_RECORD;
      s->si_InputDevice = t;
    }
    return vip;
  }

  // Opens, targets and queues one mono unit per track.
  void OpenUnits(ProjektInfo* vip, int count) {
    ClearRecordTargetFlags();
    for (int t = 0; t < count; ++t) {
      RecordUnit* u = &RecordUnits[t];
      u->ru_Master = t == 0;
      u->ru_Vip = vip;
      // With no project left from an earlier round the unit gets a new one, and the count in the
      // file name keeps the rounds apart: T2_0.HDP, then T4_0.HDP.
      u->ru_Projekt = nullptr;
      std::snprintf(u->ru_FileName, sizeof u->ru_FileName, "T%d_%d.HDP", count, t);
      // A failed ASSERT leaves OpenUnits only; the calling test runs on.
      ASSERT_EQ(OpenRecordUnit(u, 44100, 16, MEM_HD | MEM_MONO | MEM_MONOFILE | MEM_WAVE, 1, t, FrameMsgWindow, kN, 6), 1);
      ASSERT_EQ(CreateRecordProjekt(u, 0, vip), 1);
      ASSERT_EQ(QueueRecordBuffers(u, RU_BUFFER_RECORD), 1);
    }
  }
  void EndUnits(int count, int keep) {
    IsRecording = 0;
    // All units stop before the first one stores, so they end at one clock stamp just as they
    // started at one.
    for (int t = 0; t < count; ++t) StopRecordUnit(&RecordUnits[t]);
    for (int t = 0; t < count; ++t) {
      // The stop hands back a buffer that is only partly filled. It has to be stored before
      // FinishRecording, or the take would end short of the stop.
      StoreReturnedBuffers(&RecordUnits[t]);
      FinishRecording(&RecordUnits[t], keep);
    }
    // Closing comes last, since the steps above still work with the unit's buffers.
    for (int t = 0; t < count; ++t) CloseRecordUnit(&RecordUnits[t]);
  }
};

TEST_F(UnitsTest, TakesOfSeveralInputsStartAtOneStampAndOnePosition) {
  TheSettings.Flags |= FLAGS_CREATE_VIP_OBJECT;
  for (int count : {2, 4, 8}) {
    SCOPED_TRACE(count);
    ProjektInfo* vip = ArmedVip(count);
    ASSERT_TRUE(vip);
    OpenUnits(vip, count);
    IsRecording = 1;
    // The simulated clock stands still while the units start one after another, so this one stamp
    // holds for all of them.
    const uint64_t first = ClockFrame(44100);
    for (int t = 0; t < count; ++t) ASSERT_EQ(StartAIU(&RecordUnits[t], 1), 1);
    // About 14685 frames: three full buffers and part of a fourth, which must be in the take as
    // well.
    AdvanceSimulatedClockMs(333);
    const uint64_t frames = ClockFrame(44100) - first;
    EndUnits(count, 1);
    int t = 0;
    for (auto* s = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); s; s = NextEntry(s), ++t) {
      // Closing the unit left ru_Projekt set, so the recorded project can still be reached through
      // it.
      ProjektInfo* p = RecordUnits[t].ru_Projekt;
      ASSERT_TRUE(p);
      EXPECT_EQ(p->pi_Size, static_cast<int32_t>(frames));
      const std::vector<int16_t> v = Values16(FirstEntry<SampleInfo>(&p->pi_Tracks.list));
      ASSERT_FALSE(v.empty());
      // The first and last values pin both ends of the take to the clock; a unit that started late
      // would show a later stamp here.
      EXPECT_EQ(v.front(), NullInputCounterSample(first, 0));
      EXPECT_EQ(v.back(), NullInputCounterSample(first + frames - 1, 0));
      ASSERT_EQ(s->si_Objects.count, 1);
      auto* o = FirstEntry<PlayListEntry>(&s->si_Objects.list);
      EXPECT_EQ(o->ple_Position, 7000);
      EXPECT_EQ(o->ple_EndPosition, 7000 + static_cast<int32_t>(frames));
      EXPECT_EQ(o->ple_OrgTrack, t);
      EXPECT_EQ(o->ple_Projekt, p);
    }
  }
}

TEST_F(UnitsTest, RealTimeInputFillsTheRingInOrderAndStoresNothing) {
  // Set before the units are opened and left on, so it also holds while EndUnits runs.
  TheSettings.Flags |= FLAGS_VIP_RECORD_REALTIME;
  ProjektInfo* vip = ArmedVip(2);
  ASSERT_TRUE(vip);
  OpenUnits(vip, 2);
  IsRecording = 1;
  const uint64_t first = ClockFrame(44100);
  for (int t = 0; t < 2; ++t) ASSERT_EQ(StartAIU(&RecordUnits[t], 1), 1);
  AdvanceSimulatedClockMs(400);  // four buffers of 4000 frames
  for (int t = 0; t < 2; ++t) {
    RecordUnit* u = &RecordUnits[t];
    // The fifth buffer is only partly filled at this point and does not count.
    EXPECT_EQ(u->ru_RingWrite, 4);
    for (int k = 0; k < 4; ++k) {
      const auto* ring = reinterpret_cast<const int16_t*>(u->ru_InputRing[k]);
      ASSERT_TRUE(ring);
      // Buffer k covers frames k * 4000 to (k + 1) * 4000 - 1 after the start, so buffer 1 runs
      // from 4000 to 7999.
      EXPECT_EQ(ring[0], NullInputCounterSample(first + static_cast<uint64_t>(k) * kN, 0));
      EXPECT_EQ(ring[kN - 1], NullInputCounterSample(first + static_cast<uint64_t>(k + 1) * kN - 1, 0));
    }
    EXPECT_EQ(u->ru_Length, 0);
  }
  // Even with keep set, the partly filled buffer that the stop returns must not reach the project.
  EndUnits(2, 1);
  for (int t = 0; t < 2; ++t) EXPECT_EQ(RecordUnits[t].ru_Projekt->pi_Size, 0);
}

}  // namespace

namespace {

// What dialog 257's Stop does, as the multitrack recording's owner would.
struct Dialog257 final : RecordFrontEnd {
  bool IsRecordDialogOpen() override { return false; }
  void StopRecordingFromEngine() override {}
  // Follows the same order as EndUnits but leaves the units open, so the test has to close them
  // itself.
  void StopMultiTrackFromEngine(ProjektInfo*) override {
    ++stops;
    IsRecording = 0;
    for (int t = 0; t < units; ++t) StopRecordUnit(&RecordUnits[t]);
    for (int t = 0; t < units; ++t) {
      StoreReturnedBuffers(&RecordUnits[t]);
      FinishRecording(&RecordUnits[t], 1);
    }
  }
  void ShowRecordTime(RecordUnit*, const std::string&) override {}
  void UpdateRecordMeters(RecordUnit*) override {}
  void ShowTrackInputPeaks(RecordUnit*, int32_t, int32_t) override {}
  // The test sets this before recording; at 0 a stop would clear IsRecording but stop no unit.
  int units = 0;
  int stops = 0;
};

TEST_F(UnitsTest, EscapeEndsAMultitrackRecordingOnceAsItsDialogsStop) {
  Dialog257 dialog;
  dialog.units = 4;
  Service<RecordFrontEnd>::Install(&dialog);
  ProjektInfo* vip = ArmedVip(4);
  ASSERT_TRUE(vip);
  OpenUnits(vip, 4);
  IsRecording = 1;
  const uint64_t first = ClockFrame(44100);
  for (int t = 0; t < 4; ++t) ASSERT_EQ(StartAIU(&RecordUnits[t], 1), 1);
  AdvanceSimulatedClockMs(250);
  // At 250 ms two buffers are full and the third holds 3025 frames. The key stays down for the
  // next 200 ms, while further buffers may come in, yet it may cause one stop only.
  ui->AnswerKeys({VK_ESCAPE});
  AdvanceSimulatedClockMs(200);
  ui->AnswerKeys({});
  EXPECT_EQ(dialog.stops, 1);
  EXPECT_EQ(IsRecording, 0);
  // Every unit kept what it recorded up to the stop, without a gap.
  for (int t = 0; t < 4; ++t) {
    ProjektInfo* p = RecordUnits[t].ru_Projekt;
    const std::vector<int16_t> v = Values16(FirstEntry<SampleInfo>(&p->pi_Tracks.list));
    // The third buffer fills about 272 ms after the start, later than the key press, so at least
    // 12000 frames must have been kept.
    ASSERT_GE(v.size(), static_cast<size_t>(3 * kN));
    for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], NullInputCounterSample(first + i, 0)) << t << " " << i;
  }
  // With the units stopped, more time on the clock must not bring a second stop.
  AdvanceSimulatedClockMs(300);
  EXPECT_EQ(dialog.stops, 1);
  for (int t = 0; t < 4; ++t) CloseRecordUnit(&RecordUnits[t]);
}

}  // namespace

namespace {

TEST_F(UnitsTest, TheInputsAreCountedAndNamedAtStart) {
  // The eight inputs come from the configuration in RecordTest's SetUp. Indexes count from 0 but
  // the names from 1.
  EXPECT_EQ(TheSampleBase->sb_WaveInDevices, 8);
  EXPECT_STREQ(GetWaveInDeviceName(0), "Null Input 1");
  EXPECT_STREQ(GetWaveInDeviceName(7), "Null Input 8");
  // An index outside 0 to 7 gives null, here and in RecordUnitOfDevice below, so a caller has to
  // test the result.
  EXPECT_EQ(GetWaveInDeviceName(8), nullptr);
  EXPECT_EQ(GetWaveInDeviceName(-1), nullptr);
  for (int i = 0; i < kRecordUnitCount; ++i) EXPECT_EQ(RecordUnits[i].ru_Index, i);
  EXPECT_EQ(RecordUnitOfDevice(7), &RecordUnits[7]);
  EXPECT_EQ(RecordUnitOfDevice(8), nullptr);
  EXPECT_EQ(RecordUnitOfDevice(40), nullptr);
  EXPECT_EQ(RecordUnitOfDevice(-1), nullptr);
}

TEST_F(UnitsTest, AFailedStartPutsTheSpeedBack) {
  TheSettings.Flags |= FLAGS_RECORD_RESAMPLE;
  // The input opens but refuses to start, so the failure comes after the record project has been
  // made.
  SetNullAudioFaults(NullAudioFaults{.refuseInputStart = MMSYSERR_NOTENABLED});
  SingleRecordSetup s;
  s.rate = 48000;
  s.callback = FrameMsgWindow;
  EXPECT_EQ(StartSingleRecording(s), 0);
  // Both speed values must be back at 1.0, or later playback would run at the speed meant for the
  // recording.
  EXPECT_EQ(PlaySpeed, 1.0);
  EXPECT_EQ(RecordSpeedFactor, 1.0);
  EXPECT_EQ(IsRecording, 0);
  EXPECT_EQ(RecordUnits[0].ru_Handle, nullptr);
  // The project made for the failed start stays with the unit, but it is empty.
  EXPECT_EQ(RecordUnits[0].ru_Projekt->pi_Size, 0);
}

}  // namespace

namespace {

TEST_F(UnitsTest, TheCapabilitiesOfAnInputAreReadForItsDialog) {
  const RecordCapabilities c = ReadRecordCapabilities(2);
  EXPECT_EQ(c.name, "Null Input 3");
  EXPECT_EQ(c.version, "1.0");
  EXPECT_EQ(c.manufacturer, "0");
  EXPECT_EQ(c.product, "0");
  for (bool f : c.formats) EXPECT_TRUE(f);
  // An input that does not exist gives an empty name and no formats instead of an error.
  const RecordCapabilities none = ReadRecordCapabilities(40);
  EXPECT_EQ(none.name, "");
  for (bool f : none.formats) EXPECT_FALSE(f);
}

}  // namespace
