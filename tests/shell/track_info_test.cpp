/*
 * Checks the functions behind a track's settings: finding the other half of a stereo pair, writing
 * a filled record back, picking devices and naming the record file. The fixture makes a four-track
 * project whose first two tracks are flagged left and right, so the tests can tell changes that
 * spread to the partner from those that stay on one track. The device name test at the end needs
 * no project and sets up the null audio backend itself.
 */
#include "shell/track_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "platform/audio/null_device.h"
#include "tests/model/projekt_fixture.h"

namespace {

class TrackInfoTest : public ProjektTest {
 protected:
  void SetUp() override {
    ProjektTest::SetUp();
    p = ProjektBuilder("TI.RAP").Tracks(4).Make();
    ASSERT_NE(p, nullptr);
    // The storage flags are saved before the pair is marked, so that TearDown can put them back
    // before the base class cleans up.
    for (int i = 0; i < 4; ++i) t[i] = GetTrack(p, i), storage[i] = t[i]->si_Flags;
    // Tracks 0 and 1 are an L/R pair; 2 and 3 are mono tracks.
    t[0]->si_Flags |= MEM_LEFT;
    t[1]->si_Flags |= MEM_RIGHT;
  }
  void TearDown() override {
    // The pair flags change how the tracks' blocks are freed.
    for (int i = 0; i < 4; ++i) t[i]->si_Flags = storage[i];
    ProjektTest::TearDown();
  }
  ProjektInfo* p = nullptr;
  SampleInfo* t[4] = {};
  uint32_t storage[4] = {};
};

TEST_F(TrackInfoTest, LinkedTrackFollowsTheStorageFlagsOnly) {
  t[2]->si_TrackFlags |= TRK_LINKED;
  // Left looks to the next track and right to the one before, so with both set track 3 finds track
  // 2. TRK_LINKED alone, as on track 2, gives no partner.
  t[3]->si_Flags |= MEM_LEFT | MEM_RIGHT;  // right wins
  const struct {
    SampleInfo* track;
    SampleInfo* partner;
  } cases[] = {{t[0], t[1]}, {t[1], t[0]}, {t[2], nullptr}, {t[3], t[2]}, {nullptr, nullptr}};
  for (const auto& c : cases) EXPECT_EQ(GetLinkedTrack(c.track), c.partner);
  // A left track at the end of the list has no next track.
  t[3]->si_Flags = MEM_LEFT;
  EXPECT_EQ(GetLinkedTrack(t[3]), nullptr);
}

TEST_F(TrackInfoTest, OkWritesNameFlagsAndTheLinkOfBothPartners) {
  TrackInfoRecord r = FillTrackInfo(p, t[0]);
  r.name = std::string(40, 'x');
  r.linked = 1;
  r.surround = 1;
  r.monitoring = 1;
  ApplyTrackInfo(r);
  EXPECT_EQ(std::string(t[0]->si_Label), std::string(31, 'x'));
  EXPECT_TRUE(t[0]->si_TrackFlags & TRK_LINKED);
  EXPECT_TRUE(t[1]->si_TrackFlags & TRK_LINKED);
  EXPECT_TRUE(t[0]->si_TrackFlags & TRK_SURROUND);
  EXPECT_EQ(TheSettings.Flags2 & 1, 1u);
  // A track without a partner links only itself.
  TrackInfoRecord mono = FillTrackInfo(p, t[2]);
  mono.linked = 1;
  ApplyTrackInfo(mono);
  EXPECT_TRUE(t[2]->si_TrackFlags & TRK_LINKED);
  EXPECT_FALSE(t[3]->si_TrackFlags & TRK_LINKED);
}

TEST_F(TrackInfoTest, ImmediateActionsReachThePartnerOrEveryTrack) {
  SetTrackPlayDevice(t[1], 3);
  EXPECT_EQ(t[0]->si_OutputDevice, 3);
  EXPECT_EQ(t[2]->si_OutputDevice, 0);
  SetTrackRecordDevice(t[0], 2);
  EXPECT_EQ(t[1]->si_InputDevice, 2);
  // Track 0 now has output 3 through its partner and input 2 directly; both are copied to the
  // whole project, tracks 2 and 3 included.
  AllTracksPlayDevice(p, t[0]);
  AllTracksRecordDevice(p, t[0]);
  for (SampleInfo* track : t) {
    EXPECT_EQ(track->si_OutputDevice, 3);
    EXPECT_EQ(track->si_InputDevice, 2);
  }
}

TEST_F(TrackInfoTest, RecordFileNameTakesNineteenCharactersAndTheRecordExtension) {
  // The limit counts the directory too: the first 19 characters of the long path are
  // /rec/a_very_long_ta, which leaves 14 for the name before the extension is put on. A backslash
  // separates directories as well as a slash.
  const struct {
    bool ram;
    const char* typed;
    const char* kept;
  } cases[] = {{false, "/rec/take12.wav", "take12.HDP"},
               {true, "/rec/take12.wav", "take12.RAP"},
               {false, "/rec/a_very_long_take_name.wav", "a_very_long_ta.HDP"},
               {false, "C:\\rec\\take12.wav", "take12.HDP"},
               {true, "plain", "plain.RAP"}};
  for (const auto& c : cases) {
    SetTrackRecordRam(t[2], c.ram);
    EXPECT_EQ(TakeRecordFileName(t[2], c.typed), c.kept) << c.typed;
    EXPECT_EQ(t[2]->si_RecordFileName, c.kept);
  }
  // Ticking "Record RAM" swaps the extension at once.
  EXPECT_EQ(SetTrackRecordRam(t[2], false), "plain.HDP");
  EXPECT_FALSE(t[2]->si_TrackFlags & TRK_RECORDRAM);
  SetTrackRecordMono(t[2], true);
  EXPECT_TRUE(t[2]->si_TrackFlags & TRK_RECORDMONO);
  t[2]->si_Channels = 1;
  // The choice is hidden for a one-channel track although TRK_RECORDMONO is still set; here it
  // follows the channel count.
  EXPECT_FALSE(TrackShowsRecordMono(t[2]));
  t[2]->si_Channels = 2;
  EXPECT_TRUE(TrackShowsRecordMono(t[2]));
}

// The lists name the devices of the backend in use: here the null device's.
TEST(TrackDeviceNamesTest, ListTheAudioLayersOutputsAndInputsInDeviceOrder) {
  const char* was = std::getenv("TESSAROVEN_AUDIO");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = was ? was : "";
  setenv("TESSAROVEN_AUDIO", "null", 1);
  ShutdownAudio();
  ResetNullAudio();
  NullAudioConfig config;
  config.outputDevices = 3;
  config.inputDevices = 2;
  SetNullAudioConfig(config);
  EXPECT_EQ(PlayDeviceNames(), (std::vector<std::string>{"Null Output 1", "Null Output 2", "Null Output 3"}));
  EXPECT_EQ(RecordDeviceNames(), (std::vector<std::string>{"Null Input 1", "Null Input 2"}));
  config.outputDevices = 1;
  config.inputDevices = 0;
  SetNullAudioConfig(config);
  // No shutdown lies between the two configurations, so the names have to be asked for anew on
  // each call.
  EXPECT_EQ(RecordDeviceNames(), std::vector<std::string>{});
  EXPECT_EQ(PlayDeviceNames().size(), 1u);
  ResetNullAudio();
  ShutdownAudio();
  if (was) setenv("TESSAROVEN_AUDIO", saved.c_str(), 1);
  else unsetenv("TESSAROVEN_AUDIO");
}

}  // namespace
