#include "platform/video/video.h"

#include "platform/video/ffmpeg_calls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

bool Shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

class VideoFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Shell("command -v ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    std::string pattern = (fs::temp_directory_path() / "tess-video-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    avi = (dir / "clip.avi").string();
    ASSERT_TRUE(Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25:d=3 -c:v mpeg4 "
                    "-q:v 2 -g 12 '" + avi + "'"));
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }
  // Every frame as ffmpeg decodes it, BGRA, one after the other: one run of
  // ffmpeg, which costs far more in starting than in decoding the clip.
  std::vector<uint8_t> Reference() {
    const std::string out = (dir / "ref.raw").string();
    if (!Shell("ffmpeg -v error -y -i '" + avi + "' -fps_mode passthrough -f rawvideo -pix_fmt bgra '" +
               out + "'"))
      return {};
    std::ifstream in(out, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static constexpr size_t kFrameBytes = 160 * 120 * 4;
  // Frame n of the reference, empty past its end.
  static std::vector<uint8_t> FrameOf(const std::vector<uint8_t>& all, int n) {
    if (n < 0 || (n + 1) * kFrameBytes > all.size()) return {};
    return {all.begin() + static_cast<std::ptrdiff_t>(n * kFrameBytes),
            all.begin() + static_cast<std::ptrdiff_t>((n + 1) * kFrameBytes)};
  }
  static double Psnr(const uint32_t* pixels, const std::vector<uint8_t>& ref) {
    double error = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(pixels);
    size_t count = 0;
    for (size_t k = 0; k < ref.size(); ++k) {
      if (k % 4 == 3) continue;  // alpha
      const double d = double(p[k]) - ref[k];
      error += d * d;
      ++count;
    }
    if (error == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 / (error / count));
  }
  fs::path dir;
  std::string avi;
};

TEST_F(VideoFrames, EachFrameMatchesTheReferenceDecoderAndNoNeighbour) {
  auto decoder = VideoFrameDecoder::Open(avi, 0);
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(decoder->Width(), 160);
  EXPECT_EQ(decoder->Height(), 120);
  const auto all = Reference();
  ASSERT_EQ(all.size(), 75 * kFrameBytes);
  // Key frames (0, 12, 24) and frames between them, in an order that seeks
  // back and forth.
  for (int n : {30, 12, 5, 6, 17, 0, 25, 73}) {
    SCOPED_TRACE(n);
    const auto ref = FrameOf(all, n);
    ASSERT_EQ(ref.size(), kFrameBytes);
    const uint32_t* frame = decoder->Frame(n);
    ASSERT_NE(frame, nullptr);
    const std::vector<uint32_t> copy(frame, frame + 160 * 120);
    const double own = Psnr(copy.data(), ref);
    EXPECT_GE(own, 40.0);
    // testsrc moves little from frame to frame: a neighbour is close, but
    // further than the frame itself.
    for (int other : {n - 1, n + 1}) {
      if (other < 0) continue;
      const auto near = FrameOf(all, other);
      if (!near.empty()) { EXPECT_LT(Psnr(copy.data(), near), own - 3) << other; }
    }
  }
  EXPECT_EQ(decoder->Frame(75), nullptr);  // past the end (75 frames: 0..74)
  EXPECT_EQ(decoder->Frame(-1), nullptr);
  EXPECT_NE(decoder->Frame(74), nullptr);
}

TEST_F(VideoFrames, StreamsTimesAndLength) {
  const std::string both = (dir / "both.avi").string();
  ASSERT_TRUE(Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10:d=1 -f lavfi -i "
                  "sine=d=1 -map 1:a -map 0:v -c:v mpeg4 -c:a pcm_s16le '" + both + "'"));
  EXPECT_EQ(ListVideoFileStreams(both),
            (std::vector<VideoStreamKind>{VideoStreamKind::Audio, VideoStreamKind::Video}));
  EXPECT_EQ(VideoFrameDecoder::Open(both, 0), nullptr);
  auto decoder = VideoFrameDecoder::Open(both, 1);
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(decoder->TimeToFrame(0), 0);
  EXPECT_EQ(decoder->TimeToFrame(99), 0);
  EXPECT_EQ(decoder->TimeToFrame(100), 1);
  EXPECT_EQ(decoder->TimeToFrame(950), 9);
  EXPECT_EQ(GetAviVideoLength(both), 1000);
  EXPECT_TRUE(ListVideoFileStreams((dir / "none.avi").string()).empty());
  EXPECT_EQ(VideoFrameDecoder::Open((dir / "none.avi").string(), 0), nullptr);
}


// Pictures of sizes whose lines are no multiple of the scaler's vectors (it
// wrote past the picture's end for most of them), of sizes that are, and of
// odd sizes and full-resolution colour, which take the scaler's other paths:
// each frame is the reference decoder's, line for line.
TEST_F(VideoFrames, PicturesOfAnySizeMatchTheReferenceDecoder) {
  struct Size {
    int width, height;
    bool fullColour = false;  // 4:4:4, else 4:2:0
  };
  const std::vector<Size> sizes{{10, 10},   {30, 20},   {42, 42},       {90, 90},
                                {200, 150}, {426, 240}, {16, 16},       {100, 100},
                                {33, 17},   {64, 48, true}, {33, 17, true}};
  const auto name = [](Size s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height) + (s.fullColour ? "-444" : "");
  };
  const auto coding = [](Size s) {
    return s.fullColour ? "-c:v ffv1 -pix_fmt yuv444p" : "-c:v mpeg4 -q:v 2 -pix_fmt yuv420p";
  };
  const auto file = [&](Size s, const char* ending) { return "'" + (dir / (name(s) + ending)).string() + "'"; };
  // One run of ffmpeg makes every clip, one more decodes them all: its start
  // costs far more than the pictures.
  std::string make = "ffmpeg -v error -y", decode = "ffmpeg -v error -y";
  for (size_t k = 0; k < sizes.size(); ++k) {
    make += " -f lavfi -i testsrc=size=" + std::to_string(sizes[k].width) + "x" + std::to_string(sizes[k].height) +
            ":rate=5";
    decode += " -i " + file(sizes[k], ".avi");
  }
  for (size_t k = 0; k < sizes.size(); ++k) {
    const std::string stream = " -map " + std::to_string(k) + ":v ";
    make += stream + "-frames:v 2 " + coding(sizes[k]) + " " + file(sizes[k], ".avi");
    decode += stream + "-f rawvideo -pix_fmt bgra " + file(sizes[k], ".raw");
  }
  ASSERT_TRUE(Shell(make));
  ASSERT_TRUE(Shell(decode));
  for (const Size size : sizes) {
    SCOPED_TRACE(name(size));
    std::ifstream in(dir / (name(size) + ".raw"), std::ios::binary);
    const std::vector<uint8_t> all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const size_t bytes = static_cast<size_t>(size.width) * size.height * 4;
    ASSERT_EQ(all.size(), 2 * bytes);
    auto decoder = VideoFrameDecoder::Open((dir / (name(size) + ".avi")).string(), 0);
    ASSERT_NE(decoder, nullptr);
    ASSERT_EQ(decoder->Width(), size.width);
    ASSERT_EQ(decoder->Height(), size.height);
    for (int n : {0, 1}) {
      const uint32_t* frame = decoder->Frame(n);
      ASSERT_NE(frame, nullptr) << n;
      const std::vector<uint8_t> ref(all.begin() + static_cast<std::ptrdiff_t>(n * bytes),
                                     all.begin() + static_cast<std::ptrdiff_t>((n + 1) * bytes));
      EXPECT_GE(Psnr(frame, ref), 40.0) << n;
    }
  }
}

// The scaler copies four plane pointers and four strides whatever the
// picture format before it looks at which it writes; this stand-in reads
// them as it does, so that shorter arrays show as a read past their end.
decltype(&::sws_scale) g_realScale = nullptr;
int g_scales = 0;
volatile uintptr_t g_sink = 0;
int WatchedScale(SwsContext* c, const uint8_t* const src[], const int srcStride[], int y, int h,
                 uint8_t* const dst[], const int dstStride[]) {
  uintptr_t seen = 0;
  for (int i = 0; i < 4; ++i) seen ^= reinterpret_cast<uintptr_t>(dst[i]) ^ static_cast<uintptr_t>(dstStride[i]);
  g_sink = seen;
  ++g_scales;
  return g_realScale(c, src, srcStride, y, h, dst, dstStride);
}

// Odd sizes and full-resolution colour, where the uninitialised entries past
// a one-entry array were read.
TEST_F(VideoFrames, TheScalerIsHandedEveryPlaneItReads) {
  const std::string odd = (dir / "odd.avi").string();
  ASSERT_TRUE(Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=33x17:rate=5 -frames:v 2 -c:v ffv1 -pix_fmt yuv444p '" +
                    odd + "'"));
  const FfmpegCalls* loaded = Ffmpeg();
  ASSERT_NE(loaded, nullptr);
  FfmpegCalls watched = *loaded;
  g_realScale = loaded->sws_scale;
  watched.sws_scale = &WatchedScale;
  g_scales = 0;
  SetFfmpegCallsForTests(&watched);
  {
    auto decoder = VideoFrameDecoder::Open(odd, 0);
    EXPECT_NE(decoder, nullptr);
    if (decoder) {
      EXPECT_NE(decoder->Frame(0), nullptr);
      EXPECT_NE(decoder->Frame(1), nullptr);
    }
  }
  SetFfmpegCallsForTests(nullptr);
  EXPECT_EQ(g_scales, 2);
}

// A raw video whose stream and picture header name another codec: its frames
// decode to nothing, so no picture format is ever learnt.
std::string Relabelled(const fs::path& dir, const std::string& raw, const char* fourcc) {
  std::ifstream in(raw, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const size_t strh = bytes.find("strh"), strf = bytes.find("strf");
  if (strh == std::string::npos || strf == std::string::npos) return "";
  bytes.replace(strh + 12, 4, fourcc);      // the stream's handler
  bytes.replace(strf + 8 + 16, 4, fourcc);  // the picture header's compression
  const std::string out = (dir / (std::string(fourcc) + ".avi")).string();
  std::ofstream(out, std::ios::binary) << bytes;
  return out;
}

TEST_F(VideoFrames, AStreamOfUnknownPixelFormatIsRefused) {
  const std::string raw = (dir / "raw.avi").string();
  ASSERT_TRUE(Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=16x16:rate=5:d=1 -c:v rawvideo "
                    "-pix_fmt bgr24 '" + raw + "'"));
  EXPECT_FALSE(HasVideoOfUnknownPixelFormat(raw));
  EXPECT_FALSE(HasVideoOfUnknownPixelFormat(avi));
  EXPECT_NE(VideoFrameDecoder::Open(raw, 0), nullptr);
  for (const char* fourcc : {"FMP4", "MJPG"}) {
    SCOPED_TRACE(fourcc);
    const std::string bad = Relabelled(dir, raw, fourcc);
    ASSERT_FALSE(bad.empty());
    ASSERT_EQ(ListVideoFileStreams(bad), std::vector<VideoStreamKind>{VideoStreamKind::Video});
    EXPECT_TRUE(HasVideoOfUnknownPixelFormat(bad));
    EXPECT_EQ(VideoFrameDecoder::Open(bad, 0), nullptr);
  }
}

// A program that links the video calls does not load FFmpeg's libraries (and
// the hundred-odd they need) as it starts, only at its first video call.
TEST(VideoLibraries, AreLoadedByTheFirstCallNotAtStart) {
  if (!Shell("command -v readelf")) GTEST_SKIP() << "readelf is not installed";
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  ASSERT_TRUE(Shell("readelf -d '" + self + "' | grep -q NEEDED"));
  EXPECT_FALSE(Shell("readelf -d '" + self + "' | grep NEEDED | grep -q -e libav -e libsw"));
  std::string why;
  EXPECT_TRUE(ListVideoFileStreams((fs::temp_directory_path() / "tess-no-such-video.avi").string(), &why).empty());
  EXPECT_FALSE(why.empty());
  std::ifstream maps("/proc/self/maps");
  const std::string mapped{std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
  EXPECT_NE(mapped.find("libavformat"), std::string::npos);
}

}  // namespace
