/*
 * Feeds byte vectors to GetFileType and checks the three places its result goes: the returned FT_
 * type, the globals ImportHeader and ImportDataOffset, and the messages recorded in ui->shown. The
 * input is either made by sox or ffmpeg and its samples compared with SoxSamples, or built from
 * Append, Format and Wave so that single fields can be damaged. Globals and message list outlive a
 * call, so a message check also sees those of earlier calls unless ui->shown is cleared first. The
 * last two tests leave detection aside and check the byte-order and channel-splitting routines.
 */
#include "model/soundfile/filetype.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "model/soundfile/bytesource.h"
#include "model/store/sample.h"
#include "model/soundfile/soundheader.h"
#include "platform/sys/sys.h"
#include "tests/model/soundfile_tools.h"
#include "tests/support/core_fixture.h"

namespace {

using namespace soundfile_test;

class FileType : public CoreTest {
 protected:
  // Every input goes in under the same .wav name, AIFF and raw data too, so the extension cannot
  // tell the cases apart: only the bytes can.
  int Detect(const std::vector<uint8_t>& bytes) {
    MemorySource source(bytes);
    return GetFileType(source, "test.wav");
  }
};

// Little RIFF builder for the damaged and hand-made cases.
void Append(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& data,
            uint32_t declared = UINT32_MAX) {
  // Exactly four characters are copied, so id must have at least four; shorter names need padding,
  // as in "fmt ".
  out.insert(out.end(), id, id + 4);
  uint8_t size[4];
  // UINT32_MAX stands for "declare the true size"; any other value is written as given, which lets
  // a chunk claim more data than it has.
  PutLE32(size, declared == UINT32_MAX ? static_cast<uint32_t>(data.size()) : declared);
  out.insert(out.end(), size, size + 4);
  out.insert(out.end(), data.begin(), data.end());
  // RIFF chunks start at even offsets. The pad byte is not counted in the size: 1001 data bytes
  // declare 1001 but take up 1002.
  if (data.size() & 1) out.push_back(0);
}

// Builds the plain 16-byte format record. Bits are rounded up to whole bytes per sample, so 16-bit
// stereo at 44100 Hz gives an align of 2 * 2 = 4 and 176400 bytes per second; zero bits give an
// align of 0.
std::vector<uint8_t> Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  std::vector<uint8_t> f(16);
  uint16_t align = static_cast<uint16_t>(channels * ((bits + 7) / 8));
  PutLE16(&f[0], tag);
  PutLE16(&f[2], channels);
  PutLE32(&f[4], rate);
  PutLE32(&f[8], rate * align);
  PutLE16(&f[12], align);
  PutLE16(&f[14], bits);
  return f;
}

std::vector<uint8_t> Wave(const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  out.insert(out.end(), body.begin(), body.end());
  // The RIFF size leaves out the id and the size field itself. It follows from the bytes really
  // present, whatever size a chunk inside declares.
  PutLE32(&out[4], static_cast<uint32_t>(out.size() - 8));
  return out;
}

// One file to make and what detection must report for it. Bits, channels, rate and the two storage
// flags are read only for accepted WAVE and AIFF rows; the others leave them zero or false.
struct ToolRow {
  const char* name;
  const char* tool;     // sox or ffmpeg
  const char* command;  // {out} is the file made
  const char* file;
  int type;
  int messageId;        // 0: accepted
  int bits;
  int channels;
  int rate;
  bool bigEndian;       // sample data as stored
  // 8-bit WAVE samples are stored unsigned, 8-bit AIFF samples signed, so only the WAVE rows of
  // that width set this.
  bool unsigned8;
};

const ToolRow kToolRows[] = {
    {"wav 8-bit mono", "sox", "sox -n -r 22050 -c 1 -b 8 {out} synth 0.05 sine 440", "a.wav",
     FT_WAVE, 0, 8, 1, 22050, false, true},
    {"wav 16-bit stereo", "sox", "sox -n -r 44100 -c 2 -b 16 {out} synth 0.05 sine 440 sine 660",
     "a.wav", FT_WAVE, 0, 16, 2, 44100, false, false},
    {"wav 16-bit stereo by ffmpeg", "ffmpeg",
     "ffmpeg -v error -f lavfi -i sine=f=440:d=0.05 -ac 2 -c:a pcm_s16le -y {out}", "a.wav",
     FT_WAVE, 0, 16, 2, 44100, false, false},
    {"wav 16-bit stereo at 96 kHz by ffmpeg, extensible record", "ffmpeg",
     "ffmpeg -v error -f lavfi -i sine=f=440:d=0.05:sample_rate=96000 -ac 2 -c:a pcm_s16le -y {out}",
     "a.wav", FT_WAVE, 0, 16, 2, 96000, false, false},
    {"wav 8-bit stereo by ffmpeg", "ffmpeg",
     "ffmpeg -v error -f lavfi -i sine=f=440:d=0.05 -ac 2 -c:a pcm_u8 -y {out}", "a.wav",
     FT_WAVE, 0, 8, 2, 44100, false, true},
    // Wider samples and more channels come as the extensible format.
    {"wav 24-bit stereo", "sox", "sox -n -r 48000 -c 2 -b 24 {out} synth 0.05 sine 440", "a.wav",
     FT_NONE, 61403, 0, 0, 0, false, false},
    {"wav 32-bit mono", "sox", "sox -n -r 44100 -c 1 -b 32 {out} synth 0.05 sine 440", "a.wav",
     FT_NONE, 61403, 0, 0, 0, false, false},
    {"wav float", "sox", "sox -n -r 44100 -c 2 -e float -b 32 {out} synth 0.05 sine 440", "a.wav",
     FT_NONE, 61403, 0, 0, 0, false, false},
    {"wav 6 channels", "sox", "sox -n -r 44100 -c 6 -b 16 {out} synth 0.05 sine 440", "a.wav",
     FT_NONE, 61403, 0, 0, 0, false, false},
    {"wav 24-bit by ffmpeg", "ffmpeg",
     "ffmpeg -v error -f lavfi -i sine=f=440:d=0.05 -ac 2 -c:a pcm_s24le -y {out}", "a.wav",
     FT_NONE, 61403, 0, 0, 0, false, false},
    {"wav ms-adpcm", "sox", "sox -n -r 8000 -c 1 -e ms-adpcm {out} synth 0.05 sine 440", "a.wav",
     FT_NONE, 61403, 0, 0, 0, false, false},
    {"wav u-law", "sox", "sox -n -r 8000 -c 1 -e u-law {out} synth 0.05 sine 440", "a.wav",
     FT_NONE, 61403, 0, 0, 0, false, false},
    {"wav without samples", "sox", "sox -n -r 44100 -c 1 -b 16 {out} trim 0 0", "a.wav", FT_NONE,
     61316, 0, 0, 0, false, false},
    // The editor reads RIFX as raw data; only the CD reader knows it.
    {"rifx", "sox", "sox -n -r 44100 -c 2 -b 16 -B {out} synth 0.05 sine 440", "a.wav", FT_RAW, 0,
     0, 0, 0, false, false},
    {"aiff 16-bit stereo", "sox", "sox -n -r 44100 -c 2 -b 16 {out} synth 0.05 sine 440 sine 660",
     "a.aiff", FT_AIFF, 0, 16, 2, 44100, true, false},
    {"aiff 8-bit mono", "sox", "sox -n -r 11025 -c 1 -b 8 {out} synth 0.05 sine 440", "a.aiff",
     FT_AIFF, 0, 8, 1, 11025, true, false},
    {"aiff 24-bit stereo", "sox", "sox -n -r 96000 -c 2 -b 24 {out} synth 0.05 sine 440",
     "a.aiff", FT_AIFF, 0, 24, 2, 96000, true, false},
    {"aiff 16-bit 6 channels by ffmpeg", "ffmpeg",
     "ffmpeg -v error -f lavfi -i sine=f=440:d=0.05 -ac 6 -c:a pcm_s16be -y {out}", "a.aiff",
     FT_AIFF, 0, 16, 6, 44100, true, false},
    {"aiff-c", "sox", "sox -n -r 44100 -c 2 -b 16 -t aifc {out} synth 0.05 sine 440", "a.aifc",
     FT_RAW, 0, 0, 0, 0, false, false},
    {"raw", "sox", "sox -n -r 44100 -c 2 -b 16 -t raw {out} synth 0.05 sine 440", "a.raw", FT_RAW,
     0, 0, 0, 0, false, false},
};

TEST_F(FileType, FilesMadeBySoxAndFfmpeg) {
  if (!HaveTool("sox")) GTEST_SKIP() << "sox is not installed";
  const bool haveFfmpeg = HaveTool("ffmpeg");
  for (const ToolRow& row : kToolRows) {
    SCOPED_TRACE(row.name);
    // A missing ffmpeg drops just its own rows, while a missing sox skips the whole test.
    if (std::string(row.tool) == "ffmpeg" && !haveFfmpeg) continue;
    // A new directory for each row, because many rows write the same name, a.wav.
    TempDir dir;
    std::string file = dir / row.file;
    std::string command = row.command;
    // 5 is the length of "{out}". The quotes keep the path one word for the shell. A command
    // without the placeholder would make replace throw, since find then gives npos.
    command.replace(command.find("{out}"), 5, "'" + file + "'");
    ASSERT_TRUE(RunTool(command)) << command;
    auto bytes = ReadAll(file);
    ui->shown.clear();
    // Without this reset, values left by the row before could satisfy the header checks below.
    ImportHeader = {};
    int type = Detect(bytes);
    EXPECT_EQ(type, row.type);
    // A refused file must show exactly this one message; there is no header or sample data to
    // compare after it.
    if (row.messageId) {
      EXPECT_EQ(ui->Ids(), std::vector<int>{row.messageId});
      continue;
    }
    EXPECT_TRUE(ui->shown.empty());
    // Raw data has no header, so type and silence are all there is to check.
    if (type != FT_WAVE && type != FT_AIFF) continue;
    EXPECT_EQ(ImportHeader.ih_Bits, row.bits);
    EXPECT_EQ(ImportHeader.ih_BytesPerSample, (row.bits + 7) / 8);
    EXPECT_EQ(ImportHeader.ih_Channels, row.channels);
    EXPECT_EQ(ImportHeader.ih_Rate, row.rate);
    // ih_Length counts bytes for WAVE but sample frames for AIFF. For 0.05 s of 16-bit stereo at
    // 44100 Hz that is 8820 against 2205, and 2205 * 2 * 2 gives the same 8820 bytes. The product
    // is taken in 64 bits so that it cannot overflow.
    int64_t dataBytes = type == FT_WAVE ? ImportHeader.ih_Length
                                        : int64_t{ImportHeader.ih_Length} * row.channels *
                                              ImportHeader.ih_BytesPerSample;
    // Has to stop the test on failure: DecodeSamples would otherwise be handed a range that runs
    // past the end of bytes.
    ASSERT_LE(ImportDataOffset + dataBytes, static_cast<int64_t>(bytes.size()));
    auto ours = DecodeSamples(bytes.data() + ImportDataOffset, dataBytes,
                              ImportHeader.ih_BytesPerSample, row.bigEndian, row.unsigned8);
    auto theirs = SoxSamples(file, row.bits, dir.path().string());
    // Two empty lists would compare equal, so an empty reference must not get that far.
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(ours, theirs);
  }
}

TEST_F(FileType, HeadsWithoutChunks) {
  struct Row {
    std::vector<uint8_t> bytes;
    int type;
  };
  auto vurl = [](const char* kind) {
    std::vector<uint8_t> b = {'V', 'U', 'R', 'L'};
    b.insert(b.end(), kind, kind + 4);
    return b;
  };
  auto project = [](const char* head) {
    std::vector<uint8_t> body = {'V', 'U', 'R', 'L'};
    Append(body, head, std::vector<uint8_t>(32));
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
    // The body already begins with the form type VURL, so its whole size is the RIFF size: 4 + 8 +
    // 32 = 44. Wave subtracts 8 because it measures the complete file.
    PutLE32(&out[4], static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
  };
  // FF FD is taken as MPEG from four bytes alone, while FF FB needs a following frame to confirm
  // it. The ID3 row has a tag body of two bytes, which puts its frame header at offset 12.
  const Row rows[] = {
      {vurl("PLAY"), FT_OLDPLAY},       {vurl("VIP "), FT_OLDVIP},
      {vurl("VIP2"), FT_OLDVIP2},       {vurl("VIP3"), FT_OLDVIP3},
      {vurl("ABCD"), FT_NONE},          {vurl("TEVH"), FT_NONE},  // header cut short
      {{0xFF, 0xFD, 0x90, 0x00}, FT_MPEG}, {{'h', 'e', 'l', 'l', 'o', '\n'}, FT_RAW},
      // Raw samples may begin like an MPEG frame: without the next frame
      // where the first ends they stay raw.
      {{0xFF, 0xFB, 0x90, 0x00, 0x11, 0x22}, FT_RAW},
      {{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 2, 0, 0, 0xFF, 0xFB, 0x90, 0x00}, FT_RAW},
      {{'V', 'U'}, FT_NONE},            {project("SVIP"), FT_SVIP},
      {project("SHDP"), FT_SHDP},       {project("SRAP"), FT_SRAP},
      {project("SOBJ"), FT_SOBJ},
  };
  for (const Row& row : rows) {
    // The trace shows at most 16 bytes; the minimum keeps the iterator inside rows that are
    // shorter.
    SCOPED_TRACE(std::string(row.bytes.begin(), row.bytes.begin() + std::min<size_t>(row.bytes.size(), 16)));
    EXPECT_EQ(Detect(row.bytes), row.type);
  }
  // Checked once for all rows: even the FT_NONE results here come without a message, unlike the
  // damaged waves further down.
  EXPECT_TRUE(ui->shown.empty());
}

TEST_F(FileType, OlderSampleHeaderFillsImportHeaderWithWidthFromBits) {
  std::vector<uint8_t> b = {'V', 'U', 'R', 'L', 'T', 'E', 'V', 'R'};
  // Seven little-endian words follow the eight-byte head. The stated width of 7 must be ignored:
  // 12 bits give (12 + 7) / 8 = 2 bytes per sample.
  const uint32_t words[7] = {37, 12, 7 /* not trusted */, 2, 5000, 32000, MEM_RAM};
  for (uint32_t w : words) {
    uint8_t le[4];
    PutLE32(le, w);
    b.insert(b.end(), le, le + 4);
  }
  EXPECT_EQ(Detect(b), FT_OLDRAM);
  EXPECT_EQ(ImportHeader.ih_Bits, 12);
  EXPECT_EQ(ImportHeader.ih_BytesPerSample, 2);
  EXPECT_EQ(ImportHeader.ih_Channels, 2);
  EXPECT_EQ(ImportHeader.ih_Length, 5000);
  EXPECT_EQ(ImportHeader.ih_Rate, 32000);
  // Offset 8 passes the head and 4 more the first word, which lands on the bits. Nothing else
  // changes, so the refusal can only come from them.
  PutLE32(&b[8 + 4], 0);  // no bits
  EXPECT_EQ(Detect(b), FT_NONE);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61232});
}

TEST_F(FileType, DamagedWaveHeaders) {
  // Good sample data for the rows with a bad format record, so that the data chunk cannot be what
  // gets them refused.
  std::vector<uint8_t> samples(400, 0x11);
  std::vector<uint8_t> noFormat, shortFormat, noData, emptyData, zeroChannels, zeroBits,
      zeroRate, dataFirst;
  Append(noFormat, "data", samples);
  // Two bytes less than the 16 that a plain record takes.
  Append(shortFormat, "fmt ", std::vector<uint8_t>(14));
  Append(shortFormat, "data", samples);
  Append(noData, "fmt ", Format(1, 1, 8000, 16));
  Append(emptyData, "fmt ", Format(1, 1, 8000, 16));
  Append(emptyData, "data", {});
  Append(zeroChannels, "fmt ", Format(1, 0, 8000, 16));
  Append(zeroChannels, "data", samples);
  Append(zeroBits, "fmt ", Format(1, 2, 8000, 0));
  Append(zeroBits, "data", samples);
  Append(zeroRate, "fmt ", Format(1, 2, 0, 16));
  Append(zeroRate, "data", samples);
  struct Row {
    const char* name;
    std::vector<uint8_t> body;
    int id;
  };
  // A missing format record and a zero in channels, bits or rate share one message. A record cut
  // short, a missing data chunk and an empty one each have their own.
  const Row rows[] = {{"no fmt", noFormat, 61232},      {"short fmt", shortFormat, 61392},
                      {"no data", noData, 61391},       {"empty data", emptyData, 61316},
                      {"no channels", zeroChannels, 61232}, {"no bits", zeroBits, 61232},
                      {"no rate", zeroRate, 61232}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ui->shown.clear();
    EXPECT_EQ(Detect(Wave(row.body)), FT_NONE);
    EXPECT_EQ(ui->Ids(), std::vector<int>{row.id});
  }
}

// The refusal says which format the file has: float, the extensible record
// with the coding of its sub-format (how wider samples and more than two
// channels come), and a tag nobody listed by its number.
TEST_F(FileType, UnsupportedFormatNamesItsTag) {
  struct Row {
    uint16_t tag;
    uint16_t channels;
    int subTag;  // the extensible record's sub-format, -1 for a plain record
    std::string text;
  };
  const Row rows[] = {
      {2, 1, -1, "ADPCM\nMicrosoft Corporation"},
      {3, 2, -1, "IEEE_FLOAT\nMicrosoft Corporation"},
      {0xFFFE, 2, 3, "EXTENSIBLE IEEE_FLOAT\nMicrosoft Corporation"},
      {0xFFFE, 2, -1, "EXTENSIBLE\nMicrosoft Corporation"},  // record cut after 16 bytes
      {99, 1, -1, "0x0063"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::vector<uint8_t> format = Format(row.tag, row.channels, 8000, 16);
    // With -1 the record stays at 16 bytes even for tag 0xFFFE, so no sub-format can be read and
    // the text names EXTENSIBLE alone.
    if (row.subTag >= 0) {
      std::vector<uint8_t> extension(24);
      PutLE16(&extension[0], 22);                // the bytes that follow
      PutLE16(&extension[2], 16);                // valid bits
      // One low bit for each channel: two channels give (1 << 2) - 1 = 3.
      PutLE32(&extension[4], (1u << row.channels) - 1);
      // Only the leading two bytes of the sub-format are filled in; the rest stay zero, and the
      // coding is still named.
      PutLE16(&extension[8], static_cast<uint16_t>(row.subTag));
      format.insert(format.end(), extension.begin(), extension.end());
    }
    std::vector<uint8_t> body;
    Append(body, "fmt ", format);
    Append(body, "data", std::vector<uint8_t>(12 * row.channels));
    ui->shown.clear();
    EXPECT_EQ(Detect(Wave(body)), FT_NONE);
    // Stops on failure because the next check reads shown[0].
    ASSERT_EQ(ui->Ids(), std::vector<int>{61403});
    EXPECT_EQ(ui->shown[0].text, "This Wave-File is not a PCM format but:\n " + row.text +
                                     "\nThis format cannot be imported!");
  }
  // Neither a data chunk nor a bit count is present, either of which would get a PCM wave refused.
  // The MPEG tag must therefore be recognised before those checks.
  std::vector<uint8_t> mpeg;
  Append(mpeg, "fmt ", Format(0x50, 2, 44100, 0));
  EXPECT_EQ(Detect(Wave(mpeg)), FT_MPEG);
}

// 16-bit stereo in the extensible record with PCM's whole sub-format GUID is
// a plain wave; the same record over six channels is still refused.
TEST_F(FileType, ExtensibleRecordOfPlainPcmIsAWave) {
  auto extensible = [](uint16_t channels) {
    std::vector<uint8_t> format = Format(0xFFFE, channels, 96000, 16);
    // Same layout as the extension in the test above: 22 bytes follow, 16 valid bits, channel
    // mask, then the sub-format. The mask stays 3 for six channels too.
    const uint8_t extension[24] = {22, 0, 16, 0, 3, 0, 0, 0, 0x01, 0x00, 0x00, 0x00,
                                   0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    format.insert(format.end(), extension, extension + 24);
    std::vector<uint8_t> body;
    Append(body, "fmt ", format);
    Append(body, "data", std::vector<uint8_t>(4 * channels * 10));
    return Wave(body);
  };
  ui->shown.clear();
  EXPECT_EQ(Detect(extensible(2)), FT_WAVE);
  EXPECT_TRUE(ui->shown.empty());
  EXPECT_EQ(ImportHeader.ih_Channels, 2);
  EXPECT_EQ(ImportHeader.ih_Rate, 96000);
  // Bytes, not frames: 20 stereo frames of 4 bytes make 80.
  EXPECT_EQ(ImportHeader.ih_Length, 40 * 2);
  // Six channels are PCM all the same: the refusal says it is the width.
  ui->shown.clear();
  EXPECT_EQ(Detect(extensible(6)), FT_NONE);
  // The id is the one used for other codings, so only the text can show which refusal was given.
  ASSERT_EQ(ui->Ids(), std::vector<int>{61403});
  EXPECT_EQ(ui->shown[0].text.find("not a PCM format"), std::string::npos) << ui->shown[0].text;
  EXPECT_NE(ui->shown[0].text.find("holds PCM in the EXTENSIBLE format record"), std::string::npos);
}

TEST_F(FileType, TruncatedWaveKeepsWhatTheFileHolds) {
  std::vector<uint8_t> body;
  Append(body, "fmt ", Format(1, 2, 44100, 16));
  Append(body, "data", std::vector<uint8_t>(1001, 7), 400000);  // declares far more
  auto file = Wave(body);
  file.pop_back();  // the pad byte: 1001 data bytes remain
  EXPECT_EQ(Detect(file), FT_WAVE);
  // The declared 400000 is cut to the 1001 bytes present, then rounded down to a multiple of the
  // 4-byte frame.
  EXPECT_EQ(ImportHeader.ih_Length, 1000);  // whole stereo frames only
  EXPECT_EQ(ImportHeader.ih_BytesPerSample, 2);
  EXPECT_EQ(ImportHeader.ih_Flags, static_cast<int32_t>(MEM_WAVE | MEM_STEREO));
  EXPECT_TRUE(ui->shown.empty());
}

TEST_F(FileType, ByteRoutinesRoundTrip) {
  const uint8_t in[8] = {0x00, 0x80, 0x7F, 0xFF, 0x01, 0x81, 0x10, 0x20};
  uint8_t a[4], b[4], out[8];
  // The count is in byte pairs: a takes the first byte of each pair and b the second, so a[1] is
  // in[2] and b[1] is in[3].
  SplitBytes(in, a, b, 4);
  EXPECT_EQ(a[1], 0x7F);
  EXPECT_EQ(b[1], 0xFF);
  InterleaveBytes(a, b, out, 4);
  EXPECT_EQ(0, std::memcmp(in, out, 8));
  // The toggled form also flips the top bit of every byte, turning 0x00 into 0x80 and 0x80 into
  // 0x00; the matching interleave flips it back.
  SplitBytesToggled(in, a, b, 4);
  EXPECT_EQ(a[0], 0x80);
  EXPECT_EQ(b[0], 0x00);
  InterleaveBytesToggled(a, b, out, 4);
  EXPECT_EQ(0, std::memcmp(in, out, 8));
  ToggleSign8(out, 8);
  ToggleSign8(out, 8);
  EXPECT_EQ(0, std::memcmp(in, out, 8));
  std::memcpy(out, in, 8);
  // This count is in bytes, unlike the pair count of the split routines.
  SwapWordBytes(out, 8);
  EXPECT_EQ(out[0], 0x80);
  EXPECT_EQ(out[1], 0x00);

  const int16_t left[2] = {-32768, 1234}, right[2] = {32767, -2};
  int16_t l[2], r[2];
  uint8_t stream[8];
  // The count is in 16-bit words over both channels, so 4 means two frames. The first frame is
  // stored as 80 00 7F FF here and as 00 80 FF 7F in the little-endian form.
  InterleaveStereoBE16(left, right, stream, 4);
  EXPECT_EQ(stream[0], 0x80);
  EXPECT_EQ(stream[3], 0xFF);
  SplitStereoBE16(stream, l, r, 4);
  EXPECT_EQ(0, std::memcmp(l, left, sizeof l));
  EXPECT_EQ(0, std::memcmp(r, right, sizeof r));
  InterleaveStereoLE16(left, right, stream, 4);
  EXPECT_EQ(stream[1], 0x80);
  SplitStereoLE16(stream, l, r, 4);
  EXPECT_EQ(0, std::memcmp(l, left, sizeof l));
  EXPECT_EQ(0, std::memcmp(r, right, sizeof r));
}

// Every variant of the 16-bit stereo split equals the plain loop, from any
// byte offset, for lengths around the vector steps (odd word counts leave the
// last half frame alone), and writes nothing past the frames.
TEST(StereoSplit, VariantsEqualThePlainLoop) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::vector<uint8_t> stream(4 * 600 + 8);
  for (auto& b : stream) b = static_cast<uint8_t>(rng());
  stream[4] = 0x00, stream[5] = 0x80, stream[6] = 0xFF, stream[7] = 0x7F;  // -32768, 32767
  std::vector<void (*)(const uint8_t*, int16_t*, int16_t*, int64_t)> kernels = {SplitStereoLE16,
                                                                                 SplitStereoLE16Baseline};
  // The AVX2 variant may run only where the processor has those instructions; elsewhere calling it
  // would crash the test.
  if (HasWideVectors()) kernels.push_back(SplitStereoLE16Avx2);
  for (size_t k = 0; k < kernels.size(); ++k)
    for (int offset : {0, 1, 3})
      for (int64_t words : {0, 1, 2, 15, 16, 17, 31, 32, 33, 34, 63, 64, 66, 1001}) {
        SCOPED_TRACE(testing::Message() << "kernel " << k << ", offset " << offset << ", " << words << " words");
        const uint8_t* in = stream.data() + offset;
        // An odd count rounds down: 33 words are 16 frames, and the last word must not be written
        // to either side.
        const size_t frames = static_cast<size_t>(words / 2);
        // One element more than needed holds a marker, which shows up a write past the last frame.
        // With 0 or 1 words the marker is the only element.
        std::vector<int16_t> l(frames + 1, 0x5A5A), r(frames + 1, 0x5A5A);
        kernels[k](in, l.data(), r.data(), words);
        for (size_t i = 0; i < frames; ++i) {
          // The reference puts the low byte first; the cast then gives the sign, so 00 80 becomes
          // -32768.
          ASSERT_EQ(l[i], static_cast<int16_t>(in[4 * i] | in[4 * i + 1] << 8)) << "frame " << i;
          ASSERT_EQ(r[i], static_cast<int16_t>(in[4 * i + 2] | in[4 * i + 3] << 8)) << "frame " << i;
        }
        EXPECT_EQ(l[frames], 0x5A5A);
        EXPECT_EQ(r[frames], 0x5A5A);
      }
}

}  // namespace
