// The room simulation's graph without a window: the rows of its gains, the
// labels of its lines in both draw modes, and the impulse's block peaks.
#include "effects/room_graph.h"

#include <gtest/gtest.h>

#include "tests/effects/effect_fixture.h"

namespace {

using effect_test::Values;

class RoomGraphTest : public EffectTest {};

TEST_F(RoomGraphTest, RowsAndLabels) {
  EXPECT_EQ(RoomGraphY(1.0, 1), 1);
  EXPECT_EQ(RoomGraphY(0.0, 1), 193);
  EXPECT_EQ(RoomGraphY(2.0, 1), 0);  // held inside the plot
  EXPECT_EQ(RoomGraphY(0.0, 2), 199);
  EXPECT_EQ(RoomGraphY(1.0, 2), 1);

  // "%.d" leaves a 0 blank below the top's own "0"; the log scale's lowest
  // line reads -80.
  const RoomGraphAxes lin = RoomGraphAxesFor(100000, 44100, 1);
  EXPECT_EQ(lin.rows, (std::vector<int>{1, 25, 49, 73, 97, 121, 145, 169}));
  EXPECT_EQ(lin.dbLabels, (std::vector<std::string>{"0", "", "-2", "-3", "-5", "-8", "-11", "-17"}));
  const RoomGraphAxes log = RoomGraphAxesFor(100000, 44100, 2);
  EXPECT_EQ(log.dbLabels, (std::vector<std::string>{"0", "-12", "-25", "-38", "-50", "-63", "-76", "-80"}));
  EXPECT_EQ(lin.columns, (std::vector<int>{0, 50, 100, 150, 200, 250, 300, 350, 400}));
  EXPECT_EQ(lin.timeLabels,
            (std::vector<std::string>{"0.00", "0.28", "0.57", "0.85", "1.13", "1.42", "1.70", "1.98", "s"}));
  // Seconds from 1000 on are whole.
  const RoomGraphAxes slow = RoomGraphAxesFor(524286, 100, 1);
  EXPECT_EQ(slow.timeLabels[1], "655.36");
  EXPECT_EQ(slow.timeLabels[2], "1310");
}

TEST_F(RoomGraphTest, BlockPeaksOverEveryChannelInSixteenBitUnits) {
  ProjektInfo* stereo = ProjektBuilder("st").Length(4096).Stereo().Folder("/tmp/").Make();
  Values v(2 * 4096, 0);
  for (int32_t i = 0; i < 4096; ++i) v[2 * i] = 10;
  v[2 * 100] = 30000;
  v[2 * 3000 + 1] = -32768;
  sample_values::Fill(GetTrack(stereo, 0), v);
  const std::vector<double> p = RoomImpulsePeaks(stereo, 4096);
  ASSERT_EQ(p.size(), 2048u);
  EXPECT_DOUBLE_EQ(p[50], 30000 / 32768.0);
  EXPECT_DOUBLE_EQ(p[1500], 1.0);
  EXPECT_DOUBLE_EQ(p[7], 10 / 32768.0);
  // Fewer frames than blocks: each block looks at the frame it starts in.
  const std::vector<double> shortP = RoomImpulsePeaks(stereo, 1000);
  EXPECT_DOUBLE_EQ(shortP[205], 30000 / 32768.0);
  EXPECT_DOUBLE_EQ(shortP[207], 10 / 32768.0);

  ProjektInfo* eight = ProjektBuilder("eight").Length(100).Bits(8).Folder("/tmp/").Make();
  Values e(100, 0);
  e[10] = 127;
  sample_values::Fill(GetTrack(eight, 0), e);
  EXPECT_DOUBLE_EQ(RoomImpulsePeaks(eight, 100, 10)[1], 32767 / 32768.0);
  EXPECT_TRUE(RoomImpulsePeaks(nullptr, 100).empty());
}

}  // namespace
