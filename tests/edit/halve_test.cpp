// Edit > Sampledata / 2: pairs of frames averaged with truncation, the
// length, rate, selection and stored positions halved, mono and stereo; a
// read-only project refused by the command before anything changes, and a
// project that a VIP plays refused with its message.
#include "edit/sample_commands.h"

#include "edit/commands.h"
#include "edit/services/sample_dialogs.h"
#include "model/project/ranges.h"
#include "model/store/vpointer.h"
#include "shell/commands.h"
#include "tests/edit/edit_fixture.h"
#include "tests/support/projekt_builder.h"

namespace {

using Values = std::vector<int>;

class HalveTest : public EditTest {
 protected:
  static void Fill(SampleInfo* t, const Values& v) {
    VPointer* vp = CreateVPointer(t, 0, VP_WRITE, t->si_BytesPerSample, "TEST", __LINE__, 0);
    for (int x : v) WriteSample(vp, static_cast<float>(x));
    FreeVPointer(vp, "TEST", __LINE__);
  }
  static Values Read(SampleInfo* t, int32_t n) {
    Values out;
    VPointer* vp = CreateVPointer(t, 0, VP_READ, t->si_BytesPerSample, "TEST", __LINE__, 0);
    for (int32_t i = 0; i < n; ++i) out.push_back(static_cast<int>(ReadSample(vp)));
    FreeVPointer(vp, "TEST", __LINE__);
    return out;
  }
};

TEST_F(HalveTest, PairsAverageTowardZeroAndPositionsHalve) {
  ProjektInfo* p = ProjektBuilder("H.RAP").Length(204).Rate(44100).Make();
  ASSERT_NE(p, nullptr);
  Fill(GetTrack(p, 0), {10, 11, -3, -4, 7, 8});
  p->pi_RangeInfo.ri_Left = 20;
  p->pi_RangeInfo.ri_Right = 41;
  ASSERT_NE(AddCursor(p, 101), nullptr);
  ASSERT_EQ(HalveSampleData(p), 1);
  EXPECT_EQ(Read(GetTrack(p, 0), 3), (Values{10, -3, 7}));
  EXPECT_EQ(p->pi_Size, 102);
  EXPECT_EQ(GetTrack(p, 0)->si_Length, 102);
  EXPECT_EQ(p->pi_Rate, 22050);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 10);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 20);
  EXPECT_EQ(FirstEntry<PlayListEntry>(&p->pi_Cursors.list)->ple_StartSample, 50);
}

TEST_F(HalveTest, StereoFramesAverageEachChannel) {
  ProjektInfo* p = ProjektBuilder("HS.RAP").Stereo().Length(5).Make();
  ASSERT_NE(p, nullptr);
  SampleInfo* t = GetTrack(p, 0);
  ASSERT_EQ(t->si_Length, 10);
  Fill(t, {10, 100, 11, 101, -3, -5, -4, -6, 1, 1});
  ASSERT_EQ(HalveSampleData(p), 1);
  EXPECT_EQ(p->pi_Size, 2);
  EXPECT_EQ(t->si_Length, 4);
  EXPECT_EQ(Read(t, 4), (Values{10, 100, -3, -5}));
}

TEST_F(HalveTest, TheCommandRefusesReadOnlyAndUsedProjectsAndGreysVips) {
  ProjektInfo* p = ProjektBuilder("RO.RAP").Length(100).Make();
  ASSERT_NE(p, nullptr);
  Fill(GetTrack(p, 0), {10, 11});
  p->pi_Flags |= PIF_READONLY;
  CommandTable table{"document"};
  edit::FillSampleCommands(p, table);
  ASSERT_TRUE(RouteCommand({&table}, 32952));
  EXPECT_EQ(ui->Ids().back(), 61369);
  EXPECT_EQ(p->pi_Size, 100);
  EXPECT_EQ(Read(GetTrack(p, 0), 2), (Values{10, 11}));

  // The source of a VIP's object stays whole.
  Place(0, 0, 1000, "o");
  const int32_t size = source->pi_Size;
  EXPECT_EQ(HalveSampleData(source), 0);
  EXPECT_EQ(ui->Ids().back(), 61257);
  EXPECT_EQ(source->pi_Size, size);

  // A VIP's halving asks its warning first: greyed until that dialog exists.
  CommandTable vipTable{"document"};
  edit::FillSampleCommands(vip, vipTable);
  EXPECT_EQ(QueryCommand({&vipTable}, 32952).Enabled(), service::IsInstalled(EditSilenceDialogs::kArea));
}

}  // namespace
