// What a physical project sounds like on the null device: each capture is
// compared with the samples its play positions predict.
#include "engine/physrender.h"

#include <algorithm>
#include <cmath>

#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/projfile/session.h"
#include "tests/engine/play_fixture.h"

namespace {

using PhysRenderTest = PlayTest;

// The play display follows the positions recorded with each buffer: every
// entry the preload of `buffers` buffers of `frames` recorded must name
// heard(stamp), the position reached after as many frames as its stamp
// counts, in the order heard, none far from the one before and stamped
// within the buffers rendered.
template <typename Heard>
void ExpectPositionsHeard(Heard heard, int32_t buffers, int32_t frames) {
  int32_t lastStamp = 0;
  int entries = 0;
  for (auto* e = FirstEntry<PlayListEntry>(&TheSampleBase->sb_PlayPositions.list); e; e = NextEntry(e), ++entries) {
    const int32_t stamp = e->ple_StartSample;
    EXPECT_EQ(e->ple_EndSample, heard(stamp)) << "stamp " << stamp;
    EXPECT_GE(stamp, lastStamp) << "entries are in the order they are heard";
    // Sixteen entries a stretch: a longer gap is a stretch that went unrecorded.
    EXPECT_LE(stamp - lastStamp, frames / 8) << "stamp " << stamp;
    lastStamp = stamp;
  }
  EXPECT_GE(entries, 16 * buffers);
  EXPECT_GT(lastStamp, (buffers - 1) * frames);
  EXPECT_LE(lastStamp, buffers * frames) << "no entry is stamped after the buffers rendered";
}

TEST_F(PhysRenderTest, TwoTrackRampPlayedOnceLeftFromTrackOneRightFromTrackTwo) {
  ProjektInfo* p = MakeRamp(2, 20000);
  ASSERT_NE(p, nullptr);
  Select(p, 1234, 4567);  // ends inside the fourth buffer: the ring is still preloading
  p->pi_PlayOptions = PLAYOPT_ONCE;
  TogglePlay(p, 0);
  ASSERT_EQ(IsPlaying, 1);
  RunUntilClosed();
  EXPECT_EQ(IsPlaying, 0);
  EXPECT_EQ(PlayUnits[0].pu_State, 0) << "the frame timer closes the idle unit";
  EXPECT_EQ(PlayStoppedAtEnd, 1);
  EXPECT_EQ(Captured(), Frames(PadToBuffers(Span(1234, 4567))));
}

TEST_F(PhysRenderTest, OnceOverManyRefillsEndsAfterTheLastBufferPlayed) {
  ProjektInfo* p = MakeRamp(2, 20000);
  PlayOnce(p, 100, 9050);
  EXPECT_EQ(Captured(), Frames(PadToBuffers(Span(100, 9050))));
}

TEST_F(PhysRenderTest, LoopOfAWindowShorterThanABufferRepeatsItInPhase) {
  ProjektInfo* p = MakeRamp(2, 20000);
  const int32_t a = 5000, w = 300;  // 1000 = 3 * 300 + 100: every buffer starts 100 further on
  Select(p, a, a + w);
  p->pi_PlayOptions = 0;
  TogglePlay(p, 0);
  AdvanceSimulatedClockMs(300);
  ASSERT_EQ(IsPlaying, 1) << "a loop plays until stopped";
  EXPECT_EQ(PlayStoppedAtEnd, 0);
  StopPlay();
  RunUntilClosed();
  const std::vector<int16_t> got = Captured();
  ASSERT_GE(got.size(), static_cast<size_t>(2 * 10 * kN));
  std::vector<int32_t> positions;
  for (size_t i = 0; i < got.size() / 2; ++i) positions.push_back(a + static_cast<int32_t>(i % w));
  EXPECT_EQ(got, Frames(positions));
}

TEST_F(PhysRenderTest, NegativeSpeedPlaysTheSelectionBackwardsFromItsEnd) {
  // Selection [0, 2500) at speed -1: the fresh run starts at the window end,
  // not at the start it would meet at once.
  ProjektInfo* p = MakeRamp(2, 20000);
  Select(p, 0, 2500);
  p->pi_PlayOptions = PLAYOPT_ONCE;
  PlaySpeed = -1.0;
  TogglePlay(p, 0);
  RunUntilClosed();
  EXPECT_TRUE(p->pi_PlayOptions & PLAYOPT_REVERSE);
  EXPECT_EQ(Captured(), Frames(PadToBuffers(Span(2500, 0))));
}

// Played once, a window ends with the buffer that reaches its far edge in
// either direction: one of whole buffers leaves no silent buffer behind it.
TEST_F(PhysRenderTest, WindowPlayedOnceEndsWithTheBufferThatReachesItsEdge) {
  struct Case {
    int32_t from, to;  // the selection
    double speed;
  };
  for (const Case c : {Case{3000, 5000, 1.0}, Case{3000, 5000, -1.0}, Case{4000, 5000, -1.0},
                       Case{3000, 5500, 1.0}, Case{3000, 5500, -1.0}}) {
    SCOPED_TRACE(testing::Message() << c.from << ".." << c.to << " at " << c.speed);
    ProjektInfo* p = MakeRamp(2, 20000);
    Select(p, c.from, c.to);
    p->pi_PlayOptions = PLAYOPT_ONCE;
    PlaySpeed = c.speed;
    TogglePlay(p, 0);
    RunUntilClosed();
    EXPECT_EQ(IsPlaying, 0);
    EXPECT_EQ(PlayStoppedAtEnd, 1);
    EXPECT_EQ(Captured(), Frames(PadToBuffers(c.speed > 0 ? Span(c.from, c.to) : Span(c.to, c.from))));
    DeleteProjekt(p);
    PlayStoppedAtEnd = 0;
  }
  PlaySpeed = 1.0;
}

TEST_F(PhysRenderTest, BackwardLoopWrapsToTheWindowEnd) {
  // 2000: the window start falls on a buffer edge and the next buffer begins
  // at the window end.
  for (const int32_t w : {700, 2000}) {
    SCOPED_TRACE(w);
    ProjektInfo* p = MakeRamp(2, 20000);
    const int32_t a = 3000;
    Select(p, a, a + w);
    p->pi_PlayOptions = 0;
    PlaySpeed = -1.0;
    TogglePlay(p, 0);
    AdvanceSimulatedClockMs(200);
    EXPECT_EQ(IsPlaying, 1);
    StopPlay();
    RunUntilClosed();
    const std::vector<int16_t> got = Captured();
    ASSERT_GE(got.size(), static_cast<size_t>(2 * 6 * kN));
    std::vector<int32_t> positions;
    for (size_t i = 0; i < got.size() / 2; ++i) positions.push_back(a + w - 1 - static_cast<int32_t>(i % w));
    EXPECT_EQ(got, Frames(positions));
    DeleteProjekt(p);
  }
  PlaySpeed = 1.0;
}

TEST_F(PhysRenderTest, OverACutJoinsThePrerollBeforeItToTheAudioAfterIt) {
  ProjektInfo* p = MakeRamp(2, 30000);
  TheSettings.PreRollSamples = 2300;
  Select(p, 10000, 15000);
  p->pi_PlayOptions = PLAYOPT_OVER_CUT;
  ASSERT_EQ(PreparePlay(p), 1);  // the cut commands play without the toggle's reset of the mode
  StartPlay(p);
  RunUntilClosed();
  std::vector<int32_t> positions = Span(10000 - 2300, 10000);
  const std::vector<int32_t> after = Span(15000, 15000 + 2300);
  positions.insert(positions.end(), after.begin(), after.end());
  EXPECT_EQ(Captured(), Frames(PadToBuffers(positions)));
  EXPECT_EQ(p->pi_PlayOptions, PLAYOPT_FROM_CUT_END);
}

// A buffer that jumps over the cut or into the selection holds both sides of
// the jump, each once, stamped where it is heard.
TEST_F(PhysRenderTest, BufferThatJumpsRecordsThePositionsHeardOnBothSides) {
  struct Case {
    const char* what;
    uint32_t options;
    int32_t size, from, to, preroll;
    // Heard are `split` frames from `first` on, then frames from `second` on.
    int32_t first, split, second;
  };
  // 2320 = 2 * 1000 + 320: the third buffer jumps after 320 frames, and both
  // its parts are whole sixteenths, so the stamps fall on exact frames.
  const Case cases[] = {
      {"over the cut", PLAYOPT_OVER_CUT, 30000, 10000, 15000, 2320, 10000 - 2320, 2320, 15000},
      {"over the cut on a buffer edge", PLAYOPT_OVER_CUT, 30000, 10000, 15000, 2000, 10000 - 2000, 2000, 15000},
      {"into the selection", PLAYOPT_INTO_RANGE, 10000, 2320, 5000, 0, 0, 2320, 2320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProjektInfo* p = MakeRamp(2, c.size);
    TheSettings.PreRollSamples = c.preroll;
    Select(p, c.from, c.to);
    p->pi_PlayOptions = c.options;
    ASSERT_EQ(PreparePlay(p), 1);  // the preload records four buffers ahead
    ExpectPositionsHeard(
        [&](int32_t stamp) { return stamp <= c.split ? c.first + stamp : c.second + (stamp - c.split); }, kBuffers,
        kN);
    ClosePlayUnits();
    DeleteProjekt(p);
  }
}

// A looped window shorter than a buffer is heard pass after pass inside it,
// either way round; an entry right on a wrap names the end of the pass it
// closes.
TEST_F(PhysRenderTest, LoopShorterThanABufferRecordsEachPassWhereItIsHeard) {
  // Buffers of 1024 over a window of 384 start 0, 256, 128 and 0 frames into
  // a pass; every part but a buffer's last is whole sixteenths, so the
  // stamps fall on exact frames.
  constexpr int32_t n = 1024, a = 5000, w = 384;
  TheSettings.RamBuffer = n;
  for (const double speed : {1.0, -1.0}) {
    SCOPED_TRACE(speed);
    ProjektInfo* p = MakeRamp(2, 20000);
    Select(p, a, a + w);
    p->pi_PlayOptions = 0;
    PlaySpeed = speed;
    ASSERT_EQ(PreparePlay(p), 1);
    ExpectPositionsHeard(
        [&](int32_t stamp) {
          const int32_t into = (stamp - 1) % w + 1;
          return speed > 0 ? a + into : a + w - into;
        },
        kBuffers, n);
    ClosePlayUnits();
    DeleteProjekt(p);
  }
  PlaySpeed = 1.0;
}

// The play units' resampler over a continuous source, as the play positions
// feed it: a fresh phase and a silent last frame at the start, silence after
// the window end.
std::vector<int16_t> Resampled(const std::vector<int16_t>& source, double speed, size_t frames) {
  const int64_t step = static_cast<int64_t>(speed * 65536);
  int64_t phase = 0;
  size_t index = 0;
  int32_t last[2] = {0, 0};
  auto at = [&](size_t i, int c) -> int32_t { return 2 * i + c < source.size() ? source[2 * i + c] : 0; };
  std::vector<int16_t> out;
  for (size_t k = 0; k < frames; ++k) {
    phase += step;
    while (phase >= 65536) {
      phase -= 65536;
      last[0] = at(index, 0);
      last[1] = at(index, 1);
      ++index;
    }
    for (int c = 0; c < 2; ++c) out.push_back(static_cast<int16_t>(last[c] + (((at(index, c) - last[c]) * phase) >> 16)));
  }
  return out;
}

TEST_F(PhysRenderTest, HalfSpeedInterpolatesHalfABufferOfSourcePerBuffer) {
  ProjektInfo* p = MakeRamp(2, 20000);
  Select(p, 2000, 3600);
  p->pi_PlayOptions = PLAYOPT_ONCE;
  PlaySpeed = 0.5;
  TogglePlay(p, 0);
  RunUntilClosed();
  const std::vector<int16_t> got = Captured();
  // 1600 source frames at half speed: the window end falls into the fourth
  // buffer (each takes 500 frames and looks one ahead).
  ASSERT_EQ(got.size(), static_cast<size_t>(2 * 4 * kN));
  EXPECT_EQ(got, Resampled(Frames(Span(2000, 3600)), 0.5, 4 * kN));
  EXPECT_EQ(ui->LastStatus(0), "") << "the resampler consumed what was predicted";
}

// At half speed the source runs on through the jumps of the play window as
// if it were one: a loop and the jump over a cut lose and repeat nothing.
TEST_F(PhysRenderTest, HalfSpeedRunsSeamlesslyThroughLoopsAndOverACut) {
  {
    ProjektInfo* p = MakeRamp(2, 20000);
    const int32_t a = 5000, w = 700;
    Select(p, a, a + w);
    p->pi_PlayOptions = 0;
    PlaySpeed = 0.5;
    TogglePlay(p, 0);
    AdvanceSimulatedClockMs(300);
    StopPlay();
    RunUntilClosed();
    const std::vector<int16_t> got = Captured();
    ASSERT_GE(got.size(), static_cast<size_t>(2 * 10 * kN));
    std::vector<int32_t> loop;
    for (int32_t i = 0; i < 20 * w; ++i) loop.push_back(a + i % w);
    EXPECT_EQ(got, Resampled(Frames(loop), 0.5, got.size() / 2)) << "loop";
    DeleteProjekt(p);
  }
  {
    ProjektInfo* p = MakeRamp(2, 20000);
    const int32_t a = 3000, w = 900;
    Select(p, a, a + w);
    p->pi_PlayOptions = 0;
    PlaySpeed = -0.5;
    TogglePlay(p, 0);
    AdvanceSimulatedClockMs(300);
    StopPlay();
    RunUntilClosed();
    const std::vector<int16_t> got = Captured();
    ASSERT_GE(got.size(), static_cast<size_t>(2 * 10 * kN));
    std::vector<int32_t> loop;
    for (int32_t i = 0; i < 20 * w; ++i) loop.push_back(a + w - 1 - i % w);
    EXPECT_EQ(got, Resampled(Frames(loop), 0.5, got.size() / 2)) << "backward loop";
    DeleteProjekt(p);
  }
  // A buffer takes 500 frames and reads one more: with a pre-roll of 1001
  // the second read ends right on the cut, its last frame only looked ahead
  // at.
  for (const int32_t preroll : {1300, 1001}) {
    SCOPED_TRACE(preroll);
    ProjektInfo* p = MakeRamp(2, 30000);
    TheSettings.PreRollSamples = preroll;
    Select(p, 10000, 15000);
    p->pi_PlayOptions = PLAYOPT_OVER_CUT;
    PlaySpeed = 0.5;
    ASSERT_EQ(PreparePlay(p), 1);
    StartPlay(p);
    RunUntilClosed();
    std::vector<int32_t> positions = Span(10000 - preroll, 10000);
    const std::vector<int32_t> after = Span(15000, 15000 + preroll);
    positions.insert(positions.end(), after.begin(), after.end());
    const std::vector<int16_t> got = Captured();
    ASSERT_GE(got.size() / 2, 2 * positions.size()) << "the audio after the cut plays";
    EXPECT_EQ(got, Resampled(Frames(positions), 0.5, got.size() / 2)) << "over the cut";
    DeleteProjekt(p);
  }
  PlaySpeed = 1.0;
}

// Played into the selection, the buffer that reaches the selection goes on
// with it from where it met it, in either direction and at any speed: from
// the start up to the selection and then the selection forwards, from the end
// down to it and then the selection backwards.
TEST_F(PhysRenderTest, PlayIntoRangeGoesOnWithTheSelectionInsideTheBufferThatMeetsIt) {
  struct Case {
    double speed;
    int32_t from, to;  // the selection
  };
  const int32_t size = 10000;
  // 2300 and 5300 fall inside a buffer. At half speed a buffer takes 500
  // frames and reads one more: the fourth forwards ends its read on 2001, the
  // tenth backwards on 4999, so the frame read ahead lies before the switch.
  // A selection of 150 frames also loops within the buffer that reaches it.
  for (const Case c : {Case{1.0, 2300, 5300}, Case{-1.0, 2300, 5300}, Case{0.5, 2300, 5300},
                       Case{-0.5, 2300, 5300}, Case{0.5, 2001, 5300}, Case{-0.5, 2300, 4999},
                       Case{1.0, 2300, 2450}, Case{-1.0, 5150, 5300}, Case{0.5, 2300, 2450},
                       Case{-0.5, 5150, 5300}}) {
    SCOPED_TRACE(testing::Message() << c.from << ".." << c.to << " at " << c.speed);
    ProjektInfo* p = MakeRamp(2, size);
    Select(p, c.from, c.to);
    p->pi_PlayOptions = PLAYOPT_INTO_RANGE;
    PlaySpeed = c.speed;
    ASSERT_EQ(PreparePlay(p), 1);
    StartPlay(p);
    AdvanceSimulatedClockMs(400);
    EXPECT_EQ(IsPlaying, 1) << "the selection loops";
    StopPlay();
    RunUntilClosed();
    const bool forward = c.speed > 0;
    std::vector<int32_t> positions = forward ? Span(0, c.from) : Span(size, c.to);
    const std::vector<int32_t> pass = forward ? Span(c.from, c.to) : Span(c.to, c.from);
    while (positions.size() < 40000) positions.insert(positions.end(), pass.begin(), pass.end());
    const std::vector<int16_t> got = Captured();
    const size_t frames = got.size() / 2;
    const double speed = std::fabs(c.speed);
    ASSERT_GE(frames, static_cast<size_t>((forward ? c.from : size - c.to) / speed) + 2 * kN)
        << "the run reaches well into the selection";
    if (speed == 1.0) {
      positions.resize(frames);
      EXPECT_EQ(got, Frames(positions));
    } else {
      EXPECT_EQ(got, Resampled(Frames(positions), speed, frames));
    }
    DeleteProjekt(p);
  }
  PlaySpeed = 1.0;
}

TEST_F(PhysRenderTest, HdProjectPlaysExactlyLikeItsRamCopy) {
  auto play = [&](uint32_t mode) {
    ProjektInfo* p = MakeRamp(2, 40000, mode);
    EXPECT_NE(p, nullptr);
    PlayOnce(p, 1111, 38888);
    std::vector<int16_t> got = Captured();
    DeleteProjekt(p);
    return got;
  };
  const std::vector<int16_t> ram = play(MEM_RAM);
  const std::vector<int16_t> hd = play(MEM_HD);
  EXPECT_EQ(ram, Frames(PadToBuffers(Span(1111, 38888))));
  EXPECT_EQ(hd, ram);
}

TEST_F(PhysRenderTest, WaveFileOpenedAsAProjectPlaysItsInterleavedFramesUnchanged) {
  constexpr int32_t kLength = 7300;
  const std::string path = (dir / "take.wav").string();
  {
    WAVEFORMATEX f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = 44100;
    f.wBitsPerSample = 16;
    f.nBlockAlign = 4;
    f.nAvgBytesPerSec = 44100 * 4;
    WavCaptureWriter w;
    ASSERT_TRUE(w.Open(path, f));
    const std::vector<int16_t> frames = Frames(Span(0, kLength));
    w.Append(reinterpret_cast<const char*>(frames.data()), frames.size() * 2);
    ASSERT_TRUE(w.Close());
  }
  ProjektInfo* p = OpenProjektByName(path, 1, 1);
  ASSERT_NE(p, nullptr) << ui->Ids().size();
  ASSERT_EQ(TrackCount(p), 1);
  EXPECT_EQ(PlayBufferCount(), kBuffers);
  Select(p, 0, 0);
  p->pi_PlayOptions = PLAYOPT_ONCE;
  TogglePlay(p, 0);
  ASSERT_EQ(IsPlaying, 1);
  EXPECT_EQ(PlayUnits[0].pu_Channels, 2);
  RunUntilClosed();
  EXPECT_EQ(Captured(), Frames(PadToBuffers(Span(0, kLength))));
}

// Left and right in one stereo track, or in two tracks of one channel as
// every import of a stereo wave makes them: each plays at the output volume
// of the first open VIP (none open: unchanged), from memory and from the
// disk, the two layouts at the same level.
TEST_F(PhysRenderTest, BothStereoLayoutsPlayAtTheOutputVolumeOfTheOpenVip) {
  constexpr int32_t kLength = 6000, kFrom = 700, kTo = 3700;
  // MakeRamp's first two tracks interleaved in one stereo track.
  auto oneFile = [&](uint32_t mode) -> ProjektInfo* {
    const std::string name = "STEREO" + std::to_string(++made) + ((mode & MEM_HD) ? ".HDP" : ".RAP");
    ProjektInfo* p =
        ProjektBuilder(name).Storage(mode).Stereo().Length(kLength).Folder(dir.string() + "/").Make();
    SampleInfo* t = p ? GetTrack(p, 0) : nullptr;
    if (!t || !(t->si_Flags & MEM_STEREO)) return nullptr;
    std::vector<int16_t> frames;
    for (int32_t i = 0; i < kLength; ++i) frames.insert(frames.end(), {Value(0, i), Value(1, i)});
    VPointer* vp = CreateSamplePointer(t, 0, VP_WRITE, "TEST", __LINE__, 0);
    if (!vp) return nullptr;
    WriteSamples(vp, frames.data(), 2 * kLength);
    FreeSamplePointer(vp, "TEST", __LINE__);
    UpdateTrackGraphicData(t, 0, 2 * kLength, 0);
    return p;
  };
  for (const int headroom : {-1, 0, 1, 3}) {  // -1: no VIP open
    ProjektInfo* vip = nullptr;
    if (headroom >= 0) {
      vip = ProjektBuilder("NEW.VIP").Vip(6).Make();
      ASSERT_NE(vip, nullptr);
      ASSERT_EQ(vip->pi_MixHeadroom, 1) << "a new VIP of type 6 plays at -6 dB";
      vip->pi_MixHeadroom = headroom;
    }
    const int shift = std::max(headroom, 0);
    std::vector<int16_t> expected = Frames(PadToBuffers(Span(kFrom, kTo)));
    for (int16_t& v : expected) v = static_cast<int16_t>(v >> shift);
    for (const uint32_t mode : {MEM_RAM, MEM_HD}) {
      std::vector<int16_t> heard[2];
      for (const bool leftRight : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "headroom " << headroom << (mode == MEM_HD ? ", HD" : ", RAM")
                                          << (leftRight ? ", L & R" : ", one stereo file"));
        ProjektInfo* p = leftRight ? MakeRamp(2, kLength, mode) : oneFile(mode);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(TrackCount(p), leftRight ? 2 : 1);
        PlayOnce(p, kFrom, kTo);
        heard[leftRight] = Captured();
        EXPECT_EQ(heard[leftRight], expected);
        DeleteProjekt(p);
      }
      EXPECT_EQ(heard[1], heard[0]) << "both layouts at the same level";
    }
    if (vip) DeleteProjekt(vip);
  }
}

TEST_F(PhysRenderTest, ProjectWithMoreTracksThanChannelBuffersPlaysItsFirstTwo) {
  ProjektInfo* p = MakeRamp(3, 10000);
  PlayOnce(p, 0, 2500);
  EXPECT_EQ(Captured(), Frames(PadToBuffers(Span(0, 2500))));
}

TEST_F(PhysRenderTest, FloatTracksPlayConvertedTo16Bits) {
  ProjektInfo* p = MakeRamp(2, 10000, MEM_RAM, 24);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(GetTrack(p, 0)->si_BytesPerSample, 4);
  PlayOnce(p, 500, 2700);
  EXPECT_EQ(Captured(), Frames(PadToBuffers(Span(500, 2700))));
}

TEST_F(PhysRenderTest, SpeedZeroHoldsThePositionAndPlaysOnAHeldFrame) {
  ProjektInfo* p = MakeRamp(2, 20000);
  Select(p, 1000, 9000);
  p->pi_PlayOptions = PLAYOPT_ONCE;
  TogglePlay(p, 0);
  AdvanceSimulatedClockMs(50);
  PlaySpeed = 0.0;
  AdvanceSimulatedClockMs(50);  // the buffers rendered at speed 1 play out
  const int32_t pos = PlayUnits[0].pu_RenderPos;
  AdvanceSimulatedClockMs(200);
  EXPECT_EQ(IsPlaying, 1);
  EXPECT_EQ(PlayUnits[0].pu_RenderPos, pos) << "no time passes at speed 0";
  const int16_t* last = PlayUnits[0].pu_Buffers[PlayUnits[0].pu_RingIndex];
  for (int32_t i = 1; i < kN; ++i) {
    ASSERT_EQ(last[2 * i], last[0]) << i;
    ASSERT_EQ(last[2 * i + 1], last[1]) << i;
  }
  StopPlay();
  RunUntilClosed();
}

TEST_F(PhysRenderTest, SpeedAboveTwoIsHeldAtTwo) {
  ProjektInfo* p = MakeRamp(2, 60000);
  Select(p, 0, 60000);
  p->pi_PlayOptions = PLAYOPT_ONCE;
  PlaySpeed = 5.0;
  TogglePlay(p, 0);
  EXPECT_DOUBLE_EQ(EffectiveSpeed, 2.0);
  const int32_t before = PlayUnits[0].pu_RenderPos;
  AdvanceSimulatedClockMs(23);  // one buffer of 1000 frames returns and is refilled
  EXPECT_EQ(PlayUnits[0].pu_RenderPos - before, 2 * kN);
  StopPlay();
  RunUntilClosed();
  PlaySpeed = 1.0;
}

TEST_F(PhysRenderTest, MonoProjectFlagSumsBothChannels) {
  ProjektInfo* p = MakeRamp(2, 10000);
  p->pi_Flags |= PIF_MONO;
  PlayOnce(p, 0, 1000);
  const std::vector<int16_t> got = Captured();
  ASSERT_EQ(got.size(), static_cast<size_t>(2 * kN));
  for (int32_t i = 0; i < kN; ++i) {
    const int16_t v = static_cast<int16_t>((Value(0, i) >> 1) + (Value(1, i) >> 1));
    ASSERT_EQ(got[2 * i], v) << i;
    ASSERT_EQ(got[2 * i + 1], v) << i;
  }
}

}  // namespace
