// The media devices: the null device's log, clock and injected failures,
// and the ffmpeg device's picture at its media clock against the frame
// ffmpeg itself gives at that time.
#include "platform/media/media.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/media/null_media.h"
#include "platform/msg/msg.h"

namespace {

namespace fs = std::filesystem;

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

class MediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tess-media-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    UseSimulatedClock(true);
    ShutdownMedia();
  }
  void TearDown() override {
    ShutdownMedia();
    UseSimulatedClock(false);
    unsetenv("TESSAROVEN_MEDIA");
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(MediaTest, NullDeviceLogsEachCommandAtItsClockTimeAndFailsWhereTold) {
  setenv("TESSAROVEN_MEDIA", "null", 1);
  std::string why;
  EXPECT_EQ(MediaOpen((dir / "missing.avi").string(), &why), 0u);
  EXPECT_EQ(why, "The specified file cannot be found.");
  const std::string file = (dir / "a.avi").string();
  std::ofstream(file) << "x";
  const uint32_t d = MediaOpen(file, &why);
  ASSERT_NE(d, 0u);
  ASSERT_TRUE(MediaSend(d, MediaCommand::Seek, 1001, &why));
  AdvanceSimulatedClockMs(10);
  const int64_t playedAt = MsgClockNowNs();
  ASSERT_TRUE(MediaSend(d, MediaCommand::Play, 0, &why));
  AdvanceSimulatedClockMs(250);
  EXPECT_TRUE(MediaIsPlaying(d));
  EXPECT_EQ(MediaPosition(d), 1251);
  NullMediaFailNext("MCI_STOP", "Busy.");
  EXPECT_FALSE(MediaSend(d, MediaCommand::Stop, 0, &why));
  EXPECT_EQ(why, "Busy.");
  EXPECT_TRUE(MediaIsPlaying(d)) << "a stop that failed leaves it playing";
  ASSERT_TRUE(MediaSend(d, MediaCommand::Stop, 0, &why));
  AdvanceSimulatedClockMs(100);
  EXPECT_EQ(MediaPosition(d), 1251);
  ASSERT_TRUE(MediaSend(d, MediaCommand::Close, 0, &why));
  EXPECT_EQ(MediaPosition(d), -1);
  EXPECT_FALSE(MediaSend(d, MediaCommand::Play, 0, &why)) << "closed";

  const auto& log = NullMediaLog();
  ASSERT_EQ(log.size(), 7u);
  EXPECT_EQ(log[1].path, file);
  EXPECT_EQ(log[2].name, "MCI_SEEK");
  EXPECT_EQ(log[2].arg, 1001);
  EXPECT_EQ(log[3].name, "MCI_PLAY");
  EXPECT_EQ(log[3].ns, playedAt);
  EXPECT_EQ(log[6].name, "MCI_CLOSE");
  EXPECT_STREQ(MediaCommandName(MediaCommand::SetAudioOff), "MCI_SET");
}

TEST_F(MediaTest, FfmpegDeviceShowsTheFrameFfmpegGivesAtTheMediaClock) {
  if (!Shell("command -v ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  setenv("TESSAROVEN_MEDIA", "ffmpeg", 1);
  const std::string avi = (dir / "clip.avi").string();
  ASSERT_TRUE(Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25:d=4 -c:v mpeg4 -q:v 2 -g 25 '" +
                    avi + "'"));
  std::string why;
  EXPECT_EQ(MediaOpen((dir / "none.avi").string(), &why), 0u);
  EXPECT_FALSE(why.empty());
  const uint32_t d = MediaOpen(avi, &why);
  ASSERT_NE(d, 0u) << why;
  ASSERT_TRUE(MediaSend(d, MediaCommand::Seek, 1001, &why));
  ASSERT_TRUE(MediaSend(d, MediaCommand::Play, 0, &why));
  // Times in the first half of a frame: ffmpeg's -ss takes the nearest
  // frame, the device the one showing.
  for (int64_t step : {0, 1319, 610}) {
    AdvanceSimulatedClockMs(step);
    const int64_t t = MediaPosition(d);
    int w = 0, h = 0;
    const uint32_t* pixels = MediaPicture(d, &w, &h);
    ASSERT_NE(pixels, nullptr) << t;
    ASSERT_EQ(w, 160);
    ASSERT_EQ(h, 120);
    const std::string ref = (dir / "ref.raw").string();
    ASSERT_TRUE(Shell("ffmpeg -v error -y -i '" + avi + "' -ss " + std::to_string(t / 1000.0) +
                      " -frames:v 1 -f rawvideo -pix_fmt bgra '" + ref + "'"));
    std::ifstream in(ref, std::ios::binary);
    const std::vector<uint8_t> want{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(want.size(), size_t{160} * 120 * 4);
    const auto* got = reinterpret_cast<const uint8_t*>(pixels);
    int worst = 0;
    for (size_t k = 0; k < want.size(); ++k)
      if (k % 4 != 3) worst = std::max(worst, std::abs(int(got[k]) - int(want[k])));
    EXPECT_LE(worst, 2) << "at " << t << " ms";
  }
}

}  // namespace
