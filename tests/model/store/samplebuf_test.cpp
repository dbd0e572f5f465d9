/*
 * Checks the bulk sample routines against values worked out by hand: peak search, extremes of
 * interleaved stereo, widening of 8-, 12- and 16-bit data to 16 bits, and clearing of a byte
 * range. The last test links samples into project lists by hand and asks UsesHDSamples about them.
 * Samples come from the fixture, which deletes them at teardown, so nodes are taken out of the
 * lists on the stack before those lists go out of scope.
 */
#include "model/store/samplebuf.h"

#include <gtest/gtest.h>

#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "tests/model/store_support.h"

namespace {

using namespace store_test;

using SampleBufTest = StoreTest;

TEST_F(SampleBufTest, PeaksAndExtremes) {
  // The magnitude of -32768 is 32768, one more than int16_t holds, so the peak is clipped to
  // 32767.
  struct Case {
    std::vector<int16_t> in;
    int16_t peak;
  } cases[] = {{{-5, 3}, 5}, {{-32768, 100}, 32767}, {{7}, 7}, {{-9, -2}, 9}, {{0, 0}, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(GetPeak16(c.in.data(), static_cast<int32_t>(c.in.size())), c.peak);

  // The count 4 is in values, not frames. Left is 1 and 3, right is -2 and -4.
  const int16_t stereo[] = {1, -2, 3, -4};
  int16_t maxL, minL, maxR, minR;
  GetMinMaxStereo16(stereo, 4, &maxL, &minL, &maxR, &minR);
  EXPECT_EQ(std::vector<int>({maxL, minL, maxR, minR}), std::vector<int>({3, 1, -2, -4}));
}

TEST_F(SampleBufTest, ExpansionDecimatesRepeatsAndInterpolates) {
  SampleInfo* s16 = Make(1, 16, MEM_RAM);
  SampleInfo* s12 = Make(1, 12, MEM_RAM);
  SampleInfo* s8 = Make(1, 8, MEM_RAM);
  const int16_t src16[] = {0, 100, -32768, 32767, 5};
  const int8_t src8[] = {-128, 1, 127};
  // A step of 2 takes indices 0, 2 and 4 of five samples. With interpolation the last sample has
  // no right neighbour and is repeated. Eight-bit midpoints are taken before widening: -128 + 129
  // / 2 = -64, and -64 * 256 = -16384.
  struct Case {
    SampleInfo* s;
    bool eight;
    int32_t count;
    PlayExpansion e;
    std::vector<int16_t> out;
  } cases[] = {
      {s16, false, 2, {1, 2, true}, {0, 50, 100, 100}},
      {s16, false, 2, {1, 3, false}, {0, 0, 0, 100, 100, 100}},
      {s16, false, 5, {2, 1, false}, {0, -32768, 5}},
      {s16, false, 5, {1, 1, false}, {0, 100, -32768, 32767, 5}},
      // Full-scale neighbours: the difference needs more than 16 bits.
      {s16, false, 4, {1, 2, true}, {0, 50, 100, -16334, -32768, -1, 32767, 32767}},
      {s12, false, 2, {1, 1, false}, {0, 1600}},
      {s8, true, 3, {1, 1, false}, {-32768, 256, 32512}},
      {s8, true, 3, {3, 1, false}, {-32768}},
      {s8, true, 2, {1, 2, true}, {-32768, -16384, 256, 256}},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> out(16, 0x5555);
    const int32_t n = c.eight ? Unpack8To16(c.s, src8, out.data(), c.count, c.e)
                              : Unpack16(c.s, src16, out.data(), c.count, c.e);
    out.resize(static_cast<size_t>(n));
    EXPECT_EQ(out, c.out) << c.s->si_Bits << " step " << c.e.step << " repeat " << c.e.repeat;
  }
  const uint8_t u8[] = {0, 128, 255};
  int16_t out[3];
  Unsigned8To16(s8, u8, out, 3);
  EXPECT_EQ(std::vector<int16_t>(out, out + 3), (std::vector<int16_t>{-32768, 0, 32512}));
}

TEST_F(SampleBufTest, ZeroShortsClearsEveryByte) {
  // The range starts at an odd offset and has an odd size, with one guard byte at each end to show
  // a clear that stops early or runs over.
  std::vector<uint8_t> buf(200003, 0xAB);
  ZeroShorts(buf.data() + 1, 200001);
  EXPECT_EQ(buf[0], 0xAB);
  EXPECT_EQ(buf[200002], 0xAB);
  EXPECT_TRUE(std::all_of(buf.begin() + 1, buf.end() - 1, [](uint8_t b) { return b == 0; }));
}

TEST_F(SampleBufTest, DiskPlaybackFollowsTheStorageOfTracksAndSources) {
  SampleInfo* stereoRam = Make(10, 16, MEM_RAM | MEM_STEREO);
  SampleInfo* plainRam = Make(10, 16, MEM_RAM);
  SampleInfo* hd = Make(10, 16, MEM_HD | MEM_MONO, "hd.S0");
  ProjektInfo phys{};
  InitList(&phys.pi_Tracks);
  phys.pi_Kind = PROJEKT_PHYSICAL;
  EXPECT_EQ(UsesHDSamples(&phys), 0);  // no track
  AddTail(&phys.pi_Tracks.list, hd);
  EXPECT_EQ(UsesHDSamples(&phys), 1);
  RemoveNode(hd);

  ProjektInfo vip{};
  InitList(&vip.pi_Tracks);
  vip.pi_Kind = PROJEKT_VIRTUAL;
  SampleInfo* track = Make(10, 16, MEM_RAM | MEM_STEREO);
  AddTail(&vip.pi_Tracks.list, track);
  auto play = [&](SampleInfo* source) {
    PlayListEntry* o = CreatePlayListEntry("TEST", 1);
    o->ple_Sample = LockSample(source);
    AddTail(&track->si_Objects.list, o);
    track->si_Objects.count++;
  };
  play(stereoRam);
  EXPECT_EQ(UsesHDSamples(&vip), 0);
  // Entries add up in the same track, so the all-stereo answer has to be asked before this one
  // joins.
  play(plainRam);  // storage word exactly MEM_RAM
  EXPECT_EQ(UsesHDSamples(&vip), 1);
  // Emptied so that the HD source alone decides the next answer.
  FreeEntryList(&track->si_Objects);
  play(hd);
  EXPECT_EQ(UsesHDSamples(&vip), 1);
  RemoveNode(track);
}

}  // namespace
