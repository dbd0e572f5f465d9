#include "model/state/state.h"

#include <gtest/gtest.h>

#include "model/base/pools.h"
#include "model/base/samplebase.h"
#include "model/project/projekt.h"
#include "model/soundfile/formatchoice.h"
#include "model/store/vpointer.h"
#include "tests/support/core_fixture.h"

namespace {

using ModelStateTest = CoreTest;

int g_resets = 0;

// Besides the global record, the memory counts and the settings, a test
// leaves hooks, limits, a progress display and counters behind; ResetAllState
// takes them back, frees the record, and runs every registered reset each
// time it is called.
TEST_F(ModelStateTest, ResetAllStatePutsTheModelBackAsTheProgramStarts) {
  static const bool registered = RegisterStateReset([] { ++g_resets; });
  ASSERT_TRUE(registered);
  const uint32_t firstSerial = NewTrackSerial();
  NewTrackSerial();
  TheSettings.RamBuffer = 77;
  DisplayFont.Height = 30;
  MemoryLimits[MEMTYPE_BUFFER] = 100;
  MaxBEPools = 3;
  MouseSelecting = 1;
  RangeDrawHook = [](ProjektInfo*, int, int, const RangeRect&) {};
  NewProjekt request{};
  GlobalNewProjekt = &request;
  ImportFormatWord = 5;
  ImportDataOffset = 44;
  VIPTypeTable[2].vt_Tracks = 9;
  StartProgress(0, 10, 0);
  ASSERT_TRUE(ProgressActive());
  ASSERT_NE(MemoryTotals[MEMTYPE_BASE], 0);
  g_resets = 0;

  ResetAllState();

  EXPECT_EQ(g_resets, 1);
  EXPECT_EQ(TheSampleBase, nullptr);
  for (int type = 0; type < kMemTypeCount; type++) {
    EXPECT_EQ(MemoryTotals[type], 0) << type;
    EXPECT_EQ(MemoryLimits[type], 0) << type;
  }
  EXPECT_EQ(TheSettings.RamBuffer, Settings{}.RamBuffer);
  EXPECT_EQ(DisplayFont.Height, 0);
  EXPECT_EQ(MaxBEPools, -1);
  EXPECT_EQ(MouseSelecting, 0);
  EXPECT_EQ(RangeDrawHook, nullptr);
  EXPECT_EQ(GlobalNewProjekt, nullptr);
  EXPECT_EQ(ImportFormatWord, 0);
  EXPECT_EQ(ImportDataOffset, 0);
  EXPECT_EQ(VIPTypeTable[2].vt_Tracks, 0);
  EXPECT_FALSE(ProgressActive());
  EXPECT_EQ(NewTrackSerial(), firstSerial) << "track serials start again";
}

}  // namespace
