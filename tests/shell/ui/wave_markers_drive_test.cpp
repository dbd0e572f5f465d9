// The markers of a wave opened in place, as a user meets them: a wave with a
// cue point and chunks of other programs before and behind its data, opened,
// saved and closed (not a byte changes), then edited through the main window
// (a copy pasted before the marker, a new marker stored) and saved: the file
// holds the markers where the edits put them, every other chunk as it was,
// and the next opening finds them there.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/session.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
uint32_t Get32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
void Chunk(Bytes& out, const char* id, const Bytes& data) {
  out.insert(out.end(), id, id + 4);
  Put32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() & 1) out.push_back(0);
}
Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

std::pair<int16_t, int16_t> Frame(int32_t i) {
  return {static_cast<int16_t>(i % 1000 * 7), static_cast<int16_t>(-(i % 777))};
}
Bytes Data(const std::vector<int32_t>& frames) {
  Bytes d;
  for (int32_t i : frames) {
    Put16(d, static_cast<uint16_t>(Frame(i).first));
    Put16(d, static_cast<uint16_t>(Frame(i).second));
  }
  return d;
}

// A file's chunks by id (LISTs by their form type: "LIST adtl"), each with
// its data and where that stands.
struct Chunks {
  std::map<std::string, std::pair<size_t, Bytes>> byId;
  uint32_t riffSize = 0;
};
Chunks Parse(const Bytes& f) {
  Chunks c;
  c.riffSize = Get32(f, 4);
  for (size_t at = 12; at + 8 <= f.size();) {
    std::string id(f.begin() + at, f.begin() + at + 4);
    const uint32_t size = Get32(f, at + 4);
    if (id == "LIST") id += " " + std::string(f.begin() + at + 8, f.begin() + at + 12);
    c.byId[id] = {at + 8, Bytes(f.begin() + at + 8, f.begin() + at + 8 + size)};
    at += 8 + size + (size & 1);
  }
  return c;
}
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::pair<int32_t, std::string>> Cursors(ProjektInfo* p) {
  std::vector<std::pair<int32_t, std::string>> out;
  for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c))
    out.emplace_back(c->ple_StartSample, c->ple_Name);
  return out;
}

class WaveMarkersDriveTest : public ProgramDriveTest {
 protected:
  WaveMarkersDriveTest() : ProgramDriveTest("wave_markers") {}
  ProjektInfo* OpenWave(const std::string& path) {
    ProjektInfo* p = OpenProjektByName(path, 0, 1);
    if (p) Activate(p);
    return p;
  }
  void Close(ProjektInfo* p) {
    CMainFrame::WindowOf(p)->close();
    QApplication::processEvents();
  }
  User user;
};

TEST_F(WaveMarkersDriveTest, MarkersMovedByAnEditAndANewOneAreWrittenIntoTheWaveOnSave) {
  constexpr int32_t kFrames = 100000;
  std::vector<int32_t> frames(kFrames);
  for (int32_t i = 0; i < kFrames; ++i) frames[static_cast<size_t>(i)] = i;
  Bytes fmt;
  for (uint16_t w : {1, 2}) Put16(fmt, w);
  Put32(fmt, 44100);
  Put32(fmt, 44100 * 4);
  Put16(fmt, 4);
  Put16(fmt, 16);
  Bytes cue;
  Put32(cue, 1);
  for (uint32_t w : {5u, 88200u, 0x61746164u, 0u, 0u, 88200u}) Put32(cue, w);
  Bytes labl;
  Put32(labl, 5);
  for (char ch : std::string("Chorus")) labl.push_back(static_cast<uint8_t>(ch));
  labl.push_back(0);
  Bytes adtl = Text("adtl");
  Chunk(adtl, "labl", labl);
  Bytes body = Text("WAVE");
  Chunk(body, "fmt ", fmt);
  Chunk(body, "xtra", Text("odd"));  // another program's, before the data
  Chunk(body, "data", Data(frames));
  Chunk(body, "cue ", cue);
  Chunk(body, "LIST", adtl);
  Chunk(body, "iXML", Text("<x/>.."));
  Bytes file;
  Chunk(file, "RIFF", body);
  const std::string path = program->Home().Work() + "marked.wav";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  CMainFrame* frame = app->Frame();

  // Opened, saved and closed without a change: not a byte differs.
  ProjektInfo* p = OpenWave(path);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Cursors(p), (std::vector<std::pair<int32_t, std::string>>{{88200, "Chorus"}}));
  ASSERT_TRUE(frame->ExecuteCommand(57603));  // File > Save Project
  Close(p);
  EXPECT_EQ(ReadFile(path), file);

  // Frames 10000..30000 copied and pasted at 50000: the marker goes 20000
  // frames on with its audio; Shift+1 stores a new one at the selection's start.
  p = OpenWave(path);
  ASSERT_NE(p, nullptr);
  p->pi_RangeInfo.ri_Left = 10000;
  p->pi_RangeInfo.ri_Right = 30000;
  ASSERT_TRUE(frame->ExecuteCommand(57634));  // Edit > Copy
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 50000;
  ASSERT_TRUE(frame->ExecuteCommand(57637));  // Edit > Paste / Insert Clip
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 4000;
  ASSERT_TRUE(frame->ExecuteCommand(32843));  // Range > Store Cursor > 1
  const std::vector<std::pair<int32_t, std::string>> moved{{4000, "1"}, {108200, "Chorus"}};
  ASSERT_EQ(Cursors(p), moved);
  ASSERT_TRUE(frame->ExecuteCommand(57603));
  Close(p);

  std::vector<int32_t> edited(frames.begin(), frames.begin() + 50000);
  edited.insert(edited.end(), frames.begin() + 10000, frames.begin() + 30000);
  edited.insert(edited.end(), frames.begin() + 50000, frames.end());
  const Bytes saved = ReadFile(path);
  const Chunks before = Parse(file), after = Parse(saved);
  EXPECT_EQ(after.riffSize, saved.size() - 8);
  for (const char* kept : {"fmt ", "xtra"}) EXPECT_EQ(after.byId.at(kept), before.byId.at(kept)) << kept;
  EXPECT_EQ(after.byId.at("iXML").second, before.byId.at("iXML").second);
  EXPECT_TRUE(after.byId.at("data").second == Data(edited));
  Bytes cueNow;
  Put32(cueNow, 2);
  for (uint32_t w : {0u, 4000u, 0x61746164u, 0u, 0u, 4000u, 1u, 108200u, 0x61746164u, 0u, 0u, 108200u})
    Put32(cueNow, w);
  EXPECT_EQ(after.byId.at("cue ").second, cueNow);
  Bytes adtlNow = Text("adtl");
  Bytes one;
  Put32(one, 0);
  one.push_back('1');
  one.push_back(0);
  Chunk(adtlNow, "labl", one);
  Bytes chorus;
  Put32(chorus, 1);
  for (char ch : std::string("Chorus")) chorus.push_back(static_cast<uint8_t>(ch));
  chorus.push_back(0);
  Chunk(adtlNow, "labl", chorus);
  EXPECT_EQ(after.byId.at("LIST adtl").second, adtlNow);

  // Opened again: the markers stand where they were saved.
  p = OpenWave(path);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Cursors(p), moved);
  EXPECT_EQ(p->pi_Size, kFrames + 20000);
}

}  // namespace
