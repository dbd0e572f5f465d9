// The recorder under load and failure: overruns of a stalled ui loop, a late
// buffer, a full disk, the track and file limits, refusals of the device and
// of the target, and the conversions to float and to 44.1 kHz.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <tuple>

#include "engine/kernels.h"
#include "platform/audio/wavfile.h"
#include "platform/file/file.h"
#include "tests/engine/record/record_fixture.h"
#include "tests/support/overview_values.h"
#include "tests/support/projekt_builder.h"

namespace {

// Drives single recordings on unit 0 through injected faults and checks what ends up stored.
// Start() opens a take, the simulated clock is moved on to produce input, and Stop() queues the
// user's answer and ends the take. The null device's input is a counter, so each stored value can
// be computed from its frame number and a lost, repeated or shifted frame shows up. Faults and
// answers have to be set before the clock moves past the point where they are needed, because the
// recorder does its work while the clock advances.
class RecordFaultTest : public RecordTest {
 protected:
  // A mono HD recording on unit 0 (started, not ended).
  uint64_t Start(int32_t rate = 44100, int mode = 0, int storage = 0, ProjektInfo* projekt = nullptr) {
    SingleRecordSetup s;
    s.projekt = projekt;
    s.rate = rate;
    s.mode = mode;
    s.storage = storage;
    s.waveFormat = true;
    s.callback = FrameMsgWindow;
    // Read before the recording starts, so that stored frame i of a fresh take is expected to be
    // input frame first + i.
    const uint64_t first = ClockFrame(rate);
    // Kept in a member because the return value is the first frame; the refusal tests expect 0
    // here.
    started = StartSingleRecording(s);
    return first;
  }
  void Stop(bool keep = true) {
    // Queued ahead of the call, since the question is asked inside EndSingleRecording().
    ui->Answer(keep ? UiAnswer::Button1 : UiAnswer::Button2);
    EndSingleRecording();
  }
  // The disk has room again once the user is asked (the file layer's
  // instrumentation is taken away before the answer).
  struct FreedOnQuestion final : ScriptedUi {
    UiAnswer ShowQuestion(const QuestionRequest& request) override {
      SetFileInstrumentation(nullptr);
      return ScriptedUi::ShowQuestion(request);
    }
  };
  void UseFreedOnQuestion() {
    // The old ui is destroyed before the new one is built; assigning directly would build the new
    // one first. Answers queued earlier go with it, so this has to be called before Answer().
    ui.reset();
    ui = std::make_unique<FreedOnQuestion>();
  }
  int Count(int id) const {
    // The write error is recognised by its text, not by its number. Other boxes match on id or
    // help context, and one that matches both still counts once.
    if (id == 61224) return ui->CountText("Write error in File");
    int n = 0;
    for (const auto& s : ui->shown) n += s.kind != ScriptedUi::Shown::Status && (s.id == id || s.helpContext == id);
    return n;
  }
  static std::vector<char> Bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  int started = 0;
};

TEST_F(RecordFaultTest, AStalledLoopMarksWhereFramesWereLostAndStoresTheRest) {
  TheSettings.RecordBuffer = 4411;
  const uint64_t first = Start();
  ASSERT_EQ(started, 1);
  AdvanceSimulatedClockMs(300);
  open = false;  // the ui loop stalls: no buffer goes back to the device
  AdvanceSimulatedClockMs(900);
  open = true;
  AdvanceSimulatedClockMs(400);
  const uint64_t end = ClockFrame(44100);
  Stop();
  ProjektInfo* p = RecordUnits[0].ru_Projekt;
  const int64_t lost = GetNullAudioStats().droppedFrames;
  ASSERT_GT(lost, 0);
  PlayListEntry* e1 = FindCursorByName(p, "E1");
  ASSERT_TRUE(e1);
  EXPECT_FALSE(FindCursorByName(p, "E2"));
  // Whole buffers are either stored or lost, so the mark lies on a multiple of 4411 frames.
  const auto gap = static_cast<uint64_t>(e1->ple_StartSample);
  EXPECT_EQ(gap % 4411, 0u);
  const std::vector<int16_t> v = Values16(FirstEntry<SampleInfo>(&p->pi_Tracks.list));
  ASSERT_EQ(v.size(), end - first - static_cast<uint64_t>(lost));
  // Stored frames before the mark follow the input directly; from the mark on they are shifted by
  // the loss. With a mark at 8822 and 4411 frames lost, stored frame 8822 would hold input frame
  // first + 13233.
  for (uint64_t i = 0; i < v.size(); ++i)
    ASSERT_EQ(v[i], NullInputCounterSample(i < gap ? first + i : first + i + static_cast<uint64_t>(lost), 0)) << i;
  bool shown = false;
  for (const auto& s : ui->shown)
    shown |= s.kind == ScriptedUi::Shown::Status && s.pane == 1 && s.text == "Buf: 6 / 6 Max: 6 Err: 1";
  EXPECT_TRUE(shown);
}

TEST_F(RecordFaultTest, ALateBufferLosesNothing) {
  SetNullAudioFaults(NullAudioFaults{.lateInputBuffer = 3, .lateInputByMs = 400});
  const uint64_t first = Start(48000, 1);
  AdvanceSimulatedClockMs(1500);
  const uint64_t end = ClockFrame(48000);
  Stop();
  ProjektInfo* p = RecordUnits[0].ru_Projekt;
  // The size has to cover the full elapsed time: 1500 ms at 48000 Hz is 72000 frames.
  EXPECT_EQ(p->pi_Size, static_cast<int32_t>(end - first));
  EXPECT_FALSE(FindCursorByName(p, "E1"));
  // Mode 1 records two mono tracks, so the second one carries input channel 1.
  const std::vector<int16_t> right = Values16(NextEntry(FirstEntry<SampleInfo>(&p->pi_Tracks.list)));
  for (uint64_t i = 0; i < right.size(); ++i) ASSERT_EQ(right[i], NullInputCounterSample(first + i, 1)) << i;
}

// A full disk while a box pumps nothing further: one message, one question.
TEST_F(RecordFaultTest, AFullDiskEndsTheRecordingOnceAndKeepsWhatWasStored) {
  UseFreedOnQuestion();
  TheSettings.RecordBuffer = 4411;
  const uint64_t first = Start(44100, 2);
  AdvanceSimulatedClockMs(250);
  ProjektInfo* p = RecordUnits[0].ru_Projekt;
  SampleInfo* track = FirstEntry<SampleInfo>(&p->pi_Tracks.list);
  FileInstrumentation full;
  // Failing this one handle leaves writes to the other files working.
  full.failHandle = track->si_Extension->se_File;
  full.failWritesAfterBytes = 4411 * 4 * 3 + 1000;  // inside the fourth buffer from here
  SetFileInstrumentation(&full);
  // Taken before the disk fills; it counts values, two for each stereo frame, hence the halving
  // below.
  const int32_t before = RecordUnits[0].ru_Length;
  // Both answers are queued now because the take ends by itself during the clock advance, without
  // Stop().
  ui->Answer(UiAnswer::Button1);  // the write error's box
  ui->Answer(UiAnswer::Button1);  // "Recording OK?" Yes
  AdvanceSimulatedClockMs(1000);
  SetFileInstrumentation(nullptr);
  EXPECT_EQ(IsRecording, 0);
  EXPECT_EQ(Count(61224), 1);
  EXPECT_EQ(Count(61361), 1);
  // The partly written fourth buffer does not count. If 17644 values were there before, the size
  // is 8822 + 13233 = 22055 frames.
  EXPECT_EQ(p->pi_Size, before / 2 + 3 * 4411);
  FitSampleFile(track);
  WavContents wav;
  std::string error;
  ASSERT_TRUE(ReadWavFile(track->si_Extension->se_Path, &wav, &error)) << error;
  const std::vector<int16_t> v = WavSamples16(wav);
  ASSERT_EQ(v.size(), static_cast<size_t>(p->pi_Size) * 2);
  for (size_t i = 0; i < v.size() / 2; ++i) ASSERT_EQ(v[2 * i], NullInputCounterSample(first + i, 0)) << i;
  ASSERT_TRUE(FindRangeByName(p, "Take1"));
}

TEST_F(RecordFaultTest, DeleteAfterAFullDiskLeavesAnAppendedProjectsFilesByteForByte) {
  Start(44100, 0);
  AdvanceSimulatedClockMs(300);
  Stop();
  ProjektInfo* p = RecordUnits[0].ru_Projekt;
  SampleInfo* track = FirstEntry<SampleInfo>(&p->pi_Tracks.list);
  const std::string path = track->si_Extension->se_Path, overview = track->si_Overview->si_Extension->se_Path;
  FitSampleFile(track);
  // The reference bytes are read before the second take starts, so they hold the first take alone.
  const auto data = Bytes(path), peaks = Bytes(overview);
  UseFreedOnQuestion();
  // The unit still holds the first take's project, so this take is appended to it.
  Start(44100, 0);
  FileInstrumentation full;
  full.failHandle = track->si_Extension->se_File;
  // 9000 bytes are 4500 mono frames, about 102 ms, so the 800 ms below run well past the limit.
  full.failWritesAfterBytes = 9000;
  SetFileInstrumentation(&full);
  ui->Answer(UiAnswer::Button1);  // the write error's box
  ui->Answer(UiAnswer::Button2);  // "Recording OK?" Delete
  AdvanceSimulatedClockMs(800);
  SetFileInstrumentation(nullptr);
  EXPECT_EQ(Count(61224), 1);
  EXPECT_EQ(Count(61361), 1);
  EXPECT_EQ(Bytes(path), data);
  EXPECT_EQ(overview_values::WithoutStamp(Bytes(overview)), overview_values::WithoutStamp(peaks));
  EXPECT_FALSE(FindRangeByName(p, "Take2"));
}

TEST_F(RecordFaultTest, ADeviceOutsideTheListIsRefusedWithoutTouchingAUnit) {
  TheSettings.RecordDevice = 40;
  Start();
  EXPECT_EQ(started, 0);
  EXPECT_EQ(Count(61231), 1);
  EXPECT_EQ(IsRecording, 0);
  for (const auto& u : RecordUnits) EXPECT_EQ(u.ru_Handle, nullptr);
  // A listed device that refuses the format or the opening.
  TheSettings.RecordDevice = 1;
  SetNullAudioFaults(NullAudioFaults{.refuseInputQuery = WAVERR_BADFORMAT});
  Start();
  EXPECT_EQ(Count(61333), 1);
  // This replaces the earlier fault set, so the query passes again and the opening is what fails.
  SetNullAudioFaults(NullAudioFaults{.refuseInputOpen = MMSYSERR_ALLOCATED});
  Start();
  // Two in all, as the box from the unlisted device is still in the ui's list.
  EXPECT_EQ(Count(61231), 2);
  EXPECT_EQ(started, 0);
}

TEST_F(RecordFaultTest, FloatIsRefusedForA16BitProjectBeforeAnyWrite) {
  Start();
  AdvanceSimulatedClockMs(200);
  Stop();
  ProjektInfo* p = RecordUnits[0].ru_Projekt;
  const int32_t size = p->pi_Size;
  TheSettings.Flags |= FLAGS_RECORD_FLOAT;
  Start();
  EXPECT_EQ(started, 0);
  EXPECT_EQ(Count(294), 1);
  EXPECT_EQ(p->pi_Size, size);
  EXPECT_EQ(RecordUnits[0].ru_Handle, nullptr);
  // Into a new project float is stored as the input x 256, level 1 along.
  RecordUnits[0].ru_Projekt = nullptr;
  RecordName = "FLOAT.HDP";
  const uint64_t first = Start(48000, 1);
  ASSERT_EQ(started, 1);
  AdvanceSimulatedClockMs(321);
  Stop();
  ProjektInfo* f = RecordUnits[0].ru_Projekt;
  SampleInfo* left = FirstEntry<SampleInfo>(&f->pi_Tracks.list);
  ASSERT_EQ(left->si_BytesPerSample, 4);
  const std::vector<float> v = ValuesF(NextEntry(left));
  ASSERT_EQ(v.size(), static_cast<size_t>(f->pi_Size));
  // A 16-bit value times 256 fits a float's 24-bit mantissa, so exact comparison holds: 1000
  // becomes 256000.0.
  for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], NullInputCounterSample(first + i, 1) * 256.0f) << i;
  std::vector<float> peaks(v.size() / OVERVIEW_FACTOR + 2);
  const int32_t n = PeaksOf(reinterpret_cast<const uint8_t*>(v.data()), static_cast<int32_t>(v.size()), 4, 0,
                            peaks.data());
  // The buffer was made with room to spare; cut it to the count PeaksOf returned before comparing.
  peaks.resize(static_cast<size_t>(n));
  EXPECT_EQ(ValuesF(NextEntry(left)->si_Overview), peaks);
}

TEST_F(RecordFaultTest, ResamplingEqualsTheKernelRunOnceOverTheWholeInput) {
  TheSettings.Flags |= FLAGS_RECORD_RESAMPLE;
  // 11025 Hz into two float tracks: the largest step up, in every buffer.
  for (auto [rate, mode, asFloat] : {std::tuple{48000, 2, false}, {22050, 2, false}, {11025, 1, true}}) {
    SCOPED_TRACE(rate);
    // The flag is not cleared again in this loop, so the float case has to stay last.
    if (asFloat) TheSettings.Flags |= FLAGS_RECORD_FLOAT;
    RecordUnits[0].ru_Projekt = nullptr;
    RecordName = "RS" + std::to_string(rate) + ".HDP";
    const uint64_t first = Start(rate, mode);
    ASSERT_EQ(started, 1);
    AdvanceSimulatedClockMs(777);
    // Counted before Stop(), as the number of input frames the take received.
    const uint64_t frames = ClockFrame(rate) - first;
    EXPECT_NEAR(PlaySpeed, 44100.0 / rate, 1e-12);
    Stop();
    EXPECT_EQ(PlaySpeed, 1.0);
    EXPECT_EQ(RecordSpeedFactor, 1.0);
    ProjektInfo* p = RecordUnits[0].ru_Projekt;
    EXPECT_EQ(p->pi_Rate, 44100);
    std::vector<int16_t> input;
    for (uint64_t i = 0; i < frames; ++i) {
      input.push_back(NullInputCounterSample(first + i, 0));
      input.push_back(NullInputCounterSample(first + i, 1));
    }
    VarispeedState state{};
    // Input frames per output frame, the inverse of PlaySpeed: 11025 Hz gives 0.25 here and 4
    // there.
    const double f = rate / 44100.0;
    // The output length comes from the fresh state, before the conversion below is handed that
    // state.
    const int32_t m = VarispeedFramesFrom(&state, static_cast<int32_t>(frames), f);
    std::vector<int16_t> want(static_cast<size_t>(m) * 2);
    VarispeedRecordFrames16(&state, want.data(), input.data(), m, f, 2);
    EXPECT_EQ(p->pi_Size, m);
    SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list);
    if (!asFloat) {
      // Mode 2 keeps both channels interleaved in one track, the same layout as the kernel's
      // output.
      EXPECT_EQ(Values16(t), want);
      continue;
    }
    const std::vector<float> left = ValuesF(t), right = ValuesF(NextEntry(t));
    ASSERT_EQ(left.size(), static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i) {
      // The two mono tracks are compared with the even and odd values of the interleaved result.
      ASSERT_EQ(left[static_cast<size_t>(i)], want[2 * static_cast<size_t>(i)] * 256.0f) << i;
      ASSERT_EQ(right[static_cast<size_t>(i)], want[2 * static_cast<size_t>(i) + 1] * 256.0f) << i;
    }
  }
}

}  // namespace
