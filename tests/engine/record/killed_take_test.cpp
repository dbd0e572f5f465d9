// Takes cut short by a crash: a child records into wave files and is killed
// right before a chosen write of its files; the take then reopens from its
// project file with exactly the audio that reached its files.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "model/projfile/projfile.h"
#include "model/projfile/session.h"
#include "tests/engine/record/record_fixture.h"
#include "tests/support/kill_steps.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kRate = 44100;
constexpr int64_t kWaveHeader = 44;  // RIFF, "fmt " and the "data" chunk's head

int16_t In(uint64_t f, int c) { return NullInputCounterSample(f, c); }

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Le32(const std::string& bytes, size_t at) {
  if (bytes.size() < at + 4) return 0;
  const auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
  return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

// The bytes of audio in a take's wave: all after the header while the take's
// header is unfinished; once a save put the take's markers ("cue ", "LIST")
// behind the audio, the data chunk's declared length.
int64_t AudioBytes(const fs::path& wave) {
  if (!fs::exists(wave)) return 0;
  const std::string bytes = ReadBytes(wave);
  const int64_t size = static_cast<int64_t>(bytes.size());
  if (size < kWaveHeader) return 0;
  const int64_t declared = Le32(bytes, 40);
  const int64_t behind = kWaveHeader + declared + (declared & 1);
  if (declared > 0 && behind + 8 <= size) {
    const std::string id = bytes.substr(static_cast<size_t>(behind), 4);
    if (id == "cue " || id == "LIST") return declared;
  }
  return size - kWaveHeader;
}

// One wave take of `ms` milliseconds on the simulated clock in `mode`,
// ended as the user ends it; a start that fails ends the child.
void RecordWaveTake(ScriptedUi& ui, int mode, int64_t ms) {
  RecordName = "TAKE1.HDP";
  SingleRecordSetup s;
  s.rate = kRate;
  s.mode = mode;
  s.storage = 0;
  s.waveFormat = true;
  s.callback = FrameMsgWindow;
  if (StartSingleRecording(s) != 1) ::_exit(3);
  AdvanceSimulatedClockMs(ms);
  ui.Answer(UiAnswer::Button1);
  EndSingleRecording();
}

struct Layout {
  const char* name;
  int mode;  // 0 mono, 1 L & R, 2 stereo in one track
  bool pageCache;
  std::vector<std::string> files;  // the channel files
  int kills;                       // 100 in all
};

TEST_F(RecordTest, AWaveTakeKilledAtAnyWriteReopensWithWhatReachedItsFiles) {
  const Layout layouts[] = {
      {"mono", 0, false, {"TAKE1.WAV"}, 40},
      {"L & R through the page cache", 1, true, {"TAKE1.WA0", "TAKE1.WA1"}, 30},
      {"stereo in one file", 2, false, {"TAKE1.WAV"}, 30},
  };
  TheSettings.RecordBuffer = 1000;
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    if (l.pageCache) TheSettings.Flags |= FLAGS_PLAY_WHILE_RECORD;
    else TheSettings.Flags &= ~FLAGS_PLAY_WHILE_RECORD;
    const uint64_t first = ClockFrame(kRate);
    const auto take = [&] { RecordWaveTake(*ui, l.mode, 800); };
    const int total = killtest::CountWriteSteps(take);
    ASSERT_GE(total, l.kills) << "a kill at a step of its own each";
    const int valuesPerFrame = l.mode == 2 ? 2 : 1;
    for (int step : killtest::SpreadSteps(total, l.kills)) {
      SCOPED_TRACE("killed before step " + std::to_string(step) + " of " + std::to_string(total));
      for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
      ASSERT_TRUE(killtest::RunKilledAtStep(step, take));
      // What reached each channel file, in frames.
      std::vector<int64_t> held;
      for (const std::string& f : l.files) {
        const fs::path path = dir / f;
        held.push_back(AudioBytes(path) / (2 * valuesPerFrame));
      }
      // L & R: the channel whose last buffer missed its file bounds both.
      const int64_t frames = l.mode == 1 ? *std::min_element(held.begin(), held.end())
                                         : *std::max_element(held.begin(), held.end());
      const fs::path projektFile = dir / "TAKE1.HDP";
      if (!fs::exists(projektFile)) {
        EXPECT_EQ(frames, 0) << "audio on the disk before a project file names it";
        continue;
      }
      const bool marked = fs::exists(dir / ".TAKE1.HDP.unfinished");
      ui->shown.clear();
      ProjektInfo* p = OpenProjektByName(projektFile.string(), 0, 1);
      ASSERT_NE(p, nullptr) << "never a refusal";
      EXPECT_EQ(p->pi_Size, frames) << "what reached the disk, nothing more";
      // A take is not an edit of older samples: its message says what it kept.
      EXPECT_EQ(ui->CountText("part old, part new"), 0);
      EXPECT_EQ(ui->CountText("The take opens with what reached its files"), marked ? 1 : 0);
      int channel = 0;
      for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
        const std::vector<int16_t> v = Values16(t);
        ASSERT_EQ(static_cast<int64_t>(v.size()), frames * valuesPerFrame);
        for (int c = 0; c < valuesPerFrame; ++c, ++channel)
          for (int64_t i = 0; i < frames; ++i)
            ASSERT_EQ(v[static_cast<size_t>(i * valuesPerFrame + c)], In(first + static_cast<uint64_t>(i), channel))
                << "channel " << channel << ", frame " << i << ": never a value the take did not record";
      }
      DeleteProjekt(p);
    }
  }
}

// The header of a long take is set ahead and renewed about once a second of
// audio, straight to the file or through the page cache; a kill right before
// any of its renewals (the samples then reach the end it named) leaves a
// take that reopens with every frame of its file.
TEST_F(RecordTest, ALongWaveTakeKilledAsItsHeaderIsRenewedReopensWithWhatReachedItsFile) {
  TheSettings.RecordBuffer = 1000;
  for (const bool pageCache : {false, true}) {
    SCOPED_TRACE(pageCache ? "through the page cache" : "straight to the file");
    if (pageCache) TheSettings.Flags |= FLAGS_PLAY_WHILE_RECORD;
    else TheSettings.Flags &= ~FLAGS_PLAY_WHILE_RECORD;
    const uint64_t first = ClockFrame(kRate);
    const auto take = [&] { RecordWaveTake(*ui, 0, 3300); };
    const auto headerWrites = [](const FileWriteEvent& e) {
      return e.path.ends_with("TAKE1.WAV") && e.offset < kWaveHeader && e.size == 4;
    };
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    const int total = killtest::CountWriteSteps(take, headerWrites);
    // Two words at each of the about four renewals and at the take's end, not
    // two for each of the 140 buffers.
    ASSERT_GE(total, 6);
    EXPECT_LE(total, 14);
    for (int step = 1; step <= total; ++step) {
      SCOPED_TRACE("killed before header write " + std::to_string(step) + " of " + std::to_string(total));
      for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
      ASSERT_TRUE(killtest::RunKilledAtStep(step, take, headerWrites));
      const fs::path wave = dir / "TAKE1.WAV";
      const int64_t frames = AudioBytes(wave) / 2;
      if (!fs::exists(dir / "TAKE1.HDP")) {
        EXPECT_EQ(frames, 0) << "audio on the disk before a project file names it";
        continue;
      }
      ProjektInfo* p = OpenProjektByName((dir / "TAKE1.HDP").string(), 0, 1);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->pi_Size, frames);
      const std::vector<int16_t> v = Values16(GetTrack(p, 0));
      ASSERT_EQ(static_cast<int64_t>(v.size()), frames);
      for (int64_t i = 0; i < frames; ++i)
        ASSERT_EQ(v[static_cast<size_t>(i)], In(first + static_cast<uint64_t>(i), 0)) << "frame " << i;
      DeleteProjekt(p);
    }
  }
}

// The second take of a dialog session goes into the project of the first,
// which a saved VIP plays from; a kill at steps of the second take, and a
// fresh run opens the VIP. The first take plays what it did, the second holds
// what reached the wave, and the one message is the take's: no read error, no
// edit over older samples, no change under the VIP's objects.
TEST_F(RecordTest, ASecondTakeKilledLeavesTheFirstAsTheSavedVipPlaysIt) {
  TheSettings.RecordBuffer = 1000;
  TheSettings.Flags |= FLAGS_CREATE_VIP_OBJECT;
  const fs::path vipFile = dir / "SONG.VIP", wave = dir / "SONG1.WAV";
  // Beside the folder, which each run empties: where the second take began,
  // and the files a kill left.
  const fs::path startFile = dir.parent_path() / (dir.filename().string() + ".second");
  const fs::path left = dir.parent_path() / (dir.filename().string() + ".left");
  const uint64_t first = ClockFrame(kRate);
  bool second = false;
  const auto takes = [&] {
    RecordName = "SONG1.HDP";
    RecordVipName = "SONG.VIP";
    SingleRecordSetup s;
    s.rate = kRate;
    s.mode = 2;
    s.waveFormat = true;
    s.callback = FrameMsgWindow;
    if (StartSingleRecording(s) != 1) ::_exit(3);
    AdvanceSimulatedClockMs(800);
    ui->Answer(UiAnswer::Button1);
    EndSingleRecording();
    ProjektInfo* vip = RecordUnits[0].ru_Vip;
    if (!vip || SaveProjektFile(vip, vipFile.string(), 1) != 1) ::_exit(4);
    std::ofstream(startFile) << ClockFrame(kRate);
    second = true;
    if (StartSingleRecording(s) != 1) ::_exit(5);
    AdvanceSimulatedClockMs(3300);
    ui->Answer(UiAnswer::Button1);
    EndSingleRecording();
  };
  const auto ofSecond = [&](const FileWriteEvent&) { return second; };
  for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  const int total = killtest::CountWriteSteps(takes, ofSecond);
  ASSERT_GE(total, 12);
  for (int step : killtest::SpreadSteps(total, 12)) {
    SCOPED_TRACE("killed before step " + std::to_string(step) + " of " + std::to_string(total) + " of the second take");
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    ASSERT_TRUE(killtest::RunKilledAtStep(step, takes, ofSecond));
    uint64_t start = 0;
    ASSERT_TRUE(std::ifstream(startFile) >> start);
    ASSERT_TRUE(fs::exists(vipFile) && fs::exists(wave));
    const int64_t held = AudioBytes(wave) / 4;  // stereo frames
    const bool marked = fs::exists(dir / ".SONG1.HDP.unfinished");
    {
      // The header never names samples that had not reached the file.
      std::ifstream f(wave, std::ios::binary);
      unsigned char b[4] = {};
      f.seekg(40);
      f.read(reinterpret_cast<char*>(b), 4);
      const int64_t named = int64_t{b[0]} | int64_t{b[1]} << 8 | int64_t{b[2]} << 16 | int64_t{b[3]} << 24;
      EXPECT_LE(named, held * 4);
    }
    fs::remove_all(left);
    fs::copy(dir, left, fs::copy_options::recursive);
    // As left, and with a header naming a buffer more than the file holds
    // (as a writer that named samples ahead of them left it).
    for (const bool namedAhead : {false, true}) {
      if (namedAhead && !marked) break;
      SCOPED_TRACE(namedAhead ? "the header names more than the file holds" : "as the kill left it");
      fs::remove_all(dir);
      fs::copy(left, dir, fs::copy_options::recursive);
      if (namedAhead) {
        const uint32_t data = static_cast<uint32_t>(held * 4 + 4 * 12100);
        std::fstream f(wave, std::ios::in | std::ios::out | std::ios::binary);
        const auto put = [&f](std::streamoff at, uint32_t v) {
          const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                             static_cast<char>(v >> 24)};
          f.seekp(at);
          f.write(b, 4);
        };
        put(4, data + 36);
        put(40, data);
        ASSERT_TRUE(f.good());
      }
      ui->shown.clear();
      ProjektInfo* vip = OpenProjektByName(vipFile.string(), 0, 1);
      ASSERT_NE(vip, nullptr);
      EXPECT_EQ(ui->CountText("Read error"), 0);
      EXPECT_EQ(ui->CountText("part old, part new"), 0);
      EXPECT_EQ(ui->CountText("did not finish"), marked ? 1 : 0);
      if (marked) {
        EXPECT_EQ(ui->CountText("The takes recorded before it are as they were"), 1);
        EXPECT_EQ(ui->CountText("has changed since the VIP was saved"), 0);
        EXPECT_EQ(ui->shown.size(), 1u);
      }
      SampleInfo* track = GetTrack(vip, 0);
      ASSERT_NE(track, nullptr);
      ASSERT_EQ(track->si_Objects.count, 1);
      auto* take1 = FirstEntry<PlayListEntry>(&track->si_Objects.list);
      ProjektInfo* p = take1->ple_Projekt;
      ASSERT_NE(p, nullptr);
      const int64_t length1 = take1->ple_EndSample;
      ASSERT_EQ(take1->ple_StartSample, 0);
      ASSERT_GT(length1, 0);
      if (marked) EXPECT_EQ(p->pi_Size, held) << "what reached the disk, nothing more";
      const std::vector<int16_t> v = Values16(GetTrack(p, 0));
      ASSERT_EQ(static_cast<int64_t>(v.size()), int64_t{p->pi_Size} * 2);
      for (int64_t i = 0; i < p->pi_Size; ++i) {
        const uint64_t f = i < length1 ? first + static_cast<uint64_t>(i) : start + static_cast<uint64_t>(i - length1);
        for (int c = 0; c < 2; ++c)
          ASSERT_EQ(v[static_cast<size_t>(i * 2 + c)], In(f, c)) << "channel " << c << ", frame " << i;
      }
      DeleteAllProjekts();
    }
  }
  fs::remove_all(left);
  fs::remove(startFile);
}

// Tags and cue points behind a wave's audio: LIST/INFO and "cue " chunks.
std::string ChunksBehindAudio() {
  const auto le32 = [](uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  const std::string name = std::string("First take\0", 11) + '\0';  // padded to even
  const std::string info = "INFO" + std::string("INAM") + le32(11) + name;
  std::string cue = le32(1) + le32(7) + le32(1234) + "data" + le32(0) + le32(0) + le32(1234);
  return "LIST" + le32(static_cast<uint32_t>(info.size())) + info + "cue " + le32(static_cast<uint32_t>(cue.size())) + cue;
}

// A take into an existing HD project whose wave files carry chunks behind
// their audio, killed before each of its writes in turn: the project
// reopens with those chunks byte for byte behind the audio, the RIFF naming
// them, the audio before the take as it was and, for L & R, both channels
// as long as the shorter one (no silence added).
TEST_F(RecordTest, ATakeIntoAWaveWithChunksKilledAtAnyWriteKeepsThoseChunks) {
  const Layout layouts[] = {
      {"L & R", 1, false, {"TAKE1.WA0", "TAKE1.WA1"}, 0},
      {"stereo in one file", 2, false, {"TAKE1.WAV"}, 0},
  };
  TheSettings.RecordBuffer = 1000;
  TheSettings.Flags &= ~FLAGS_PLAY_WHILE_RECORD;
  const std::string chunks = ChunksBehindAudio();
  const fs::path saved = dir.parent_path() / (dir.filename().string() + ".chunks");
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    const int valuesPerFrame = l.mode == 2 ? 2 : 1;
    // The project: a first take, its wave files given the chunks.
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    const uint64_t first = ClockFrame(kRate);
    RecordWaveTake(*ui, l.mode, 300);
    ASSERT_NE(RecordUnits[0].ru_Projekt, nullptr);
    const int64_t before = RecordUnits[0].ru_Projekt->pi_Size;
    ASSERT_GT(before, 0);
    DeleteAllProjekts();
    RecordUnits[0].ru_Projekt = nullptr;
    for (const std::string& f : l.files) {
      const fs::path wave = dir / f;
      // Behind its audio: the chunks, in place of the take's own markers.
      ASSERT_EQ(AudioBytes(wave), before * 2 * valuesPerFrame);
      fs::resize_file(wave, static_cast<uintmax_t>(kWaveHeader + before * 2 * valuesPerFrame));
      std::fstream out(wave, std::ios::in | std::ios::out | std::ios::binary);
      out.seekp(0, std::ios::end);
      out.write(chunks.data(), static_cast<std::streamsize>(chunks.size()));
      const uint32_t riff = static_cast<uint32_t>(fs::file_size(wave) + chunks.size() - 8);
      const char b[4] = {static_cast<char>(riff), static_cast<char>(riff >> 8), static_cast<char>(riff >> 16),
                         static_cast<char>(riff >> 24)};
      out.seekp(4);
      out.write(b, 4);
      ASSERT_TRUE(out.good());
    }
    fs::remove_all(saved);
    fs::copy(dir, saved, fs::copy_options::recursive);
    const fs::path projektFile = dir / "TAKE1.HDP";
    const fs::path startFile = dir.parent_path() / (dir.filename().string() + ".start");
    const auto take = [&] {
      ProjektInfo* p = OpenProjektByName(projektFile.string(), 0, 1);
      if (!p) ::_exit(7);
      RecordUnits[0].ru_Projekt = p;
      std::ofstream(startFile) << ClockFrame(kRate);
      RecordWaveTake(*ui, l.mode, 800);
    };
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    fs::copy(saved, dir, fs::copy_options::recursive);
    const int total = killtest::CountWriteSteps(take);
    ASSERT_GE(total, 20);
    std::cout << "[ figures  ] " << l.name << ": killed before each of " << total << " writes\n";
    for (int step = 1; step <= total; ++step) {
      SCOPED_TRACE("killed before write " + std::to_string(step) + " of " + std::to_string(total));
      for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
      fs::copy(saved, dir, fs::copy_options::recursive);
      ASSERT_TRUE(killtest::RunKilledAtStep(step, take));
      uint64_t start = 0;
      ASSERT_TRUE(std::ifstream(startFile) >> start);
      ProjektInfo* p = OpenProjektByName(projektFile.string(), 0, 1);
      ASSERT_NE(p, nullptr);
      const int64_t frames = p->pi_Size;
      ASSERT_GE(frames, before);
      // Every value is one the takes recorded: never silence made up for a
      // channel whose last buffer missed its file.
      int channel = 0;
      for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
        const std::vector<int16_t> v = Values16(t);
        ASSERT_EQ(static_cast<int64_t>(v.size()), frames * valuesPerFrame);
        for (int c = 0; c < valuesPerFrame; ++c, ++channel)
          for (int64_t i = 0; i < frames; ++i) {
            const uint64_t f = i < before ? first + static_cast<uint64_t>(i) : start + static_cast<uint64_t>(i - before);
            ASSERT_EQ(v[static_cast<size_t>(i * valuesPerFrame + c)], In(f, channel)) << "channel " << channel << ", frame " << i;
          }
      }
      DeleteAllProjekts();
      RecordUnits[0].ru_Projekt = nullptr;
      for (const std::string& f : l.files) {
        SCOPED_TRACE(f);
        const std::string bytes = ReadBytes(dir / f);
        const int64_t data = frames * 2 * valuesPerFrame;
        ASSERT_EQ(static_cast<int64_t>(bytes.size()), kWaveHeader + data + static_cast<int64_t>(chunks.size()));
        EXPECT_TRUE(bytes.substr(static_cast<size_t>(kWaveHeader + data)) == chunks) << "the chunks as they were";
        EXPECT_EQ(Le32(bytes, 4), bytes.size() - 8) << "the RIFF names the chunks";
        EXPECT_EQ(Le32(bytes, 40), static_cast<uint32_t>(data));
      }
    }
  }
  fs::remove_all(saved);
  fs::remove(dir.parent_path() / (dir.filename().string() + ".start"));
}

}  // namespace
