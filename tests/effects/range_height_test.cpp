/*
 * Checks that a level in decibels becomes a vertical selection symmetric about zero, held to full
 * scale, while the left edge stays put.
 */
#include "effects/range_height.h"

#include <gtest/gtest.h>

#include "edit/services/effects.h"
#include "model/project/projekt.h"
#include "tests/model/projekt_fixture.h"

namespace {

using RangeHeightTest = ProjektTest;

TEST_F(RangeHeightTest, TheSelectionShowsTheTruncatedLevelAndIsThePreviousOne) {
  InstallEffects();
  ProjektInfo* p = MakePhysical("H.RAP", 1, 1000);
  ASSERT_NE(p, nullptr);
  p->pi_RangeInfo.ri_Left = 10;
  p->pi_RangeInfo.ri_Right = 20;
  p->pi_RangeInfo.ri_Upper = 32767;
  p->pi_RangeInfo.ri_Lower = -32768;
  struct Row {
    int dB;
    int32_t bound;
  };
  // -60 dB of 32767 is 32.767, so truncation gives 32 where rounding would give 33; +6 dB would
  // pass full scale and stays at 32767.
  for (const Row& r : {Row{-6, 16422}, Row{0, 32767}, Row{-60, 32}, Row{6, 32767}}) {
    SCOPED_TRACE(r.dB);
    SetRangeHeightFromDB(p, r.dB);
    EXPECT_EQ(p->pi_RangeInfo.ri_Upper, r.bound);
    EXPECT_EQ(p->pi_RangeInfo.ri_Lower, -r.bound);
    EXPECT_EQ(p->pi_RangeInfo.ri_Left, 10);
    EXPECT_EQ(p->pi_PrevRangeInfo.ri_Upper, r.bound);
  }
}

}  // namespace
