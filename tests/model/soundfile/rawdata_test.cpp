#include "model/soundfile/rawdata.h"

#include <gtest/gtest.h>

#include "model/soundfile/openfile.h"
#include "model/store/pagecache.h"
#include "platform/file/file.h"
#include "tests/model/soundproject_tools.h"
#include "tests/support/kill_loop.h"

namespace {

using namespace soundfile_test;

class RawData : public ProjektTest {
 protected:
  ProjektInfo* Make(int tracks, int bits, uint32_t storage, int32_t length) {
    return ProjektBuilder("R" + std::to_string(serial_++) + (storage == MEM_HD ? ".HDP" : ".RAP"))
        .Tracks(tracks).Bits(bits).Storage(storage).Length(length).Folder(TempDir()).Make();
  }
  int serial_ = 0;
};

// The bytes a dump of these values holds.
std::vector<uint8_t> Encode(const std::vector<int32_t>& values, int width, bool bigEndian,
                            bool unsigned8) {
  std::vector<uint8_t> out;
  for (int32_t v : values) {
    if (width == 1) {
      out.push_back(static_cast<uint8_t>(unsigned8 ? v + 128 : v));
    } else if (bigEndian) {
      out.push_back(static_cast<uint8_t>(v >> 8));
      out.push_back(static_cast<uint8_t>(v));
    } else {
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
    }
  }
  return out;
}

TEST_F(RawData, EveryDumpModeWritesItsLayoutAndReadsBack) {
  struct Row {
    int mode;
    int tracks;
    int bits;
    uint32_t storage;
    bool bigEndian;
    bool unsigned8;
    bool interleaved;
  };
  const Row rows[] = {
      {DUMP_MONO16, 1, 16, MEM_RAM, false, false, false},
      {DUMP_FIRST, 1, 16, MEM_HD, false, false, false},
      {DUMP_MONO16BE, 1, 16, MEM_RAM, true, false, false},
      {DUMP_MONO16BE, 1, 16, MEM_HD, true, false, false},
      {DUMP_MONO8S, 1, 8, MEM_RAM, false, false, false},
      {DUMP_MONO8S, 1, 8, MEM_HD, false, false, false},
      {DUMP_MONO8U, 1, 8, MEM_RAM, false, true, false},
      {DUMP_MONO8U, 1, 8, MEM_HD, false, true, false},
      {DUMP_STEREO16, 2, 16, MEM_RAM, false, false, true},
      {DUMP_STEREO16BE, 2, 16, MEM_RAM, true, false, true},
      {DUMP_STEREO16BE, 2, 16, MEM_HD, true, false, true},
      {DUMP_STEREO8S, 2, 8, MEM_RAM, false, false, true},
      {DUMP_STEREO8S, 2, 8, MEM_HD, false, false, true},
      {DUMP_STEREO8U, 2, 8, MEM_RAM, false, true, true},
      {DUMP_STEREO8U, 2, 8, MEM_HD, false, true, true},
      {DUMP_TWO_TRACKS, 2, 16, MEM_RAM, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("mode " + std::to_string(row.mode) + (row.storage == MEM_HD ? " HD" : " RAM"));
    ProjektInfo* p = Make(row.tracks, row.bits, row.storage, 40000);  // two blocks and more
    ASSERT_NE(p, nullptr);
    std::vector<std::vector<int32_t>> channels;
    for (int t = 0; t < row.tracks; ++t) channels.push_back(FillTrack(GetTrack(p, t), 200 + 50 * t, t));
    std::string path = TempDir() + "dump.raw";
    ASSERT_EQ(WriteDumpFile(path, p, row.mode), 1);
    // The project is unchanged by the writing.
    for (int t = 0; t < row.tracks; ++t) EXPECT_EQ(TrackValues(GetTrack(p, t)), channels[t]);

    std::vector<int32_t> order;
    if (row.interleaved) order = Interleave(channels);
    else for (const auto& c : channels) order.insert(order.end(), c.begin(), c.end());
    EXPECT_EQ(ReadAll(path), Encode(order, row.bits / 8, row.bigEndian, row.unsigned8));
    if (row.mode == DUMP_MONO8U && row.storage == MEM_HD) {
      // Unsigned bytes are what the HD track's own file holds.
      WriteAllPagesForPI(p);
      EXPECT_EQ(ReadAll(GetTrack(p, 0)->si_Extension->se_Path), ReadAll(path));
    }

    ProjektInfo* back = Make(row.tracks, row.bits, row.storage, 40000);
    std::string name = path;
    HMMIO file = MyOpenFile(name, MMIO_READ, 1);
    ASSERT_EQ(ReadDumpData(back, file, row.mode, path), 1);
    Close(file);
    for (int t = 0; t < row.tracks; ++t) EXPECT_EQ(TrackValues(GetTrack(back, t)), channels[t]);
  }
  EXPECT_TRUE(ui->shown.empty());
}

// The readers take the source in chunks of many blocks and write an HD
// track's file a chunk at a time (the writers write a chunk at a time too):
// over several chunks, an odd length and a
// file that ends early (the rest silence), every layout gives the values of
// the source on HD as on RAM, and the overview built on the way is the one a
// pass over the finished tracks computes.
TEST_F(RawData, LongReadsGiveTheSourceValuesAndOverviewOnHdAsOnRam) {
  struct Row {
    int mode;
    int tracks;
    int bits;
    bool bigEndian;
    bool unsigned8;
    bool interleaved;
  };
  const Row rows[] = {
      // (the signed 8-bit and mono big-endian forms take the same roads as
      // these; the short test above covers them)
      {DUMP_STEREO16, 2, 16, false, false, true}, {DUMP_STEREO16BE, 2, 16, true, false, true},
      {DUMP_STEREO8U, 2, 8, false, true, true},   {DUMP_MONO16, 1, 16, false, false, false},
      {DUMP_MONO8U, 1, 8, false, true, false},
  };
  for (const Row& row : rows) {
    // Past two chunks of either width, ending inside a group of 128.
    const int32_t length = (row.bits == 8 ? 1048576 : 524288) + 1001;
    std::vector<std::vector<int32_t>> channels(static_cast<size_t>(row.tracks));
    for (int t = 0; t < row.tracks; ++t)
      for (int32_t i = 0; i < length; ++i) {
        const int32_t v = static_cast<int32_t>((static_cast<uint32_t>(i) * 2654435761u + 977u * t) >> 7);
        channels[t].push_back(row.bits == 8 ? static_cast<int8_t>(v) : static_cast<int16_t>(v));
      }
    std::vector<int32_t> order = row.interleaved ? Interleave(channels) : channels[0];
    std::vector<uint8_t> bytes = Encode(order, row.bits / 8, row.bigEndian, row.unsigned8);
    std::vector<bool> cases = {false};
    if (row.tracks == 2 && row.bits == 16) cases.push_back(true);
    for (bool shortFile : cases) {
      // A short file loses its last 5000 frames.
      const size_t cut = shortFile ? static_cast<size_t>(5000 * row.tracks * row.bits / 8) : 0;
      const std::string path = TempDir() + "long.raw";
      WriteAll(path, std::vector<uint8_t>(bytes.begin(), bytes.end() - static_cast<ptrdiff_t>(cut)));
      std::vector<std::vector<int32_t>> expected = channels;
      if (shortFile)
        for (auto& c : expected) std::fill(c.end() - 5000, c.end(), 0);
      std::vector<std::vector<int32_t>> overviews[2];
      int side = 0;
      ui->shown.clear();
      for (uint32_t storage : {MEM_HD, MEM_RAM}) {
        SCOPED_TRACE("mode " + std::to_string(row.mode) + (storage == MEM_HD ? " HD" : " RAM") +
                     (shortFile ? " short" : ""));
        ProjektInfo* p = Make(row.tracks, row.bits, storage, length);
        ASSERT_NE(p, nullptr);
        std::string name = path;
        HMMIO file = MyOpenFile(name, MMIO_READ, 1);
        ASSERT_EQ(ReadDumpData(p, file, row.mode, path), 1);
        Close(file);
        for (int t = 0; t < row.tracks; ++t) {
          SampleInfo* level1 = GetTrack(p, t)->si_Overview;
          ASSERT_NE(level1, nullptr);
          overviews[side].push_back(TrackValues(level1));
          overviews[side].push_back(TrackValues(level1->si_Overview));
        }
        UpdateGraphicData(p, 0, p->pi_Size);
        if (!shortFile) {
          // Written back a chunk at a time, the dump is the source again.
          const std::string back = TempDir() + "back.raw";
          ASSERT_EQ(WriteDumpFile(back, p, row.mode), 1);
          EXPECT_TRUE(ReadAll(back) == bytes);
        }
        for (int t = 0; t < row.tracks; ++t) {
          ASSERT_EQ(TrackValues(GetTrack(p, t)), expected[t]);
          SampleInfo* level1 = GetTrack(p, t)->si_Overview;
          EXPECT_EQ(TrackValues(level1), overviews[side][2 * t]);
          EXPECT_EQ(TrackValues(level1->si_Overview), overviews[side][2 * t + 1]);
        }
        ++side;
      }
      EXPECT_EQ(overviews[0], overviews[1]);
      // The short file is reported, and nothing else is.
      EXPECT_EQ(ui->shown.size(), static_cast<size_t>(ui->CountText("Read error")));
      EXPECT_EQ(ui->CountText("Read error") > 0, shortFile);
    }
  }
}

TEST_F(RawData, AReadErrorFailsInEveryLayout) {
  struct Row {
    int mode;
    int tracks;
    int bits;
    uint32_t storage;
  };
  const Row rows[] = {{DUMP_MONO16, 1, 16, MEM_RAM},
                      {DUMP_MONO8U, 1, 8, MEM_HD},
                      {DUMP_STEREO16, 2, 16, MEM_HD},
                      {DUMP_STEREO8S, 2, 8, MEM_RAM},
                      {DUMP_TWO_TRACKS, 2, 16, MEM_RAM}};
  for (const Row& row : rows) {
    ProjektInfo* p = Make(row.tracks, row.bits, row.storage, 40000);
    ASSERT_NE(p, nullptr);
    const int64_t size = int64_t{40000} * row.tracks * row.bits / 8;
    std::string path = TempDir() + "whole.raw";
    WriteAll(path, std::vector<uint8_t>(static_cast<size_t>(size), 0x11));
    // At the start, inside the first block, and in the very last bytes.
    for (int64_t good : {int64_t{0}, int64_t{1000}, size - 3}) {
      SCOPED_TRACE("mode " + std::to_string(row.mode) + " fails after " + std::to_string(good));
      std::string name = path;
      HMMIO file = MyOpenFile(name, MMIO_READ, 1);
      ASSERT_NE(file, nullptr);
      FileInstrumentation damaged;
      damaged.failReadsAfterBytes = good;
      damaged.failPathSuffix = "whole.raw";
      SetFileInstrumentation(&damaged);
      ui->shown.clear();
      EXPECT_EQ(ReadDumpData(p, file, row.mode, path), 0);
      SetFileInstrumentation(nullptr);
      Close(file);
      EXPECT_EQ(ui->CountText("Read error"), 1);
    }
  }
}

TEST_F(RawData, ModesThatAreNotBuiltFail) {
  ProjektInfo* mono = Make(1, 16, MEM_RAM, 100);
  std::string path = TempDir() + "none.raw";
  HMMIO file = MyOpenFile(path, MMIO_CREATE | MMIO_READWRITE, 1);
  ASSERT_NE(file, nullptr);
  for (int mode : {0, 5, 8, 40, DUMP_INTERLEAVED16BE}) EXPECT_EQ(WriteDumpData(mono, file, mode, path), 0) << mode;
  EXPECT_EQ(WriteDumpData(mono, file, DUMP_STEREO16, path), 0);  // one track only
  EXPECT_EQ(mmioLength(file), 0);
  for (int mode : {0, 5, 43}) EXPECT_EQ(ReadDumpData(mono, file, mode, path), 0) << mode;
  Close(file);
  EXPECT_TRUE(ui->shown.empty());
}

// A mono source whose bytes an HD file keeps as they are goes over inside the
// system; an installed instrumentation keeps the copy to reads and writes.
// Both roads give the same channel file, values and overview, from a source
// at an odd offset, of lengths that end inside a chunk and a page, short of
// the track, and over a track whose stale pages are still in memory.
TEST_F(RawData, KernelCopyOfMonoGivesWhatReadAndWriteGive) {
  struct Row {
    int bits;
    int layout;
    int32_t length;  // of the track, in samples
    int64_t held;    // the source's bytes after its offset
    bool stale;      // the track's pages filled before
  };
  const Row rows[] = {
      {16, LAYOUT_STORED, 300001, 2 * 300001, false},
      {16, LAYOUT_STORED, 300001, 2 * 250000 + 1, true},
      {8, LAYOUT_UNSIGNED8, 600001, 600001, true},
      {8, LAYOUT_UNSIGNED8, 70001, 65537, false},
  };
  constexpr int64_t kOffset = 1237;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.bits) + " bits, " + std::to_string(row.length) + " samples");
    std::vector<uint8_t> bytes(static_cast<size_t>(kOffset + row.held));
    uint32_t seed = 7;
    for (uint8_t& b : bytes) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    const std::string path = TempDir() + "mono.raw";
    WriteAll(path, bytes);
    std::vector<uint8_t> files[2];
    std::vector<int32_t> values[2], overviews[2];
    for (int road = 0; road < 2; ++road) {
      SCOPED_TRACE(road == 0 ? "kernel copy" : "read and write");
      ProjektInfo* p = Make(1, row.bits, MEM_HD, row.length);
      ASSERT_NE(p, nullptr);
      SampleInfo* track = GetTrack(p, 0);
      if (row.stale) FillTrack(track, 1000);
      std::string name = path;
      HMMIO file = MyOpenFile(name, MMIO_READ, 1);
      ASSERT_NE(file, nullptr);
      SeekFile(file, kOffset, SEEK_FROM_START);
      FileInstrumentation plain;
      if (road == 1) SetFileInstrumentation(&plain);
      const bool read = ReadSampleData(track, file, path, row.layout);
      SetFileInstrumentation(nullptr);
      Close(file);
      ASSERT_TRUE(read);
      ASSERT_EQ(WriteAllPagesForSI(track), 1);
      files[road] = ReadAll(track->si_Extension->se_Path);
      values[road] = TrackValues(track);
      overviews[road] = TrackValues(track->si_Overview);
    }
    EXPECT_TRUE(files[0] == files[1]);
    EXPECT_EQ(values[0], values[1]);
    EXPECT_EQ(overviews[0], overviews[1]);
    // The values are the source's, silence after what it holds.
    const int bps = row.bits / 8;
    ASSERT_EQ(values[0].size(), static_cast<size_t>(row.length));
    for (int32_t i = 0; i < row.length; ++i) {
      const int64_t at = kOffset + int64_t{i} * bps;
      int32_t expected = 0;
      if (at + bps <= static_cast<int64_t>(bytes.size()))
        expected = bps == 2 ? static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8) : bytes[at] - 128;
      else if (at < static_cast<int64_t>(bytes.size()))
        expected = static_cast<int16_t>(bytes[at]);  // the last byte beside a silent one
      ASSERT_EQ(values[0][i], expected) << i;
    }
  }
}

// A long HD track goes to its file on a thread of its own while the source
// is read (a writer thread writes the chunks of a mono track or of a stereo
// pair). Both roads give the same channel files, overview
// and messages: over several chunks and an odd length, from a source that
// ends early (the rest silence, the short read told once), on a disk that
// refuses writes (told once, as the usual road tells it).
TEST_F(RawData, OverlappedReadsGiveWhatTheUsualRoadGives) {
  struct Row {
    int mode;
    int tracks;
    int bits;
    int layout;
  };
  // (the 8-bit forms take the same roads with other conversions: whole
  // sources only)
  const Row rows[] = {{DUMP_STEREO16, 2, 16, 0},
                      {DUMP_STEREO8U, 2, 8, 0},
                      {DUMP_MONO16, 1, 16, LAYOUT_STORED},
                      {DUMP_MONO8U, 1, 8, LAYOUT_UNSIGNED8}};
  constexpr int64_t kOffset = 1237;
  const int64_t usual = SetOverlappedReadMinimum(INT64_MAX);
  for (const Row& row : rows) {
    const int bps = row.bits / 8;
    // Past the writer's ring of chunks, ending inside a block.
    const int32_t length = 6 * 262144 / bps + 1001;
    const int64_t whole = int64_t{length} * bps * row.tracks;
    std::vector<uint8_t> bytes(static_cast<size_t>(kOffset + whole));
    uint32_t seed = 11;
    for (uint8_t& b : bytes) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    // Whole; short of its last 70000 bytes; into files that may not grow
    // past 1 MiB.
    for (int source = 0; source < (bps == 2 ? 3 : 1); ++source) {
      const bool cut = source == 1, limited = source == 2;
      const std::string path = TempDir() + "over.raw";
      WriteAll(path, std::vector<uint8_t>(bytes.begin(), bytes.end() - (cut ? 70000 : 0)));
      std::vector<std::vector<uint8_t>> files[2];
      std::vector<std::vector<int32_t>> overviews[2];
      std::vector<std::string> shown[2];
      int result[2] = {-1, -1};
      for (int road = 0; road < 2; ++road) {
        SCOPED_TRACE("mode " + std::to_string(row.mode) + (cut ? " cut" : limited ? " limited" : "") +
                     (road ? " overlapped" : " usual"));
        SetOverlappedReadMinimum(road ? 1 : INT64_MAX);
        ProjektInfo* p = Make(row.tracks, row.bits, MEM_HD, length);
        ASSERT_NE(p, nullptr);
        ui->shown.clear();
        auto read = [&] {
          std::string name = path;
          HMMIO file = MyOpenFile(name, MMIO_READ, 1);
          if (!file) return 2;
          SeekFile(file, kOffset, SEEK_FROM_START);
          const int ok = row.tracks == 2 ? ReadDumpData(p, file, row.mode, path)
                                         : ReadSampleData(GetTrack(p, 0), file, path, row.layout);
          Close(file);
          if (ok) WriteAllPagesForPI(p);
          // The messages go to the parent in a file.
          std::string said;
          for (const auto& s : ui->shown) said += s.text + "\x1e";
          // Each road's project has files of its own names.
          for (int t = 0; t < row.tracks; ++t)
            for (size_t at; (at = said.find(GetTrack(p, t)->si_Extension->se_Path)) != std::string::npos;)
              said.replace(at, GetTrack(p, t)->si_Extension->se_Path.size(), "track " + std::to_string(t));
          WriteAll(TempDir() + "said.txt", std::vector<uint8_t>(said.begin(), said.end()));
          return ok ? 1 : 0;
        };
        result[road] = limited ? killtest::RunWithFileLimit(1 << 20, read) : read();
        const std::vector<uint8_t> said = ReadAll(TempDir() + "said.txt");
        shown[road].push_back(std::string(said.begin(), said.end()));
        for (int t = 0; t < row.tracks; ++t) {
          files[road].push_back(ReadAll(GetTrack(p, t)->si_Extension->se_Path));
          if (!limited) overviews[road].push_back(TrackValues(GetTrack(p, t)->si_Overview));
        }
      }
      SetOverlappedReadMinimum(INT64_MAX);
      EXPECT_EQ(result[0], limited ? 0 : 1);
      EXPECT_EQ(result[1], result[0]);
      EXPECT_EQ(shown[1], shown[0]);
      EXPECT_TRUE(files[1] == files[0]);
      EXPECT_EQ(overviews[1], overviews[0]);
      // Something is said of the short read and of the refused write.
      EXPECT_EQ(shown[0][0].empty(), source == 0) << shown[0][0];
      if (source == 0) {
        // The channel files hold the source's data, split.
        for (int t = 0; t < row.tracks; ++t) {
          ASSERT_EQ(files[0][t].size(), static_cast<size_t>(int64_t{length} * bps));
          for (int64_t i = 0; i < length; i += 4999)
            for (int k = 0; k < bps; ++k) {
              uint8_t expected = bytes[kOffset + (i * row.tracks + t) * bps + k];
              ASSERT_EQ(files[0][t][i * bps + k], expected) << t << " " << i;
            }
        }
      }
    }
  }
  SetOverlappedReadMinimum(usual);
}

TEST_F(RawData, FileShorterThanTheTrackGivesSilenceAfterIt) {
  struct Row {
    int bits;
    uint32_t storage;
  };
  for (const Row& row : {Row{16, MEM_RAM}, Row{8, MEM_HD}}) {
    SCOPED_TRACE(row.bits);
    ProjektInfo* p = Make(1, row.bits, row.storage, 1000);
    FillTrack(GetTrack(p, 0), 1000);  // stale contents that must not survive
    std::vector<uint8_t> bytes(500, 0x10);
    std::string path = TempDir() + "short.raw";
    WriteAll(path, bytes);
    std::string name = path;
    HMMIO file = MyOpenFile(name, MMIO_READ, 1);
    ui->shown.clear();
    EXPECT_TRUE(ReadSampleData(GetTrack(p, 0), file, path, LAYOUT_STORED));
    Close(file);
    auto values = TrackValues(GetTrack(p, 0));
    const size_t held = 500 / (row.bits / 8);
    const int32_t first = row.bits == 16 ? 0x1010 : 0x10;  // signed bytes in the file
    for (size_t i = 0; i < values.size(); ++i)
      ASSERT_EQ(values[i], i < held ? first : 0) << i;
    EXPECT_EQ(ui->CountText("Read error"), 1);  // the short read is reported once
  }
}

}  // namespace
