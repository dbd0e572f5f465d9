#include "model/project/reserved_projekts.h"
#include "model/project/scratch_projekts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "model/base/prim.h"
#include "model/base/settings.h"
#include "model/project/viewsection.h"
#include "model/project/viptypes.h"
#include "tests/model/projekt_fixture.h"

namespace {

class ReservedProjektsTest : public ProjektTest {
 protected:
  // Windows opened for new projects, and whether minimised.
  struct WindowUi : ScriptedUi {
    std::vector<bool> minimised;
    bool OpenProjektWindow(ProjektInfo*, bool m) override {
      minimised.push_back(m);
      return true;
    }
  };
  void SetUp() override {
    ProjektTest::SetUp();
    ui.reset();  // the old services uninstall themselves first
    ui = std::make_unique<WindowUi>();
  }
  WindowUi& windows() { return static_cast<WindowUi&>(*ui); }
};

TEST_F(ReservedProjektsTest, FindProjektByNameAndMask) {
  ProjektInfo* phys = MakePhysical("Mix", 1, 10);
  ProjektInfo* vip = ProjektBuilder("Mix").Vip(4).Length(100).Make();
  EXPECT_EQ(FindProjekt("Mix", 3), phys);
  EXPECT_EQ(FindProjekt("Mix", 2), vip);
  EXPECT_EQ(FindProjekt("Mix", 0), nullptr);
  // Names that differ only in case are two files.
  EXPECT_EQ(FindProjekt("mix", 3), nullptr);
  EXPECT_EQ(FindProjekt("MIX", 2), nullptr);
  ProjektInfo* clip = MakePhysical("Clip", 1, 10);
  EXPECT_EQ(FindProjekt("Clip", 1), clip);
  EXPECT_EQ(GetClipProjekt(PROJEKT_PHYSICAL), clip);
  EXPECT_EQ(GetClipProjekt(PROJEKT_VIRTUAL), nullptr);
  EXPECT_EQ(GetClipProjekt(3), nullptr);
}

TEST_F(ReservedProjektsTest, AVIPClipFitsTheSelectedTracks) {
  ProjektInfo* vip = CreateNewVIP(2);
  vip->pi_ShowGrid = 1;
  vip->pi_CardMode = VIPCARDS_MULTI;
  struct {
    int sourceType, start, end, wantTracks, wantType;
  } cases[] = {
      {2, 0, 2, 4, 10},   // three tracks of L/R pairs: raised to a pair
      {2, 2, 0, 4, 10},   // a reversed pair counts the same tracks
      {2, -1, -1, 4, 10}, // none chosen: all tracks
      {6, 1, 3, 3, 9},    // stereo tracks stay as many
  };
  for (auto c : cases) {
    vip->pi_VIPType = c.sourceType;
    vip->pi_RangeInfo.ri_StartChannel = c.start;
    vip->pi_RangeInfo.ri_EndChannel = c.end;
    ProjektInfo* clip = NewClipProjekt(vip, 5000, 1);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->pi_Name, "VirtClip");
    EXPECT_EQ(clip->pi_Tracks.count, c.wantTracks);
    EXPECT_EQ(clip->pi_VIPType, c.wantType);
    EXPECT_EQ(clip->pi_Size, 5000);
    EXPECT_EQ(clip->pi_ShowGrid, 1);
    EXPECT_EQ(clip->pi_CardMode, VIPCARDS_MULTI);
    EXPECT_EQ(clip->pi_Directory, TheSettings.VipDirectory);
    // No track of a clip starts muted or pressed.
    EXPECT_EQ(GetTrack(clip, 0)->si_TrackFlags & TRK_MUTE, 0u);
  }
  // Every clip replaced the one before.
  EXPECT_EQ(TheSampleBase->sb_PLProjekts.count, 2);
  EXPECT_TRUE(windows().minimised.back());
}

TEST_F(ReservedProjektsTest, APhysicalClipIsMadeUnreadAndReplacesTheOldOne) {
  ProjektInfo* src = MakePhysical("song", 2, 40000);
  src->pi_DisplayMode = 1;
  ProjektInfo* clip = NewClipProjekt(src, 20000, 0);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->pi_Name, "Clip");
  EXPECT_EQ(clip->pi_Directory, src->pi_Directory);
  EXPECT_EQ(clip->pi_Displays, 1);
  EXPECT_EQ(clip->pi_DisplayMode, 1);
  EXPECT_EQ(GetTrack(clip, 1)->si_Sections[0].vs_EndSample, 20000);
  int blocks = 0;
  for (SampleInfo* t = GetTrack(clip, 0); t; t = NextEntry(t))
    for (auto* b = FirstEntry<BlockEntry>(&t->si_Blocks.list); b; b = NextEntry(b), blocks++)
      EXPECT_NE(b->be_Flags & BLOCK_NOREAD, 0u);
  EXPECT_GT(blocks, 0);
  ProjektInfo* second = NewClipProjekt(src, 100, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetClipProjekt(PROJEKT_PHYSICAL), second);
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, 2);

  second->pi_Frame = second;  // a window that refuses to close
  EXPECT_EQ(NewClipProjekt(src, 100, 0), nullptr);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61398});
  EXPECT_EQ(NewPreviewProjekt(src, 10)->pi_Name, "Preview");
  EXPECT_EQ(NewNoiseSampleProjekt(src, 10)->pi_Size, 10);
  EXPECT_NE(GetPreviewProjekt(), nullptr);
  EXPECT_NE(GetNoiseSampleProjekt(), nullptr);
  second->pi_Frame = nullptr;
}

// A clip or undo backup of a RAM project that cannot get its memory is made
// as an HD project in the HD folder; the failed RAM attempt leaves nothing.
TEST_F(ReservedProjektsTest, ARamCopyWithoutMemoryIsMadeOnDiskInTheHDFolder) {
  TheSettings.HDDirectory = TempDir();
  ProjektInfo* src = MakePhysical("song", 2, 200000);
  ASSERT_NE(src, nullptr);
  struct Row {
    const char* name;
    ProjektInfo* (*make)(ProjektInfo*);
    int32_t length;
  } rows[] = {
      {"Clip", [](ProjektInfo* p) { return NewClipProjekt(p, 100000, 0); }, 100000},
      {"Undo", [](ProjektInfo* p) { return NewUndoBackup(p); }, 200000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ui->shown.clear();
    const int64_t blocksBefore = MemoryTotals[MEMTYPE_BLOCKS];
    // Room for two RAM blocks, not for the copy; an HD project's overview
    // level 2 still fits.
    MemoryLimits[MEMTYPE_BLOCKS] = blocksBefore + 2 * kBlockSize;
    ProjektInfo* made = row.make(src);
    MemoryLimits[MEMTYPE_BLOCKS] = 0;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->pi_Name, row.name);
    // In the HD folder, in this copy's own folder there.
    EXPECT_EQ(made->pi_Directory, WorkingProjektDirectory(TempDir()));
    EXPECT_EQ(made->pi_Size, row.length);
    EXPECT_EQ(TrackCount(made), 2);
    for (SampleInfo* t = GetTrack(made, 0); t; t = NextEntry(t)) {
      EXPECT_EQ(t->si_Flags & (MEM_HD | MEM_RAM), MEM_HD);
      ASSERT_NE(t->si_Extension, nullptr);
      EXPECT_EQ(t->si_Extension->se_Path.rfind(TempDir(), 0), 0u) << t->si_Extension->se_Path;
      EXPECT_TRUE(std::filesystem::exists(t->si_Extension->se_Path));
    }
    EXPECT_GE(ui->CountText("No global memory"), 1);
    // Only the HD project's small RAM overview levels are left in RAM blocks.
    EXPECT_LT(MemoryTotals[MEMTYPE_BLOCKS] - blocksBefore, kBlockSize);
  }
  // With memory enough the clip stays in RAM, in its source's folder.
  ProjektInfo* clip = NewClipProjekt(src, 1000, 0);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->pi_Directory, src->pi_Directory);
  EXPECT_EQ(GetTrack(clip, 0)->si_Flags & (MEM_HD | MEM_RAM), MEM_RAM);
}

TEST_F(ReservedProjektsTest, WhichVIPsPlayFromAProject) {
  ProjektInfo* src = MakePhysical("src", 1, 100);
  ProjektInfo* other = MakePhysical("other", 1, 100);
  ProjektInfo* vip = CreateNewVIP(4);
  ProjektInfo* idle = CreateNewVIP(4);
  PlayListEntry* o = CreatePlayListEntry("test", __LINE__);
  o->ple_Projekt = src;
  o->ple_Sample = LockSample(GetTrack(src, 0));
  InsertObjectSorted(o, GetTrack(vip, 0));
  EXPECT_EQ(VIPUsesProjekt(vip, src), 1);
  EXPECT_EQ(VIPUsesProjekt(vip, other), 0);
  EXPECT_EQ(VIPUsesProjektSelected(vip, src), 0);
  o->ple_Flags |= PLE_SELECTED;
  EXPECT_EQ(VIPUsesProjektSelected(vip, src), 1);
  UpdateVIPsOfProjekt(src, 1);
  UpdateVIPsOfProjekt(vip, 1);  // not a physical project: nothing
  EXPECT_EQ(vip->pi_Changes, 1);
  EXPECT_EQ(idle->pi_Changes, 0);
  DeleteProjekt(vip);  // the object lets go of its source
  EXPECT_EQ(GetTrack(src, 0)->si_Users, 0);
}

}  // namespace
