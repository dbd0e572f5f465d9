/*
 * Drives VPointer, the cursor that reads and writes a sample block by block, over RAM and HD
 * tracks. A pointer is created at an address, moved by reads, writes, skips or MovePointer, and
 * freed before its sample is deleted. Steps that find no further block are counted as overruns and
 * reported when the pointer is freed, so the tests look for messages after that call. Write
 * pointers also rebuild the overview of a block when they leave it or are freed. The later tests
 * cover conversion of stored values, crossfades and progress display.
 */
#include "model/store/vpointer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/store/overview.h"
#include "model/base/prim.h"
#include "tests/model/store_support.h"

namespace {

using namespace store_test;

using VPointerTest = StoreTest;

// Number of 16-bit samples in one block, used to place addresses on either side of a block border.
constexpr int32_t kShorts = kBlockSize / 2;

TEST_F(VPointerTest, CreationAddressesAtAndPastTheEnd) {
  SampleInfo* s = Make(1000, 16, MEM_RAM | MEM_MONO);
  SampleInfo* empty = Make(0, 16, MEM_RAM | MEM_MONO);
  // The two addresses just past the end, 1000 and 1001 here, are pulled back to the last sample.
  // Anything further, a negative address or an empty sample gives no pointer and one message.
  struct Case {
    SampleInfo* sample;
    int32_t address;
    int32_t expected;  // -1: no pointer
  } cases[] = {
      {s, 0, 0}, {s, 999, 999}, {s, 1000, 999}, {s, 1001, 999},
      {s, 1002, -1}, {s, -1, -1}, {empty, 0, -1},
  };
  for (const Case& c : cases) {
    // Cleared so that the count below covers this case alone.
    ui->shown.clear();
    VPointer* vp = CreateShortPointer(c.sample, c.address, VP_READ, "TEST", 7, 0);
    if (c.expected < 0) {
      EXPECT_EQ(vp, nullptr) << c.address;
      EXPECT_EQ(ui->CountText("AdressError in CreateVPointer " + std::to_string(c.address)), 1);
      continue;
    }
    ASSERT_NE(vp, nullptr) << c.address;
    EXPECT_EQ(PointerAddress(vp), c.expected);
    // The sample keeps count of its open pointers, and freeing has to bring that back to zero.
    EXPECT_EQ(c.sample->si_Pointers.count, 1);
    FreeShortPointer(vp, "TEST", 7);
    EXPECT_EQ(c.sample->si_Pointers.count, 0);
  }
  // A byte pointer fits 8-bit samples only, and s has 16 bits.
  EXPECT_EQ(CreateBytePointer(s, 0, VP_READ, "TEST", 1, 0), nullptr);
  EXPECT_EQ(ui->CountText("Cannot allocate BytePointer for other sample"), 1);
}

TEST_F(VPointerTest, WritingPastTheEndCountsOverrunsAndReportsAbove100) {
  for (uint32_t kind : {MEM_RAM, MEM_HD}) {
    // Five samples beyond a full block, so the end lies inside a short second block and the first
    // block change still succeeds.
    SampleInfo* s = Make(kShorts + 5, 16, kind | MEM_MONO, kind == MEM_HD ? "over.S0" : "");
    for (int extra : {100, 101}) {
      ui->shown.clear();
      VPointer* vp = CreateShortPointer(s, 0, VP_WRITE, "TEST", 1, 0);
      for (int32_t i = 0; i < s->si_Length; ++i) WriteSample(vp, static_cast<float>(i % 1000));
      // Writing the last sample already counts as an overrun, because the step after it finds no
      // block. The pointer then stays on the last sample.
      EXPECT_EQ(vp->vp_Overruns, 1);
      EXPECT_EQ(PointerAddress(vp), s->si_Length - 1);
      // Starts at 1 because filling the track has used up the first overrun. An extra of 100 means
      // 99 more writes and stays silent, 101 is reported.
      for (int i = 1; i < extra; ++i) WriteSample(vp, -5.0f);
      EXPECT_EQ(vp->vp_Overruns, extra);
      EXPECT_EQ(PeekSample(vp), -5.0f);  // each further write replaces the last sample
      FreeShortPointer(vp, "WHERE", 321);
      EXPECT_EQ(ui->CountText("WriteErrors in NextPage"), extra > 100 ? 1 : 0);
      if (extra > 100) {
        // The report names the place that frees the pointer, not the one that created it.
        EXPECT_EQ(ui->CountText("File: WHERE\nLine: 321"), 1);
      }
    }
    VPointer* rd = CreateShortPointer(s, 0, VP_READ, "TEST", 1, 0);
    // The pointer already stands at 0, so each of the 101 steps back fails, the first included.
    for (int i = 0; i < 101; ++i) ReadSampleBack(rd);
    EXPECT_EQ(rd->vp_Overruns, 101);
    EXPECT_EQ(PointerAddress(rd), 0);
    FreeShortPointer(rd, "TEST", 1);
    EXPECT_EQ(ui->CountText("ReadErrors in NextPage"), 1);
  }
}

TEST_F(VPointerTest, ReadingBackCrossesIntoThePreviousBlock) {
  SampleInfo* s = Make(3 * kShorts, 16, MEM_HD | MEM_MONO, "back.S0");
  VPointer* w = CreateShortPointer(s, 0, VP_WRITE, "TEST", 1, 0);
  for (int32_t i = 0; i < s->si_Length; ++i) WriteSample(w, static_cast<float>(i % 30000));
  FreeShortPointer(w, "TEST", 1);
  // Starts on the second sample of the third block, so two of the four reads come from there and
  // two from the end of the second block.
  VPointer* r = CreateShortPointer(s, 2 * kShorts + 1, VP_READ, "TEST", 1, 0);
  std::vector<float> got;
  for (int i = 0; i < 4; ++i) got.push_back(ReadSampleBack(r));
  const auto v = [](int32_t i) { return static_cast<float>(i % 30000); };
  EXPECT_EQ(got, (std::vector<float>{v(2 * kShorts + 1), v(2 * kShorts), v(2 * kShorts - 1),
                                     v(2 * kShorts - 2)}));
  EXPECT_EQ(r->vp_Overruns, 0);
  ASSERT_EQ(MovePointer(r, 17), 1);
  EXPECT_EQ(ReadSample(r), 17.0f);
  // The read before left the pointer at 18, so skipping one block's worth lands on kShorts + 18.
  SkipSamples(r, kShorts);
  EXPECT_EQ(ReadSample(r), static_cast<float>(kShorts + 18));
  // Two different refusals: one past the length fails the range check, while the length itself
  // passes it and then finds no block, as the track fills exactly three.
  EXPECT_EQ(MovePointer(r, s->si_Length + 1), 0);
  EXPECT_EQ(MovePointer(r, s->si_Length), 0);
  EXPECT_EQ(ui->CountText("AdressError in MovePointer"), 1);
  EXPECT_EQ(ui->CountText("No BlockEntry for adress in MovePointer"), 1);
  // Skipping past the end leaves one sample per failed block change.
  ASSERT_EQ(MovePointer(r, s->si_Length - 3), 1);
  // Two of the ten steps reach the last sample, the other eight fail and are counted.
  SkipSamples(r, 10);
  EXPECT_EQ(PointerAddress(r), s->si_Length - 1);
  EXPECT_EQ(r->vp_Overruns, 8);
  FreeShortPointer(r, "TEST", 1);
}

TEST_F(VPointerTest, StoredValuesAreClippedAndTruncated) {
  SampleInfo* s8 = Make(10, 8, MEM_RAM);
  SampleInfo* s16 = Make(10, 16, MEM_RAM);
  SampleInfo* f = Make(10, 24, MEM_RAM);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Values are clipped to the range of the width and cut toward zero, so -3.7 becomes -3 and not
  // -4. NaN ends up as the lowest 16-bit value. Float tracks store the input unchanged.
  struct Case {
    SampleInfo* s;
    float in;
    float stored;
  } cases[] = {
      {s8, 200.0f, 127}, {s8, -128.5f, -128}, {s8, 127.9f, 127}, {s8, -3.7f, -3},
      {s16, 40000.0f, 32767}, {s16, -32768.5f, -32768}, {s16, -1e9f, -32768},
      {s16, nan, -32768}, {s16, 2.9f, 2}, {s16, -2.9f, -2},
      {f, 2.5e6f, 2.5e6f}, {f, -0.25f, -0.25f},
  };
  for (const Case& c : cases) {
    VPointer* vp = CreateSamplePointer(c.s, 3, VP_WRITE, "TEST", 1, 0);
    WriteSample(vp, c.in);
    // The write moved the pointer on, so it has to go back to read what was stored.
    ASSERT_EQ(MovePointer(vp, 3), 1);
    EXPECT_EQ(ReadSample(vp), c.stored) << c.in;
    // The same value written as a run.
    ASSERT_EQ(MovePointer(vp, 5), 1);
    WriteSampleValues(vp, &c.in, 1);
    ASSERT_EQ(MovePointer(vp, 5), 1);
    EXPECT_EQ(ReadSample(vp), c.stored) << c.in << " as a run";
    FreeSamplePointer(vp, "TEST", 1);
  }
}

// Values written as runs across blocks land as one WriteSample each would
// put them, and the pointer ends where those calls leave it.
TEST_F(VPointerTest, RunsOfValuesAcrossBlocksEqualOneValueAtATime) {
  for (const int bits : {8, 16, 24}) {
    SampleInfo* one = Make(3 * kShorts, bits, MEM_RAM);
    SampleInfo* run = Make(3 * kShorts, bits, MEM_RAM);
    // With a start at 7 this fills the track to its last sample, so the run begins inside a block,
    // crosses two borders and also meets the end.
    std::vector<float> values(static_cast<size_t>(one->si_Length - 7));
    for (size_t i = 0; i < values.size(); ++i)
      values[i] = static_cast<float>(static_cast<int>((i * 2654435761u) >> 12) % 90000 - 45000) / 3.0f;
    VPointer* a = CreateSamplePointer(one, 7, VP_WRITE, "TEST", 1, 0);
    for (const float v : values) WriteSample(a, v);
    VPointer* b = CreateSamplePointer(run, 7, VP_WRITE, "TEST", 1, 0);
    WriteSampleValues(b, values.data(), static_cast<int32_t>(values.size()));
    // The pointers belong to different samples, so their offsets within the block are compared
    // rather than raw addresses.
    EXPECT_EQ(b->vp_Cursor - b->vp_BlockStart, a->vp_Cursor - a->vp_BlockStart) << bits;
    FreeSamplePointer(a, "TEST", 1);
    FreeSamplePointer(b, "TEST", 1);
    EXPECT_EQ(ReadAll(run), ReadAll(one)) << bits;
  }
}

// Every sample of a span weighted by integer gains that fall from 1:0 by
// 1/count per sample.
TEST_F(VPointerTest, CrossfadeWeightsFallLinearly) {
  SampleInfo* target = Make(8, 16, MEM_RAM);
  SampleInfo* source = Make(4, 16, MEM_RAM);
  // Low byte first, 0x00 0x40 is 16384. Five such values are followed by three zeros.
  WriteAll(target, {0x00, 0x40, 0x00, 0x40, 0x00, 0x40, 0x00, 0x40, 0x00, 0x40, 0, 0, 0, 0, 0, 0});
  WriteAll(source, std::vector<uint8_t>(8, 0));
  // The target fades out while the source fades in, and the result replaces the target from index
  // 1 on. Index 0 must stay as it was.
  CrossFadeSamples(source, target, 1, 4);
  std::vector<uint8_t> all = ReadAll(target);
  std::vector<int16_t> v(8);
  std::memcpy(v.data(), all.data(), 16);
  // 16384 fading out against silence: 1, 3/4, 2/4, 1/4.
  EXPECT_EQ(v, (std::vector<int16_t>{16384, 16384, 12288, 8192, 4096, 0, 0, 0}));

  SampleInfo* a = Make(4, 8, MEM_RAM);
  SampleInfo* b = Make(4, 8, MEM_RAM);
  SampleInfo* out = Make(4, 8, MEM_RAM);
  // With 100 against -100 the second sample is 100 * 3/4 - 100 * 1/4 = 50 and the third cancels to
  // 0.
  WriteAll(a, std::vector<uint8_t>(4, 100));
  WriteAll(b, std::vector<uint8_t>(4, static_cast<uint8_t>(-100)));
  VPointer* pa = CreateBytePointer(a, 0, VP_READ, "T", 1, 0);
  VPointer* pb = CreateBytePointer(b, 0, VP_READ, "T", 1, 0);
  VPointer* po = CreateBytePointer(out, 0, VP_WRITE, "T", 1, 0);
  CrossFade8(pa, pb, po, 4);
  // A length of zero must write nothing, otherwise the last value of the finished fade would
  // change.
  CrossFade8(pa, pb, po, 0);
  for (VPointer* p : {po, pb, pa}) FreeBytePointer(p, "T", 1);
  std::vector<uint8_t> o = ReadAll(out);
  EXPECT_EQ(std::vector<int>(o.begin(), o.end()),
            (std::vector<int>{100, 50, 0, static_cast<uint8_t>(-50)}));
}

// Float tracks fade by the same weights, unrounded and unclipped, also
// across a block boundary of an HD track.
TEST_F(VPointerTest, FloatCrossfadesKeepFractionsAndValuesBeyondSixteenBits) {
  constexpr int32_t kFloats = kBlockSize / 4;
  auto bytes = [](std::vector<float> v) {
    std::vector<uint8_t> b(v.size() * 4);
    std::memcpy(b.data(), v.data(), b.size());
    return b;
  };
  SampleInfo* target = Make(kFloats + 8, 24, MEM_HD | MEM_MONO, "xf.S0");
  SampleInfo* source = Make(4, 24, MEM_RAM);
  ASSERT_TRUE(target && source);
  // Two samples of the fade lie before the block border and two after it.
  const int32_t at = kFloats - 2;
  WriteAll(target, bytes({1000.5f, 1000.5f, 1000.5f, 1000.5f, 77.0f}), at);
  WriteAll(source, bytes({-2000.25f, 100000.0f, -2000.25f, 3.0f}));
  // The second sample is 1000.5 * 3/4 + 100000 * 1/4 = 25750.375. The results are exact in binary,
  // so they can be compared for equality.
  CrossFadeSamples(source, target, at, 4);
  const std::vector<uint8_t> all = ReadAll(target);
  std::vector<float> v(5);
  std::memcpy(v.data(), &all[static_cast<size_t>(at) * 4], 20);
  // Weights 1:0, 3/4:1/4, 1/2:1/2, 1/4:3/4; the sample after the fade stays.
  EXPECT_EQ(v, (std::vector<float>{1000.5f, 25750.375f, -499.875f, 252.375f, 77.0f}));
}

TEST_F(VPointerTest, WritePointersRebuildTheOverviewOfEveryBlockTheyLeave) {
  for (int bits : {8, 16, 24}) {
    // The 77 missing samples leave the last overview group with 51 values instead of 128.
    SampleInfo* s = Make(3 * kBlockSize / BytesPerSample(bits) - 77, bits, MEM_HD | MEM_MONO,
                         "ov" + std::to_string(bits) + ".S0");
    ASSERT_EQ(CreateTrackOverview(s, Path("ov" + std::to_string(bits) + ".H0"), 0), 1);
    std::vector<uint8_t> data(static_cast<size_t>(s->si_Length) * s->si_BytesPerSample);
    const int bps = s->si_BytesPerSample;
    for (size_t i = 0; i < data.size() / bps; ++i) {
      // Gives -100 to 99. Scaled by 300 that stays within 16 bits, and scaled by 70000 it stays
      // within the 24-bit range used for floats.
      const int v = static_cast<int>((i * 2654435761u) >> 20) % 200 - 100;
      if (bps == 1) data[i] = static_cast<uint8_t>(static_cast<int8_t>(v));
      if (bps == 2) {
        const auto x = static_cast<int16_t>(v * 300);
        std::memcpy(&data[i * 2], &x, 2);
      }
      if (bps == 4) {
        const float x = static_cast<float>(v) * 70000.0f;
        std::memcpy(&data[i * 4], &x, 4);
      }
    }
    VPointer* w = CreateSamplePointer(s, 0, VP_WRITE, "TEST", 1, 0);
    WriteSamples(w, data.data(), s->si_Length);
    // No overview update is called here: leaving each block and freeing the pointer have to do
    // that work.
    FreeSamplePointer(w, "TEST", 1);
    EXPECT_EQ(ReadAll(s->si_Overview), ModelLevel(data, bps, s->si_Max)) << bits;
    // One value per 128 samples: a full 16-bit block gives 128 values.
    EXPECT_EQ(s->si_Overview->si_Length, (s->si_Length + 127) / 128);

    // A pointer moved away rebuilds the block it leaves.
    std::vector<uint8_t> loud(static_cast<size_t>(bps), 0);
    if (bps == 1) loud[0] = 127;
    // Sets the high byte, giving 0x7F00 = 32512. Like 127 and 8e6 for the other widths it exceeds
    // every value in the data, so the peak of its group is sure to change.
    if (bps == 2) loud[1] = 0x7F;
    if (bps == 4) {
      const float x = 8e6f;
      std::memcpy(loud.data(), &x, 4);
    }
    VPointer* m = CreateSamplePointer(s, 300, VP_WRITE, "TEST", 1, 0);
    WriteSamples(m, loud.data(), 1);
    // The pointer stays open during the next comparison, so the move alone must have rebuilt the
    // block that holds sample 300.
    ASSERT_EQ(MovePointer(m, s->si_Length - 1), 1);
    std::copy(loud.begin(), loud.end(), data.begin() + 300 * bps);
    EXPECT_EQ(ReadAll(s->si_Overview), ModelLevel(data, bps, s->si_Max)) << bits;
    FreeSamplePointer(m, "TEST", 1);
  }
}

TEST_F(VPointerTest, ProgressFollowsTheBlocks) {
  SampleInfo* s = Make(3 * kShorts, 16, MEM_RAM);
  VPointer* vp = CreateShortPointer(s, 0, VP_READ, "TEST", 1, 0);
  StartPointerProgress(vp, 0, s->si_Length, 61314);
  EXPECT_TRUE(ProgressActive());
  // Stops short of the end, so progress is still running and has to be ended by freeing the
  // pointer.
  SkipSamples(vp, 2 * kShorts + 1);
  FreeShortPointer(vp, "TEST", 1);
  EXPECT_FALSE(ProgressActive());
}

}  // namespace
