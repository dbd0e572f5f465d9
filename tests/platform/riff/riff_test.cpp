/*
 * Tests the RIFF chunk calls by writing nested files and reading them back. Creating a chunk
 * starts it, mmioAscend completes its size and pad byte, and mmioDescend enters a chunk or
 * searches for one inside its parent. WriteTestWave builds the sample that several tests share,
 * Walk flattens a file into a list of Seen records for comparison, and other tests feed hand-built
 * damaged bytes. Everything depends on the current file position, so the order of descend, read,
 * ascend and seek matters.
 */
#include "platform/riff/riff.h"

#include <stdio.h>
#include <sys/wait.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file/file_test_support.h"

namespace {

using RiffChunkTest = FileLayerTest;

// A chunk as read back: its path of ids from the form down, and its data
// (for a RIFF or LIST the type, then nothing: its children follow as their own).
struct Seen {
  std::string path;
  // Kept beside data because for a LIST the size covers the type and all children, while data
  // holds only the type.
  uint32_t size;
  std::string data;
  bool operator==(const Seen& o) const {
    return path == o.path && size == o.size && data == o.data;
  }
};

// Lets a failed comparison print readable chunks instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << s.path << " (" << s.size << ") \"" << s.data << "\"";
}

// Creates, fills and closes one chunk at the current position, inside whichever chunk is still
// open. A failed ASSERT leaves only this helper, not the test that called it.
void WriteChunk(HMMIO h, const char* id, const std::string& data) {
  MMCKINFO ck;
  ck.ckid = mmioStringToFOURCC(id);
  ASSERT_EQ(mmioCreateChunk(h, &ck, 0), 0);
  ASSERT_EQ(mmioWrite(h, data.data(), static_cast<int64_t>(data.size())),
            static_cast<int64_t>(data.size()));
  // Must follow the data at once: the size is taken from how far the position has moved since the
  // chunk was created.
  ASSERT_EQ(mmioAscend(h, &ck, 0), 0);
  EXPECT_EQ(ck.cksize, data.size());
  // The dirty mark says the size still has to be written; ascending settles that and clears it.
  EXPECT_EQ(ck.dwFlags & MMIO_DIRTY, 0u);
}

// Bytes are put together by hand, low byte first, so the expected data does not depend on the
// machine's byte order.
std::string Le16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(static_cast<uint16_t>(v)) + Le16(static_cast<uint16_t>(v >> 16)); }

std::string PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
  // Bytes per sample are rounded up: 8 bits take 1 byte, 12 bits take 2. Mono at 8000 Hz and 8
  // bits gives align 1 and 8000 bytes per second.
  const uint16_t align = static_cast<uint16_t>(channels * ((bits + 7) / 8));
  return Le16(1) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits);
}

// Writes a WAVE file with an odd-sized data chunk, nested lists and odd text
// chunks, all through the chunk functions.
void WriteTestWave(const std::string& path) {
  HMMIO h = mmioOpen(path, MMIO_CREATE | MMIO_READWRITE);
  ASSERT_NE(h, nullptr);
  MMCKINFO riff;
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  ASSERT_EQ(mmioCreateChunk(h, &riff, MMIO_CREATERIFF), 0);
  EXPECT_EQ(riff.dwFlags, MMIO_DIRTY);
  // The data begins right after the 8-byte header, so the form type counts as part of the data.
  EXPECT_EQ(riff.dwDataOffset, 8);
  WriteChunk(h, "fmt ", PcmFormat(1, 8000, 8));
  // Three bytes, an odd size, so a pad byte has to follow.
  WriteChunk(h, "data", "\x80\x90\x70");
  MMCKINFO info;
  info.fccType = mmioFOURCC('I', 'N', 'F', 'O');
  ASSERT_EQ(mmioCreateChunk(h, &info, MMIO_CREATELIST), 0);
  // A length of 5 takes in the terminating zero, which makes this text odd-sized as well.
  WriteChunk(h, "INAM", std::string("Tess", 5));
  WriteChunk(h, "ICMT", std::string("ab", 3));
  ASSERT_EQ(mmioAscend(h, &info, 0), 0);
  MMCKINFO adtl;
  adtl.fccType = mmioFOURCC('a', 'd', 't', 'l');
  ASSERT_EQ(mmioCreateChunk(h, &adtl, MMIO_CREATELIST), 0);
  WriteChunk(h, "labl", Le32(0) + std::string("x", 2));
  MMCKINFO inner;
  inner.fccType = mmioFOURCC('s', 'u', 'b', ' ');
  ASSERT_EQ(mmioCreateChunk(h, &inner, MMIO_CREATELIST), 0);
  WriteChunk(h, "note", "odd");
  // Chunks are closed from the inside out: sub, then adtl, later the RIFF. Each size is measured
  // from the position at ascent, so another order would give wrong sizes.
  ASSERT_EQ(mmioAscend(h, &inner, 0), 0);
  ASSERT_EQ(mmioAscend(h, &adtl, 0), 0);
  WriteChunk(h, "cue ", Le32(0));
  ASSERT_EQ(mmioAscend(h, &riff, 0), 0);
  // A RIFF size leaves out its own 8-byte header.
  EXPECT_EQ(riff.cksize, mmioLength(h) - 8);
  EXPECT_EQ(mmioClose(h), 0);
}

// Reads every chunk inside ck (a RIFF or LIST the file stands in) in order.
void Walk(HMMIO h, const MMCKINFO& parent, const std::string& prefix, std::vector<Seen>& out) {
  for (;;) {
    MMCKINFO ck;
    // Without a search flag this takes whichever chunk comes next, and the parent's end bounds it.
    const int rc = mmioDescend(h, &ck, &parent, 0);
    // The end of the parent is the normal way out of the loop.
    if (rc == MMIOERR_CHUNKNOTFOUND) return;
    ASSERT_EQ(rc, 0);
    const std::string path = prefix + "/" + FourccToString(ck.ckid);
    if (ck.ckid == FOURCC_LIST) {
      out.push_back({path, ck.cksize, FourccToString(ck.fccType)});
      // Descending into a LIST leaves the position after its type, at the first child, so the
      // recursion can start at once. Children get the list's type in their path, as in
      // "/LIST:INFO/INAM".
      Walk(h, ck, path + ":" + FourccToString(ck.fccType), out);
    } else {
      std::string data(ck.cksize, '\0');
      EXPECT_EQ(mmioRead(h, data.data(), ck.cksize), static_cast<int64_t>(ck.cksize));
      out.push_back({path, ck.cksize, data});
    }
    // Moves past whatever is left of the chunk and its pad byte; without it the next header would
    // be read from the wrong place.
    ASSERT_EQ(mmioAscend(h, &ck, 0), 0);
  }
}

std::string RunTool(const std::string& command, int* status) {
  std::string out;
  // Error output is joined to the normal output, so messages show up in the text the tests
  // examine.
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // A tool ended by a signal has no exit code and is reported as -1.
  const int rc = pclose(p);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

bool HaveTool(const std::string& tool) {
  int status = 0;
  // The shell's own lookup, which succeeds exactly when the name can be run.
  RunTool("command -v " + tool + " >/dev/null", &status);
  return status == 0;
}

TEST_F(RiffChunkTest, WrittenWaveReadsBackChunkForChunk) {
  WriteTestWave(Path("t.wav"));
  HMMIO h = mmioOpen(Path("t.wav"), MMIO_READ);
  ASSERT_NE(h, nullptr);
  MMCKINFO riff;
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), 0);
  // The form must end exactly where the file does.
  EXPECT_EQ(riff.dwDataOffset + riff.cksize, mmioLength(h));
  std::vector<Seen> seen;
  Walk(h, riff, "", seen);
  // Sizes count headers and pads of children but not a chunk's own pad. INFO is 4 for its type, 14
  // for INAM (8 + 5 + 1) and 12 for ICMT (8 + 3 + 1). In adtl, labl takes 14 and the inner list 8
  // + 4 + 12.
  const std::vector<Seen> expected = {
      {"/fmt ", 16, PcmFormat(1, 8000, 8)},
      {"/data", 3, "\x80\x90\x70"},
      {"/LIST", 4 + 14 + 12, "INFO"},
      {"/LIST:INFO/INAM", 5, std::string("Tess", 5)},
      {"/LIST:INFO/ICMT", 3, std::string("ab", 3)},
      {"/LIST", 4 + 14 + 4 + 8 + 12, "adtl"},
      {"/LIST:adtl/labl", 6, Le32(0) + std::string("x", 2)},
      {"/LIST:adtl/LIST", 4 + 12, "sub "},
      {"/LIST:adtl/LIST:sub /note", 3, "odd"},
      {"/cue ", 4, Le32(0)},
  };
  EXPECT_EQ(seen, expected);
  ASSERT_EQ(mmioAscend(h, &riff, 0), 0);
  EXPECT_EQ(mmioTell(h), mmioLength(h));
  mmioClose(h);

  // Every odd chunk is followed by its zero pad byte.
  const std::string bytes = Contents("t.wav");
  EXPECT_EQ(bytes.size() % 2, 0u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(4, 4), Le32(static_cast<uint32_t>(bytes.size() - 8)));
  // Offset 36 is 12 for the RIFF header and type plus 24 for the fmt chunk. The size field says 3,
  // though a fourth byte follows.
  EXPECT_EQ(bytes.substr(36, 12), "data" + Le32(3) + std::string("\x80\x90\x70\0", 4));
}

TEST_F(RiffChunkTest, FindsChunksAndFormsInsideTheirParent) {
  WriteTestWave(Path("t.wav"));
  HMMIO h = mmioOpen(Path("t.wav"), MMIO_READ);
  ASSERT_NE(h, nullptr);
  MMCKINFO riff;
  riff.fccType = mmioFOURCC('A', 'V', 'I', ' ');
  EXPECT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMIOERR_CHUNKNOTFOUND);
  // The failed search may have moved the position, and searches run forward from it.
  mmioSeek(h, 0, MMIO_SEEK_SET);
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), 0);
  EXPECT_EQ(mmioTell(h), 12);

  MMCKINFO list;
  list.fccType = mmioFOURCC('a', 'd', 't', 'l');
  // The INFO list comes first and has to be passed over, because its type does not match.
  ASSERT_EQ(mmioDescend(h, &list, &riff, MMIO_FINDLIST), 0);
  EXPECT_EQ(list.ckid, FOURCC_LIST);
  EXPECT_EQ(mmioTell(h), list.dwDataOffset + 4);
  MMCKINFO note;
  note.ckid = mmioFOURCC('n', 'o', 't', 'e');
  // "note" lies one level deeper: not a chunk of adtl itself.
  EXPECT_EQ(mmioDescend(h, &note, &list, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
  // "cue " follows the list in the file but lies outside it.
  mmioSeek(h, list.dwDataOffset + 4, MMIO_SEEK_SET);
  MMCKINFO cue;
  cue.ckid = mmioFOURCC('c', 'u', 'e', ' ');
  EXPECT_EQ(mmioDescend(h, &cue, &list, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
  // Back to the first chunk of the form, since the search does not go backwards.
  mmioSeek(h, 12, MMIO_SEEK_SET);
  ASSERT_EQ(mmioDescend(h, &cue, &riff, MMIO_FINDCHUNK), 0);
  EXPECT_EQ(cue.cksize, 4u);
  mmioClose(h);
}

TEST_F(RiffChunkTest, SoxAndLibsndfileAcceptTheFile) {
  WriteTestWave(Path("t.wav"));
  if (!HaveTool("sox") && !HaveTool("sndfile-info")) GTEST_SKIP() << "neither sox nor sndfile-info is installed";
  if (HaveTool("sox")) {
    int status = 0;
    const std::string out = RunTool("sox --i '" + Path("t.wav") + "'", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Channels       : 1"), std::string::npos) << out;
    EXPECT_NE(out.find("Sample Rate    : 8000"), std::string::npos) << out;
    EXPECT_NE(out.find("Precision      : 8-bit"), std::string::npos) << out;
    // Mono at 8 bits makes one sample per byte, so a pad byte counted as sound would show as 4.
    EXPECT_NE(out.find("3 samples"), std::string::npos) << out;
  }
  if (HaveTool("sndfile-info")) {
    int status = 0;
    const std::string out = RunTool("sndfile-info '" + Path("t.wav") + "'", &status);
    EXPECT_EQ(status, 0) << out;
    for (const char* piece : {"fmt  : 16", "data : 3", "LIST", "INFO", "INAM", "adtl", "cue ",
                              "Frames      : 3", "Channels    : 1"}) {
      EXPECT_NE(out.find(piece), std::string::npos) << piece << "\n" << out;
    }
    // Without its first letter the word matches both "Error" and "error".
    EXPECT_EQ(out.find("rror"), std::string::npos) << out;
  }
}

// ---------------------------------------------------------------------------
// Damaged files

struct Damaged {
  const char* label;
  std::string bytes;  // the file
  uint32_t flags;     // how to descend into the WAVE form's first chunk
  const char* find;   // id searched with MMIO_FINDCHUNK, or null
  int result;
};

// Takes exactly four characters, so an id must be written with its trailing blank. The size is the
// caller's claim and need not match what follows.
std::string Header(const char* id, uint32_t size) { return std::string(id, 4) + Le32(size); }
// The size passed in has to include the 4 bytes of "WAVE".
std::string Riff(uint32_t size) { return Header("RIFF", size) + "WAVE"; }

TEST_F(RiffChunkTest, DamagedChunkSizesGiveErrorsNotReadsPastTheEnd) {
  // 24 bytes with its header, the 24 in the sums below.
  const std::string fmt = Header("fmt ", 16) + PcmFormat(1, 8000, 8);
  // Form sizes are written as sums: type, fmt, data header, data bytes. In the second case all six
  // bytes are in the file but reach past the form, so checking against the file's length alone
  // would not do. In the third, data starts at 44, and 44 + 0xFFFFFFFF in 32 bits wraps to 43,
  // which would look harmless. A search that has to skip an overrunning chunk finds nothing, while
  // entering such a chunk is a read error.
  const std::vector<Damaged> cases = {
      {"data runs past the end of the file", Riff(4 + 24 + 8 + 3) + fmt + Header("data", 100) + "abc",
       MMIO_FINDCHUNK, "data", MMIOERR_CANNOTREAD},
      {"data larger than its RIFF", Riff(4 + 24 + 8 + 2) + fmt + Header("data", 6) + "abcdef",
       MMIO_FINDCHUNK, "data", MMIOERR_CANNOTREAD},
      {"size of 4 GiB - 1", Riff(4 + 24 + 8 + 2) + fmt + Header("data", 0xFFFFFFFF) + "ab",
       MMIO_FINDCHUNK, "data", MMIOERR_CANNOTREAD},
      {"header cut off", Riff(4 + 24 + 5) + fmt + std::string("data\x03", 5), MMIO_FINDCHUNK,
       "data", MMIOERR_CHUNKNOTFOUND},
      {"skipped chunk overruns the form", Riff(4 + 8 + 2) + Header("junk", 50) + "ab" + fmt,
       MMIO_FINDCHUNK, "fmt ", MMIOERR_CHUNKNOTFOUND},
      {"LIST too short for its type", Riff(4 + 8 + 2) + Header("LIST", 2) + "ab", 0, nullptr,
       MMIOERR_CANNOTREAD},
      {"no chunk at all", Riff(4), 0, nullptr, MMIOERR_CHUNKNOTFOUND},
      {"intact", Riff(4 + 24 + 8 + 4) + fmt + Header("data", 3) + "abc" + std::string(1, '\0'),
       MMIO_FINDCHUNK, "data", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Make("d.wav", c.bytes);
    HMMIO h = mmioOpen(Path("d.wav"), MMIO_READ);
    ASSERT_NE(h, nullptr);
    MMCKINFO riff;
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    // The damage lies inside the form, so entering the form itself has to work in every case.
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), 0);
    MMCKINFO ck;
    if (c.find) ck.ckid = mmioStringToFOURCC(c.find);
    EXPECT_EQ(mmioDescend(h, &ck, &riff, c.flags), c.result);
    // Holds for failures too: no path may leave the position beyond the end.
    EXPECT_LE(mmioTell(h), mmioLength(h));
    mmioClose(h);
  }
}

TEST_F(RiffChunkTest, FormLargerThanTheFileIsNotEntered) {
  // The form claims 1000 bytes, but the file holds 22.
  Make("d.wav", Riff(1000) + Header("data", 2) + "ab");
  HMMIO h = mmioOpen(Path("d.wav"), MMIO_READ);
  ASSERT_NE(h, nullptr);
  MMCKINFO riff;
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  EXPECT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMIOERR_CANNOTREAD);
  // A refused descent puts the position back, so the caller can try something else from the same
  // place.
  EXPECT_EQ(mmioTell(h), 0);
  mmioClose(h);
}

// ---------------------------------------------------------------------------
// Ascending

TEST_F(RiffChunkTest, ChunkWhoseSizeTheCallerFixedStillGetsItsPadByte) {
  HMMIO h = mmioOpen(Path("f.bin"), MMIO_CREATE | MMIO_READWRITE);
  ASSERT_NE(h, nullptr);
  MMCKINFO ck;
  ck.ckid = mmioFOURCC('I', 'N', 'A', 'M');
  ASSERT_EQ(mmioCreateChunk(h, &ck, 0), 0);
  ASSERT_EQ(mmioWrite(h, "abc", 3), 3);
  // The caller writes the size itself and clears the mark, then ascends.
  ck.cksize = static_cast<uint32_t>(mmioTell(h) - ck.dwDataOffset);
  // The size field is the 4 bytes just before the data.
  mmioSeek(h, ck.dwDataOffset - 4, MMIO_SEEK_SET);
  ASSERT_EQ(mmioWrite(h, Le32(ck.cksize).data(), 4), 4);
  // Back to the end of the data, as if the size had never been visited.
  mmioSeek(h, ck.dwDataOffset + ck.cksize, MMIO_SEEK_SET);
  // With the mark cleared, mmioAscend has no size left to write, but the pad byte is still due.
  ck.dwFlags &= ~MMIO_DIRTY;
  ASSERT_EQ(mmioAscend(h, &ck, 0), 0);
  // 8 for the header, 3 of data, 1 pad.
  EXPECT_EQ(mmioTell(h), 12);
  mmioClose(h);
  EXPECT_EQ(Contents("f.bin"), "INAM" + Le32(3) + std::string("abc\0", 4));
}

TEST_F(RiffChunkTest, AscendingAChunkThatWasOnlyReadWritesNothing) {
  const std::string bytes = Header("note", 3) + "odd";  // its pad byte is missing
  Make("r.bin", bytes);
  HMMIO h = mmioOpen(Path("r.bin"), MMIO_READWRITE);
  ASSERT_NE(h, nullptr);
  MMCKINFO ck;
  // With no parent, the chunk is taken at the top level of the file.
  ASSERT_EQ(mmioDescend(h, &ck, nullptr, 0), 0);
  ASSERT_EQ(mmioAscend(h, &ck, 0), 0);
  // One past the 11 bytes the file has: the position allows for the pad byte even where it is
  // missing.
  EXPECT_EQ(mmioTell(h), 12);
  mmioClose(h);
  // The file is open for writing, so only the chunk's having been read, not created, keeps the pad
  // from being added.
  EXPECT_EQ(Contents("r.bin"), bytes);
}

TEST_F(RiffChunkTest, FullDiskGivesCannotWrite) {
  HMMIO h = mmioOpen(Path("full.wav"), MMIO_CREATE | MMIO_READWRITE);
  ASSERT_NE(h, nullptr);
  FileInstrumentation inst;
  // The budget is used up exactly by the calls that must succeed: 12, then 20, then 23 bytes. The
  // pad would be the 24th.
  inst.failWritesAfterBytes = 12 + 8 + 3;  // the RIFF and data headers, three data bytes
  SetFileInstrumentation(&inst);
  MMCKINFO riff;
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  ASSERT_EQ(mmioCreateChunk(h, &riff, MMIO_CREATERIFF), 0);
  MMCKINFO data;
  data.ckid = mmioFOURCC('d', 'a', 't', 'a');
  ASSERT_EQ(mmioCreateChunk(h, &data, 0), 0);
  ASSERT_EQ(mmioWrite(h, "abc", 3), 3);
  EXPECT_EQ(mmioAscend(h, &data, 0), MMIOERR_CANNOTWRITE);  // no room for the pad byte
  MMCKINFO more;
  more.ckid = mmioFOURCC('m', 'o', 'r', 'e');
  EXPECT_EQ(mmioCreateChunk(h, &more, 0), MMIOERR_CANNOTWRITE);
  // The instrumentation is a local registered by address, so it is taken out before it goes out of
  // scope, and before the close.
  SetFileInstrumentation(nullptr);
  mmioClose(h);
}

TEST_F(RiffChunkTest, FourCharacterCodes) {
  // The first character sits in the lowest byte: 'R' is 0x52 and ends the hex number. Stored low
  // byte first, the code therefore reads as its text.
  EXPECT_EQ(mmioFOURCC('R', 'I', 'F', 'F'), 0x46464952u);
  // A shorter id is filled up with blanks.
  EXPECT_EQ(mmioStringToFOURCC("fmt"), mmioFOURCC('f', 'm', 't', ' '));
  EXPECT_EQ(FourccToString(mmioFOURCC('d', 'a', 't', 'a')), "data");
}

}  // namespace
