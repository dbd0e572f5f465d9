#include "model/soundfile/openfile.h"

#include <iostream>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <set>

#include "model/soundfile/bytesource.h"
#include "model/soundfile/filetype.h"
#include "model/soundfile/formatchoice.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/projfile.h"
#include "model/projfile/session.h"
#include "model/soundfile/rawdata.h"
#include "model/base/settings.h"
#include "model/store/pagecache.h"
#include "model/project/vipinsert.h"
#include "model/project/viptypes.h"
#include "platform/file/file.h"
#include "tests/support/kill_loop.h"
#include "tests/model/soundproject_tools.h"

namespace {

using namespace soundfile_test;
namespace fs = std::filesystem;

class OpenFile : public ProjektTest {
 protected:
  void SetUp() override {
    ProjektTest::SetUp();
    ImportFormatWord = 0;
    TheSettings.RamDirectory = TempDir();
    TheSettings.HDDirectory = TempDir();
  }
  std::string Sox(const std::string& name, const std::string& options) {
    std::string path = TempDir() + name;
    if (!RunTool("sox -n " + options + " '" + path + "' synth 0.2 sine 440 sine 650")) return "";
    return path;
  }
};

std::vector<uint8_t> PcmWave(int channels, int bits, int frames) {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                              'f', 'm', 't', ' ', 16, 0, 0, 0};
  const int align = channels * ((bits + 7) / 8);
  std::vector<uint8_t> fmt(16);
  PutLE16(&fmt[0], 1);
  PutLE16(&fmt[2], static_cast<uint32_t>(channels));
  PutLE32(&fmt[4], 48000);
  PutLE32(&fmt[8], 48000u * align);
  PutLE16(&fmt[12], static_cast<uint32_t>(align));
  PutLE16(&fmt[14], static_cast<uint32_t>(bits));
  out.insert(out.end(), fmt.begin(), fmt.end());
  const char data[] = {'d', 'a', 't', 'a'};
  out.insert(out.end(), data, data + 4);
  uint8_t size[4];
  PutLE32(size, static_cast<uint32_t>(frames * align));
  out.insert(out.end(), size, size + 4);
  out.resize(out.size() + static_cast<size_t>(frames * align), 0x22);
  PutLE32(&out[4], static_cast<uint32_t>(out.size() - 8));
  return out;
}

TEST_F(OpenFile, WaveFilesOpenInPlaceAsHDProjects) {
  if (!HaveTool("sox")) GTEST_SKIP() << "sox is not installed";
  struct Row {
    const char* name;
    const char* options;
    int bits;
    uint32_t layout;
  };
  const Row rows[] = {{"stereo.wav", "-r 44100 -c 2 -b 16", 16, MEM_STEREO},
                      {"Mono8.WAV", "-r 8000 -c 1 -b 8", 8, MEM_MONOFILE},
                      {"other.wave", "-t wav -r 32000 -c 1 -b 16", 16, MEM_MONOFILE}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string path = Sox(row.name, row.options);
    ASSERT_FALSE(path.empty());
    ProjektInfo* p = OpenPhysProjektFile(path, 1, OPEN_SAMPLEFILE, 1);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(TrackCount(p), 1);
    SampleInfo* t = GetTrack(p, 0);
    EXPECT_EQ(p->pi_Name, fs::path(row.name).stem().string() + ".HDP");
    EXPECT_EQ(t->si_Flags & (MEM_HD | MEM_WAVE | MEM_STEREO | MEM_MONOFILE),
              MEM_HD | MEM_WAVE | row.layout);
    ASSERT_NE(t->si_Extension, nullptr);
    EXPECT_TRUE(fs::equivalent(t->si_Extension->se_Path, path));
    EXPECT_EQ(TrackValues(t), SoxSamples(path, row.bits, TempDir()));
    EXPECT_EQ(p->ProjektSaved, 1);
  }
  EXPECT_TRUE(ui->shown.empty());
}

TEST_F(OpenFile, UnknownFileOpensAsSixteenBitMonoOnItself) {
  std::string path = TempDir() + "noise.bin";
  std::vector<uint8_t> bytes(1000000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  WriteAll(path, bytes);
  ProjektInfo* p = OpenPhysProjektFile(path, 1, OPEN_SAMPLEFILE, 1);
  ASSERT_NE(p, nullptr);
  SampleInfo* t = GetTrack(p, 0);
  EXPECT_EQ(p->pi_Size, 500000);
  EXPECT_EQ(t->si_Bits, 16);
  EXPECT_EQ(p->pi_Rate, 44100);
  EXPECT_EQ(t->si_Flags & (MEM_HD | MEM_WAVE | MEM_MONOFILE), MEM_HD | MEM_MONOFILE);
  EXPECT_TRUE(fs::equivalent(t->si_Extension->se_Path, path));
  EXPECT_EQ(TrackValues(t), DecodeSamples(bytes.data(), 1000000, 2, false, false));
}

// Windows that remember whether they were opened minimised.
class WindowedUi : public ScriptedUi {
 public:
  bool OpenProjektWindow(ProjektInfo* p, bool minimised) override {
    placements[p].showCmd = minimised ? 2 : 1;
    return true;
  }
};

TEST_F(OpenFile, OpenedFilesArePlacedIntoAVip) {
  ui.reset();
  ui = std::make_unique<WindowedUi>();
  // A two-track HD project file.
  ProjektInfo* two = MakePhysical("TWO.HDP", 2, 800, MEM_HD, TempDir());
  ASSERT_NE(two, nullptr);
  ASSERT_EQ(SaveProjektFile(two, TempDir() + "TWO.HDP", 1), 1);
  DeleteProjekt(two);
  WriteAll(TempDir() + "mono.wav", PcmWave(1, 16, 1000));
  WriteAll(TempDir() + "stereo.wav", PcmWave(2, 16, 1000));
  struct Row {
    const char* name;
    int kind;
    int vipType;
    int32_t left, right;
    int selectedTrack;
    std::vector<int> tracks;  // VIP tracks that get an object, in source track order
    int32_t at;
  };
  const Row rows[] = {
      {"mono.wav", OPEN_SAMPLEFILE, 3, 500, 700, 2, {2}, 500},
      {"mono.wav", OPEN_SAMPLEFILE, 3, 500, 500, 2, {0}, 500},  // no range: the first track
      {"TWO.HDP", OPEN_HD, 2, 100, 200, 1, {1, 2}, 100},
      {"TWO.HDP", OPEN_HD, 2, 100, 200, 3, {3}, 100},           // the tracks run out
      {"stereo.wav", OPEN_SAMPLEFILE, 3, 0, 50, 0, {}, 0},      // stereo on mono tracks
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " from track " + std::to_string(row.selectedTrack));
    ProjektInfo* vip = CreateNewVIP(row.vipType);
    ASSERT_NE(vip, nullptr);
    vip->pi_RangeInfo.ri_Left = row.left;
    vip->pi_RangeInfo.ri_Right = row.right;
    vip->pi_RangeInfo.ri_StartChannel = vip->pi_RangeInfo.ri_EndChannel = row.selectedTrack;
    const int32_t oldSize = vip->pi_Size;
    const int levels = vip->pi_UndoList.count;
    ProjektInfo* p = OpenPhysProjektFile(TempDir() + row.name, 1, row.kind, 1, vip);
    ASSERT_NE(p, nullptr);
    ProjektInfo* level = FirstEntry<ProjektInfo>(&vip->pi_UndoList.list);
    if (row.tracks.empty()) {
      EXPECT_EQ(ui->placements[p].showCmd, 1);  // opened minimised, then shown
      EXPECT_EQ(vip->pi_UndoList.count, levels);
      EXPECT_EQ(vip->pi_Size, oldSize);
      for (int t = 0; t < TrackCount(vip); ++t) EXPECT_EQ(GetTrack(vip, t)->si_Objects.count, 0);
      continue;
    }
    EXPECT_EQ(ui->placements[p].showCmd, 2);
    EXPECT_EQ(TheSampleBase->sb_ActivePhysProjekt, p);
    EXPECT_EQ(vip->pi_UndoList.count, levels + 1);
    const int32_t end = row.at + p->pi_Size;
    EXPECT_EQ(vip->pi_Size, std::max(oldSize, end * 5 / 4));
    EXPECT_EQ(vip->pi_Rate, p->pi_Rate);
    EXPECT_EQ(vip->pi_Changes, 1);
    for (int t = 0; t < TrackCount(vip); ++t) {
      SCOPED_TRACE("VIP track " + std::to_string(t));
      auto at = std::find(row.tracks.begin(), row.tracks.end(), t);
      const int count = at == row.tracks.end() ? 0 : 1;
      ASSERT_EQ(GetTrack(vip, t)->si_Objects.count, count);
      ASSERT_EQ(GetTrack(level, t)->si_Objects.count, count);  // the undo level holds it
      if (!count) continue;
      auto* o = FirstEntry<PlayListEntry>(&GetTrack(vip, t)->si_Objects.list);
      SampleInfo* source = GetTrack(p, static_cast<int>(at - row.tracks.begin()));
      EXPECT_EQ(o->ple_Sample, source);
      EXPECT_EQ(source->si_Users, 2);  // the object and its copy in the undo level
      EXPECT_EQ(o->ple_Projekt, p);
      EXPECT_EQ(o->ple_Position, row.at);
      EXPECT_EQ(o->ple_EndPosition, end);
      EXPECT_EQ(o->ple_StartSample, 0);
      EXPECT_EQ(o->ple_EndSample, p->pi_Size);
      EXPECT_EQ(o->ple_ForeColor, 0x800080u);
      EXPECT_EQ(o->ple_BackColor, 0xC0C0C0u);
      EXPECT_EQ(o->ple_Flags, 0u);
      EXPECT_EQ(std::string(o->ple_Name), p->pi_Name);
      EXPECT_EQ(o->ple_Group != 0, TrackCount(p) > 1);
    }
    DeleteProjekt(vip);
    DeleteProjekt(p);
  }
  EXPECT_TRUE(ui->shown.empty());
}

TEST_F(OpenFile, AStereoVipTakesTitlesOneAfterTheOther) {
  TheSettings.CDPauseInSamples = 300;
  WriteAll(TempDir() + "one.wav", PcmWave(1, 16, 1000));
  WriteAll(TempDir() + "two.wav", PcmWave(2, 16, 2000));
  ProjektInfo* vip = CreateNewVIP(5);
  ASSERT_NE(vip, nullptr);
  ASSERT_TRUE(IsStereoVIP(vip));
  vip->pi_RangeInfo.ri_Left = 700;  // the selection plays no part
  vip->pi_RangeInfo.ri_Right = 800;
  vip->pi_RangeInfo.ri_StartChannel = vip->pi_RangeInfo.ri_EndChannel = 1;
  ProjektInfo* one = OpenPhysProjektFile(TempDir() + "one.wav", 1, OPEN_SAMPLEFILE, 1, vip);
  ProjektInfo* two = OpenPhysProjektFile(TempDir() + "two.wav", 1, OPEN_SAMPLEFILE, 1, vip);
  ASSERT_TRUE(one && two);
  SampleInfo* track = GetTrack(vip, 0);
  ASSERT_EQ(track->si_Objects.count, 2);
  EXPECT_EQ(GetTrack(vip, 1)->si_Objects.count, 0);
  auto* first = FirstEntry<PlayListEntry>(&track->si_Objects.list);
  auto* second = NextEntry(first);
  EXPECT_EQ(first->ple_Projekt, one);
  EXPECT_EQ(first->ple_Position, 0);
  EXPECT_EQ(second->ple_Projekt, two);
  EXPECT_EQ(second->ple_Position, 1300);
  EXPECT_EQ(second->ple_EndPosition, 3300);

  // The cursors of an older HD sample file come along into a VIP of this type,
  // those of other files do not.
  ProjektInfo* marked = MakePhysical("MARKED.RAP", 1, 500);
  AddCursor(marked, 10, "a");
  AddCursor(marked, 400, "b");
  const int cursors = vip->pi_Cursors.count;
  InsertOpenedIntoVIP(marked, vip, 1, FT_WAVE);
  EXPECT_EQ(vip->pi_Cursors.count, cursors);
  InsertOpenedIntoVIP(marked, vip, 1, FT_OLDHD);
  ASSERT_EQ(vip->pi_Cursors.count, cursors + 2);
  const int32_t at = 3300 + 300 + 500 + 300;  // after the object just placed
  EXPECT_NE(FindCursorByName(vip, "a"), nullptr);
  EXPECT_EQ(FindCursorByName(vip, "a")->ple_StartSample, at + 10);
  EXPECT_EQ(FindCursorByName(vip, "b")->ple_StartSample, at + 400);
}

// The last end plus the pause lies past the last position: the title is
// refused with a message, no sum overflows.
TEST_F(OpenFile, AStereoVipFullToItsEndRefusesTheNextTitle) {
  WriteAll(TempDir() + "one.wav", PcmWave(1, 16, 1000));
  WriteAll(TempDir() + "two.wav", PcmWave(1, 16, 1000));
  ProjektInfo* vip = CreateNewVIP(5);
  ASSERT_NE(vip, nullptr);
  ProjektInfo* one = OpenPhysProjektFile(TempDir() + "one.wav", 1, OPEN_SAMPLEFILE, 1, vip);
  ASSERT_NE(one, nullptr);
  auto* first = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  ASSERT_NE(first, nullptr);
  first->ple_Position = INT32_MAX - 1000;
  first->ple_EndPosition = INT32_MAX - 10;
  for (int32_t pause : {INT32_MAX, 0}) {
    SCOPED_TRACE(pause);
    TheSettings.CDPauseInSamples = pause;
    ui->shown.clear();
    ProjektInfo* two = OpenPhysProjektFile(TempDir() + "two.wav", 1, OPEN_SAMPLEFILE, 1, vip);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(GetTrack(vip, 0)->si_Objects.count, 1);
    EXPECT_EQ(ui->CountText("does not fit"), 1);
    DeleteProjekt(two);
  }
}

TEST_F(OpenFile, MismatchedTypesAndWidthsAreRefused) {
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    int kind;
    std::vector<int> ids;  // 0: a message of its own naming the file
  };
  const Row rows[] = {
      {"24bit.wav", PcmWave(2, 24, 10), OPEN_SAMPLEFILE, {0}},
      {"32bit.wav", PcmWave(1, 32, 10), OPEN_SAMPLEFILE, {0}},
      {"quad.wav", PcmWave(4, 16, 10), OPEN_SAMPLEFILE, {0}},
      {"wave-as-ram.wav", PcmWave(1, 16, 10), OPEN_RAM, {61270}},
      {"raw-as-hd.bin", std::vector<uint8_t>(100, 1), OPEN_HD, {61270}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string path = TempDir() + row.name;
    WriteAll(path, row.bytes);
    ui->shown.clear();
    EXPECT_EQ(OpenPhysProjektFile(path, 1, row.kind, 1), nullptr);
    EXPECT_EQ(ui->Ids(), row.ids);
    if (row.ids[0] == 0) {
      EXPECT_EQ(ui->CountText(path), 1);
    }
    EXPECT_EQ(ReadAll(path), row.bytes);
  }
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, 0);
}

// The older sample, play-list and VIP files are taken only by the road of
// their kind; damaged, they are refused by it too, and nothing is left open
// or changed.
TEST_F(OpenFile, OlderFileTypesOffWayOrDamagedAreRefused) {
  auto older = [](const char* kind, std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> b = {'V', 'U', 'R', 'L'};
    b.insert(b.end(), kind, kind + 4);
    for (uint32_t w : words) {
      uint8_t le[4];
      PutLE32(le, w);
      b.insert(b.end(), le, le + 4);
    }
    b.resize(b.size() + 64, 0x33);
    return b;
  };
  struct Row {
    int type;
    std::vector<uint8_t> bytes;
    int wrongKind;                // an open kind the type does not fit
    std::vector<int> importIds;   // what File > Import Sample shows
    std::vector<int> vipIds;      // what opening it as a VIP shows
  };
  const Row rows[] = {
      // Its channel file is missing: the import says so and gives nothing.
      {FT_OLDHD, older("TEVH", {32, 16, 2, 1, 16, 44100, MEM_HD}), OPEN_RAM, {0}, {61270}},
      {FT_OLDPLAY, older("PLAY", {}), OPEN_HD, {}, {61270}},  // a play list is no sample
      {FT_OLDRAM, older("TEVR", {37, 8, 1, 2, 16, 22050, MEM_RAM}), OPEN_HD, {61270}, {61270}},
      {FT_OLDVIP, older("VIP ", {}), OPEN_HD, {61270}, {61270}},
      {FT_OLDVIP2, older("VIP2", {}), OPEN_RAM, {61270}, {61270}},
      {FT_OLDVIP3, older("VIP3", {}), OPEN_SAMPLEFILE, {61270}, {61270}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    std::string path = TempDir() + "old" + std::to_string(row.type);
    WriteAll(path, row.bytes);
    std::string name = path;
    HMMIO file = MyOpenFile(name, MMIO_READ, 1);
    ASSERT_EQ(GetFileType(file, name), row.type);
    Close(file);
    ui->shown.clear();
    EXPECT_EQ(ImportSample(path, TempDir(), 1, 1), nullptr);
    EXPECT_EQ(ui->Ids(), row.importIds);
    ui->shown.clear();
    EXPECT_EQ(OpenPhysProjektFile(path, 1, row.wrongKind, 1), nullptr);
    EXPECT_EQ(ui->Ids(), std::vector<int>{61270});
    ui->shown.clear();
    EXPECT_EQ(OpenVIPFile(path, 1), nullptr);
    EXPECT_EQ(ui->Ids(), row.vipIds);
    EXPECT_EQ(ReadAll(path), row.bytes);
  }
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, 0);
  EXPECT_EQ(TheSampleBase->sb_PLProjekts.count, 0);
  EXPECT_EQ(OpenFileCount, 0);
}

TEST_F(OpenFile, AnImportThatIsNoRegularFileIsRefusedAtOnceNamingIt) {
  const std::string pipe = TempDir() + "pipe.wav";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {std::string("/dev/zero"), pipe}) {
    SCOPED_TRACE(path);
    ui->shown.clear();
    EXPECT_EQ(ImportSample(path, TempDir(), 1, 1), nullptr);
    EXPECT_EQ(ui->CountText("Cannot open File\n " + path + "\nThis is not a regular file."), 1);
    EXPECT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(TheSampleBase->sb_Projekts.count, 0);
    EXPECT_EQ(OpenFileCount, 0);
  }
}

TEST_F(OpenFile, ImportedSamplesEqualSox) {
  if (!HaveTool("sox")) GTEST_SKIP() << "sox is not installed";
  struct Row {
    const char* name;
    const char* options;
    int bits;
    int tracks;
    uint32_t layout;   // flags of the first track beyond the storage
    int messageId;  // -1: a message of its own, naming the file and its width
  };
  const Row rows[] = {
      {"a.wav", "-r 44100 -c 2 -b 16", 16, 2, 0, 0},
      {"b.wav", "-r 11025 -c 1 -b 8", 8, 1, 0, 0},
      {"c.aiff", "-r 44100 -c 2 -b 16", 16, 1, MEM_STEREO, 0},
      {"d.aiff", "-r 22050 -c 1 -b 16", 16, 1, 0, 0},
      {"e.aiff", "-r 22050 -c 1 -b 8", 8, 1, 0, 0},
      {"f.aiff", "-r 22050 -c 2 -b 8", 8, 2, 0, 0},
      {"g.aiff", "-r 48000 -c 2 -b 24", 24, 0, 0, -1},
      {"h.wav", "-r 48000 -c 2 -b 24", 24, 0, 0, 61403},
      {"h2.wav", "-r 48000 -c 1 -b 24 -t wavpcm", 24, 0, 0, -1},
      {"h3.wav", "-r 48000 -c 2 -b 32 -t wavpcm", 32, 0, 0, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string path = Sox(row.name, row.options);
    ASSERT_FALSE(path.empty());
    ui->shown.clear();
    ProjektInfo* p = ImportSample(path, TempDir(), 1, 1);  // the question: RAM
    if (row.messageId > 0) {
      EXPECT_EQ(p, nullptr);
      EXPECT_EQ(ui->Ids().back(), row.messageId);
      continue;
    }
    if (row.messageId < 0) {
      EXPECT_EQ(p, nullptr);
      EXPECT_EQ(ui->CountText(path + "\nholds samples of " + std::to_string(row.bits) + " bits"), 1);
      EXPECT_EQ(ui->CountText("only mono or stereo files of 8 or 16 bits can be imported"), 1);
      continue;
    }
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(TrackCount(p), row.tracks);
    EXPECT_EQ(ui->Ids(), std::vector<int>{10});
    EXPECT_EQ(GetTrack(p, 0)->si_Flags & (MEM_RAM | MEM_STEREO), MEM_RAM | row.layout);
    EXPECT_EQ(p->pi_Changes, 1);
    std::vector<std::vector<int32_t>> channels;
    for (int t = 0; t < row.tracks; ++t) channels.push_back(TrackValues(GetTrack(p, t)));
    EXPECT_EQ(Interleave(channels), SoxSamples(path, row.bits, TempDir()));
  }
}

// Byte surgery on a wave another program wrote, as writers of other kinds
// lay their files out; the samples stay what they were.
enum class Reshape {
  kNone,
  kOddChunkBeforeData,   // a 13-byte chunk and its pad byte before "data"
  kChunksAfterData,      // LIST/INFO with an odd text and "cue " after "data"
  kStreamedSizesZero,    // a stream whose writer never came back: every size 0
};

// The header offset of the first chunk with the id at the top level (of an
// AIFF file when the file begins "FORM").
size_t FindChunk(const std::vector<uint8_t>& b, const char* id) {
  const bool aiff = b.size() >= 4 && std::memcmp(b.data(), "FORM", 4) == 0;
  size_t at = 12;
  while (at + 8 <= b.size()) {
    if (std::memcmp(&b[at], id, 4) == 0) return at;
    const uint32_t size = aiff ? GetBE32(&b[at + 4]) : GetLE32(&b[at + 4]);
    at += 8 + size + (size & 1);
  }
  return 0;
}

void AddChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& data) {
  out.insert(out.end(), id, id + 4);
  uint8_t size[4];
  PutLE32(size, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), size, size + 4);
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() & 1) out.push_back(0);
}

std::vector<uint8_t> Reshaped(std::vector<uint8_t> b, Reshape how) {
  if (how == Reshape::kStreamedSizesZero && std::memcmp(b.data(), "FORM", 4) == 0) {
    // The form, the frame count and the sound chunk, as FFmpeg leaves them
    // on a pipe.
    const size_t comm = FindChunk(b, "COMM"), ssnd = FindChunk(b, "SSND");
    if (comm == 0 || ssnd == 0) return {};
    for (size_t at : {size_t{4}, comm + 8 + 2, ssnd + 4}) PutLE32(&b[at], 0);  // zero either way
    return b;
  }
  const size_t data = FindChunk(b, "data");
  if (data == 0) return {};
  switch (how) {
    case Reshape::kNone: return b;
    case Reshape::kOddChunkBeforeData: {
      std::vector<uint8_t> chunk;
      AddChunk(chunk, "junk", std::vector<uint8_t>(13, 0x5A));
      b.insert(b.begin() + static_cast<std::ptrdiff_t>(data), chunk.begin(), chunk.end());
      break;
    }
    case Reshape::kChunksAfterData: {
      const uint32_t size = GetLE32(&b[data + 4]);
      b.resize(data + 8 + size);
      if (size & 1) b.push_back(0);
      std::vector<uint8_t> info = {'I', 'N', 'F', 'O'};
      AddChunk(info, "INAM", {'o', 'd', 'd', 0});
      AddChunk(info, "ICMT", {'f', 'i', 'v', 'e', 0});
      AddChunk(b, "LIST", info);
      std::vector<uint8_t> cue(4 + 24, 0);
      cue[0] = 1;  // one point
      std::memcpy(&cue[4 + 8], "data", 4);
      AddChunk(b, "cue ", cue);
      break;
    }
    case Reshape::kStreamedSizesZero:
      PutLE32(&b[4], 0);
      PutLE32(&b[data + 4], 0);
      return b;
  }
  PutLE32(&b[4], static_cast<uint32_t>(b.size() - 8));
  return b;
}

// Files as other programs write them, opened the way the user opens any file
// (File > Open): each opens with the samples sox decodes from it, or is
// refused with a message that says why and is left as it was.
TEST_F(OpenFile, FilesOfOtherProgramsOpenSampleForSampleOrAreRefused) {
  if (!HaveTool("sox") || !HaveTool("ffmpeg")) GTEST_SKIP() << "sox or ffmpeg is not installed";
  struct Row {
    const char* name;
    const char* command;  // {out} is the file made
    Reshape reshape;
    int bits;             // of the reference decode
    const char* refusal;  // nullptr: opens; else a part of the one message
  };
  const Row rows[] = {
      {"a.wav", "sox -n -r 8000 -c 1 -b 16 {out} synth 0.05 sine 440", Reshape::kNone, 16, nullptr},
      {"b.wav", "sox -n -r 22050 -c 2 -b 16 {out} synth 0.05 sine 440 sine 660", Reshape::kOddChunkBeforeData,
       16, nullptr},
      {"c.wav", "sox -n -r 22050 -c 1 -b 8 {out} synth 0.125125 sine 440", Reshape::kChunksAfterData, 8,
       nullptr},
      {"d.wav", "sox -n -r 96000 -c 2 -b 16 -t wavpcm {out} synth 0.05 sine 440 sine 660",
       Reshape::kChunksAfterData, 16, nullptr},
      {"e.wav", "ffmpeg -v error -f lavfi -i sine=f=440:d=0.05 -ac 2 -c:a pcm_s16le -write_bext 1 "
                "-metadata title=odd -metadata comment=five -y {out}",
       Reshape::kNone, 16, nullptr},
      {"f.wav", "ffmpeg -v error -f lavfi -i sine=f=440:d=0.05:sample_rate=22050 -c:a pcm_u8 -f wav - > {out}",
       Reshape::kNone, 8, nullptr},
      {"g.wav", "sox -n -r 44100 -c 2 -b 16 {out} synth 0.05 sine 440 sine 660", Reshape::kStreamedSizesZero,
       16, nullptr},
      {"g2.wav", "ffmpeg -v error -f lavfi -i sine=d=0.05:sample_rate=22050 -ac 2 -c:a pcm_s16le -write_peak on "
                 "-peak_format 1 -y {out}",
       Reshape::kNone, 16, nullptr},  // a peak chunk after the data
      {"g3.wav", "ffmpeg -v error -f lavfi -i sine=d=0.050125:sample_rate=8000 -c:a pcm_u8 -y {out}",
       Reshape::kChunksAfterData, 8, nullptr},  // 401 bytes of data and their pad byte
      {"h.wav", "sox -n -r 48000 -c 2 -b 24 -t wavpcm {out} synth 0.05 sine 440", Reshape::kNone, 24,
       "only mono or stereo files of 8 or 16 bits"},
      {"i.wav", "ffmpeg -v error -f lavfi -i sine=d=0.05 -ac 2 -c:a pcm_s24le -y {out}", Reshape::kNone, 24,
       "holds PCM in the EXTENSIBLE format record"},
      {"j.wav", "ffmpeg -v error -f lavfi -i sine=d=0.05 -ac 6 -c:a pcm_s16le -y {out}", Reshape::kNone, 16,
       "holds PCM in the EXTENSIBLE format record"},
      {"k.wav", "ffmpeg -v error -f lavfi -i sine=d=0.05 -c:a pcm_f32le -y {out}", Reshape::kNone, 32,
       "IEEE_FLOAT"},
      {"l.wav", "ffmpeg -v error -f lavfi -i sine=d=0.05 -c:a pcm_f64le -y {out}", Reshape::kNone, 32,
       "IEEE_FLOAT"},
      {"m.wav", "ffmpeg -v error -f lavfi -i sine=d=0.05 -ac 2 -c:a pcm_s16le -rf64 always -y {out}",
       Reshape::kNone, 16, "Wrong file format"},
      {"n.aiff", "sox -n -r 22050 -c 2 -b 16 {out} synth 0.05 sine 440 sine 660", Reshape::kNone, 16, nullptr},
      {"o.aiff", "ffmpeg -v error -f lavfi -i sine=d=0.05:sample_rate=8000 -c:a pcm_s8 -y {out}", Reshape::kNone, 8,
       nullptr},
      {"p.aiff", "sox -n -r 44100 -c 2 -b 16 {out} synth 0.05 sine 440 sine 660", Reshape::kStreamedSizesZero, 16,
       nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string made = TempDir() + "made-" + row.name, path = TempDir() + row.name;
    std::string command = row.command;
    command.replace(command.find("{out}"), 5, "'" + made + "'");
    // Grouped, so that a row's own redirection is not the one that is undone.
    ASSERT_TRUE(RunTool("{ " + command + "; }")) << command;
    // The reference comes from the file as the tool wrote it: the reshaping
    // moves no sample.
    const auto theirs = SoxSamples(made, row.bits, TempDir());
    ASSERT_FALSE(theirs.empty());
    const auto bytes = row.reshape == Reshape::kNone ? ReadAll(made) : Reshaped(ReadAll(made), row.reshape);
    ASSERT_FALSE(bytes.empty());
    WriteAll(path, bytes);
    ui->shown.clear();
    ProjektInfo* p = OpenProjektByName(path, 1, 1);
    if (row.refusal) {
      EXPECT_EQ(p, nullptr);
      ASSERT_EQ(ui->shown.size(), 1u) << ui->shown.back().text;
      EXPECT_NE(ui->shown[0].text.find(row.refusal), std::string::npos) << ui->shown[0].text;
      EXPECT_EQ(ReadAll(path), bytes);
      continue;
    }
    ASSERT_NE(p, nullptr);
    std::vector<std::vector<int32_t>> channels;
    for (int t = 0; t < TrackCount(p); ++t) channels.push_back(TrackValues(GetTrack(p, t)));
    EXPECT_EQ(Interleave(channels), theirs);
    // A wave opens in place without a word; an AIFF is imported (the
    // project-type question only).
    const bool wave = std::string(row.name).ends_with(".wav");
    EXPECT_EQ(ui->Ids(), wave ? std::vector<int>{} : std::vector<int>{10});
    DeleteAllProjekts();
    if (!wave) continue;
    EXPECT_EQ(ReadAll(path), bytes);
    // Imported (File > Import Sample, into RAM) it gives the same samples.
    ui->shown.clear();
    ProjektInfo* imported = ImportSample(path, TempDir(), 1, 1);
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(ui->Ids(), std::vector<int>{10});
    channels.clear();
    for (int t = 0; t < TrackCount(imported); ++t) channels.push_back(TrackValues(GetTrack(imported, t)));
    EXPECT_EQ(Interleave(channels), theirs);
    DeleteAllProjekts();
  }
}

TEST_F(OpenFile, RawImportFollowsTheChosenLayout) {
  std::string path = TempDir() + "dump.raw";
  std::vector<uint8_t> bytes(1000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  WriteAll(path, bytes);
  ui->AnswerChoice(std::vector<int>{IMPORT_8SIGNED, 1, 1});  // stereo, RAM
  ProjektInfo* p = ImportSample(path, TempDir(), 1, 1);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(TrackCount(p), 2);
  EXPECT_EQ(p->pi_Size, 500);
  auto left = TrackValues(GetTrack(p, 0)), right = TrackValues(GetTrack(p, 1));
  EXPECT_EQ(left[1], 2);
  EXPECT_EQ(right[1], 3);
  EXPECT_EQ(left[100], static_cast<int8_t>(200));
  EXPECT_TRUE(ui->shown.empty());  // no project-type question after the dialog
  ASSERT_EQ(ui->choiceRequests.size(), 1u);
  EXPECT_EQ(ui->choiceRequests[0].members, (std::vector<int>{0, 0, 0}));

  // The next raw import offers the last choice; cancelling it imports nothing.
  EXPECT_EQ(ImportSample(path, TempDir(), 1, 1), nullptr);
  EXPECT_EQ(ui->choiceRequests[1].members, (std::vector<int>{IMPORT_8SIGNED, 1, 1}));
  EXPECT_EQ(ImportFormatWord, IMPORT_8SIGNED | IMPORT_STEREO | IMPORT_RAM);
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, 1);
}

TEST_F(OpenFile, ImportIntoANamedHDProject) {
  std::string path = TempDir() + "in.wav";
  WriteAll(path, PcmWave(1, 16, 1000));
  ui->Answer(UiAnswer::Button1);  // HD
  ui->AnswerFile(std::nullopt);   // the name dialog cancelled
  EXPECT_EQ(ImportSample(path, TempDir(), 1, 1), nullptr);
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, 0);

  ui->Answer(UiAnswer::Button1);
  ui->AnswerFile(FileDialogResult{TempDir() + "Imported.hdp", 1});
  ProjektInfo* p = ImportSample(path, TempDir(), 1, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pi_Name, "Imported.hdp");
  EXPECT_EQ(p->ProjektSaved, 1);
  EXPECT_EQ(p->pi_Changes, 0);
  EXPECT_EQ(GetTrack(p, 0)->si_Flags & MEM_HD, MEM_HD);
  EXPECT_EQ(p->pi_Size, 1000);
  EXPECT_EQ(TrackValues(GetTrack(p, 0))[999], 0x2222);
  EXPECT_EQ(ui->fileRequests.back().title, "Choose name for HD-project...");
}

// An import fills tracks that did not exist before: nothing of the project's
// own files is read, each byte of the samples in the source is read once,
// and the overview comes out as a pass over the finished tracks computes it.
TEST_F(OpenFile, ImportReadsOnlyTheSourceOnceAndBuildsTheOverviewOnTheWay) {
  struct Row {
    int channels, bits, frames;
    UiAnswer storage;  // Button1: HD, Button2: RAM
  };
  const Row rows[] = {
      {1, 16, 70000, UiAnswer::Button1}, {2, 16, 50001, UiAnswer::Button1},
      {1, 8, 90000, UiAnswer::Button1},  {2, 16, 50001, UiAnswer::Button2},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(n);
    const std::string name = "src" + std::to_string(n) + ".wav";
    const std::string path = TempDir() + name;
    std::vector<uint8_t> wave = PcmWave(row.channels, row.bits, row.frames);
    const size_t dataAt = 44;
    for (size_t i = dataAt; i < wave.size(); ++i)
      wave[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    WriteAll(path, wave);
    TheSampleBase->sb_PageLimit = 4;
    ui->Answer(row.storage);
    if (row.storage == UiAnswer::Button1)
      ui->AnswerFile(FileDialogResult{TempDir() + "Imp" + std::to_string(n) + ".hdp", 1});
    FileInstrumentation in;
    in.recordReads = true;
    SetFileInstrumentation(&in);
    ProjektInfo* p = ImportSample(path, TempDir(), 1, 1);
    SetFileInstrumentation(nullptr);
    ASSERT_NE(p, nullptr);
    std::vector<int> readsOfByte(wave.size() - dataAt, 0);
    for (const FileWriteEvent& r : in.reads) {
      ASSERT_EQ(r.path, path) << "a read of " << r.path;
      for (int64_t b = std::max<int64_t>(r.offset, dataAt); b < r.offset + r.size; ++b)
        if (b < static_cast<int64_t>(wave.size())) readsOfByte[static_cast<size_t>(b - dataAt)]++;
    }
    EXPECT_EQ(*std::min_element(readsOfByte.begin(), readsOfByte.end()), 1);
    EXPECT_EQ(*std::max_element(readsOfByte.begin(), readsOfByte.end()), 1);

    std::vector<std::vector<int32_t>> built;
    for (int t = 0; t < TrackCount(p); ++t) {
      SampleInfo* level1 = GetTrack(p, t)->si_Overview;
      ASSERT_NE(level1, nullptr);
      built.push_back(TrackValues(level1));
      built.push_back(TrackValues(level1->si_Overview));
    }
    UpdateGraphicData(p, 0, p->pi_Size);
    std::vector<std::vector<int32_t>> recomputed;
    for (int t = 0; t < TrackCount(p); ++t) {
      SampleInfo* level1 = GetTrack(p, t)->si_Overview;
      recomputed.push_back(TrackValues(level1));
      recomputed.push_back(TrackValues(level1->si_Overview));
    }
    EXPECT_EQ(built, recomputed);
    EXPECT_GT(*std::max_element(built[0].begin(), built[0].end()), 0);
    ++n;
  }
}

TEST_F(OpenFile, AReadErrorImportsNothing) {
  std::string path = TempDir() + "damaged.wav";
  WriteAll(path, PcmWave(2, 16, 40000));
  for (UiAnswer storage : {UiAnswer::Button1, UiAnswer::Button2}) {  // HD, RAM
    SCOPED_TRACE(storage == UiAnswer::Button1 ? "HD" : "RAM");
    ui->Answer(storage);
    if (storage == UiAnswer::Button1) ui->AnswerFile(FileDialogResult{TempDir() + "Damaged.hdp", 1});
    FileInstrumentation damaged;
    damaged.failReadsAfterBytes = 100000;  // inside the samples
    damaged.failPathSuffix = "damaged.wav";
    SetFileInstrumentation(&damaged);
    ui->shown.clear();
    EXPECT_EQ(ImportSample(path, TempDir(), 1, 1), nullptr);
    SetFileInstrumentation(nullptr);
    EXPECT_EQ(ui->CountText("Read error"), 1);
    EXPECT_EQ(TheSampleBase->sb_Projekts.count, 0);
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(TempDir())) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"damaged.wav"});
  }
}

// An HD import on a disk that fills up: one message naming the file that
// could not be written and why, and nothing of the project left, neither
// open nor on disk. The next import on a disk with room works.
TEST_F(OpenFile, AnHdImportOnAFullDiskImportsNothing) {
  const std::string path = TempDir() + "full.wav";
  WriteAll(path, PcmWave(2, 16, 40000));
  TheSampleBase->sb_PageLimit = 4;
  for (const bool full : {true, false}) {
    SCOPED_TRACE(full ? "full" : "room");
    ui->Answer(UiAnswer::Button1);  // HD
    ui->AnswerFile(FileDialogResult{TempDir() + "Full.hdp", 1});
    FileInstrumentation disk;
    disk.failWritesAfterBytes = full ? 30000 : -1;  // inside the samples
    SetFileInstrumentation(&disk);
    ui->shown.clear();
    ProjektInfo* p = ImportSample(path, TempDir(), 1, 1);
    SetFileInstrumentation(nullptr);
    if (!full) {
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->pi_Size, 40000);
      EXPECT_EQ(TrackValues(GetTrack(p, 0)).back(), 0x2222);
      break;
    }
    EXPECT_EQ(p, nullptr);
    std::vector<std::string> boxes;
    for (const auto& shown : ui->shown)
      if (shown.kind == ScriptedUi::Shown::Box) boxes.push_back(shown.text);
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
    EXPECT_NE(boxes[0].find(TempDir() + "Full"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("No space left on device"), std::string::npos) << boxes[0];
    EXPECT_EQ(TheSampleBase->sb_Projekts.count, 0);
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(TempDir())) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"full.wav"});
  }
}

TEST_F(OpenFile, TruncatedWaveImportsWhatItHolds) {
  std::string path = TempDir() + "cut.wav";
  auto bytes = PcmWave(2, 16, 1000);
  bytes.resize(bytes.size() - 1001);  // 749 whole frames and a part of one remain
  WriteAll(path, bytes);
  ProjektInfo* p = ImportSample(path, TempDir(), 1, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pi_Size, 749);
  EXPECT_EQ(TrackValues(GetTrack(p, 1))[748], 0x2222);
  EXPECT_EQ(ui->CountText("Read error"), 1);  // the cut is said once
}

TEST_F(OpenFile, ExportChecksAndDumps) {
  ProjektInfo* three = MakePhysical("THREE.RAP", 3, 100);
  EXPECT_EQ(ExportWave(three, nullptr), 0);
  EXPECT_EQ(ExportDump(three, nullptr), 0);
  EXPECT_EQ(ui->Ids(), (std::vector<int>{61220, 61220}));

  ProjektInfo* mono = MakePhysical("MONO.RAP", 1, 3000);
  auto values = FillTrack(GetTrack(mono, 0), 500);
  ui->shown.clear();
  EXPECT_EQ(ExportWave(mono, nullptr), 1);  // cancelled in the file dialog
  EXPECT_EQ(ui->fileRequests.back().title, "Export Sample...");
  EXPECT_EQ(ExportDump(mono, nullptr), 0);  // cancelled in the byte-order dialog
  ASSERT_EQ(ui->choiceRequests.size(), 1u);
  EXPECT_EQ(ui->choiceRequests[0].dialogId, IDD_EXPORTBYTEORDER);

  ui->AnswerChoice(std::vector<int>{1});  // big endian
  std::string path = TempDir() + "mono.dmp";
  ASSERT_EQ(ExportDump(mono, &path), 1);
  auto bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), 6000u);
  EXPECT_EQ(DecodeSamples(bytes.data(), 6000, 2, true, false), values);
  EXPECT_EQ(TrackValues(GetTrack(mono, 0)), values);

  // Twelve bits are not exported.
  ProjektInfo* twelve = ProjektBuilder("TWELVE.RAP").Bits(12).Length(10).Folder(TempDir()).Make();
  ui->shown.clear();
  EXPECT_EQ(ExportWave(twelve, &path), 0);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61219});
}

TEST_F(OpenFile, DeletingAnHDProjectRemovesItsFiles) {
  // A project file with head chunk "SHDP": two tracks, HD storage.
  std::vector<uint8_t> head(32, 0);
  PutLE32(&head[8], 2);
  PutLE32(&head[28], MEM_HD);
  std::vector<uint8_t> file = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'V', 'U', 'R', 'L',
                               'S', 'H', 'D', 'P', 32, 0, 0, 0};
  file.insert(file.end(), head.begin(), head.end());
  PutLE32(&file[4], static_cast<uint32_t>(file.size() - 8));
  const std::string base = TempDir() + "SONG.";
  WriteAll(base + "HDP", file);
  for (const char* ext : {"S0", "S1", "H0", "H1"}) WriteAll(base + ext, {1, 2});
  WriteAll(base + "S2", {3});  // not a track of the project
  EXPECT_EQ(DeleteHDProjektFiles(base + "HDP"), 1);
  std::vector<std::string> left;
  for (auto& e : fs::directory_iterator(TempDir())) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"SONG.S2"});
  EXPECT_TRUE(ui->shown.empty());

  WriteAll(TempDir() + "x.wav", PcmWave(1, 16, 4));
  EXPECT_EQ(DeleteHDProjektFiles(TempDir() + "x.wav"), 1);
  EXPECT_EQ(DeleteOldSampleFiles(TempDir() + "x.wav"), 1);
  EXPECT_EQ(ui->Ids(), (std::vector<int>{61259, 61259}));
  EXPECT_TRUE(fs::exists(TempDir() + "x.wav"));

  // One track's files of an open HD project; a RAM project has none.
  ProjektInfo* hd = MakePhysical("PAIR.HDP", 2, 100, MEM_HD, TempDir());
  ASSERT_NE(hd, nullptr);
  auto names = [&] {
    std::set<std::string> out;
    for (auto& e : fs::directory_iterator(TempDir()))
      if (e.path().filename().string().rfind("PAIR.", 0) == 0) out.insert(e.path().filename().string());
    return out;
  };
  const std::set<std::string> before = names();
  ASSERT_TRUE(before.count("PAIR.S1") && before.count("PAIR.H1"));
  EXPECT_EQ(DeleteTrackFiles(hd, 1), 1);
  std::set<std::string> expected = before;
  expected.erase("PAIR.S1");
  expected.erase("PAIR.H1");
  EXPECT_EQ(names(), expected);
  EXPECT_EQ(DeleteTrackFiles(MakePhysical("PAIR.RAP", 2, 100, MEM_RAM, TempDir()), 1), 0);
  EXPECT_EQ(names(), expected);
  EXPECT_EQ(ui->Ids(), (std::vector<int>{61259, 61259}));  // no messages
}

// A 16-bit mono wave at 48 kHz whose value i is value(i).
std::vector<uint8_t> MonoWave(int frames, int16_t (*value)(int)) {
  std::vector<uint8_t> out = PcmWave(1, 16, frames);
  const size_t data = out.size() - static_cast<size_t>(frames) * 2;
  for (int i = 0; i < frames; ++i) PutLE16(&out[data + 2 * static_cast<size_t>(i)], static_cast<uint16_t>(value(i)));
  return out;
}

// The wave's overview is drawn from what the wave holds: an overview file
// is read as it stands only while its stamp vouches for the wave as it is
// now; a wave another program wrote since (dated later, or put back from a
// backup with an older date), and an overview file an earlier version left
// (no stamp), are computed again.
class OverviewFiles : public OpenFile {
 protected:
  static constexpr int kFrames = 128 * 200;
  static constexpr int64_t kSecond = 1'000'000'000;
  const std::string wave = TempDir() + "obj1.wav";
  const std::string overview = TempDir() + "obj1.H0";
  static int16_t Fade(int i) { return static_cast<int16_t>((i % 64 - 32) * (kFrames - i) / 4); }
  static int16_t Tone(int i) { return static_cast<int16_t>(i % 2 ? 9000 : -9000); }
  // The level-1 values the program draws the wave with (opened and closed).
  std::vector<int32_t> Drawn() {
    ProjektInfo* p = OpenPhysProjektFile(wave, 1, OPEN_SAMPLEFILE, 1);
    EXPECT_NE(p, nullptr);
    if (!p) return {};
    const std::vector<int32_t> values = TrackValues(GetTrack(p, 0)->si_Overview);
    DeleteProjekt(p);
    return values;
  }
  // The values of a wave computed with no overview file at hand.
  std::vector<int32_t> Computed(int16_t (*value)(int)) {
    WriteAll(wave, MonoWave(kFrames, value));
    fs::remove(overview);
    return Drawn();
  }
  // A pattern no wave here gives, over the overview's values (its stamp and
  // its date kept, unless whole): read as it stands, the pattern is drawn.
  std::vector<uint8_t> Pattern() const {
    std::vector<uint8_t> pattern(200 * 2);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i * 7 + 3);
    return pattern;
  }
  void PlantPattern(bool whole) {
    const int64_t at = FileModifiedAt(overview);
    std::vector<uint8_t> bytes = whole ? std::vector<uint8_t>{} : ReadAll(overview);
    const std::vector<uint8_t> pattern = Pattern();
    if (bytes.size() < pattern.size()) bytes.resize(pattern.size());
    std::copy(pattern.begin(), pattern.end(), bytes.begin());
    WriteAll(overview, bytes);
    ASSERT_TRUE(SetFileModifiedAt(overview, at));
  }
  static std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(OverviewFiles, AreReadOnlyWhileTheirStampVouchesForTheWave) {
  const std::vector<int32_t> toneValues = Computed(Tone);
  const std::vector<int32_t> fadeValues = Computed(Fade);
  const std::vector<int32_t> patternValues = DecodeSamples(Pattern().data(), 400, 2, false, false);
  ASSERT_EQ(fadeValues.size(), 200u);
  ASSERT_NE(fadeValues, toneValues);

  struct Row {
    const char* what;
    std::function<void()> before;  // from the faded wave, its overview file written
    const std::vector<int32_t>& expected;
  };
  const Row rows[] = {
      {"rewritten by another program as a tone of the same length",
       [&] {
         WriteAll(wave, MonoWave(kFrames, Tone));
         ASSERT_TRUE(SetFileModifiedAt(wave, FileModifiedAt(overview) + 10 * kSecond));
       },
       toneValues},
      {"put back from a backup of a tone, its older date kept (cp -p)",
       [&] {
         WriteAll(wave, MonoWave(kFrames, Tone));
         ASSERT_TRUE(SetFileModifiedAt(wave, FileModifiedAt(overview) - 3600 * kSecond));
       },
       toneValues},
      {"the wave untouched: the overview file is what is drawn", [&] { PlantPattern(false); }, patternValues},
      {"edited by the program, its overview's pages written before the wave's",
       [&] {
         ProjektInfo* p = OpenPhysProjektFile(wave, 1, OPEN_SAMPLEFILE, 1);
         ASSERT_NE(p, nullptr);
         SampleInfo* t = GetTrack(p, 0);
         FillTrack(t, 440);
         ASSERT_TRUE(WriteAllPagesForSI(t->si_Overview));
         DeleteProjekt(p);
         PlantPattern(false);
       },
       patternValues},
      {"an overview file of an earlier version, newer than its wave but without a stamp",
       [&] {
         PlantPattern(true);
         ASSERT_TRUE(SetFileModifiedAt(overview, FileModifiedAt(wave) + kSecond));
       },
       fadeValues},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_EQ(Computed(Fade), fadeValues);
    ASSERT_TRUE(fs::exists(overview));
    row.before();
    EXPECT_EQ(Drawn(), row.expected);
  }
  EXPECT_TRUE(ui->shown.empty());
}

// An overview file rewritten at an open that found it stale, the program
// killed at every step of the rewrite: every later open draws the values the
// wave's samples give, never the stale file nor a torn one.
TEST_F(OverviewFiles, KilledWhileRewrittenAreNeverTrustedTorn) {
  const std::vector<int32_t> fadeValues = Computed(Fade);
  const std::vector<uint8_t> stale = Pattern();
  int killed = 0;
  killtest::RunKilledAtPoints(
      60, 1, [] {},
      [&] {
        // The overview of another wave, of the same size and newer: stale.
        WriteAll(overview, stale);
        ASSERT_TRUE(SetFileModifiedAt(overview, FileModifiedAt(wave) + kSecond));
        Drawn();
      },
      [&](int) {
        ++killed;
        EXPECT_EQ(Drawn(), fadeValues);
        // Read from the file this time: the open before wrote it whole.
        EXPECT_EQ(Drawn(), fadeValues);
      });
  std::cout << "Overview rewrite: " << killed << " kills, no wrong overview value drawn\n";
  EXPECT_FALSE(fs::exists(TempDir() + ".obj1.H0.part"));
  EXPECT_TRUE(ui->shown.empty());
}

TEST_F(OpenFile, ProjectFilesOpenByTheirKind) {
  ProjektInfo* hd = MakePhysical("KEEP.HDP", 1, 1000, MEM_HD, TempDir());
  ASSERT_NE(hd, nullptr);
  ASSERT_EQ(SaveProjektFile(hd, TempDir() + "KEEP.HDP", 1), 1);
  DeleteProjekt(hd);
  EXPECT_EQ(OpenPhysProjektFile(TempDir() + "KEEP.HDP", 1, OPEN_RAM, 1), nullptr);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61270});
  ProjektInfo* again = OpenPhysProjektFile(TempDir() + "KEEP.HDP", 1, OPEN_HD, 1);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->pi_Size, 1000);
  EXPECT_EQ(OpenVIPFile(TempDir() + "KEEP.HDP", 1), nullptr);  // not a VIP

  ProjektInfo* vip =
      ProjektBuilder("SET.VIP").Vip(1).Tracks(2).Length(5000).Rate(48000).Folder(TempDir()).Make();
  ASSERT_NE(vip, nullptr);
  ASSERT_EQ(SaveProjektFile(vip, TempDir() + "SET.VIP", 1), 1);
  DeleteProjekt(vip);
  ui->shown.clear();
  ProjektInfo* loaded = OpenVIPFile(TempDir() + "SET.VIP", 1);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->pi_Kind, PROJEKT_VIRTUAL);
  EXPECT_EQ(TrackCount(loaded), 2);
  EXPECT_TRUE(ui->shown.empty());
}

TEST_F(OpenFile, TrackNumbers) {
  ProjektInfo* p = MakePhysical("TWO.RAP", 2, 10);
  EXPECT_EQ(FindSampleInfoNum(p, GetTrack(p, 1)), 1);
  EXPECT_EQ(FindSampleInfoNum(p, GetTrack(p, 0)), 0);
  ProjektInfo* q = MakePhysical("ONE.RAP", 1, 10);
  EXPECT_EQ(FindSampleInfoNum(p, GetTrack(q, 0)), -1);
  EXPECT_EQ(ui->CountText("No SI in FindSampleInfoNum"), 1);
}

}  // namespace
