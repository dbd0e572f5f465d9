// Set Cursors on Silence: the threshold and time arithmetic, the scan of a
// 16-bit track against a plain model of the same values, and the dialog's
// delete buttons.
#include "edit/silence_cursors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "edit/install.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/projfile/openprojekt.h"
#include "model/store/overview.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "tests/model/projekt_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// The cursors the rules give for a track's values, computed plainly from the
// values themselves: block peaks, runs of quiet blocks, the first loud value.
Strings ModelCursors(const std::vector<int16_t>& v, int channels, int64_t left, int64_t right, int32_t level,
                     int64_t minSamples, int number, const std::string& prefix) {
  Strings out;
  const int64_t start = left * channels / 128, count = (right - left) * channels / 128;
  int64_t quiet = 0;
  bool silent = false;
  for (int64_t i = start; i < start + count; ++i) {
    int peak = 0;
    for (int64_t j = i * 128; j < std::min<int64_t>((i + 1) * 128, v.size()); ++j)
      peak = std::max(peak, std::min(32767, std::abs(int{v[j]})));
    if (peak <= level) {
      quiet += 128;
      silent = true;
      continue;
    }
    if (silent && quiet > minSamples) {
      int64_t j = i * 128;
      while (j < static_cast<int64_t>(v.size()) && std::abs(int{v[j]}) <= level) ++j;
      out.push_back(prefix + std::to_string(number++) + "@" + std::to_string((j + 1) / channels));
    }
    quiet = 0;
    silent = false;
  }
  return out;
}

// A 16-bit PCM wave file of the values (interleaved when two channels).
void WriteWave16(const std::string& path, const std::vector<int16_t>& values, int channels) {
  std::vector<uint8_t> b;
  const auto u32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const auto u16 = [&b](uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  const auto tag = [&b](const char* t) { b.insert(b.end(), t, t + 4); };
  const uint32_t data = static_cast<uint32_t>(values.size() * 2);
  tag("RIFF");
  u32(36 + data);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(44100);
  u32(44100 * 2 * channels);
  u16(static_cast<uint16_t>(2 * channels));
  u16(16);
  tag("data");
  u32(data);
  for (int16_t v : values) u16(static_cast<uint16_t>(v));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

class SilenceCursorsTest : public ProjektTest {
 protected:
  void SetUp() override {
    ProjektTest::SetUp();
    InstallEdit();
  }
  // A 16-bit project of the given values (interleaved when stereo), with its
  // overview.
  ProjektInfo* Make(const std::vector<int16_t>& values, bool stereo, int bits = 16) {
    ProjektBuilder b("SILENCE.RAP");
    b.Tracks(1).Length(static_cast<int32_t>(values.size() / (stereo ? 2 : 1))).Bits(bits).Rate(44100);
    if (stereo) b.Stereo();
    ProjektInfo* p = b.Make();
    if (!p) return nullptr;
    SampleInfo* t = GetTrack(p, 0);
    VPointer* vp = CreateSamplePointer(t, 0, VP_WRITE, "TEST", __LINE__, 0);
    for (int16_t x : values) WriteSample(vp, bits == 16 ? x : x / 256);
    FreeSamplePointer(vp, "TEST", __LINE__);
    UpdateTrackGraphicData(t, 0, t->si_Length, 0);
    p->pi_RangeInfo.ri_Left = 0;
    p->pi_RangeInfo.ri_Right = p->pi_Size;
    return p;
  }
  static Strings Cursors(ProjektInfo* p) {
    Strings out;
    for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c))
      out.push_back(std::string(c->ple_Name) + "@" + std::to_string(c->ple_StartSample));
    return out;
  }
};

// Sound, a long silence, sound, a short silence, sound, a long silence ending
// in a quiet ramp, sound, silence to the end. Quiet values stay below 1036.
std::vector<int16_t> Pattern(int channels) {
  std::vector<int16_t> v;
  const auto add = [&](int frames, auto value) {
    for (int i = 0; i < frames; ++i)
      for (int c = 0; c < channels; ++c) v.push_back(static_cast<int16_t>(value(i)));
  };
  const auto loud = [](int i) { return (i % 2 ? 1 : -1) * (8000 + i % 1000); };
  const auto quiet = [](int i) { return (i % 3 - 1) * 300; };
  add(10000, loud);
  add(6000 / channels, quiet);  // longer than the minimum time either way
  add(4000, loud);
  add(3000 / channels, quiet);  // shorter
  add(7000, loud);
  add(10000, quiet);
  add(50, [](int) { return 500; });
  add(9950, loud);
  add(10000, quiet);
  return v;
}

TEST_F(SilenceCursorsTest, ThresholdLevelAndMinimumTimeAtTheirDefaults) {
  ProjektInfo* p = Make(Pattern(1), false);
  ASSERT_NE(p, nullptr);
  CSilenceCursors d(p);
  EXPECT_EQ(d.Threshold(), -30);
  EXPECT_EQ(d.MinTime(), 100);
  EXPECT_EQ(d.ThresholdLevel(), 1036);
  d.SetMinTime(0);
  EXPECT_EQ(d.MinTime(), 1);
  d.SetThreshold(-90);
  EXPECT_EQ(d.Threshold(), -60);
  // Cancel keeps nothing; OK remembers both for the next time.
  EXPECT_EQ(CSilenceCursors(p).Threshold(), -30);
  d.Ok();
  EXPECT_EQ(CSilenceCursors(p).Threshold(), -60);
  EXPECT_EQ(CSilenceCursors(p).MinTime(), 1);
}

TEST_F(SilenceCursorsTest, MonoScanMarksWhereTheSoundStartsAgainAfterLongSilences) {
  const std::vector<int16_t> values = Pattern(1);
  ProjektInfo* p = Make(values, false);
  ASSERT_NE(p, nullptr);
  CSilenceCursors d(p);
  d.SetPrefix("S");
  d.SetStartNumber(5);
  d.Ok();
  // 4410 samples is the minimum: the short silence gives nothing, the silence
  // at the end neither; each cursor stands behind the first loud value.
  EXPECT_EQ(Cursors(p), (Strings{"S5@16001", "S6@40051"}));
  EXPECT_EQ(Cursors(p), ModelCursors(values, 1, 0, p->pi_Size, 1036, 4410, 5, "S"));
}

TEST_F(SilenceCursorsTest, StereoScanCountsValuesAndPlacesCursorsInFrames) {
  const std::vector<int16_t> values = Pattern(2);
  ProjektInfo* p = Make(values, true);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(GetTrack(p, 0)->si_Channels, 2);
  // A selection inside the project, starting in the first sound.
  p->pi_RangeInfo.ri_Left = 5000;
  p->pi_RangeInfo.ri_Right = 38000;
  const int made = ScanSilenceCursors(p, 1036, 4410, 0, "x");
  const Strings model = ModelCursors(values, 2, 5000, 38000, 1036, 4410, 0, "x");
  EXPECT_EQ(made, static_cast<int>(model.size()));
  EXPECT_EQ(Cursors(p), model);
  EXPECT_EQ(model.size(), 2u);  // 3000 quiet frames are 6000 values: long; 1500 are not
}

TEST_F(SilenceCursorsTest, AWaveFileOpenedInPlaceGivesTheModelsCursors) {
  const std::vector<int16_t> values = Pattern(2);
  const std::string path = TempDir() + "silence.wav";
  WriteWave16(path, values, 2);
  ProjektInfo* p = OpenPhysProjektFile(path, 1, OPEN_SAMPLEFILE, 1);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(GetTrack(p, 0)->si_Bits, 16);
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = p->pi_Size;
  CSilenceCursors d(p);
  d.SetPrefix("Song ");
  d.SetStartNumber(1);
  d.Ok();
  EXPECT_EQ(Cursors(p), ModelCursors(values, 2, 0, p->pi_Size, 1036, 4410, 1, "Song "));
  EXPECT_EQ(Cursors(p).size(), 2u);
}

TEST_F(SilenceCursorsTest, RefusalsAndTracksThatGetNoCursors) {
  ProjektInfo* p = Make(Pattern(1), false);
  ASSERT_NE(p, nullptr);
  p->pi_RangeInfo.ri_Right = 100;  // less than one overview value
  EXPECT_EQ(ScanSilenceCursors(p, 1036, 4410, 0, ""), 0);
  ASSERT_FALSE(ui->shown.empty());
  EXPECT_EQ(ui->shown.back().id, 61266);
  DeleteAllProjekts();

  ProjektInfo* eight = Make(Pattern(1), false, 8);
  ASSERT_NE(eight, nullptr);
  const size_t messages = ui->shown.size();
  CSilenceCursors(eight).Ok();
  EXPECT_TRUE(Cursors(eight).empty());
  EXPECT_EQ(ui->shown.size(), messages);
}

TEST_F(SilenceCursorsTest, DeleteButtonsKeepTheCursorsBeforeTheSelection) {
  ProjektInfo* p = Make(Pattern(1), false);
  ASSERT_NE(p, nullptr);
  AddCursor(p, 100, "S1");
  AddCursor(p, 5000, "S2");
  AddCursor(p, 6000, "Take");
  AddCursor(p, 9000, "S3");
  p->pi_RangeInfo.ri_Left = 5000;
  CSilenceCursors d(p);
  d.SetPrefix("S");
  d.DeleteMatchingCursors();
  EXPECT_EQ(Cursors(p), (Strings{"S1@100", "Take@6000"}));
  d.DeleteAllCursors();
  EXPECT_EQ(Cursors(p), (Strings{"S1@100"}));
}

}  // namespace
