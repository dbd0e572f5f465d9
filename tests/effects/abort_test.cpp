// A run the user aborts at a chosen page, or that a processor refuses, leaves
// the project and its files as they were wherever a copy exists to return
// to, and says so; only where none exists is the range partly processed,
// and the message says that instead.
#include <gtest/gtest.h>

#include <memory>

#include "edit/sample_commands.h"
#include "effects/convolution.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "platform/file/file.h"
#include "shell/document.h"
#include "tests/effects/effect_fixture.h"
#include "tests/support/aborting_ui.h"

namespace {

using namespace effect_test;

class AbortTest : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    keys = UseUi<AbortKeyUi>(ui);
  }
  // A project whose values lie 300 above those of Value, so removing the DC
  // offset changes every one.
  ProjektInfo* MakeOffset(const std::string& name, int32_t frames, bool hd) {
    ProjektInfo* p = Make(name, 1, frames, false, 16, hd);
    if (!p) return nullptr;
    Values v = Read(GetTrack(p, 0));
    for (int& x : v) x += 300;
    sample_values::Fill(GetTrack(p, 0), v);
    WriteAllPagesForPI(p);
    return p;
  }
  // The looks a whole run takes, measured on a project of its own.
  int LooksOfARun(int type, bool copy) {
    ProjektInfo* q = MakeOffset("MEASURE.RAP", kFrames, false);
    Select(q, 0, kFrames);
    TheSettings.UndoFunctionFlags = copy ? 0xFFFFFFFF : 0;
    keys->looks = 0;
    EXPECT_EQ(ApplyEffect(q, type), 1);
    const int looks = keys->looks;
    CloseProjektWindow(q);
    ui->shown.clear();
    return looks;
  }
  static constexpr int32_t kFrames = 200000;
  AbortKeyUi* keys = nullptr;
};

// A row of its own that copies the span behind the end and takes the DC
// offset out of the copy, page by page.
EffectRow CopyingDCRow() {
  EffectRow row = CodeRow(FX_NORMALIZE);
  row.inPlace = [](EffectCall& c) { return RemoveDCOffset(c.projekt, c.left, c.right); };
  return row;
}

TEST_F(AbortTest, AbortedCopyOnAnHDProjectLeavesItsFilesAsTheyWere) {
  SetEffectRow(FX_NORMALIZE, CopyingDCRow());
  const int looks = LooksOfARun(FX_NORMALIZE, true);
  ASSERT_GT(looks, 4);
  ProjektInfo* p = MakeOffset("HD.HDP", kFrames, true);
  ASSERT_NE(p, nullptr);
  Select(p, 1000, kFrames - 1000);
  // The project file too: a processor that writes it with the grown length
  // would leave it naming data the sample file no longer holds.
  ASSERT_TRUE(UpdateHDProjektFile(p));
  const auto files = FolderBytes(TempDir());
  ASSERT_EQ(files.size(), 3u);
  const int32_t changes = p->pi_Changes;
  keys->looks = 0;
  keys->abortAt = looks * 3 / 4;
  TheSettings.UndoFunctionFlags = 0xFFFFFFFF;
  EXPECT_EQ(ApplyEffect(p, FX_NORMALIZE), 0);
  EXPECT_EQ(ui->Ids(), std::vector<int>{62500});
  EXPECT_EQ(p->pi_Size, kFrames);
  EXPECT_EQ(p->pi_Changes, changes);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 1000);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, kFrames - 1000);
  EXPECT_EQ(FirstEntry<PlayListEntry>(&p->pi_Cursors.list), nullptr);
  WriteAllPagesForPI(p);
  const auto after = FolderBytes(TempDir());
  for (const auto& [path, bytes] : files) {
    ASSERT_TRUE(after.count(path)) << path;
    // The project file carries the time of its writing.
    if (path.size() > 4 && path.substr(path.size() - 4) == ".HDP")
      EXPECT_EQ(after.at(path).size(), bytes.size()) << path;
    else
      EXPECT_TRUE(after.at(path) == bytes) << path;
  }
}

// A disk that fills up during a run (the copy behind the end, or the data
// written back in place) stops the run at its first failed write with one
// message naming the file and the reason; the copy is cut off and the files
// hold what they held, their lengths included.
TEST_F(AbortTest, AFullDiskStopsTheRunAtItsFirstFailedWriteWithOneMessage) {
  SetEffectRow(FX_NORMALIZE, CopyingDCRow());
  TheSettings.UndoFlags = UNDO_VIP | UNDO_HD;
  struct Case {
    const char* name;
    int type;
    bool copy;
  } cases[] = {{"Create Copy", FX_NORMALIZE, true}, {"in place", FX_DCOFFSET, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjektInfo* p = MakeOffset(std::string("FULL") + (c.copy ? "C" : "I") + ".HDP", kFrames, true);
    ASSERT_NE(p, nullptr);
    Select(p, 1000, kFrames - 1000);
    ASSERT_TRUE(UpdateHDProjektFile(p));
    const std::string track = GetTrack(p, 0)->si_Extension->se_Path;
    const auto files = FolderBytes(TempDir());
    const int32_t changes = p->pi_Changes;
    TheSettings.UndoFunctionFlags = c.copy ? 0xFFFFFFFF : 0;
    FileInstrumentation full;
    full.failWritesAfterBytes = 100000;  // a quarter of the span, then the disk is full
    full.failPathSuffix = track.substr(track.rfind('/') + 1);
    SetFileInstrumentation(&full);
    ui->shown.clear();
    EXPECT_EQ(ApplyEffect(p, c.type), 0);
    SetFileInstrumentation(nullptr);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_NE(ui->shown[0].text.find(track), std::string::npos) << ui->shown[0].text;
    EXPECT_NE(ui->shown[0].text.find("No space left on device"), std::string::npos) << ui->shown[0].text;
    EXPECT_EQ(p->pi_Size, kFrames);
    EXPECT_EQ(p->pi_Changes, changes);
    EXPECT_EQ(FirstEntry<PlayListEntry>(&p->pi_Cursors.list), nullptr);
    WriteAllPagesForPI(p);
    const auto after = FolderBytes(TempDir());
    for (const auto& [path, bytes] : files) {
      ASSERT_TRUE(after.count(path)) << path;
      if (path.size() > 4 && path.substr(path.size() - 4) == ".HDP")
        EXPECT_EQ(after.at(path).size(), bytes.size()) << path;
      else
        EXPECT_TRUE(after.at(path) == bytes) << path << ": " << after.at(path).size() << " bytes, were " << bytes.size();
    }
    CloseProjektWindow(p);
  }
}

TEST_F(AbortTest, AbortedInPlaceRunIsTakenBackFromTheUndoCopy) {
  TheSettings.UndoFlags = UNDO_VIP | UNDO_HD;
  const int looks = LooksOfARun(FX_DCOFFSET, false);
  ProjektInfo* p = MakeOffset("IP.HDP", kFrames, true);
  ASSERT_NE(p, nullptr);
  Select(p, 0, kFrames);
  const auto files = FolderBytes(TempDir());
  const int32_t changes = p->pi_Changes;
  keys->looks = 0;
  keys->abortAt = looks * 3 / 4;
  EXPECT_EQ(ApplyEffect(p, FX_DCOFFSET), 0);
  EXPECT_EQ(ui->Ids(), std::vector<int>{62500});
  EXPECT_EQ(p->pi_Changes, changes);
  WriteAllPagesForPI(p);
  const auto after = FolderBytes(TempDir());
  for (const auto& [path, bytes] : files) {
    ASSERT_TRUE(after.count(path)) << path;
    EXPECT_TRUE(after.at(path) == bytes) << path;
  }
}

TEST_F(AbortTest, WithoutAnUndoCopyTheMessageSaysTheRangeIsPartlyProcessed) {
  const int looks = LooksOfARun(FX_DCOFFSET, false);
  ProjektInfo* p = MakeOffset("NU.RAP", kFrames, false);
  Select(p, 0, kFrames);
  const Values before = Read(GetTrack(p, 0));
  const int32_t changes = p->pi_Changes;
  keys->looks = 0;
  keys->abortAt = looks * 3 / 4;
  EXPECT_EQ(ApplyEffect(p, FX_DCOFFSET), 0);
  EXPECT_EQ(ui->Ids(), std::vector<int>{62501});
  const Values after = Read(GetTrack(p, 0));
  EXPECT_NE(after.front(), before.front());
  EXPECT_EQ(after.back(), before.back());
  // The data changed: the project is counted changed, so closing asks.
  EXPECT_EQ(p->pi_Changes, changes + 1);
}

TEST_F(AbortTest, ARefusingProcessorOnAVipCutsEveryCopyOffAndRepointsNothing) {
  int runs = 0;
  EffectRow row = PlusRow(FX_NORMALIZE);
  // The second source's processor refuses.
  row.intoCopy = [&runs](EffectCall& c) { return ++runs == 2 ? 0 : PlusSeven(c); };
  SetEffectRow(FX_NORMALIZE, std::move(row));
  ProjektInfo* a = Make("A.HDP", 1, 4000, false, 16, true);
  ProjektInfo* b = Make("B.HDP", 1, 3000, false, 16, true);
  ASSERT_TRUE(a && b);
  WriteAllPagesForPI(a);
  WriteAllPagesForPI(b);
  ProjektInfo* vip = MakeVip();
  PlayListEntry* oa = Place(vip, 0, a, 0, 0, 100, 600);
  PlayListEntry* ob = Place(vip, 1, b, 0, 0, 200, 900);
  const auto files = FolderBytes(TempDir());
  const int32_t undo = vip->pi_UndoList.count;
  EXPECT_EQ(ApplyEffect(vip, FX_NORMALIZE), 0);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(ui->Ids(), std::vector<int>{62500});
  EXPECT_EQ(a->pi_Size, 4000);
  EXPECT_EQ(b->pi_Size, 3000);
  EXPECT_EQ(oa->ple_StartSample, 100);
  EXPECT_EQ(ob->ple_StartSample, 200);
  EXPECT_EQ(vip->pi_UndoList.count, undo);
  EXPECT_EQ(FirstEntry<PlayListEntry>(&a->pi_Cursors.list), nullptr);
  WriteAllPagesForPI(a);
  WriteAllPagesForPI(b);
  const auto after = FolderBytes(TempDir());
  for (const auto& [path, bytes] : files) {
    const std::string& now = after.at(path);
    size_t diff = 0;
    while (diff < std::min(now.size(), bytes.size()) && now[diff] == bytes[diff]) ++diff;
    EXPECT_TRUE(now == bytes) << path << " " << bytes.size() << " -> " << now.size() << " first difference at " << diff;
  }
}

TEST_F(AbortTest, CancelOfTheSpaceQuestionOnALaterSourceCutsTheEarlierCopiesOff) {
  SetEffectRow(FX_NORMALIZE, PlusRow(FX_NORMALIZE));
  ProjektInfo* a = Make("A.RAP", 1, 4000);
  ProjektInfo* b = Make("B.RAP", 1, 3000);
  ProjektInfo* vip = MakeVip();
  PlayListEntry* oa = Place(vip, 0, a, 0, 0, 100, 600);
  Place(vip, 1, b, 0, 0, 200, 2900);
  // Room for the first copy only.
  SetFreeDiskBytesForTests(2500);
  ui->Answer(UiAnswer::Button2);
  EXPECT_EQ(ApplyEffect(vip, FX_NORMALIZE), 0);
  EXPECT_EQ(ui->Ids(), (std::vector<int>{0, 62500}));
  EXPECT_EQ(a->pi_Size, 4000);
  EXPECT_EQ(oa->ple_StartSample, 100);
}

TEST_F(AbortTest, AnAbortInPlaceOnAVipsSourcesLeavesThemPartlyProcessed) {
  TheSettings.UndoFunctionFlags = 0;
  EffectRow row = PlusRow(FX_NORMALIZE);
  row.inPlace = [](EffectCall& c) {
    PlusSeven(c);
    ContinueAction = 0;
    return 1;
  };
  SetEffectRow(FX_NORMALIZE, std::move(row));
  ProjektInfo* a = Make("A.RAP", 1, 4000);
  ProjektInfo* vip = MakeVip();
  Place(vip, 0, a, 0, 0, 100, 600);
  Place(vip, 1, a, 0, 0, 1100, 1600);
  const int32_t undo = vip->pi_UndoList.count;
  const int32_t changes = a->pi_Changes;
  ui->Answer(UiAnswer::Button1);  // change the source in place
  EXPECT_EQ(ApplyEffect(vip, FX_NORMALIZE), 0);
  ASSERT_FALSE(ui->Ids().empty());
  EXPECT_EQ(ui->Ids().back(), 62501);
  EXPECT_EQ(Read(GetTrack(a, 0), 100, 1), (Values{Value(0, 100, 0) + kPlus}));
  EXPECT_EQ(Read(GetTrack(a, 0), 1100, 1), (Values{Value(0, 1100, 0)}));
  EXPECT_EQ(a->pi_Changes, changes + 1);
  EXPECT_EQ(vip->pi_UndoList.count, undo);
}

// An abort in place before the processor wrote anything: nothing is partly
// processed, whether the run was on the project itself or on a VIP's source,
// and the project is not counted changed.
TEST_F(AbortTest, AnAbortBeforeAnythingWasWrittenSaysTheDataIsUnchanged) {
  TheSettings.UndoFunctionFlags = 0;
  EffectRow row = PlusRow(FX_NORMALIZE);
  row.inPlace = [](EffectCall&) {
    ContinueAction = 0;
    return 1;
  };
  SetEffectRow(FX_NORMALIZE, std::move(row));
  for (bool onVip : {false, true}) {
    SCOPED_TRACE(onVip ? "VIP" : "project");
    ui->shown.clear();
    ProjektInfo* a = Make(onVip ? "V.RAP" : "P.RAP", 1, 4000);
    ASSERT_NE(a, nullptr);
    ProjektInfo* target = a;
    if (onVip) {
      target = MakeVip();
      Place(target, 0, a, 0, 0, 100, 600);
    } else {
      Select(a, 100, 600);
    }
    const Values before = Read(GetTrack(a, 0));
    const int32_t changes = a->pi_Changes;
    if (onVip) ui->Answer(UiAnswer::Button1);  // change the source in place
    EXPECT_EQ(ApplyEffect(target, FX_NORMALIZE), 0);
    ASSERT_FALSE(ui->Ids().empty());
    EXPECT_EQ(ui->Ids().back(), 62500);
    EXPECT_EQ(Read(GetTrack(a, 0)), before);
    EXPECT_EQ(a->pi_Changes, changes);
  }
}

}  // namespace

namespace {

// The convolution polls the abort between its blocks: an in-place run on
// an HD project cut short is taken back from the undo copy.
TEST_F(AbortTest, AbortedConvolutionIsTakenBackFromTheUndoCopy) {
  TheSettings.UndoFlags = UNDO_VIP | UNDO_HD;
  static ProjektInfo* impulse = nullptr;
  impulse = Make("IMP.RAP", 1, 64);
  EffectRow row = CodeRow(FX_CONVOLUTION);
  row.dialog = [](EffectCall& c) {
    c.object = impulse;
    return 1;
  };
  row.inPlace = [](EffectCall& c) { return ConvolveProjekt(c.projekt, c.object, c.left, c.right); };
  SetEffectRow(FX_CONVOLUTION, row);
  TheSettings.UndoFunctionFlags = 0;
  // The looks of a whole run, on a project of its own.
  ProjektInfo* q = MakeOffset("MEASURE.RAP", kFrames, false);
  Select(q, 0, kFrames);
  keys->looks = 0;
  ASSERT_EQ(ApplyEffect(q, FX_CONVOLUTION), 1);
  const int looks = keys->looks;
  ASSERT_GT(looks, 4);
  CloseProjektWindow(q);
  ui->shown.clear();

  ProjektInfo* p = MakeOffset("CV.HDP", kFrames, true);
  ASSERT_NE(p, nullptr);
  Select(p, 0, kFrames);
  const auto files = FolderBytes(TempDir());
  keys->looks = 0;
  keys->abortAt = looks * 3 / 4;
  EXPECT_EQ(ApplyEffect(p, FX_CONVOLUTION), 0);
  EXPECT_EQ(ui->Ids(), std::vector<int>{62500});
  WriteAllPagesForPI(p);
  const auto after = FolderBytes(TempDir());
  for (const auto& [path, bytes] : files) {
    ASSERT_TRUE(after.count(path)) << path;
    EXPECT_TRUE(after.at(path) == bytes) << path;
  }
}

}  // namespace
