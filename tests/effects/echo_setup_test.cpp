// The Echo / Delay dialog's rules: BPM, the diagram's geometry, the setup
// files' round trip and their clamping.
#include "effects/echo_setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/core_fixture.h"

namespace {

class EchoSetupTest : public CoreTest {
 protected:
  void TearDown() override {
    std::filesystem::remove_all(dir);
    CoreTest::TearDown();
  }
  std::string Write(const std::string& text) {
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/a.ech";
    std::ofstream(path) << text;
    return path;
  }
  std::string dir = (std::filesystem::temp_directory_path() / ("tess-ech-" + std::to_string(getpid()))).string();
};

TEST_F(EchoSetupTest, BpmGivesTheDelay) {
  EXPECT_EQ(EchoDelayFromBpm(120), 500);
  EXPECT_EQ(EchoDelayFromBpm(0.5), 60000);
  EXPECT_EQ(EchoDelayFromBpm(-3), 60000);
  EXPECT_EQ(EchoDelayFromBpm(7), 8571);
}

TEST_F(EchoSetupTest, DiagramGeometry) {
  // 1000 ms, decay 100, Feedback: equal echoes of 50 px every 40 px.
  const std::vector<EchoLine> a = EchoDiagram(1000, 100, 1);
  ASSERT_EQ(a.size(), 2u + 9u);
  for (size_t i = 2; i < a.size(); ++i) {
    EXPECT_EQ(a[i].x, 80 + 40 * static_cast<int>(i - 2));
    EXPECT_EQ(a[i].height, 50);
  }
  // Decay 150 grows the echoes up to 100 px.
  const std::vector<EchoLine> b = EchoDiagram(1000, 150, 1);
  EXPECT_EQ(b[2].height, 75);
  EXPECT_EQ(b[3].height, 100);
  EXPECT_EQ(b.back().height, 100);
  // A delay under 25 ms still steps one pixel: the train ends at the edge.
  const std::vector<EchoLine> c = EchoDiagram(10, 100, 1);
  EXPECT_EQ(c.back().x, 439);
  EXPECT_EQ(EchoDiagram(0, 100, 1)[2].x, 41);
  // One line for "1 Delay" (with the direct sound) and "Track Delay".
  EXPECT_EQ(EchoDiagram(500, 80, 0).size(), 3u);
  EXPECT_EQ(EchoDiagram(500, 80, 3).size(), 1u);
  EXPECT_EQ(EchoDiagram(500, 80, 2).size(), 2u + 6u * (EchoDiagram(500, 80, 1).size() - 2u));
}

TEST_F(EchoSetupTest, FilesRoundTripAndClamp) {
  const std::string path = Write("");
  ASSERT_TRUE(SaveEchoSetup(path, {1234, 95, 2}));
  const EchoSetup s = LoadEchoSetup(path, true);
  EXPECT_EQ(s.delayMs, 1234);
  EXPECT_EQ(s.decayPercent, 95);
  EXPECT_EQ(s.mode, 2);
  // From Effects > Echo the mode stays "Feedback".
  EXPECT_EQ(LoadEchoSetup(path, false).mode, 1);
  struct Case {
    const char* text;
    int32_t delay, decay;
    int mode;
  };
  for (const Case& c : {Case{"", 250, 0, 1}, Case{"[ECHO]\nDelay=99999999\nDecay=-4\nFeedback=9\n", 10000, 0, 1},
                        Case{"[ECHO]\nDelay=-1\nDecay=500\nFeedback=x\n", 0, 200, 1},
                        Case{"[ECHO]\nDelay=abc\nDecay=80\nFeedback=3\n", 250, 80, 3}}) {
    const EchoSetup r = LoadEchoSetup(Write(c.text), true);
    EXPECT_EQ(r.delayMs, c.delay) << c.text;
    EXPECT_EQ(r.decayPercent, c.decay) << c.text;
    EXPECT_EQ(r.mode, c.mode) << c.text;
  }
  EXPECT_EQ(LoadEchoSetup(dir + "/missing.ech", true).delayMs, 250);
  EXPECT_EQ(EchoSetupName("/x/room.txt"), "/x/room.ech");
  EXPECT_EQ(EchoSetupName("/x/room"), "/x/room.ech");
}

}  // namespace
