// The clip commands on real sample data: physical projects of 8 and 16 bits,
// mono and stereo, in RAM and on disk, give what sox gives for the same
// edit of the same wave data; HD undo copies give the files back; a read
// failure of one track leaves the project whole and says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit/clip.h"
#include "model/base/samplebase.h"
#include "model/project/reserved_projekts.h"
#include "model/project/undo.h"
#include "model/projfile/openprojekt.h"
#include "model/store/pagecache.h"
#include "model/store/vpointer.h"
#include "platform/file/file.h"
#include "tests/edit/edit_fixture.h"
#include "tests/model/soundfile_tools.h"

namespace {

using namespace soundfile_test;
using Values = std::vector<int32_t>;

// Writes v from the first sample on through one write pointer. Nothing checks the track's length,
// so v must not hold more values than the track; a stereo track takes left and right in turn, two
// values a frame.
void Fill(SampleInfo* t, const Values& v) {
  VPointer* vp = CreateVPointer(t, 0, VP_WRITE, t->si_BytesPerSample, "TEST", __LINE__, 0);
  for (int32_t x : v) WriteSample(vp, static_cast<float>(x));
  FreeVPointer(vp, "TEST", __LINE__);
}

// Gives the track's si_Length values in order. For a stereo track that length counts the values of
// both channels, so a project of 1600 frames gives 3200 values, the same layout SoxSamples
// returns.
Values Read(SampleInfo* t) {
  Values out;
  VPointer* vp = CreateVPointer(t, 0, VP_READ, t->si_BytesPerSample, "TEST", __LINE__, 0);
  for (int32_t i = 0; i < t->si_Length; ++i) out.push_back(static_cast<int32_t>(ReadSample(vp)));
  FreeVPointer(vp, "TEST", __LINE__);
  return out;
}

class ClipFilesTest : public EditTest {
 protected:
  // A skip in SetUp keeps the test body from running. Classes derived from this one inherit the
  // condition.
  void SetUp() override {
    EditTest::SetUp();
    if (!HaveTool("sox")) GTEST_SKIP() << "sox is not installed";
  }
  // -D turns off the dither sox may add when it writes 8 or 16 bits. With that random noise the
  // comparisons value by value below could not hold.
  std::string Sox(const std::string& args) const { return "sox -D " + args; }
  std::string In(const std::string& name) const { return dir / name; }

  soundfile_test::TempDir dir;
};

TEST_F(ClipFilesTest, PhysicalEditsEqualSoxOnTheSameWaveData) {
  // At 8000 Hz, 0.25 s of synth gives 2000 frames and 0.05 s gives 400. The range from A to B is
  // 400 frames long too, which the pad of 400 samples in the workspace row relies on.
  constexpr int32_t kFrames = 2000, kClip = 400, A = 500, B = 900;
  for (int bits : {8, 16})
    for (int channels : {1, 2})
      for (bool hd : {false, true}) {
        const std::string form = std::to_string(bits) + " bits, " + std::to_string(channels) + " channels, " +
                                 (hd ? "HD" : "RAM");
        SCOPED_TRACE(form);
        const std::string fmt = " -r 8000 -b " + std::to_string(bits) + " -c " + std::to_string(channels) + " ";
        // In stereo the two sines land on different channels, so an edit that swaps the channels
        // or slips by a single value shows up in the comparison.
        ASSERT_TRUE(RunTool(Sox("-n" + fmt + In("in.wav") + " synth 0.25 sine 440 sine 660")));
        // A full-scale square: mixing it in clips.
        ASSERT_TRUE(RunTool(Sox("-n" + fmt + In("clip.wav") + " synth 0.05 square 300")));
        const Values data = SoxSamples(In("in.wav"), bits, dir.path().string());
        const Values clipData = SoxSamples(In("clip.wav"), bits, dir.path().string());
        // The sizes are checked before any edit, because the positions in the sox commands and the
        // lengths given to the builder both rest on these constants.
        ASSERT_EQ(data.size(), static_cast<size_t>(kFrames * channels));
        ASSERT_EQ(clipData.size(), static_cast<size_t>(kClip * channels));
        // In sox an "s" counts samples per channel and "=" measures from the start of the file. So
        // p0 holds frames 0 to 499 and p1 frames 500 to 1999, the two sides of the paste position.
        ASSERT_TRUE(RunTool(Sox(In("in.wav") + " " + In("p0.wav") + " trim 0 =500s")));
        ASSERT_TRUE(RunTool(Sox(In("in.wav") + " " + In("p1.wav") + " trim 500s")));
        // 500 frames of silence put the clip at frame 500, as the project mix does with its range
        // start. sox -m runs to the end of the longer input, so the result stays 2000 frames.
        ASSERT_TRUE(RunTool(Sox(In("clip.wav") + " " + In("padded.wav") + " pad 500s")));
        // Each row pairs a sox command with the project edit that must give the same samples.
        // Delete keeps 0 to 500 and 900 to the end, 1600 frames; paste joins p0, clip and p1 into
        // 2400. In the mix row "-v 1" keeps sox from scaling the inputs down, so the sum clips
        // there as it must in the project.
        const struct {
          const char* name;
          std::string sox;
          int32_t left, right;
          bool clip;
          // A plain function pointer: the lambdas capture nothing, so they convert to it and can
          // stand beside the commands that already have this signature.
          int (*run)(ProjektInfo*);
        } edits[] = {
            {"delete", Sox(In("in.wav") + " " + In("out.wav") + " trim 0 =500s =900s"), A, B, false,
             [](ProjektInfo* p) { return DeleteRange(p, 61378); }},
            {"extract", Sox(In("in.wav") + " " + In("out.wav") + " trim 500s =900s"), A, B, false, ExtractRange},
            {"insert workspace", Sox(In("in.wav") + " " + In("out.wav") + " pad 400s@500s"), A, B, false,
             InsertWorkspace},
            {"paste", Sox(In("p0.wav") + " " + In("clip.wav") + " " + In("p1.wav") + " " + In("out.wav")), A, A,
             true, [](ProjektInfo* p) { return PasteClip(p, 1); }},
            {"mix", Sox("-m -v 1 " + In("in.wav") + " -v 1 " + In("padded.wav") + " " + In("out.wav")), A, A, true,
             MixWithClip},
        };
        for (const auto& e : edits) {
          SCOPED_TRACE(e.name);
          ProjektBuilder b(hd ? "P.HDP" : "P.RAP");
          if (hd) b.Hd();
          if (channels == 2) b.Stereo();
          ProjektInfo* p = b.Bits(bits).Length(kFrames).Rate(8000).Folder(dir.path().string() + "/").Make();
          ASSERT_NE(p, nullptr);
          Fill(GetTrack(p, 0), data);
          if (e.clip) {
            // The commands get p alone and find the clip themselves, so it has to exist before
            // e.run. It is modelled on p and so has the same bits and channels as clipData.
            ProjektInfo* clip = NewClipProjekt(p, kClip, 0);
            ASSERT_NE(clip, nullptr);
            Fill(GetTrack(clip, 0), clipData);
          }
          p->pi_RangeInfo.ri_Left = e.left;
          p->pi_RangeInfo.ri_Right = e.right;
          ASSERT_EQ(e.run(p), 1);
          ASSERT_TRUE(RunTool(e.sox));
          const Values expected = SoxSamples(In("out.wav"), bits, dir.path().string());
          EXPECT_EQ(Read(GetTrack(p, 0)), expected);
          // pi_Size counts frames while the sox values count both channels, hence the factor: 1600
          // frames in stereo are 3200 values.
          EXPECT_EQ(int64_t{p->pi_Size} * channels, static_cast<int64_t>(expected.size()));
          DeleteAllProjekts();
          // The fixture's source was deleted with the other projects, so the pointer must not stay
          // behind.
          source = nullptr;
        }
      }
}

// The project works on the wave file itself. Of 3000 frames, 1200 are deleted, so after the close
// the header must say 1800 frames and the data must equal the sox trim.
TEST_F(ClipFilesTest, AWaveFileEditedInPlaceIsWholeWhenClosed) {
  if (!HaveTool("sndfile-info")) GTEST_SKIP() << "sndfile-info is not installed";
  ASSERT_TRUE(RunTool(Sox("-n -r 8000 -b 16 -c 2 " + In("w.wav") + " synth 0.375 sine 440 sine 500")));
  ASSERT_TRUE(RunTool(Sox(In("w.wav") + " " + In("expected.wav") + " trim 0 =700s =1900s")));
  ProjektInfo* p = OpenPhysProjektFile(In("w.wav"), 1, OPEN_SAMPLEFILE, 1);
  ASSERT_NE(p, nullptr);
  // Makes sure the track really lives in the wave file; otherwise the checks of w.wav below would
  // say nothing about editing in place.
  ASSERT_TRUE(GetTrack(p, 0)->si_Flags & MEM_WAVE);
  p->pi_RangeInfo.ri_Left = 700;
  p->pi_RangeInfo.ri_Right = 1900;
  ASSERT_EQ(DeleteRange(p, 61378), 1);
  CloseProjektWindow(p);
  const std::string info = Capture("sndfile-info '" + In("w.wav") + "'");
  EXPECT_NE(info.find("Frames      : 1800"), std::string::npos) << info;
  EXPECT_EQ(SoxSamples(In("w.wav"), 16, dir.path().string()),
            SoxSamples(In("expected.wav"), 16, dir.path().string()));
}

class HdUndoTest : public ClipFilesTest {
 protected:
  // Makes a project of two tracks and appends each track's path and file bytes to paths and
  // originals. A test that calls it again must clear both vectors first.
  ProjektInfo* MakeHd(int32_t frames) {
    ProjektInfo* p = ProjektBuilder("H.HDP").Hd().Tracks(2).Length(frames).Folder(dir.path().string() + "/").Make();
    if (!p) return nullptr;
    for (int k = 0; k < 2; ++k) {
      Values v(static_cast<size_t>(frames));
      // Values run from -15000 to 14999 and fit 16 bits. The steps of 3 and 4 make the tracks
      // differ, so a mix-up of their files is noticed.
      for (int32_t i = 0; i < frames; ++i) v[static_cast<size_t>(i)] = (i * (k + 3)) % 30000 - 15000;
      Fill(GetTrack(p, k), v);
    }
    // Written and out of the cache, so every read below goes to the files.
    WriteAllPagesForPI(p);
    for (int k = 0; k < 2; ++k) FreeAllPagesForSI(GetTrack(p, k));
    for (int k = 0; k < 2; ++k) {
      paths.push_back(GetTrack(p, k)->si_Extension->se_Path);
      // The bytes come straight from disk, which is why the pages have to be written first:
      // samples still in the cache would be missing from the reference.
      originals.push_back(ReadAll(paths.back()));
    }
    return p;
  }
  // After Undo the project under the original name holds the backup's data.
  void ExpectOriginalFiles() {
    // Looked up by name, since after an undo the project may be another object than the pointer
    // the test edited.
    ProjektInfo* now = FindProjekt("H.HDP", 1);
    ASSERT_NE(now, nullptr);
    // Pages changed in memory must reach the files before their bytes are compared.
    WriteAllPagesForPI(now);
    for (size_t k = 0; k < paths.size(); ++k) EXPECT_EQ(ReadAll(paths[k]), originals[k]) << paths[k];
  }
  // paths[k] and originals[k] belong to track k.
  std::vector<std::string> paths;
  std::vector<std::vector<uint8_t>> originals;
};

TEST_F(HdUndoTest, UndoAfterCutPasteAndDeleteGivesTheOriginalFiles) {
  TheSettings.UndoFlags = UNDO_VIP | UNDO_HD;
  const struct {
    const char* name;
    int (*run)(ProjektInfo*);
  } edits[] = {
      {"cut", CutRangeToClip},
      {"paste", [](ProjektInfo* p) { return PasteClip(p, 1); }},
      {"delete", [](ProjektInfo* p) { return DeleteRange(p, 61378); }},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.name);
    ProjektInfo* p = MakeHd(70000);
    ASSERT_NE(p, nullptr);
    // The paste row needs a clip. One of 5000 samples is made if no earlier row has left one.
    if (!GetClipProjekt(PROJEKT_PHYSICAL)) {
      p->pi_RangeInfo.ri_Left = 0;
      p->pi_RangeInfo.ri_Right = 5000;
      ASSERT_EQ(CopyRangeToClip(p), 1);
    }
    p->pi_RangeInfo.ri_Left = 1000;
    p->pi_RangeInfo.ri_Right = 40000;
    ASSERT_EQ(e.run(p), 1);
    ASSERT_NE(GetUndoBackup(), nullptr);
    ASSERT_EQ(EditUndo(p), 1);
    ExpectOriginalFiles();
    DeleteAllProjekts();
    source = nullptr;
    paths.clear();
    originals.clear();
  }
}

TEST_F(HdUndoTest, WithoutTheUndoBitNoCopyIsMadeAndTheEditRuns) {
  TheSettings.UndoFlags = UNDO_VIP;
  ProjektInfo* p = MakeHd(50000);
  ASSERT_NE(p, nullptr);
  p->pi_RangeInfo.ri_Left = 100;
  p->pi_RangeInfo.ri_Right = 200;
  EXPECT_EQ(DeleteRange(p, 61378), 1);
  EXPECT_EQ(GetUndoBackup(), nullptr);
  EXPECT_EQ(p->pi_Size, 49900);
}

TEST_F(HdUndoTest, AReadFailureOfOneTrackDuringDeleteKeepsOneLengthAndUndoGivesTheFiles) {
  TheSettings.UndoFlags = UNDO_VIP | UNDO_HD;
  // Two pages are too few to keep the tracks in memory after the undo copy, so the delete has to
  // go back to track 1's file and meets the failure there.
  TheSampleBase->sb_PageLimit = 2;
  constexpr int32_t kFrames = 100000;
  ProjektInfo* p = MakeHd(kFrames);
  ASSERT_NE(p, nullptr);
  // Track 1's file gives exactly what the undo copy reads, then fails.
  FileInstrumentation in;
  in.failPathSuffix = paths[1];
  // 100000 samples of two bytes are 200000 bytes, one full pass over the track.
  in.failReadsAfterBytes = int64_t{kFrames} * 2;
  SetFileInstrumentation(&in);
  p->pi_RangeInfo.ri_Left = 1000;
  p->pi_RangeInfo.ri_Right = 2000;
  const int result = DeleteRange(p, 61378);
  // Detached before the checks and the undo, which need to read the same file, and before the
  // local object goes out of scope.
  SetFileInstrumentation(nullptr);
  // The delete reports failure, yet both tracks and the project have lost the same 1000 samples.
  // Equal lengths are the rule here: a track left at 100000 beside one of 99000 would break the
  // project. The undo then brings the data back.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(GetTrack(p, 0)->si_Length, kFrames - 1000);
  EXPECT_EQ(GetTrack(p, 1)->si_Length, kFrames - 1000);
  EXPECT_EQ(p->pi_Size, kFrames - 1000);
  EXPECT_EQ(ui->CountText("Track 2 of project 'H.HDP' could not be read or written completely"), 1);
  ASSERT_EQ(EditUndo(p), 1);
  ExpectOriginalFiles();
}

// A track that cannot be read whole for the undo copy stops the edit before
// it changes anything: the copy is dropped, the read box names the file, and
// no second box follows (a copy left out would only hide lost data).
TEST_F(HdUndoTest, AnUndoCopyThatCannotBeReadWholeStopsTheEdit) {
  TheSettings.UndoFlags = UNDO_VIP | UNDO_HD;
  TheSampleBase->sb_PageLimit = 2;
  ProjektInfo* p = MakeHd(100000);
  ASSERT_NE(p, nullptr);
  FileInstrumentation in;
  in.failPathSuffix = paths[1];
  // 40000 bytes are 20000 of the track's 100000 samples, so the failure comes in the middle of the
  // copy.
  in.failReadsAfterBytes = 40000;
  SetFileInstrumentation(&in);
  p->pi_RangeInfo.ri_Left = 1000;
  p->pi_RangeInfo.ri_Right = 2000;
  // Earlier messages are dropped so that the count below covers this delete alone.
  ui->shown.clear();
  EXPECT_EQ(DeleteRange(p, 61378), 0);
  SetFileInstrumentation(nullptr);
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_NE(ui->shown[0].text.find(paths[1] + "\ncould not be read"), std::string::npos) << ui->shown[0].text;
  EXPECT_EQ(p->pi_Size, 100000);
  EXPECT_EQ(GetUndoBackup(), nullptr);
  // Brings any change that is still in the cache to disk, where the comparison would find it.
  WriteAllPagesForPI(p);
  for (size_t k = 0; k < paths.size(); ++k) EXPECT_EQ(ReadAll(paths[k]), originals[k]) << paths[k];
}

}  // namespace

namespace {

// With 100 samples of room, a clip of 101 is refused with a message and the length stays; a clip
// of 100 fits exactly. The clips are not filled, as only lengths are checked. 8 bits keep the
// track at one byte a sample.
TEST_F(ClipFilesTest, AProjectGrowsToExactlyTwoToTheThirtySamplesAndNoFurther) {
  constexpr int32_t kLimit = 1 << 30;
  ProjektInfo* p = ProjektBuilder("BIG.HDP").Hd().Bits(8).Length(kLimit - 100).Folder(dir.path().string() + "/").Make();
  ASSERT_NE(p, nullptr);
  ProjektInfo* clip = NewClipProjekt(p, 101, 0);
  ASSERT_NE(clip, nullptr);
  // An empty range at the very end makes the paste append, so no existing data has to move.
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = p->pi_Size;
  EXPECT_EQ(PasteClip(p, 1), 0);
  EXPECT_EQ(ui->Ids().back(), 183);
  EXPECT_EQ(p->pi_Size, kLimit - 100);
  // The newer clip takes the place of the one of 101 samples for the next paste.
  clip = NewClipProjekt(p, 100, 0);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(PasteClip(p, 1), 1);
  EXPECT_EQ(p->pi_Size, kLimit);
  EXPECT_EQ(GetTrack(p, 0)->si_Length, kLimit);
}

}  // namespace
