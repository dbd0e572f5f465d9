// The waveform generator: each wave's first frames, sine and square against
// sox, the noise's statistics and repetition, stereo and float tracks, the
// dialog's range checks, the command's clipboard, the abort, and the DSP 9 /
// DSP 10 entries' checks.
#include "effects/generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <vector>

#include "effects/dsp_placeholders.h"
#include "effects/services/dialogs.h"
#include "model/project/reserved_projekts.h"
#include "model/store/vpointer.h"
#include "shell/long_action.h"
#include "tests/model/projekt_fixture.h"
#include "tests/support/aborting_ui.h"

namespace {

using Values = std::vector<double>;

// Here at and n count single values, not frames, so an interleaved stereo track gives two per
// frame. A negative n means up to the end of the track, and a span that comes out empty returns
// before a pointer is made.
Values Read(SampleInfo* t, int32_t at = 0, int32_t n = -1) {
  if (n < 0) n = t->si_Length - at;
  Values out;
  if (n <= 0) return out;
  VPointer* vp = CreateVPointer(t, at, VP_READ, t->si_BytesPerSample, "TEST", __LINE__, 0);
  for (int32_t i = 0; i < n; ++i) out.push_back(ReadSample(vp));
  FreeVPointer(vp, "TEST", __LINE__);
  return out;
}

// sox's synth of one second at 44100 Hz, 16-bit mono, as values.
Values SoxSynth(const std::string& dir, const std::string& wave, int hz) {
  const std::string out = dir + "synth.raw";
  // The -D switch turns sox's dither off. With dither the low bits would be random and a
  // comparison to within one step would mean nothing.
  const std::string cmd = "sox -D -r 44100 -n -b 16 -e signed-integer -c 1 -t raw '" + out + "' synth 1 " + wave +
                          " " + std::to_string(hz) + " 2>/dev/null";
  // A failed run gives an empty vector instead of an error. The caller has to check the size
  // before it indexes the values.
  if (std::system(cmd.c_str()) != 0) return {};
  std::ifstream f(out, std::ios::binary);
  Values v;
  // Each value is put together low byte first, and the cast to int16_t brings the sign back: FF FF
  // is 65535 as an int and becomes -1.
  unsigned char b[2];
  while (f.read(reinterpret_cast<char*>(b), 2)) v.push_back(static_cast<int16_t>(b[0] | (b[1] << 8)));
  return v;
}

// Stands in for the user. A test scripts the generator dialog through a callback and reads back
// what the command passed in.
struct FakeDialogs final : EffectAmpliModDialogs {
  std::function<bool(ProjektInfo*, GeneratorSettings&)> generator;
  GeneratorSettings seen;
  std::vector<int> placeholders;
  bool RunAmpliMod(AmpliModDialogRecord&) override { return false; }
  bool RunGenerator(ProjektInfo* p, GeneratorSettings& s) override {
    // The copy is taken before the script changes s, so seen holds what the command offered and
    // not what the user answered. With no script set the dialog counts as cancelled.
    seen = s;
    return generator ? generator(p, s) : false;
  }
  bool RunDSPPlaceholder(int id) override {
    placeholders.push_back(id);
    return true;
  }
};

class GeneratorTest : public ProjektTest {
 protected:
  // EXPECT_NE is used because ASSERT_NE needs a function that returns void. A failed Make is
  // therefore reported here, but the test runs on with a null pointer.
  ProjektInfo* Make(int bits, bool stereo, int32_t frames, int tracks = 1, int rate = 44100) {
    ProjektBuilder b("G.RAP");
    b.Bits(bits).Length(frames).Tracks(tracks).Rate(rate).Folder("/tmp/");
    if (stereo) b.Stereo();
    ProjektInfo* p = b.Make();
    EXPECT_NE(p, nullptr);
    return p;
  }
  FakeDialogs dialogs;
};

TEST_F(GeneratorTest, EachWaveStartsAsItsRuleSays) {
  const double M = 32767;
  struct Row {
    int waveform;
    int rate;
    double hz;
    Values first;
  };
  // The period in frames is rate / hz, so 44100 / 11025 = 4 and 8000 / 1000 = 8. The saw and
  // triangle rows run past a whole number of periods to pin the wrap as well. Fractions are cut,
  // not rounded: the sine at 45 degrees is 32767 * 0.7071 = 23169.77 and is expected as 23169.
  const std::vector<Row> rows = {
      // Period 4 frames.
      {GEN_RECTANGLE, 44100, 11025, {M, M, -M, -M, M, M, -M, -M}},
      {GEN_SAW_UP, 44100, 11025, {-16383, 0, 16383, M, -M, -16383, 0, 16383, -M}},
      {GEN_SAW_DOWN, 44100, 11025, {16383, 0, -16383, -M, M, 16383, 0, -16383, M}},
      // Period 8: up to M at a quarter, down through 0 to -M and back.
      {GEN_TRIANGLE, 8000, 1000, {16383, M, 16383, 0, -16383, -M, -16385, -2, 16383}},
      {GEN_SINE, 8000, 1000, {0, 23169, M, 23169, 0, -23169, -M, -23169}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.waveform);
    // The project is exactly as long as the expected row, so one comparison of whole vectors
    // checks both the values and their count.
    ProjektInfo* p = Make(16, false, static_cast<int32_t>(r.first.size()), 1, r.rate);
    ASSERT_EQ(GenerateIntoProjekt(p, r.waveform, r.hz), 1);
    EXPECT_EQ(Read(GetTrack(p, 0)), r.first);
    EXPECT_EQ(p->pi_Changes, 1);
    DeleteAllProjekts();
  }
}

TEST_F(GeneratorTest, SineAndSquareMatchSoxWithinOneStep) {
  // The square runs at 11025 Hz because its period is then exactly 4 frames. With a fractional
  // period, an edge placed one frame apart from sox's would differ by the whole swing of about
  // 65534, not by rounding.
  for (const auto& [wave, index, hz] :
       {std::tuple{"sine", GEN_SINE, 1000}, std::tuple{"square", GEN_RECTANGLE, 11025}}) {
    SCOPED_TRACE(wave);
    const Values want = SoxSynth(TempDir(), wave, hz);
    // Has to stop the test here, since the loop below runs over want and an empty one would pass
    // without comparing anything.
    ASSERT_EQ(want.size(), 44100u) << "sox is needed (scripts/deps.sh)";
    ProjektInfo* p = Make(16, false, 44100);
    ASSERT_EQ(GenerateIntoProjekt(p, index, hz), 1);
    const Values got = Read(GetTrack(p, 0));
    double worst = 0;
    for (size_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::fabs(got[i] - want[i]));
    EXPECT_LE(worst, 1.0);
    DeleteAllProjekts();
  }
}

TEST_F(GeneratorTest, NoiseIsUniformFullScaleAndRepeats) {
  ProjektInfo* p = Make(16, false, 200000, 2);
  ASSERT_EQ(GenerateIntoProjekt(p, GEN_NOISE, 1000), 1);
  const Values a = Read(GetTrack(p, 0));
  double sum = 0, squares = 0, lo = 0, hi = 0;
  for (double v : a) {
    sum += v;
    squares += v * v;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  const double M = 32767, n = static_cast<double>(a.size());
  // Uniform noise over -M to M has mean 0 and an RMS of M / sqrt(3), about 18918. For 200000
  // values the mean strays by roughly 42, so a limit of 1 % of M, about 327, leaves ample room
  // while still catching an offset.
  EXPECT_LT(std::fabs(sum / n), 0.01 * M);
  EXPECT_NEAR(std::sqrt(squares / n), M / std::sqrt(3.0), 0.01 * M / std::sqrt(3.0));
  EXPECT_EQ(lo, -M);
  EXPECT_EQ(hi, M);
  // The second track goes on with the sequence; a second run repeats it all.
  const Values b = Read(GetTrack(p, 1));
  // A generator restarted for each track would give two equal tracks. Equality after the second
  // run shows that the sequence does start anew with each call.
  EXPECT_NE(a, b);
  ASSERT_EQ(GenerateIntoProjekt(p, GEN_NOISE, 1000), 1);
  EXPECT_EQ(Read(GetTrack(p, 0)), a);
  EXPECT_EQ(Read(GetTrack(p, 1)), b);
}

TEST_F(GeneratorTest, StereoTracksTakeEachValueTwiceAndFloatTracksTheirScale) {
  // Four frames make eight values. With a period of 4 frames, two frames are high and two low, and
  // both channels of a frame take the same value.
  ProjektInfo* s = Make(16, true, 4);
  ASSERT_EQ(GenerateIntoProjekt(s, GEN_RECTANGLE, 11025), 1);
  EXPECT_EQ(Read(GetTrack(s, 0)), (Values{32767, 32767, 32767, 32767, -32767, -32767, -32767, -32767}));
  // A 24-bit project keeps fractions: half of 8388607 stays 4194303.5, where the 16-bit saw above
  // cuts 16383.5 to 16383.
  ProjektInfo* f = Make(24, false, 3);
  ASSERT_EQ(GenerateIntoProjekt(f, GEN_SAW_UP, 11025), 1);
  EXPECT_EQ(Read(GetTrack(f, 0)), (Values{-8388607 / 2.0, 0, 8388607 / 2.0}));
}

TEST_F(GeneratorTest, TheDialogRefusesLengthsAndFrequenciesOutOfRange) {
  ProjektInfo* mono = Make(16, false, 10);
  ProjektInfo* stereo = Make(16, true, 10);
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  struct Row {
    ProjektInfo* p;
    double length, hz;
    bool ok;
    const char* text;  // of the message, when refused
  };
  // Each refused row has only one bad value, so the expected text names the check that caught it.
  // The stereo limit is one lower: 2^30 frames of two values would be 2^31, just past int32_t. The
  // nan rows matter because every ordered comparison with nan is false, so a test for "too small
  // or too large" alone would let it pass.
  const std::vector<Row> rows = {
      {mono, 0, 1000, true, nullptr},
      {mono, 1073741824.0, 0.001, true, nullptr},
      {mono, 1073741825.0, 1000, false, "Please enter a number between 0 and 1073741824."},
      {stereo, 1073741824.0, 1000, false, "Please enter a number between 0 and 1073741823."},
      {mono, -1, 1000, false, "Please enter a number between 0 and 1073741824."},
      {mono, nan, 1000, false, "Please enter a number between 0 and 1073741824."},
      {mono, 10, 0, false, "Please enter a frequency above 0 Hz."},
      {mono, 10, -5, false, "Please enter a frequency above 0 Hz."},
      {mono, 10, inf, false, "Please enter a frequency above 0 Hz."},
      {mono, 10, nan, false, "Please enter a frequency above 0 Hz."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.length << " " << r.hz);
    ui->shown.clear();
    // GeneratorSettings takes the frequency first and the length second, the reverse of the order
    // in Row.
    EXPECT_EQ(CheckGeneratorSettings(r.p, GeneratorSettings{r.hz, r.length, GEN_SINE}), r.ok);
    if (r.ok) {
      EXPECT_TRUE(ui->shown.empty());
    } else {
      ASSERT_EQ(ui->shown.size(), 1u);
      EXPECT_EQ(ui->shown[0].text, r.text);
    }
  }
}

TEST_F(GeneratorTest, TheCommandFillsANewClipboardAndKeepsTheWaveform) {
  Service<EffectAmpliModDialogs>::Install(&dialogs);
  ProjektInfo* p = Make(16, true, 100, 2, 22050);
  EXPECT_EQ(RunWaveformGenerator(p), 0);  // cancelled
  // The offered length is one second at the project's own rate, hence 22050 and not 44100.
  EXPECT_EQ(dialogs.seen.frequency, 1000.0);
  EXPECT_EQ(dialogs.seen.length, 22050.0);
  EXPECT_EQ(dialogs.seen.waveform, GEN_RECTANGLE);
  EXPECT_EQ(GetClipProjekt(PROJEKT_PHYSICAL), nullptr);
  dialogs.generator = [](ProjektInfo*, GeneratorSettings& s) {
    s.waveform = GEN_SAW_DOWN;
    s.length = 6.9;
    s.frequency = 5512.5;
    return true;
  };
  ASSERT_EQ(RunWaveformGenerator(p), 1);
  ProjektInfo* clip = GetClipProjekt(PROJEKT_PHYSICAL);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->pi_Size, 6);
  EXPECT_EQ(TrackCount(clip), 2);
  // 5512.5 Hz at 22050 Hz is again a period of 4 frames, and the length 6.9 is cut to 6 frames, so
  // 12 values. Both tracks expect the same data: unlike the noise, a wave starts from its
  // beginning on each track.
  const Values want{16383, 16383, 0, 0, -16383, -16383, -32767, -32767, 32767, 32767, 16383, 16383};
  for (int k = 0; k < 2; ++k) EXPECT_EQ(Read(GetTrack(clip, k)), want);
  EXPECT_EQ(GeneratorWaveform(), GEN_SAW_DOWN);
  // Length 0: an empty clipboard.
  dialogs.generator = [](ProjektInfo*, GeneratorSettings& s) {
    s.length = 0;
    return true;
  };
  ASSERT_EQ(RunWaveformGenerator(p), 1);
  // The waveform chosen in the last confirmed run is offered again, although this script did not
  // set it.
  EXPECT_EQ(dialogs.seen.waveform, GEN_SAW_DOWN);
  EXPECT_EQ(GetClipProjekt(PROJEKT_PHYSICAL)->pi_Size, 0);
  // A VIP or a read-only project: refused before the dialog.
  ProjektInfo* vip = ProjektBuilder("V.VIP").Vip(1).Folder("/tmp/").Make();
  ASSERT_NE(vip, nullptr);
  ui->shown.clear();
  // Cleared so that the length checked below can tell whether the dialog was opened: a run would
  // have stored the offered length in seen.
  dialogs.seen = GeneratorSettings{};
  EXPECT_EQ(RunWaveformGenerator(vip), 0);
  EXPECT_EQ(ui->shown.back().id, 61254);
  EXPECT_EQ(dialogs.seen.length, 0.0);
}

TEST_F(GeneratorTest, AnAbortStopsWithinTheTrackAndReportsFailure) {
  CancellingUi* a = UseUi<CancellingUi>(ui, 0);
  ProjektInfo* p = Make(16, false, 100000, 2);
  const Values lastBefore = Read(GetTrack(p, 0), 99999, 1), secondBefore = Read(GetTrack(p, 1));
  // Set to 0 only after the project is made and read, so that polls from the preparation do not
  // use up the count.
  a->polls = 0;
  a->abortAt = 2;  // the pointer made, then the first page's end
  EXPECT_EQ(GenerateIntoProjekt(p, GEN_RECTANGLE, 1000), 0);
  EXPECT_EQ(ActionBusy, 0);
  // What was written before the abort stays: the first value is new, while the end of this track
  // and the whole second track are untouched. There is no rollback.
  EXPECT_EQ(Read(GetTrack(p, 0), 0, 1), Values{32767});
  EXPECT_EQ(Read(GetTrack(p, 0), 99999, 1), lastBefore);
  EXPECT_EQ(Read(GetTrack(p, 1)), secondBefore);
}

TEST_F(GeneratorTest, DSP9And10CheckTheProjectThenShowTheirDialogAndChangeNothing) {
  Service<EffectAmpliModDialogs>::Install(&dialogs);
  ProjektInfo* bytes = Make(8, false, 10);
  // Gives the 8-bit project a range, so that the refusal comes from its sample format and not from
  // an empty selection.
  bytes->pi_RangeInfo.ri_Right = 5;
  EXPECT_EQ(RunDSP9Dialog(bytes), 0);
  EXPECT_EQ(ui->shown.back().id, 61417);
  ProjektInfo* p = Make(16, false, 10);
  EXPECT_EQ(RunDSP10Dialog(p), 0);
  EXPECT_EQ(ui->shown.back().id, 61266);
  p->pi_Flags |= PIF_READONLY;
  // The range is still empty here, yet the message is the read-only one, so that check takes
  // precedence over the one for the range.
  EXPECT_EQ(RunDSP10Dialog(p), 0);
  EXPECT_EQ(ui->shown.back().id, 61369);
  p->pi_Flags &= ~PIF_READONLY;
  EXPECT_TRUE(dialogs.placeholders.empty());
  p->pi_RangeInfo.ri_Left = 2;
  p->pi_RangeInfo.ri_Right = 8;
  // The counter is saved because both entries report success without altering the project, and a
  // change counted by either would show.
  const int32_t changes = p->pi_Changes;
  EXPECT_EQ(RunDSP9Dialog(p), 1);
  EXPECT_EQ(RunDSP10Dialog(p), 1);
  EXPECT_EQ(dialogs.placeholders, (std::vector<int>{1564, 1565}));
  EXPECT_EQ(p->pi_Changes, changes);
}

}  // namespace
