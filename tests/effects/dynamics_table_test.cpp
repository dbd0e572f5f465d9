/*
 * Checks BuildDynamicsTable against values worked out by hand, for positive, negative and
 * out-of-range amounts. The tests pass their own pointer through one or more builds, and a build
 * with amount 0 or without memory leaves it null. A test that ends with a table hands it to
 * FreeDynamicsTable.
 */
#include "effects/dynamics_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "model/base/prim.h"
#include "tests/support/core_fixture.h"

namespace {

using DynamicsTableTest = CoreTest;

TEST_F(DynamicsTableTest, APositiveAmountIsLinearThenBendsSoftlyUnderFullScale) {
  int16_t* table = nullptr;
  ASSERT_EQ(BuildDynamicsTable(50, -6, &table), 1);
  ASSERT_NE(table, nullptr);
  // e is the slope of the straight part and r the input where the line reaches level: about 3.162,
  // 16423 and 5193, so entry 5194 sits at the knee.
  const double e = std::pow(10.0, 0.5), level = 32768 * std::pow(10.0, -6 * 0.05), r = level / e;
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[1000], static_cast<int16_t>(std::trunc(1000 * static_cast<float>(e))));
  EXPECT_NEAR(table[static_cast<int>(r) + 1], level, 40);  // the knee meets the line
  for (int i = 1; i < 32767; i++) ASSERT_GE(table[i], table[i - 1]) << i;
  EXPECT_LE(table[32766], 32767);
  // A rebuild with 0 frees it.
  ASSERT_EQ(BuildDynamicsTable(0, -6, &table), 1);
  EXPECT_EQ(table, nullptr);
}

TEST_F(DynamicsTableTest, ANegativeAmountPushesLowLevelsDown) {
  int16_t* table = nullptr;
  ASSERT_EQ(BuildDynamicsTable(-100, -20, &table), 1);
  EXPECT_EQ(table[16384], 8192);
  EXPECT_EQ(table[32767], 32766);
  ASSERT_EQ(BuildDynamicsTable(-40, 0, &table), 1);
  // At half scale the squared curve gives 32768 * 0.25 = 8192, so the mix is 9830.4 + 3276.8 =
  // 13107.2, stored as 13107.
  EXPECT_EQ(table[16384], static_cast<int16_t>(std::trunc(0.6 * 16384 + 0.4 * 32768 * 0.25)));
  FreeDynamicsTable(&table);
}

TEST_F(DynamicsTableTest, AmountsAndLevelsOutsideTheDialogsRangesAreHeldToThem) {
  int16_t *held = nullptr, *limit = nullptr;
  ASSERT_EQ(BuildDynamicsTable(INT32_MAX, 40, &held), 1);
  ASSERT_EQ(BuildDynamicsTable(100, 0, &limit), 1);
  EXPECT_EQ(std::memcmp(held, limit, kDistTableBytes), 0);
  ASSERT_EQ(BuildDynamicsTable(INT32_MIN, INT32_MIN, &held), 1);
  ASSERT_EQ(BuildDynamicsTable(-100, -100, &limit), 1);
  EXPECT_EQ(std::memcmp(held, limit, kDistTableBytes), 0);
  FreeDynamicsTable(&held);
  FreeDynamicsTable(&limit);
  // No memory: no table, and it says so.
  MemoryLimits[MEMTYPE_TEMP] = MemoryTotals[MEMTYPE_TEMP] + 10;
  EXPECT_EQ(BuildDynamicsTable(30, -3, &held), 0);
  EXPECT_EQ(held, nullptr);
  MemoryLimits[MEMTYPE_TEMP] = 0;
}

}  // namespace
