#include "mixer/strips.h"

#include <gtest/gtest.h>

#include "model/base/prim.h"
#include "model/services/mixer.h"
#include "tests/mixer/mixer_fixture.h"

namespace {

class BuffersTest : public MixerTest {
 protected:
  // Gives every track an echo line and a dynamics table, and the master a table.
  static void Allocate(ProjektInfo* vip) {
    for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t)) {
      EchoRecord& e = t->si_Mix.mt_Echo;
      e.echo_BufferBytes = 4000;
      e.echo_Buffer = static_cast<int16_t*>(MyAllocGlobalPtr(e.echo_BufferBytes, MEMTYPE_TEMP));
      t->si_Mix.mt_Dynamics.dyn_DistTable = static_cast<int16_t*>(MyAllocGlobalPtr(32768 * 2, MEMTYPE_TEMP));
    }
    vip->pi_MixMaster.mm_Dynamics.dyn_DistTable = static_cast<int16_t*>(MyAllocGlobalPtr(32768 * 2, MEMTYPE_TEMP));
  }
};

TEST_F(BuffersTest, EveryBufferOfTheTracksAndTheMasterGoesOnce) {
  ProjektInfo* vip = Vip();
  const int64_t before = MemoryTotals[MEMTYPE_TEMP];
  Allocate(vip);
  ASSERT_GT(MemoryTotals[MEMTYPE_TEMP], before);
  MixerFreeProjektMix(vip);
  EXPECT_EQ(MemoryTotals[MEMTYPE_TEMP], before);
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t)) {
    EXPECT_EQ(t->si_Mix.mt_Echo.echo_Buffer, nullptr);
    EXPECT_EQ(t->si_Mix.mt_Echo.echo_BufferBytes, 0);
    EXPECT_EQ(t->si_Mix.mt_Dynamics.dyn_DistTable, nullptr);
  }
  EXPECT_EQ(vip->pi_MixMaster.mm_Dynamics.dyn_DistTable, nullptr);
  // Freed records free nothing twice.
  MixerFreeProjektMix(vip);
  MixerFreeTrackMixBuffers(GetTrack(vip, 0));
  EXPECT_EQ(MemoryTotals[MEMTYPE_TEMP], before);
}

TEST_F(BuffersTest, OneTrackGivesUpOnlyItsOwn) {
  ProjektInfo* vip = Vip();
  Allocate(vip);
  MixerFreeTrackMixBuffers(GetTrack(vip, 1));
  EXPECT_EQ(GetTrack(vip, 1)->si_Mix.mt_Echo.echo_Buffer, nullptr);
  EXPECT_EQ(GetTrack(vip, 1)->si_Mix.mt_Dynamics.dyn_DistTable, nullptr);
  EXPECT_NE(GetTrack(vip, 0)->si_Mix.mt_Echo.echo_Buffer, nullptr);
  EXPECT_NE(GetTrack(vip, 2)->si_Mix.mt_Dynamics.dyn_DistTable, nullptr);
  EXPECT_NE(vip->pi_MixMaster.mm_Dynamics.dyn_DistTable, nullptr);
  MixerFreeProjektMix(vip);
}

// The model's calls reach the installed mixer: the buffers go when the mix
// records were read anew (their working state is set up again) and when the
// VIP goes.
TEST_F(BuffersTest, TheModelsCallsFreeThemWhenTheMixIsReadAgainAndWhenTheVipGoes) {
  const int64_t before = MemoryTotals[MEMTYPE_TEMP];
  ProjektInfo* vip = Vip();
  Allocate(vip);
  InitProjektMixEffects(vip);
  EXPECT_EQ(GetTrack(vip, 0)->si_Mix.mt_Echo.echo_Buffer, nullptr);
  EXPECT_EQ(vip->pi_MixMaster.mm_Dynamics.dyn_DistTable, nullptr);
  Allocate(vip);
  DeleteProjekt(vip);
  EXPECT_EQ(MemoryTotals[MEMTYPE_TEMP], before);
}

}  // namespace
