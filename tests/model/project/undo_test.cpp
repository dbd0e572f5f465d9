/*
 * Exercises undo and redo on the two kinds of project. For a VIP, CreateUndoProjekt stores the
 * present state as a level in pi_UndoList, and EditUndo and EditRedo walk pi_UndoPosition along
 * those levels. For a physical project they swap contents with the project named "Undo", provided
 * the flags in TheSettings allow it and sb_UndoOwner names the project being undone. Refusals are
 * read back as message ids, which pile up in ui over a test, so the later checks list the earlier
 * ids too.
 */
#include "model/project/undo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "model/base/settings.h"
#include "model/project/reserved_projekts.h"
#include "model/project/viptypes.h"
#include "tests/edit/sample_values.h"
#include "tests/model/projekt_fixture.h"

namespace {

class UndoTest : public ProjektTest {
 protected:
  // A stereo track appended to a VIP the way a track command adds one.
  static SampleInfo* AddVipTrack(ProjektInfo* vip, float fader, const char* label) {
    SampleInfo* t = CreateSampleOf(10, 16, MEM_RAM | MEM_STEREO, "", 1);
    t->si_TrackSerial = NewTrackSerial();
    // The count is kept beside the list and raised by hand here, so the two have to change
    // together.
    AddTail(&vip->pi_Tracks.list, t);
    vip->pi_Tracks.count++;
    Dress(t, fader, label);
    return t;
  }
  static void Dress(SampleInfo* t, float fader, const char* label) {
    t->si_Mix.mt_FaderPos = fader;
    std::snprintf(t->si_Label, sizeof t->si_Label, "%s", label);
  }
  // Unlinks the track and lowers the count while the track still exists, and deletes it last; the
  // pointer passed in must not be used afterwards.
  static void RemoveVipTrack(ProjektInfo* vip, SampleInfo* t) {
    RemoveNode(t);
    vip->pi_Tracks.count--;
    DeleteOneSample(vip, t);
  }
  // Joins the track labels in list order, so that one string comparison checks which tracks exist
  // and in what order.
  static std::string Labels(ProjektInfo* p) {
    std::string s;
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) s += std::string(t->si_Label) + ";";
    return s;
  }
};

// Each level is taken after its edit, so the newest one equals the present state. The eleventh
// level pushes out the one with a single cursor; ten levels therefore allow nine undos, down to
// two cursors, and the tenth is refused.
TEST_F(UndoTest, ElevenEditsKeepTenLevelsAndUndoRedoWalkThem) {
  ProjektInfo* vip = CreateNewVIP(6);
  for (int i = 1; i <= 11; i++) {
    AddCursor(vip, i * 100, std::to_string(i).c_str());
    ASSERT_NE(CreateUndoProjekt(vip), nullptr);
    EXPECT_LE(vip->pi_UndoList.count, 10);
  }
  EXPECT_EQ(vip->pi_UndoList.count, 10);
  for (int k = 1; k <= 9; k++) {
    ASSERT_GE(EditUndo(vip), 1) << k;
    EXPECT_EQ(vip->pi_Cursors.count, 11 - k);
    // For k = 1, cursor "10" must be there and "11" gone; for k = 9, "2" is the last one left.
    EXPECT_NE(FindCursorByName(vip, std::to_string(11 - k).c_str()), nullptr);
    EXPECT_EQ(FindCursorByName(vip, std::to_string(12 - k).c_str()), nullptr);
  }
  EXPECT_EQ(EditUndo(vip), 0);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61284});
  // Starts from two cursors, so the first redo (k = 8) gives three and the ninth (k = 0) all
  // eleven.
  for (int k = 8; k >= 0; k--) {
    ASSERT_GE(EditRedo(vip), 1);
    EXPECT_EQ(vip->pi_Cursors.count, 11 - k);
  }
  EXPECT_EQ(EditRedo(vip), 0);
  EXPECT_EQ(ui->Ids(), (std::vector<int>{61284, 61283}));
  // After an undo and a new edit, undo first returns to the state before that undo.
  EditUndo(vip);
  AddCursor(vip, 5, "new");
  CreateUndoProjekt(vip);
  EXPECT_EQ(vip->pi_UndoPosition, 0);
  EditUndo(vip);
  // The count alone proves nothing: ten cursors after the undo plus "new" also made eleven. That
  // "new" is missing shows the state really changed.
  EXPECT_EQ(vip->pi_Cursors.count, 11);
  EXPECT_EQ(FindCursorByName(vip, "new"), nullptr);
}

// A lone level is the present state itself, with nothing older to return to, and gives the same
// message as a list walked to its end. With the flags at 0 no level is made, and undo and redo
// both answer with another id.
TEST_F(UndoTest, OneLevelCannotBeUndoneAndUndoCanBeSwitchedOff) {
  ProjektInfo* vip = CreateNewVIP(1);
  CreateUndoProjekt(vip);
  EXPECT_EQ(EditUndo(vip), 0);
  TheSettings.UndoFlags = 0;
  EXPECT_EQ(CreateUndoProjekt(vip), nullptr);
  EXPECT_EQ(EditUndo(vip), 0);
  EXPECT_EQ(EditRedo(vip), 0);
  EXPECT_EQ(ui->Ids(), (std::vector<int>{61284, 61285, 61285}));
}

TEST_F(UndoTest, ALevelKeepsRangeFlagsCursorNamesAndISRC) {
  ProjektInfo* vip = CreateNewVIP(6);
  vip->pi_Size = 1000;
  AddRange(vip, 10, 500, "Loop")->ple_Flags = PLE_LOOP;
  AddRange(vip, 0, 1000, "All");
  PlayListEntry* c = AddCursor(vip, 1000, "Track 2");  // exactly at the end
  c->ple_Flags = CURSOR_CDTRACK | CURSOR_CDPREEMPHASIS;
  std::strcpy(c->ple_ISRC, "USABC9900001");
  CreateUndoProjekt(vip);
  DeleteRangeEntry(vip, FindRangeByName(vip, "Loop"));
  // Overwrites the code after the level was taken, so the old text can come back only from that
  // level.
  std::strcpy(FindCursorByName(vip, "Track 2")->ple_ISRC, "changed");
  CreateUndoProjekt(vip);
  ASSERT_GE(EditUndo(vip), 1);
  PlayListEntry* loop = FindRangeByName(vip, "Loop");
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->ple_Flags, PLE_LOOP);
  EXPECT_EQ(loop->ple_EndSample, 500);
  EXPECT_NE(FindRangeByName(vip, "All"), nullptr);
  // Looked up again by name instead of through c, so the check doesn't depend on undo reusing the
  // old entries.
  PlayListEntry* back = FindCursorByName(vip, "Track 2");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->ple_StartSample, 1000);
  EXPECT_STREQ(back->ple_ISRC, "USABC9900001");
  EXPECT_EQ(back->ple_Flags, CURSOR_CDTRACK | CURSOR_CDPREEMPHASIS);
  EXPECT_EQ(back->ple_LevelHigh, 1);
}

TEST_F(UndoTest, UndoingAddedAndDeletedTracksLeavesEveryOtherTrackItsOwnSettings) {
  ProjektInfo* vip = CreateNewVIP(6);
  SampleInfo* tracks[4];
  const char* labels[4] = {"Drums", "Bass", "Keys", "Vox"};
  for (int i = 0; i < 4; i++) {
    tracks[i] = GetTrack(vip, i);
    // Gives the tracks faders 10, 20, 30 and 40, so settings restored to the wrong track show up
    // at once.
    Dress(tracks[i], 10.0f * (i + 1), labels[i]);
  }
  PlayListEntry* o = CreatePlayListEntry("test", __LINE__);
  o->ple_Position = 100;
  o->ple_EndPosition = 200;
  InsertObjectSorted(o, tracks[2]);
  CreateUndoProjekt(vip);  // state 0

  SampleInfo* added = AddVipTrack(vip, 50.0f, "Strings");
  CreateUndoProjekt(vip);  // state 1: a track added
  // tracks[1] dangles from here on; the checks below compare pointers for other tracks only.
  RemoveVipTrack(vip, tracks[1]);
  CreateUndoProjekt(vip);  // state 2: Bass deleted
  EXPECT_EQ(Labels(vip), "Drums;Keys;Vox;Strings;");

  EXPECT_EQ(EditUndo(vip), 2);  // the track count changed
  EXPECT_EQ(Labels(vip), "Drums;Bass;Keys;Vox;Strings;");
  // Tracks that outlived the edit must keep their structures, not be replaced by copies, or
  // pointers held elsewhere would go stale.
  EXPECT_EQ(GetTrack(vip, 0), tracks[0]);
  EXPECT_EQ(GetTrack(vip, 2), tracks[2]);
  EXPECT_EQ(GetTrack(vip, 4), added);
  EXPECT_EQ(GetTrack(vip, 1)->si_Mix.mt_FaderPos, 20.0f);  // Bass comes back as it was
  EXPECT_EQ(GetTrack(vip, 1)->si_Flags & MEM_STEREO, MEM_STEREO);

  EXPECT_EQ(EditUndo(vip), 2);
  EXPECT_EQ(Labels(vip), "Drums;Bass;Keys;Vox;");
  for (int i = 0; i < 4; i++) {
    SampleInfo* t = GetTrack(vip, i);
    EXPECT_EQ(t->si_Mix.mt_FaderPos, 10.0f * (i + 1)) << i;
    EXPECT_EQ(t->si_TrackIndex, i);
  }
  EXPECT_EQ(GetTrack(vip, 0), tracks[0]);
  EXPECT_EQ(GetTrack(vip, 2)->si_Objects.count, 1);
  EXPECT_EQ(FirstEntry<PlayListEntry>(&GetTrack(vip, 2)->si_Objects.list)->ple_Position, 100);

  EXPECT_EQ(EditRedo(vip), 2);
  EXPECT_EQ(Labels(vip), "Drums;Bass;Keys;Vox;Strings;");
  EXPECT_EQ(GetTrack(vip, 4)->si_Mix.mt_FaderPos, 50.0f);
}

// Walks the conditions in the order they are met: flag missing for undo, flag missing for redo,
// flags set but no owner, owner set but no project named "Undo". Each has its own message.
TEST_F(UndoTest, PhysicalUndoNeedsItsFlagsOwnerAndBackup) {
  ProjektInfo* ram = MakePhysical("song", 1, 100);
  ProjektInfo* hd = MakePhysical("take", 1, 100, MEM_HD, TempDir());
  TheSettings.UndoFlags = UNDO_VIP;
  EXPECT_EQ(EditUndo(hd), 0);
  EXPECT_EQ(EditRedo(ram), 0);
  TheSettings.UndoFlags = UNDO_VIP | UNDO_RAM | UNDO_HD;
  EXPECT_EQ(EditUndo(ram), 0);
  TheSampleBase->sb_UndoOwner = ram;
  EXPECT_EQ(EditUndo(ram), 0);
  EXPECT_EQ(ui->Ids(), (std::vector<int>{61348, 61349, 61350, 61351}));
}

// Undo and Redo of a physical project trade what it and its backup hold,
// each keeping its name and files: a RAM pair and an HD pair longer than a
// block, of other lengths each way; twice brings the edit back.
TEST_F(UndoTest, TwoSwapsTradeTheContentsTwice) {
  TheSettings.UndoFlags = UNDO_VIP | UNDO_RAM | UNDO_HD;
  struct Case {
    uint32_t mode;
    int32_t song, undo;
  };
  // In the RAM pair the project grows from 100 to 150 samples; in the HD pair it shrinks from
  // 70000 to 33000, so both directions of resizing are covered.
  for (const Case& c : {Case{MEM_RAM, 100, 150}, Case{MEM_HD, 70000, 33000}}) {
    SCOPED_TRACE(c.mode == MEM_HD ? "HD" : "RAM");
    const std::string dir = c.mode == MEM_HD ? TempDir() : std::string("/tmp/");
    ProjektInfo* song = MakePhysical("song", 1, c.song, c.mode, dir);
    ProjektInfo* backup = MakePhysical("Undo", 1, c.undo, c.mode, dir);
    ASSERT_NE(song, nullptr);
    ASSERT_NE(backup, nullptr);
    sample_values::Values edited(c.song), kept(c.undo);
    for (int32_t i = 0; i < c.song; ++i) edited[i] = i % 1000 - 500;
    // Runs from 7 down to -292, while the edited values start at -500, so the two contents differ
    // from the first sample.
    for (int32_t i = 0; i < c.undo; ++i) kept[i] = 7 - i % 300;
    sample_values::Fill(GetTrack(song, 0), edited);
    sample_values::Fill(GetTrack(backup, 0), kept);
    AddCursor(song, 5, "edited");
    AddRange(backup, 1, 9, "kept");
    backup->pi_RangeInfo.ri_Left = 3;
    TheSampleBase->sb_UndoOwner = song;
    const std::string songFile = GetTrack(song, 0)->si_Extension ? GetTrack(song, 0)->si_Extension->se_Path : "";

    EXPECT_EQ(EditUndo(song), 1);
    EXPECT_EQ(song->pi_Name, "song");
    EXPECT_EQ(backup->pi_Name, "Undo");
    EXPECT_EQ(GetUndoBackup(), backup);
    EXPECT_EQ(TheSampleBase->sb_UndoOwner, song);
    EXPECT_EQ(song->pi_Size, c.undo);
    EXPECT_EQ(backup->pi_Size, c.song);
    EXPECT_EQ(sample_values::Read(GetTrack(song, 0)), kept);
    EXPECT_EQ(sample_values::Read(GetTrack(backup, 0)), edited);
    EXPECT_NE(FindRangeByName(song, "kept"), nullptr);
    EXPECT_EQ(FindCursorByName(song, "edited"), nullptr);
    EXPECT_NE(FindCursorByName(backup, "edited"), nullptr);
    EXPECT_EQ(song->pi_RangeInfo.ri_Left, 3);
    if (c.mode == MEM_HD) {
      EXPECT_EQ(GetTrack(song, 0)->si_Extension->se_Path, songFile);
      // Pages must be written out before the file is measured. At two bytes a sample, 33000
      // samples give 66000 bytes, down from 140000, so the file must have been cut.
      ASSERT_TRUE(WriteAllPagesForPI(song));
      EXPECT_EQ(std::filesystem::file_size(songFile), 2u * c.undo);
    }

    EXPECT_EQ(EditRedo(song), 1);
    EXPECT_EQ(song->pi_Size, c.song);
    EXPECT_EQ(sample_values::Read(GetTrack(song, 0)), edited);
    EXPECT_EQ(sample_values::Read(GetTrack(backup, 0)), kept);
    EXPECT_NE(FindCursorByName(song, "edited"), nullptr);
    // Clears the pair away so that the next case doesn't find this one's "Undo" project as its
    // backup.
    DeleteAllProjekts();
  }
  EXPECT_TRUE(ui->Ids().empty());
}

// A backup of another format (made while the project still had two
// tracks) trades nothing: both stay as they were, and the user is told.
TEST_F(UndoTest, ABackupOfAnotherFormatTradesNothing) {
  TheSettings.UndoFlags = UNDO_VIP | UNDO_RAM;
  ProjektInfo* song = MakePhysical("song", 1, 100);
  ProjektInfo* backup = MakePhysical("Undo", 2, 120);
  ASSERT_NE(song, nullptr);
  ASSERT_NE(backup, nullptr);
  TheSampleBase->sb_UndoOwner = song;
  EXPECT_EQ(EditUndo(song), 0);
  EXPECT_EQ(song->pi_Size, 100);
  EXPECT_EQ(backup->pi_Size, 120);
  EXPECT_EQ(GetTrack(song, 0)->si_Length, 100);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61268});
}

TEST_F(UndoTest, ANewBackupFailsWhileTheOldOneStaysOpen) {
  ProjektInfo* song = MakePhysical("song", 1, 100);
  ProjektInfo* old = MakePhysical("Undo", 1, 100);
  old->pi_Frame = old;  // its window refuses to close
  EXPECT_EQ(NewUndoBackup(song), nullptr);
  EXPECT_EQ(GetUndoBackup(), old);
  // Still two projects: the refused attempt left no half-made third one behind.
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, 2);
  // Without a frame the old backup can go, and the same call now succeeds and replaces it.
  old->pi_Frame = nullptr;
  ProjektInfo* fresh = NewUndoBackup(song);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(GetUndoBackup(), fresh);
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, 2);
}

}  // namespace
