/*
 * Tests samples held as a list of blocks, in memory or in a file, from creation through growing,
 * shrinking, copying and deletion. The tests make samples through the fixture, fill them with
 * known bytes, call the store and then compare block shapes, data read back, file sizes and the
 * messages shown to the user. Further tests cover file names, wave headers and the overview levels
 * that hold peaks per 128 values. The overview tests also depend on what is on disk, so they write
 * the track's pages out before a stamp is made or checked.
 */
#include "model/store/sample.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/store/overview.h"
#include "model/store/overview_stamp.h"
#include "model/store/pagecache.h"
#include "model/base/pools.h"
#include "model/project/left_temporaries.h"
#include "model/project/projekt.h"
#include "model/store/session_overview.h"
#include "platform/file/file_lock.h"
#include "platform/file/file.h"
#include "tests/model/store_support.h"
#include "tests/support/copy_lock.h"
#include "tests/support/overview_values.h"

namespace {

using namespace store_test;

// size is in bytes while first and end count samples; end is the first sample past the block.
struct BlockShape {
  int32_t size, first, end;
};

// Besides collecting the shapes, this checks on the way that the byte span of a block follows from
// its first sample and size, and that the stored count agrees with the list. A test that calls it
// therefore checks those rules too.
std::vector<BlockShape> Shape(SampleInfo* s) {
  std::vector<BlockShape> out;
  for (auto* b = FirstEntry<BlockEntry>(&s->si_Blocks.list); b; b = NextEntry(b)) {
    out.push_back({b->be_Size, b->be_FirstSample, b->be_EndSample});
    EXPECT_EQ(b->be_PhysStart, static_cast<int64_t>(b->be_FirstSample) * s->si_BytesPerSample);
    EXPECT_EQ(b->be_PhysEnd, b->be_PhysStart + b->be_Size);
  }
  EXPECT_EQ(static_cast<int32_t>(out.size()), s->si_Blocks.count);
  return out;
}

bool operator==(const BlockShape& a, const BlockShape& b) {
  return a.size == b.size && a.first == b.first && a.end == b.end;
}

using SampleTest = StoreTest;

// A full block is 32768 bytes, which is 16384 samples of 16 bits or 8192 floats. One sample more,
// 16385, needs a second block of just 2 bytes.
TEST_F(SampleTest, BlocksCoverTheDataInFullBlocksAndAShorterLast) {
  SampleInfo* s = Make(16384, 16, MEM_RAM | MEM_MONO);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Shape(s), (std::vector<BlockShape>{{32768, 0, 16384}}));
  EXPECT_EQ(s->si_Min, -32768);
  EXPECT_EQ(s->si_Max, 32767);
  EXPECT_EQ(s->si_Volume, 32767);
  EXPECT_EQ(s->si_TrackFlags, 0x3000u);

  SampleInfo* t = Make(16385, 16, MEM_RAM | MEM_MONO);
  EXPECT_EQ(Shape(t), (std::vector<BlockShape>{{32768, 0, 16384}, {2, 16384, 16385}}));
  // Growing by one sample fills the short block instead of adding one.
  ASSERT_EQ(SetSampleSize(t, 16386), 1);
  EXPECT_EQ(Shape(t), (std::vector<BlockShape>{{32768, 0, 16384}, {4, 16384, 16386}}));
  // Shrinking to the first sample of a block removes that block.
  ASSERT_EQ(SetSampleSize(t, 16384), 1);
  EXPECT_EQ(Shape(t), (std::vector<BlockShape>{{32768, 0, 16384}}));
  ASSERT_EQ(SetSampleSize(t, 100), 1);
  EXPECT_EQ(Shape(t), (std::vector<BlockShape>{{200, 0, 100}}));

  // Stereo doubles the length; float samples are 4 bytes on the 24-bit scale.
  SampleInfo* f = Make(10000, 24, MEM_RAM | MEM_STEREO);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->si_Length, 20000);
  EXPECT_EQ(f->si_Channels, 2);
  // 20000 floats fill two blocks of 8192 and leave 3616 for the last, which at 4 bytes each is
  // 14464 bytes.
  EXPECT_EQ(Shape(f), (std::vector<BlockShape>{{32768, 0, 8192}, {32768, 8192, 16384},
                                                 {14464, 16384, 20000}}));
}

// Runs the same steps on memory and on a file, since both must keep the data. The 40000 bytes
// written take two blocks; growing to 70000 samples adds more behind them, and shrinking to 12345
// samples cuts inside the first block, leaving 24690 bytes.
TEST_F(SampleTest, GrowingKeepsDataAndShrinkingKeepsTheFront) {
  for (uint32_t kind : {MEM_RAM, MEM_HD}) {
    SampleInfo* s = Make(20000, 16, kind | MEM_MONO, kind == MEM_HD ? "grow.S0" : "");
    ASSERT_NE(s, nullptr);
    std::vector<uint8_t> data(40000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
    WriteAll(s, data);
    ASSERT_EQ(SetSampleSize(s, 70000), 1);
    EXPECT_EQ(s->si_Length, 70000);
    std::vector<uint8_t> all = ReadAll(s);
    // Compares just the first 40000 bytes; what the added samples hold is not checked here.
    EXPECT_TRUE(std::equal(data.begin(), data.end(), all.begin())) << kind;
    ASSERT_EQ(SetSampleSize(s, 12345), 1);
    all = ReadAll(s);
    ASSERT_EQ(all.size(), 24690u);
    EXPECT_TRUE(std::equal(all.begin(), all.end(), data.begin())) << kind;
    // Shrinking must cut the file as well, not just the block list.
    if (kind == MEM_HD) {
      EXPECT_EQ(std::filesystem::file_size(Path("grow.S0")), 24690u);
    }
  }
  // A negative length is refused with 0 and a message.
  EXPECT_EQ(SetSampleSize(made[0], -1), 0);
  EXPECT_EQ(ui->CountText("NewSize<0 in SetSampleSize"), 1);
}

TEST_F(SampleTest, ANewRamTrackIsSilenceEvenInMemoryAClosedTrackUsed) {
  // 100000 frames: full blocks from the pieces a closed track gives back, and
  // a shorter last block from the allocator.
  SampleInfo* old = Make(100000, 16, MEM_RAM | MEM_MONO);
  ASSERT_NE(old, nullptr);
  // The byte 0x5A marks the memory before it is given back, so a new track that took it over
  // uncleared would show it. At 200000 bytes this is six full blocks and a last one of 3392 bytes.
  WriteAll(old, std::vector<uint8_t>(200000, 0x5A));
  DeleteOneSample(nullptr, old);
  Forget(old);
  for (uint32_t channels : {MEM_MONO, MEM_STEREO}) {
    SampleInfo* s = Make(100000, 16, MEM_RAM | channels);
    ASSERT_NE(s, nullptr);
    const std::vector<uint8_t> all = ReadAll(s);
    EXPECT_EQ(std::count(all.begin(), all.end(), 0), static_cast<long>(all.size())) << channels;
  }
}

// The storage bits decide: memory or disk, but not both and not neither. Channel and wave bits may
// be added, while a disk sample with MEM_NAMED is refused.
TEST_F(SampleTest, OnlyTheThreeCreationKindsMakeASample) {
  struct Case {
    uint32_t flags;
    bool made;
  } cases[] = {
      {MEM_RAM, true},
      {MEM_RAM | MEM_STEREO | MEM_WAVE, true},
      {MEM_HD | MEM_MONO, true},
      {MEM_HD | MEM_NAMED, false},  // 0x2002
      {MEM_RAM | MEM_HD, false},
      {0, false},
      {MEM_EXISTING, false},
  };
  for (const Case& c : cases) {
    SampleInfo* s = Make(100, 16, c.flags, "kind.S0");
    EXPECT_EQ(s != nullptr, c.made) << std::hex << c.flags;
    if (s) {
      // MEM_EXISTING describes how a sample is opened, so a newly made one must not carry it.
      EXPECT_EQ(s->si_Flags & MEM_EXISTING, 0u);
    }
  }
  EXPECT_EQ(Make(100, 0, MEM_RAM), nullptr);  // no sample width for 0 bits
}

// The sample's ending depends on the flags: S and the hex number, WAV or WA1 for wave files, or
// the ending passed in for named ones. The overview's ending ignores the flags and is H with the
// hex number, so track 10 gets Ha and track 16 gets H10.
TEST_F(SampleTest, FileNamesFollowTheTrackNumberInHex) {
  struct Case {
    int n;
    uint32_t flags;
    int tracks;
    const char* sample;
    const char* overview;
  } cases[] = {
      {0, MEM_HD, 2, "/p/SONG.S0", "/p/SONG.H0"},
      {10, MEM_HD, 12, "/p/SONG.Sa", "/p/SONG.Ha"},
      {16, MEM_HD, 20, "/p/SONG.S10", "/p/SONG.H10"},
      {0, MEM_HD | MEM_WAVE, 1, "/p/SONG.WAV", "/p/SONG.H0"},
      {1, MEM_HD | MEM_WAVE, 2, "/p/SONG.WA1", "/p/SONG.H1"},
      {3, MEM_HD | MEM_NAMED, 4, "/p/SONG.raw", "/p/SONG.H3"},
  };
  for (const Case& c : cases) {
    std::string out, ov;
    EXPECT_EQ(MakeSampleFileName("/p/", "SONG.HDP", c.n, out, c.flags, c.tracks, "raw"), c.sample);
    EXPECT_EQ(MakeOverviewFileName("/p/", "SONG.HDP", c.n, ov), c.overview);
    // The variants that start from a whole path take no ending as an argument, so the named case
    // is left out. The path's own ending is replaced whatever it is, as .XYZ shows.
    if (!(c.flags & MEM_NAMED)) {
      EXPECT_EQ(MakeSampleFileNameFromPath("/p/SONG.HDP", c.n, out, c.flags, c.tracks), c.sample);
      EXPECT_EQ(MakeOverviewFileNameFromPath("/p/SONG.XYZ", c.n, ov), c.overview);
    }
  }
}

TEST_F(SampleTest, MioErrorShowsTheWordsOfEachCode) {
  // The texts are compared exactly, and 262 has a space after the colon where the others have a
  // tab. Code 1 stands for a number outside the known range, which must still give a text.
  const std::pair<int, const char*> cases[] = {
      {257, "MIOERROR:\tFILENOTFOUND"}, {258, "MIOERROR:\tOUTOFMEMORY"},
      {259, "MIOERROR:\tCANNOTOPEN"},   {260, "MIOERROR:\tCANNOTCLOSE"},
      {261, "MIOERROR:\tCANNOTREAD"},   {262, "MIOERROR: CANNOTWRITE"},
      {263, "MIOERROR:\tCANNOTSEEK"},   {264, "MIOERROR:\tCANNOTEXPAND"},
      {265, "MIOERROR:\tCHUNKNOTFOUND"}, {266, "MIOERROR:\tUNBUFFERED"},
      {1, "MIOERROR:\tUNKNOWN"},
  };
  for (const auto& [code, text] : cases) {
    SCOPED_TRACE(code);
    ui->shown.clear();
    // The return value is 0 for a known code and an unknown one alike.
    EXPECT_EQ(MioError(code), 0);
    // Has to stop the test on a mismatch, because the next line reads the first message.
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text, text);
  }
}

// The top byte is widened to unsigned before the shift, because a byte of 0x80 or more shifted by
// 24 would not fit a signed int. The caller must see to it that four bytes follow at.
uint32_t LE32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint32_t LE16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }

// The header is written when the file is made, with a rate of 22000, and corrected by
// UpdateWaveHeader once the real rate is set. The 44 bytes before the data must be counted in
// se_DataOffset, or sample data would land on the header.
TEST_F(SampleTest, NewWaveFileHasAProvisionalHeaderUntilUpdated) {
  SampleInfo* s = Make(1000, 16, MEM_HD | MEM_WAVE | MEM_STEREO, "T.WAV");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->si_Extension->se_DataOffset, 44);
  std::vector<uint8_t> f = FileBytes(Path("T.WAV"));
  // 1000 stereo frames of two 16-bit samples are 4000 bytes.
  ASSERT_EQ(f.size(), 44u + 4000u);
  EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(LE32(f, 16), 16u);
  EXPECT_EQ(LE16(f, 20), 1u);
  EXPECT_EQ(LE16(f, 22), 2u);
  EXPECT_EQ(LE32(f, 24), 22000u);
  EXPECT_EQ(std::string(f.begin() + 36, f.begin() + 40), "data");

  s->si_Rate = 44100;
  ASSERT_EQ(UpdateWaveHeader(s), 1);
  f = FileBytes(Path("T.WAV"));
  // The RIFF length leaves out its own 8 bytes: 44 + 4000 - 8 is 36 + 4000.
  EXPECT_EQ(LE32(f, 4), 36u + 4000u);
  EXPECT_EQ(LE16(f, 22), 2u);
  EXPECT_EQ(LE32(f, 24), 44100u);
  // Bytes per second are the rate times the 4 bytes of a stereo frame, so this field must change
  // along with the rate.
  EXPECT_EQ(LE32(f, 28), 44100u * 4);
  EXPECT_EQ(LE16(f, 32), 4u);
  EXPECT_EQ(LE16(f, 34), 16u);
  EXPECT_EQ(LE32(f, 40), 4000u);

  // A track marked read-only keeps its header as it is.
  s->si_Rate = 8000;
  s->si_TrackFlags |= TRK_READONLY;
  // The call still reports success; that nothing was written shows in the rate, which stays 44100
  // although si_Rate is now 8000.
  ASSERT_EQ(UpdateWaveHeader(s), 1);
  EXPECT_EQ(LE32(FileBytes(Path("T.WAV")), 24), 44100u);
}

// The stream is a temporary, so it is closed at the end of the statement and the file is complete
// before a test opens it.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}
std::vector<uint8_t> Le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Copies exactly four characters, so a shorter tag needs its trailing space, as in "fmt ".
std::vector<uint8_t> Id(const char* t) { return std::vector<uint8_t>(t, t + 4); }
// Builds the 16-byte format chunk for 16-bit samples at 8000 frames a second. Just the low byte of
// tag and channels is stored, so both must stay below 256. With two channels the byte rate is
// 32000 and a frame is 4 bytes.
std::vector<uint8_t> Fmt(uint16_t tag, uint16_t channels = 1) {
  return Cat({Id("fmt "), Le32(16), {static_cast<uint8_t>(tag), 0, static_cast<uint8_t>(channels), 0},
              Le32(8000), Le32(16000u * channels), {static_cast<uint8_t>(2 * channels), 0, 16, 0}});
}
// The stored length covers the four bytes of WAVE as well as the chunks in body, hence the added
// 4.
std::vector<uint8_t> Riff(const std::vector<uint8_t>& body) {
  return Cat({Id("RIFF"), Le32(static_cast<uint32_t>(body.size() + 4)), Id("WAVE"), body});
}

// Each case spoils one thing in an otherwise well-formed file: no format chunk, a format chunk of
// 4 bytes where 16 belong, a format tag other than 1, no data chunk, and a data chunk of length 0.
// The sample must be refused with the message for that defect, and the complete file at the end
// must open with the same request.
TEST_F(SampleTest, ExistingWaveFilesAreCheckedChunkByChunk) {
  std::vector<uint8_t> data20 = Cat({Id("data"), Le32(20), std::vector<uint8_t>(20, 1)});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int messageId;
  } cases[] = {
      {"nofmt.wav", Riff(data20), 61232},
      {"shortfmt.wav", Riff(Cat({Id("fmt "), Le32(4), {1, 0, 1, 0}, data20})), 61392},
      {"float.wav", Riff(Cat({Fmt(3), data20})), 61315},
      {"nodata.wav", Riff(Fmt(1)), 61391},
      {"empty.wav", Riff(Cat({Fmt(1), Id("data"), Le32(0)})), 61316},
  };
  for (const Case& c : cases) {
    WriteFile(Path(c.name), c.bytes);
    ui->shown.clear();
    EXPECT_EQ(Make(10, 16, MEM_HD | MEM_EXISTING | MEM_WAVE | MEM_MONO, c.name), nullptr) << c.name;
    ASSERT_FALSE(ui->shown.empty()) << c.name;
    // Looks at the last message, so earlier ones may come before it.
    EXPECT_EQ(ui->shown.back().id, c.messageId) << c.name;
  }
  WriteFile(Path("good.wav"), Riff(Cat({Fmt(1), data20})));
  SampleInfo* s = Make(10, 16, MEM_HD | MEM_EXISTING | MEM_WAVE | MEM_MONO, "good.wav");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->si_Length, 10);
  EXPECT_EQ(ReadAll(s), std::vector<uint8_t>(20, 1));
}

// A file shorter than the length asked for gives a shorter sample, never
// blocks beyond the file's data.
TEST_F(SampleTest, ExistingFileShorterThanItsHeaderShortensTheSample) {
  // The data chunk holds 1234 bytes (and its pad byte): 308 whole stereo
  // frames, while the project asks for 1000.
  std::vector<uint8_t> data(1234);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  WriteFile(Path("short.wav"), Riff(Cat({Fmt(1, 2), Id("data"), Le32(1234), data, {0}})));
  SampleInfo* s = Make(1000, 16, MEM_HD | MEM_EXISTING | MEM_WAVE | MEM_STEREO, "short.wav");
  ASSERT_NE(s, nullptr);
  // 1234 bytes hold 308 frames of 4 bytes; the 2 bytes left over are no whole frame and are
  // dropped. That gives 616 samples in 1232 bytes.
  EXPECT_EQ(s->si_Length, 616);
  EXPECT_EQ(FindLastBlockEntry(s)->be_PhysEnd, 1232);
  // The message counts samples, not frames: the 1000 stereo frames asked for are 2000.
  EXPECT_EQ(ui->CountText("holds only 616 of 2000 samples"), 1);
  EXPECT_EQ(ReadAll(s), std::vector<uint8_t>(data.begin(), data.begin() + 1232));
  EXPECT_EQ(ui->Ids().size(), 1u);  // no read error: every block has its bytes

  WriteFile(Path("raw.S0"), {1, 2, 3, 4, 5, 6, 7});
  SampleInfo* r = Make(100, 8, MEM_HD | MEM_EXISTING | MEM_MONO, "raw.S0");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->si_Length, 7);
  // Bytes of an 8-bit file come back with the top bit flipped, so 1 reads as 0x81. A test that
  // compares 8-bit data with its file has to allow for this.
  EXPECT_EQ(ReadAll(r), (std::vector<uint8_t>{0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87}));
}

// Growing past the block entries that can be had leaves the sample as it was.
TEST_F(SampleTest, GrowingPastTheLastBlockEntryRollsBackToTheOldLength) {
  for (uint32_t kind : {MEM_RAM, MEM_HD}) {
    SampleInfo* s = Make(10000, 16, kind | MEM_MONO, kind == MEM_HD ? "entries.S0" : "");
    ASSERT_NE(s, nullptr);
    std::vector<uint8_t> data(20000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13);
    WriteAll(s, data);
    // Pins the number of entry pools at what exists now, so no new pool can be added and the
    // entries run out at a known point.
    MaxBEPools = TheSampleBase->sb_BEPools.count;
    const int32_t free = TheSampleBase->sb_FreeBE.count;
    // Needs free + 2 new blocks beyond the first.
    const int32_t wanted = 16384 * (free + 2);
    EXPECT_EQ(SetSampleSize(s, wanted), 0);
    // The limit is shared by the whole program, so it is lifted again before the checks and before
    // the next round makes a sample.
    MaxBEPools = -1;
    EXPECT_EQ(s->si_Length, 10000);
    EXPECT_EQ(s->si_Blocks.count, 1);
    // The entries taken before the failure must be back in the free list, or a failed growth would
    // use up the pool.
    EXPECT_EQ(TheSampleBase->sb_FreeBE.count, free);
    EXPECT_EQ(ReadAll(s), data);
    EXPECT_EQ(ui->CountText("No BE in SetSampleSizeAdd"), kind == MEM_RAM ? 1 : 2);
    if (kind == MEM_HD) {
      // The file had room for more samples during the attempt at most; afterwards it must have its
      // old size again.
      EXPECT_EQ(std::filesystem::file_size(Path("entries.S0")), 20000u);
    }
  }
}

TEST_F(SampleTest, AddBlockAppendsAFullRamBlock) {
  // A null sample is accepted and counts as success.
  EXPECT_EQ(AddBlock(nullptr), 1);
  SampleInfo* s = Make(0, 16, MEM_RAM | MEM_MONO);
  ASSERT_NE(s, nullptr);
  // Starting from length 0 there are no blocks yet. A call adds 16384 samples, so two calls give a
  // length of 32768.
  ASSERT_EQ(AddBlock(s), 1);
  ASSERT_EQ(AddBlock(s), 1);
  EXPECT_EQ(s->si_Length, 32768);
  EXPECT_EQ(Shape(s), (std::vector<BlockShape>{{32768, 0, 16384}, {32768, 16384, 32768}}));
  // The end is exclusive: 32768 is the first address past the data and has no block, and neither
  // has -1.
  EXPECT_EQ(FindBlockEntry(s, 32768), nullptr);
  EXPECT_EQ(FindBlockEntry(s, 16384)->be_FirstSample, 16384);
  EXPECT_EQ(FindBlockEntry(s, 3)->be_FirstSample, 0);
  EXPECT_EQ(FindBlockEntry(s, -1), nullptr);
}

TEST_F(SampleTest, InvalidateMarksOnlyBlocksInsideTheSpan) {
  SampleInfo* s = Make(50000, 16, MEM_HD | MEM_MONO, "inv.S0");
  ASSERT_NE(s, nullptr);
  // The span covers the second and third blocks exactly. The first ends where it begins, and the
  // last, from 49152 to 50000, starts where it ends, so neither may be marked.
  InvalidateBlocks(s, 16384, 49152);
  std::vector<bool> marked;
  for (auto* b = FirstEntry<BlockEntry>(&s->si_Blocks.list); b; b = NextEntry(b))
    marked.push_back(b->be_Flags & BLOCK_NOREAD);
  EXPECT_EQ(marked, (std::vector<bool>{false, true, true, false}));
}

// A project's span is counted in frames: an interleaved stereo track holds
// twice as many values; a span running to the end of the range marks every
// block from its start.
TEST_F(SampleTest, InvalidateProjektBlocksCountsFramesOnEveryTrack) {
  // The number of 16-bit values in one block, so the spans below can be written as block
  // multiples.
  constexpr int32_t kShorts = kBlockSize / 2;
  ProjektInfo p{};
  InitList(&p.pi_Tracks);
  SampleInfo* mono = Make(4 * kShorts, 16, MEM_HD | MEM_MONO, "inv.S0");
  SampleInfo* stereo = Make(2 * kShorts, 16, MEM_HD | MEM_STEREO, "inv.S1");
  ASSERT_TRUE(mono && stereo);
  ASSERT_EQ(stereo->si_Blocks.count, 4);
  AddTail(&p.pi_Tracks.list, mono);
  AddTail(&p.pi_Tracks.list, stereo);
  // AddTail is given the bare list, so the count kept beside it has to be set by hand.
  p.pi_Tracks.count = 2;
  // Clears the marks while reading them, so a row does not see what the row before it marked.
  auto marked = [](SampleInfo* s) {
    std::vector<bool> out;
    for (auto* b = FirstEntry<BlockEntry>(&s->si_Blocks.list); b; b = NextEntry(b)) {
      out.push_back(b->be_Flags & BLOCK_NOREAD);
      b->be_Flags &= ~BLOCK_NOREAD;
    }
    return out;
  };
  // For frames kShorts to 2 * kShorts the mono track marks block 1, but the stereo track holds
  // values 2 * kShorts to 4 * kShorts there and marks blocks 2 and 3. INT32_MAX cannot be doubled
  // in 32 bits, yet must act as the end of the track. In the last row half a block of frames fills
  // one stereo block but no whole mono block.
  struct Row {
    int32_t from, to;
    std::vector<bool> mono, stereo;
  } rows[] = {
      {kShorts, 2 * kShorts, {false, true, false, false}, {false, false, true, true}},
      {kShorts, INT32_MAX, {false, true, true, true}, {false, false, true, true}},
      {0, kShorts / 2, {false, false, false, false}, {true, false, false, false}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.from) + ".." + std::to_string(r.to));
    InvalidateProjektBlocks(&p, r.from, r.to);
    EXPECT_EQ(marked(mono), r.mono);
    EXPECT_EQ(marked(stereo), r.stereo);
  }
  InvalidateProjektBlocks(nullptr, 0, 10);
}

// The second level is made from the first by the same division, rounded up: 313 values give 3. At
// 128 samples both levels shrink to one value.
TEST_F(SampleTest, SetSampleSizeSizesBothOverviewLevels) {
  SampleInfo* s = Make(1000, 16, MEM_RAM | MEM_MONO);
  ASSERT_EQ(CreateTrackOverview(s, "", 0), 1);
  ASSERT_EQ(SetSampleSize(s, 40000), 1);
  EXPECT_EQ(s->si_Overview->si_Length, 313);  // ceil(40000 / 128)
  EXPECT_EQ(s->si_Overview->si_Overview->si_Length, 3);
  EXPECT_EQ(s->si_Overview->si_OverviewLevel, 1);
  EXPECT_EQ(s->si_Overview->si_Overview->si_OverviewLevel, 2);
  EXPECT_TRUE(s->si_Overview->si_Overview->si_Flags & MEM_RAM);
  ASSERT_EQ(SetSampleSize(s, 128), 1);
  EXPECT_EQ(s->si_Overview->si_Length, 1);
  EXPECT_EQ(s->si_Overview->si_Overview->si_Length, 1);
}

TEST_F(SampleTest, TrackSamplesAndCopiesKeepDataAndOverview) {
  ProjektInfo p{};
  InitList(&p.pi_Tracks);
  // Name and directory are set because the copy's file names are made from them: track 1 of
  // COPY.HDP gets COPY.S1 and COPY.H1.
  p.pi_Name = "COPY.HDP";
  p.pi_Directory = dir.string() + "/";
  p.pi_Kind = PROJEKT_PHYSICAL;
  SampleInfo* a = Make(5000, 16, MEM_HD | MEM_STEREO, "COPY.S0");
  ASSERT_EQ(CreateTrackOverview(a, Path("COPY.H0"), 0), 1);
  std::vector<uint8_t> data(20000);
  for (size_t i = 0; i < data.size(); i += 2) data[i + 1] = static_cast<uint8_t>(i / 100);
  WriteAll(a, data);
  // Fills the source's overview from the data just written, so that the comparison of the two
  // overviews further down has real values to compare.
  UpdateTrackGraphicData(a, 0, a->si_Length, 0);

  SampleInfo* b = CreateTrackSamples(&p, a, 1);
  ASSERT_NE(b, nullptr);
  // This sample was not made through Make, so it is put on the fixture's list by hand.
  made.push_back(b);
  EXPECT_EQ(b->si_Length, 10000);
  EXPECT_EQ(b->si_Extension->se_Path, Path("COPY.S1"));
  ASSERT_NE(b->si_Overview, nullptr);
  EXPECT_EQ(b->si_Overview->si_Extension->se_Path, Path("COPY.H1"));
  EXPECT_TRUE(b->si_Overview->si_Overview->si_Flags & MEM_RAM);
  ASSERT_EQ(CopyTrackData(&p, a, b), 1);
  EXPECT_EQ(ReadAll(b), data);
  EXPECT_EQ(ReadAll(b->si_Overview), ReadAll(a->si_Overview));
  EXPECT_EQ(ReadAll(b->si_Overview->si_Overview), ReadAll(a->si_Overview->si_Overview));

  SampleInfo* bare = Make(10, 16, MEM_RAM);
  EXPECT_EQ(CopyTrackData(&p, a, bare), 0);  // source has level 1, target none
}

// 1000 samples give 8 overview values of 2 bytes, so a fitting file has 16 bytes before its stamp.
// The planted letters differ from the computed values, which shows whether the file was taken or
// the overview computed.
TEST_F(SampleTest, ExistingOverviewFileIsUsedOnlyWhenItFitsAndVouchesForTheTrack) {
  SampleInfo* t = Make(1000, 16, MEM_HD | MEM_MONO, "OV.S0");
  std::vector<uint8_t> data(2000);
  for (size_t i = 0; i < data.size(); i += 2) data[i] = static_cast<uint8_t>(i % 200);
  WriteAll(t, data);
  ASSERT_EQ(WriteAllPagesForSI(t), 1);
  const std::vector<uint8_t> computed = ModelLevel(data, 2, 32767);
  // Opens the overview and reads it, then lets go of both levels so the next call starts from the
  // file again. The second level goes first, because it is reached through the first.
  auto open = [&] {
    EXPECT_EQ(CreateTrackOverview(t, Path("OV.H0"), 1), 1);
    const std::vector<uint8_t> level = ReadAll(t->si_Overview);
    DeleteSample(nullptr, t->si_Overview->si_Overview);
    DeleteSample(nullptr, t->si_Overview);
    t->si_Overview = nullptr;
    return level;
  };
  const std::string fitting = "ABCDEFGHIJKLMNOP";  // 8 values, none the track gives
  // Truncates the file, so a stamp from an earlier round is gone unless it is asked for again.
  auto plant = [&](const std::string& bytes, bool stamped) {
    std::ofstream(Path("OV.H0"), std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (stamped) {
      ASSERT_TRUE(MarkOverviewFileCurrent(Path("OV.S0"), Path("OV.H0"), 16));
    }
  };
  // Stamped for the track as it is: taken as it stands.
  plant(fitting, true);
  const std::vector<uint8_t> kept = open();
  EXPECT_EQ(std::string(kept.begin(), kept.end()), fitting);

  // Of the right size but without a stamp, or of another size: computed, and
  // the file written again stamped, so the next opening takes it.
  for (const std::string& bytes : {fitting, std::string("ABCD")}) {
    SCOPED_TRACE(bytes);
    plant(bytes, false);
    EXPECT_EQ(open(), computed);
    EXPECT_EQ(std::filesystem::file_size(Path("OV.H0")), 16u + kOverviewStampBytes);
    EXPECT_TRUE(OverviewFileCurrent(Path("OV.S0"), Path("OV.H0"), 16));
    // The file written on the way must not be left behind beside the finished one.
    EXPECT_FALSE(std::filesystem::exists(Path(".OV.H0.part")));
  }

  // A stamped file whose track changed since: computed.
  plant(fitting, true);
  // The change is made after the stamp and written out to the track's file, since that file is
  // what the stamp describes.
  data[0] = 77;
  WriteAll(t, data);
  ASSERT_EQ(WriteAllPagesForSI(t), 1);
  EXPECT_EQ(open(), ModelLevel(data, 2, 32767));
}

// An overview file the user made read-only is not this program's to
// replace: two running copies (processes of their own) that compute it at
// the same moment, while a third holds the track, keep their values in a
// file of their own each, which each holds while it has them. A start
// removes the one a killed copy left and keeps the live copy's; that copy
// removes its own when it lets go of the overview.
TEST_F(SampleTest, TwoCopiesKeepAnOverviewTheyMayNotReplaceInFilesOfTheirOwn) {
  SampleInfo* t = Make(1000, 16, MEM_HD | MEM_MONO, "OS.S0");
  std::vector<uint8_t> data(2000);
  for (size_t i = 0; i < data.size(); i += 2) data[i] = static_cast<uint8_t>(i % 190);
  WriteAll(t, data);
  ASSERT_EQ(WriteAllPagesForSI(t), 1);
  const std::vector<uint8_t> computed = ModelLevel(data, 2, 32767);
  // Four bytes are not the 16 the track needs, so the copies must compute the overview, and the
  // mode set next forbids replacing the file.
  std::ofstream(Path("OS.H0"), std::ios::binary) << "ABCD";
  ::chmod(Path("OS.H0").c_str(), 0444);
  // The third copy, recording into the track.
  const int held = LockAsAnotherCopy(Path("OS.S0").c_str());
  ASSERT_GE(held, 0);

  // Both children wait on this one pipe. The parent forks them both and then writes two bytes, one
  // for each, so that they start computing together.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  int report[2][2], command[2][2];
  pid_t copies[2];
  for (int c = 0; c < 2; ++c) {
    ASSERT_EQ(::pipe(report[c]), 0);
    ASSERT_EQ(::pipe(command[c]), 0);
    copies[c] = ::fork();
    ASSERT_GE(copies[c], 0);
    // The child leaves through _exit, so the test framework and the fixture's cleanup do not run a
    // second time in it. A separate exit code for each step tells where it stopped.
    if (copies[c] == 0) {
      char byte = 0;
      if (::read(go[0], &byte, 1) != 1) ::_exit(2);
      if (CreateTrackOverview(t, Path("OS.H0"), 1) != 1 || ReadAll(t->si_Overview) != computed) ::_exit(3);
      const std::string path = t->si_Overview->si_Extension->se_Path + "\n";
      if (::write(report[c][1], path.data(), path.size()) != static_cast<ssize_t>(path.size())) ::_exit(4);
      // Keeps the overview open until the parent sends a byte, so the parent can look at the file
      // while its owner is alive.
      if (::read(command[c][0], &byte, 1) != 1) ::_exit(5);
      DeleteSample(nullptr, t->si_Overview->si_Overview);
      DeleteSample(nullptr, t->si_Overview);
      t->si_Overview = nullptr;
      ::_exit(0);
    }
  }
  ASSERT_EQ(::write(go[1], "gg", 2), 2);
  std::string files[2];
  for (int c = 0; c < 2; ++c) {
    char ch = 0;
    while (::read(report[c][0], &ch, 1) == 1 && ch != '\n') files[c] += ch;
  }
  EXPECT_NE(files[0], files[1]);
  auto bytesOf = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    // Searching backwards from position 0 can match just at the start, so this tests that the path
    // begins with the folder.
    EXPECT_EQ(f.rfind(SessionOverviewFolder(), 0), 0u);
    const std::string values = overview_values::WithoutStamp(bytesOf(f));
    EXPECT_TRUE(std::vector<uint8_t>(values.begin(), values.end()) == computed);
    // Asked from the parent, while the child that made the file still holds it.
    EXPECT_TRUE(FileLockedElsewhere(f));
  }
  EXPECT_EQ(bytesOf(Path("OS.H0")), "ABCD");

  // The second copy is killed; a start removes what it left, nothing else.
  ::kill(copies[1], SIGKILL);
  ::waitpid(copies[1], nullptr, 0);
  // The second child has been waited for, so it is gone and its lock with it. One file removed
  // means the living copy's file was passed over.
  EXPECT_EQ(RemoveLeftSessionOverviews(), 1);
  EXPECT_FALSE(std::filesystem::exists(files[1]));
  EXPECT_TRUE(std::filesystem::exists(files[0]));
  // The first lets go of its overview.
  ASSERT_EQ(::write(command[0][1], "c", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(copies[0], &status, 0), copies[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The first copy removes its file itself, as part of deleting its overview, and no further
  // cleanup is called here.
  EXPECT_FALSE(std::filesystem::exists(files[0]));
  for (int c = 0; c < 2; ++c)
    for (int fd : {report[c][0], report[c][1], command[c][0], command[c][1]}) ::close(fd);
  ::close(go[0]);
  ::close(go[1]);
  ::close(held);
  ::chmod(Path("OS.H0").c_str(), 0644);
}

// Tracks too long to be digested whole, read in windows (close together in
// a track of a few megabytes, far apart in a long one, the last ending at
// the file's end): the stamp vouches for each as it stands, and no longer
// once a window changed.
TEST_F(SampleTest, AStampVouchesForALongTrackAsItStands) {
  for (const int64_t bytes : {int64_t{1} << 20 | 1, int64_t{3} << 20 | 7, int64_t{600} << 20}) {
    SCOPED_TRACE(bytes);
    const std::string track = Path("LONG.S0"), overview = Path("LONG.H0");
    {
      std::ofstream out(track, std::ios::binary | std::ios::trunc);
      std::vector<char> block(1 << 20);
      // The added i / 4096 shifts the pattern from one 4096-byte stretch to the next, so stretches
      // at different offsets do not hold the same bytes.
      for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 + i / 4096);
      // The long one is mostly a hole: its windows read zeros there.
      for (int64_t at = 0; at < std::min<int64_t>(bytes, 3 << 20); at += static_cast<int64_t>(block.size()))
        out.write(block.data(), static_cast<std::streamsize>(std::min<int64_t>(bytes - at, block.size())));
    }
    // Brings the file to its exact size: the 600 MiB one grows from 3 MiB without its bytes being
    // written, and the second gains its last 7 bytes as zeros.
    std::filesystem::resize_file(track, static_cast<uintmax_t>(bytes));
    std::ofstream(overview, std::ios::binary | std::ios::trunc) << "ABCDEFGHIJKLMNOP";
    ASSERT_TRUE(MarkOverviewFileCurrent(track, overview, 16));
    EXPECT_TRUE(OverviewFileCurrent(track, overview, 16));
    {
      std::fstream change(track, std::ios::binary | std::ios::in | std::ios::out);
      // The last byte lies in the last window, which ends with the file. It held 0 for these
      // sizes, so writing x changes the content without changing the length.
      change.seekp(bytes - 1);
      change.put('x');
    }
    EXPECT_FALSE(OverviewFileCurrent(track, overview, 16));
  }
}

// Where the file system dates every change in nanoseconds (ext4, xfs, btrfs,
// tmpfs, f2fs) the stamp's dates vouch for the track and the digest is not
// taken at the open; elsewhere it is, and a digest that differs refuses the
// overview. Both roads are taken here whatever the test folder's file system
// is, by setting the stamp's flag word (bytes 6-7) and spoiling its digest
// (bytes 48-55).
TEST_F(SampleTest, AStampsDatesVouchOnlyWhereTheFileSystemDatesEveryChange) {
  const std::string track = Path("DATED.S0"), overview = Path("DATED.H0");
  {
    std::ofstream out(track, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < (300 << 10); ++i) out.put(static_cast<char>(i * 13 + i / 1000));
  }
  // Writes values and stamp afresh, which also undoes what poke changed in an earlier case.
  auto stamp = [&] {
    std::ofstream(overview, std::ios::binary | std::ios::trunc) << "ABCDEFGHIJKLMNOP";
    EXPECT_TRUE(MarkOverviewFileCurrent(track, overview, 16));
  };
  // Offsets count from the start of the stamp, which follows the 16 bytes of values. Changing the
  // overview leaves the track and its dates alone.
  auto poke = [&](int at, std::initializer_list<uint8_t> bytes) {
    std::fstream f(overview, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(16 + at);
    for (uint8_t b : bytes) f.put(static_cast<char>(b));
  };
  auto flags = [&] {
    std::ifstream f(overview, std::ios::binary);
    f.seekg(16 + 6);
    return f.get() | f.get() << 8;
  };
  struct statfs fs {};
  ASSERT_EQ(::statfs(track.c_str(), &fs), 0);
  bool finelyDated = false;
  // The cast matters where f_type is a signed 32-bit field: a type such as 0xF2F52010 would be
  // negative there and would not match.
  for (unsigned long type : {0xEF53UL, 0x58465342UL, 0x9123683EUL, 0x01021994UL, 0xF2F52010UL})
    finelyDated = finelyDated || static_cast<unsigned long>(fs.f_type) == type;
  stamp();
  EXPECT_EQ(flags(), finelyDated ? 1 : 0) << "file system 0x" << std::hex << fs.f_type;

  // The second and fourth cases spoil the digest in the same way and differ just in the flag: with
  // 1 the dates suffice and the stamp holds, with 0 the digest is taken again and the overview is
  // refused.
  const struct Case {
    const char* what;
    uint8_t flag;
    bool spoilDigest;
    bool current;
  } cases[] = {
      {"dates vouch, digest as taken", 1, false, true},
      {"dates vouch, digest not looked at", 1, true, true},
      {"digest taken again, as stamped", 0, false, true},
      {"digest taken again, differs", 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stamp();
    poke(6, {c.flag, 0});
    if (c.spoilDigest) poke(48, {0xA5, 0x5A});
    EXPECT_EQ(OverviewFileCurrent(track, overview, 16), c.current);
  }

  // Whatever the flag, a track whose dates or size changed is not vouched for.
  for (uint8_t flag : {0, 1}) {
    stamp();
    poke(6, {flag, 0});
    {
      std::fstream change(track, std::ios::binary | std::ios::in | std::ios::out);
      // The size stays the same. In the first round the byte changes as well; in the second it is
      // already x when the stamp is made, so the content matches and the dates are what must
      // refuse the overview.
      change.seekp(100 << 10);
      change.put('x');
    }
    EXPECT_FALSE(OverviewFileCurrent(track, overview, 16)) << int{flag};
  }
}

TEST_F(SampleTest, DeleteSampleUnlocksObjectsAndFreesCurves) {
  SampleInfo* src = Make(10, 16, MEM_RAM);
  // Made directly and not through Make, because this test deletes the sample itself.
  SampleInfo* track = CreateSampleOf(10, 16, MEM_RAM, "", 0);
  ASSERT_NE(track, nullptr);
  PlayListEntry* obj = CreatePlayListEntry("TEST", __LINE__);
  // The lock counts as a user of src, and deleting the track has to give it back, as the check for
  // 0 users shows.
  obj->ple_Sample = LockSample(src);
  AddTail(&track->si_Objects.list, obj);
  track->si_Objects.count = 1;
  PlayListEntry* point = CreatePlayListEntry("TEST", __LINE__);
  AddTail(&track->si_Automation[3].as_Points.list, point);
  track->si_Automation[3].as_Points.count = 1;
  // Counted after both entries were taken from the pool, so the object and the curve point must
  // raise it by exactly 2.
  const int32_t freeBefore = TheSampleBase->sb_FreePLE.count;
  DeleteSample(nullptr, track);
  EXPECT_EQ(src->si_Users, 0);
  EXPECT_EQ(TheSampleBase->sb_FreePLE.count, freeBefore + 2);
  // Null is reported with a message and otherwise ignored.
  DeleteSample(nullptr, nullptr);
  EXPECT_EQ(ui->CountText("No SampleInfo in DeleteSample"), 1);
}

}  // namespace

namespace {

// The block that holds an address, found by walking the list.
BlockEntry* WalkToBlock(SampleInfo* s, int32_t address) {
  // The plain reference for FindBlockEntry: a block holds its first sample but not its end, and an
  // address outside the data gives null.
  for (auto* b = FirstEntry<BlockEntry>(&s->si_Blocks.list); b; b = NextEntry(b))
    if (address >= b->be_FirstSample && address < b->be_EndSample) return b;
  return nullptr;
}

TEST_F(SampleTest, FindBlockEntryFollowsEveryGrowAndShrink) {
  constexpr int32_t kShorts = kBlockSize / 2;
  for (uint32_t storage : {MEM_RAM, MEM_HD}) {
    SampleInfo* s = Make(3 * kShorts + 5, 16, storage | MEM_MONO, storage == MEM_HD ? "find.S0" : "");
    ASSERT_NE(s, nullptr);
    // The lengths grow and shrink by several blocks, end on a block boundary or beside one, and
    // pass through 0, where no address has a block. A lookup that kept something from the old
    // block list would differ from the walk.
    for (int32_t length : {3 * kShorts + 5, 7 * kShorts, kShorts + 1, 0, 2 * kShorts, 5 * kShorts - 3}) {
      ASSERT_EQ(SetSampleSize(s, length), 1);
      // Probes one before, on and one after each block start, from -1 to past the longest length
      // of seven blocks.
      for (int32_t k = 0; k <= 8; ++k)
        for (int32_t at : {k * kShorts - 1, k * kShorts, k * kShorts + 1})
          EXPECT_EQ(FindBlockEntry(s, at), WalkToBlock(s, at)) << length << " " << at;
    }
  }
}

TEST_F(SampleTest, ACopyReadsOnlyTheTargetBlocksItCoversInPart) {
  constexpr int32_t kShorts = kBlockSize / 2;
  SampleInfo* source = Make(4 * kShorts, 16, MEM_HD | MEM_MONO, "from.S0");
  SampleInfo* target = Make(4 * kShorts, 16, MEM_HD | MEM_MONO, "to.S0");
  WriteAll(source, std::vector<uint8_t>(4 * kBlockSize, 0x11));
  WriteAll(target, std::vector<uint8_t>(4 * kBlockSize, 0x22));
  ASSERT_EQ(WriteAllPagesForSI(source), 1);
  ASSERT_EQ(WriteAllPagesForSI(target), 1);
  // The pages are first written out and then freed, so the copy has to fetch from the files and
  // its reads can be seen.
  ASSERT_EQ(FreeAllPagesForSI(source), 1);
  ASSERT_EQ(FreeAllPagesForSI(target), 1);
  FileInstrumentation in;
  in.recordReads = true;
  SetFileInstrumentation(&in);
  // From the middle of block 0 to the middle of block 3: blocks 1 and 2 are
  // overwritten whole, 0 and 3 keep a part of what they held.
  ASSERT_EQ(CopySampleData(source, target, 0, kShorts / 2, 3 * kShorts, 0), 1);
  // Switched off before ReadAll below, so that its reads are not recorded as part of the copy.
  SetFileInstrumentation(nullptr);
  std::vector<int64_t> targetReads;
  // The source's reads are recorded too, so the target's are picked out by path.
  for (const FileWriteEvent& r : in.reads)
    if (r.path == target->si_Extension->se_Path) targetReads.push_back(r.offset);
  // Reads at the starts of blocks 0 and 3 and no others: reading blocks 1 and 2 would be wasted,
  // while skipping 0 or 3 would lose the part of them the copy leaves alone.
  EXPECT_EQ(targetReads, (std::vector<int64_t>{0, 3 * int64_t{kBlockSize}}));
  std::vector<uint8_t> want(4 * kBlockSize, 0x11);
  // Half a block of bytes is kShorts / 2 samples, the part before the copy's start; the same
  // amount is kept at the end.
  std::fill(want.begin(), want.begin() + kBlockSize / 2, 0x22);
  std::fill(want.end() - kBlockSize / 2, want.end(), 0x22);
  EXPECT_EQ(ReadAll(target), want);
}

}  // namespace
