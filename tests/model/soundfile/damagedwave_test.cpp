// Damaged and oversized sound files on both roads in: File > Open (a wave file
// in place) and File > Import Sample. The files are written here byte by byte,
// with nothing of the reader's code.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "model/base/settings.h"
#include "model/projfile/openprojekt.h"
#include "model/soundfile/openfile.h"
#include "tests/model/soundproject_tools.h"

namespace {

using namespace soundfile_test;
using Bytes = std::vector<uint8_t>;

// Appends the lowest n bytes of v, low byte first, as WAVE files store numbers. Negative samples
// come in converted to unsigned, so -5 in two bytes is FB FF, its 16-bit two's complement.
void Le(Bytes& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The same with the high byte first, the order used in AIFF files.
void Be(Bytes& b, uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Copies exactly four characters and no ending zero, so shorter names need their trailing space,
// as in "fmt " and "cue ".
void Id(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }

// One chunk as it will be written. The declared size and the pad byte can be set apart from the
// data, which is how the damaged files are made.
struct Chunk {
  const char* id;
  Bytes data;
  std::optional<uint32_t> size = std::nullopt;  // a size other than the data's
  bool pad = true;
};

// Writes the chunks in the given order and fills in the outer size last, once the length is known.
// A format chunk and 100 frames give 12 + 24 + 8 + 400 = 444 bytes, so the size written at offset
// 4 is 436 unless the caller declares another.
Bytes Riff(const std::vector<Chunk>& chunks, std::optional<uint32_t> riffSize = std::nullopt) {
  Bytes b;
  Id(b, "RIFF");
  Le(b, 0, 4);
  Id(b, "WAVE");
  for (const Chunk& c : chunks) {
    Id(b, c.id);
    Le(b, c.size.value_or(static_cast<uint32_t>(c.data.size())), 4);
    b.insert(b.end(), c.data.begin(), c.data.end());
    // Padding goes by the bytes really held, not by the declared size.
    if (c.pad && (c.data.size() & 1)) b.push_back(0);
  }
  const uint32_t riff = riffSize.value_or(static_cast<uint32_t>(b.size() - 8));
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
  return b;
}

Chunk Fmt(int channels, uint32_t rate, int bits, std::optional<int> align = std::nullopt,
          size_t length = 16) {
  Bytes d;
  // A frame is the channels times the whole bytes of a sample: 2 × ((16 + 7) / 8) = 4. The byte
  // rate is derived from it, so an align of 0 makes that rate 0 too.
  const int frame = align.value_or(channels * ((bits + 7) / 8));
  Le(d, 1, 2);
  Le(d, static_cast<uint32_t>(channels), 2);
  Le(d, rate, 4);
  Le(d, rate * static_cast<uint32_t>(frame), 4);
  Le(d, static_cast<uint32_t>(frame), 2);
  Le(d, static_cast<uint32_t>(bits), 2);
  // The default of 16 changes nothing, while 14 cuts off the last field, the bits per sample.
  d.resize(length);
  return {"fmt ", d};
}

// 100 frames of 16-bit stereo: frame n holds n and -n.
Bytes Frames(int count = 100) {
  Bytes d;
  for (int n = 0; n < count; ++n) {
    Le(d, static_cast<uint32_t>(n), 2);
    Le(d, static_cast<uint32_t>(-n), 2);
  }
  return d;
}
// Holds 400 bytes, 100 frames of 4, whatever size is declared for them.
Chunk Data(std::optional<uint32_t> size = std::nullopt) { return {"data", Frames(), size}; }

// The declared count is independent of the points written, so Cue(1000, 2) claims 1000 but holds
// two. Points are numbered from 1 and placed at frames 0, 10, 20 and so on. The position is
// written twice, once as play order and once as sample offset.
Bytes Cue(uint32_t count, int points) {
  Bytes d;
  Le(d, count, 4);
  for (int i = 0; i < points; ++i) {
    Le(d, static_cast<uint32_t>(i + 1), 4);
    Le(d, static_cast<uint32_t>(10 * i), 4);
    Id(d, "data");
    Le(d, 0, 4);
    Le(d, 0, 4);
    Le(d, static_cast<uint32_t>(10 * i), 4);
  }
  return d;
}

// A "LIST" "adtl" whose one label ends without its zero byte.
Bytes UnterminatedLabel() {
  Bytes d;
  Id(d, "adtl");
  Id(d, "labl");
  // The size covers the 4-byte cue number and the five letters of "intro", leaving no room for an
  // ending zero.
  Le(d, 9, 4);
  Le(d, 1, 4);
  for (char c : std::string("intro")) d.push_back(static_cast<uint8_t>(c));
  d.push_back(0);  // pad byte, outside the label's size
  return d;
}

// AIFF, 16-bit mono at 44100 Hz, holding `held` frames of a declared count.
Bytes Aiff(uint32_t declared, int held) {
  Bytes comm, ssnd, b;
  Be(comm, 1, 2);
  // The declared count goes only into the COMM chunk, while the sizes of SSND and FORM follow the
  // frames really held. A large count is therefore contradicted by the rest of the file.
  Be(comm, declared, 4);
  Be(comm, 16, 2);
  const uint8_t rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
  comm.insert(comm.end(), rate, rate + 10);
  // Sample data in an SSND chunk comes after two 4-byte fields, offset and block size, both 0
  // here.
  Be(ssnd, 0, 4);
  Be(ssnd, 0, 4);
  for (int n = 0; n < held; ++n) Be(ssnd, static_cast<uint32_t>(n), 2);
  Id(b, "FORM");
  Be(b, static_cast<uint32_t>(4 + 8 + comm.size() + 8 + ssnd.size()), 4);
  Id(b, "AIFF");
  Id(b, "COMM");
  Be(b, static_cast<uint32_t>(comm.size()), 4);
  b.insert(b.end(), comm.begin(), comm.end());
  Id(b, "SSND");
  Be(b, static_cast<uint32_t>(ssnd.size()), 4);
  b.insert(b.end(), ssnd.begin(), ssnd.end());
  return b;
}

class DamagedWave : public ProjektTest {
 protected:
  void SetUp() override {
    ProjektTest::SetUp();
    // Both storage folders point at the temp folder, so projects made by an import keep their
    // files there.
    TheSettings.RamDirectory = TempDir();
    TheSettings.HDDirectory = TempDir();
  }
  // Ids of the message boxes (not of the questions) since the last call.
  std::vector<int> TakeBoxIds() {
    // Emptying the list afterwards lets each call report on one road only. Questions are dropped
    // along with the boxes.
    std::vector<int> ids;
    for (const auto& s : ui->shown)
      if (s.kind == ScriptedUi::Shown::Box) ids.push_back(s.id);
    ui->shown.clear();
    return ids;
  }
  ProjektInfo* Import(const std::string& path) {
    // The answer has to be queued before the import starts, because the question comes up inside
    // that call.
    ui->Answer(UiAnswer::Button2);  // a RAM project: no file dialog
    return ImportSample(path, TempDir(), 1, 1);
  }
  ProjektInfo* Open(const std::string& path) {
    return OpenPhysProjektFile(path, 1, OPEN_SAMPLEFILE, 1);
  }
};

TEST_F(DamagedWave, BothRoadsTakeADamagedHeaderAlike) {
  const Bytes frames = Frames();
  Bytes cut = Riff({Fmt(2, 44100, 16), Data()});
  // The file still declares 400 data bytes but holds 398, which is 99 whole frames and two bytes
  // over.
  cut.resize(cut.size() - 2);  // the last frame is cut in half
  struct Row {
    const char* name;
    Bytes bytes;
    int frames;  // 0: refused
    std::vector<int> importIds;
    std::vector<int> openIds;
  };
  // Id 61225 comes with files that still load with the frames they hold, while the other ids go
  // with a refusal. In the too small RIFF row the outer size ends after the format chunk, 4 + 24
  // bytes in, so the data lies outside it. In the unpadded row the next chunk header starts at the
  // odd offset 47.
  const Row rows[] = {
      {"riff-past-end.wav", Riff({Fmt(2, 44100, 16), Data()}, 5000), 100, {}, {}},
      {"riff-ffffffff.wav", Riff({Fmt(2, 44100, 16), Data()}, 0xFFFFFFFF), 100, {}, {}},
      {"data-ffffffff.wav", Riff({Fmt(2, 44100, 16), Data(0xFFFFFFFF)}), 100, {61225}, {61225}},
      {"riff-too-small.wav", Riff({Fmt(2, 44100, 16), Data()}, 4 + 24), 100, {}, {}},
      {"fmt-after-data.wav", Riff({Data(), Fmt(2, 44100, 16)}), 100, {}, {}},
      {"cut-mid-frame.wav", cut, 99, {61225}, {61225}},
      {"odd-padded.wav", Riff({Fmt(2, 44100, 16), {"junk", Bytes(3, 7)}, Data()}), 100, {}, {}},
      {"odd-unpadded.wav",
       Riff({Fmt(2, 44100, 16), {"junk", Bytes(3, 0xE0), std::nullopt, false}, Data()}), 100, {},
       {}},
      {"align-0.wav", Riff({Fmt(2, 44100, 16, 0), Data()}), 100, {}, {}},
      {"channels-0.wav", Riff({Fmt(0, 44100, 16), Data()}), 0, {61232}, {61232}},
      {"rate-0.wav", Riff({Fmt(2, 0, 16), Data()}), 0, {61232}, {61232}},
      {"bits-0.wav", Riff({Fmt(2, 44100, 0), Data()}), 0, {61232}, {61232}},
      {"fmt-14.wav", Riff({Fmt(2, 44100, 16, std::nullopt, 14), Data()}), 0, {61392},
       {61392}},
      {"cue-count.wav", Riff({Fmt(2, 44100, 16), Data(), {"cue ", Cue(1000, 2)}}), 100, {}, {}},
      {"label-unterminated.wav",
       Riff({Fmt(2, 44100, 16), Data(), {"cue ", Cue(1, 1)}, {"LIST", UnterminatedLabel()}}),
       100, {}, {}},
      // An AIFF file is imported, never opened in place.
      {"frames-7fffffff.aif", Aiff(0x7FFFFFFF, 100), 100, {61225}, {61270}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = TempDir() + row.name;
    WriteAll(path, row.bytes);
    ui->shown.clear();

    ProjektInfo* imported = Import(path);
    EXPECT_EQ(TakeBoxIds(), row.importIds);
    ASSERT_EQ(imported != nullptr, row.frames > 0);
    if (imported) {
      EXPECT_EQ(imported->pi_Size, row.frames);
      // Import splits stereo into two tracks, the left ending at 99 and the right at -99 for 100
      // frames. The mono AIFF file gives one track and passes this check by.
      if (TrackCount(imported) == 2) {
        EXPECT_EQ(TrackValues(GetTrack(imported, 0)).back(), row.frames - 1);
        EXPECT_EQ(TrackValues(GetTrack(imported, 1)).back(), 1 - row.frames);
      }
    }
    DeleteAllProjekts();
    // The source file must be byte for byte the same after an import, even once the projects are
    // gone.
    EXPECT_EQ(ReadAll(path), row.bytes);

    ProjektInfo* opened = Open(path);
    EXPECT_EQ(TakeBoxIds(), row.openIds);
    // Whether a file opens is told by the ids and not by the frame count, because the AIFF row
    // holds 100 frames for the import yet is refused here.
    const bool opens = row.openIds.empty() || row.openIds == std::vector<int>{61225};
    ASSERT_EQ(opened != nullptr, opens);
    if (opened) {
      EXPECT_EQ(opened->pi_Size, row.frames);
      const std::vector<int32_t> values = TrackValues(GetTrack(opened, 0));
      // A file opened in place keeps its channels interleaved in one track, so 100 frames are 200
      // values and the last two are the left and right of the last frame.
      ASSERT_EQ(values.size(), static_cast<size_t>(2 * row.frames));
      EXPECT_EQ(values[values.size() - 2], row.frames - 1);
      EXPECT_EQ(values.back(), 1 - row.frames);
    }
    // Opening reads; it never writes, and nor does closing unedited.
    EXPECT_EQ(ReadAll(path), row.bytes);
    DeleteAllProjekts();
    EXPECT_EQ(ReadAll(path), row.bytes);
  }
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, 0);
}

TEST_F(DamagedWave, MarkersAfterTheDataAreReadWhateverTheRiffSays) {
  const std::vector<Chunk> chunks = {Fmt(2, 44100, 16), Data(), {"cue ", Cue(2, 2)},
                                     {"LIST", UnterminatedLabel()}};
  // The form type, the format chunk, the data header and the data: 436 bytes. An outer size of
  // this value ends right behind the samples and leaves the markers outside.
  const uint32_t toData = 4 + 24 + 8 + 400;
  for (std::optional<uint32_t> riff : {std::optional<uint32_t>{}, std::optional{toData},
                                       std::optional{0xFFFFFFFFu}}) {
    // The value 0 in the trace stands for the row with the correct outer size.
    SCOPED_TRACE(riff.value_or(0));
    const std::string path = TempDir() + "marked.wav";
    WriteAll(path, Riff(chunks, riff));
    for (bool import : {true, false}) {
      SCOPED_TRACE(import ? "import" : "open");
      ProjektInfo* p = import ? Import(path) : Open(path);
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(p->pi_Cursors.count, 2);
      auto* first = FirstEntry<PlayListEntry>(&p->pi_Cursors.list);
      auto* second = NextEntry(first);
      EXPECT_EQ(first->ple_StartSample, 0);
      // The label belongs to cue number 1 and has no zero of its own, so the name must be ended by
      // the size of its chunk.
      EXPECT_STREQ(first->ple_Name, "intro");
      EXPECT_EQ(second->ple_StartSample, 10);
      DeleteAllProjekts();
    }
  }
}

TEST_F(DamagedWave, ShortDataIsSaidWithTheDeclaredAndTheHeldBytes) {
  Bytes bytes = Riff({Fmt(2, 44100, 16), Data(0xFFFFFFFF)});
  const std::string path = TempDir() + "stream.wav";
  WriteAll(path, bytes);
  ASSERT_NE(Import(path), nullptr);
  // The declared size is 0xFFFFFFFF, or 4294967295, against the 400 bytes that follow.
  ASSERT_EQ(ui->CountText("Requested: 4294967295 Actual: 400"), 1);
  EXPECT_EQ(ui->CountText(path), 1);
}

TEST_F(DamagedWave, WiderOrMoreChannelsThanTheStoreHoldsAreRefusedOnBothRoads) {
  for (const auto& [name, channels, bits] :
       {std::tuple{"24bit-stereo.wav", 2, 24}, std::tuple{"six-channels.wav", 6, 16}}) {
    SCOPED_TRACE(name);
    // This makes 2 × 24 / 8 = 6 bytes a frame for the first file and 6 × 16 / 8 = 12 for the
    // second, so each holds ten whole frames and only its format can be the reason for refusal.
    const int frame = channels * bits / 8;
    const Bytes bytes = Riff({Fmt(channels, 48000, bits), {"data", Bytes(10 * frame, 3)}});
    const std::string path = TempDir() + name;
    WriteAll(path, bytes);
    ui->shown.clear();
    EXPECT_EQ(Open(path), nullptr);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].id, 0);  // a text of its own, naming the file
    EXPECT_NE(ui->shown[0].text.find(path), std::string::npos);
    // Import refuses them too: the open road must not send the user there.
    EXPECT_EQ(ui->shown[0].text.find("Import"), std::string::npos);
    // Import says what the file holds, as the open road does.
    ui->shown.clear();
    EXPECT_EQ(ImportSample(path, TempDir(), 1, 1), nullptr);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].id, 0);
    EXPECT_NE(ui->shown[0].text.find(path + "\nholds samples of " + std::to_string(bits) + " bits in " +
                                     std::to_string(channels) + " channels"),
              std::string::npos)
        << ui->shown[0].text;
    EXPECT_EQ(ReadAll(path), bytes);
  }
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, 0);
}

// A sparse file: the data takes no room on disk.
void WriteSparse(const std::string& path, const Bytes& head, int64_t length) {
  const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  // Lengthening by ftruncate leaves a hole that reads as zeros. A failed assertion here returns
  // from this helper only, not from the calling test.
  ASSERT_EQ(::ftruncate(fd, length), 0);
  ::close(fd);
}

// Size, modification time and the first 64 bytes stand in for a comparison of whole files, which
// would mean reading several GiB.
struct FileState {
  int64_t size;
  int64_t mtime;
  Bytes head;
  bool operator==(const FileState&) const = default;
};
FileState StateOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  Bytes all;
  const int fd = ::open(path.c_str(), O_RDONLY);
  all.resize(64);
  // The buffer is cut to what was really read, and a failed read, which returns -1, leaves it
  // empty.
  all.resize(static_cast<size_t>(std::max<ssize_t>(0, ::read(fd, all.data(), all.size()))));
  ::close(fd);
  return {st.st_size, static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
          all};
}

TEST_F(DamagedWave, DataBeyondTheLongestTakenIsRefusedUncut) {
  const int64_t data = int64_t{3} << 30;  // 3 GiB: 5 h 4 min of 16-bit stereo at 44100 Hz
  // The chunk declares 3 GiB but carries no data, which the sparse file adds. The outer size
  // counts the 44-byte header less its first 8 bytes, so 36, plus the data.
  Bytes head = Riff({Fmt(2, 44100, 16), {"data", {}, static_cast<uint32_t>(data)}},
                    static_cast<uint32_t>(36 + data));
  const std::string wave = TempDir() + "long.wav";
  WriteSparse(wave, head, static_cast<int64_t>(head.size()) + data);
  const std::string raw = TempDir() + "long.raw";
  // 2147483648 bytes is one more than the longest length taken, 2147483647.
  WriteSparse(raw, Bytes(16, 1), (int64_t{1} << 31));
  // Past 4 GiB a 32-bit size can no longer name the data: the writer left
  // it at all ones, and the file's own size tells how much there is.
  const int64_t huge = int64_t{9} << 29;  // 4.5 GiB
  const Bytes hugeHead = Riff({Fmt(2, 44100, 16), {"data", {}, 0xFFFFFFFF}}, 0xFFFFFFFF);
  const std::string past4g = TempDir() + "past4g.wav";
  WriteSparse(past4g, hugeHead, static_cast<int64_t>(hugeHead.size()) + huge);
  // Another writer counted on in 32 bits: both sizes wrapped, the data
  // declared as its last 512 MiB.
  const Bytes wrappedHead = Riff({Fmt(2, 44100, 16), {"data", {}, static_cast<uint32_t>(huge)}},
                                 static_cast<uint32_t>(36 + huge));
  // 4831838208 - 4294967296 = 536870912, a size that would pass the limit by itself, so the
  // refusal has to come from the real length of the file.
  const std::string wrapped = TempDir() + "wrapped.wav";
  WriteSparse(wrapped, wrappedHead, static_cast<int64_t>(wrappedHead.size()) + huge);
  // The states are taken before any road is tried, so that a changed size, time or header shows up
  // at the end.
  const FileState waveBefore = StateOf(wave), rawBefore = StateOf(raw), hugeBefore = StateOf(past4g),
                  wrappedBefore = StateOf(wrapped);

  struct Road {
    const char* name;
    std::string path;
    bool import;
    std::vector<int> ids;
    const char* length;
  };
  const Road roads[] = {{"import wave", wave, true, {61226}, "3221225472"},
                        {"open wave", wave, false, {61226}, "3221225472"},
                        {"open raw in place", raw, false, {61226}, "2147483648"},
                        {"import wave past 4 GiB", past4g, true, {61226}, "4831838208"},
                        {"open wave past 4 GiB", past4g, false, {61226}, "4831838208"},
                        {"import wave with wrapped sizes", wrapped, true, {61226}, "4831838208"},
                        {"open wave with wrapped sizes", wrapped, false, {61226}, "4831838208"}};
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    ui->shown.clear();
    EXPECT_EQ(road.import ? ImportSample(road.path, TempDir(), 1, 1) : Open(road.path), nullptr);
    ASSERT_EQ(ui->CountText("2147483647 bytes"), 1);
    EXPECT_EQ(ui->CountText(road.path), 1);
    // The message gives the bytes really in the file, also where the header declares all ones or a
    // wrapped size.
    EXPECT_EQ(ui->CountText(road.length), 1);
    // This comes after the text checks because it empties the list they search.
    EXPECT_EQ(TakeBoxIds(), road.ids);
    EXPECT_EQ(TheSampleBase->sb_Projekts.count, 0);
  }
  EXPECT_EQ(StateOf(wave), waveBefore);
  EXPECT_EQ(StateOf(raw), rawBefore);
  EXPECT_EQ(StateOf(past4g), hugeBefore);
  EXPECT_EQ(StateOf(wrapped), wrappedBefore);
}

TEST_F(DamagedWave, AFileTooShortForAnyHeaderIsSaidOnImport) {
  // All three lengths are shorter than a single four-byte chunk id, and the empty file is among
  // them.
  for (size_t length : {0u, 1u, 3u}) {
    SCOPED_TRACE(length);
    const std::string path = TempDir() + "short" + std::to_string(length) + ".wav";
    WriteAll(path, Bytes(length, 'R'));
    ui->shown.clear();
    EXPECT_EQ(ImportSample(path, TempDir(), 1, 1), nullptr);
    EXPECT_EQ(TakeBoxIds(), std::vector<int>{61316});
  }
}

}  // namespace
