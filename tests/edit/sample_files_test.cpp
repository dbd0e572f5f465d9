// The destructive sample commands on real wave data: RAM and HD projects of
// 8 and 16 bits, mono and stereo, give what sox gives for the same edit;
// halving and doubling a wave project leave a whole wave file of the new
// rate and length; Undo through the command routing gives the files back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit/commands.h"
#include "edit/sample_commands.h"
#include "model/project/reserved_projekts.h"
#include "model/project/undo.h"
#include "model/projfile/openprojekt.h"
#include "model/store/pagecache.h"
#include "model/store/vpointer.h"
#include "tests/edit/edit_fixture.h"
#include "tests/edit/sample_values.h"
#include "tests/model/soundfile_tools.h"

namespace {

using namespace soundfile_test;
using Values = std::vector<int32_t>;

// Runs the sample edits on real data and judges them from outside: by sox doing the same edit, by
// the wave header after closing, or by the bytes of the file after Undo. Values pass through the
// page cache, so a test that looks at a file first has the project closed or its pages written.
// Tests that build several projects delete them after each round and clear the fixture's source
// pointer, so that no round inherits another's state.
void Fill(SampleInfo* t, const Values& v) { sample_values::Fill(t, sample_values::Values(v.begin(), v.end())); }

Values Read(SampleInfo* t, int32_t n) {
  const sample_values::Values got = sample_values::Read(t, 0, n);
  return Values(got.begin(), got.end());
}

class SampleFilesTest : public EditTest {
 protected:
  // Only VIP undo is on by default here; the test that undoes edits of a disk project adds UNDO_HD
  // itself.
  void SetUp() override {
    EditTest::SetUp();
    InstallSampleEdit();
    TheSettings.UndoFlags = UNDO_VIP;
    if (!HaveTool("sox")) GTEST_SKIP() << "sox is not installed";
  }
  // With -D sox adds no dither. Its random noise would make an exact comparison of values fail.
  std::string Sox(const std::string& args) const { return "sox -D " + args; }
  std::string In(const std::string& name) const { return dir / name; }

  soundfile_test::TempDir dir;
};

TEST_F(SampleFilesTest, RevertAmplitudeAndInvertEqualSox) {
  // 40000 frames are the 5 seconds generated at 8000 Hz. A and B cut them into 7001, 22999 and
  // 10000 frames.
  constexpr int32_t kFrames = 40000, A = 7001, B = 30000;
  for (int bits : {8, 16})
    for (int channels : {1, 2})
      for (bool hd : {false, true}) {
        SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(channels) + " channels, " + (hd ? "HD" : "RAM"));
        const std::string fmt = " -r 8000 -b " + std::to_string(bits) + " -c " + std::to_string(channels) + " ";
        // In stereo each channel gets its own tone, so swapped channels would show. The level 0.7
        // makes doubling pass full scale, which means the edit has to clip as sox does, yet it
        // keeps clear of the most negative value, whose inverse would not fit.
        ASSERT_TRUE(RunTool(Sox("-n" + fmt + In("in.wav") + " synth 5 sine 440 sine 650 vol 0.7")));
        const Values data = SoxSamples(In("in.wav"), bits, dir.path().string());
        ASSERT_EQ(data.size(), static_cast<size_t>(kFrames * channels));
        ASSERT_TRUE(RunTool(Sox(In("in.wav") + " " + In("a.wav") + " trim 0 =7001s")));
        // The = sign makes 30000 a position from the start, not a length. Only this middle piece
        // is reversed, so the joined file has at frame 7001 what was at 29999, and frame 30000 is
        // untouched: the right edge of the range is exclusive.
        ASSERT_TRUE(RunTool(Sox(In("in.wav") + " " + In("b.wav") + " trim 7001s =30000s reverse")));
        ASSERT_TRUE(RunTool(Sox(In("in.wav") + " " + In("c.wav") + " trim 30000s")));
        const struct {
          const char* name;
          std::string sox;
          int32_t left, right;
          int (*run)(ProjektInfo*);
        } edits[] = {
            {"revert", Sox(In("in.wav") + " " + In("out.wav") + " reverse"), 0, kFrames, ReverseRange},
            {"revert a span", Sox(In("a.wav") + " " + In("b.wav") + " " + In("c.wav") + " " + In("out.wav")), A, B,
             ReverseRange},
            {"amplitude * 2", Sox(In("in.wav") + " " + In("out.wav") + " vol 2"), 0, kFrames,
             [](ProjektInfo* p) { return ScaleAmplitudeByTwo(p, 1); }},
            {"invert", Sox(In("in.wav") + " " + In("out.wav") + " vol -1"), 0, kFrames,
             [](ProjektInfo* p) { return InvertPhase(p, 3); }},
        };
        for (const auto& e : edits) {
          SCOPED_TRACE(e.name);
          ProjektBuilder b(hd ? "P.HDP" : "P.RAP");
          if (hd) b.Hd();
          if (channels == 2) b.Stereo();
          ProjektInfo* p = b.Bits(bits).Length(kFrames).Rate(8000).Folder(dir.path().string() + "/").Make();
          ASSERT_NE(p, nullptr);
          Fill(GetTrack(p, 0), data);
          p->pi_RangeInfo.ri_Left = e.left;
          p->pi_RangeInfo.ri_Right = e.right;
          ASSERT_EQ(e.run(p), 1);
          ASSERT_TRUE(RunTool(e.sox));
          EXPECT_EQ(Read(GetTrack(p, 0), kFrames * channels), SoxSamples(In("out.wav"), bits, dir.path().string()));
          DeleteAllProjekts();
          source = nullptr;
        }
      }
}

TEST_F(SampleFilesTest, HalvedAndDoubledWaveProjectsLeaveWholeFiles) {
  if (!HaveTool("sndfile-info")) GTEST_SKIP() << "sndfile-info is not installed";
  for (bool halve : {true, false})
    for (int channels : {1, 2}) {
      SCOPED_TRACE(std::string(halve ? "halve" : "double") + (channels == 2 ? " stereo" : " mono"));
      // The wave is made anew in each round, because the edit changes this very file in place.
      ASSERT_TRUE(RunTool(Sox("-n -r 16000 -b 16 -c " + std::to_string(channels) + " " + In("w.wav") +
                              " synth 0.5 sine 440 sine 500")));
      ProjektInfo* p = OpenPhysProjektFile(In("w.wav"), 1, OPEN_SAMPLEFILE, 1);
      ASSERT_NE(p, nullptr);
      ASSERT_TRUE(GetTrack(p, 0)->si_Flags & MEM_WAVE);
      ASSERT_EQ(p->pi_Size, 8000);
      ASSERT_EQ(halve ? HalveSampleData(p) : DoubleSampleData(p), 1);
      // si_Length counts the values of all channels together, so a stereo track of 8000 values has
      // 4000 frames.
      const int32_t frames = GetTrack(p, 0)->si_Length / channels;
      EXPECT_EQ(frames, halve ? 4000 : 16000);  // no values past the project's end
      // The header is read only after closing, so it is the finished file that is judged.
      CloseProjektWindow(p);
      const std::string info = Capture("sndfile-info '" + In("w.wav") + "'");
      EXPECT_NE(info.find("Frames      : " + std::to_string(frames)), std::string::npos) << info;
      EXPECT_NE(info.find("Sample Rate : " + std::string(halve ? "8000" : "32000")), std::string::npos) << info;
      DeleteAllProjekts();
      source = nullptr;
    }
}

TEST_F(SampleFilesTest, UndoThroughTheCommandsGivesTheFilesBack) {
  TheSettings.UndoFlags = UNDO_VIP | UNDO_HD;
  for (int id : {32869, 32868, 32870, 33264, 33265, 32871, 32951, 32952, 33238}) {
    SCOPED_TRACE(id);
    ProjektInfo* p = ProjektBuilder("H.HDP").Hd().Stereo().Length(70000).Folder(dir.path().string() + "/").Make();
    ASSERT_NE(p, nullptr);
    Values v(140000);
    // Values run from -15000 to 14999, so doubling them stays within 16 bits.
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int32_t>((i * 7) % 30000) - 15000;
    Fill(GetTrack(p, 0), v);
    // Writing the pages puts the filled values into the file before its bytes are kept as the
    // original; freeing them makes the command start from the disk.
    WriteAllPagesForPI(p);
    FreeAllPagesForSI(GetTrack(p, 0));
    const std::string path = GetTrack(p, 0)->si_Extension->se_Path;
    const std::vector<uint8_t> original = ReadAll(path);
    p->pi_RangeInfo.ri_Left = 1000;
    p->pi_RangeInfo.ri_Right = 60000;
    CommandTable table;
    edit::FillEditCommands(p, table);
    edit::FillSampleCommands(p, table);
    ASSERT_TRUE(RouteCommand({&table}, id));
    ASSERT_NE(GetUndoBackup(), nullptr);
    ASSERT_TRUE(RouteCommand({&table}, 32968));  // Edit > Undo
    // After Undo the project is found by name again, and p is not used any more.
    ProjektInfo* now = FindProjekt("H.HDP", 1);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->pi_Size, 70000);
    // Restored values may still be only in cached pages, so they are written before the file is
    // compared.
    WriteAllPagesForPI(now);
    EXPECT_EQ(ReadAll(path), original);
    DeleteAllProjekts();
    source = nullptr;
  }
}

TEST_F(SampleFilesTest, DoublingRefusesAProjectWhoseDoubleIsTooLong) {
  // A sparse file: its length costs no disk.
  ProjektInfo* p = ProjektBuilder("BIG.HDP").Hd().Length((1 << 29) + 1).Folder(dir.path().string() + "/").Make();
  // Doubling 536870913 would give 1073741826, just past 2 to the power of 30. The refusal must
  // come before any change: size, track length and rate are all checked to be as built.
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(DoubleSampleData(p), 0);
  EXPECT_EQ(ui->Ids(), (std::vector<int>{183}));
  EXPECT_EQ(p->pi_Size, (1 << 29) + 1);
  EXPECT_EQ(GetTrack(p, 0)->si_Length, (1 << 29) + 1);
  EXPECT_EQ(GetProjektRate(p), 44100);
}

}  // namespace
