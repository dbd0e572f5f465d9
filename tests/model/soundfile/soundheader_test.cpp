/*
 * These tests build WAVE and AIFF files byte by byte, or let sox and ffmpeg write them, and check
 * what the header readers make of them. Chunk appends one chunk to a body, Container wraps the
 * body and fills in the total size last, and the result reaches the reader as a MemorySource or as
 * a file opened through a Dos handle. SoundFileHeader::Read accepts a file, refuses it with one
 * message, or takes it as raw samples. ReadAiffHeader instead leaves its results in the globals
 * ImportHeader and ImportDataOffset, so those have to be checked before the next call.
 */
#include "model/soundfile/soundheader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "model/soundfile/bytesource.h"
#include "model/soundfile/filetype.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "platform/textkit/textkit.h"
#include "tests/model/soundfile_tools.h"
#include "tests/support/core_fixture.h"

namespace {

using namespace soundfile_test;

class SoundHeader : public CoreTest {};

// The most significant byte goes first: i = 0 shifts by 24, i = 3 by 0.
void PutBE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Chunks of a big- or little-endian container.
void Chunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& data,
           bool big) {
  out.insert(out.end(), id, id + 4);
  uint8_t s[4];
  // The size field counts the data alone, without the pad byte. Five bytes of data state a size of
  // 5 but take 4 + 4 + 5 + 1 = 14 bytes of the file.
  if (big) PutBE32(s, static_cast<uint32_t>(data.size()));
  else PutLE32(s, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), s, s + 4);
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() & 1) out.push_back(0);
}

std::vector<uint8_t> Container(const char* id, const char* form, const std::vector<uint8_t>& body,
                               bool big) {
  std::vector<uint8_t> out(id, id + 4);
  // Room for the size field, which can only be filled in once the body is in place.
  out.resize(8);
  out.insert(out.end(), form, form + 4);
  out.insert(out.end(), body.begin(), body.end());
  // The id and the size field itself, 8 bytes, are not counted, but the form is.
  if (big) PutBE32(&out[4], static_cast<uint32_t>(out.size() - 8));
  else PutLE32(&out[4], static_cast<uint32_t>(out.size() - 8));
  return out;
}

// A 16-byte PCM format with 2 channels of 16 bits. A frame therefore takes 4 bytes, and 44100 Hz
// gives 176400 bytes per second.
std::vector<uint8_t> WaveFormat(uint32_t rate) {
  std::vector<uint8_t> f(16);
  PutLE16(&f[0], 1);
  PutLE16(&f[2], 2);
  PutLE32(&f[4], rate);
  PutLE32(&f[8], rate * 4);
  PutLE16(&f[12], 4);
  PutLE16(&f[14], 16);
  return f;
}

// With a 10-byte rate this makes 18 bytes, so the whole COMM chunk takes 26. The offset sums in
// the AIFF tests count on that.
std::vector<uint8_t> Comm(uint16_t channels, uint32_t frames, uint16_t bits,
                          const std::vector<uint8_t>& rate) {
  std::vector<uint8_t> c(8);
  c[0] = static_cast<uint8_t>(channels >> 8);
  c[1] = static_cast<uint8_t>(channels);
  PutBE32(&c[2], frames);
  c[6] = static_cast<uint8_t>(bits >> 8);
  c[7] = static_cast<uint8_t>(bits);
  c.insert(c.end(), rate.begin(), rate.end());
  return c;
}

// The exponent 0x400E less the bias 0x3FFF is 15, so the leading 16 bits of the mantissa, 0xAC44,
// are read as the whole number 44100. One less in the exponent halves the value, which gives the
// 22050 row below.
const std::vector<uint8_t> k44100 = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};

TEST_F(SoundHeader, ExtendedNumbers) {
  struct Row {
    std::vector<uint8_t> bytes;
    double value;
  };
  const Row rows[] = {
      {k44100, 44100.0},
      {{0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 22050.0},
      {{0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, -44100.0},
      {{0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, 1.0},
      {std::vector<uint8_t>(10), 0.0},
      {{0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0.0},  // infinity
  };
  // Exact comparison is right here, as each expected value can be held by a double without
  // rounding.
  for (const Row& row : rows) EXPECT_EQ(ExtendedToDouble(row.bytes.data()), row.value);
  uint32_t v = 0x11223344;
  SwapBytes32(v);
  EXPECT_EQ(v, 0x44332211u);
  uint16_t w = 0xAABB;
  SwapBytes16(w);
  EXPECT_EQ(w, 0xBBAA);
}

TEST_F(SoundHeader, CdAudioInRiffRifxAndAiffFromSox) {
  if (!HaveTool("sox")) GTEST_SKIP() << "sox is not installed";
  struct Row {
    const char* command;  // {out} is the file made
    const char* name;
    // The value expected in sfh_BigEndian, also used to choose the byte order for decoding.
    int32_t big;
  };
  // FFmpeg writes a LIST chunk before the data; on a pipe it cannot come back
  // to fill in the sizes.
  const Row rows[] = {
      {"sox -n -r 44100 -c 2 -b 16 {out} synth 0.1 sine 440 sine 880", "a.wav", 0},
      {"sox -n -r 44100 -c 2 -b 16 -B {out} synth 0.1 sine 440 sine 880", "b.wav", 1},
      {"sox -n -r 44100 -c 2 -b 16 {out} synth 0.1 sine 440 sine 880", "c.aiff", 1},
      {"ffmpeg -v error -f lavfi -i sine=f=440:d=0.1 -ac 2 -c:a pcm_s16le -y {out}", "d.wav", 0},
      {"ffmpeg -v error -f lavfi -i sine=f=440:d=0.1 -ac 2 -c:a pcm_s16le -f wav - > {out}", "e.wav", 0},
      {"ffmpeg -v error -f lavfi -i sine=f=440:d=0.1 -ac 2 -f aiff - > {out}", "f.aiff", 1},
  };
  const bool haveFfmpeg = HaveTool("ffmpeg");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string command = row.command;
    // Without ffmpeg the sox rows still run; sox itself is needed for each row, since it also
    // supplies the samples to compare with.
    if (command.starts_with("ffmpeg") && !haveFfmpeg) continue;
    TempDir dir;
    std::string file = dir / row.name;
    // Only the first {out} is replaced, so a command may name its output just once.
    command.replace(command.find("{out}"), 5, "'" + file + "'");
    // Grouped, so that a row's own redirection is not the one that is undone.
    ASSERT_TRUE(RunTool("{ " + command + "; }")) << command;
    auto bytes = ReadAll(file);
    MemorySource source(bytes);
    SoundFileHeader header;
    ASSERT_EQ(header.Read(file, source), 1);
    EXPECT_EQ(header.sfh_HeaderFound, 1);
    EXPECT_EQ(header.sfh_BigEndian, row.big);
    // 0.1 seconds at 44100 Hz are 4410 frames of 4 bytes, 17640 bytes. This holds for the piped
    // rows too, whose header was written before the length was known.
    EXPECT_EQ(header.sfh_DataLength, 4410u * 4);
    // Has to stop the test on failure, because the next step reads this range straight out of the
    // buffer.
    ASSERT_LE(header.sfh_DataOffset + header.sfh_DataLength, bytes.size());
    auto ours = DecodeSamples(bytes.data() + header.sfh_DataOffset, header.sfh_DataLength, 2,
                              row.big != 0, false);
    EXPECT_EQ(ours, SoxSamples(file, 16, dir.path().string()));
    // The same through the closed library's calls on the file.
    DosHandle handle = kDosInvalidHandle;
    ASSERT_EQ(DosOpenFile(file, &handle), 0);
    SoundFileHeader fromFile;
    EXPECT_EQ(fromFile.Read(file, handle), 1);
    DosCloseFile(handle);
    EXPECT_EQ(fromFile.sfh_DataOffset, header.sfh_DataOffset);
    EXPECT_EQ(fromFile.sfh_DataLength, header.sfh_DataLength);
    EXPECT_EQ(fromFile.sfh_BigEndian, row.big);
  }
  // Not one of the accepted files may have brought up a message.
  EXPECT_TRUE(ui->shown.empty());
}

TEST_F(SoundHeader, RefusalsAndRawFiles) {
  std::vector<uint8_t> samples(4000, 1);
  std::vector<uint8_t> ok, slow, dataFirst, tooLong, noSsnd;
  Chunk(ok, "fmt ", WaveFormat(44100), false);
  Chunk(ok, "data", samples, false);
  Chunk(slow, "fmt ", WaveFormat(22050), false);
  Chunk(slow, "data", samples, false);
  Chunk(dataFirst, "data", samples, false);
  Chunk(dataFirst, "fmt ", WaveFormat(44100), false);
  auto cut = Container("RIFF", "WAVE", ok, false);
  // The chunk still states 4000 bytes, but only 3900 are left.
  cut.resize(cut.size() - 100);  // the data runs past the end of the file
  Chunk(noSsnd, "COMM", Comm(2, 1000, 16, k44100), true);
  struct Row {
    const char* name;
    std::vector<uint8_t> file;
    int result;
    // The message expected, or 0 for a file that is taken as raw samples without one.
    int id;
  };
  const Row rows[] = {
      {"22050 Hz", Container("RIFF", "WAVE", slow, false), 0, 8680},
      {"data before fmt", Container("RIFF", "WAVE", dataFirst, false), 0, 8682},
      {"data past the end", cut, 0, 8682},
      {"riff of another form", Container("RIFF", "AVI ", ok, false), 0, 8682},
      {"aiff without SSND", Container("FORM", "AIFF", noSsnd, true), 0, 8682},
      {"text", {'s', 'o', 'm', 'e', ' ', 't', 'e', 'x', 't', ' ', 'h', 'e', 'r', 'e', '\n'}, 1, 0},
      {"12 bytes", std::vector<uint8_t>(12, 'R'), 1, 0},
  };
  TempDir dir;
  const std::string path = dir / "x.wav";
  for (const Row& row : rows) {
    WriteAll(path, row.file);
    // From memory, and from the file through the closed library's calls.
    for (bool dos : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (dos ? ", Dos handle" : ", memory"));
      // Messages pile up in the fixture, so each pass starts from an empty list.
      ui->shown.clear();
      SoundFileHeader header;
      // A value no row expects, so that the lengths checked below must have been set by Read.
      header.sfh_DataLength = 77;
      if (dos) {
        DosHandle handle = kDosInvalidHandle;
        ASSERT_EQ(DosOpenFile(path, &handle), 0);
        EXPECT_EQ(header.Read(path, handle), row.result);
        DosCloseFile(handle);
      } else {
        MemorySource source(row.file);
        EXPECT_EQ(header.Read(path, source), row.result);
      }
      // A refusal shows exactly one message and leaves the length at 0. A raw file also returns 1,
      // so only sfh_HeaderFound tells it from one with a header; its samples start at byte 0 and
      // run to the end, 15 bytes for the text row.
      if (row.id) {
        ASSERT_EQ(ui->Ids(), std::vector<int>{row.id});
        // Named as the box names a file: a long folder shortened to 32.
        EXPECT_NE(ui->shown[0].text.find(MsgShortenPath(path, 32)), std::string::npos) << ui->shown[0].text;
        EXPECT_EQ(ui->shown[0].text.find("%z"), std::string::npos);
        EXPECT_EQ(header.sfh_DataLength, 0u);
      } else {
        EXPECT_TRUE(ui->shown.empty());
        EXPECT_EQ(header.sfh_HeaderFound, 0);
        EXPECT_EQ(header.sfh_DataOffset, 0u);
        EXPECT_EQ(header.sfh_DataLength, row.file.size());
      }
    }
  }
  // A handle that cannot be read is a read error.
  ui->shown.clear();
  SoundFileHeader header;
  // The file at this path is still there, so the error can only come from the handle.
  EXPECT_EQ(header.Read(path, kDosInvalidHandle), 0);
  EXPECT_EQ(ui->Ids(), std::vector<int>{3024});
}

TEST_F(SoundHeader, AiffOffsetsAndZeroFrames) {
  // Two 4-byte fields, offset and block size, stand before the 4000 bytes of samples. They are
  // part of the chunk but not of the sample length.
  std::vector<uint8_t> ssnd(8 + 4000);
  PutBE32(&ssnd[0], 0);
  std::vector<uint8_t> body;
  Chunk(body, "COMM", Comm(2, 1000, 16, k44100), true);
  Chunk(body, "SSND", ssnd, true);
  auto file = Container("FORM", "AIFF", body, true);
  MemorySource source(file);
  SoundFileHeader header;
  ASSERT_EQ(header.Read("a.aif", source), 1);
  EXPECT_EQ(header.sfh_DataLength, 4000u);
  // The container header takes 12 bytes, COMM 8 + 18, and SSND 8 for its chunk header plus 8 for
  // its two fields: the samples start at byte 54.
  EXPECT_EQ(header.sfh_DataOffset, 12u + 26u + 16u);
  EXPECT_EQ(header.sfh_BigEndian, 1);

  std::vector<uint8_t> empty;
  Chunk(empty, "COMM", Comm(2, 0, 16, k44100), true);
  Chunk(empty, "SSND", std::vector<uint8_t>(8), true);
  auto none = Container("FORM", "AIFF", empty, true);
  MemorySource noneSource(none);
  // The header object is used again and still holds 4000 and 54, so the zeros below show that Read
  // resets both fields. No frames is a valid file, not a refusal.
  ASSERT_EQ(header.Read("b.aif", noneSource), 1);
  EXPECT_EQ(header.sfh_DataLength, 0u);
  EXPECT_EQ(header.sfh_DataOffset, 0u);
}

TEST_F(SoundHeader, AiffReaderForTheEditor) {
  // Mono 8-bit with an SSND offset of 4 bytes before the samples.
  std::vector<uint8_t> ssnd(8 + 4 + 100, 0x55);
  PutBE32(&ssnd[0], 4);
  PutBE32(&ssnd[4], 0);
  std::vector<uint8_t> body;
  Chunk(body, "COMM", Comm(1, 100, 8, {0x40, 0x0C, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}), true);
  Chunk(body, "SSND", ssnd, true);
  auto file = Container("FORM", "AIFF", body, true);
  MemorySource source(file);
  ASSERT_EQ(ReadAiffHeader(source), FT_AIFF);
  EXPECT_EQ(ImportHeader.ih_Bits, 8);
  EXPECT_EQ(ImportHeader.ih_BytesPerSample, 1);
  EXPECT_EQ(ImportHeader.ih_Channels, 1);
  EXPECT_EQ(ImportHeader.ih_Rate, 11025);
  EXPECT_EQ(ImportHeader.ih_Length, 100);
  EXPECT_EQ(ImportHeader.ih_Flags, static_cast<int32_t>(MEM_MONOFILE));
  // As in the test before, plus the 4 bytes that the SSND offset skips: 58.
  EXPECT_EQ(ImportDataOffset, 12 + 26 + 8 + 8 + 4);

  // Fewer frames in the file than COMM says: the length is what it holds.
  file.resize(file.size() - 40);
  MemorySource cut(file);
  ASSERT_EQ(ReadAiffHeader(cut), FT_AIFF);
  EXPECT_EQ(ImportHeader.ih_Length, 60);

  struct Row {
    const char* name;
    std::vector<uint8_t> comm;
  };
  const Row damaged[] = {
      {"no channels", Comm(0, 10, 16, k44100)},
      {"no bits", Comm(2, 10, 0, k44100)},
      {"rate beyond the integers", Comm(2, 10, 16, {0x40, 0x3E, 0x80, 0, 0, 0, 0, 0, 0, 0})},
      {"rate zero", Comm(2, 10, 16, std::vector<uint8_t>(10))},
  };
  for (const Row& row : damaged) {
    SCOPED_TRACE(row.name);
    std::vector<uint8_t> b;
    Chunk(b, "COMM", row.comm, true);
    // 8 bytes of fields and 40 of samples, which is right for 10 frames of 4 bytes, so that only
    // COMM is at fault.
    Chunk(b, "SSND", std::vector<uint8_t>(48), true);
    auto bad = Container("FORM", "AIFF", b, true);
    MemorySource s(bad);
    bool isDamaged = false;
    // The reader returns 0 and reports the damage through the flag; GetFileType then answers the
    // same bytes with FT_NONE and a message.
    EXPECT_EQ(ReadAiffHeader(s, &isDamaged), 0);
    EXPECT_TRUE(isDamaged);
    ui->shown.clear();
    EXPECT_EQ(GetFileType(s, "bad.aif"), FT_NONE);
    EXPECT_EQ(ui->Ids(), std::vector<int>{61232});
  }
}

}  // namespace
