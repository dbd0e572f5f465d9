/*
 * Tests the sealed form of a table of contents: UTF-16LE text XORed with a key stream, followed by
 * the MD5 digest of the plain bytes in reverse order. Seal and Open take a text through CTOCStream
 * and memory buffers. ReferenceKeys computes the key stream independently, so the sealed bytes are
 * checked against more than the class's own reader.
 */
#include "cd/toc_stream.h"

#include <gtest/gtest.h>

#include <md5.h>

#include "tests/support/core_fixture.h"

namespace {

class TocStream : public CoreTest {};

// The key stream written out plainly: a 16-bit register, seven steps per
// byte, each shifting in bit 13 XOR bit 14 over the low 14 bits.
std::vector<uint8_t> ReferenceKeys(uint8_t seed, size_t n) {
  std::vector<uint8_t> keys;
  unsigned reg = seed;
  for (size_t i = 0; i < n; ++i) {
    for (int s = 0; s < 7; ++s) {
      unsigned b13 = (reg >> 13) & 1, b14 = (reg >> 14) & 1;
      reg = ((reg % 16384) * 2) + (b13 != b14 ? 1 : 0);
    }
    keys.push_back(static_cast<uint8_t>(reg % 256));
  }
  return keys;
}

std::vector<uint8_t> Seal(std::string_view text, bool* closed = nullptr) {
  MemoryTocSink sink;
  CTOCStream s(sink);
  s.Write(text);
  const bool ok = s.Close();
  if (closed) *closed = ok;
  return sink.bytes;
}

std::string Open(const std::vector<uint8_t>& bytes) {
  MemoryTocSource src(bytes);
  CTOCStream s(src);
  // A text of n ASCII characters seals to 2n + 16 bytes, so this buffer takes it in a single Read.
  std::string out(bytes.size() + 8, '\0');
  out.resize(s.Read(out.data(), out.size()));
  return out;
}

TEST_F(TocStream, AbcSealsToTwentyTwoBytesWithTheReversedDigest) {
  const auto sealed = Seal("abc");
  ASSERT_EQ(sealed.size(), 22u);
  // md5sum of the bytes 61 00 62 00 63 00.
  const uint8_t md5[16] = {0xce, 0x14, 0x73, 0xcf, 0x80, 0xc6, 0xb3, 0xfd,
                           0xa8, 0xe3, 0xdf, 0xc0, 0x06, 0xad, 0xc3, 0x15};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(sealed[21 - i], md5[i]) << i;
  const uint8_t plain[6] = {'a', 0, 'b', 0, 'c', 0};
  // The digest's first byte is the seed, which a reader finds as the last byte of the file.
  const auto keys = ReferenceKeys(0xce, 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(sealed[i], plain[i] ^ keys[i]) << i;
  EXPECT_EQ(Open(sealed), "abc");
}

TEST_F(TocStream, EveryOneBitFlipReadsEmpty) {
  const auto sealed = Seal("TITLE \"x\"\r\nINDEX AT 00:02:00\r\n");
  // Checked first, because the empty results below would prove nothing if the unchanged bytes did
  // not open either.
  ASSERT_EQ(Open(sealed), "TITLE \"x\"\r\nINDEX AT 00:02:00\r\n");
  // The 30 characters seal to 76 bytes, so 608 flips are tried, in the text as well as in the
  // digest.
  for (size_t byte = 0; byte < sealed.size(); ++byte)
    for (int bit = 0; bit < 8; ++bit) {
      auto changed = sealed;
      changed[byte] ^= static_cast<uint8_t>(1 << bit);
      ASSERT_EQ(Open(changed), "") << byte << "." << bit;
    }
  // Cut, lengthened, too short to hold a digest, or not sealed at all.
  EXPECT_EQ(Open({sealed.begin(), sealed.end() - 1}), "");
  auto longer = sealed;
  longer.push_back(0);
  EXPECT_EQ(Open(longer), "");
  EXPECT_EQ(Open({1, 2, 3}), "");
  EXPECT_EQ(Open({}), "");
}

TEST_F(TocStream, DigestStartingWithZeroSeedsFromItsSecondByte) {
  // Find a text whose digest starts with 0.
  for (int n = 0;; ++n) {
    const std::string text = "t" + std::to_string(n);
    const auto utf16 = Utf8ToUtf16Le(text);
    uint8_t d[16];
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, utf16.data(), utf16.size());
    MD5Final(d, &ctx);
    // About one digest in 256 starts with zero, so the search ends soon.
    if (d[0] != 0) continue;
    const auto sealed = Seal(text);
    const uint8_t seed = d[1] ? d[1] : d[2];
    const auto keys = ReferenceKeys(seed, utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) ASSERT_EQ(sealed[i], utf16[i] ^ keys[i]);
    EXPECT_EQ(Open(sealed), text);
    break;
  }
  // No digest of a text is all zero; the fixed seed is ours.
  const uint8_t zero[16] = {};
  // Zero bytes XORed with the keys are the keys themselves, so the stream can be compared
  // directly.
  std::vector<uint8_t> bytes(4, 0);
  ScrambleTocBytes(bytes, zero);
  EXPECT_EQ(bytes, ReferenceKeys(kTocZeroDigestSeed, 4));
}

TEST_F(TocStream, EmptyTextWritesNothingAndTooLongATextNoFile) {
  bool closed = false;
  // An empty text closes successfully, yet not even a digest reaches the sink.
  EXPECT_TRUE(Seal("", &closed).empty());
  EXPECT_TRUE(closed);
  EXPECT_TRUE(ui->shown.empty());
  const std::string most(kTocMaxText, 'x');
  const auto sealed = Seal(most, &closed);
  EXPECT_TRUE(closed);
  EXPECT_EQ(sealed.size(), kTocMaxText * 2 + 16);
  EXPECT_EQ(Open(sealed), most);
  // One byte more: nothing is written and the writer hears of it.
  MemoryTocSink sink;
  CTOCStream s(sink);
  s.Write(most);
  s.Write("y");
  EXPECT_TRUE(s.Overflowed());
  EXPECT_FALSE(s.Close());
  EXPECT_TRUE(sink.bytes.empty());
  EXPECT_EQ(ui->Ids(), std::vector<int>{8134});
}

TEST_F(TocStream, Utf8TextRoundTripsThroughUtf16) {
  const std::string text = "FILE \"/home/jörg/Grüße 𝄞.wav\"";
  EXPECT_EQ(Open(Seal(text)), text);
  const auto utf16 = Utf8ToUtf16Le("ü𝄞");
  // The second character lies above U+FFFF and takes the surrogate pair D834 DD1E, each half
  // stored low byte first.
  EXPECT_EQ(utf16, (std::vector<uint8_t>{0xFC, 0, 0x34, 0xD8, 0x1E, 0xDD}));
  // Broken sequences become U+FFFD both ways.
  EXPECT_EQ(Utf16LeToUtf8(Utf8ToUtf16Le("a\xC3")), "a\xEF\xBF\xBD");
  const uint8_t lone[] = {0x00, 0xD8, 'b', 0};
  // The literal is split because the hex escape would otherwise take the b as another digit.
  EXPECT_EQ(Utf16LeToUtf8(lone), "\xEF\xBF\xBD" "b");
}

TEST_F(TocStream, ReadsInPiecesUpToTheEnd) {
  const auto sealed = Seal("0123456789");
  MemoryTocSource src(sealed);
  CTOCStream s(src);
  char buf[4];
  std::string got;
  // Ten characters arrive as 4, 4 and 2, and then 0 ends the loop; a further read stays at 0.
  for (size_t n; (n = s.Read(buf, sizeof buf)) > 0;) got.append(buf, n);
  EXPECT_EQ(got, "0123456789");
  EXPECT_EQ(s.Read(buf, 4), 0u);
}

}  // namespace
