// The libburn recorder: reached on a pseudo-drive (a file), which libburn
// refuses for audio, and on a real recorder when the machine has one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/cd/burn_session.h"
#include "platform/cd/recorder.h"
#include "tests/support/scripted_ui.h"

namespace {

namespace fs = std::filesystem;

CDLayout OneTrack() {
  CDLayout l;
  l.discAtOnce = true;
  l.tracks[0].pause = 150;
  l.tracks[0].length = 300;
  l.tracks[0].flags = kCdTrackAudio;
  l.trackCount = 1;
  return l;
}

TEST(BurnRecorder, APseudoDriveRefusesAudioAndWritesNothing) {
  const fs::path target = fs::temp_directory_path() / ("tess-burn-" + std::to_string(getpid()) + ".iso");
  fs::remove(target);
  unsetenv("TESSAROVEN_CD");
  setenv("TESSAROVEN_CD_DRIVES", ("stdio:" + target.string()).c_str(), 1);
  ScriptedUi ui;
  std::vector<CdDriveEntry> table;
  ASSERT_EQ(DevGetDevList(&table), 0) << DevGetErrorText(-1);
  ASSERT_FALSE(table.empty());
  const CdDriveEntry& e = table.back();
  EXPECT_EQ(e.device, "stdio:" + target.string());
  std::string device;
  ASSERT_EQ(DevMapLetter(e.letter, &device), 0);
  CdHandle h = -1;
  ASSERT_EQ(DevOpen(device, &h), 0) << DevGetErrorText(-1);
  CdDevConf c;
  ASSERT_EQ(DevGetConf(h, &c), 0);
  CdHandle nh = -1;
  ASSERT_EQ(DevReOpen(h, 2, &nh), 0);
  // A track-at-once layout (a recorder without disc-at-once, written after
  // the user's Yes to 8154) is refused before anything is written.
  CDLayout tao = OneTrack();
  tao.discAtOnce = false;
  tao.trackAtOnce = true;
  EXPECT_NE(DevSetSession(h, tao), 0);
  EXPECT_NE(DevGetErrorText(h).find("disc-at-once"), std::string::npos) << DevGetErrorText(h);
  ASSERT_EQ(DevSetSession(h, OneTrack()), 0) << DevGetErrorText(h);
  std::vector<uint8_t> data(300 * 2352, 3);
  int64_t r = DevWrite(h, data.data(), data.size());
  if (r >= 0) r = DevCloseTrack(h, 1);
  EXPECT_LT(r, 0);
  EXPECT_NE(DevGetErrorText(h).find("audio track prohibited"), std::string::npos) << DevGetErrorText(h);
  DevClose(h);
  EXPECT_TRUE(!fs::exists(target) || fs::file_size(target) == 0);
  fs::remove(target);
  unsetenv("TESSAROVEN_CD_DRIVES");
}

TEST(BurnRecorder, ARealRecorderWhenOneIsThere) {
  unsetenv("TESSAROVEN_CD");
  unsetenv("TESSAROVEN_CD_DRIVES");
  std::vector<CdDriveEntry> table;
  if (DevGetDevList(&table) != 0 || table.empty()) GTEST_SKIP() << "libburn lists no CD recorder on this machine";
  CdHandle h = -1;
  ASSERT_EQ(DevOpen(table[0].device, &h), 0) << DevGetErrorText(-1);
  CdDevConf c;
  EXPECT_EQ(DevGetConf(h, &c), 0);
  EXPECT_FALSE(c.vendor.empty());
  DevClose(h);
}

TEST(BurnSession, TheSessionOfALayoutCarriesItsTracksAndModes) {
  CDLayout l = OneTrack();
  l.firstTrack = 4;
  l.tracks[0].flags |= kCdTrackPreEmphasis;
  l.tracks[1] = l.tracks[0];
  l.tracks[1].flags = kCdTrackAudio | kCdTrackCopyProt | kCdTrackCopyGen;
  l.tracks[1].pause = 75;
  l.trackCount = 2;
  EXPECT_EQ(BurnSessionOfLayout(l),
            "start=4 tracks=2; 1 audio=1 copy=1 scms=0 pre=1 sectors=300; 2 audio=1 copy=0 scms=1 pre=0 sectors=375");
}

// The disc's title is block 0's CD-TEXT TITLE of the session, in
// ISO-8859-1: a character beyond it becomes '?', a byte that begins no UTF-8
// character goes as it is; libburn makes lead-in packs of it.
TEST(BurnSession, TheDiscTitleIsTheSessionsCdTextInIso8859_1) {
  const struct {
    const char* title;
    const char* text;
  } cases[] = {
      {"Night \"Songs\"", "Night \"Songs\""},
      {"Caf\xC3\xA9 \xE2\x82\xAC" "5", "Caf\xE9 ?5"},
      {"Caf\xE9", "Caf\xE9"},
  };
  for (const auto& c : cases) {
    CDLayout l = OneTrack();
    l.title = c.title;
    const std::string session = BurnSessionOfLayout(l);
    const std::string head = std::string("start=1 tracks=1 text=\"") + c.text + "\" charset=0 packs=";
    EXPECT_EQ(session.substr(0, head.size()), head) << session;
    EXPECT_GT(std::atoi(session.c_str() + std::min(head.size(), session.size())), 0) << session;
  }
}

}  // namespace
