// Play units on the null device: the buffer settings, the ring's refill and
// statistics, the device's faults, and the ends of a unit's life.
#include "engine/playunit.h"

#include "engine/physrender.h"
#include "model/store/pagecache.h"
#include "model/base/prim.h"
#include "platform/file/file.h"
#include "res/strings.h"
#include "tests/engine/play_fixture.h"

namespace {

using PlayUnitTest = PlayTest;

// Picks the message boxes out of everything the scripted UI recorded, in the order shown. The
// entries are copied, so a result stays valid after ui->shown is cleared.
std::vector<ScriptedUi::Shown> Boxes(const ScriptedUi& ui) {
  std::vector<ScriptedUi::Shown> boxes;
  for (const auto& s : ui.shown)
    if (s.kind == ScriptedUi::Shown::Box) boxes.push_back(s);
  return boxes;
}

// The buffer count is held to 2..10 and the frames per buffer to 20..65536. The table takes both
// limits, one step past them, and wild values: 11 and 65537 become 10 and 65536, while -5 and 1 <<
// 30 become 2 and 65536. The byte size follows the clamped value, four bytes a frame, so a setting
// of 19 gives 20 frames and 80 bytes.
TEST_F(PlayUnitTest, BufferSettingsAreHeldWithinWhatTheRingTakes) {
  struct Case {
    int32_t bufferNumber, ramBuffer;
    int32_t count, samples;
  };
  const Case cases[] = {
      {0, 0, 2, 20},          {1, 19, 2, 20},        {6, 4000, 6, 4000},
      {10, 65536, 10, 65536}, {11, 65537, 10, 65536}, {-5, 1 << 30, 2, 65536},
  };
  ProjektInfo* p = MakeRamp(2, 1000);
  for (const Case& c : cases) {
    TheSettings.BufferNumber = c.bufferNumber;
    TheSettings.RamBuffer = c.ramBuffer;
    PlayUnit* u = &PlayUnits[0];
    u->pu_Master = 1;
    ASSERT_EQ(SetupProjektPlayUnit(u, p, 0, FrameMsgWindow), 1);
    EXPECT_EQ(u->pu_BufferCount, c.count) << c.bufferNumber;
    EXPECT_EQ(u->pu_SamplesPerBuffer, c.samples) << c.ramBuffer;
    EXPECT_EQ(u->pu_BufferBytes, 4 * c.samples);
    // Each pass has to give the unit back, because the next one sets up the same unit with other
    // sizes.
    ClosePlayUnit(u);
  }
  // The other sizes have the System dialog's wider range; none is ever 0.
  struct Size {
    // Pairs a setting with the function that reads it clamped, so that one loop can drive all
    // three through the same two extremes.
    int32_t* setting;
    int32_t (*get)();
  };
  for (const Size z : {Size{&TheSettings.TestBuffer, TestBufferSamples}, Size{&TheSettings.StudioBuffer, StudioBufferSamples},
                       Size{&TheSettings.RealtimeBuffer, RealtimeBufferSamples}}) {
    *z.setting = 0;
    EXPECT_EQ(z.get(), kMinSamplesPerBuffer);
    *z.setting = 1 << 30;
    EXPECT_EQ(z.get(), kMaxSamplesPerBuffer);
  }
}

TEST_F(PlayUnitTest, PreloadShowsItsProgressOverTheRing) {
  // Start, steps and end go into one log, so the comparison checks their order as well as their
  // texts.
  struct ProgressUi : ScriptedUi {
    void StartProgress(const std::string& text) override { log.push_back("start " + text); }
    void SetProgress(int64_t done, int64_t total) override {
      log.push_back(std::to_string(done) + "/" + std::to_string(total));
    }
    void EndProgress() override { log.push_back("end"); }
    std::vector<std::string> log;
  };
  // The old object is destroyed before its successor is built. A plain assignment would build the
  // new one first and have both alive for a moment.
  ui.reset();
  ui = std::make_unique<ProgressUi>();
  ProjektInfo* p = MakeRamp(2, 60000);
  ASSERT_EQ(PreparePlay(p), 1);
  // The cast holds because ui was just made a ProgressUi. Progress is shown before a buffer is
  // filled, so the count runs from 0/4 to 3/4 and 4/4 never appears.
  EXPECT_EQ(static_cast<ProgressUi&>(*ui).log,
            (std::vector<std::string>{"start Preloading data... ", "0/4", "1/4", "2/4", "3/4", "end"}));
  ClosePlayUnits();
}

TEST_F(PlayUnitTest, EmptyProjectCannotBeSetUpAndTheToggleStartsNothing) {
  ProjektInfo* p = MakeRamp(2, 1000);
  // Only the length is forced to zero; the project was built with 1000 frames, and the length is
  // put back at the end of the test.
  p->pi_Size = 0;
  EXPECT_EQ(SetupProjektPlayUnit(&PlayUnits[0], p, 0, FrameMsgWindow), 0);
  TogglePlay(p, 0);
  EXPECT_EQ(IsPlaying, 0);
  EXPECT_EQ(PlayUnits[0].pu_State, 0);
  p->pi_Size = 1000;
}

// At 22.7 ms a buffer holds about 1000 frames, so 25500 frames take 26 buffers. The ten slots are
// therefore refilled and reused more than once, and the last buffer is only part full, which is
// why the expected positions are padded.
TEST_F(PlayUnitTest, FullRingUsesEveryBufferSlotAndComesBackInOrder) {
  TheSettings.BufferNumber = kMaxPlayBuffers;
  ProjektInfo* p = MakeRamp(2, 30000);
  Select(p, 0, 25500);
  p->pi_PlayOptions = PLAYOPT_ONCE;
  TogglePlay(p, 0);
  const PlayUnit& u = PlayUnits[0];
  for (int i = 0; i < kMaxPlayBuffers; ++i) EXPECT_NE(u.pu_WaveHeaders[i], nullptr) << i;
  EXPECT_EQ(u.pu_Queued, kMaxPlayBuffers);
  RunUntilClosed();
  EXPECT_EQ(Captured(), Frames(PadToBuffers(Span(0, 25500))));
  const NullAudioStats s = GetNullAudioStats();
  EXPECT_EQ(s.underruns, 0);
  EXPECT_EQ(s.refusedWrites, 0);
}

// Completions arrive out of ring order here, yet the audio must not. That works only if a refill
// takes the next stretch of the selection at the moment it is made, and not one tied to its slot
// number.
TEST_F(PlayUnitTest, ABufferHandedBackLateIsRefilledWhenItComesAndTheAudioStaysInOrder) {
  ProjektInfo* p = MakeRamp(2, 30000);
  Select(p, 500, 14500);
  p->pi_PlayOptions = PLAYOPT_ONCE;
  NullAudioFaults f;
  f.lateBuffer = 2;
  f.lateByMs = 40;  // comes back after two more buffers have played
  SetNullAudioFaults(f);
  TogglePlay(p, 0);
  RunUntilClosed();
  EXPECT_EQ(Captured(), Frames(PadToBuffers(Span(500, 14500))));
  EXPECT_EQ(PlayUnits[0].pu_Queued, 0);
}

TEST_F(PlayUnitTest, PlayWithPreloadShowsTheNoteWithTheRingQueuedAndPaused) {
  // The note reports through statics (the hook takes no capture); each run
  // of the test starts them afresh.
  static int notes, queuedAtNote;
  static int32_t stateAtNote;
  static int64_t playedAtNote;
  notes = 0;
  // The value -1 cannot come from a real reading, so a hook that never ran is told apart from one
  // that saw zero.
  queuedAtNote = -1;
  stateAtNote = 0;
  playedAtNote = -1;
  SetPreloadDialogHook([] {
    ++notes;
    queuedAtNote = PlayUnits[0].pu_Queued;
    stateAtNote = PlayUnits[0].pu_State;
    // 200 ms is more than twice what the four queued buffers last (about 91 ms), so a count of
    // zero afterwards shows that the device is paused and not merely slow to start. The count must
    // be read after this step.
    AdvanceSimulatedClockMs(200);  // the user reads the note
    playedAtNote = GetNullAudioStats().buffersPlayed;
  });
  ProjektInfo* p = MakeRamp(2, 60000);
  TogglePlay(p, 1);
  // The hook is a global setting and has to be removed, or later tests would run it too.
  SetPreloadDialogHook(nullptr);
  EXPECT_EQ(notes, 1);
  EXPECT_EQ(queuedAtNote, kBuffers);
  EXPECT_EQ(stateAtNote, PU_STATE_PRELOADED);
  EXPECT_EQ(playedAtNote, 0) << "the paused device plays nothing before the start";
  EXPECT_EQ(IsPlaying, 1);
  StopPlay();
  RunUntilClosed();
}

// Two counts are checked: the unit's own, which feeds the status line, and the device's, which
// notes that it had nothing to play. Neither stops the playback.
TEST_F(PlayUnitTest, StalledUiLoopCountsAnUnderrunAndShowsIt) {
  ProjektInfo* p = MakeRamp(2, 60000);
  Select(p, 0, 60000);
  p->pi_PlayOptions = PLAYOPT_ONCE;
  TogglePlay(p, 0);
  AdvanceSimulatedClockMs(30);
  open = false;                   // the ui thread is busy elsewhere
  AdvanceSimulatedClockMs(200);   // longer than the whole ring plays
  open = true;
  AdvanceSimulatedClockMs(30);
  EXPECT_EQ(IsPlaying, 1) << "an underrun is only counted";
  EXPECT_GE(PlayUnits[0].pu_Underruns, 1);
  EXPECT_NE(ui->LastStatus(1).find("Err:1"), std::string::npos) << ui->LastStatus(1);
  EXPECT_GE(GetNullAudioStats().underruns, 1) << "the device played silence meanwhile";
  StopPlay();
  RunUntilClosed();
}

TEST_F(PlayUnitTest, RingStatisticsShowFreeBuffers) {
  ProjektInfo* p = MakeRamp(2, 60000);
  Select(p, 0, 60000);
  TogglePlay(p, 0);
  AdvanceSimulatedClockMs(100);
  // Each return finds one of the four slots free and refills it before the next comes back, so the
  // highest number free at once stays at 1.
  EXPECT_EQ(ui->LastStatus(1), "Buf: 1/4 Max:1 Err:0");
  EXPECT_EQ(ui->LastStatus(2), "16 Bit Playback!");
  StopPlay();
  RunUntilClosed();
  EXPECT_EQ(ui->LastStatus(2), "") << "the note ends with the playback";
}

TEST_F(PlayUnitTest, CpuLoadIsShownOncePerRingCycleWhenAskedFor) {
  ProjektInfo* p = MakeRamp(2, 60000);
  Select(p, 0, 60000);
  TogglePlay(p, 0);
  AdvanceSimulatedClockMs(200);
  EXPECT_EQ(ui->LastStatus(0), "") << "off unless FLAGS_CPU_LOAD is set";
  // The flag is set while the unit plays, so it has to be looked at during the run and not just at
  // the start.
  TheSettings.Flags |= FLAGS_CPU_LOAD;
  AdvanceSimulatedClockMs(200);
  // The simulated clock stands still while a buffer is refilled.
  EXPECT_EQ(ui->LastStatus(0), "DSP: 0.00 % ");
  // The waits are chosen for this: 400 ms at 22.7 ms a buffer gives 17 returns, and the 17th has
  // ring index 16 % 4 = 0, where the count is cleared. Other waits could end in mid-cycle with a
  // count above zero.
  EXPECT_EQ(PlayUnits[0].pu_LoadCount, 0) << "cleared at ring index 0";
  StopPlay();
  RunUntilClosed();
}

// The load and underrun figures are planted by hand, since the simulated clock never shows a slow
// refill. Each source mode must then pick its own warning text; project play and plugin test share
// 300.
TEST_F(PlayUnitTest, OverloadWithUnderrunsAddsTheWarningOfTheSourceMode) {
  struct Case {
    int32_t mode;
    int warning;
  };
  ProjektInfo* p = MakeRamp(2, 200000);
  TheSettings.Flags |= FLAGS_CPU_LOAD;
  TheSettings.RealtimeBuffer = kN;
  for (const Case c : {Case{PU_PROJEKT, 300}, Case{PU_TEST_DYNAMICS, 316}, Case{PU_TEST_NOISERED, 317},
                       Case{PU_TEST_PLUGIN, 300}}) {
    ui->shown.clear();
    PlayUnits[0].pu_Master = 1;
    if (c.mode == PU_PROJEKT)
      TogglePlay(p, 0);
    else
      ASSERT_EQ(StartTestPlay(p, FrameMsgWindow, c.mode, 2), 1);
    AdvanceSimulatedClockMs(30);
    // Refills that took far longer than the buffers play, and a ring that ran dry.
    PlayUnits[0].pu_LoadMs = 100000;
    PlayUnits[0].pu_Underruns = 1;
    // Long enough for the project's ring to pass index 0 again, where the load is shown: the fifth
    // return comes at about 113 ms and this wait ends at 130 ms.
    AdvanceSimulatedClockMs(100);
    bool warned = false;
    // Every status text is searched, not just the last, because a later load display may already
    // have replaced the one with the warning. The rfind from position 0 tests for a prefix.
    for (const auto& s : ui->shown)
      if (s.kind == ScriptedUi::Shown::Status && s.pane == 0 && s.text.rfind("DSP: ", 0) == 0)
        warned |= s.text.find(ResText(c.warning)) != std::string::npos;
    EXPECT_TRUE(warned) << c.mode;
    StopPlay();
    StopTestPlay();
    RunUntilClosed();
  }
}

TEST_F(PlayUnitTest, OneRefusedWriteIsReportedAndPlayGoesOn) {
  ProjektInfo* p = MakeRamp(2, 60000);
  Select(p, 0, 20000);
  p->pi_PlayOptions = PLAYOPT_ONCE;
  NullAudioFaults f;
  f.writesBeforeRefusal = kBuffers + 1;  // the preload and one refill pass
  f.refusedWrites = 1;
  SetNullAudioFaults(f);
  TogglePlay(p, 0);
  AdvanceSimulatedClockMs(100);
  EXPECT_EQ(IsPlaying, 1);
  // A refused buffer is never queued, so it never comes back to be refilled. The ring goes on with
  // three buffers for the rest of the run.
  EXPECT_EQ(PlayUnits[0].pu_Queued, kBuffers - 1) << "the refused buffer left the ring";
  RunUntilClosed();
  EXPECT_EQ(ui->Ids(), std::vector<int>{61387});
  EXPECT_EQ(IsPlaying, 0);
  EXPECT_EQ(PlayUnits[0].pu_State, 0);
  // Every buffer but the refused one played, in order.
  const std::vector<int16_t> got = Captured();
  std::vector<int32_t> positions = Span(0, 20000);
  // Five writes are accepted and the sixth is refused, so frames 5 * kN up to 6 * kN are missing.
  // The play position has already moved past them and they are not sent again.
  positions.erase(positions.begin() + 5 * kN, positions.begin() + 6 * kN);
  EXPECT_EQ(got, Frames(PadToBuffers(positions)));
}

TEST_F(PlayUnitTest, WritesRefusedUntilTheRingEmptiesEndPlaybackAndTheTimerCloses) {
  ProjektInfo* p = MakeRamp(2, 60000);
  Select(p, 0, 60000);
  NullAudioFaults f;
  f.writesBeforeRefusal = kBuffers;
  // -1 refuses every write from here on, so each of the four returning buffers fails its refill
  // and shows one message.
  f.refusedWrites = -1;
  SetNullAudioFaults(f);
  TogglePlay(p, 0);
  ASSERT_EQ(IsPlaying, 1);
  // The ring plays out in 4 x 22.7 ms; the last return ends the run.
  AdvanceSimulatedClockMs(91);
  EXPECT_EQ(IsPlaying, 0);
  // The last return only marks the unit as stopped. The device is closed later, by the frame
  // timer, so the two states are checked one after the other.
  EXPECT_EQ(PlayUnits[0].pu_State, PU_STATE_STOPPED);
  AdvanceSimulatedClockMs(20);
  EXPECT_EQ(PlayUnits[0].pu_State, 0) << "closed on the next frame tick";
  EXPECT_EQ(ui->Ids(), std::vector<int>(kBuffers, 61387));
  EXPECT_EQ(SpaceToggleState, 0) << "the next toggle starts again";
}

TEST_F(PlayUnitTest, AWindowThatBecameEmptyEndsPlaybackOnceTheQueueDrains) {
  ProjektInfo* p = MakeRamp(2, 60000);
  Select(p, 20000, 30000);
  // Without PLAYOPT_ONCE the selection loops, so reaching its end cannot be what stops the
  // playback.
  p->pi_PlayOptions = 0;
  TogglePlay(p, 0);
  AdvanceSimulatedClockMs(30);
  ASSERT_EQ(IsPlaying, 1);
  // An edit took the project's end before the selection: nothing is left to play.
  p->pi_PlayOptions = PLAYOPT_FROM_CUT_END;
  const int32_t size = p->pi_Size;
  p->pi_Size = 10000;
  // By 30 ms one refill has been made, so five buffers were sent and the last ends at about 113
  // ms. This wait reaches 122 ms.
  AdvanceSimulatedClockMs(4 * 23);
  EXPECT_EQ(IsPlaying, 0) << "ended when the last queued buffer came back";
  AdvanceSimulatedClockMs(20);
  EXPECT_EQ(PlayUnits[0].pu_State, 0);
  EXPECT_TRUE(ui->Ids().empty());
  p->pi_Size = size;
}

TEST_F(PlayUnitTest, AnHdFileThatCannotBeReadMidPlayEndsPlaybackOnceTheQueueDrains) {
  ProjektInfo* p = MakeRamp(2, 60000, MEM_HD);
  ASSERT_NE(p, nullptr);
  Select(p, 0, 60000);
  p->pi_PlayOptions = 0;  // a loop: only the failure can end it
  // Off the page cache, so that every buffer reads the files.
  ASSERT_EQ(WriteAllPagesForPI(p), 1);
  // The pages are written out first and freed after; in the other order the ramp would be lost
  // before it reached the files.
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) ASSERT_EQ(FreeAllPagesForSI(t), 1);
  FileInstrumentation damaged;
  // Six buffers of kN frames, two tracks and two bytes a sample can be read, and the next read
  // fails.
  damaged.failReadsAfterBytes = 6 * kN * 2 * 2;  // the preload and two refills of two 16-bit tracks
  SetFileInstrumentation(&damaged);
  TogglePlay(p, 0);
  ASSERT_EQ(IsPlaying, 1);
  // The third refill fails; the three buffers still queued play out.
  AdvanceSimulatedClockMs(6 * 23);
  EXPECT_EQ(IsPlaying, 0) << "ended when the last queued buffer came back";
  AdvanceSimulatedClockMs(20);
  EXPECT_EQ(PlayUnits[0].pu_State, 0) << "closed on the next frame tick";
  // The instrumentation is a local object that was passed by pointer, so it is withdrawn before it
  // goes out of scope.
  SetFileInstrumentation(nullptr);
  const auto boxes = Boxes(*ui);
  ASSERT_EQ(boxes.size(), 1u) << "one read error, not one per buffer";
  EXPECT_NE(boxes[0].text.find("could not be read"), std::string::npos) << boxes[0].text;
  EXPECT_EQ(SpaceToggleState, 0) << "the next toggle starts again";
  // What was read played in order, and nothing after it.
  EXPECT_EQ(Captured(), Frames(Span(0, 6 * kN)));
}

TEST_F(PlayUnitTest, RefusalDuringPreloadClosesEveryUnit) {
  ProjektInfo* p = MakeRamp(2, 60000);
  NullAudioFaults f;
  // The third of four writes fails, so two buffers are already with the device when the set-up has
  // to be undone. Headers, buffers and messages must all be gone afterwards.
  f.writesBeforeRefusal = 2;
  SetNullAudioFaults(f);
  EXPECT_EQ(PreparePlay(p), 0);
  EXPECT_EQ(IsPlaying, 0);
  for (const PlayUnit& u : PlayUnits) {
    EXPECT_EQ(u.pu_State, 0);
    EXPECT_EQ(u.pu_Buffers[0], nullptr);
  }
  EXPECT_EQ(ui->Ids(), std::vector<int>{61387});
  EXPECT_EQ(MemoryTotals[MEMTYPE_WHDR], 0);
  EXPECT_EQ(MemoryTotals[MEMTYPE_BUFFER], 0) << "the shared scratch went with the last unit";
  EXPECT_EQ(PendingMessageCount(), 0);
}

TEST_F(PlayUnitTest, CompletionAfterCloseIsDroppedAndClosingTwiceDoesNothing) {
  ProjektInfo* p = MakeRamp(2, 60000);
  TogglePlay(p, 0);
  AdvanceSimulatedClockMs(30);
  PlayUnit* u = &PlayUnits[0];
  ASSERT_GT(u->pu_Queued, 0);
  // Closing releases the memory at once, while the completions of the returned buffers still wait
  // in the queue. Handling them later must neither touch the freed buffers nor take pu_Queued
  // below zero.
  ClosePlayUnit(u);  // the device hands its buffers back into the queue
  EXPECT_GT(PendingMessageCount(), 0);
  ClosePlayUnit(u);
  EXPECT_EQ(MemoryTotals[MEMTYPE_WHDR], 0);
  EXPECT_EQ(MemoryTotals[MEMTYPE_BUFFER], 0);
  PumpMessages();  // the stale completions find no unit
  EXPECT_EQ(PendingMessageCount(), 0);
  EXPECT_EQ(u->pu_Queued, 0);
  // The unit was closed without StopPlay, so the test clears the global flag itself.
  IsPlaying = 0;
}

TEST_F(PlayUnitTest, OutputDevicesAreCountedAndNamedAtStart) {
  EXPECT_EQ(TheSampleBase->sb_WaveOutDevices, 2);
  EXPECT_STREQ(GetWaveOutDeviceName(0), "Null Output 1");
  EXPECT_STREQ(GetWaveOutDeviceName(1), "Null Output 2");
  EXPECT_EQ(GetWaveOutDeviceName(2), nullptr);
  EXPECT_EQ(GetWaveOutDeviceName(-1), nullptr);
}

TEST_F(PlayUnitTest, DeviceRefusalsShowTheDeviceNameAndReason) {
  ProjektInfo* p = MakeRamp(2, 1000);
  struct Case {
    bool query;
    int id;
    const char* start;
  };
  for (const Case c : {Case{true, 61230, "Waveform output device 'Null Output 1' cannot play this format!"},
                       Case{false, 61359, "Cannot open waveform output device 'Null Output 1'!"}}) {
    ui->shown.clear();
    ClosePlayUnits();
    // A fresh set of faults for each pass keeps the refused query out of the second case, which
    // has to get as far as the open.
    NullAudioFaults f;
    (c.query ? f.refuseQuery : f.refuseOpen) = MMSYSERR_ALLOCATED;
    SetNullAudioFaults(f);
    EXPECT_EQ(PreparePlay(p), 0);
    const auto boxes = Boxes(*ui);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].helpContext, c.id);
    EXPECT_EQ(boxes[0].text.rfind(c.start, 0), 0u) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("Reason:\nThe device is already in use"), std::string::npos);
    EXPECT_EQ(PlayUnits[0].pu_State, 0);
  }
}

TEST_F(PlayUnitTest, RefusedCloseKeepsTheUnitAndSaysWhy) {
  ProjektInfo* p = MakeRamp(2, 1000);
  ASSERT_EQ(PreparePlay(p), 1);
  NullAudioFaults f;
  f.refuseClose = MMSYSERR_ERROR;
  SetNullAudioFaults(f);
  ClosePlayUnit(&PlayUnits[0]);
  // The fault is lifted so that the unit, which is still open, can be closed later. Its state
  // stays PRELOADED because a failed close must not lose the device.
  SetNullAudioFaults(NullAudioFaults{});
  EXPECT_EQ(PlayUnits[0].pu_State, PU_STATE_PRELOADED);
  const auto boxes = Boxes(*ui);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].helpContext, 61358);
  EXPECT_EQ(boxes[0].text, "Cannot close waveform output device!\nReason:\nUnspecified error.");
}

TEST_F(PlayUnitTest, ARefusedCloseIsReportedOnceAndNoSetUpGoesOverTheOpenUnit) {
  ProjektInfo* p = MakeRamp(2, 60000);
  TogglePlay(p, 0);
  AdvanceSimulatedClockMs(30);
  NullAudioFaults f;
  f.refuseClose = MMSYSERR_ERROR;
  SetNullAudioFaults(f);
  StopPlay();
  // The timer tries to close the idle unit on each tick, but the refusal may be shown only once.
  AdvanceSimulatedClockMs(200);  // ten frame ticks find the stopped unit idle
  ASSERT_EQ(Boxes(*ui).size(), 1u);
  EXPECT_EQ(Boxes(*ui)[0].helpContext, 61358);
  EXPECT_EQ(PlayUnits[0].pu_State, PU_STATE_STOPPED);
  EXPECT_EQ(PreparePlay(p), 0) << "unit 0 still holds its device";
  EXPECT_EQ(Boxes(*ui).size(), 1u);
  SetNullAudioFaults(NullAudioFaults{});
  // No new call is needed: once the device accepts, the next 20 ms tick closes the unit, and
  // set-up works again.
  AdvanceSimulatedClockMs(20);
  EXPECT_EQ(PlayUnits[0].pu_State, 0);
  EXPECT_EQ(PreparePlay(p), 1);
  ClosePlayUnits();
}

TEST_F(PlayUnitTest, StartOfAUnitThatIsNotPreloadedStartsNothing) {
  // The result is 1 although nothing starts, so a caller cannot take it as a sign of playback.
  EXPECT_EQ(StartAOU(&PlayUnits[0]), 1);
  EXPECT_EQ(IsPlaying, 0);
  EXPECT_EQ(ui->LastStatus(1), "StartAOU: Unit is not PreLoaded");
}

// The unit just past the device units gets sample buffers but no wave headers. Preloading it
// succeeds without a write, so its queue count stays at zero.
TEST_F(PlayUnitTest, InternalAuxUnitNeverOpensADeviceNorSends) {
  ProjektInfo* p = MakeRamp(2, 5000);
  PlayUnit* aux = &PlayUnits[kMaxWaveOutDevices];
  ASSERT_EQ(SetupProjektPlayUnit(aux, p, 0, FrameMsgWindow), 1);
  EXPECT_EQ(aux->pu_WaveOut, nullptr);
  EXPECT_EQ(aux->pu_WaveHeaders[0], nullptr);
  EXPECT_NE(aux->pu_Buffers[0], nullptr);
  ASSERT_EQ(PreloadPlayUnit(aux), 1);
  EXPECT_EQ(aux->pu_Queued, 0);
  EXPECT_EQ(GetNullAudioStats().writes, 0);
  ClosePlayUnit(aux);
}

TEST_F(PlayUnitTest, PlayClockKeepsTheStartAnchorUntilTheDeviceIsPastTheFirstFrames) {
  ProjektInfo* p = MakeRamp(2, 60000);
  TogglePlay(p, 0);
  const uint32_t anchor = ThePlayBase.sb_AnchorTime;
  // The anchor moves only when the reading before was already past zero. The first return reads kN
  // but finds 0 stored, so it just records the position; the second finds kN and re-anchors at 2 *
  // kN.
  AdvanceSimulatedClockMs(23);  // first return: the previous reading was 0
  EXPECT_EQ(ThePlayBase.sb_AnchorTime, anchor);
  EXPECT_EQ(ThePlayBase.sb_LastDevicePos, kN);
  AdvanceSimulatedClockMs(23);  // the second return re-anchors on the device
  EXPECT_EQ(ThePlayBase.sb_DevicePos, 2 * kN);
  EXPECT_EQ(ThePlayBase.sb_AnchorMs, 2 * kN * 1000 / 44100);
  // The tolerance of 44.1 frames is one millisecond at 44100 Hz.
  EXPECT_NEAR(static_cast<double>(GetPlayClock()), 2.0 * kN, 44.1);
  StopPlay();
  RunUntilClosed();
}

TEST_F(PlayUnitTest, DevicePositionInBytesIsDividedByTheFrameSize) {
  NullAudioConfig config = GetNullAudioConfig();
  config.positionInBytes = true;
  SetNullAudioConfig(config);
  // One and two tracks must both give a position of kN frames, whatever number of bytes the device
  // reports for them.
  for (int tracks : {1, 2}) {
    ProjektInfo* p = MakeRamp(tracks, 60000);
    TogglePlay(p, 0);
    AdvanceSimulatedClockMs(23);
    EXPECT_EQ(ThePlayBase.sb_LastDevicePos, kN) << tracks;
    StopPlay();
    RunUntilClosed();
  }
}

}  // namespace
