// The video link on the null media device: when playback and recording open,
// cue, play, stop and close the media, where they position it, and what a
// failing command tells the user.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "engine/services/video.h"
#include "engine/video/install.h"
#include "engine/video/link.h"
#include "engine/video/link_dialog.h"
#include "engine/video/state.h"
#include "model/services/video.h"
#include "platform/media/media.h"
#include "platform/audio/null_device.h"
#include "platform/audio/wavfile.h"
#include "platform/media/null_media.h"
#include "tests/engine/play_fixture.h"
#include "view/services/mouse_work.h"

namespace {

class VideoLinkTest : public PlayTest {
 protected:
  static constexpr int32_t kRate = 44100;

  void SetUp() override {
    // Set before any media is opened, and followed by a shutdown, so the next open comes up on the
    // null device.
    setenv("TESSAROVEN_MEDIA", "null", 1);
    PlayTest::SetUp();
    ShutdownMedia();
    InstallVideo();
    avi = (dir / "clip.avi").string();
    // A few bytes are enough: the null device logs the commands and lets its position follow the
    // simulated clock.
    std::ofstream(avi) << "RIFF";
  }
  void TearDown() override {
    // The media go first, while the rest of the play fixture still stands.
    ShutdownMedia();
    PlayTest::TearDown();
  }

  // A stereo ramp of 20 s linked to the clip, "Play always".
  ProjektInfo* Linked(uint32_t flags = video::kLinkOn) {
    ProjektInfo* p = MakeRamp(2, 20 * kRate);
    p->pi_AviFileName = avi;
    p->pi_VideoFlags = flags;
    return p;
  }

  // The names of the media commands logged, from `from` on.
  static std::vector<std::string> Names(size_t from = 0) {
    std::vector<std::string> names;
    for (size_t i = from; i < NullMediaLog().size(); ++i) names.push_back(NullMediaLog()[i].name);
    return names;
  }
  // The pointer leads into the log itself, so it is good only until the log changes. It is null if
  // the command was never sent.
  static const NullMediaCommand* Last(const std::string& name) {
    for (auto it = NullMediaLog().rbegin(); it != NullMediaLog().rend(); ++it)
      if (it->name == name) return &*it;
    return nullptr;
  }
  static int Count(const std::string& name) {
    int n = 0;
    for (const auto& c : NullMediaLog()) n += c.name == name;
    return n;
  }

  std::string avi;
};

TEST_F(VideoLinkTest, PlaybackOpensAndCuesAtPrepareThenPlaysAndStopsWithTheAudio) {
  ProjektInfo* p = Linked(video::kLinkOn | video::kLinkNoSound);
  Select(p, 3 * kRate, 4 * kRate);
  // Moving the clock before preparing and again before starting gives the two moments different
  // times, so the time logged with MCI_PLAY shows that it was sent at the start and not at the
  // cue.
  AdvanceSimulatedClockMs(5);
  ASSERT_TRUE(PreparePlay(p));
  EXPECT_EQ(Names(), (std::vector<std::string>{"MCI_OPEN", "MCI_WINDOW", "MCI_STATUS", "MCI_SET", "MCI_SET",
                                               "MCI_SEEK", "MCI_CUE"}));
  EXPECT_EQ(NullMediaLog()[0].path, avi);
  // Media positions are milliseconds counted from 1: 3 s into the project is 3000 + 1.
  EXPECT_EQ(Last("MCI_SEEK")->arg, 3001);
  EXPECT_TRUE(p->pi_VideoFlags & video::kLinkOpen);
  EXPECT_NE(p->pi_MciDevice, 0u);

  const size_t before = NullMediaLog().size();
  AdvanceSimulatedClockMs(7);
  ASSERT_TRUE(StartPlay(p));
  ASSERT_EQ(Names(before), std::vector<std::string>{"MCI_PLAY"});
  EXPECT_EQ(Last("MCI_PLAY")->ns, MsgClockNowNs());
  AdvanceSimulatedClockMs(40);
  EXPECT_EQ(MediaPosition(p->pi_MciDevice), 3001 + 40);
  StopPlay();
  // Stopped, then shown at the cursor again (the start of the play).
  EXPECT_EQ(Names().back(), "MCI_CUE");
  ASSERT_NE(Last("MCI_STOP"), nullptr);
  EXPECT_EQ(MediaPosition(p->pi_MciDevice), 3001) << "shows the cursor's picture";
  EXPECT_EQ(Count("MCI_CLOSE"), 0) << "kept open without \"Load always new\"";

  // A second start finds the device open: no new open.
  ASSERT_TRUE(PreparePlay(p));
  // The count covers the whole test, so 1 means that the second prepare sent no open.
  EXPECT_EQ(Count("MCI_OPEN"), 1);
  StopPlay();
}

// The ffmpeg media device beside the project on the null play device: the
// video's own sound is heard from the cued time, resampled to the project's
// rate, unless the link says "without sound".
TEST_F(VideoLinkTest, AVideosOwnSoundIsHeardOnThePlayDeviceFromTheCuedTimeUnlessSwitchedOff) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  // The fixture has already set up the null media; shutting down again before the variable changes
  // lets the next open choose ffmpeg.
  ShutdownMedia();
  setenv("TESSAROVEN_MEDIA", "ffmpeg", 1);
  avi = (dir / "tone.avi").string();
  // The tone is recorded at 32000 Hz, unlike the project's 44100, so the comparison also covers
  // the resampling.
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10:d=3 -f lavfi -i "
                         "sine=frequency=440:sample_rate=32000:d=3 -ac 2 -c:v mpeg4 -c:a pcm_s16le '" +
                         avi + "' >/dev/null 2>&1").c_str()),
            0);
  const std::string ref = (dir / "ref.raw").string();
  // The reference is decoded from 1.001 s because the cursor at one second cues the media at 1001
  // ms.
  ASSERT_EQ(std::system(("ffmpeg -v error -y -ss 1.001 -i '" + avi + "' -vn -ar 44100 -ac 2 -f s16le '" + ref +
                         "' >/dev/null 2>&1").c_str()),
            0);
  std::ifstream in(ref, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string heard = NullAudioCapturePath(TheSettings.PlayDevice, 2);  // beside the project's own

  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "without sound" : "with sound");
    // A capture left by the first pass would make the silent pass fail its check that no file
    // exists.
    std::filesystem::remove(heard);
    ProjektInfo* p = Linked(video::kLinkOn | (quiet ? video::kLinkNoSound : 0));
    Select(p, kRate, 2 * kRate);
    ASSERT_TRUE(PreparePlay(p));
    EXPECT_EQ(Last("MCI_SEEK"), nullptr) << "the ffmpeg device logs nothing";
    ASSERT_TRUE(StartPlay(p));
    // The clock goes forward in 50 steps of 10 ms, together the half second compared below.
    for (int t = 0; t < 500; t += 10) AdvanceSimulatedClockMs(10);
    // Heard and shown from the cued time on; stopped, back at the cursor.
    EXPECT_EQ(MediaPosition(p->pi_MciDevice), 1001 + 500);
    StopPlay();
    EXPECT_EQ(MediaPosition(p->pi_MciDevice), 1001);
    CloseVideoDevice(p);
    if (quiet) {
      EXPECT_FALSE(std::filesystem::exists(heard));
      continue;
    }
    WavContents wav;
    std::string error;
    ASSERT_TRUE(ReadWavFile(heard, &wav, &error)) << error;
    EXPECT_EQ(wav.format.nSamplesPerSec, static_cast<uint32_t>(kRate));
    const std::vector<int16_t> got = WavSamples16(wav);
    // Half a second is 22050 frames of two channels, so 44100 samples. The reference must hold at
    // least as many, at two bytes each.
    ASSERT_EQ(got.size(), size_t{kRate / 2} * 2);
    ASSERT_GE(bytes.size(), got.size() * 2);
    int worst = 0, loudest = 0;
    for (size_t k = 0; k < got.size(); ++k) {
      int16_t want = 0;
      // The bytes are copied because a char buffer need not be aligned for 16-bit reads.
      std::memcpy(&want, bytes.data() + 2 * k, 2);
      worst = std::max(worst, std::abs(int(got[k]) - int(want)));
      loudest = std::max(loudest, std::abs(int(got[k])));
    }
    // A difference of one step allows for rounding in the resampling. The loudness check is needed
    // beside it, since two silent signals would match as well.
    EXPECT_LE(worst, 1);
    EXPECT_GT(loudest, 2000);
  }
}

TEST_F(VideoLinkTest, LoadAlwaysNewReopensForEveryStartAndAMidiFileHasNoWindow) {
  // With the reload flag each stop also closes the device and clears both the open bit and the
  // handle, so each of the two runs needs an open of its own.
  ProjektInfo* p = Linked(video::kLinkOn | video::kLinkReload);
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(PreparePlay(p));
    ASSERT_TRUE(StartPlay(p));
    StopPlay();
    EXPECT_FALSE(p->pi_VideoFlags & video::kLinkOpen);
    EXPECT_EQ(p->pi_MciDevice, 0u);
  }
  EXPECT_EQ(Count("MCI_OPEN"), 2);
  EXPECT_EQ(Count("MCI_CLOSE"), 2);

  ClearNullMediaLog();
  // The extension is in capitals, so the recognition of a MIDI file can't depend on case. Such a
  // file gets neither the window nor the status command and one MCI_SET fewer.
  const std::string mid = (dir / "song.MID").string();
  std::ofstream(mid) << "MThd";
  p->pi_AviFileName = mid;
  ASSERT_TRUE(PreparePlay(p));
  EXPECT_EQ(Names(), (std::vector<std::string>{"MCI_OPEN", "MCI_SET", "MCI_SEEK", "MCI_CUE"}));
  StopPlay();
}

TEST_F(VideoLinkTest, PositionsForPlaybackScaleByFxAndTheCursorDoesNot) {
  struct Case {
    int32_t left, right, offset;
    double fx;
    int64_t playSeek, clickSeek;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // For playback 10 s at FX 2.0 become 20000 ms, plus 1 for the first frame, while a click at the
  // same place seeks to 10001. The project is 20 s long, so a start at 25 s counts as 0 and leaves
  // the offset of 1 s. A start at 1 s with an offset of -3 s would be negative and is held at 1.
  const Case cases[] = {
      {10 * kRate, 12 * kRate, 0, 2.0, 20001, 10001},  // FX 2.0 from 10 s
      {12 * kRate, 10 * kRate, 0, 2.0, 20001, 10001},  // the smaller edge
      {25 * kRate, 26 * kRate, kRate, 2.0, 1001, 1001},  // past the end: the offset alone
      {kRate, kRate, -3 * kRate, 1.0, 1, 1},           // before the media's start: its first frame
      {kRate, kRate, 0, nan, 1001, 1001},              // no number counts as 1
      {kRate, kRate, 0, INFINITY, 1001, 1001},
  };
  ProjektInfo* p = Linked();
  for (const Case& c : cases) {
    Select(p, c.left, c.right);
    p->pi_VideoOffset = c.offset;
    p->pi_VideoFX = c.fx;
    // Each case is sent down both paths, first the play position with FX and then the cursor's
    // without. Looking at the last seek is enough because each call sends a new one.
    PrepareVideoForPlay(p);
    EXPECT_EQ(Last("MCI_SEEK")->arg, c.playSeek) << c.left << " fx " << c.fx;
    GetVideoPosition(p);
    EXPECT_EQ(Last("MCI_SEEK")->arg, c.clickSeek) << c.left << " fx " << c.fx;
  }
  // A project without its link on is not moved.
  ClearNullMediaLog();
  p->pi_VideoFlags &= ~video::kLinkOn;
  GetVideoPosition(p);
  PrepareVideoForPlay(p);
  EXPECT_TRUE(NullMediaLog().empty());
}

TEST_F(VideoLinkTest, AFailingCommandNamesItselfAndTheAudioGoesOn) {
  ProjektInfo* p = Linked();
  ASSERT_TRUE(PreparePlay(p));
  // Only the next MCI_PLAY fails. The failure is shown to the user, but StartPlay still succeeds,
  // since the video must not hold up the sound.
  NullMediaFailNext("MCI_PLAY", "The device is busy.");
  ASSERT_TRUE(StartPlay(p));
  EXPECT_TRUE(IsPlaying);
  ASSERT_EQ(ui->Ids(), std::vector<int>{61393});
  EXPECT_EQ(ui->shown.back().text, "MCI error for command MCI_PLAY:\nThe device is busy.!");
  StopPlay();

  // An open that fails leaves the link closed, and says so.
  CloseVideoDevice(p);
  // Closing first is necessary, as a device that is still open would not be opened again and the
  // failure would never be met.
  NullMediaFailNext("MCI_OPEN", "No driver.");
  ASSERT_TRUE(PreparePlay(p));
  EXPECT_FALSE(p->pi_VideoFlags & video::kLinkOpen);
  EXPECT_EQ(ui->CountText("MCI error for command MCI_OPEN:\nNo driver.!"), 1);
  // The units were prepared but never started, so they are closed directly.
  ClosePlayUnits();
}

TEST_F(VideoLinkTest, AFileHeldByAnotherLinkIsTakenFromItAndDeletingAProjectClosesItsMedia) {
  ProjektInfo* a = Linked();
  ProjektInfo* b = Linked();
  PrepareVideoForPlay(a);
  PrepareVideoForPlay(b);
  EXPECT_NE(a->pi_MciDevice, b->pi_MciDevice) << "two projects on one file both open";
  // A device that refuses a second open of the file: the holder lets go.
  NullMediaFailNext("MCI_OPEN", "The file is in use.");
  CloseVideoDevice(b);
  PrepareVideoForPlay(b);
  EXPECT_EQ(a->pi_MciDevice, 0u);
  EXPECT_FALSE(a->pi_VideoFlags & video::kLinkOpen);
  EXPECT_TRUE(b->pi_VideoFlags & video::kLinkOpen);
  EXPECT_TRUE(ui->Ids().empty());
  // Kept in a local, because b is gone after the delete. A position of -1 then shows that the
  // device was closed along with the project.
  const uint32_t device = b->pi_MciDevice;
  DeleteProjekt(b);
  EXPECT_EQ(MediaPosition(device), -1);
}

TEST_F(VideoLinkTest, TheStandaloneLinkCuesAtTheRecordingsPositionAndGoesToTheProjectItMakes) {
  // The link used while no project exists lives in global state, and the calls below reach it by
  // passing null for the project.
  StandaloneVideoLink& s = TheVideoState.standalone;
  EXPECT_EQ(s.flags, 0x18u);
  // The arguments are the sample rate and the position in samples. Without kLinkOn the call does
  // nothing.
  PrepareStandaloneVideo(kRate, kRate);
  EXPECT_TRUE(NullMediaLog().empty()) << "off until linked";
  s.path = avi;
  s.flags |= video::kLinkOn;
  s.offset = kRate / 2;
  PrepareStandaloneVideo(kRate, 2 * kRate);
  // 2 s of position and half a second of offset give 2500 ms, plus 1.
  EXPECT_EQ(Last("MCI_SEEK")->arg, 2501);
  EXPECT_TRUE(HasVideoLink(nullptr));
  PlayVideo(nullptr);
  EXPECT_EQ(Count("MCI_PLAY"), 1);

  ProjektInfo* p = MakeRamp(2, kRate);
  CopyVideoLinkToProjekt(p);
  EXPECT_EQ(p->pi_AviFileName, avi);
  // The copy takes the two default bits and kLinkOn. The open bit belongs with the device handle,
  // and a project carrying it without a device of its own would seem to be open.
  EXPECT_EQ(p->pi_VideoFlags, 0x19u) << "the open bit stays with the stand-alone link";
  EXPECT_EQ(p->pi_VideoOffset, kRate / 2);
  EXPECT_EQ(p->pi_PlayOptions, 8u);
  StopVideo(nullptr);
  CloseStandaloneVideo();
  EXPECT_EQ(s.device, 0u);
  EXPECT_EQ(Count("MCI_CLOSE"), 1);

  p->pi_VideoOffset = 7;
  // The way back is tested with an offset that differs from the one copied before, so a call
  // without effect would be noticed.
  CopyVideoLinkFromProjekt(p);
  EXPECT_EQ(s.offset, 7);
}

TEST_F(VideoLinkTest, TheDialogEditsTheLinkControlByControl) {
  ProjektInfo* p = Linked(0x18);
  // The rules edit the project directly: each call below changes p at once, before OnOK.
  AviMidiLinkRules d(p, kRate, "");
  d.Show();
  EXPECT_FALSE(d.PlayAlwaysEnabled());
  EXPECT_TRUE(p->pi_PlayOptions & 0x8);
  EXPECT_EQ(d.FxText(), "1");
  // Without a media file the check is refused, even when the call asks for it.
  d.OnCheck(AML_PLAYALWAYS, true);
  EXPECT_FALSE(d.Checked(AML_PLAYALWAYS)) << "nothing to play yet";

  // The answer is queued before the browse that asks for it. Choosing a file also switches "Play
  // always" on.
  ui->AnswerFile(FileDialogResult{avi, 1});
  d.OnBrowse();
  EXPECT_EQ(ui->fileRequests.back().title, "Media filename... ");
  EXPECT_EQ(d.Path(), avi);
  EXPECT_TRUE(d.Checked(AML_PLAYALWAYS));
  EXPECT_TRUE(d.PlayAlwaysEnabled());

  // The four-part time of two seconds is stored as 88200 samples and shown again without the
  // leading hours.
  d.OnOffsetText("00:00:02:00");
  EXPECT_EQ(p->pi_VideoOffset, 2 * kRate);
  EXPECT_EQ(d.OffsetText(), "00:02:00");
  d.OnFxText("2.5");
  EXPECT_EQ(p->pi_VideoFX, 2.5);

  d.OnPreview();
  EXPECT_TRUE(d.Previewing());
  EXPECT_EQ(Names(), (std::vector<std::string>{"MCI_OPEN", "MCI_WINDOW", "MCI_STATUS", "MCI_SET", "MCI_SET",
                                               "MCI_SEEK", "MCI_CUE", "MCI_PLAY"}));
  // The preview plays the file from its first frame and ignores the offset of two seconds set
  // above.
  EXPECT_EQ(Last("MCI_SEEK")->arg, 1);
  // Checking "Load always new" lets the device go at once.
  d.OnCheck(AML_RELOAD, true);
  EXPECT_EQ(Count("MCI_CLOSE"), 1);
  EXPECT_FALSE(p->pi_VideoFlags & video::kLinkOpen);
  // The button works as a switch: this second call ends the preview, although the device has
  // already been closed.
  d.OnPreview();
  EXPECT_FALSE(d.Previewing());

  // An empty path takes the check away and disables the box. With a path typed in again the box
  // can be checked, which prepares the state that removing the link has to clear.
  d.OnPathText("");
  EXPECT_FALSE(d.Checked(AML_PLAYALWAYS));
  EXPECT_FALSE(d.PlayAlwaysEnabled());
  d.OnPathText(avi);
  d.OnCheck(AML_PLAYALWAYS, true);
  d.OnRemoveLink();
  EXPECT_TRUE(d.Path().empty());
  EXPECT_FALSE(p->pi_VideoFlags & video::kLinkOn);
  d.OnOK();
}

}  // namespace
