#include "model/projfile/projfile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "model/project/cdmarkers.h"
#include "model/soundfile/openfile.h"
#include "model/store/pagecache.h"
#include "model/project/corestate.h"
#include "model/project/reserved_projekts.h"
#include "model/project/undo.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/projfile_chunks.h"
#include "model/projfile/projfile_tracks.h"
#include "tests/model/projfile_describe.h"
#include "model/state/state.h"
#include "tests/model/projfile_support.h"
#include "tests/model/store_support.h"

namespace {

struct PhysicalCase {
  const char* name;
  uint32_t mode;
  int tracks;
  int bits;
};

class PhysicalRoundTrip : public ProjfileTest, public ::testing::WithParamInterface<PhysicalCase> {};

TEST_P(PhysicalRoundTrip, KeepsSamplesRangesCursorsAndInformation) {
  const PhysicalCase& c = GetParam();
  ProjektInfo* p = ProjektBuilder(c.name).Tracks(c.tracks).Bits(c.bits).Storage(c.mode)
                       .Length(70001)  // over two blocks of a 16-bit track
                       .Rate(22050).Folder(TempDir()).Make();
  ASSERT_NE(p, nullptr);
  std::vector<std::vector<uint8_t>> data;
  uint32_t seed = 7;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
    std::vector<uint8_t> bytes(static_cast<size_t>(t->si_Length) * t->si_BytesPerSample);
    for (auto& v : bytes) v = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    WriteAll(t, bytes);
    data.push_back(bytes);
  }
  AddRange(p, 5, 60000, "All");
  AddCursor(p, 777, "mark")->ple_Flags = CURSOR_CDTRACK;
  p->pi_Tempo = 90;
  p->pi_GridOffset = 5;
  p->pi_CDTitle = "Disc";
  ASSERT_EQ(SaveProjekt(p), 1);
  model::RenumberCDMarkers(p);  // as loading does
  const std::vector<std::string> expected = Describe(p);
  const std::string path = PathOf(p);
  if (c.mode & MEM_RAM) {
    // The "data" chunk holds channels x length x bytes per sample per track.
    int64_t expectedData = 0;
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t))
      expectedData += static_cast<int64_t>((t->si_Flags & MEM_STEREO) ? 2 : 1) * p->pi_Size *
                      t->si_BytesPerSample;
    std::vector<uint8_t> file = Bytes(path);
    ASSERT_GE(file.size(), 12u + 8u + 32u + 8u);
    EXPECT_EQ(std::string(file.begin() + 52, file.begin() + 56), "data");
    EXPECT_EQ(ChunkWalker::Le32(&file[56]), static_cast<uint32_t>(expectedData));
  }

  CloseAll();
  ProjektInfo* back = Load(path);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Describe(back), expected);
  EXPECT_EQ(back->ProjektSaved, 1);
  int n = 0;
  for (SampleInfo* t = GetTrack(back, 0); t; t = NextEntry(t), n++) {
    EXPECT_EQ(ReadAll(t), data[n]) << "track " << n;
    // The overview is the peaks of what was read.
    if (c.bits == 16 && (c.mode & MEM_RAM)) {
      EXPECT_EQ(ReadAll(t->si_Overview), ModelLevel(data[n], 2, 32767));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PhysicalRoundTrip,
    ::testing::Values(PhysicalCase{"TWO.RAP", MEM_RAM, 2, 16}, PhysicalCase{"ST.RAP", MEM_RAM | MEM_STEREO, 1, 16},
                      PhysicalCase{"EIGHT.RAP", MEM_RAM, 1, 8}, PhysicalCase{"TWO.HDP", MEM_HD, 2, 16}),
    [](const auto& info) {
      std::string s = info.param.name;
      for (char& ch : s)
        if (ch == '.') ch = '_';
      return s;
    });

TEST_F(ProjfileTest, FailedSaveLeavesThePreviousFileByteIdentical) {
  ProjektInfo* p = MakePhysical("KEEP.RAP", 2, 40000, MEM_RAM, TempDir());
  ASSERT_NE(p, nullptr);
  AddCursor(p, 10, "one");
  ASSERT_EQ(SaveProjekt(p), 1);
  const std::string path = PathOf(p);
  const std::vector<uint8_t> before = Bytes(path);
  AddCursor(p, 20, "two");
  for (int64_t fitting : {0, 100, 70000}) {
    FileInstrumentation disk;
    disk.failWritesAfterBytes = fitting;
    SetFileInstrumentation(&disk);
    ui->shown.clear();
    EXPECT_EQ(SaveProjekt(p), 0) << fitting;
    SetFileInstrumentation(nullptr);
    EXPECT_EQ(Bytes(path), before) << fitting;
    EXPECT_FALSE(ui->Ids().empty());
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(TempDir()))
      files += e.path().filename().string().find("KEEP.RAP") == 0;
    EXPECT_EQ(files, 1);
  }
  EXPECT_EQ(SaveProjekt(p), 1);
  EXPECT_NE(Bytes(path), before);
}

// The text of a fixed field `at` bytes into the first chunk `id` behind the
// first `after` in the file ("" when there is none).
std::string FieldText(const std::vector<uint8_t>& file, const char* after, const char* id, size_t at, size_t width) {
  auto from = std::search(file.begin(), file.end(), after, after + 4);
  auto chunk = std::search(from, file.end(), id, id + 4);
  if (chunk == file.end() || static_cast<size_t>(file.end() - chunk) < 8 + at + width) return "";
  const char* field = reinterpret_cast<const char*>(&*chunk) + 8 + at;
  return std::string(field, strnlen(field, width));
}

// A folder, name or video path that fits its fixed field is stored there
// whole; a longer one leaves the field empty (a path cut short would name
// another file) and is kept whole where this program reads it back, so the
// VIP opens again on that source and that video. A path longer than the system
// opens is refused with its message before anything is written.
TEST_F(ProjfileTest, PathsLongerThanTheirFieldAreKeptWholeAndOnlyThosePastTheSystemsLimitRefused) {
  struct Row {
    const char* what;
    int fieldLength;  // characters the field keeps besides its terminator
    int extra;        // 0: fits exactly, 1 and more: too long for the field
  } rows[] = {
      {"folder", 129, 0}, {"folder", 129, 1}, {"folder", 129, 200}, {"name", 127, 0},
      {"name", 127, 1},   {"video path", 259, 0}, {"video path", 259, 1}, {"video path", 259, 300},
  };
  const std::string base = TempDir();  // ends in "/"
  std::vector<std::string> notMade;
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.what) + " +" + std::to_string(row.extra));
    CloseAll();
    const size_t length = static_cast<size_t>(row.fieldLength + row.extra);
    const std::string what = row.what;
    std::string dir = base + "f" + std::to_string(n++) + "/", name = "SRC.RAP", value;
    if (what == "folder") {
      value = dir;
      while (value.size() + 100 < length) value += std::string(90, 'd') + "/";
      if (value.size() < length) value += std::string(length - value.size(), 'd');  // stored without its last "/"
      dir = value + "/";
    } else if (what == "name") {
      name = std::string(length - 4, 'n') + ".RAP";
      value = name;
    } else {
      value = dir;
      while (value.size() + 100 < length) value += std::string(90, 'v') + "/";
      value += std::string(length - value.size() - 4, 'v') + ".avi";
    }
    // A temporary folder already longer than the field leaves no folder
    // that fits (or that passes it by one) to make below it.
    if (value.size() > length) {
      notMade.push_back(std::string(row.what) + " +" + std::to_string(row.extra));
      continue;
    }
    ASSERT_EQ(value.size(), length);
    std::filesystem::create_directories(dir);
    ProjektInfo* src = MakePhysical(name, 1, 1000, MEM_RAM, dir);
    ASSERT_NE(src, nullptr);
    ASSERT_EQ(SaveProjekt(src), 1);
    ProjektInfo* vip = MakeVip(1, "LONG.VIP");
    AddObject(vip, 0, src, 0, 0, 100, 0);
    if (what == "video path") vip->pi_AviFileName = value;
    ui->shown.clear();
    ASSERT_EQ(SaveVIP(vip), 1);
    EXPECT_TRUE(ui->shown.empty());
    const std::vector<uint8_t> file = Bytes(PathOf(vip));
    const bool fits = row.extra == 0;
    if (what == "folder") EXPECT_EQ(FieldText(file, "phys", "file", 0, 130), fits ? value : "");
    if (what == "name") EXPECT_EQ(FieldText(file, "phys", "file", 130, 128), fits ? value : "");
    if (what == "video path") EXPECT_EQ(FieldText(file, "SVIP", "PROI", 200, 260), fits ? value : "");

    const std::string path = PathOf(vip);
    CloseAll();
    ProjektInfo* back = Load(path);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(ui->shown.empty()) << ui->shown[0].text;
    PlayListEntry* o = FirstEntry<PlayListEntry>(&GetTrack(back, 0)->si_Objects.list);
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->ple_Projekt, nullptr);
    EXPECT_EQ(o->ple_Projekt->pi_Directory + o->ple_Projekt->pi_Name, dir + name);
    EXPECT_EQ(back->pi_AviFileName, what == "video path" ? value : "");
  }

  // Longer than the system opens: the source's path, the video's path.
  for (const char* what : {"path", "video path"}) {
    SCOPED_TRACE(what);
    CloseAll();
    ProjektInfo* src = MakePhysical("SRC.RAP", 1, 1000, MEM_RAM, base);
    ASSERT_NE(src, nullptr);
    ASSERT_EQ(SaveProjekt(src), 1);
    ProjektInfo* vip = MakeVip(1, "PAST.VIP");
    ASSERT_EQ(SaveVIP(vip), 1);
    const std::vector<uint8_t> before = Bytes(PathOf(vip));
    AddObject(vip, 0, src, 0, 0, 100, 0);
    const std::string past = "/" + std::string(PATH_MAX - 6, 'x') + "/";  // with a name, past PATH_MAX - 1
    std::string value;
    if (std::string(what) == "path") {
      src->pi_Directory = past;
      value = past + "SRC.RAP";
    } else {
      value = vip->pi_AviFileName = past + "v.avi";
    }
    ui->shown.clear();
    EXPECT_EQ(SaveVIP(vip), 0);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text, "The " + std::string(what) + "\n" + value + "\nis too long to be stored in the project file.");
    EXPECT_EQ(Bytes(PathOf(vip)), before);
    src->pi_Directory = base;
  }
  if (!notMade.empty()) GTEST_SKIP() << "the temporary folder is too long for the rows " << ::testing::PrintToString(notMade);
}

TEST_F(ProjfileTest, SaveRules) {
  ProjektInfo* never = MakePhysical("NEVER.RAP", 1, 1000, MEM_RAM, TempDir());
  ProjektInfo* vip = MakeVip(1);
  AddObject(vip, 0, never, 0, 0, 100, 0);
  // A source that was never saved: 61242 and nothing written.
  EXPECT_EQ(SaveVIP(vip), 0);
  EXPECT_EQ(ui->Ids(), std::vector<int>{0});
  EXPECT_NE(ui->shown[0].text.find("NEVER.RAP"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(PathOf(vip)));
  // Once the source is saved the VIP saves, also beside an unsaved project it
  // does not use, and with every project saved.
  ASSERT_EQ(SaveProjekt(never), 1);
  ProjektInfo* unused = MakePhysical("UNUSED.RAP", 1, 1000, MEM_RAM, TempDir());
  EXPECT_EQ(SaveVIP(vip), 1);
  ASSERT_EQ(SaveProjekt(unused), 1);
  EXPECT_EQ(SaveVIP(vip), 1);
  EXPECT_EQ(ui->shown.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(PathOf(vip)));
  // Only VIPs go through SaveVIP.
  EXPECT_EQ(SaveVIP(never), 0);
  // A read-only HD project is not written without force, and that is success.
  ProjektInfo* hd = MakePhysical("RO.HDP", 1, 1000, MEM_HD, TempDir());
  hd->pi_Flags |= PIF_READONLY;
  EXPECT_EQ(SaveProjekt(hd), 1);
  EXPECT_FALSE(std::filesystem::exists(PathOf(hd)));
  EXPECT_EQ(SaveProjektFile(hd, PathOf(hd), 1), 1);
  EXPECT_TRUE(std::filesystem::exists(PathOf(hd)));
}

// A project file that broke off (a copy cut short) is refused with its name
// and the bytes its header claims against those it holds.
TEST_F(ProjfileTest, AFileCutShortIsNamedAsCutShort) {
  ProjektInfo* p = MakePhysical("CUT.RAP", 1, 5000, MEM_RAM, TempDir());
  ASSERT_EQ(SaveProjekt(p), 1);
  const std::string path = PathOf(p);
  CloseAll();
  std::vector<uint8_t> bytes = Bytes(path);
  const size_t whole = bytes.size();
  bytes.resize(whole - 1000);
  WriteBytes(path, bytes);
  ui->shown.clear();
  EXPECT_EQ(Load(path), nullptr);
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(ui->shown[0].text, "The project file\n" + path + "\nis cut short or damaged: its header declares " +
                                   std::to_string(whole) + " bytes, the file holds " +
                                   std::to_string(whole - 1000) + ".");
}

TEST_F(ProjfileTest, FileInfoOfHeads) {
  ProjektInfo* hd = MakeSource("INFO.HDP", 3, 1000, MEM_HD);
  ProjektInfo* vip = MakeVip(5, "INFO.VIP");
  ASSERT_EQ(SaveVIP(vip), 1);
  for (auto [path, query, want] : {std::tuple{PathOf(hd), 1, 3}, std::tuple{PathOf(hd), 2, int(MEM_HD)},
                                   std::tuple{PathOf(vip), 1, 5}, std::tuple{PathOf(vip), 2, 0}}) {
    std::string name = path;
    HMMIO f = MyOpenFile(name, MMIO_READ, 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(GetProjektFileInfo(path, f, query), want) << path << " " << query;
    Close(f);
  }
}

TEST_F(ProjfileTest, HdProjectOnACdRomBecomesReadOnly) {
  ProjektInfo* hd = MakeSource("DISC.HDP", 2, 1000, MEM_HD);
  const std::string path = PathOf(hd);
  CloseAll();
  auto* real = IsCDROMDrive;
  IsCDROMDrive = [](const std::string&) { return true; };
  ProjektInfo* p = Load(path);
  IsCDROMDrive = real;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pi_Flags & 0x30, 0x30u);
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) EXPECT_TRUE(t->si_TrackFlags & TRK_READONLY);
}

// Cursors at one position come back in the order they were saved in, so CD
// markers keep their numbers across a save.
TEST_F(ProjfileTest, CursorsAtOnePositionKeepTheirOrder) {
  ProjektInfo* p = MakePhysical("TIES.RAP", 1, 1000, MEM_RAM, TempDir());
  ASSERT_NE(p, nullptr);
  AddCursor(p, 100, "one")->ple_Flags = CURSOR_CDTRACK;
  AddCursor(p, 100, "two")->ple_Flags = CURSOR_CDTRACK;
  AddCursor(p, 100, "three")->ple_Flags = CURSOR_CDTRACK;
  auto names = [](ProjektInfo* q) {
    std::string s;
    for (auto* c = FirstEntry<PlayListEntry>(&q->pi_Cursors.list); c; c = NextEntry(c))
      s += std::string(c->ple_Name) + ":" + std::to_string(c->ple_LevelHigh) + " ";
    return s;
  };
  model::RenumberCDMarkers(p);
  const std::string before = names(p);
  ASSERT_EQ(SaveProjekt(p), 1);
  const std::string path = PathOf(p);
  CloseAll();
  ProjektInfo* back = Load(path);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(names(back), before);
}

// A 16-bit mono wave file whose samples count up from 1.
std::vector<uint8_t> RampWave(int frames) {
  ChunkBuilder b;
  b.Begin(FOURCC_RIFF);
  b.Put32(mmioFOURCC('W', 'A', 'V', 'E'));
  b.Begin(mmioFOURCC('f', 'm', 't', ' '));
  b.Put16(1);
  b.Put16(1);
  b.Put32(44100);
  b.Put32(88200);
  b.Put16(2);
  b.Put16(16);
  b.End();
  b.Begin(mmioFOURCC('d', 'a', 't', 'a'));
  for (int i = 0; i < frames; i++) b.Put16(static_cast<uint16_t>(i + 1));
  b.End();
  b.End();
  return b.Bytes();
}

// A VIP playing from a wave file opened in place is saved, and the program
// is killed before the wave's window closes: the VIP reopens whole, every
// object playing the wave.
TEST_F(ProjfileTest, AVipSavedBeforeAKillRelinksItsWaveSource) {
  const std::string folder = TempDir() + "killed/";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  WriteBytes(folder + "song.wav", RampWave(5000));
  const std::string vipPath = folder + "SET.VIP";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ProjektInfo* song = OpenPhysProjektFile(folder + "song.wav", 0, OPEN_SAMPLEFILE, 0);
    ProjektInfo* vip = MakeVip(1, "SET.VIP");
    int saved = 0;
    if (song && vip) {
      vip->pi_Directory = folder;
      AddObject(vip, 0, song, 0, 0, 1000, 0);
      AddObject(vip, 0, song, 0, 2000, 5000, 3000);
      saved = SaveVIP(vip);
    }
    if (saved == 1) kill(getpid(), SIGKILL);
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child did not save";

  ProjektInfo* back = Load(vipPath);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ui->Ids(), std::vector<int>{});
  SampleInfo* track = GetTrack(back, 0);
  ASSERT_EQ(track->si_Objects.count, 2);
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects.list); o; o = NextEntry(o)) {
    ASSERT_NE(o->ple_Projekt, nullptr);
    EXPECT_EQ(o->ple_Projekt->pi_Name, "song.HDP");
    EXPECT_EQ(o->ple_Projekt->pi_Size, 5000);
    const std::vector<uint8_t> all = ReadAll(o->ple_Sample);
    ASSERT_EQ(all.size(), 10000u);
    const size_t at = 2 * static_cast<size_t>(o->ple_StartSample);
    EXPECT_EQ(all[at] | all[at + 1] << 8, o->ple_StartSample + 1);
  }
  std::filesystem::remove_all(folder);
}

// A sink in memory, as the file takes a streamed layout: pieces appended,
// sizes patched in place.
class MemorySink : public ChunkSink {
 public:
  std::vector<uint8_t> bytes;
  size_t appends = 0, patches = 0;
  int64_t failAppend = -1;  // the append (counted from 0) that fails
  bool Append(const uint8_t* data, size_t n) override {
    if (static_cast<int64_t>(appends++) == failAppend) return false;
    bytes.insert(bytes.end(), data, data + n);
    return true;
  }
  bool Patch(uint64_t at, const uint8_t (&field)[4]) override {
    ++patches;
    if (at + 4 > bytes.size()) return false;
    std::memcpy(bytes.data() + at, field, 4);
    return true;
  }
};

// Nested lists of chunks with odd sizes (pad bytes) and fields of several
// widths, one field longer than the smaller pieces.
void LayOutNested(ChunkBuilder& b) {
  b.BeginList(mmioFOURCC('o', 'u', 't', 'r'));
  for (int list = 0; list < 5; ++list) {
    b.BeginList(mmioFOURCC('l', 's', 't', static_cast<char>('0' + list)));
    for (int c = 0; c < 7; ++c) {
      b.Begin(mmioFOURCC('c', 'h', 'k', static_cast<char>('0' + c)));
      b.Put8(static_cast<uint8_t>(c));
      b.Put16(0xBEEF + c);
      b.PutI64(-list * 1000 - c);
      b.PutText("text", 11 + c);
      b.End();
    }
    b.Begin(mmioFOURCC('b', 'l', 'o', 'b'));
    b.PutZeros(40);
    b.End();
    b.End();
  }
  b.End();
}

// A layout streamed to a sink in pieces of any size, down to a byte, is
// byte for byte the layout made whole in memory: the sizes of chunks whose
// heads went out with an earlier piece are patched where they stand.
TEST(ChunkBuilderStreaming, PiecesOfAnySizeGiveTheBytesLaidOutWhole) {
  ChunkBuilder whole;
  LayOutNested(whole);
  const std::vector<uint8_t> expected = whole.Bytes();
  ASSERT_GT(expected.size(), 1000u);
  for (size_t piece : {size_t{1}, size_t{5}, size_t{64}, size_t{333}, expected.size() + 1}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    MemorySink sink;
    ChunkBuilder b;
    b.StreamTo(&sink, piece);
    LayOutNested(b);
    EXPECT_EQ(b.Size(), expected.size());
    ASSERT_TRUE(b.Finish());
    EXPECT_EQ(sink.bytes, expected);
    if (piece < expected.size()) EXPECT_GT(sink.patches, 0u);
    else EXPECT_EQ(sink.appends, 1u);
  }
  // A piece the sink did not take fails the layout at its end.
  MemorySink failing;
  failing.failAppend = 2;
  ChunkBuilder b;
  b.StreamTo(&failing, 64);
  LayOutNested(b);
  EXPECT_FALSE(b.Finish());
}

// A VIP of thousands of objects takes their records from one pool made for
// its track list: every object comes back as saved. Its track list (a
// megabyte, written to the file in pieces) is in the file byte for byte as
// laid out whole.
TEST_F(ProjfileTest, AVipOfThousandsOfObjectsLoadsAsSaved) {
  ProjektInfo* src = MakeSource("SRC.RAP", 1, 1000, MEM_RAM);
  ProjektInfo* vip = MakeVip(2, "MANY.VIP");
  ASSERT_NE(src, nullptr);
  ASSERT_NE(vip, nullptr);
  constexpr int kObjects = 6000;  // 184 bytes each in the file
  for (int i = 0; i < kObjects; ++i) {
    PlayListEntry* o = AddObject(vip, i % 2, src, 0, i % 500, i % 500 + 100 + i % 7, i * 10);
    o->ple_Volume = static_cast<uint32_t>(i * 11) & 0xFFFF;
    std::snprintf(o->ple_Name, sizeof o->ple_Name, "o%d", i);
  }
  const std::vector<std::string> expected = Describe(vip);
  ASSERT_EQ(SaveVIP(vip), 1);
  const std::string path = PathOf(vip);
  ChunkBuilder tracks;
  ASSERT_EQ(WriteTrackList(vip, tracks), 1);
  const std::vector<uint8_t> trackBytes = tracks.Bytes();
  ASSERT_GT(trackBytes.size(), size_t{1} << 20);
  const std::vector<uint8_t> file = Bytes(path);
  EXPECT_NE(std::search(file.begin(), file.end(), trackBytes.begin(), trackBytes.end()), file.end());
  CloseAll();
  ProjektInfo* back = Load(path);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(GetTrack(back, 0)->si_Objects.count + GetTrack(back, 1)->si_Objects.count, kObjects);
  EXPECT_EQ(Describe(back), expected);
}

// A VIP loads without an undo copy: its first level stays empty until the
// frame fills it, before any input or command. Undo of the first edit then
// brings back exactly the loaded VIP; an edit that came before the level was
// filled leaves nothing to undo rather than a wrong state.
TEST_F(ProjfileTest, UndoOfTheFirstEditAfterALoadRestoresTheLoadedVip) {
  ProjektInfo* src = MakeSource("SRC.RAP", 1, 1000, MEM_RAM);
  ProjektInfo* vip = MakeVip(2, "UNDO.VIP");
  ASSERT_NE(src, nullptr);
  ASSERT_NE(vip, nullptr);
  AddObject(vip, 0, src, 0, 0, 100, 0);
  AddObject(vip, 0, src, 0, 100, 400, 700);
  AddObject(vip, 1, src, 0, 200, 900, 5000);
  AddRange(vip, 10, 2000, "R");
  AddCursor(vip, 300, "C");
  ASSERT_EQ(SaveVIP(vip), 1);
  const std::string path = PathOf(vip);
  for (const bool filled : {true, false}) {
    SCOPED_TRACE(filled);
    CloseAll();
    ui->shown.clear();
    ProjektInfo* back = Load(path);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->pi_UndoList.count, 1);
    EXPECT_EQ(FirstEntry<ProjektInfo>(&back->pi_UndoList.list)->pi_Tracks.count, 0) << "no copy at load";
    const std::vector<std::string> loaded = Describe(back);
    if (filled) MakePendingUndoLevels();
    SampleInfo* t = GetTrack(back, 0);
    DeleteObject(t, FirstEntry<PlayListEntry>(&t->si_Objects.list));
    FirstEntry<PlayListEntry>(&back->pi_Cursors.list)->ple_StartSample = 900;
    AddRange(back, 3000, 4000, "New");
    ASSERT_NE(CreateUndoProjekt(back), nullptr);
    ASSERT_NE(Describe(back), loaded);
    if (filled) {
      ASSERT_GE(EditUndo(back), 1);
      EXPECT_EQ(Describe(back), loaded);
      ASSERT_GE(EditRedo(back), 1);
      EXPECT_EQ(GetTrack(back, 0)->si_Objects.count, 1);
    } else {
      EXPECT_EQ(back->pi_UndoList.count, 1);
      EXPECT_EQ(EditUndo(back), 0);
      EXPECT_EQ(ui->Ids(), std::vector<int>{61284});
    }
  }
}

// Where a VIP finds its source again: an open project of that name, the
// stored folder, the VIP's folder, the default folder of its kind, or where
// the user points; Skip drops the source's objects.
class Relink : public ProjfileTest {
 protected:
  void SetUp() override {
    ProjfileTest::SetUp();
    const char* home = std::getenv("HOME");
    if (home) oldHome = home;
    setenv("HOME", (TempDir() + "home").c_str(), 1);
    for (const char* d : {"src", "vip", "other", "home/Tessaroven/RAP", "home/Tessaroven/HDP"})
      std::filesystem::create_directories(TempDir() + d);
  }
  void TearDown() override {
    setenv("HOME", oldHome.c_str(), 1);
    ProjfileTest::TearDown();
  }
  std::string oldHome;
};

TEST_F(Relink, SourcesAreFoundInTheOrderOfThePlaces) {
  struct Row {
    const char* name;
    const char* moveTo;       // where SRC.RAP goes before the VIP is opened (null: stays)
    bool keepOpen;
    std::vector<UiAnswer> answers;
    const char* dialogPick;   // the file the search dialog gives (null: cancelled)
    int objects;
    std::vector<int> ids;     // boxes and questions, in order (0: a text)
  } rows[] = {
      {"open by name", nullptr, true, {}, nullptr, 1, {}},
      {"stored folder", nullptr, false, {}, nullptr, 1, {}},
      {"the VIP's folder", "vip/", false, {}, nullptr, 1, {0}},
      {"the default folder", "home/Tessaroven/RAP/", false, {}, nullptr, 1, {0}},
      // Nowhere: the missing file is named, then the user searches or skips.
      {"nowhere: Skip", "gone/", false, {UiAnswer::Button1, UiAnswer::Button2}, nullptr, 0, {0, 61365}},
      {"nowhere: Search finds it", "other/", false, {UiAnswer::Button1, UiAnswer::Button1}, "other/SRC.RAP", 1,
       {0, 61365, 0}},
      {"nowhere: Search cancelled", "other/", false, {UiAnswer::Button1, UiAnswer::Button1}, nullptr, 0, {0, 61365}},
      {"nowhere: a failed open asks again", "other/", false,
       {UiAnswer::Button1, UiAnswer::Button1, UiAnswer::Button1, UiAnswer::Button2}, "other/NOPE.RAP", 0,
       {0, 61365, 0, 61365}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CloseAll();
    ProjektInfo* src = MakePhysical("SRC.RAP", 1, 1000, MEM_RAM, TempDir() + "src/");
    ASSERT_EQ(SaveProjekt(src), 1);
    ProjektInfo* vip = MakeVip(1, "USE.VIP");
    vip->pi_Directory = TempDir() + "vip/";
    AddObject(vip, 0, src, 0, 0, 100, 0);
    ASSERT_EQ(SaveVIP(vip), 1);
    const std::string vipPath = PathOf(vip);
    if (row.keepOpen)
      DeleteProjekt(vip);
    else
      CloseAll();
    if (row.moveTo) {
      std::filesystem::create_directories(TempDir() + row.moveTo);
      std::filesystem::rename(TempDir() + "src/SRC.RAP", TempDir() + row.moveTo + "SRC.RAP");
    }
    ui->shown.clear();
    ui->fileRequests.clear();
    for (UiAnswer a : row.answers) ui->Answer(a);
    if (row.dialogPick) {
      ui->AnswerFile(FileDialogResult{TempDir() + row.dialogPick, 1});
      ui->AnswerFile(std::nullopt);
    }
    ProjektInfo* back = Load(vipPath);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(GetTrack(back, 0)->si_Objects.count, row.objects);
    EXPECT_EQ(ui->Ids(), row.ids);
    if (!ui->fileRequests.empty()) {  // the search starts in the stored folder
      EXPECT_EQ(ui->fileRequests[0].initialPath.find(TempDir() + "src"), 0u) << ui->fileRequests[0].initialPath;
    }
    if (row.moveTo) std::filesystem::remove(TempDir() + row.moveTo + "SRC.RAP");
    if (!row.keepOpen) std::filesystem::remove_all(TempDir() + "src");
    std::filesystem::create_directories(TempDir() + "src");
  }
}

// A VIP whose only source is another VIP ("file" record of HD kind).
std::vector<uint8_t> VipNaming(const std::string& folder, const std::string& source) {
  ChunkBuilder b;
  b.Begin(projfile::kSVIP);
  b.PutI64(1000);
  b.PutI32(1);
  b.PutI32(9);
  b.PutI32(44100);
  b.PutI32(0);
  b.End();
  b.BeginList(projfile::kPhys);
  b.Begin(projfile::kFile);
  b.PutText(folder, 130);
  b.PutText(source, 128);
  b.Put16(0);
  b.End();
  b.End();
  return RiffVurl(b.Bytes());
}

int OpenProjektCount() {
  return TheSampleBase->sb_Projekts.count + TheSampleBase->sb_PLProjekts.count;
}

// A VIP named as a source is not found and not opened: a long chain or a
// cycle of VIPs opens nothing more and does not recurse.
TEST_F(Relink, AVipNamedAsASourceIsNotOpened) {
  const std::string folder = TempDir() + "chain";
  std::filesystem::create_directories(folder);
  constexpr int kChain = 3000;
  for (int i = 0; i < kChain; i++)
    WriteBytes(folder + "/C" + std::to_string(i) + ".VIP",
               VipNaming(folder, "C" + std::to_string(i + 1) + ".VIP"));
  WriteBytes(folder + "/A.VIP", VipNaming(folder, "B.VIP"));
  WriteBytes(folder + "/B.VIP", VipNaming(folder, "A.VIP"));
  WriteBytes(folder + "/SELF.VIP", VipNaming(folder, "SELF.VIP"));
  // Also where the default folder of its kind is looked in.
  WriteBytes(TempDir() + "home/Tessaroven/HDP/D.VIP", VipNaming(folder, "SELF.VIP"));
  WriteBytes(folder + "/DEFAULT.VIP", VipNaming("/nowhere", "D.VIP"));
  for (const char* first : {"C0.VIP", "A.VIP", "SELF.VIP", "DEFAULT.VIP"}) {
    SCOPED_TRACE(first);
    CloseAll();
    ui->shown.clear();
    ui->Answer(UiAnswer::Button2);  // Skip
    ProjektInfo* vip = Load(folder + "/" + first);
    ASSERT_NE(vip, nullptr);
    EXPECT_EQ(OpenProjektCount(), 1);
    EXPECT_EQ(ui->Ids(), std::vector<int>{61365});
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
