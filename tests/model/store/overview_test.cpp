#include "model/store/overview.h"

#include <gtest/gtest.h>

#include "model/project/projekt.h"
#include "tests/model/store_support.h"

namespace {

using namespace store_test;

using OverviewTest = StoreTest;

std::vector<uint8_t> Shorts(std::initializer_list<int> values, size_t repeat = 1) {
  std::vector<uint8_t> out;
  for (int v : values)
    for (size_t i = 0; i < repeat; ++i) {
      const auto s = static_cast<int16_t>(v);
      out.push_back(static_cast<uint8_t>(s));
      out.push_back(static_cast<uint8_t>(s >> 8));
    }
  return out;
}

int16_t Value16(SampleInfo* s, int32_t at) {
  VPointer* vp = CreateShortPointer(s, at, VP_READ, "TEST", 1, 0);
  const auto v = static_cast<int16_t>(PeekSample(vp));
  FreeShortPointer(vp, "TEST", 1);
  return v;
}

TEST_F(OverviewTest, OneValueIsThePeakMagnitudeOfItsGroup) {
  struct Case {
    int bits;
    std::vector<uint8_t> group;
    float expected;
  } cases[] = {
      {16, Shorts({-32768}, 128), 32767},
      {16, Shorts({5, 100, 7}), 100},
      {16, Shorts({5, -300, 7}), 300},
      {16, Shorts({0}, 128), 0},
      {8, std::vector<uint8_t>(128, static_cast<uint8_t>(-128)), 127},
      {8, {3, static_cast<uint8_t>(-9), 4}, 9},
      {8, {3, 90, 4}, 90},
  };
  for (const Case& c : cases) {
    const auto n = static_cast<int32_t>(c.group.size() / (c.bits == 8 ? 1 : 2));
    SampleInfo* s = Make(n, c.bits, MEM_RAM);
    ASSERT_EQ(CreateTrackOverview(s, "", 0), 1);
    WriteAll(s, c.group);
    CalcGraphicData(s, 0, n, 0);
    VPointer* vp = CreateSamplePointer(s->si_Overview, 0, VP_READ, "TEST", 1, 0);
    EXPECT_EQ(PeekSample(vp), c.expected) << c.bits << " " << n;
    FreeSamplePointer(vp, "TEST", 1);
  }
}

TEST_F(OverviewTest, SpansAreCutAtTheEndAndEndInAShortGroup) {
  SampleInfo* s = Make(300, 16, MEM_RAM);
  ASSERT_EQ(CreateTrackOverview(s, "", 0), 1);
  std::vector<uint8_t> data = Shorts({1}, 300);
  data[2 * 10] = 50;    // group 0
  data[2 * 200] = 60;   // group 1
  data[2 * 299] = 70;   // group 2, the 44-value tail
  WriteAll(s, data);
  ASSERT_EQ(s->si_Overview->si_Length, 3);
  WriteAll(s->si_Overview, Shorts({-1, -1, -1}));
  CalcGraphicData(s, 0, 100000, 0);
  EXPECT_EQ(ReadAll(s->si_Overview), Shorts({50, 60, 70}));
  EXPECT_EQ(s->si_Overview->si_Pointers.count, 0);
  EXPECT_EQ(ui->shown.size(), 0u);  // no overrun reports, no address errors
}

// A short change off the group grid reaches both levels, and the values it
// touches summarise whole groups.
TEST_F(OverviewTest, AChangeOfFiveSamplesAtOffset130ReachesLevelTwo) {
  SampleInfo* s = Make(40000, 16, MEM_HD | MEM_MONO, "five.S0");
  ASSERT_EQ(CreateTrackOverview(s, Path("five.H0"), 0), 1);
  std::vector<uint8_t> data = Shorts({10}, 40000);
  data[2 * 128] = 200;  // in the group the change lands in, before the change
  WriteAll(s, data);
  UpdateTrackGraphicData(s, 0, s->si_Length, 0);
  EXPECT_EQ(Value16(s->si_Overview, 1), 200);
  EXPECT_EQ(Value16(s->si_Overview->si_Overview, 0), 200);

  std::vector<uint8_t> change = Shorts({1000}, 5);
  WriteAll(s, change, 130);
  std::copy(change.begin(), change.end(), data.begin() + 260);
  UpdateTrackGraphicData(s, 130, 5, 0);
  EXPECT_EQ(Value16(s->si_Overview, 1), 1000);
  EXPECT_EQ(Value16(s->si_Overview->si_Overview, 0), 1000);
  EXPECT_EQ(ReadAll(s->si_Overview), ModelLevel(data, 2, 32767));
  EXPECT_EQ(ReadAll(s->si_Overview->si_Overview),
            ModelLevel(ModelLevel(data, 2, 32767), 2, 32767));
}

TEST_F(OverviewTest, AStereoProjectCountsFramesAndRefreshRebuildsLevelTwo) {
  ProjektInfo p{};
  InitList(&p.pi_Tracks);
  p.pi_Kind = PROJEKT_PHYSICAL;
  std::vector<SampleInfo*> tracks;
  std::vector<std::vector<uint8_t>> data;
  for (int t = 0; t < 2; ++t) {
    SampleInfo* s = CreateSampleOf(20000, 16, MEM_RAM | MEM_STEREO, "", 0);
    ASSERT_EQ(CreateTrackOverview(s, "", 0), 1);
    AddTail(&p.pi_Tracks.list, s);
    p.pi_Tracks.count++;
    std::vector<uint8_t> d(static_cast<size_t>(s->si_Length) * 2);
    for (size_t i = 0; i < d.size(); i += 2) d[i] = static_cast<uint8_t>((i / 2 + t) % 97);
    WriteAll(s, d);
    UpdateTrackGraphicData(s, 0, s->si_Length, 0);
    tracks.push_back(s);
    data.push_back(d);
  }
  // Frames 1000..2000 are values 2000..3999: level-1 values 15..31.
  for (int t = 0; t < 2; ++t) {
    for (int32_t v = 2000; v < 4000; ++v) data[t][static_cast<size_t>(v) * 2 + 1] = static_cast<uint8_t>(v / 128 + t);
    WriteAll(tracks[t], std::vector<uint8_t>(data[t].begin() + 4000, data[t].begin() + 8000), 2000);
  }
  UpdateGraphicData(&p, 1000, 1000);
  for (int t = 0; t < 2; ++t) {
    EXPECT_EQ(ReadAll(tracks[t]->si_Overview), ModelLevel(data[t], 2, 32767));
    EXPECT_EQ(ReadAll(tracks[t]->si_Overview->si_Overview),
              ModelLevel(ModelLevel(data[t], 2, 32767), 2, 32767));
  }
  // Level 2 spoilt by hand comes back from level 1.
  WriteAll(tracks[1]->si_Overview->si_Overview, Shorts({0, 0, 0}));
  RefreshProjektOverview(&p, 0);
  EXPECT_EQ(ReadAll(tracks[1]->si_Overview->si_Overview),
            ModelLevel(ModelLevel(data[1], 2, 32767), 2, 32767));
  while (ListNode* n = RemoveHead(&p.pi_Tracks.list)) DeleteOneSample(&p, static_cast<SampleInfo*>(n));
}

}  // namespace

namespace {

// An HD sample's overview is read from its file in long runs: over several
// runs and a short last group, with part of the data still in dirty cache
// pages and part only in the file, level 1 is the plain peaks of the values,
// for each width the files take.
TEST_F(OverviewTest, AnHdSampleReadInLongRunsGivesThePlainPeaks) {
  TheSampleBase->sb_PageLimit = 6;
  for (int bits : {16, 8}) {
    SCOPED_TRACE(bits);
    const int bps = bits / 8;
    const int32_t n = (bits == 8 ? 1100000 : 600000) + 77;
    SampleInfo* s = Make(n, bits, MEM_HD, "long" + std::to_string(bits) + ".S0");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(CreateTrackOverview(s, Path("long" + std::to_string(bits) + ".H0"), 0), 1);
    std::vector<uint8_t> data(static_cast<size_t>(n) * bps);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>((i * 2654435761u) >> 11);
    data[1000 * bps] = 0x80;  // the most negative value
    if (bps == 2) data[1000 * bps + 1] = 0x80;
    WriteAll(s, data);
    // A late change that stays in a dirty page.
    const std::vector<uint8_t> change(static_cast<size_t>(300) * bps, 0x11);
    WriteAll(s, change, n - 1000);
    std::copy(change.begin(), change.end(), data.end() - 1000 * bps);
    CalcGraphicData(s, 0, n, 0);
    EXPECT_EQ(ReadAll(s->si_Overview), ModelLevel(data, bps, s->si_Max));
    // A span in the middle of a run.
    const std::vector<uint8_t> quiet(static_cast<size_t>(5000) * bps, 0);
    WriteAll(s, quiet, 300000);
    std::copy(quiet.begin(), quiet.end(), data.begin() + 300000 * bps);
    CalcGraphicData(s, 300000, 5000, 0);
    EXPECT_EQ(ReadAll(s->si_Overview), ModelLevel(data, bps, s->si_Max));
  }
}

}  // namespace
