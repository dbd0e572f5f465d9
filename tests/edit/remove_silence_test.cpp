// Remove Silence's scan by the cursors it makes, the whole-program
// operations behind the warning: halving a VIP's projects with its objects,
// and removing the data no object plays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit/remove_silence.h"
#include "edit/services/sample_dialogs.h"
#include "edit/vip_sample_data.h"
#include "mixer/install.h"
#include "model/services/mixer.h"
#include "model/store/vpointer.h"
#include "tests/edit/edit_fixture.h"
#include "tests/edit/sample_values.h"

namespace {

// Runs silence scanning, VIP halving and unused-data removal on built projects and compares the
// cursors, positions and values they leave. One scripted object answers the dialogs: SetUp
// installs it as the service, and a test changes its fields between calls to play Cancel or
// consent. Tracks are filled with a constant or a ramp, so each expected number follows by
// arithmetic from the fill and the placed objects.
class ScriptedSilenceDialogs final : public EditSilenceDialogs {
 public:
  bool ok = true;
  int warning = 1;
  bool RunRemoveSilenceDialog() override { return ok; }
  int RunWarningDialog() override { return warning; }
};

void Fill(SampleInfo* t, int32_t at, const std::vector<int>& v) { sample_values::Fill(t, v, at); }

// Entries come out in the list's own order, so comparing with a row checks the number and order of
// the cursors as well as their places.
std::vector<std::string> Cursors(ProjektInfo* p) {
  std::vector<std::string> out;
  for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c))
    out.push_back(std::string(c->ple_Name) + "@" + std::to_string(c->ple_StartSample));
  return out;
}

class SilenceTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    Service<EditSilenceDialogs>::Install(&dialogs);
  }
  // 5000 does not fit in 8 bits, so an 8-bit project gets 100. The whole length is selected
  // because RemoveSilence turns down an empty selection.
  ProjektInfo* Loud(int32_t length, int bits = 16) {
    ProjektInfo* p = ProjektBuilder("S.RAP").Length(length).Bits(bits).Folder("/tmp/").Make();
    Fill(GetTrack(p, 0), 0, std::vector<int>(length, bits == 8 ? 100 : 5000));
    p->pi_RangeInfo.ri_Left = 0;
    p->pi_RangeInfo.ri_Right = length;
    return p;
  }
  ScriptedSilenceDialogs dialogs;
};

TEST_F(SilenceTest, QuietStretchesLongerThanTheMinimumGetCursorPairs) {
  struct Row {
    const char* name;
    // quietTo is exclusive: 1001 to 6001 overwrites the 5000 values 1001 to 6000.
    int32_t quietFrom, quietTo;  // values set to `level`
    int level;
    std::vector<std::string> cursors;
  };
  const std::vector<Row> rows = {
      {"quiet start", 0, 6000, 0, {"S@0", "E@6001"}},
      // Quiet from block 2 on: the stretch starts at the end of its first
      // quiet block; 5000 measured values are not enough, 5001 would be.
      {"exactly the minimum", 1001, 6001, 0, {}},
      {"one block more", 1001, 7001, 0, {"S@2001", "E@8001"}},
      {"peak equal to the threshold", 1001, 9001, 1000, {}},
      {"open at the end", 1001, 20000, 0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProjektInfo* p = Loud(20000);
    Fill(GetTrack(p, 0), row.quietFrom, std::vector<int>(row.quietTo - row.quietFrom, row.level));
    // The result is 1 also for rows that expect no cursors: it does not tell whether silence was
    // found.
    ASSERT_EQ(RemoveSilence(p), 1);
    EXPECT_EQ(Cursors(p), row.cursors);
    DeleteAllProjekts();
    source = nullptr;
  }
}

TEST_F(SilenceTest, CancelAnEmptySelectionAndAn8BitProject) {
  ProjektInfo* p = Loud(20000);
  Fill(GetTrack(p, 0), 0, std::vector<int>(8000, 0));
  dialogs.ok = false;
  EXPECT_EQ(RemoveSilence(p), 0);
  dialogs.ok = true;
  p->pi_RangeInfo.ri_Right = 0;
  EXPECT_EQ(RemoveSilence(p), 0);
  EXPECT_EQ(ui->Ids(), (std::vector<int>{61266}));
  EXPECT_TRUE(Cursors(p).empty());
  ProjektInfo* b = Loud(20000, 8);
  Fill(GetTrack(b, 0), 0, std::vector<int>(8000, 0));
  EXPECT_EQ(RemoveSilence(b), 1);
  EXPECT_TRUE(Cursors(b).empty());
  // The messages add up over the test, so the single 61266 belongs to the empty selection; neither
  // Cancel nor the 8-bit project adds one.
  EXPECT_EQ(ui->Ids(), (std::vector<int>{61266}));
}

TEST_F(SilenceTest, HalvingAVipKeepsEveryObjectsLengthInSourceAndVip) {
  source->pi_Rate = 44100;
  PlayListEntry* a = Place(0, 1001, 3004, "a", 2001);  // odd positions, length 2003
  PlayListEntry* b = Place(1, 101, 99901, "b", 0);     // runs to the source's end
  b->ple_EndSample = 99800;
  b->ple_EndPosition = 101 + 99800;
  InstallMixer();
  PlayListEntry* point = InsertAutomationPoint(GetTrack(vip, 0), 1001, 100, 0, 0, 1);
  ASSERT_NE(point, nullptr);
  const int32_t vipLength = vip->pi_Size;
  dialogs.warning = 2;
  EXPECT_EQ(HalveVipSampleData(vip), 0);
  EXPECT_EQ(source->pi_Size, 100000);
  dialogs.warning = 1;
  ASSERT_EQ(HalveVipSampleData(vip), 1);
  EXPECT_EQ(source->pi_Size, 50000);
  EXPECT_EQ(GetProjektRate(source), 22050);
  EXPECT_EQ(vip->pi_Size, vipLength / 2);
  EXPECT_EQ(GetProjektRate(vip), 22050);
  for (PlayListEntry* o : {a, b}) {
    EXPECT_EQ(o->ple_EndSample - o->ple_StartSample, o->ple_EndPosition - o->ple_Position) << o->ple_Name;
    EXPECT_LE(o->ple_EndSample, source->pi_Size) << o->ple_Name;
  }
  EXPECT_EQ(a->ple_Position, 500);
  EXPECT_EQ(a->ple_StartSample, 1000);
  // The end is halved itself, rounding down, not rebuilt from half the length: 3004 / 2 is 1502,
  // while 500 + 2003 / 2 would be 1501. The sample end 4004 gives 2002, so both spans are 1002.
  EXPECT_EQ(a->ple_EndPosition, 1502);
  EXPECT_EQ(a->ple_EndSample, 2002);
  EXPECT_EQ(point->ple_Position, 500);
}

TEST_F(SilenceTest, RemoveUnusedSamplesPacksThePlayedStretchesOfBothTracks) {
  // Track 0 holds its index at each value, so the packed data tells where it came from.
  std::vector<int> ramp(100000);
  // The ramp wraps at 30000 to stay within 16 bits.
  for (int i = 0; i < 100000; ++i) ramp[i] = i % 30000;
  Fill(GetTrack(source, 0), 0, ramp);
  PlayListEntry* a = Place(0, 0, 1000, "a", 5000);      // plays 5000-6000
  PlayListEntry* b = Place(1, 2000, 2500, "b", 5500);   // 5500-6000 of track 1
  PlayListEntry* c = Place(0, 3000, 4000, "c", 40000);  // 40000-41000
  dialogs.warning = 2;
  EXPECT_EQ(RemoveUnusedSamplesAll(), 0);
  EXPECT_EQ(source->pi_Size, 100000);
  dialogs.warning = 1;
  ASSERT_EQ(RemoveUnusedSamplesAll(), 1);
  // Object b lies inside a's stretch and adds nothing: 1000 values from 5000 and 1000 from 40000
  // make 2000. A new start is the offset in its stretch plus what is packed before it: b gets 5500
  // - 5000 = 500, c gets 0 + 1000.
  EXPECT_EQ(source->pi_Size, 2000);
  EXPECT_EQ(GetTrack(source, 0)->si_Length, 2002);
  EXPECT_EQ(a->ple_StartSample, 0);
  EXPECT_EQ(b->ple_StartSample, 500);
  EXPECT_EQ(c->ple_StartSample, 1000);
  EXPECT_EQ(c->ple_EndSample, 2000);
  VPointer* vp = CreateVPointer(GetTrack(source, 0), 0, VP_READ, 2, "TEST", __LINE__, 0);
  EXPECT_EQ(ReadSample(vp), 5000.0f);
  // The read above moved the pointer to 1, so skipping 999 lands on 1000, where c's stretch
  // begins.
  SkipSamples(vp, 999);
  EXPECT_EQ(ReadSample(vp), 10000.0f);  // 40000 % 30000
  FreeVPointer(vp, "TEST", __LINE__);
}

}  // namespace
