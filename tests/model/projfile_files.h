#pragma once
// Project files built chunk by chunk for the loader's tests: the chunks and
// their bodies, and a fixture that loads such bytes as a VIP beside a source
// project and tells which messages were shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "model/projfile/projfile.h"
#include "model/projfile/projfile_chunks.h"
#include "model/projfile/source_identity.h"
#include "res/strings.h"
#include "tests/model/projfile_support.h"

namespace projfile_files {

using namespace projfile;
using Blob = std::vector<uint8_t>;

inline Blob Cat(std::initializer_list<Blob> parts) {
  Blob out;
  for (const Blob& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A chunk whose data is the body cut to at most `keep` bytes.
inline Blob Fixed(FOURCC id, const Blob& body, size_t keep = SIZE_MAX) {
  ChunkBuilder b;
  b.Begin(id);
  b.PutBytes(body.data(), std::min(keep, body.size()));
  b.End();
  return b.Bytes();
}
inline Blob List(FOURCC type, const Blob& body) {
  ChunkBuilder b;
  b.BeginList(type);
  b.PutBytes(body.data(), body.size());
  b.End();
  return b.Bytes();
}
// A chunk header that claims more data than follows.
inline Blob Claim(FOURCC id, uint32_t size, size_t present = 0) {
  ChunkBuilder b;
  b.Put32(id);
  b.Put32(size);
  b.PutZeros(present);
  return b.Bytes();
}

template <typename Fn>
inline Blob Body(Fn&& fill) {
  ChunkBuilder b;
  fill(b);
  return b.Bytes();
}

inline Blob SvipBody(int64_t size, int32_t tracks, int32_t type = 9, int32_t rate = 44100) {
  return Body([&](ChunkBuilder& b) {
    b.PutI64(size);
    b.PutI32(tracks);
    b.PutI32(type);
    b.PutI32(rate);
    b.PutI32(0);
  });
}
inline Blob PhysBody(int64_t size, int32_t tracks, int32_t bits, int32_t bytes, int32_t rate, uint32_t flags) {
  return Body([&](ChunkBuilder& b) {
    b.PutI64(size);
    b.PutI32(tracks);
    b.PutI32(bits);
    b.PutI32(bytes);
    b.PutI32(0);
    b.PutI32(rate);
    b.Put32(flags);
  });
}
// A source's "file" chunk as a save writes it: the folder in its field only
// when it fits (a folder cut short would name another one), the whole path
// in the identity behind the record, so that a row names the same source
// however long the temporary folder is.
inline Blob FileBody(ProjektInfo* source, int kind) {
  return Body([&](ChunkBuilder& b) {
    const std::string& dir = source->pi_Directory;
    b.PutText(dir.size() < 130 ? dir : std::string(), 130);
    b.PutText(source->pi_Name, 128);
    b.Put16(static_cast<uint32_t>(kind));
    PutSourceIdentity(b, IdentityOf(source));
  });
}
struct Obj {
  int32_t index = 0, track = 0, start = 0, end = 100;
  int64_t pos = 0, endPos = 100;
  uint32_t flags = 0;
  int64_t fadeIn = 0, fadeOut = 0;
  int32_t loopStart = 0, loopEnd = 0;
  int32_t group = 0, prevGroup = 0;
};
inline Blob ObjcBody(const Obj& o) {
  return Body([&](ChunkBuilder& b) {
    b.PutI32(o.index);
    b.PutI32(o.track);
    b.PutI32(o.start);
    b.PutI32(o.end);
    b.PutI64(o.pos);
    b.PutI64(o.endPos);
    b.PutZeros(8);
    b.PutI64(0);
    b.Put32(o.flags);
    b.PutZeros(8);  // colours
    b.PutI32(o.group);
    b.PutI32(o.prevGroup);
    b.PutZeros(4);
    b.PutI64(o.fadeIn);
    b.PutI64(o.fadeOut);
    b.Put32(0xFFFF);
    b.PutI32(0);
    b.PutI32(o.loopStart);
    b.PutI32(o.loopEnd);
    b.PutZeros(16);
    b.PutText("obj", 30);
    b.PutZeros(14);
    b.PutI32(-1);
    b.PutI64(0);
  });
}
inline Blob Objs(const Obj& o) { return List(kObjs, Fixed(kObjc, ObjcBody(o))); }
inline Blob RngeBody() {
  return Body([](ChunkBuilder& b) {
    b.PutI64(10);
    b.PutI64(20);
    b.PutI32(-5);
    b.PutI32(5);
    b.PutZeros(16);
    b.PutText("range", 32);
    b.PutI32(7);
    b.PutI32(2);
    b.PutI64(99);
  });
}
inline Blob CrsrBody() {
  return Body([](ChunkBuilder& b) {
    b.PutI64(30);
    b.Put32(0x200);
    b.PutText("cursor", 30);
    b.PutText("ISRC12345", 22);
  });
}
inline Blob CntrBody(int32_t n, int32_t param, uint32_t flags) {
  return Body([&](ChunkBuilder& b) {
    b.PutI32(n);
    b.PutI32(param);
    b.Put32(flags);
  });
}
inline Blob RubbBody(int64_t pos, int32_t value, int32_t n) {
  return Body([&](ChunkBuilder& b) {
    b.PutI64(pos);
    b.PutI32(value);
    b.Put32(0);
    b.PutI32(n);
    b.PutZeros(4);
  });
}
inline Blob ChainBody(bool withPlugin, uint64_t declared, size_t present) {
  return Body([&](ChunkBuilder& b) {
    if (withPlugin) {
      b.PutText("Gain", 128);
      b.PutZeros(16);
      b.Put64(declared);
      b.PutZeros(present);
    }
    b.PutText("END_OF_FILTERGRAF", 128);
  });
}

// What a row expects to be shown: nothing, a string id, or a direct text.
struct Shown {
  int id = -1;                  // -1 nothing; an id of the string table
  const char* fragment = "";   // for direct texts: a piece of it
};
constexpr Shown kNone{};
inline Shown Id(int id) { return Shown{id, ""}; }
inline Shown Text(const char* fragment) { return Shown{0, fragment}; }

struct Row;

class MalformedFiles : public ProjfileTest {
 public:
  void SetUp() override {
    ProjfileTest::SetUp();
    source = MakeSource("SRC.RAP", 1, 1000, MEM_RAM);
    ASSERT_NE(source, nullptr);
  }
  // The body of a well-formed VIP of two tracks with one object, one range,
  // one cursor and its information chunk; parts can be replaced.
  Blob Proi(size_t keep = kPROISize) {
    ProjektInfo* vip = MakeVip(1, "TMP.VIP");
    ChunkBuilder b;
    WriteProjektInfoChunk(vip, b, 0);
    DeleteProjekt(vip);
    const Blob bytes = b.Bytes();
    Blob body(bytes.begin() + 8, bytes.end());
    return Fixed(kPROI, body, keep);
  }
  Blob Head() { return Fixed(kSVIP, SvipBody(50000, 2)); }
  Blob File() { return Fixed(kFile, FileBody(source, 1)); }
  Blob Phys() { return List(kPhys, File()); }
  Blob Track(const Blob& inside) { return List(kTrks, List(kTrck, inside)); }
  Blob Lists() {
    return Cat({List(kRngs, Fixed(kRnge, RngeBody())), List(kCrss, Fixed(kCrsr, CrsrBody()))});
  }

  ProjektInfo* LoadBytes(const Blob& bytes) {
    const std::string path = TempDir() + "CASE.VIP";
    WriteBytes(path, bytes);
    return Load(path);
  }

  bool WasShown(const Shown& want) const {
    for (const auto& s : ui->shown) {
      if (s.kind == ScriptedUi::Shown::Status) continue;
      if (want.id > 0) {
        if (s.id == want.id) return true;
        // Formatted texts of the table are shown as text.
        std::string lead(ResText(want.id));
        lead = lead.substr(0, lead.find('%'));
        if (!lead.empty() && s.text.rfind(lead, 0) == 0) return true;
      } else if (want.id == 0 && s.text.find(want.fragment) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  // Loads each row's bytes and checks that it loads or not, the message
  // shown, the row's own check, and that nothing is left behind.
  void LoadEachRow(const std::vector<Row>& rows);

  ProjektInfo* source = nullptr;
};

struct Row {
  const char* name;
  std::function<Blob(MalformedFiles&)> make;
  Shown shown;
  bool loads;
  std::function<void(ProjektInfo*)> check;
};

inline void MalformedFiles::LoadEachRow(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ui->shown.clear();
    const Blob bytes = row.make(*this);
    const int before = TheSampleBase->sb_PLProjekts.count + TheSampleBase->sb_Projekts.count;
    ProjektInfo* p = LoadBytes(bytes);
    EXPECT_EQ(p != nullptr, row.loads);
    if (row.shown.id < 0) {
      EXPECT_TRUE(ui->Ids().empty()) << ui->shown.front().text;
    } else {
      EXPECT_TRUE(WasShown(row.shown));
    }
    if (p && row.check) row.check(p);
    if (p) DeleteProjekt(p);
    // A failed load leaves no half-built project behind.
    EXPECT_EQ(TheSampleBase->sb_PLProjekts.count + TheSampleBase->sb_Projekts.count, before);
  }
}

}  // namespace projfile_files
