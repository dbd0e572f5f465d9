// The image recorder and the Red Book rules every recorder shares.
#include "platform/cd/image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/cd/recorder.h"
#include "platform/file/file.h"
#include "tests/support/kill_loop.h"
#include "tests/support/scripted_ui.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  // A file that cannot be opened reads as an empty string, so a missing image fails the comparison
  // in the test instead of throwing.
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

CdLayoutTrack Track(uint32_t pause, uint32_t length, uint32_t flags = kCdTrackAudio) {
  CdLayoutTrack t;
  t.pause = pause;
  t.length = length;
  t.flags = flags;
  return t;
}

// Gives each test an image recorder of its own, open as h, whose discs land in a directory named
// after the process and the test. The environment is set before the drive list is asked for, since
// the tests reach the recorder through the same Dev calls as a real one.
class ImageRecorder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tess-cdimg-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    setenv("TESSAROVEN_CD", "image", 1);
    setenv("TESSAROVEN_CD_IMAGES", dir.c_str(), 1);
    ResetCdImage();
    std::vector<CdDriveEntry> table;
    ASSERT_EQ(DevGetDevList(&table), 0);
    ASSERT_EQ(table.size(), 1u);
    std::string device;
    ASSERT_EQ(DevMapLetter('A', &device), 0);
    ASSERT_EQ(DevOpen(device, &h), 0);
  }
  void TearDown() override {
    DevClose(h);
    // The tests set faults in CdImageTestFaults() and do not put them back themselves, so the
    // reset is made after each test as well as before it.
    ResetCdImage();
    unsetenv("TESSAROVEN_CD");
    unsetenv("TESSAROVEN_CD_IMAGES");
    fs::remove_all(dir);
  }
  // Ready to write the layout: the recorder's version of it.
  CDLayout Session(CDLayout l) {
    // DevReOpen() wants somewhere to put a handle, but the tests go on using h. The checks here
    // are EXPECT because ASSERT returns without a value and cannot stand in a function that
    // returns a layout.
    CdHandle nh = -1;
    EXPECT_EQ(DevReOpen(h, 2, &nh), 0);
    EXPECT_EQ(DevSetSession(h, l), 0) << DevGetErrorText(h);
    CDLayout back;
    EXPECT_EQ(DevGetSession(h, &back), 0);
    return back;
  }
  ScriptedUi ui;
  fs::path dir;
  CdHandle h = -1;
};

// The first pause is raised to at least 150 sectors and each track to at least 300; longer ones
// stay as they are. In changed, 1 marks a new length, 2 a new pause and 3 both. The third row
// turns 149 and 10 into 150 and 300, so with 75 and 400 the disc needs 925.
TEST(RedBookRules, FirstPauseAndShortTracksAreMadeLawful) {
  const struct {
    std::vector<std::pair<uint32_t, uint32_t>> tracks;  // pause, length
    std::vector<std::pair<uint32_t, uint32_t>> want;
    std::vector<uint8_t> changed;
    uint32_t needed;
  } rows[] = {
      {{{150, 300}}, {{150, 300}}, {0}, 450},
      {{{0, 1000}, {0, 299}}, {{150, 1000}, {0, 300}}, {2, 1}, 1450},
      {{{149, 10}, {75, 400}}, {{150, 300}, {75, 400}}, {3, 0}, 925},
      {{{300, 5000}, {0, 5000}}, {{300, 5000}, {0, 5000}}, {0, 0}, 10300},
  };
  for (const auto& r : rows) {
    CDLayout l;
    l.firstTrack = 3;
    for (const auto& [p, len] : r.tracks) l.tracks[l.trackCount++] = Track(p, len);
    ApplyRedBookRules(l);
    for (size_t i = 0; i < r.want.size(); ++i) {
      EXPECT_EQ(l.tracks[i].pause, r.want[i].first) << i;
      EXPECT_EQ(l.tracks[i].length, r.want[i].second) << i;
      EXPECT_EQ(l.tracks[i].changed, r.changed[i]) << i;
      EXPECT_EQ(l.tracks[i].number, 3 + i);
    }
    // The sum covers pauses and tracks after the correction; lead-in and lead-out are reported
    // beside it and not counted in. At 75 sectors a second they last 60 and 90 seconds.
    EXPECT_EQ(l.needed, r.needed);
    EXPECT_EQ(l.leadIn, 4500u);
    EXPECT_EQ(l.leadOut, 6750u);
  }
}

TEST_F(ImageRecorder, ConfigurationOfABlankDisc) {
  CdDevConf c;
  ASSERT_EQ(DevGetConf(h, &c), 0);
  EXPECT_TRUE(c.discPresent);
  EXPECT_FALSE(c.discClosed);
  EXPECT_EQ(c.discType, 0);
  // 80 minutes of 60 seconds at 75 sectors each.
  EXPECT_EQ(c.freeFrames, 360000u);
  EXPECT_EQ(c.caps, 0x2u | 0x4 | 0x8 | 0x80 | 0x100 | 0x200 | 0x400 | 0x800 | 0x1000);
  EXPECT_EQ(c.speedMask, 0xFFFFu);
  ASSERT_EQ(DevSetSpeed(h, 2, true), 0);
  ASSERT_EQ(DevGetConf(h, &c), 0);
  // The speed comes back in sectors a second: twice 75.
  EXPECT_EQ(c.speed, 150u);
  EXPECT_EQ(c.simulation, 1u);
  EXPECT_NE(DevSetSpeed(h, 17, false), 0);
  EXPECT_NE(DevGetErrorText(h), "");
}

TEST_F(ImageRecorder, WritesTheDiscAsBinAndCue) {
  CDLayout l;
  l.discAtOnce = true;
  l.catalog = "0123456789012";
  l.firstTrack = 2;
  l.tracks[0] = Track(200, 400, kCdTrackAudio | kCdTrackPreEmphasis);
  l.tracks[0].isrc = "DEA129900001";
  l.tracks[0].subIndex[0] = 100;
  l.tracks[0].flags |= 1u << 8;
  l.tracks[1] = Track(75, 300, kCdTrackAudio | kCdTrackCopyProt | kCdTrackCopyGen);
  l.trackCount = 2;
  const CDLayout back = Session(l);
  // 200 + 400 + 75 + 300 sectors, the pauses included.
  EXPECT_EQ(back.needed, 975u);
  EXPECT_EQ(back.free, 360000u);
  // Track 2: its pause the recorder's, 10 sectors of a pattern, the rest
  // padded at the close; track 3 given whole, its last sector short.
  std::vector<uint8_t> pattern(10 * 2352);
  // The pattern repeats every 256 bytes, which does not divide a sector of 2352, so the ten
  // sectors all begin with a different byte and one out of place would show.
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i * 7 + 1);
  ASSERT_EQ(DevWrite(h, pattern.data(), pattern.size()), static_cast<int64_t>(pattern.size()));
  ASSERT_EQ(DevCloseTrack(h, 1), 0);
  EXPECT_FALSE(fs::exists(dir / "disc-1.bin"));  // nothing shows before the disc is done
  std::vector<uint8_t> ones(300 * 2352 - 100, 0x11);
  ASSERT_EQ(DevWrite(h, ones.data(), ones.size()), static_cast<int64_t>(ones.size()));
  // More than the track holds is refused.
  EXPECT_EQ(DevWrite(h, ones.data(), 200), -1);
  ASSERT_EQ(DevCloseTrack(h, 1), 0);
  const std::string bin = ReadAll(dir / "disc-1.bin");
  // The first 150 sectors of the first pause are not stored in the BIN. Of that pause of 200 only
  // 50 remain, so the first track's audio begins at sector 50, the second pause at 450 and the
  // second track's audio at 525.
  ASSERT_EQ(bin.size(), (975u - 150) * 2352);
  EXPECT_EQ(bin.substr(0, 50 * 2352), std::string(50 * 2352, '\0'));
  EXPECT_EQ(bin.substr(50 * 2352, pattern.size()), std::string(pattern.begin(), pattern.end()));
  EXPECT_EQ(bin.substr(450 * 2352, 75 * 2352), std::string(75 * 2352, '\0'));
  EXPECT_EQ(bin.substr(525 * 2352, ones.size()), std::string(ones.begin(), ones.end()));
  // These zeros are the padding of the short last sector. They also show that the refused write of
  // 200 bytes did not put its first 100 into the space that was left.
  EXPECT_EQ(bin.substr(bin.size() - 100), std::string(100, '\0'));
  // CUE times are minutes, seconds and sectors counted from the start of the BIN: sector 525 is
  // 00:07:00, and the sub-index 100 sectors into the first track is 50 + 100 = 150, or 00:02:00. A
  // track without copy protection gets DCP, one with both copy flags SCMS.
  EXPECT_EQ(ReadAll(dir / "disc-1.cue"),
            "CATALOG 0123456789012\n"
            "FILE \"disc-1.bin\" BINARY\n"
            "  TRACK 02 AUDIO\n"
            "    FLAGS DCP PRE\n"
            "    ISRC DEA129900001\n"
            "    INDEX 00 00:00:00\n"
            "    INDEX 01 00:00:50\n"
            "    INDEX 02 00:02:00\n"
            "  TRACK 03 AUDIO\n"
            "    FLAGS SCMS\n"
            "    INDEX 00 00:06:00\n"
            "    INDEX 01 00:07:00\n");
  EXPECT_EQ(CdImageLastDisc(), 1);
}

// A write killed anywhere, the renames included, leaves either a whole disc
// (BIN and CUE) or nothing that the next write does not remove.
TEST_F(ImageRecorder, AKilledWriteLeavesBothFilesOrNeitherAfterTheNextWrite) {
  CDLayout l;
  l.discAtOnce = true;
  l.tracks[0] = Track(150, 300);
  l.trackCount = 1;
  std::vector<uint8_t> audio(300 * 2352, 0x5a);
  // Reports failure through its result, so the same steps serve the write that is killed and the
  // one that follows it.
  auto write = [&] {
    CdHandle nh = -1;
    if (DevReOpen(h, 2, &nh) != 0 || DevSetSession(h, l) != 0) return false;
    return DevWrite(h, audio.data(), audio.size()) == static_cast<int64_t>(audio.size()) &&
           DevCloseTrack(h, 1) == 0;
  };
  // Checks pairs and not their number, because a write killed late may already have left a whole
  // disc beside the new one. A name with a leading dot counts as a leftover temporary. The 150
  // sectors of pause are not in the BIN, so its size is just that of the audio.
  auto wholePairs = [&] {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    for (const std::string& n : names) {
      EXPECT_EQ(n[0] == '.', false) << n << " is left";
      const std::string stem = n.substr(0, n.rfind('.'));
      EXPECT_TRUE(names.count(stem + ".bin") && names.count(stem + ".cue")) << n << " without its pair";
      if (n.ends_with(".bin")) EXPECT_EQ(fs::file_size(dir / n), audio.size());
    }
  };
  killtest::RunKilledAtPoints(
      40, 1, [] {}, [&] { ASSERT_TRUE(write()); },
      [&](int) {
        // The next write clears what the killed one left and adds its disc.
        ASSERT_TRUE(write()) << DevGetErrorText(h);
        wholePairs();
        // The next round starts without the discs of this one.
        fs::remove_all(dir);
      });
}

TEST_F(ImageRecorder, FaultsWriteNothing) {
  CDLayout l;
  l.discAtOnce = true;
  l.tracks[0] = Track(150, 400);
  l.trackCount = 1;
  // A simulation takes everything and stores nothing.
  ASSERT_EQ(DevSetSpeed(h, 4, true), 0);
  Session(l);
  // Seeking over the whole track stands in for sending its audio; the result is the new position
  // in bytes.
  ASSERT_EQ(DevLSeek(h, 400 * 2352), 400 * 2352);
  ASSERT_EQ(DevCloseTrack(h, 1), 0);
  EXPECT_FALSE(fs::exists(dir / "disc-1.bin"));
  EXPECT_FALSE(fs::exists(dir / "disc-1.cue"));
  // A write failing after some bytes leaves no disc and no temporary.
  ASSERT_EQ(DevSetSpeed(h, 4, false), 0);
  CdHandle nh;
  ASSERT_EQ(DevReOpen(h, 0, &nh), 0);
  // The limit lies inside the second block: the first 100 sectors fit, the next 100 would reach
  // 200.
  CdImageTestFaults().failWriteAfter = 150 * 2352;
  Session(l);
  std::vector<uint8_t> block(100 * 2352, 1);
  ASSERT_EQ(DevWrite(h, block.data(), block.size()), static_cast<int64_t>(block.size()));
  EXPECT_EQ(DevWrite(h, block.data(), block.size()), -1);
  EXPECT_NE(DevGetStatus(h), 0);
  EXPECT_NE(DevGetErrorText(h).find("write error"), std::string::npos);
  EXPECT_NE(DevCloseTrack(h, 1), 0);
  ASSERT_EQ(DevReOpen(h, 0, &nh), 0);
  // No directory at all is as good as an empty one.
  EXPECT_TRUE(!fs::exists(dir) || fs::is_empty(dir));
}

// A disk that fills up during the image: the write stops at once, the error
// names the image and the reason, and neither image file nor temporary is
// left.
TEST_F(ImageRecorder, AFullDiskStopsTheImageNamingItAndWhy) {
  CDLayout l;
  l.discAtOnce = true;
  l.tracks[0] = Track(150, 400);
  l.trackCount = 1;
  Session(l);
  FileInstrumentation full;
  // Only writes to names ending in .part fail, which is where the image grows before it gets its
  // final name. The error must still name disc-1.bin, the file the user knows.
  full.failPathSuffix = ".part";
  full.failWritesAfterBytes = 150 * 2352;
  // The pointer is to a local, so it has to be taken out again before the test returns. Until then
  // the checks are EXPECT, since a failing ASSERT would leave at once and skip that.
  SetFileInstrumentation(&full);
  std::vector<uint8_t> block(100 * 2352, 1);
  EXPECT_EQ(DevWrite(h, block.data(), block.size()), static_cast<int64_t>(block.size()));
  EXPECT_EQ(DevWrite(h, block.data(), block.size()), -1);
  SetFileInstrumentation(nullptr);
  const std::string error = DevGetErrorText(h);
  EXPECT_NE(error.find((dir / "disc-1.bin").string()), std::string::npos) << error;
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  EXPECT_NE(DevCloseTrack(h, 1), 0);
  EXPECT_TRUE(!fs::exists(dir) || fs::is_empty(dir));
}

TEST_F(ImageRecorder, InjectedDiscsRecordersAndOpens) {
  // The disc is changed under a handle that stays open, so each DevGetConf() has to look again and
  // not repeat what it found at the opening.
  CdImageTestFaults().disc = CdImageDisc::None;
  CdDevConf c;
  ASSERT_EQ(DevGetConf(h, &c), 0);
  EXPECT_FALSE(c.discPresent);
  EXPECT_EQ(c.freeFrames, 0u);
  CdImageTestFaults().disc = CdImageDisc::Closed;
  ASSERT_EQ(DevGetConf(h, &c), 0);
  EXPECT_TRUE(c.discClosed);
  CdImageTestFaults().disc = CdImageDisc::Appendable;
  ASSERT_EQ(DevGetConf(h, &c), 0);
  std::vector<CdDiscTrack> t;
  ASSERT_EQ(DevGetToc(h, &t), 0);
  ASSERT_EQ(t.size(), 1u);
  // The track on an appendable disc belongs to an earlier session than the one that would be
  // written now.
  EXPECT_NE(t[0].session, c.currentSession);
  CdImageTestFaults().recorders = 3;
  std::vector<CdDriveEntry> table;
  ASSERT_EQ(DevGetDevList(&table), 0);
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[2].letter, 'C');
  // One open fails and the next succeeds, which is why the same device can be opened further down.
  CdImageTestFaults().failingOpens = 1;
  CdHandle other = -1;
  EXPECT_NE(DevOpen(table[1].device, &other), 0);
  // The error printer shows the recorder's text and offers to retry.
  ui.Answer(UiAnswer::Button1);
  // The failed open gave no handle, so its error is asked for with -1. The answer has to be
  // scripted before this call, which shows the message and waits for a button.
  EXPECT_EQ(DevPrintErrorMessage(-1, 5), 4);
  ASSERT_FALSE(ui.shown.empty());
  EXPECT_NE(ui.shown.back().text.find("not ready"), std::string::npos);
  ASSERT_EQ(DevOpen(table[1].device, &other), 0);
  DevClose(other);
  CdImageTestFaults().selftestFails = true;
  EXPECT_NE(DevSelftest(h), 0);
}

}  // namespace
