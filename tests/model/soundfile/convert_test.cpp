/*
 * Sample data is converted between bit widths, track layouts and whole projects, and each result
 * is compared value by value with numbers worked out in the test. The usual path is to build a
 * project in memory, fill its tracks with a ramp, convert, and read the tracks back, often also
 * checking that the stored overview levels match freshly computed ones. Dialog answers are queued
 * on the scripted ui before the call that asks for them. The last tests cover cancelling a save
 * and the question asked when a drive has too little room.
 */
#include "model/soundfile/convert.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "model/soundfile/formatchoice.h"
#include "model/store/overview.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/reserved_projekts.h"
#include "model/project/vipinsert.h"
#include "model/project/viptypes.h"
#include "tests/model/soundproject_tools.h"

namespace {

using namespace soundfile_test;

class Convert : public ProjektTest {
 protected:
  ProjektInfo* Make(const std::string& name, int tracks, int bits, int32_t length,
                    uint32_t mode = MEM_RAM) {
    return ProjektBuilder(name).Tracks(tracks).Bits(bits).Storage(mode).Length(length)
        .Folder(TempDir()).Make();
  }
};

// Values in and out of a track in memory form (8, 16 bits or float).
void SetValues(SampleInfo* t, const std::vector<float>& values) {
  // The pointer writes one value after another from sample 0 and is released before the overview
  // is recomputed, so that the levels are built from the new values. Stereo tracks take their
  // values interleaved, left before right.
  VPointer* vp = CreateVPointer(t, 0, VP_WRITE, t->si_BytesPerSample, "TEST", __LINE__, 0);
  for (float v : values) WriteSample(vp, v);
  FreeVPointer(vp, "TEST", __LINE__);
  UpdateTrackGraphicData(t, 0, t->si_Length, 0);
}
std::vector<float> Values(SampleInfo* t) {
  std::vector<float> out;
  VPointer* vp = CreateVPointer(t, 0, VP_READ, t->si_BytesPerSample, "TEST", __LINE__, 0);
  // The length counts single values, not frames, so a stereo track of 20000 frames yields 40000
  // entries.
  for (int32_t i = 0; i < t->si_Length; ++i) out.push_back(ReadSample(vp));
  FreeVPointer(vp, "TEST", __LINE__);
  return out;
}
// Level 1 as the track holds it equals level 1 computed afresh.
void ExpectFreshOverview(SampleInfo* t) {
  ASSERT_NE(t->si_Overview, nullptr);
  // Both held levels must be copied out first, because the update below writes into the same
  // overview tracks.
  auto held = Values(t->si_Overview);
  auto held2 = Values(t->si_Overview->si_Overview);
  UpdateTrackGraphicData(t, 0, t->si_Length, 0);
  EXPECT_EQ(held, Values(t->si_Overview));
  EXPECT_EQ(held2, Values(t->si_Overview->si_Overview));
}
// Runs evenly from low to high and hits both ends exactly. The product is taken in 64 bits, since
// 65535 × 69999 is beyond 32 bits, and the divisor is at least 1 so that a single value works.
// Ramp(100, 256, 25600) steps by 256, so entry k is 256 × (k + 1).
std::vector<float> Ramp(int32_t n, int32_t low, int32_t high) {
  std::vector<float> v(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    v[i] = static_cast<float>(low + static_cast<int64_t>(high - low) * i / std::max(n - 1, 1));
  return v;
}

TEST_F(Convert, SixteenToTwelveInPlaceWithAnUndoCopy) {
  TheSettings.UndoFlags = UNDO_RAM;
  ProjektInfo* p = Make("P.RAP", 1, 16, 70000);
  SampleInfo* t = GetTrack(p, 0);
  auto in = Ramp(70000, -32768, 32767);
  SetValues(t, in);
  ui->AnswerChoice(std::vector<int>{11});  // "12"
  ChangeBitResolution(p);
  ProjektInfo* undo = GetUndoBackup();
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(Values(GetTrack(undo, 0)), in);  // taken before the change
  EXPECT_EQ(TheSampleBase->sb_UndoOwner, p);
  auto out = Values(t);
  EXPECT_EQ(out.front(), -2048);
  EXPECT_EQ(out.back(), 2047);
  // Four bits fewer means a division by 16 that rounds down, not towards zero: -1 becomes -1 and
  // not 0, and 32767 / 16 = 2047.94 becomes 2047.
  for (size_t i = 0; i < in.size(); ++i)
    ASSERT_EQ(out[i], std::floor(in[i] / 16)) << i;
  EXPECT_EQ(t->si_Bits, 12);
  EXPECT_EQ(t->si_Min, -2048);
  EXPECT_EQ(t->si_Max, 2047);
  // Twelve bits still take two bytes a sample, which is why this change can be made in the same
  // track while the width changes in the next test make a new project.
  EXPECT_EQ(t->si_BytesPerSample, 2);
  ExpectFreshOverview(t);

  // The same bit count again: an undo copy, nothing converted.
  ui->AnswerChoice(std::vector<int>{11});
  // The first undo copy is closed before the second change, so that finding one afterwards proves
  // a new copy was taken.
  CloseProjektWindow(undo);
  ChangeBitResolution(p);
  EXPECT_NE(GetUndoBackup(), nullptr);
  EXPECT_EQ(Values(t), out);
}

TEST_F(Convert, WidthChangesMakeANewProjectAndRoundTrip) {
  ProjektInfo* p = Make("SRC.RAP", 2, 8, 40000);
  auto in = Ramp(40000, -128, 127);
  SetValues(GetTrack(p, 0), in);
  SetValues(GetTrack(p, 1), Ramp(40000, 127, -128));
  AddRange(p, 10, 20, "r");
  AddCursor(p, 30, "c");
  p->pi_Changes = 5;

  // MakeConvFormat takes the target bits first and the source bits second, so this goes from 8 to
  // 16.
  ProjektInfo* wide = ConvertProjektBits(p, MakeConvFormat(16, 8));
  ASSERT_NE(wide, nullptr);
  ASSERT_NE(wide, p);
  EXPECT_EQ(wide->pi_Name, "Convert");
  // The new project carries the source's change count plus one, 5 + 1, while the source is left
  // counted as unchanged.
  EXPECT_EQ(wide->pi_Changes, 6);
  EXPECT_EQ(p->pi_Changes, 0);
  EXPECT_EQ(Values(GetTrack(p, 0)), in);  // the source stays as it was
  auto w = Values(GetTrack(wide, 0));
  EXPECT_EQ(w.front(), -32768);
  // Each 8-bit value is multiplied by 256: 127 becomes 32512, not 32767, and -128 becomes -32768.
  // Because nothing is stretched to full scale, the way back is exact.
  EXPECT_EQ(w.back(), 32512);
  EXPECT_EQ(GetTrack(wide, 0)->si_BytesPerSample, 2);
  EXPECT_EQ(wide->pi_Ranges.count, 1);
  EXPECT_EQ(wide->pi_Cursors.count, 1);
  // The levels of a range are scaled along with the samples, here from 100 by the same factor of
  // 256.
  EXPECT_EQ(FirstEntry<PlayListEntry>(&wide->pi_Ranges.list)->ple_LevelHigh, 100 * 256);
  ExpectFreshOverview(GetTrack(wide, 0));
  ExpectFreshOverview(GetTrack(wide, 1));

  // Back to 8 bits is exact; on to float and back to 16 is exact too.
  ProjektInfo* narrow = ConvertProjektBits(wide, MakeConvFormat(8, 16));
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(Values(GetTrack(narrow, 0)), in);
  ProjektInfo* floats = SetBitResolution(wide, 1);
  ASSERT_NE(floats, nullptr);
  EXPECT_EQ(GetTrack(floats, 0)->si_BytesPerSample, 4);
  // Float samples are kept on a 24-bit scale, not between -1 and 1, so a 16-bit value grows by 256
  // on the way.
  EXPECT_EQ(Values(GetTrack(floats, 0)).back(), 32512.0f * 256);
  ProjektInfo* again = SetBitResolution(floats, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Values(GetTrack(again, 0)), w);
  EXPECT_EQ(SetBitResolution(again, 0), nullptr);  // already 16 bits
}

TEST_F(Convert, FloatOutOfRangeIsHeldInTheTarget) {
  ProjektInfo* p = Make("F.RAP", 1, 24, 4);
  // Going from the 24-bit scale to 16 bits divides by 256. The first two values land far outside
  // and are held at the limits, -1.5 / 256 rounds down to -1, and 255.9 / 256 stays just under 1
  // and gives 0.
  SetValues(GetTrack(p, 0), {1e9f, -1e9f, -1.5f, 255.9f});
  ProjektInfo* q = ConvertProjektBits(p, MakeConvFormat(16, 24));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(Values(GetTrack(q, 0)), (std::vector<float>{32767, -32768, -1, 0}));
}

TEST_F(Convert, SpanConversionStaysInsideBothTracks) {
  ProjektInfo* p = Make("A.RAP", 1, 16, 100);
  ProjektInfo* q = Make("B.RAP", 1, 8, 50);
  SetValues(GetTrack(p, 0), Ramp(100, 256, 256 * 100));
  SetValues(GetTrack(q, 0), std::vector<float>(50, 7));
  // A thousand samples are asked for, but the source has only 40 from position 60 on and the
  // target only 40 from position 10 on, so 40 are converted. Source sample 60 is 15616 and becomes
  // 61, while sample 99 is 25600 and becomes 100.
  ConvertSampleFormat(GetTrack(p, 0), GetTrack(q, 0), 60, 10, 1000, MakeConvFormat(8, 16), 0, 1);
  auto v = Values(GetTrack(q, 0));
  // The sample just before the target position keeps its old value.
  EXPECT_EQ(v[9], 7);
  EXPECT_EQ(v[10], std::floor(Ramp(100, 256, 25600)[60] / 256));
  EXPECT_EQ(v[49], std::floor(Ramp(100, 256, 25600)[99] / 256));
  EXPECT_EQ(q->pi_Size, 50);
}

TEST_F(Convert, LevelsScaleWithTheBits) {
  ProjektInfo* p = Make("L.RAP", 1, 16, 10);
  p->pi_RangeInfo.ri_Upper = 30000;
  p->pi_RangeInfo.ri_Lower = -30001;
  GetTrack(p, 0)->si_Sections[0].vs_MaxValue = 32767.0f;
  GetTrack(p, 0)->si_Sections[0].vs_MinValue = -32768.0f;
  AddRange(p, 1, 2, "r");
  ScaleLevelsForBits(p, MakeConvFormat(12, 16));
  EXPECT_EQ(p->pi_RangeInfo.ri_Upper, 1875);
  // Whole-number levels round down: -30001 / 16 = -1875.06 gives -1876. The section limits checked
  // next are floats and keep their fraction.
  EXPECT_EQ(p->pi_RangeInfo.ri_Lower, -1876);
  EXPECT_EQ(GetTrack(p, 0)->si_Sections[0].vs_MaxValue, 32767.0f / 16);
  EXPECT_EQ(GetTrack(p, 0)->si_Sections[0].vs_MinValue, -2048.0f);
  // A lower level of -100 divided by 16 is -6.25, which rounds down to -7.
  EXPECT_EQ(FirstEntry<PlayListEntry>(&p->pi_Ranges.list)->ple_LevelLow, -7);
}

TEST_F(Convert, SaveInFormatChangesLayouts) {
  struct Row {
    int from;
    int to;
    int bits;
  };
  const Row rows[] = {
      {LAYOUT_MONO, LAYOUT_LR, 16},   {LAYOUT_MONO, LAYOUT_STEREO, 16}, {LAYOUT_LR, LAYOUT_MONO, 16},
      {LAYOUT_LR, LAYOUT_STEREO, 16}, {LAYOUT_STEREO, LAYOUT_LR, 16},   {LAYOUT_STEREO, LAYOUT_MONO, 16},
      {LAYOUT_LR, LAYOUT_MONO, 8},    {LAYOUT_STEREO, LAYOUT_LR, 8},    {LAYOUT_LR, LAYOUT_LR, 16},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.from) + " -> " + std::to_string(row.to) + ", " +
                 std::to_string(row.bits));
    const int32_t frames = 20000;
    const uint32_t mode = MEM_RAM | (row.from == LAYOUT_STEREO ? MEM_STEREO : 0);
    // An LR project has two tracks of one channel each, whereas a stereo project has a single
    // track with the stereo flag and interleaved values. The 20000 frames are the same in either
    // case.
    ProjektInfo* p = Make("S" + std::to_string(n) + ".RAP", row.from == LAYOUT_LR ? 2 : 1,
                          row.bits, frames, mode);
    ASSERT_NE(p, nullptr);
    const int32_t top = row.bits == 8 ? 127 : 32767;
    std::vector<float> left = Ramp(frames, -top, top), right = Ramp(frames, top, -top - 1);
    // The first pair sums to -1, an odd negative number, which tells a shift from a division: -1
    // >> 1 is -1, but -1 / 2 would be 0.
    left[0] = 100;
    right[0] = -101;
    if (row.from == LAYOUT_LR) {
      SetValues(GetTrack(p, 0), left);
      SetValues(GetTrack(p, 1), right);
    } else if (row.from == LAYOUT_STEREO) {
      std::vector<float> both;
      for (int32_t i = 0; i < frames; ++i) both.insert(both.end(), {left[i], right[i]});
      SetValues(GetTrack(p, 0), both);
    } else {
      SetValues(GetTrack(p, 0), left);
      // With both sides equal, the one mixing formula below also holds for a mono source, as (2 ×
      // x) >> 1 gives x again.
      right = left;
    }
    AddCursor(p, 5, "kept");
    // The second answer picks the target layout and the fourth the source layout.
    ui->AnswerChoice(std::vector<int>{0, row.to, 0, row.from, 0, 0});
    ui->AnswerFile(FileDialogResult{TempDir() + "N" + std::to_string(n++) + ".rap", 1});
    ProjektInfo* q = SaveInFormat(p);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->pi_Size, frames);
    EXPECT_EQ(q->pi_Cursors.count, 1);
    std::vector<float> mixed(frames);
    for (int32_t i = 0; i < frames; ++i)
      mixed[i] = static_cast<float>((static_cast<int32_t>(left[i]) + static_cast<int32_t>(right[i])) >> 1);
    switch (row.to) {
      case LAYOUT_MONO:
        ASSERT_EQ(TrackCount(q), 1);
        EXPECT_EQ(Values(GetTrack(q, 0)), mixed);
        EXPECT_EQ(Values(GetTrack(q, 0))[0], -1);  // (100 - 101) >> 1
        break;
      case LAYOUT_LR:
        ASSERT_EQ(TrackCount(q), 2);
        EXPECT_EQ(Values(GetTrack(q, 0)), left);
        EXPECT_EQ(Values(GetTrack(q, 1)), right);
        ExpectFreshOverview(GetTrack(q, 1));
        break;
      case LAYOUT_STEREO: {
        ASSERT_EQ(TrackCount(q), 1);
        EXPECT_TRUE(GetTrack(q, 0)->si_Flags & MEM_STEREO);
        auto v = Values(GetTrack(q, 0));
        ASSERT_EQ(v.size(), 2u * frames);
        // Steps of 997 frames look at 21 places spread over the track, from frame 0 to frame
        // 19940.
        for (int32_t i = 0; i < frames; i += 997) {
          EXPECT_EQ(v[2 * i], left[i]);
          EXPECT_EQ(v[2 * i + 1], right[i]);
        }
        break;
      }
    }
    ExpectFreshOverview(GetTrack(q, 0));
  }
}

TEST_F(Convert, VipObjectsFollowAProjectSavedInItsOwnLayout) {
  ProjektInfo* p = Make("SRC.RAP", 2, 16, 1000);
  ProjektInfo* other = Make("OTHER.RAP", 1, 16, 1000);
  ProjektInfo* four = CreateNewVIP(2);
  ProjektInfo* two = CreateNewVIP(1);
  ASSERT_TRUE(p && other && four && two);
  // The source is handed over through the sample base's active project, and its selected range 100
  // to 600 becomes the start and end of the inserted objects.
  auto place = [&](ProjektInfo* source, ProjektInfo* vip, int32_t at, int track) {
    TheSampleBase->sb_ActivePhysProjekt = source;
    source->pi_RangeInfo.ri_Left = 100;
    source->pi_RangeInfo.ri_Right = 600;
    ASSERT_NE(InsertProjektObjects(vip, at, track, 0, 0, 0, ""), nullptr);
  };
  place(p, four, 0, 1);  // VIP tracks 1 and 2
  place(other, four, 0, 0);
  place(p, two, 50, 1);  // only p's first track finds a VIP track
  auto object = [](ProjektInfo* vip, int track) {
    return FirstEntry<PlayListEntry>(&GetTrack(vip, track)->si_Objects.list);
  };
  int n = 0;
  // The order matters: answering No leaves the objects on the source, so the second save still
  // finds it in use and asks again. After a Yes they would have moved, and the source would have
  // no users left to ask about.
  for (UiAnswer answer : {UiAnswer::Button2, UiAnswer::Button1}) {  // No, then Yes
    SCOPED_TRACE(answer == UiAnswer::Button1 ? "Yes" : "No");
    ui->shown.clear();
    ui->Answer(answer);
    ui->AnswerChoice(std::vector<int>{0, LAYOUT_LR, 0, LAYOUT_LR, 0, 0});
    ui->AnswerFile(FileDialogResult{TempDir() + "SAVED" + std::to_string(n++) + ".RAP", 1});
    ProjektInfo* q = SaveInFormat(p);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(ui->Ids(), std::vector<int>{61410});
    EXPECT_EQ(ui->CountText("Project 'SRC.RAP' is used by virtual projects!"), 1);
    ProjektInfo* plays = answer == UiAnswer::Button1 ? q : p;
    // Each row names an object's place and the source track it must play. Object positions and
    // sample spans stay as inserted, whichever project ends up being played.
    const struct {
      ProjektInfo* vip;
      int track;
      int sourceTrack;
    } expected[] = {{four, 1, 0}, {four, 2, 1}, {two, 1, 0}};
    for (const auto& e : expected) {
      PlayListEntry* o = object(e.vip, e.track);
      ASSERT_NE(o, nullptr);
      EXPECT_EQ(o->ple_Projekt, plays);
      EXPECT_EQ(o->ple_Sample, GetTrack(plays, e.sourceTrack));
      EXPECT_EQ(o->ple_StartSample, 100);
      EXPECT_EQ(o->ple_EndSample, 600);
    }
    EXPECT_EQ(object(four, 0)->ple_Projekt, other);
    // The first track is played from two virtual projects and the second from one. The project
    // that is not played must end with no users, which for a Yes means the counts moved over from
    // the source.
    EXPECT_EQ(GetTrack(plays, 0)->si_Users, 2);
    EXPECT_EQ(GetTrack(plays, 1)->si_Users, 1);
    EXPECT_EQ(GetTrack(q == plays ? p : q, 0)->si_Users, 0);
  }
}

TEST_F(Convert, SaveInFormatCancels) {
  ProjektInfo* p = Make("C.RAP", 1, 16, 100);
  EXPECT_EQ(SaveInFormat(p), nullptr);  // dialog cancelled
  // The layout is answered but no file name is queued, so the call gets one dialog further than
  // the one before.
  ui->AnswerChoice(std::vector<int>{0, LAYOUT_LR, 0, LAYOUT_MONO, 0, 0});
  EXPECT_EQ(SaveInFormat(p), nullptr);  // name dialog cancelled
  EXPECT_EQ(ui->fileRequests.back().title, "Project save as...");
  // Neither cancelled save may leave a half-made project behind, so only the source remains.
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, 1);
}

TEST_F(Convert, DiskSpaceQuestion) {
  NewProjekt small = ProjektBuilder("").Storage(MEM_HD | MEM_WAVE).Tracks(2).Length(1000)
                         .Folder(TempDir()).Request();
  // Two tracks of 1000 samples at two bytes make 4000, the overview share is 4000 / 128 = 31 in
  // whole numbers, and with the fixed parts the sum is 13623.
  EXPECT_EQ(EstimateProjektBytes(nullptr, &small), 4000 + 4000 / 128 + 9512 + 80);
  EXPECT_EQ(CheckDiskSpace(nullptr, &small), 1);
  EXPECT_TRUE(ui->shown.empty());

  NewProjekt huge = small;
  huge.np_Length = INT32_MAX;
  // 999 tracks of 2147483647 two-byte samples need about 4.3 TB, so the estimate has to be carried
  // in more than 32 bits.
  huge.np_Tracks = 999;
  EXPECT_EQ(CheckDiskSpace(nullptr, &huge), 0);  // Escape: cancel
  ui->Answer(UiAnswer::Button1);
  EXPECT_EQ(CheckDiskSpace(nullptr, &huge), 1);  // "Continue"
  ASSERT_EQ(ui->shown.size(), 2u);
  EXPECT_NE(ui->shown[0].text.find(TempDir()), std::string::npos);
  EXPECT_EQ(ui->shown[0].captions, (std::vector<std::string>{"Continue", "Cancel"}));
}

// The folder a copy goes to may not be made yet (an imported project's):
// the drive is measured at the nearest folder above that exists, so a small
// need asks nothing and a large one names a real figure, never 0.
TEST_F(Convert, DiskSpaceOfAFolderNotMadeYetIsMeasuredAboveIt) {
  const std::string folder = TempDir() + "not/made/yet/";
  ASSERT_FALSE(std::filesystem::exists(folder));
  EXPECT_EQ(CheckFolderSpace(folder, 4096), 1);
  EXPECT_TRUE(ui->shown.empty());
  EXPECT_EQ(CheckFolderSpace(folder, int64_t{1} << 60), 0);
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(ui->shown[0].text.find("is\n0 Bytes"), std::string::npos) << ui->shown[0].text;
  // Measuring must not create the folder as a side effect.
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
