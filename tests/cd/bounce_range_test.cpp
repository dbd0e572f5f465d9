// The internal mixdown of a range replaces the objects under it with one file
// of their mix: with a neutral master the VIP sounds the same before and
// after, whether the file is 16-bit or 24-bit and whichever way the question
// about the width was answered.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cd/install.h"
#include "cd/markers.h"
#include "edit/install.h"
#include "engine/dither.h"
#include "engine/render_file.h"
#include "engine/vip/install.h"
#include "engine/vip/objmix.h"
#include "mixer/install.h"
#include "model/project/objects.h"
#include "model/project/viptypes.h"
#include "model/store/pagecache.h"
#include "tests/engine/play_fixture.h"

namespace {

// One mixdown to try: the width of the source, the width of the new file, the question expected on
// the way and the mixing precision. `go` has no effect when `question` is 0.
struct BounceCase {
  const char* name;
  int sourceBits;
  int format;  // 0: 16-bit file, 1: 24-bit file
  int question;  // asked first, or 0
  bool go;       // the answer to it
  int32_t precision;
};
// Lets GoogleTest print the case's name instead of its raw bytes.
void PrintTo(const BounceCase& k, std::ostream* os) { *os << k.name; }

class BounceRangeTest : public PlayTest {
 protected:
  static constexpr int32_t kLength = 100000;

  void SetUp() override {
    PlayTest::SetUp();
    InstallMixer();
    InstallVipPlay();
    InstallEdit();
    InstallCd();
    TheSettings.StudioBuffer = kN;
  }

  // A stereo source of two tones, 24-bit ones a little off the 16-bit grid
  // so that a mixdown to 16 bits has something to round.
  ProjektInfo* Source(int bits, int32_t rate = 44100, const char* name = "TONES.HDP") {
    ProjektInfo* p = ProjektBuilder(name).Hd().Stereo().Bits(bits).Rate(rate).Length(kLength)
                         .Folder(dir.string() + "/").Make();
    if (!p) return nullptr;
    SampleInfo* s = GetTrack(p, 0);
    // Interleaved stereo: 400000 bytes with 2-byte samples, 800000 with 4-byte ones.
    std::vector<uint8_t> bytes(static_cast<size_t>(kLength) * 2 * s->si_BytesPerSample);
    for (int32_t i = 0; i < kLength; ++i)
      for (int c = 0; c < 2; ++c) {
        // Each channel has its own frequency and level, so swapped channels or a shift in time
        // show up in the comparison. Two overlapping objects add up to at most 12000, far from the
        // 16-bit limit of 32767.
        const double v = (c == 0 ? 6000.0 * std::sin(i * 0.01) : 5000.0 * std::sin(i * 0.013 + 1.0));
        // Frame 3, channel 1 with 4-byte samples starts at (3 * 2 + 1) * 4 = 28.
        const size_t at = (static_cast<size_t>(i) * 2 + c) * s->si_BytesPerSample;
        if (s->si_BytesPerSample == 4) {
          // Wide samples are floats on a 24-bit scale, 256 steps to one 16-bit step. The 77 moves
          // them about 0.3 of a 16-bit step off the grid, and a float still holds whole numbers of
          // this size exactly.
          const float f = static_cast<float>(std::lround(v * 256.0) + 77);
          std::memcpy(&bytes[at], &f, 4);
        } else {
          const int16_t w = static_cast<int16_t>(std::lround(v));
          std::memcpy(&bytes[at], &w, 2);
        }
      }
    if (!WritePosition(s, bytes.data(), static_cast<int64_t>(bytes.size()), 0)) return nullptr;
    UpdateTrackGraphicData(s, 0, kLength, 0);
    return p;
  }

  // Puts a piece of `src` on a track of the VIP. `start` is the first source frame, and the length
  // follows from the position: 20000 to 90000 with start 3000 plays source frames 3000 to 73000,
  // which must lie within kLength.
  void Place(ProjektInfo* vip, ProjektInfo* src, int track, int32_t position, int32_t end, int32_t start) {
    PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
    o->ple_Projekt = src;
    o->ple_Sample = LockSample(GetTrack(src, 0));
    o->ple_StartSample = start;
    o->ple_EndSample = start + (end - position);
    o->ple_Position = position;
    o->ple_EndPosition = end;
    InsertObjectSorted(o, GetTrack(vip, track));
  }

  // Renders the VIP to a wave file and returns its samples as 16 bits. A failed render gives an
  // empty vector, which the callers' size checks catch.
  std::vector<int16_t> Render(ProjektInfo* vip, const std::string& name) {
    const std::string path = (dir / name).string();
    if (engine::RenderProjektToWaveFile(vip, path, 1 << 30) != 1) return {};
    WavContents w;
    std::string error;
    EXPECT_TRUE(ReadWavFile(path, &w, &error)) << error;
    return WavSamples16(w);
  }

  static std::vector<std::string> Objects(ProjektInfo* vip) {
    std::vector<std::string> out;
    for (int t = 0; t < 2; ++t)
      for (auto* o = FirstEntry<PlayListEntry>(&GetTrack(vip, t)->si_Objects.list); o; o = NextEntry(o))
        out.push_back(std::to_string(t) + ":" + std::to_string(o->ple_Position) + "-" +
                      std::to_string(o->ple_EndPosition) + "@" + o->ple_Projekt->pi_Name);
    return out;
  }

  // A 44.1 kHz stereo VIP of kLength frames in the test's folder.
  ProjektInfo* Vip() {
    ProjektInfo* vip = CreateNewVIP(4, 2);
    if (!vip) return nullptr;
    vip->pi_Directory = dir.string() + "/";
    vip->pi_Name = "MIX.VIP";
    vip->pi_Size = kLength;
    vip->pi_Rate = 44100;
    // Clears TRK_RECORD on each track and leaves the other flags.
    for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t)) t->si_TrackFlags &= ~TRK_RECORD;
    return vip;
  }
};

class BounceRangeRender : public BounceRangeTest, public ::testing::WithParamInterface<BounceCase> {};

TEST_P(BounceRangeRender, SoundsTheSameAfterTheMixdown) {
  const BounceCase& k = GetParam();
  // Set before the first render, so that both renders and the mixdown use the same precision.
  InternalPrecision = k.precision;
  ProjektInfo* src = Source(k.sourceBits);
  ASSERT_NE(src, nullptr);
  ProjektInfo* vip = Vip();
  ASSERT_NE(vip, nullptr);
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t)) ASSERT_EQ(t->si_Channels, 2);
  // The range cuts into both objects and covers where they overlap.
  Place(vip, src, 0, 0, 60000, 0);
  // The objects overlap from 20000 to 60000. The range set next, 10000 to 50000, thus has one
  // object up to 20000 and both after it.
  Place(vip, src, 1, 20000, 90000, 3000);
  vip->pi_RangeInfo.ri_Left = 10000;
  vip->pi_RangeInfo.ri_Right = 50000;

  const auto before = Render(vip, "before.wav");
  // 100000 stereo frames are 200000 samples.
  ASSERT_EQ(before.size(), static_cast<size_t>(kLength) * 2);
  const auto objectsBefore = Objects(vip);
  // The answers are queued beforehand because BounceRange asks while it runs. Button1 goes on,
  // Button2 cancels.
  if (k.question) ui->Answer(k.go ? UiAnswer::Button1 : UiAnswer::Button2);
  ui->AnswerFile(FileDialogResult{(dir / "BOUNCED.HDP").string(), 1});
  cd::BounceRange(vip, k.format);
  // Demands exactly the expected box, or none, so an extra message fails the case too.
  EXPECT_EQ(ui->Ids(), k.question ? std::vector<int>{k.question} : std::vector<int>{});

  const bool bounced = !k.question || k.go;
  if (bounced) {
    // Track 0's object from 0 to 60000 is cut at 10000 and 50000, and the new file fills the gap.
    // Track 1's object loses its part before 50000 and gets nothing in its place, since the mix
    // already contains it.
    EXPECT_EQ(Objects(vip), (std::vector<std::string>{"0:0-10000@TONES.HDP", "0:10000-50000@BOUNCED.HDP",
                                                      "0:50000-60000@TONES.HDP", "1:50000-90000@TONES.HDP"}));
    // The second object on track 0 is the mixed one, as the list above has just shown.
    auto* mixed = NextEntry(FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list));
    ASSERT_NE(mixed, nullptr);
    SampleInfo* file = GetTrack(mixed->ple_Projekt, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->si_Bits, k.format == 1 ? 24 : 16);
  } else {
    EXPECT_EQ(Objects(vip), objectsBefore);
  }
  const auto after = Render(vip, "after.wav");
  ASSERT_EQ(after.size(), before.size());
  int worst = 0;
  size_t at = 0;
  // Keeps the largest difference and where it occurs; the samples become int before the
  // subtraction, so it cannot overflow.
  for (size_t i = 0; i < before.size(); ++i)
    if (std::abs(before[i] - after[i]) > worst) worst = std::abs(before[i] - after[i]), at = i;
  // A difference of one 16-bit step is allowed for rounding. Two samples make a frame, hence at /
  // 2.
  EXPECT_LE(worst, 1) << "frame " << at / 2 << ": " << before[at] << " became " << after[at];
}

// Matching widths expect no question. A 24-bit file from 16-bit sources expects 289, a 16-bit file
// from 24-bit sources 290, and both are tried with going on and with cancelling.
INSTANTIATE_TEST_SUITE_P(
    Widths, BounceRangeRender,
    ::testing::Values(BounceCase{"Sixteen", 16, 0, 0, true, PRECISION_INT16},
                      BounceCase{"SixteenFloatMix", 16, 0, 0, true, PRECISION_FLOAT},
                      BounceCase{"TwentyFour", 24, 1, 0, true, PRECISION_FLOAT},
                      BounceCase{"TwentyFourIntMix", 24, 1, 0, true, PRECISION_INT16},
                      BounceCase{"WiderThanTheSourcesGo", 16, 1, 289, true, PRECISION_FLOAT},
                      BounceCase{"WiderThanTheSourcesCancelled", 16, 1, 289, false, PRECISION_FLOAT},
                      BounceCase{"NarrowerThanTheSourcesGo", 24, 0, 290, true, PRECISION_FLOAT},
                      BounceCase{"NarrowerThanTheSourcesGoIntMix", 24, 0, 290, true, PRECISION_INT16},
                      BounceCase{"NarrowerThanTheSourcesCancelled", 24, 0, 290, false, PRECISION_FLOAT}),
    [](const ::testing::TestParamInfo<BounceCase>& i) { return std::string(i.param.name); });

// An object at 48 kHz in a 44.1 kHz VIP would go into the new file at the
// wrong speed: the mixdown of a range it reaches into is refused with the
// file named, and nothing changes; outside the range it does not matter.
TEST_F(BounceRangeTest, AnObjectOfAnotherRateInTheRangeIsRefused) {
  ProjektInfo* cd = Source(16, 44100, "CD.HDP");
  ProjektInfo* fast = Source(16, 48000, "FAST.HDP");
  ASSERT_NE(cd, nullptr);
  ASSERT_NE(fast, nullptr);
  struct Case {
    int32_t left, right;
    bool refused;
  };
  // FAST.HDP lies from 0 to 60000. The second range reaches only its last 10000 frames and must
  // still be refused; the third starts behind it and touches CD.HDP alone.
  for (const Case& k : {Case{10000, 50000, true}, Case{50000, 70000, true}, Case{65000, 90000, false}}) {
    SCOPED_TRACE(k.left);
    // Each pass has its own VIP, because a mixdown that succeeds changes the objects.
    ProjektInfo* vip = Vip();
    ASSERT_NE(vip, nullptr);
    Place(vip, fast, 0, 0, 60000, 0);
    Place(vip, cd, 1, 20000, 90000, 0);
    vip->pi_RangeInfo.ri_Left = k.left;
    vip->pi_RangeInfo.ri_Right = k.right;
    const auto before = Objects(vip);
    // What was shown and asked in the pass before must not count in this one.
    ui->shown.clear();
    ui->fileRequests.clear();
    // A refused range gets no file answer, since the refusal has to come before a file name is
    // asked for; the empty fileRequests below checks that.
    if (!k.refused) ui->AnswerFile(FileDialogResult{(dir / "BOUNCED.HDP").string(), 1});
    cd::BounceRange(vip, 0);
    if (k.refused) {
      EXPECT_EQ(ui->Ids(), std::vector<int>{606});
      EXPECT_EQ(ui->CountText("FAST"), 1);
      EXPECT_TRUE(ui->fileRequests.empty());
      EXPECT_EQ(Objects(vip), before);
    } else {
      EXPECT_EQ(ui->Ids(), std::vector<int>{});
      EXPECT_NE(Objects(vip), before);
    }
  }
}

}  // namespace
