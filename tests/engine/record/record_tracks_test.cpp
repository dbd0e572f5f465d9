/*
 * These tests check how record mode, storage, unit ownership and file names follow from a
 * project's tracks and their flags, without starting a recording. Arm sets the record flags of a
 * built project, and the query functions are then compared with the expected answers. Flags and
 * open projects carry over from step to step within a test, so the order of the steps matters;
 * TearDown deletes the projects.
 */
#include "engine/record/record_tracks.h"

#include <gtest/gtest.h>

#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"
#include "tests/support/test_folder.h"

namespace {

class RecordTracksTest : public CoreTest {
 protected:
  void TearDown() override {
    // The projects go while the core is still up and before the folder member, which holds their
    // files, is destroyed.
    DeleteAllProjekts();
    CoreTest::TearDown();
  }
  static void Arm(ProjektInfo* p, std::initializer_list<int> tracks) {
    // All tracks are disarmed first, so a case does not depend on the one before it, and an empty
    // list leaves nothing armed.
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) t->si_TrackFlags &= ~TRK_RECORD;
    for (int i : tracks) GetTrack(p, i)->si_TrackFlags |= TRK_RECORD;
  }
  // The HD projects' files.
  ScopedTempFolder folder{"tess_record_tracks_"};
};

// The first armed track decides the record mode of a VIP; a pair whose
// tracks are both armed records one stereo input split in two.
TEST_F(RecordTracksTest, RecordModeAndUnitOwnershipFollowTheArmedTracks) {
  ProjektInfo* pairs = ProjektBuilder("PAIRS.VIP").Vip(2).Tracks(4).Make();  // 4 mono tracks in L/R pairs
  ProjektInfo* stereo = ProjektBuilder("STEREO.VIP").Vip(6).Tracks(4).Make();  // 4 two-channel tracks
  ASSERT_TRUE(pairs && stereo);
  // The pair cases below rest on this layout, with the left channel on the even track and the
  // right on the next.
  ASSERT_TRUE(GetTrack(pairs, 0)->si_Flags & MEM_LEFT);
  ASSERT_TRUE(GetTrack(pairs, 1)->si_Flags & MEM_RIGHT);
  ASSERT_EQ(GetTrack(stereo, 0)->si_Channels, 2);
  // The mode is 0 for mono, 1 for a pair recorded as left and right, 2 for stereo in one track. In
  // an armed pair the left track owns the unit for both, so arming 0 to 3 gives owners 0 and 2.
  struct Case {
    const char* what;
    ProjektInfo* vip;
    std::initializer_list<int> armed;
    int mode;
    std::vector<bool> owners;  // per track
  } cases[] = {
      {"nothing armed", pairs, {}, 0, {false, false, false, false}},
      {"pair armed", pairs, {0, 1}, 1, {true, false, false, false}},
      {"left alone", pairs, {0}, 0, {true, false, false, false}},
      {"right alone owns its input", pairs, {1}, 0, {false, true, false, false}},
      {"two pairs", pairs, {0, 1, 2, 3}, 1, {true, false, true, false}},
      {"stereo tracks", stereo, {1, 3}, 2, {false, true, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Arm(c.vip, c.armed);
    EXPECT_EQ(GetRecordMode(c.vip), c.mode);
    std::vector<bool> owners;
    for (SampleInfo* t = GetTrack(c.vip, 0); t; t = NextEntry(t)) owners.push_back(OwnsRecordUnit(t));
    EXPECT_EQ(owners, c.owners);
  }
  // Track 1 has two channels and would give mode 2; the mono flag overrides that with 0 until it
  // is taken away again.
  Arm(stereo, {1});
  SetRecordMonoFlags(stereo, 1);
  EXPECT_EQ(GetRecordMode(stereo), 0);
  EXPECT_EQ(TrackRecordMode(GetTrack(stereo, 1)), 0);
  EXPECT_FALSE(GetTrack(stereo, 0)->si_TrackFlags & TRK_RECORDMONO) << "only armed tracks change";
  SetRecordMonoFlags(stereo, 0);
  EXPECT_EQ(GetRecordMode(stereo), 2);

  ProjektInfo* mono = ProjektBuilder("MONO.RAP").Make();
  ProjektInfo* twoTracks = ProjektBuilder("TWO.RAP").Tracks(2).Make();
  ProjektInfo* interleaved = ProjektBuilder("ST.HDP").Hd().Stereo().Folder(folder.Dir()).Make();
  ASSERT_TRUE(mono && twoTracks && interleaved);
  // No track was armed by the test here: the mode of this project comes from its interleaved
  // stereo track.
  EXPECT_EQ(GetRecordMode(interleaved), 2);
  EXPECT_EQ(GetRecordMode(nullptr), 0);
  EXPECT_EQ(GetRecordStorage(interleaved), 0);
  EXPECT_EQ(GetRecordStorage(mono), 1);
}

TEST_F(RecordTracksTest, StorageOfAVipFollowsTheFirstArmedTrackAndWithoutProjectTheSetting) {
  ProjektInfo* vip = ProjektBuilder("S.VIP").Vip(6).Tracks(4).Make();
  Arm(vip, {});
  EXPECT_EQ(GetRecordStorage(vip), 1) << "no armed track: RAM";
  Arm(vip, {2, 3});
  EXPECT_EQ(GetRecordStorage(vip), 0);
  // Tracks 2 and 3 are armed, so they take the RAM flag and the storage turns from 0 (HD) to 1,
  // while track 0 stays as it was.
  SetRecordRamFlags(vip, 1);
  EXPECT_EQ(GetRecordStorage(vip), 1);
  EXPECT_FALSE(GetTrack(vip, 0)->si_TrackFlags & TRK_RECORDRAM);
  // The setting holds the storage number itself, so 1 means RAM here, whatever its name suggests.
  TheSettings.RecordHD = 1;
  EXPECT_EQ(GetRecordStorage(nullptr), 1);
  TheSettings.RecordHD = 0;
  EXPECT_EQ(GetRecordStorage(nullptr), 0);
}

TEST_F(RecordTracksTest, RecordFileNamesTakeTheTrackFilesBaseNameModeAndStorage) {
  ProjektInfo* vip = ProjektBuilder("N.VIP").Vip(2).Tracks(4).Make();
  GetTrack(vip, 0)->si_RecordFileName = "SONG1.HDP";
  // The base name SONG1 is kept, mode 0 adds an M, and RAM storage turns the extension into RAP;
  // the wave flag leaves the name alone.
  EXPECT_EQ(MakeRecordFileName(vip, 0, MEM_HD | MEM_WAVE, 1), "SONG1.HDP");
  EXPECT_EQ(MakeRecordFileName(vip, 0, MEM_HD, 0), "SONG1M.HDP");
  EXPECT_EQ(MakeRecordFileName(vip, 0, MEM_RAM, 1), "SONG1.RAP");
  EXPECT_EQ(MakeRecordFileName(vip, 9, MEM_RAM, 1), "") << "no such track";
  EXPECT_EQ(FindRecordProjektByName(vip, 0, MEM_RAM, 0), nullptr);
  // The lookup compares names exactly, so this project must not be found although it differs in
  // case only.
  ProjektBuilder("song1m.rap").Make();
  EXPECT_EQ(FindRecordProjektByName(vip, 0, MEM_RAM, 0), nullptr) << "another file, of another case";
  ProjektInfo* open = ProjektBuilder("SONG1M.RAP").Make();
  EXPECT_EQ(FindRecordProjektByName(vip, 0, MEM_RAM, 0), open);
  // The track is armed first because the new name is expected on the armed track.
  GetTrack(vip, 2)->si_TrackFlags |= TRK_RECORD;
  SetRecordNameOfTrack(vip, "TAKES.HDP");
  EXPECT_EQ(GetTrack(vip, 2)->si_RecordFileName, "TAKES.HDP");
}

}  // namespace
