#include "model/projfile/source_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/project/reserved_projekts.h"
#include "model/projfile/projfile.h"
#include "model/projfile/projfile_chunks.h"
#include "tests/model/projfile_support.h"

namespace {

class SourceIdentityTest : public ProjfileTest {};

std::vector<uint8_t> FileChunk(const SourceIdentity& id) {
  ChunkBuilder b;
  b.PutZeros(kSourceIdentityOffset);
  PutSourceIdentity(b, id);
  return b.Bytes();
}

// The identity comes back whole, or not at all from a chunk cut anywhere
// inside it or holding a kind or path length no writer gives.
TEST_F(SourceIdentityTest, TheTailIsReadWholeOrNotAtAll) {
  SourceIdentity id;
  id.kind = SourceFileKind::SoundFile;
  id.path = "/music/song.wav";
  id.frames = 123456789012;
  id.tracks = 1;
  id.rate = 44100;
  id.fileBytes = 4096;
  id.changed = 1'700'000'000'123'456'789;
  const std::vector<uint8_t> whole = FileChunk(id);
  const SourceIdentity back = ReadSourceIdentity(whole.data(), whole.size());
  EXPECT_EQ(back.kind, id.kind);
  EXPECT_EQ(back.path, id.path);
  EXPECT_EQ(back.frames, id.frames);
  EXPECT_EQ(back.tracks, id.tracks);
  EXPECT_EQ(back.rate, id.rate);
  EXPECT_EQ(back.fileBytes, id.fileBytes);
  EXPECT_EQ(back.changed, id.changed);
  for (size_t cut = 0; cut < whole.size(); ++cut)
    EXPECT_EQ(ReadSourceIdentity(whole.data(), cut).kind, SourceFileKind::Unknown) << cut;
  std::vector<uint8_t> bad = whole;
  bad[kSourceIdentityOffset] = 7;  // a kind no writer gives
  EXPECT_EQ(ReadSourceIdentity(bad.data(), bad.size()).kind, SourceFileKind::Unknown);
  bad = whole;
  bad[kSourceIdentityOffset + 39] = 0x80;  // a path length past the chunk
  EXPECT_EQ(ReadSourceIdentity(bad.data(), bad.size()).kind, SourceFileKind::Unknown);
}

// A source whose length changed after the VIP was saved is still taken, and
// the opening says that it changed; an unchanged one opens without a word.
TEST_F(SourceIdentityTest, ASourceChangedSinceTheSaveIsSaid) {
  for (int32_t length : {1000, 2000}) {
    SCOPED_TRACE(length);
    CloseAll();
    ProjektInfo* src = MakeSource("SRC.RAP", 1, 1000, MEM_RAM);
    ProjektInfo* vip = MakeVip(1, "USE.VIP");
    AddObject(vip, 0, src, 0, 0, 100, 0);
    ASSERT_EQ(SaveVIP(vip), 1);
    const std::string vipPath = PathOf(vip);
    CloseAll();
    MakeSource("SRC.RAP", 1, length, MEM_RAM);
    CloseAll();
    ui->shown.clear();
    ProjektInfo* back = Load(vipPath);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(GetTrack(back, 0)->si_Objects.count, 1);
    bool said = false;
    for (const auto& s : ui->shown) said = said || s.text.find("has changed") != std::string::npos;
    EXPECT_EQ(said, length != 1000);
  }
}

std::vector<uint8_t> MonoWave(int16_t sample) {
  ChunkBuilder b;
  b.Begin(mmioFOURCC('R', 'I', 'F', 'F'));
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
  for (int i = 0; i < 100; ++i) b.Put16(static_cast<uint16_t>(sample));
  b.End();
  b.End();
  return b.Bytes();
}

// An older VIP's "folder + song.HDP" is ambiguous only when the folder holds
// both an HD project of that name and a wave a wave project would take the
// name from.
TEST_F(SourceIdentityTest, AnOlderNameIsAmbiguousOnlyBesideAWaveOfItsName) {
  const std::string dir = TempDir() + "amb/";
  std::filesystem::create_directories(dir);
  EXPECT_EQ(AmbiguousSoundFile(dir, "song.HDP"), "");
  WriteBytes(dir + "song.wav", MonoWave(300));
  EXPECT_EQ(AmbiguousSoundFile(dir, "song.HDP"), "") << "no project file of that name";
  ProjektInfo* hd = MakePhysical("song.HDP", 1, 1000, MEM_HD, dir);
  ASSERT_NE(hd, nullptr);
  ASSERT_EQ(SaveProjekt(hd), 1);
  EXPECT_EQ(AmbiguousSoundFile(dir, "song.HDP"), dir + "song.wav");
  EXPECT_EQ(AmbiguousSoundFile(dir, "other.HDP"), "");
}

}  // namespace
