/*
 * Clips generated by ffmpeg are opened as the video of a sound project, and the outcome is read
 * from the project's fields and from the messages the scripted ui recorded. A typical test makes a
 * clip in the temp folder, builds a project, calls OpenVideoFile and then checks stream count,
 * project length, message texts or the picture strip laid out over a view section. The ui keeps
 * its messages from call to call, so the list is cleared before a step whose messages are counted
 * afterwards.
 */
#include "model/soundfile/avivideo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "model/project/viewsection.h"
#include "model/projfile/projfile.h"
#include "platform/file/file.h"
#include "tests/model/soundproject_tools.h"

namespace {

using namespace soundfile_test;

class AviVideo : public ProjektTest {
 protected:
  // The base set-up runs first because the tests depend on the state it prepares. A skip raised in
  // SetUp keeps the test body from running at all.
  void SetUp() override {
    ProjektTest::SetUp();
    if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  }
  // The inputs and maps are pasted into a shell line as they are, and only the path is quoted. A
  // failed run gives an empty string instead of a path.
  std::string Make(const std::string& name, const std::string& inputs, const std::string& maps) {
    const std::string path = TempDir() + name;
    return RunTool("ffmpeg -v error -y " + inputs + " " + maps + " -c:v mpeg4 -c:a pcm_s16le '" +
                   path + "'")
               ? path
               : "";
  }
};

TEST_F(AviVideo, OpeningFillsTheSlotsAndLengthensTheProject) {
  const std::string video = "-f lavfi -i testsrc=size=320x240:rate=25:d=2";
  const std::string both = Make("both.avi", video + " -f lavfi -i sine=d=2", "-map 0:v -map 1:a");
  // Mapping the video a second time gives three streams, one more than the two the project is
  // expected to keep, hence the single complaint below.
  const std::string three =
      Make("three.avi", video + " -f lavfi -i sine=d=2", "-map 0:v -map 1:a -map 0:v");
  ProjektInfo* p = ProjektBuilder("v.HDP").Tracks(1).Length(1000).Rate(44100).Make();
  ASSERT_NE(p, nullptr);
  OpenVideoFile(p, both);
  ASSERT_NE(p->pi_Video, nullptr);
  EXPECT_EQ(p->pi_Video->count, 2);
  EXPECT_EQ(p->pi_Video->firstVideoStream, 0);
  // 2 s × 44100 samples a second = 88200, up from the 1000 the project was built with.
  EXPECT_EQ(p->pi_Size, 88200);  // two seconds
  EXPECT_TRUE(ui->shown.empty());

  ui->shown.clear();
  OpenVideoFile(p, three);
  EXPECT_EQ(p->pi_Video->count, 2);
  EXPECT_EQ(ui->CountText("Too many Streams!"), 1);

  // A shorter video leaves the length alone; a file that is none says so.
  p->pi_Size = 200000;
  ui->shown.clear();
  OpenVideoFile(p, both);
  EXPECT_EQ(p->pi_Size, 200000);
  OpenVideoFile(p, TempDir() + "none.avi");
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(ui->shown[0].text,
            "The video file\n" + TempDir() + "none.avi\ncannot be read: No such file or directory");
  EXPECT_EQ(p->pi_Video->count, 2);  // the open streams stay
}

// A damaged video file is refused with the reason the reader gives: its
// head cut off, its bytes garbage.
TEST_F(AviVideo, ADamagedFileSaysWhyItCannotBeRead) {
  const std::string whole = Make("whole.avi", "-f lavfi -i testsrc=size=160x120:rate=25:d=1", "");
  ASSERT_FALSE(whole.empty());
  std::ifstream in(whole, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string cut = TempDir() + "cut.avi", garbage = TempDir() + "garbage.avi";
  // Forty bytes keep the RIFF tag but little of the headers behind it, whereas the second file
  // does not even begin with that tag.
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, 40);
  std::ofstream(garbage, std::ios::binary) << std::string(4096, '\x5a');
  ProjektInfo* p = ProjektBuilder("v.HDP").Tracks(1).Length(1000).Rate(44100).Make();
  ASSERT_NE(p, nullptr);
  for (const std::string& path : {cut, garbage}) {
    SCOPED_TRACE(path);
    ui->shown.clear();
    OpenVideoFile(p, path);
    ASSERT_EQ(ui->shown.size(), 1u);
    const std::string head = "The video file\n" + path + "\ncannot be read: ";
    // A shorter text makes substr return what there is, so the comparison fails cleanly instead of
    // throwing.
    ASSERT_EQ(ui->shown[0].text.substr(0, head.size()), head);
    EXPECT_GT(ui->shown[0].text.size(), head.size());  // the reason follows
  }
}

TEST_F(AviVideo, TheStripHasWholePicturesOfTheFramesUnderThem) {
  const std::string clip = Make("clip.avi", "-f lavfi -i testsrc=size=320x240:rate=25:d=2", "");
  ProjektInfo* p = ProjektBuilder("v.HDP").Tracks(1).Length(88200).Rate(44100).Make();
  ASSERT_NE(p, nullptr);
  OpenVideoFile(p, clip);
  ViewSection s{};
  s.vs_X = 10;
  s.vs_Width = 441;
  s.vs_StartSample = 0;
  s.vs_EndSample = 88200;  // 200 samples a pixel
  // 320 x 240 at 50 pixels: 67 pixels a picture, each drawn 66 wide.
  auto pictures = LayVideoStrip(p, s, -1, 10, 10 + 3 * 67 + 66, 50);
  // The right bound is 10 + 201 + 66 = 277. A fourth picture would span 211 to 277 and end exactly
  // on that bound, and it is not laid.
  ASSERT_EQ(pictures.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(pictures[k].left, 10 + 67 * k);
    EXPECT_EQ(pictures[k].right, 10 + 67 * k + 66);
    // Pixel 67 k of the section is sample 200 × 67 k, at 25 frames a second.
    EXPECT_EQ(pictures[k].frame, XToSample(&s, 10 + 67 * k) * 25 / 44100);
  }
  // Picture 2 starts 134 pixels into the section, at sample 26800, and 26800 × 25 / 44100 = 15.19,
  // cut to frame 15.
  EXPECT_EQ(pictures[2].frame, 15);
  EXPECT_TRUE(LayVideoStrip(p, s, -1, 10, 10 + 66, 50).empty());  // narrower than one
  for (const auto& picture : LayVideoStrip(p, s, 44100, 0, 400, 50)) EXPECT_EQ(picture.frame, 25);
  EXPECT_TRUE(LayVideoStrip(p, s, -1, 0, 400, 0).empty());  // a strip without height
}


TEST_F(AviVideo, AVideoOfUnknownPicturesIsRefusedNamingTheFileAlsoFromAProjectFile) {
  // A raw video relabelled as another codec: its frames decode to nothing,
  // so no picture format is ever learnt.
  const std::string raw = TempDir() + "raw.avi";
  ASSERT_TRUE(RunTool("ffmpeg -v error -y -f lavfi -i testsrc=size=16x16:rate=5:d=1 -c:v rawvideo "
                      "-pix_fmt bgr24 '" + raw + "'"));
  std::vector<uint8_t> bytes = ReadAll(raw);
  const std::string text(bytes.begin(), bytes.end());
  const size_t strh = text.find("strh"), strf = text.find("strf");
  ASSERT_NE(strh, std::string::npos);
  ASSERT_NE(strf, std::string::npos);
  // The stream header's codec handler follows the chunk id, the size and the stream type, 12 bytes
  // in. The second copy of the codec is in the format chunk, 16 bytes into the bitmap header that
  // follows its 8-byte chunk header. Both are overwritten so that they agree.
  std::memcpy(&bytes[strh + 12], "FMP4", 4);
  std::memcpy(&bytes[strf + 8 + 16], "FMP4", 4);
  const std::string bad = TempDir() + "BAD.AVI";
  WriteAll(bad, bytes);

  ProjektInfo* p = ProjektBuilder("v.HDP").Tracks(1).Length(1000).Rate(44100).Folder(TempDir()).Make();
  ASSERT_NE(p, nullptr);
  OpenVideoFile(p, bad);
  EXPECT_EQ(ui->Ids(), std::vector<int>{62340});
  EXPECT_EQ(ui->CountText(bad), 1) << "the message names the file";
  EXPECT_TRUE(p->pi_Video == nullptr || p->pi_Video->count == 0);
  EXPECT_EQ(p->pi_Size, 1000);

  // The same link stored in a project file: the project opens, the video not.
  p->pi_AviFileName = bad;
  const std::string path = p->pi_Directory + p->pi_Name;
  ASSERT_EQ(SaveProjektFile(p, path, 1), 1);
  // With every project gone, what is checked next can only come from the file, and clearing the
  // messages leaves just those of loading.
  DeleteAllProjekts();
  ui->shown.clear();
  std::string name = path;
  HMMIO f = MyOpenFile(name, MMIO_READ, 1);
  ASSERT_NE(f, nullptr);
  ProjektInfo* again = LoadProjektFile(path, f, 1);
  Close(f);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(ui->Ids(), std::vector<int>{62340});
  EXPECT_TRUE(again->pi_Video == nullptr || again->pi_Video->count == 0);
}

}  // namespace
