/*
 * These tests write wave files from projects, read wave files and their metadata into projects,
 * and compare the results with sox, sndfile-info and the bytes on disk. Small builders put chunks
 * together, and WaveWithTrailer makes a complete file whose metadata stands behind the samples.
 * The tests of files opened in place follow one path: write the file, open it as a project, change
 * the track, close the project and only then read the file again. The export tests let writes or
 * renames fail through a FileInstrumentation and check that the old target survives. Where a tool
 * is missing, the checks that need it are skipped.
 */
#include "model/soundfile/wavchunks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "model/soundfile/bytesource.h"
#include "model/soundfile/openfile.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/session.h"
#include "model/base/pools.h"
#include "model/project/ranges.h"
#include "model/base/settings.h"
#include "platform/file/file.h"
#include "tests/model/soundproject_tools.h"

namespace {

using namespace soundfile_test;

class WavChunks : public ProjektTest {
 protected:
  // A failed ASSERT leaves a test at once, possibly while the instrumentation still points to a
  // local of that test. It is taken away here first, so that the cleanup of the base class runs on
  // plain file calls.
  void TearDown() override {
    SetFileInstrumentation(nullptr);
    ProjektTest::TearDown();
  }
};

// Little builders of wave files for the reading cases.
void Chunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& data) {
  out.insert(out.end(), id, id + 4);
  uint8_t s[4];
  PutLE32(s, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), s, s + 4);
  out.insert(out.end(), data.begin(), data.end());
  // Chunks start on even offsets; the pad byte is not counted in the size field above.
  if (data.size() & 1) out.push_back(0);
}
// Each word is stored low byte first, so two 16-bit fields can share one: 0x00100002 gives the
// field 2 followed by the field 16.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> out;
  for (uint32_t w : words) {
    uint8_t b[4];
    PutLE32(b, w);
    out.insert(out.end(), b, b + 4);
  }
  return out;
}
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end() + 1); }
std::vector<uint8_t> Wave(const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  out.insert(out.end(), body.begin(), body.end());
  // The size can be stated only after the body is in place. It leaves out the first 8 bytes, the
  // id and the size field itself.
  PutLE32(&out[4], static_cast<uint32_t>(out.size() - 8));
  return out;
}
// Gives only the data of a LIST chunk, its type and then the sub-chunks. The caller still passes
// it to Chunk for the id and size.
std::vector<uint8_t> List(const char* type, const std::vector<uint8_t>& subChunks) {
  std::vector<uint8_t> data(type, type + 4);
  data.insert(data.end(), subChunks.begin(), subChunks.end());
  return data;
}
// Six words, 24 bytes, with the position stated twice: as the play order position and as the
// sample offset in the data chunk.
std::vector<uint8_t> CuePoint(uint32_t id, uint32_t position) {
  return Words({id, position, 0x61746164u /* "data" */, 0, 0, position});
}

// Collects the entries in list order. The vector only points at them, so it must not be used once
// the project is closed.
std::vector<PlayListEntry*> Entries(CountedList& list) {
  std::vector<PlayListEntry*> out;
  for (auto* e = FirstEntry<PlayListEntry>(&list.list); e; e = NextEntry(e)) out.push_back(e);
  return out;
}

TEST_F(WavChunks, WrittenFileIsReadBySoxSndfileAndUs) {
  if (!HaveTool("sox") || !HaveTool("sndfile-info")) GTEST_SKIP() << "sox or sndfile-info missing";
  ProjektInfo* p = MakePhysical("SONG.RAP", 1, 30000);
  ASSERT_NE(p, nullptr);
  auto values = FillTrack(GetTrack(p, 0), 441);
  // Added out of order on purpose of the check below: the file and the project read back both list
  // them by position, Intro, Verse, Chorus.
  AddCursor(p, 25000, "Chorus");
  AddCursor(p, 500, "Intro");
  AddCursor(p, 12000, "Verse");
  // The selection is stored in the file as a loop, and comes back from it as the selection.
  p->pi_RangeInfo.ri_Left = 100;
  p->pi_RangeInfo.ri_Right = 200;
  p->pi_InfoTexts[0] = "A title";    // INAM
  p->pi_InfoTexts[1] = "Commented";  // ICMT
  p->pi_InfoTexts[8] = "Someone";    // IART
  p->pi_BarNumerator = 3;
  p->pi_BarDenominator = 8;
  std::string path = TempDir() + "song.wav";
  ASSERT_EQ(WriteWaveFile(path, p), 1);
  EXPECT_TRUE(ui->shown.empty());

  std::string listing = Capture("sndfile-info '" + path + "'");
  // An independent reader has to find the cursors, the selection, the texts and the muma chunk, so
  // an error made alike in our writer and our reader would still show.
  for (const char* line : {"Channels      : 1", "Bit Width     : 16", "Block Align   : 2",
                           "Loop Count   : 1", "Start :   100  End :   200", "Count : 3",
                           "labl : 0 : Intro", "labl : 1 : Verse", "labl : 2 : Chorus",
                           "INAM : A title", "ICMT : Commented", "IART : Someone", "muma : 124"})
    EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
  EXPECT_EQ(SoxSamples(path, 16, TempDir()), values);

  // Read back: the file opened in place as an HD project.
  ProjektInfo* back = OpenPhysProjektFile(path, 1, OPEN_SAMPLEFILE, 1);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->pi_Size, 30000);
  EXPECT_EQ(TrackValues(GetTrack(back, 0)), values);
  auto cursors = Entries(back->pi_Cursors);
  ASSERT_EQ(cursors.size(), 3u);
  EXPECT_STREQ(cursors[0]->ple_Name, "Intro");
  EXPECT_EQ(cursors[0]->ple_StartSample, 500);
  EXPECT_STREQ(cursors[1]->ple_Name, "Verse");
  EXPECT_EQ(cursors[1]->ple_StartSample, 12000);
  EXPECT_STREQ(cursors[2]->ple_Name, "Chorus");
  EXPECT_EQ(cursors[2]->ple_StartSample, 25000);
  EXPECT_EQ(back->pi_RangeInfo.ri_Left, 100);
  EXPECT_EQ(back->pi_RangeInfo.ri_Right, 200);
  EXPECT_EQ(back->pi_InfoTexts[0], "A title");
  EXPECT_EQ(back->pi_InfoTexts[1], "Commented");
  EXPECT_EQ(back->pi_InfoTexts[8], "Someone");
  ASSERT_NE(back->pi_WavMeta, nullptr);
  // The bar of 3/8 set above is kept in the muma data, the numerator at byte 24 and the
  // denominator at byte 28.
  EXPECT_EQ(GetLE32(back->pi_WavMeta->wm_Muma + 24), 3u);
  EXPECT_EQ(GetLE32(back->pi_WavMeta->wm_Muma + 28), 8u);
}

// A wave file as other programs write it: the metadata behind "data".
struct KeptWave {
  int channels;
  int bits;
  int frames;
  int blockAlign;     // as the "fmt " states it (0: the right one)
  bool lastPadMissing;  // the file ends right after an odd-sized chunk
};
// The samples start at byte 44: 12 bytes of RIFF header, 24 of the "fmt " chunk and 8 of the data
// chunk's header. The tests below use this and the field offsets 4, 24, 28, 32 and 40 directly, so
// a chunk put in before the data would break them.
std::vector<uint8_t> WaveWithTrailer(const KeptWave& w) {
  // Bits are rounded up to whole bytes, so 8 bits take 1 and 16 take 2.
  const int bytes = (w.bits + 7) / 8;
  const int align = w.blockAlign ? w.blockAlign : bytes * w.channels;
  std::vector<uint8_t> fmt(16);
  PutLE16(&fmt[0], 1);
  PutLE16(&fmt[2], static_cast<uint32_t>(w.channels));
  PutLE32(&fmt[4], 22050);
  // Computed from the real frame size, even where the row states a false block align.
  PutLE32(&fmt[8], 22050u * static_cast<uint32_t>(bytes * w.channels));
  PutLE16(&fmt[12], static_cast<uint32_t>(align));
  PutLE16(&fmt[14], static_cast<uint32_t>(w.bits));
  std::vector<uint8_t> data(static_cast<size_t>(w.frames * w.channels * bytes));
  // Neighbouring bytes differ, so samples moved by a byte do not compare equal.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
  std::vector<uint8_t> body;
  Chunk(body, "fmt ", fmt);
  Chunk(body, "data", data);
  // The count, then the points 1 at frame 10 and 2 at frame 40. Both lie within the 100 frames
  // that the shortest change below leaves.
  Chunk(body, "cue ", Cat(Words({2}), Cat(CuePoint(1, 10), CuePoint(2, 40))));
  std::vector<uint8_t> adtl;
  Chunk(adtl, "labl", Cat(Words({1}), Text("One")));
  Chunk(adtl, "labl", Cat(Words({2}), Text("Two")));
  // A text for a stretch of 20 frames from cue point 2, thus 40 to 60. It becomes the one range
  // that is counted after reopening.
  Chunk(adtl, "ltxt", Cat(Words({2, 20, 0x206e6772u /* "rgn " */, 0, 0}), Text("Between")));
  Chunk(body, "LIST", List("adtl", adtl));
  // Nine words of header, in which the 1 is the number of loops, then six words for that loop,
  // which runs from 5 to 50. The period 45351 is 1000000000 / 22050, in nanoseconds.
  Chunk(body, "smpl", Words({0, 0, 45351, 60, 0, 0, 0, 1, 0, 7, 0, 5, 50, 0, 0}));
  std::vector<uint8_t> info;
  Chunk(info, "INAM", Text("A title"));
  Chunk(info, "ICMT", Text("Kept"));
  Chunk(body, "LIST", List("INFO", info));
  Chunk(body, "JUNK", {1, 2, 3, 4, 5});  // odd: its pad byte ends the file
  std::vector<uint8_t> out = Wave(body);
  // The RIFF size is lowered along with the file, so the missing pad byte is the only irregular
  // thing about it.
  if (w.lastPadMissing) {
    out.pop_back();
    PutLE32(&out[4], static_cast<uint32_t>(out.size() - 8));
  }
  return out;
}

// Odd data written without their pad byte: the chunks behind them start one
// byte early, and a length change still takes them along.
TEST_F(WavChunks, ChunksBehindOddDataWithoutTheirPadByteFollowALengthChange) {
  // Mono with 8 bits makes 301 bytes of data, an odd number, so Chunk has put a pad byte at 44 +
  // 301 = 345.
  const KeptWave row{1, 8, 301, 0, false};
  std::vector<uint8_t> bytes = WaveWithTrailer(row);
  ASSERT_EQ(bytes[44 + 301], 0) << "the pad byte";
  bytes.erase(bytes.begin() + 44 + 301);
  // One byte less in the file, so the RIFF size has to be stated anew.
  PutLE32(&bytes[4], static_cast<uint32_t>(bytes.size() - 8));
  const std::string path = TempDir() + "nopad.wav";
  WriteAll(path, bytes);
  ProjektInfo* p = OpenProjektByName(path, 1, 1);
  ASSERT_NE(p, nullptr);
  // The track is resized on its own; the length of the project is set separately in the next step.
  ASSERT_EQ(SetSampleSize(GetTrack(p, 0), 600), 1);
  p->pi_Size = 600;
  CloseProjektWindow(p);
  const std::vector<uint8_t> after = ReadAll(path);
  // The old 301 bytes of samples give way to 600. That is an even number, so no pad byte enters
  // the sum.
  EXPECT_EQ(after.size(), bytes.size() - 301 + 600) << "the same chunks behind the data";
  ProjektInfo* back = OpenProjektByName(path, 1, 1);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(GetTrack(back, 0)->si_Length, 600);
  // The cursors and the title stand behind the data, so finding them shows that those chunks can
  // still be reached after the move.
  EXPECT_EQ(back->pi_Cursors.count, 2);
  EXPECT_EQ(back->pi_InfoTexts[0], "A title");
  CloseProjektWindow(back);
}

TEST_F(WavChunks, AFileOpenedInPlaceIsWrittenOnlyWhereItChanged) {
  // Without the tools the comparisons of bytes and our own reader still run.
  const bool tools = HaveTool("sox") && HaveTool("sndfile-info");
  // Mono, stereo, an odd data size with the last pad byte missing, and a false block align of 3
  // where 2 is right.
  const KeptWave rows[] = {{1, 16, 300, 0, false},
                           {2, 16, 300, 0, false},
                           {1, 8, 301, 0, true},
                           {1, 16, 300, 3, false}};  // a block align no reader should trust
  // Back: grown and cut back to the old length, which cut the chunks on disk.
  // Edit: new samples, the same length. Rate: only the rate changed.
  enum Change { None, Edit, Rate, Grow, Shrink, Back };
  int n = 0;
  for (const KeptWave& row : rows) {
    // Four files with six changes each. The running number gives each of the 24 cases a path of
    // its own.
    for (Change change : {None, Edit, Rate, Grow, Shrink, Back}) {
      SCOPED_TRACE("row " + std::to_string(&row - rows) + ", change " + std::to_string(change));
      const std::string path = TempDir() + "kept" + std::to_string(n++) + ".wav";
      const std::vector<uint8_t> original = WaveWithTrailer(row);
      WriteAll(path, original);

      ProjektInfo* p = OpenProjektByName(path, 1, 1);
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(p->pi_Cursors.count, 2);
      SampleInfo* t = GetTrack(p, 0);
      // Read before the change. For None, Rate and Back these stay the expected samples; the other
      // cases replace them with what FillTrack wrote.
      std::vector<int32_t> values = TrackValues(t);
      if (change == Back) {
        const int32_t length = t->si_Length;
        // Growing makes the data run over where the trailing chunks stood, so they have to be
        // written again on closing although the length ends up as it began.
        ASSERT_EQ(SetSampleSize(t, length * 2), 1);
        ASSERT_EQ(SetSampleSize(t, length), 1);
      } else if (change == Edit) {
        values = FillTrack(t, 500);
      } else if (change == Rate) {
        t->si_Rate = 44100;
      } else if (change != None) {
        // 300 frames grow to 700 or shrink to 100. 301 frames give 702 or 100, as the division
        // drops the rest.
        const int32_t frames = change == Grow ? row.frames * 7 / 3 : row.frames / 3;
        // A track's length counts the samples of both channels, while pi_Size counts frames: 700
        // stereo frames need 1400 here and 700 there.
        ASSERT_EQ(SetSampleSize(t, frames * row.channels), 1);
        p->pi_Size = frames;
        values = FillTrack(t, 500);
      }
      // The file is compared only after closing, when the changes have reached the disk.
      CloseProjektWindow(p);
      EXPECT_TRUE(ui->shown.empty()) << ui->shown[0].text;
      const std::vector<uint8_t> after = ReadAll(path);
      // Opening and closing alone must leave each byte as it was, the missing pad byte and the
      // false block align included.
      if (change == None) {
        EXPECT_TRUE(after == original);
        continue;
      }
      // A new rate changes two fields, the rate at byte 24 and the bytes per second at 28, for
      // 16-bit stereo 44100 * 4 = 176400. The comparison with the old bytes starts again at 34, so
      // the block align at 32 is left out of it.
      if (change == Rate) {
        ASSERT_EQ(after.size(), original.size());
        EXPECT_EQ(GetLE32(&after[24]), 44100u);
        EXPECT_EQ(GetLE32(&after[28]), 44100u * static_cast<uint32_t>(row.channels * row.bits / 8));
        EXPECT_TRUE(std::equal(after.begin() + 34, after.end(), original.begin() + 34));
        continue;
      }
      // Only the samples may differ. 300 frames of 16-bit mono end at 44 + 600 = 644; the header
      // before them and the chunks behind them must be the old bytes.
      if (change == Edit) {
        const size_t dataEnd = 44 + values.size() * static_cast<size_t>(row.bits / 8);
        ASSERT_EQ(after.size(), original.size());
        EXPECT_TRUE(std::equal(after.begin(), after.begin() + 44, original.begin()));
        EXPECT_TRUE(std::equal(after.begin() + dataEnd, after.end(), original.begin() + dataEnd));
        if (tools) { EXPECT_EQ(SoxSamples(path, row.bits, TempDir()), values); }
        continue;
      }
      // Grow, Shrink and Back are left here. Their file is put together anew behind the format, so
      // the sizes have to be right again.
      ASSERT_GE(after.size(), 36u);
      EXPECT_EQ(GetLE32(&after[4]), after.size() - 8);
      // Holds for the row without its last pad byte too, so a rewritten file is padded even if the
      // old one was not.
      EXPECT_EQ(after.size() % 2, 0u);
      // The whole "fmt " chunk, 8 + 16 bytes from byte 12, is kept, and with it the false block
      // align of the last row.
      EXPECT_TRUE(std::equal(after.begin() + 12, after.begin() + 36, original.begin() + 12))
          << "the format is kept as it was";
      const size_t dataBytes = values.size() * static_cast<size_t>(row.bits / 8);
      EXPECT_EQ(GetLE32(&after[40]), dataBytes);
      // The false block align is still in the file, so that row is judged by our own reader alone,
      // below.
      if (tools && !row.blockAlign) {
        EXPECT_EQ(SoxSamples(path, row.bits, TempDir()), values);
        const std::string listing = Capture("sndfile-info '" + path + "'");
        for (const std::string& line :
             {"RIFF : " + std::to_string(after.size() - 8) + "\n", std::string("Count : 2"),
              std::string("Pos :    10"), std::string("Pos :    40"), std::string("labl : 1 : One"),
              std::string("labl : 2 : Two"), std::string("INAM : A title"),
              std::string("ICMT : Kept"), std::string("Start :     5  End :    50")})
          EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
      }
      // Reopening shows that the samples and the metadata fit together: cursors keep their frames
      // however long the data has become.
      ProjektInfo* back = OpenProjektByName(path, 1, 1);
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(TrackValues(GetTrack(back, 0)), values);
      auto cursors = Entries(back->pi_Cursors);
      ASSERT_EQ(cursors.size(), 2u);
      EXPECT_STREQ(cursors[0]->ple_Name, "One");
      EXPECT_EQ(cursors[0]->ple_StartSample, 10);
      EXPECT_STREQ(cursors[1]->ple_Name, "Two");
      EXPECT_EQ(cursors[1]->ple_StartSample, 40);
      EXPECT_EQ(back->pi_Ranges.count, 1);
      EXPECT_EQ(back->pi_InfoTexts[0], "A title");
      EXPECT_EQ(back->pi_InfoTexts[1], "Kept");
      CloseProjektWindow(back);
    }
  }
}

// Opened or refused, a damaged file is never mended on disk.
TEST_F(WavChunks, DamagedFilesOpenedAndClosedAreNotWritten) {
  // 300 frames of 4 bytes, so the samples take bytes 44 to 1243.
  const std::vector<uint8_t> good = WaveWithTrailer({2, 16, 300, 0, false});
  const size_t dataEnd = 44 + 300 * 4;
  // Gives a copy with one 32-bit field overwritten: the RIFF size at byte 4, the data size at 40,
  // or the block align together with the bits at 32.
  auto with = [&](size_t at, uint32_t word) {
    std::vector<uint8_t> out = good;
    PutLE32(&out[at], word);
    return out;
  };
  auto cut = [&](size_t length) { return std::vector<uint8_t>(good.begin(), good.begin() + length); };
  const std::pair<const char*, std::vector<uint8_t>> rows[] = {
      {"data cut inside a frame", cut(dataEnd - 3)},
      {"data size past the file", with(40, 0xFFFFFFFF)},
      {"RIFF size past the file", with(4, 0xFFFFFFFF)},
      {"RIFF size ends inside the data", with(4, 100)},
      {"data size past its samples, inside a frame", with(40, 301 * 4 + 1)},
      {"block align 0", with(32, 0x00100000)},  // align 0, 16 bits
  };
  int n = 0;
  for (const auto& [name, bytes] : rows) {
    SCOPED_TRACE(name);
    const std::string path = TempDir() + "damaged" + std::to_string(n++) + ".wav";
    WriteAll(path, bytes);
    // Either answer will do. What counts is that the bytes on disk are the same afterwards.
    if (ProjektInfo* p = OpenProjektByName(path, 1, 1)) CloseProjektWindow(p);
    EXPECT_TRUE(ReadAll(path) == bytes);
  }
}

// Files other programs wrote, some with their own chunks (ffmpeg's INFO
// texts, a second stream's padding): unedited they stay as they were; grown,
// they are whole again for the program that wrote them.
TEST_F(WavChunks, OtherProgramsFilesOpenedInPlaceStayTheirs) {
  struct Writer {
    const char* tool;
    std::string command;  // writes $OUT
  };
  const Writer writers[] = {
      {"sox", "sox -n -r 22050 -c 2 -b 16 $OUT synth 0.2 sine 440 sine 660"},
      {"ffmpeg", "ffmpeg -v quiet -y -f lavfi -i sine=f=300:d=0.2:r=22050 -ac 2 "
                 "-metadata title=Morning -metadata comment=Take $OUT"},
      {"sndfile-convert", "sox -n -r 22050 -c 1 -b 16 $OUT.aiff synth 0.2 sine 500 && "
                          "sndfile-convert $OUT.aiff $OUT"},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.tool);
    // sox is needed for each writer, as it reads the samples back and also makes the source for
    // sndfile-convert.
    if (!HaveTool(w.tool) || !HaveTool("sox")) continue;
    const std::string path = TempDir() + std::string(w.tool) + ".wav";
    std::string command = w.command;
    // The test fills in $OUT itself, not the shell, and repeats until none is left; the
    // sndfile-convert command has three.
    for (size_t at; (at = command.find("$OUT")) != std::string::npos;) command.replace(at, 4, path);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<uint8_t> original = ReadAll(path);

    ProjektInfo* p = OpenProjektByName(path, 1, 1);
    ASSERT_NE(p, nullptr);
    CloseProjektWindow(p);
    // Checked before any edit, so a difference here comes from opening and closing alone.
    EXPECT_TRUE(ReadAll(path) == original) << "unedited, the file stays byte for byte";

    p = OpenProjektByName(path, 1, 1);
    ASSERT_NE(p, nullptr);
    SampleInfo* t = GetTrack(p, 0);
    // The channels are taken from the opened track, since the writers do not all make stereo
    // files.
    const int channels = (t->si_Flags & MEM_STEREO) ? 2 : 1;
    const int32_t frames = p->pi_Size * 2;
    ASSERT_EQ(SetSampleSize(t, frames * channels), 1);
    p->pi_Size = frames;
    const std::vector<int32_t> values = FillTrack(t, 500);
    CloseProjektWindow(p);
    EXPECT_TRUE(ui->shown.empty()) << ui->shown[0].text;
    const std::vector<uint8_t> after = ReadAll(path);
    ASSERT_GE(after.size(), 12u);
    EXPECT_EQ(GetLE32(&after[4]), after.size() - 8);
    EXPECT_EQ(SoxSamples(path, 16, TempDir()), values);
    // The title given to ffmpeg has to survive the move of the chunks behind the longer data.
    if (std::string(w.tool) == "ffmpeg" && HaveTool("sndfile-info")) {
      const std::string listing = Capture("sndfile-info '" + path + "'");
      EXPECT_NE(listing.find("Morning"), std::string::npos) << listing;
    }
  }
}

TEST_F(WavChunks, SamplesOfEveryLayoutMatchSox) {
  if (!HaveTool("sox")) GTEST_SKIP() << "sox is not installed";
  struct Row {
    int tracks;
    int bits;
    uint32_t mode;
  };
  // One or two tracks, 8 and 16 bits, in memory and on disk. Two tracks become the two channels of
  // one file.
  const Row rows[] = {{1, 16, MEM_RAM}, {2, 16, MEM_RAM}, {1, 8, MEM_RAM}, {2, 8, MEM_RAM},
                      {2, 8, MEM_HD},   {1, 16, MEM_HD}};
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.tracks) + " tracks, " + std::to_string(row.bits) + " bits");
    const std::string name = "L" + std::to_string(n++) + (row.mode == MEM_HD ? ".HDP" : ".RAP");
    ProjektInfo* p = ProjektBuilder(name).Tracks(row.tracks).Bits(row.bits).Storage(row.mode)
                         .Length(40000)  // more than one block
                         .Rate(22050).Folder(TempDir()).Make();
    ASSERT_NE(p, nullptr);
    std::vector<std::vector<int32_t>> channels;
    // The first track gets 300 and the second 500, so exchanged channels would not compare equal.
    for (int t = 0; t < row.tracks; ++t) channels.push_back(FillTrack(GetTrack(p, t), 300 + 200 * t, t));
    std::string path = TempDir() + "layout.wav";
    // Each row writes to the same path, so from the second row on the export also replaces an
    // existing file.
    ASSERT_EQ(WriteWaveFile(path, p), 1);
    // The wave holds the channels frame by frame, while the tracks were filled one after the
    // other.
    EXPECT_EQ(SoxSamples(path, row.bits, TempDir()), Interleave(channels));
    EXPECT_EQ(Capture("soxi -r '" + path + "'"), "22050\n");
  }
}

TEST_F(WavChunks, NoCursorsNoTextsWriteEmptyChunks) {
  ProjektInfo* p = MakePhysical("EMPTY.RAP", 1, 100);
  std::string path = TempDir() + "empty.wav";
  ASSERT_EQ(WriteWaveFile(path, p), 1);
  auto bytes = ReadAll(path);
  MemorySource source(bytes);
  // Starts at byte 12, right behind the RIFF header, where the first chunk stands.
  ChunkScanner scan(source, 12, static_cast<int64_t>(bytes.size()), false);
  ChunkRef c;
  std::vector<std::string> seen;
  while (scan.Next(c)) {
    std::string id(reinterpret_cast<const char*>(&bytes[c.header]), 4);
    // For a list the type and stated size are noted as well. A size of 4 means that it holds its
    // type and nothing more.
    if (id == "LIST") id += ":" + std::string(reinterpret_cast<const char*>(&bytes[c.data]), 4) +
                            ":" + std::to_string(c.declared);
    if (id == "cue ") id += ":" + std::to_string(GetLE32(&bytes[c.data]));
    seen.push_back(id);
  }
  // The metadata follows the samples, and its chunks are written even when they have nothing to
  // say: no cue points, no labels, no texts.
  EXPECT_EQ(seen, (std::vector<std::string>{"fmt ", "data", "smpl", "cue :0", "LIST:adtl:4",
                                            "LIST:INFO:4", "muma"}));
}

TEST_F(WavChunks, MetadataReadingRules) {
  ProjektInfo* p = MakePhysical("META.RAP", 1, 5000);
  const std::string longLabel(40, 'x');
  std::vector<uint8_t> body;
  // PCM with 1 channel, 44100 Hz, 88200 bytes per second, a block align of 2 and 16 bits.
  Chunk(body, "fmt ", Words({0x00010001, 44100, 88200, 0x00100002}));
  // Only 50 frames. The positions below are limited by the 5000 frames of the project, not by this
  // data.
  Chunk(body, "data", std::vector<uint8_t>(100));
  // A label before any cue point names nothing.
  Chunk(body, "LIST", List("adtl", [] {
          std::vector<uint8_t> b;
          Chunk(b, "labl", Cat(Words({7}), Text("too early")));
          return b;
        }()));
  // Four points: 7 at 10, 3 at 1000, 4 at 90000, which is beyond the project, and 5 at 20. Neither
  // the ids nor the positions are in order.
  Chunk(body, "cue ", Cat(Cat(Cat(Words({4}), CuePoint(7, 10)), CuePoint(3, 1000)),
                          Cat(CuePoint(4, 90000), CuePoint(5, 20))));
  Chunk(body, "LIST", List("adtl", [&] {
          std::vector<uint8_t> b;
          Chunk(b, "labl", Cat(Words({3}), Text("Refrain")));
          Chunk(b, "labl", Cat(Words({5}), Text(longLabel)));
          // 500 frames from cue point 3 give the range 1000 to 1500, named by the label of that
          // point.
          Chunk(b, "ltxt", Cat(Words({3, 500, 0x206E6772}), std::vector<uint8_t>(8)));
          Chunk(b, "ltxt", Cat(Words({4, 500, 0}), std::vector<uint8_t>(8)));  // cue far out
          return b;
        }()));
  // Two loops, 10 to 20 and 300 to 99999. Only the second one shows in the selection.
  Chunk(body, "smpl", Cat(Words({0, 0, 0, 60, 0, 0, 0, 2, 0}),
                          Cat(Words({0, 0, 10, 20, 0, 0}), Words({1, 0, 300, 99999, 0, 0}))));
  Chunk(body, "plst", Words({1, 0, 10, 1}));
  Chunk(body, "LIST", List("INFO", [] {
          std::vector<uint8_t> b;
          Chunk(b, "ICOP", Text("(c) us"));
          // An id without a place among the project's texts is passed over without a message.
          Chunk(b, "IXYZ", Text("unknown id"));
          return b;
        }()));
  auto file = Wave(body);
  MemorySource source(file);
  // Reading and applying are separate steps: the parser sees only the file, and the limits of the
  // project come in when its result is applied.
  ApplyWaveMetadata(p, ParseWaveMetadata(source));

  auto cursors = Entries(p->pi_Cursors);
  ASSERT_EQ(cursors.size(), 4u);
  EXPECT_STREQ(FindCursorByCueId(p, 7)->ple_Name, "7");  // no label: its id
  EXPECT_EQ(FindCursorByCueId(p, 7)->ple_StartSample, 10);
  EXPECT_STREQ(FindCursorByCueId(p, 3)->ple_Name, "Refrain");
  EXPECT_EQ(FindCursorByCueId(p, 4)->ple_StartSample, 5000);  // kept inside the project
  // A label of 40 characters is cut to its first 29.
  EXPECT_EQ(std::string(FindCursorByCueId(p, 5)->ple_Name), longLabel.substr(0, 29));
  auto ranges = Entries(p->pi_Ranges);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0]->ple_StartSample, 1000);
  EXPECT_EQ(ranges[0]->ple_EndSample, 1500);
  EXPECT_STREQ(ranges[0]->ple_Name, "Refrain");
  EXPECT_EQ(ranges[0]->ple_LevelLow, -32768);
  EXPECT_EQ(ranges[0]->ple_LevelHigh, 32767);
  // The cue point was moved from 90000 to 5000, the end of the project, so its range of 500 frames
  // is left empty there rather than dropped.
  EXPECT_EQ(ranges[1]->ple_StartSample, 5000);
  EXPECT_EQ(ranges[1]->ple_EndSample, 5000);
  // The last loop is the selection, its end kept inside the project.
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 300);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 5000);
  EXPECT_EQ(p->pi_InfoTexts[7], "(c) us");
  EXPECT_TRUE(ui->shown.empty());

  // A RIFF file of another form is told apart by isWave, not by a message.
  std::vector<uint8_t> notWave = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '};
  MemorySource other(notWave);
  EXPECT_FALSE(ParseWaveMetadata(other).isWave);
}

TEST_F(WavChunks, ExportNeverHarmsTheFileItReadsFrom) {
  if (!HaveTool("sox")) GTEST_SKIP() << "sox is not installed";
  std::string path = TempDir() + "own.wav";
  ASSERT_TRUE(RunTool("sox -n -r 44100 -c 2 -b 16 '" + path + "' synth 0.2 sine 440"));
  const auto before = ReadAll(path);
  // Opened in place, the track takes its samples from this very file, so an export to the same
  // path would overwrite what it is still reading.
  ProjektInfo* p = OpenPhysProjektFile(path, 1, OPEN_SAMPLEFILE, 1);
  ASSERT_NE(p, nullptr);
  ui->shown.clear();
  // Has to be refused with one message that names the file, and the file must not have been
  // touched.
  EXPECT_EQ(WriteWaveFile(path, p), 0);
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_NE(ui->shown[0].text.find(path), std::string::npos);
  EXPECT_EQ(ReadAll(path), before);
}

TEST_F(WavChunks, FailedWritesReportFailureAndLeaveTheTarget) {
  // Two tracks of 50000 samples at 2 bytes make 200000 bytes of samples, the figure behind the
  // limits below.
  ProjektInfo* p = MakePhysical("FULL.RAP", 2, 50000);
  FillTrack(GetTrack(p, 0), 100);
  std::string path = TempDir() + "target.wav";
  WriteAll(path, {'o', 'l', 'd'});

  auto wave = [&] { return WriteWaveFile(path, p); };
  auto dump = [&] {
    // The answer is queued before each dump, because ExportDump asks for the byte order every
    // time.
    ui->AnswerChoice(std::vector<int>{0});  // little endian
    return ExportDump(p, &path);
  };
  // The disk fills up inside the data chunk, in the metadata after it or
  // inside a raw dump; or the finished file cannot take the target's name.
  struct Row {
    const char* what;
    std::function<int()> write;
    // The number of bytes that can be written before writes fail, or -1 for no limit.
    int64_t room;
    bool renameFails;
  };
  const Row rows[] = {{"wave data", wave, 70000, false},
                      {"wave metadata", wave, 44 + 200000 + 30, false},
                      {"dump", dump, 150000, false},
                      {"wave rename", wave, -1, true},
                      {"dump rename", dump, -1, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FileInstrumentation fault;
    fault.failWritesAfterBytes = row.room;
    fault.failRenames = row.renameFails;
    SetFileInstrumentation(&fault);
    EXPECT_EQ(row.write(), 0);
    // Taken away before the checks, so that they read the folder with plain file calls; the fault
    // object also ends with this pass.
    SetFileInstrumentation(nullptr);
    EXPECT_EQ(ReadAll(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // The folder may hold only the target, so these tests must not leave other files in it before
    // this point.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(TempDir()),
                            std::filesystem::directory_iterator{}),
              1);  // no temporary file left behind
  }
  // Without a fault the export takes the old file's place.
  EXPECT_EQ(dump(), 1);
  // A dump has no header: its size is that of the samples alone.
  EXPECT_EQ(ReadAll(path).size(), 200000u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(TempDir()),
                          std::filesystem::directory_iterator{}),
            1);

  // A folder that cannot hold the file (a plain file stands in its place).
  WriteAll(TempDir() + "notafolder", {1});
  ui->shown.clear();
  EXPECT_EQ(WriteWaveFile(TempDir() + "notafolder/x.wav", p), 0);
  EXPECT_EQ(ui->CountText("Cannot open File"), 1);

  // Three tracks have no wave layout: nothing is written, failure is reported.
  ProjektInfo* three = MakePhysical("THREE.RAP", 3, 10);
  ui->shown.clear();
  EXPECT_EQ(WriteWaveFile(TempDir() + "three.wav", three), 0);
  EXPECT_EQ(ui->CountText("wave files"), 1);
  EXPECT_FALSE(std::filesystem::exists(TempDir() + "three.wav"));
}

// A known format gives its name and its maker on two lines. An unknown one gives its number in
// four hex digits: 99 is 0x0063.
TEST_F(WavChunks, UnsupportedFormatTexts) {
  EXPECT_EQ(WaveFormatText(2), "ADPCM\nMicrosoft Corporation");
  EXPECT_EQ(WaveFormatText(4100), "OLIOPR\nIng C. Olivetti & C., S.p.A.");
  EXPECT_EQ(WaveFormatText(99), "0x0063");
  ShowUnsupportedFormat(99);
  ASSERT_EQ(ui->Ids(), std::vector<int>{61403});
  EXPECT_EQ(ui->shown[0].text,
            "This Wave-File is not a PCM format but:\n 0x0063\nThis format cannot be imported!");
}

}  // namespace
