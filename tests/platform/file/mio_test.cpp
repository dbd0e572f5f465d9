#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/file/file.h"
#include "platform/file/file_test_support.h"
#include "platform/file/instrument_modes.h"

namespace {

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

using MioFileTest = FileLayerTest;

TEST_F(MioFileTest, OpenErrors) {
  int error = 0;
  EXPECT_EQ(mmioOpen(Path("missing"), MMIO_READ, &error), nullptr);
  EXPECT_EQ(error, MMIOERR_FILENOTFOUND);
  EXPECT_EQ(mmioOpen(dir, MMIO_READ, &error), nullptr);
  EXPECT_EQ(error, MMIOERR_CANNOTOPEN);
  EXPECT_EQ(mmioClose(nullptr), MMIOERR_CANNOTCLOSE);
  HMMIO h = mmioOpen(Path("new"), MMIO_CREATE, &error);  // creating implies writing
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(mmioWritable(h));
  EXPECT_EQ(mmioPath(h), Path("new"));
  EXPECT_EQ(mmioClose(h), 0);
}

TEST_F(MioFileTest, SmallReadsAcrossTheBufferMatchTheFile) {
  const std::string data = Pattern(70000);
  Make("p.bin", data);
  HMMIO h = mmioOpen(Path("p.bin"), MMIO_READ);
  ASSERT_NE(h, nullptr);
  // Mixed sizes, some larger than the read buffer, some crossing its edge.
  const int64_t sizes[] = {1, 3, 4, 8, 8191, 2, 9000, 12, 40000, 5};
  std::string got;
  for (int round = 0; got.size() < data.size(); ++round) {
    const int64_t n = sizes[round % 10];
    std::string part(static_cast<size_t>(n), '\0');
    const int64_t r = mmioRead(h, part.data(), n);
    ASSERT_GE(r, 0);
    if (r == 0) break;
    got.append(part, 0, static_cast<size_t>(r));
  }
  EXPECT_EQ(got, data);
  char c;
  EXPECT_EQ(mmioRead(h, &c, 1), 0);
  // Backwards seeks land in and out of the buffered range.
  for (int64_t at : {69999, 8192, 8191, 0, 65536}) {
    ASSERT_EQ(mmioSeek(h, at, MMIO_SEEK_SET), at);
    ASSERT_EQ(mmioRead(h, &c, 1), 1);
    EXPECT_EQ(c, data[static_cast<size_t>(at)]) << at;
  }
  mmioClose(h);
}

TEST_F(MioFileTest, WritesAreSeenByLaterReadsOfTheSameHandle) {
  Make("rw.bin", Pattern(100));
  HMMIO h = mmioOpen(Path("rw.bin"), MMIO_READWRITE);
  ASSERT_NE(h, nullptr);
  char buf[4];
  ASSERT_EQ(mmioRead(h, buf, 4), 4);  // buffers the whole small file
  ASSERT_EQ(mmioSeek(h, 10, MMIO_SEEK_SET), 10);
  ASSERT_EQ(mmioWrite(h, "WXYZ", 4), 4);
  ASSERT_EQ(mmioSeek(h, 10, MMIO_SEEK_SET), 10);
  ASSERT_EQ(mmioRead(h, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "WXYZ");
  // A write past the end leaves a gap of zeros.
  ASSERT_EQ(mmioSeek(h, 4, MMIO_SEEK_END), 104);
  ASSERT_EQ(mmioWrite(h, "E", 1), 1);
  EXPECT_EQ(mmioLength(h), 105);
  ASSERT_EQ(mmioSeek(h, 100, MMIO_SEEK_SET), 100);
  ASSERT_EQ(mmioRead(h, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), std::string(4, '\0'));
  EXPECT_EQ(mmioSeek(h, -1, MMIO_SEEK_SET), -1);
  EXPECT_EQ(mmioTell(h), 104);
  mmioClose(h);

  HMMIO ro = mmioOpen(Path("rw.bin"), MMIO_READ);
  ASSERT_NE(ro, nullptr);
  EXPECT_EQ(mmioWrite(ro, "x", 1), -1);
  EXPECT_EQ(mmioRead(ro, buf, -1), -1);
  mmioClose(ro);
}

TEST_F(MioFileTest, InstrumentationRecordsWritesAndFailsOnlyTheChosenFile) {
  HMMIO a = mmioOpen(Path("a.S0"), MMIO_CREATE | MMIO_READWRITE);
  HMMIO b = mmioOpen(Path("b.S0"), MMIO_CREATE | MMIO_READWRITE);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  FileInstrumentation inst;
  inst.recordWrites = true;
  inst.failWritesAfterBytes = 5;
  inst.failPathSuffix = "b.S0";
  SetFileInstrumentation(&inst);
  const std::string page(100, 'p');
  mmioSeek(a, 300, MMIO_SEEK_SET);
  EXPECT_EQ(mmioWrite(a, page.data(), 100), 100);
  mmioSeek(a, 0, MMIO_SEEK_SET);
  EXPECT_EQ(mmioWrite(a, page.data(), 50), 50);
  EXPECT_EQ(mmioWrite(b, page.data(), 8), 5);
  EXPECT_EQ(mmioWrite(b, page.data(), 8), -1);
  SetFileInstrumentation(nullptr);
  EXPECT_EQ(mmioWrite(b, page.data(), 8), 8);  // off again

  ASSERT_EQ(inst.writes.size(), 4u);
  const int64_t expected[][2] = {{300, 100}, {0, 50}, {0, 8}, {5, 8}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(inst.writes[i].offset, expected[i][0]) << i;
    EXPECT_EQ(inst.writes[i].size, expected[i][1]) << i;
  }
  EXPECT_EQ(inst.writes[0].path, Path("a.S0"));
  EXPECT_EQ(inst.writes[2].path, Path("b.S0"));
  EXPECT_EQ(mmioLength(b), 13);
  mmioClose(a);
  mmioClose(b);
}

// A file lengthened sparsely on a disk without a free block, as the
// simulated full disk has it when it behaves as a real one: writes over the
// bytes the file holds go through, a write into the hole or past the end
// needs a block and fails even for one byte, and making the lengthened part
// zeros again writes only where data is, so it needs no block either.
TEST_F(MioFileTest, ASparseTailTakesNoWriteOnAFullDiskButIsZeroedWithoutOne) {
  HMMIO f = mmioOpen(Path("sparse.S0"), MMIO_CREATE | MMIO_READWRITE);
  ASSERT_NE(f, nullptr);
  const std::string data = Pattern(12288);
  ASSERT_EQ(mmioWrite(f, data.data(), 12288), 12288);
  ASSERT_EQ(SetFileSize(&f, 1 << 20, Path("sparse.S0")), 1 << 20);
  FileInstrumentation full;
  full.failWritesAfterBytes = 0;
  SetFullDiskTakesOverwrites(true);
  SetFileInstrumentation(&full);
  const struct {
    int64_t at, size, written;
  } writes[] = {{100, 500, 500}, {12000, 288, 288}, {12000, 1000, 288}, {512 << 10, 1, -1}, {1 << 20, 1, -1}};
  for (const auto& w : writes) {
    SCOPED_TRACE(w.at);
    mmioSeek(f, w.at, MMIO_SEEK_SET);
    errno = 0;
    EXPECT_EQ(mmioWrite(f, data.data(), w.size), w.written);
    if (w.written != w.size) EXPECT_EQ(errno, ENOSPC);
  }
  // Some of the tail written before the disk filled, then zeroed whole.
  SetFileInstrumentation(nullptr);
  mmioSeek(f, 600 << 10, MMIO_SEEK_SET);
  ASSERT_EQ(mmioWrite(f, data.data(), 8192), 8192);
  SetFileInstrumentation(&full);
  EXPECT_TRUE(mmioZeroRange(f, 4096, (1 << 20) - 4096));
  SetFileInstrumentation(nullptr);
  SetFullDiskTakesOverwrites(false);
  std::string back(1 << 20, 'x');
  mmioSeek(f, 0, MMIO_SEEK_SET);
  ASSERT_EQ(mmioRead(f, back.data(), 1 << 20), 1 << 20);
  EXPECT_EQ(back.substr(0, 100), data.substr(0, 100));
  EXPECT_EQ(back.find_first_not_of('\0', 4096), std::string::npos);
  mmioClose(f);
}

TEST_F(MioFileTest, CopyMovesBothPositionsAndStopsAtTheSourcesEnd) {
  const std::string data = Pattern(300000);
  Make("from.bin", data);
  Make("to.bin", std::string(10, 'z'));
  FileInstrumentation inst;
  inst.failWritesAfterBytes = 5000;
  inst.failPathSuffix = "to.bin";
  // Through the copy's own buffer, then through the caller's block size (an
  // instrumentation is installed): the same bytes, the same positions.
  for (const bool instrumented : {false, true}) {
    SCOPED_TRACE(instrumented);
    HMMIO from = mmioOpen(Path("from.bin"), MMIO_READ);
    HMMIO to = mmioOpen(Path("to.bin"), MMIO_READWRITE);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    char head[3];
    ASSERT_EQ(mmioRead(to, head, 3), 3);  // fills the read buffer the copy overwrites
    ASSERT_EQ(mmioRead(from, head, 3), 3);
    FileInstrumentation none;
    SetFileInstrumentation(instrumented ? &none : nullptr);
    ASSERT_EQ(mmioSeek(to, 4, MMIO_SEEK_SET), 4);
    EXPECT_EQ(mmioCopy(from, to, 200000, 65520), 200000);
    EXPECT_EQ(mmioTell(from), 200003);
    EXPECT_EQ(mmioTell(to), 200004);
    // Past the source's end: the part there is.
    EXPECT_EQ(mmioCopy(from, to, 200000, 65520), 99997);
    EXPECT_EQ(mmioCopy(from, to, 10, 65520), -1);
    EXPECT_EQ(mmioCopy(from, to, 0, 65520), 0);
    ASSERT_EQ(mmioSeek(to, 0, MMIO_SEEK_SET), 0);
    std::string back(300001, '\0');
    ASSERT_EQ(mmioRead(to, back.data(), 300001), 300001);
    EXPECT_EQ(back, "zzzz" + data.substr(3));
    SetFileInstrumentation(nullptr);
    mmioClose(from);
    mmioClose(to);
    Make("to.bin", std::string(10, 'z'));
  }
  // A full disk: what fitted, then -1.
  HMMIO from = mmioOpen(Path("from.bin"), MMIO_READ);
  HMMIO to = mmioOpen(Path("to.bin"), MMIO_READWRITE);
  SetFileInstrumentation(&inst);
  EXPECT_EQ(mmioCopy(from, to, 20000, 4096), 5000);
  EXPECT_EQ(mmioCopy(from, to, 20000, 4096), -1);
  SetFileInstrumentation(nullptr);
  mmioClose(from);
  mmioClose(to);
}

TEST_F(MioFileTest, WriteAtAnOffsetLeavesThePositionAndIsRefusedWhileInstrumented) {
  Make("at.bin", std::string(10, 'z'));
  HMMIO f = mmioOpen(Path("at.bin"), MMIO_READWRITE);
  ASSERT_NE(f, nullptr);
  char head[3];
  ASSERT_EQ(mmioRead(f, head, 3), 3);  // fills the read buffer the write makes stale
  EXPECT_EQ(mmioWriteAt(f, "abc", 3, 4), 3);
  EXPECT_EQ(mmioWriteAt(f, "xy", 2, 12), 2);  // past the end: a hole before
  EXPECT_EQ(mmioTell(f), 3);
  std::string back(14, '\0');
  ASSERT_EQ(mmioSeek(f, 0, MMIO_SEEK_SET), 0);
  ASSERT_EQ(mmioRead(f, back.data(), 14), 14);
  EXPECT_EQ(back, std::string("zzzzabczzz\0\0xy", 14));
  // An installed instrumentation sees every write: the caller writes instead.
  FileInstrumentation none;
  SetFileInstrumentation(&none);
  errno = 0;
  EXPECT_EQ(mmioWriteAt(f, "q", 1, 0), -1);
  EXPECT_EQ(errno, EPERM);
  SetFileInstrumentation(nullptr);
  mmioClose(f);
}

TEST_F(MioFileTest, RangeCopyInsideTheSystemLeavesPositionsAndStopsAtTheSourcesEnd) {
  const std::string data = Pattern(300000);
  Make("from.bin", data);
  Make("to.bin", std::string(10, 'z'));
  HMMIO from = mmioOpen(Path("from.bin"), MMIO_READ);
  HMMIO to = mmioOpen(Path("to.bin"), MMIO_READWRITE);
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  char head[3];
  ASSERT_EQ(mmioRead(to, head, 3), 3);  // fills the read buffer the copy overwrites
  // Odd offsets on both sides; past the source's end, the part there is.
  EXPECT_EQ(mmioCopyRange(from, 1237, to, 5, 200001), 200001);
  EXPECT_EQ(mmioCopyRange(from, 250001, to, 200006, 100000), 49999);
  EXPECT_EQ(mmioCopyRange(from, 300000, to, 0, 10), -1);
  EXPECT_EQ(mmioTell(from), 0);
  EXPECT_EQ(mmioTell(to), 3);
  ASSERT_EQ(mmioSeek(to, 0, MMIO_SEEK_SET), 0);
  std::string back(250005, '\0');
  ASSERT_EQ(mmioRead(to, back.data(), 250005), 250005);
  EXPECT_EQ(back, "zzzzz" + data.substr(1237, 200001) + data.substr(250001));
  // An installed instrumentation sees every write: the caller writes instead.
  FileInstrumentation none;
  SetFileInstrumentation(&none);
  EXPECT_EQ(mmioCopyRange(from, 0, to, 0, 100), -1);
  SetFileInstrumentation(nullptr);
  mmioClose(from);
  mmioClose(to);
}

TEST_F(MioFileTest, ReadErrorsGiveMinusOneNeverAShortCount) {
  const std::string data = Pattern(20000);
  Make("r.bin", data);
  Make("s.bin", "ok");
  HMMIO h = mmioOpen(Path("r.bin"), MMIO_READ);
  HMMIO other = mmioOpen(Path("s.bin"), MMIO_READ);
  ASSERT_NE(h, nullptr);
  ASSERT_NE(other, nullptr);
  FileInstrumentation inst;
  inst.failReadsAfterBytes = 10000;
  inst.failPathSuffix = "r.bin";
  SetFileInstrumentation(&inst);
  std::string part(6000, '\0');
  ASSERT_EQ(mmioRead(h, part.data(), 6000), 6000);
  EXPECT_EQ(part, data.substr(0, 6000));
  EXPECT_EQ(mmioRead(h, part.data(), 6000), -1);  // crosses the damaged place
  EXPECT_EQ(mmioTell(h), 6000);
  EXPECT_EQ(mmioRead(h, part.data(), 1), -1);  // and the disk stays damaged
  char two[2];
  EXPECT_EQ(mmioRead(other, two, 2), 2);  // other files read on
  EXPECT_EQ(CheckedRead(h, part.data(), 10, "r.bin", 1), -1);
  EXPECT_EQ(ui->CountText("Read error in File r.bin"), 1);
  SetFileInstrumentation(nullptr);
  mmioClose(h);
  mmioClose(other);

  // A real error: the process's own memory file is a regular file whose
  // first page is never mapped.
  HMMIO memory = mmioOpen("/proc/self/mem", MMIO_READ);
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(mmioRead(memory, part.data(), 4), -1);
  EXPECT_EQ(mmioRead(memory, part.data(), 9000), -1);
  mmioClose(memory);
}

TEST_F(MioFileTest, OnlyRegularFilesOpenAndAPipeIsNeverWaitedFor) {
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  // The rows that could block come last, so that an open that succeeds
  // stops the test before one that would wait.
  const struct {
    std::string path;
    uint32_t mode;
  } rows[] = {{"/dev/zero", MMIO_READ}, {"/dev/null", MMIO_READWRITE}, {Path("pipe"), MMIO_READWRITE},
              {Path("pipe"), MMIO_READ}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path + " mode " + std::to_string(row.mode));
    int error = 0;
    HMMIO h = mmioOpen(row.path, row.mode, &error);
    if (h) mmioClose(h);
    ASSERT_EQ(h, nullptr);
    EXPECT_EQ(error, MMIOERR_CANNOTOPEN);
    DosHandle d = kDosInvalidHandle;
    if (row.mode == MMIO_READ) {
      EXPECT_NE(DosOpenFile(row.path, &d), 0);
      EXPECT_EQ(d, kDosInvalidHandle);
    }
  }
}

TEST_F(MioFileTest, DosFiles) {
  Make("cd.wav", "0123456789");
  DosHandle h = kDosInvalidHandle;
  ASSERT_EQ(DosOpenFile(Path("cd.wav"), &h), 0);
  int64_t pos = -1;
  EXPECT_EQ(DosSeekEnd(h, 0, &pos), 0);
  EXPECT_EQ(pos, 10);
  EXPECT_EQ(DosSeekSet(h, 6, &pos), 0);
  EXPECT_EQ(pos, 6);
  char buf[8];
  int64_t got = -1;
  EXPECT_EQ(DosReadFile(h, buf, 8, &got), 0);
  EXPECT_EQ(got, 4);
  EXPECT_EQ(std::string(buf, 4), "6789");
  EXPECT_EQ(DosReadFile(h, buf, 8, &got), 0);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(DosSeekEnd(h, -3, &pos), 0);
  EXPECT_EQ(pos, 7);
  EXPECT_NE(DosSeekSet(h, -1, &pos), 0);
  EXPECT_EQ(DosCloseFile(h), 0);

  EXPECT_EQ(DosOpenFile(Path("missing"), &h), ENOENT);
  EXPECT_EQ(h, kDosInvalidHandle);
  EXPECT_NE(DosOpenFile(dir, &h), 0);
  EXPECT_NE(DosCloseFile(kDosInvalidHandle), 0);
}

}  // namespace
