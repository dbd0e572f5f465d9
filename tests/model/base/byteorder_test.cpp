/*
 * Checks the little- and big-endian readers and writers and the four-character code, using bytes
 * with their top bit set, where a sign-extended byte would spoil the higher bits.
 */
#include "model/base/byteorder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ByteOrder, ReadsAndWritesEachOrderWithoutSignExtension) {
  const uint8_t bytes[4] = {0xFF, 0xFE, 0x02, 0x81};
  EXPECT_EQ(GetLE16(bytes), 0xFEFFu);
  EXPECT_EQ(GetLE32(bytes), 0x8102FEFFu);
  EXPECT_EQ(GetBE16(bytes), 0xFFFEu);
  EXPECT_EQ(GetBE32(bytes), 0xFFFE0281u);

  uint8_t out[4] = {};
  PutLE32(out, 0x8102FEFFu);
  EXPECT_EQ(0, std::memcmp(out, bytes, 4));
  PutLE16(out, 0x12345u);  // only the low 16 bits are written
  EXPECT_EQ(out[0], 0x45);
  EXPECT_EQ(out[1], 0x23);
  EXPECT_EQ(out[2], 0x02);

  const uint8_t riff[4] = {'R', 'I', 'F', 'F'};
  // The first letter lands in the top byte: R is 0x52.
  static_assert(FourCC("RIFF") == 0x52494646u);
  EXPECT_EQ(GetFourCC(riff), FourCC("RIFF"));
}

}  // namespace
