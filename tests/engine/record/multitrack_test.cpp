// Recording into the record tracks of a VIP on the null inputs: one unit per
// input, all started together, one question, a take per owning track.
#include "engine/record/multitrack.h"

#include <gtest/gtest.h>

#include "tests/engine/record/record_input_fixture.h"
#include "engine/record/punch.h"
#include "engine/record/record_tracks.h"
#include "engine/vip/install.h"
#include "engine/physrender.h"
#include "model/project/objects.h"
#include "model/services/engine.h"
#include "platform/audio/wavfile.h"
#include "shell/services/time_display.h"
#include "view/services/time_display.h"

namespace {

class MultiTrackTest : public RecordInputTest {};

// Takes on 2, 4 and 8 inputs, mono tracks, a pair split from one input and
// stereo tracks: every take starts at the same clock stamp, and the objects at
// one VIP position.
TEST_F(MultiTrackTest, AllTakesStartAtOneStampAndOneVipPosition) {
  struct Case {
    const char* what;
    int type, tracks;
    std::vector<int> armed, devices;
    int channelsPerTake;  // values per frame of each record project's first track
    std::vector<int> owners;
    int32_t position;  // of the take objects in the VIP
  } cases[] = {
      // A pair on one input records L/R into a project of as many tracks as
      // the VIP: the take goes behind the last object.
      {"L/R of 2 tracks from one input", 1, 2, {0, 1}, {0, 1}, 1, {0}, 0},
      // Fewer record tracks than VIP tracks: the take goes to the selection.
      {"2 mono tracks on 2 inputs", 2, 4, {0, 2}, {0, 1, 2, 3}, 1, {0, 2}, 5000},
      {"L/R from one input and a lone right track", 2, 4, {0, 1, 3}, {0, 1, 2, 3}, 1, {0, 3}, 5000},
      {"4 mono tracks on 4 inputs", 3, 8, {1, 3, 5, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, 1, {1, 3, 5, 7}, 5000},
      {"8 stereo tracks on 8 inputs", 7, 8, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, 2,
       {0, 1, 2, 3, 4, 5, 6, 7}, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProjektInfo* vip = MakeVip(c.type, c.tracks, {}, {});
    ASSERT_NE(vip, nullptr);
    int i = 0;
    for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t), i++) {
      t->si_InputDevice = c.devices[i];
      if (std::find(c.armed.begin(), c.armed.end(), i) != c.armed.end()) t->si_TrackFlags |= TRK_RECORD;
    }
    vip->pi_RangeInfo.ri_Left = 5000;
    vip->pi_RangeInfo.ri_Right = 5000;
    ui->Answer(UiAnswer::Button1);  // "Recording OK?": Yes
    record::StartMultiTrackRecording(vip, 44100, 1);
    ASSERT_EQ(IsRecording, 1);
    EXPECT_EQ(vip->pi_RecordMark, 2);
    Run(500);
    EXPECT_EQ(StopMultiTrackRecording(vip), 1);
    EXPECT_EQ(IsRecording, 0);
    EXPECT_EQ(RecordModeFlag, 0);
    // One record project per owning track; their first frames carry the same
    // clock stamp.
    std::vector<int16_t> firsts;
    int32_t length = -1;
    for (int owner : c.owners) {
      SampleInfo* t = GetTrack(vip, owner);
      RecordUnit* u = TrackRecordUnit(t);
      ASSERT_NE(u, nullptr);
      ProjektInfo* p = u->ru_Projekt;
      ASSERT_NE(p, nullptr) << owner;
      ASSERT_GT(p->pi_Size, 0);
      if (length < 0) length = p->pi_Size;
      EXPECT_EQ(p->pi_Size, length) << "every input ran as long";
      firsts.push_back(Values(GetTrack(p, 0), 0, 1)[0]);
      // The take's objects start at the selection in the VIP.
      const auto objects = Objects(t);
      ASSERT_EQ(objects.size(), 1u) << owner;
      EXPECT_EQ(objects[0]->ple_Position, c.position);
      EXPECT_EQ(objects[0]->ple_Projekt, p);
    }
    for (int16_t f : firsts) EXPECT_EQ(f, firsts[0]);
    DeleteAllProjekts();
    for (RecordUnit& u : RecordUnits) u.ru_Projekt = u.ru_Vip = nullptr;
  }
}

// An open time display follows the recording buffer by buffer from the
// take's place in the VIP; a closed one is left alone.
TEST_F(MultiTrackTest, AnOpenTimeDisplayFollowsTheRecording) {
  struct Display final : ShellTimeDisplay, ViewTimeDisplay {
    void OpenTimeDisplay() override {}
    void ChooseTimeDisplayFont() override {}
    int StoreTimeDisplayPos(int) override { return open; }
    void UpdateTimeDisplay(ProjektInfo* p, int32_t position) override { shown.push_back({p, position}); }
    void RefreshTimeDisplay() override {}
    int open = 1;
    std::vector<std::pair<ProjektInfo*, int32_t>> shown;
  } display;
  Service<ShellTimeDisplay>::Install(&display);
  Service<ViewTimeDisplay>::Install(&display);
  for (int open : {1, 0}) {
    SCOPED_TRACE(open);
    display.open = open;
    display.shown.clear();
    ProjektInfo* vip = MakeVip(6, 2, {0}, {1, 0});
    ASSERT_NE(vip, nullptr);
    vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 5000;
    ui->Answer(UiAnswer::Button2);  // "Recording OK?": No
    record::StartMultiTrackRecording(vip, 44100, 1);
    ASSERT_EQ(IsRecording, 1);
    RecordUnit* u = TrackRecordUnit(GetTrack(vip, 0));
    ASSERT_NE(u, nullptr);
    const int32_t start = u->ru_VipPosition;
    Run(500);
    const int32_t buffers = u->ru_RecordedSamples / u->ru_SamplesPerBuffer;
    std::vector<std::pair<ProjektInfo*, int32_t>> want;
    for (int32_t k = 1; open && k <= buffers; ++k) want.push_back({vip, start + k * u->ru_SamplesPerBuffer});
    EXPECT_GE(buffers, 2);
    EXPECT_EQ(display.shown, want);
    EXPECT_EQ(StopMultiTrackRecording(vip), 1);
    DeleteAllProjekts();
    for (RecordUnit& r : RecordUnits) r.ru_Projekt = r.ru_Vip = nullptr;
  }
}

TEST_F(MultiTrackTest, RealTimeInputFillsTheRingInOrderAndStoresNothing) {
  ProjektInfo* vip = MakeVip(6, 2, {0}, {1, 0});
  InstallVipPlay();
  TheSettings.StudioBuffer = 4410;
  TheSettings.Flags |= FLAGS_VIP_RECORD_REALTIME;
  record::StartMultiTrackRecording(vip, 44100, 1);
  ASSERT_EQ(IsRecording, 1);
  RecordUnit& u = RecordUnits[1];
  ASSERT_NE(u.ru_InputRing[0], nullptr);
  Run(300);  // about three buffers of 4410 frames
  EXPECT_GE(u.ru_RingWrite, 2);
  // Each ring slot holds the buffer that filled in turn: the stamps run on
  // from one slot into the next (stereo frames, left channel first).
  const auto* first = reinterpret_cast<const int16_t*>(u.ru_InputRing[0]);
  const auto* second = reinterpret_cast<const int16_t*>(u.ru_InputRing[1]);
  EXPECT_EQ(static_cast<uint16_t>(second[0]), static_cast<uint16_t>(first[0] + 4410));
  EXPECT_EQ(static_cast<uint16_t>(first[2 * 4409]), static_cast<uint16_t>(first[0] + 4409));
  EXPECT_EQ(StopMultiTrackRecording(vip), 1);
  EXPECT_TRUE(ui->Ids().empty()) << "no question in the real-time mode";
  EXPECT_EQ(u.ru_Projekt, nullptr) << "no record project";
  EXPECT_TRUE(Objects(GetTrack(vip, 0)).empty());
}

// Live input: the armed track plays its input in place of its objects, one
// input buffer per output buffer; on the null devices the output is the input
// delayed by the output ring, frame for frame.
TEST_F(MultiTrackTest, LiveInputPlaysTheInputDelayedByTheRing) {
  NullAudioConfig config;
  config.inputDevices = 8;
  config.captureDirectory = dir.string();
  SetNullAudioConfig(config);
  ProjektInfo* vip = MakeVip(6, 2, {0}, {1, 0});
  ASSERT_NE(vip, nullptr);
  for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t)) t->si_TrackFlags &= ~TRK_MUTE;
  vip->pi_MixHeadroom = 0;  // the input unattenuated, as it came
  InstallVipPlay();
  constexpr int32_t kN = 4410;
  TheSettings.StudioBuffer = kN;
  TheSettings.PlayDevice = 0;
  TheSettings.Flags |= FLAGS_VIP_RECORD_REALTIME;
  record::StartMultiTrackRecording(vip, 44100, 1);
  ASSERT_EQ(IsRecording, 1);
  Run(2500);
  EXPECT_EQ(StopMultiTrackRecording(vip), 1);
  ClosePlayUnits();
  WavContents wav;
  std::string error;
  ASSERT_TRUE(ReadWavFile(NullAudioCapturePath(0), &wav, &error)) << error;
  const std::vector<int16_t> out = WavSamples16(wav);
  const auto frames = static_cast<int32_t>(out.size() / 2);
  int32_t first = 0;
  while (first < frames && out[2 * first] == 0 && out[2 * first + 1] == 0) ++first;
  ASSERT_LT(first + 15 * kN, frames) << "the input is heard";
  EXPECT_EQ(first, TheSettings.BufferNumber * kN) << "the ring's buffers, rendered before any input came";
  // The input frame the first frame heard is, found by its stamps.
  int64_t delay = -1;
  for (int64_t f = 0; f < 200000 && delay < 0; ++f)
    if (NullInputCounterSample(static_cast<uint64_t>(f), 0) == out[2 * first] &&
        NullInputCounterSample(static_cast<uint64_t>(f), 1) == out[2 * first + 1] &&
        NullInputCounterSample(static_cast<uint64_t>(f + 1), 0) == out[2 * first + 2])
      delay = first - f;
  // Input and output run on one clock from frame 0: the input is heard one
  // ring of output buffers later.
  ASSERT_EQ(delay, TheSettings.BufferNumber * kN);
  for (int32_t i = first; i < first + 15 * kN; ++i) {
    const auto f = static_cast<uint64_t>(i - delay);
    ASSERT_EQ(out[2 * i], NullInputCounterSample(f, 0)) << i;
    ASSERT_EQ(out[2 * i + 1], NullInputCounterSample(f, 1)) << i;
  }
}

// Punch recording: the armed track is silent from the punch-in to the
// punch-out; the other track and the armed track outside the window play.
TEST_F(MultiTrackTest, PunchModeMutesTheRecordTrackInsideItsWindow) {
  InstallVipPlay();
  constexpr int32_t kN = 1000, kLength = 8000, kIn = 2500, kOut = 5300;
  TheSettings.StudioBuffer = kN;
  auto source = [&](const std::string& name, int16_t value) {
    ProjektInfo* p = ProjektBuilder(name).Tracks(1).Storage(MEM_RAM).Length(kLength).Folder(dir.string() + "/").Make();
    std::vector<int16_t> v(kLength, value);
    VPointer* vp = CreateSamplePointer(GetTrack(p, 0), 0, VP_WRITE, "TEST", __LINE__, 0);
    WriteSamples(vp, v.data(), kLength);
    FreeSamplePointer(vp, "TEST", __LINE__);
    return p;
  };
  struct Case {
    const char* what;
    uint32_t flags;
    bool markers;
  } cases[] = {{"punch mode with markers", FLAGS_VIP_RECORD_PUNCH, true},
               {"punch mode without a punch-in", FLAGS_VIP_RECORD_PUNCH, false},
               {"markers without punch mode", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProjektInfo* vip = MakeVip(6, 2, {0}, {1, 0});
    ASSERT_NE(vip, nullptr);
    vip->pi_Size = kLength;
    vip->pi_MixHeadroom = 0;
    for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t)) t->si_TrackFlags &= ~TRK_MUTE;
    int track = 0;
    for (ProjektInfo* src : {source("ARMED.RAP", 1000), source("OTHER.RAP", 100)}) {
      PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
      o->ple_Projekt = src;
      o->ple_Sample = LockSample(GetTrack(src, 0));
      o->ple_StartSample = o->ple_Position = 0;
      o->ple_EndSample = o->ple_EndPosition = kLength;
      InsertObjectSorted(o, GetTrack(vip, track++));
    }
    if (c.markers) {
      for (auto [at, flag] : {std::pair{kIn, CURSOR_PUNCHIN}, std::pair{kOut, CURSOR_PUNCHOUT}}) {
        EntryDescriptor d{at, at, 0, 0, flag == CURSOR_PUNCHIN ? "PI" : "PO"};
        NewCursorEntry(vip, &d)->ple_Flags |= flag;
      }
    }
    TheSettings.Flags = (TheSettings.Flags & ~FLAGS_VIP_RECORD_MODES) | c.flags;
    PlayUnit* u = &PlayUnits[0];
    u->pu_Master = 1;
    ASSERT_TRUE(SetupProjektPlayUnit(u, vip, -1, 0));
    vip->pi_PlayOptions = PLAYOPT_ONCE;
    u->pu_RenderPos = 0;
    StopRequest = 0;
    std::vector<int16_t> out;
    for (int guard = 0; guard < 100 && !StopRequest; ++guard) {
      ASSERT_TRUE(FillOutputBuffer(u, 1, -1, 0));
      const int16_t* b = u->pu_Buffers[u->pu_RingIndex];
      out.insert(out.end(), b, b + 2 * kN);
    }
    StopRequest = 0;
    ClosePlayUnit(u);
    TheSettings.Flags &= ~FLAGS_VIP_RECORD_MODES;
    ASSERT_GE(out.size(), 2u * kLength);
    const bool muting = c.flags && c.markers;
    for (int32_t i = 0; i < kLength; ++i) {
      const int16_t want = muting && i >= kIn && i < kOut ? 100 : 1100;
      ASSERT_EQ(out[2 * i], want) << i;
    }
    DeleteAllProjekts();
  }
}

TEST_F(MultiTrackTest, TracksSharingAnInputOrAMissingInputAreRefusedBeforeAnyUnitOpens) {
  ProjektInfo* vip = MakeVip(6, 3, {0, 2}, {3, 1, 3});
  record::StartMultiTrackRecording(vip, 44100, 1);
  EXPECT_EQ(IsRecording, 0);
  EXPECT_EQ(ui->CountText("The record tracks 1, 3 record from the same input"), 1);
  for (RecordUnit& u : RecordUnits) EXPECT_EQ(u.ru_Handle, nullptr);
  EXPECT_EQ(RecordModeFlag, 0);

  GetTrack(vip, 2)->si_InputDevice = 40;
  record::StartMultiTrackRecording(vip, 44100, 1);
  EXPECT_EQ(IsRecording, 0);
  EXPECT_EQ(ui->CountText("Cannot open waveform input device '40'"), 1);

  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t)) t->si_TrackFlags &= ~TRK_RECORD;
  record::StartMultiTrackRecording(vip, 44100, 1);
  EXPECT_EQ(ui->Ids().back(), 324);
}

// Escape in the middle of a multitrack recording ends it as the Stop of
// dialog 257: one question, the takes, the units closed.
TEST_F(MultiTrackTest, EscapeMidRecordingEndsItOnceAsStopDoes) {
  ProjektInfo* vip = MakeVip(6, 4, {0, 1}, {0, 1, 2, 3});
  ui->Answer(UiAnswer::Button1);
  record::StartMultiTrackRecording(vip, 44100, 1);
  Run(200);
  ui->AnswerKeys({0x1B});
  Run(200);
  ui->AnswerKeys({});
  Run(200);
  EXPECT_EQ(IsRecording, 0);
  int questions = 0;
  for (int id : ui->Ids()) questions += id == 61361;
  EXPECT_EQ(questions, 1);
  for (RecordUnit& u : RecordUnits) EXPECT_EQ(u.ru_Handle, nullptr);
  EXPECT_EQ(Objects(GetTrack(vip, 0)).size(), 1u);
  EXPECT_EQ(Objects(GetTrack(vip, 1)).size(), 1u);
}

TEST_F(MultiTrackTest, MultiMonitorFeedsTheTrackMetersAndStoresNothing) {
  ProjektInfo* vip = MakeVip(6, 2, {1}, {0, 1});
  StartMultiMonitor(vip, 44100);
  EXPECT_EQ(IsMonitoring, 1);
  Run(300);
  EXPECT_GT(GetTrack(vip, 1)->si_Meter.lm_RecordLeft, 0) << "the input reached the header meter";
  EXPECT_EQ(RecordUnits[1].ru_Projekt, nullptr);
  // Starting it again while it runs only resets the meters.
  StartMultiMonitor(vip, 44100);
  EXPECT_EQ(IsMonitoring, 1);
  StopMultiMonitor(vip);
  EXPECT_EQ(IsMonitoring, 0);
  EXPECT_EQ(RecordUnits[1].ru_Handle, nullptr);
}

TEST_F(MultiTrackTest, TrackInputPeaksNeverWriteATrackPastTheLast) {
  ProjektInfo* vip = MakeVip(2, 4, {3}, {0, 1, 2, 3});
  vip->pi_RecordMark = 2;
  RecordUnit u{};
  u.ru_Vip = vip;
  u.ru_Index = 3;
  u.ru_Device = 3;
  // Track 3 (the last, a right track) owns the unit of input 3.
  ShowTrackInputPeaks(&u, 1000, 2000);
  SampleInfo* last = GetTrack(vip, 3);
  EXPECT_EQ(last->si_Meter.lm_RecordLeft, 1000);
  EXPECT_EQ(last->si_Meter.lm_RecordRight, 2000);
  // A mono track hands its right peak to the next track's values.
  GetTrack(vip, 3)->si_TrackFlags &= ~TRK_RECORD;
  GetTrack(vip, 2)->si_TrackFlags |= TRK_RECORD;
  u.ru_Index = u.ru_Device = 2;
  ShowTrackInputPeaks(&u, 300, 400);
  EXPECT_EQ(GetTrack(vip, 2)->si_Meter.lm_RecordLeft, 300);
  EXPECT_EQ(last->si_Meter.lm_RecordLeft, 300);
  EXPECT_EQ(last->si_Meter.lm_RecordRight, 400);
}

// The punch markers set while playing sit half a crossfade inside the record
// position of the unit that handled the most punch buffers.
TEST_F(MultiTrackTest, PunchMarkersWhilePlayingFollowTheRecordPosition) {
  ProjektInfo* vip = MakeVip(6, 2, {0, 1}, {0, 1});
  vip->pi_AutoCrossfade = 1;
  const int32_t x = static_cast<int32_t>(vip->pi_Rate * TheSettings.CrossFadeTime * 0.001);
  RecordUnits[0].ru_PunchBuffers = 3;
  RecordUnits[0].ru_PunchPosition = 40000;
  RecordUnits[1].ru_PunchBuffers = 5;
  RecordUnits[1].ru_PunchPosition = 50000;
  EXPECT_EQ(GetRecordPosition(vip), 50000);
  IsPlaying = 1;
  record::SetPunchMarker(vip, 0);
  IsPlaying = 0;
  EXPECT_EQ(FindCursorByFlag(vip, CURSOR_PUNCHIN)->ple_StartSample, 50000 + x / 2);
  RecordUnits[1].ru_PunchPosition = 60000;
  IsPlaying = 1;
  record::SetPunchMarker(vip, 1);
  IsPlaying = 0;
  EXPECT_EQ(FindCursorByFlag(vip, CURSOR_PUNCHOUT)->ple_StartSample, 60000 - x / 2);
  for (RecordUnit& u : RecordUnits) u.ru_PunchBuffers = 0;
  EXPECT_EQ(GetRecordPosition(vip), GetPlayPosition(vip)) << "no unit ran: the play position";
}

}  // namespace
