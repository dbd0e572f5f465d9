// Take numbers, colours and the objects a take cuts in a VIP.
#include "tests/engine/record/record_fixture.h"

#include <cstring>

namespace {

TEST_F(RecordTest, TakeNumbersFollowTheHighestTakeNameInAnyCase) {
  PlayListEntry e{};
  std::strcpy(e.ple_Name, "tAkE7");
  EXPECT_EQ(TakeNumberOfEntry(&e), 7);
  std::strcpy(e.ple_Name, "Take");
  EXPECT_EQ(TakeNumberOfEntry(&e), 0);
  std::strcpy(e.ple_Name, "Takeover");
  EXPECT_EQ(TakeNumberOfEntry(&e), 0);
  std::strcpy(e.ple_Name, "Tak");
  EXPECT_EQ(TakeNumberOfEntry(&e), 0);
}

TEST_F(RecordTest, TakeColoursComeFromThePaletteRowsAndWrapPerTrack) {
  EXPECT_EQ(GetPaletteColor(0, 0), 0x0000FFu);
  EXPECT_EQ(GetPaletteColor(1, 1), 0xEF0808u);
  EXPECT_EQ(GetPaletteColor(2, 15), 0x267826u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(NextTakeColourColumn(3), i);
  EXPECT_EQ(NextTakeColourColumn(3), 0);
  // Tracks 16 and up share the counters of track mod 16, never beyond them.
  EXPECT_EQ(NextTakeColourColumn(19), 1);
  EXPECT_EQ(NextTakeColourColumn(20), 0);
}

}  // namespace
