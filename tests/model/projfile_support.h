#pragma once
// Helpers of the project-file, session and EDL tests: projects made in a
// temporary folder, objects placed in one call, files saved and loaded by
// path, and raw project files built chunk by chunk.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "model/project/mix.h"
#include "model/projfile/projfile.h"
#include "model/projfile/projfile_chunks.h"
#include "model/projfile/projfile_tracks.h"
#include "model/base/settings.h"
#include "model/project/viptypes.h"
#include "platform/file/file.h"
#include "tests/model/projekt_fixture.h"

class ProjfileTest : public ProjektTest {
 protected:
  void SetUp() override {
    ProjektTest::SetUp();
    TheSettings.HDDirectory = TempDir();
    TheSettings.RamDirectory = TempDir();
    TheSettings.VipDirectory = TempDir();
  }

  ProjektInfo* MakeVip(int tracks, const std::string& name = "MIX.VIP", int type = 9) {
    return ProjektBuilder(name).Vip(type).Tracks(tracks).FirstRecordTrack(tracks).Length(200000)
        .Rate(48000).Folder(TempDir()).Make();
  }

  // A physical project in the temporary folder, saved so that VIPs may use it.
  ProjektInfo* MakeSource(const std::string& name, int tracks, int32_t length, uint32_t mode) {
    ProjektInfo* p = MakePhysical(name, tracks, length, mode, TempDir());
    if (p) {
      EXPECT_EQ(SaveProjekt(p), 1);
    }
    return p;
  }

  static PlayListEntry* AddObject(ProjektInfo* vip, int track, ProjektInfo* source, int sourceTrack,
                                  int32_t start, int32_t end, int32_t position) {
    PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
    o->ple_Projekt = source;
    o->ple_Sample = LockSample(GetTrack(source, sourceTrack));
    o->ple_StartSample = start;
    o->ple_EndSample = end;
    o->ple_Position = position;
    o->ple_EndPosition = position + (end - start);
    InsertObjectSorted(o, GetTrack(vip, track));
    return o;
  }

  std::string PathOf(ProjektInfo* p) const { return p->pi_Directory + p->pi_Name; }

  ProjektInfo* Load(const std::string& path, int show = 1) {
    std::string name = path;
    HMMIO f = MyOpenFile(name, MMIO_READ, 1);
    if (!f) return nullptr;
    ProjektInfo* p = LoadProjektFile(path, f, show);
    Close(f);
    return p;
  }

  // Closes every project, as a fresh start of the program would find it.
  void CloseAll() { DeleteAllProjekts(); }

  static std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

// A project file laid out by hand: the RIFF "VURL" around the chunks given.
inline std::vector<uint8_t> RiffVurl(const std::vector<uint8_t>& body) {
  ChunkBuilder b;
  b.Begin(FOURCC_RIFF);
  b.Put32(projfile::kVURL);
  b.PutBytes(body.data(), body.size());
  b.End();
  return b.Bytes();
}
