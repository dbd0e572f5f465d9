#include "model/projfile/projfile_tracks.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model/projfile/projfile.h"
#include "res/strings.h"
#include "tests/model/projfile_support.h"

namespace {

using namespace projfile;
using Blob = std::vector<uint8_t>;

Blob Cat(std::initializer_list<Blob> parts) {
  Blob out;
  for (const Blob& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A chunk whose data is the body cut to at most `keep` bytes.
Blob Fixed(FOURCC id, const Blob& body, size_t keep = SIZE_MAX) {
  ChunkBuilder b;
  b.Begin(id);
  b.PutBytes(body.data(), std::min(keep, body.size()));
  b.End();
  return b.Bytes();
}
Blob List(FOURCC type, const Blob& body) {
  ChunkBuilder b;
  b.BeginList(type);
  b.PutBytes(body.data(), body.size());
  b.End();
  return b.Bytes();
}
// A chunk header that claims more data than follows.
Blob Claim(FOURCC id, uint32_t size, size_t present = 0) {
  ChunkBuilder b;
  b.Put32(id);
  b.Put32(size);
  b.PutZeros(present);
  return b.Bytes();
}

template <typename Fn>
Blob Body(Fn&& fill) {
  ChunkBuilder b;
  fill(b);
  return b.Bytes();
}

Blob SvipBody(int64_t size, int32_t tracks, int32_t type = 9, int32_t rate = 44100) {
  return Body([&](ChunkBuilder& b) {
    b.PutI64(size);
    b.PutI32(tracks);
    b.PutI32(type);
    b.PutI32(rate);
    b.PutI32(0);
  });
}
Blob PhysBody(int64_t size, int32_t tracks, int32_t bits, int32_t bytes, int32_t rate, uint32_t flags) {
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
Blob FileBody(const std::string& dir, const std::string& name, int kind) {
  return Body([&](ChunkBuilder& b) {
    b.PutText(dir, 130);
    b.PutText(name, 128);
    b.Put16(static_cast<uint32_t>(kind));
  });
}
struct Obj {
  int32_t index = 0, track = 0, start = 0, end = 100;
  int64_t pos = 0, endPos = 100;
  uint32_t flags = 0;
  int64_t fadeIn = 0, fadeOut = 0;
  int32_t loopStart = 0, loopEnd = 0;
};
Blob ObjcBody(const Obj& o) {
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
    b.PutZeros(20);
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
Blob Objs(const Obj& o) { return List(kObjs, Fixed(kObjc, ObjcBody(o))); }
Blob RngeBody() {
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
Blob CrsrBody() {
  return Body([](ChunkBuilder& b) {
    b.PutI64(30);
    b.Put32(0x200);
    b.PutText("cursor", 30);
    b.PutText("ISRC12345", 22);
  });
}
Blob CntrBody(int32_t n, int32_t param, uint32_t flags) {
  return Body([&](ChunkBuilder& b) {
    b.PutI32(n);
    b.PutI32(param);
    b.Put32(flags);
  });
}
Blob RubbBody(int64_t pos, int32_t value, int32_t n) {
  return Body([&](ChunkBuilder& b) {
    b.PutI64(pos);
    b.PutI32(value);
    b.Put32(0);
    b.PutI32(n);
    b.PutZeros(4);
  });
}
Blob ChainBody(bool withPlugin, uint64_t declared, size_t present) {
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
Shown Id(int id) { return Shown{id, ""}; }
Shown Text(const char* fragment) { return Shown{0, fragment}; }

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
    Blob body(b.Bytes().begin() + 8, b.Bytes().end());
    return Fixed(kPROI, body, keep);
  }
  Blob Head() { return Fixed(kSVIP, SvipBody(50000, 2)); }
  Blob Phys() { return List(kPhys, Fixed(kFile, FileBody(TempDir(), "SRC.RAP", 1))); }
  Blob Track(const Blob& inside) { return List(kTrks, List(kTrck, inside)); }
  Blob Lists() {
    return Cat({List(kRngs, Fixed(kRnge, RngeBody())), List(kCrss, Fixed(kCrsr, CrsrBody()))});
  }

  std::string Dir() { return TempDir(); }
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

  ProjektInfo* source = nullptr;
};

struct Row {
  const char* name;
  std::function<Blob(MalformedFiles&)> make;
  Shown shown;
  bool loads;
  std::function<void(ProjektInfo*)> check;
};

TEST_F(MalformedFiles, EachRowLoadsOrFailsWithItsMessage) {
  std::vector<Row> rows = {
      {"well formed", [](MalformedFiles& m) {
         return RiffVurl(Cat({m.Head(), m.Phys(), m.Track(Objs(Obj{})), m.Lists(), m.Proi()}));
       }, kNone, true, [](ProjektInfo* p) {
         EXPECT_EQ(GetTrack(p, 0)->si_Objects.count, 1);
         EXPECT_EQ(p->pi_Ranges.count, 1);
         EXPECT_EQ(p->pi_Cursors.count, 1);
       }},
      {"SVIP of 12 bytes", [](MalformedFiles&) {
         return RiffVurl(Fixed(kSVIP, SvipBody(50000, 3, 4, 8000), 12));
       }, kNone, true, [](ProjektInfo* p) {
         EXPECT_EQ(p->pi_VIPType, 9);
         EXPECT_EQ(p->pi_Rate, 44100);
         EXPECT_EQ(TrackCount(p), 3);
       }},
      {"PROI of 536 bytes", [](MalformedFiles& m) {
         Blob proi = m.Proi(536);
         std::memset(&proi[8 + 32], 0, 8);  // tempo and ticks per beat 0
         return RiffVurl(Cat({m.Head(), proi}));
       }, kNone, true, [](ProjektInfo* p) {
         EXPECT_EQ(p->pi_CDFirstTrack, 1);
         EXPECT_EQ(p->pi_CDCatalog, "");
         EXPECT_EQ(p->pi_CDTitle, "");
         EXPECT_EQ(p->pi_Tempo, 120.0);
         EXPECT_EQ(p->pi_TicksPerBeat, 96);
       }},
      {"PROI before the head is skipped", [](MalformedFiles& m) {
         return RiffVurl(Cat({m.Proi(), m.Head()}));
       }, kNone, true, [](ProjektInfo* p) { EXPECT_EQ(p->ProjektSaved, 0); }},
      {"LIST before the head", [](MalformedFiles& m) { return RiffVurl(Cat({m.Lists(), m.Head()})); },
       Id(61270), false, nullptr},
      {"unknown chunk between known ones", [](MalformedFiles& m) {
         return RiffVurl(Cat({m.Head(), Fixed(mmioFOURCC('z', 'z', 'z', 'z'), Blob(13, 1)), m.Lists(), m.Proi()}));
       }, kNone, true, [](ProjektInfo* p) { EXPECT_EQ(p->pi_Cursors.count, 1); }},
      {"no head at all", [](MalformedFiles& m) { return RiffVurl(m.Proi()); }, Id(61270), false, nullptr},
      {"SOBJ head", [](MalformedFiles&) { return RiffVurl(Fixed(kSOBJ, SvipBody(1, 1))); }, Id(61270), false, nullptr},
      {"track count 0", [](MalformedFiles&) { return RiffVurl(Fixed(kSVIP, SvipBody(100, 0))); }, Id(61270), false, nullptr},
      {"track count 1000", [](MalformedFiles&) { return RiffVurl(Fixed(kSVIP, SvipBody(100, 1000))); }, Id(61270), false, nullptr},
      {"VIP type 11", [](MalformedFiles&) { return RiffVurl(Fixed(kSVIP, SvipBody(100, 2, 11))); }, Id(61270), false, nullptr},
      {"length beyond 32 bits", [](MalformedFiles&) {
         return RiffVurl(Fixed(kSVIP, SvipBody(int64_t{1} << 40, 2)));
       }, Id(61270), false, nullptr},
      {"negative length", [](MalformedFiles&) { return RiffVurl(Fixed(kSRAP, PhysBody(-5, 1, 16, 2, 44100, 0))); }, Id(61270), false, nullptr},
      {"bits and bytes disagree", [](MalformedFiles&) {
         return RiffVurl(Fixed(kSRAP, PhysBody(10, 1, 16, 4, 44100, 0)));
       }, Id(61270), false, nullptr},
      {"bits 0", [](MalformedFiles&) { return RiffVurl(Fixed(kSRAP, PhysBody(10, 1, 0, 0, 44100, 0))); }, Id(61270), false, nullptr},
      {"rate 0", [](MalformedFiles&) { return RiffVurl(Fixed(kSRAP, PhysBody(10, 1, 16, 2, 0, 0))); }, Id(61270), false, nullptr},
      {"RAM data chunk short", [](MalformedFiles&) {
         return RiffVurl(Cat({Fixed(kSRAP, PhysBody(100, 2, 16, 2, 44100, 0)), Fixed(kData, Blob(399, 0))}));
       }, Id(61225), false, nullptr},
      {"RAM head claiming more samples than the file holds", [](MalformedFiles&) {
         return RiffVurl(Cat({Fixed(kSRAP, PhysBody(1'000'000'000, 999, 16, 2, 44100, 0x80)), Fixed(kData, Blob(64, 0))}));
       }, Id(61225), false, nullptr},
      {"RAM data chunk exact", [](MalformedFiles&) {
         return RiffVurl(Cat({Fixed(kSRAP, PhysBody(100, 2, 16, 2, 44100, 0)), Fixed(kData, Blob(400, 1))}));
       }, kNone, true, [](ProjektInfo* p) { EXPECT_EQ(p->pi_Size, 100); }},
      {"chunk size beyond the file", [](MalformedFiles& m) {
         return RiffVurl(Cat({m.Head(), Claim(kPROI, 5000, 10)}));
       }, Id(61225), false, nullptr},
      {"RIFF size beyond the file", [](MalformedFiles& m) {
         Blob b = RiffVurl(Cat({m.Head(), m.Proi()}));
         b[4] = 0xF0;
         b[5] = 0xFF;
         return b;
       }, Text("CANNOTREAD"), false, nullptr},
      {"sub-chunk beyond its list", [](MalformedFiles& m) {
         return RiffVurl(Cat({m.Head(), List(kRngs, Claim(kRnge, 88, 40)), m.Proi()}));
       }, Id(61225), false, nullptr},
      {"LIST shorter than its type", [](MalformedFiles& m) {
         return RiffVurl(Cat({m.Head(), Fixed(FOURCC_LIST, Blob(2, 0)), m.Proi()}));
       }, Id(61225), false, nullptr},
      {"rnge of 72 bytes", [](MalformedFiles& m) {
         return RiffVurl(Cat({m.Head(), List(kRngs, Fixed(kRnge, RngeBody(), 72)), m.Proi()}));
       }, kNone, true, [](ProjektInfo* p) {
         auto* r = FirstEntry<PlayListEntry>(&p->pi_Ranges.list);
         ASSERT_NE(r, nullptr);
         EXPECT_EQ(r->ple_TakeTime, 0);
         EXPECT_EQ(r->ple_OrgTrack, -1);
         EXPECT_EQ(r->ple_OrgPosition, 0);
         EXPECT_STREQ(r->ple_Name, "range");
       }},
      {"crsr of 42 bytes", [](MalformedFiles& m) {
         return RiffVurl(Cat({m.Head(), List(kCrss, Fixed(kCrsr, CrsrBody(), 42)), m.Proi()}));
       }, kNone, true, [](ProjektInfo* p) {
         auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list);
         ASSERT_NE(c, nullptr);
         EXPECT_STREQ(c->ple_ISRC, "");
         EXPECT_EQ(c->ple_Flags, 0x200u);
       }},
      {"names without a terminator", [](MalformedFiles& m) {
         Blob r = RngeBody(), c = CrsrBody();
         std::memset(&r[40], 'R', 32);
         std::memset(&c[12], 'C', 52);
         return RiffVurl(Cat({m.Head(), List(kRngs, Fixed(kRnge, r)), List(kCrss, Fixed(kCrsr, c)), m.Proi()}));
       }, kNone, true, [](ProjektInfo* p) {
         EXPECT_EQ(std::string(FirstEntry<PlayListEntry>(&p->pi_Ranges.list)->ple_Name), std::string(29, 'R'));
         auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list);
         EXPECT_EQ(std::string(c->ple_Name), std::string(29, 'C'));
         EXPECT_EQ(std::string(c->ple_ISRC), std::string(21, 'C'));
       }},
      {"cntr with curve 8", [](MalformedFiles& m) {
         return RiffVurl(Cat({m.Head(), m.Track(Cat({Fixed(kCntr, CntrBody(8, 5, 3)), Fixed(kCntr, CntrBody(-1, 5, 3))})), m.Proi()}));
       }, kNone, true, [](ProjektInfo* p) {
         for (auto& slot : GetTrack(p, 0)->si_Automation) EXPECT_NE(slot.as_ParamId, 5);
       }},
      {"rubb of curve 9", [](MalformedFiles& m) {
         return RiffVurl(Cat({m.Head(), m.Track(Cat({Fixed(kRubb, RubbBody(5, 1, 9)), Fixed(kRubb, RubbBody(6, 2, 1))})), m.Proi()}));
       }, Text("automation point"), true, [](ProjektInfo* p) {
         EXPECT_EQ(GetTrack(p, 0)->si_Automation[1].as_Points.count, 1);
       }},
      {"object of a track its source lacks", [](MalformedFiles& m) {
         Obj o;
         o.track = 5;
         return RiffVurl(Cat({m.Head(), m.Phys(), m.Track(Objs(o)), m.Proi()}));
       }, Text("object"), true, [](ProjektInfo* p) { EXPECT_EQ(GetTrack(p, 0)->si_Objects.count, 0); }},
      {"object whose start lies after its end", [](MalformedFiles& m) {
         Obj o;
         o.start = 50;
         o.end = 10;
         Obj late;
         late.pos = 200;
         late.endPos = 100;
         return RiffVurl(Cat({m.Head(), m.Phys(), m.Track(Cat({Objs(o), Objs(late)})), m.Proi()}));
       }, Text("2 object"), true, [](ProjektInfo* p) { EXPECT_EQ(GetTrack(p, 0)->si_Objects.count, 0); }},
      {"object with loop bounds reversed", [](MalformedFiles& m) {
         Obj o;
         o.loopStart = 90;
         o.loopEnd = 10;
         o.flags = PLE_LOOP;
         return RiffVurl(Cat({m.Head(), m.Phys(), m.Track(Objs(o)), m.Proi()}));
       }, Text("object"), true, [](ProjektInfo* p) { EXPECT_EQ(GetTrack(p, 0)->si_Objects.count, 0); }},
      {"fade-in longer than the object", [](MalformedFiles& m) {
         Obj o;
         o.fadeIn = 500;
         o.fadeOut = -3;
         return RiffVurl(Cat({m.Head(), m.Phys(), m.Track(Objs(o)), m.Proi()}));
       }, kNone, true, [](ProjektInfo* p) {
         auto* o = FirstEntry<PlayListEntry>(&GetTrack(p, 0)->si_Objects.list);
         ASSERT_NE(o, nullptr);
         EXPECT_EQ(o->ple_FadeIn, 0);
         EXPECT_EQ(o->ple_FadeOut, 0);
       }},
      {"loop object beyond its source asks nothing", [](MalformedFiles& m) {
         Obj o;
         o.end = 5000;
         o.endPos = 5000;
         o.flags = PLE_LOOP;
         return RiffVurl(Cat({m.Head(), m.Phys(), m.Track(Objs(o)), m.Proi()}));
       }, kNone, true, [](ProjektInfo* p) { EXPECT_EQ(GetTrack(p, 0)->si_Objects.count, 1); }},
      {"object beyond its source: Continue skips it", [this](MalformedFiles& m) {
         ui->Answer(UiAnswer::Button1);
         Obj o;
         o.end = 5000;
         o.endPos = 5000;
         return RiffVurl(Cat({m.Head(), m.Phys(), m.Track(Cat({Objs(o), Objs(Obj{})})), m.Proi()}));
       }, Id(61243), true, [](ProjektInfo* p) { EXPECT_EQ(GetTrack(p, 0)->si_Objects.count, 1); }},
      {"object beyond its source: Cancel ends the load", [this](MalformedFiles& m) {
         ui->Answer(UiAnswer::Button2);
         Obj o;
         o.end = 5000;
         o.endPos = 5000;
         return RiffVurl(Cat({m.Head(), m.Phys(), m.Track(Objs(o)), m.Proi()}));
       }, Id(61243), false, nullptr},
      {"two file chunks naming one source keep both indices", [](MalformedFiles& m) {
         Obj first, second;
         second.index = 1;
         second.pos = 500;
         second.endPos = 600;
         const Blob file = Fixed(kFile, FileBody(m.Dir(), "SRC.RAP", 1));
         return RiffVurl(Cat({m.Head(), List(kPhys, Cat({file, file})), m.Track(Cat({Objs(first), Objs(second)})), m.Proi()}));
       }, kNone, true, [](ProjektInfo* p) { EXPECT_EQ(GetTrack(p, 0)->si_Objects.count, 2); }},
      {"object of a file index the list lacks", [](MalformedFiles& m) {
         Obj o;
         o.index = 4;
         return RiffVurl(Cat({m.Head(), m.Phys(), m.Track(Objs(o)), m.Proi()}));
       }, kNone, true, [](ProjektInfo* p) { EXPECT_EQ(GetTrack(p, 0)->si_Objects.count, 0); }},
      {"objc cut short keeps its leading fields", [](MalformedFiles& m) {
         Obj o;
         o.pos = 40;
         o.endPos = 140;
         return RiffVurl(Cat({m.Head(), m.Phys(), m.Track(List(kObjs, Fixed(kObjc, ObjcBody(o), 32))), m.Proi()}));
       }, kNone, true, [](ProjektInfo* p) {
         auto* o = FirstEntry<PlayListEntry>(&GetTrack(p, 0)->si_Objects.list);
         ASSERT_NE(o, nullptr);
         EXPECT_EQ(o->ple_Position, 40);
         EXPECT_EQ(o->ple_EndPosition, 140);
       }},
      {"chain count beyond its blob", [](MalformedFiles& m) {
         return RiffVurl(Cat({m.Head(), m.Track(Fixed(kTdrx, ChainBody(true, 1u << 30, 4))), m.Proi()}));
       }, Text("plug-in chain"), true, [](ProjektInfo* p) { EXPECT_TRUE(GetTrack(p, 0)->si_ChainData.empty()); }},
      {"chain count of 2^64 - 1", [](MalformedFiles& m) {
         return RiffVurl(Cat({m.Head(), m.Track(Fixed(kTdrx, ChainBody(true, ~uint64_t{0}, 4))), m.Proi()}));
       }, Text("plug-in chain"), true, nullptr},
      {"chain of only its end record", [](MalformedFiles& m) {
         return RiffVurl(Cat({m.Head(), m.Track(Fixed(kTdrx, ChainBody(false, 0, 0))), Fixed(kMdrx, ChainBody(false, 0, 0)), m.Proi()}));
       }, kNone, true, [](ProjektInfo* p) {
         EXPECT_TRUE(GetTrack(p, 0)->si_ChainData.empty());
         EXPECT_TRUE(p->pi_ChainData[0].empty());
       }},
      {"view indices out of range are clamped", [](MalformedFiles& m) {
         Blob proi = m.Proi();
         ChunkBuilder w;
         w.PutI32(7);
         w.PutI32(5);
         w.PutI32(9);
         std::memcpy(&proi[8], w.Bytes().data(), 12);
         return RiffVurl(Cat({m.Head(), proi}));
       }, kNone, true, [](ProjektInfo* p) {
         EXPECT_EQ(p->pi_Displays, 3);
         EXPECT_EQ(p->pi_ActiveDisplay, 2);
         EXPECT_EQ(p->pi_DisplayMode, 1);
       }},
      {"unterminated video path and CD texts", [](MalformedFiles& m) {
         Blob proi = m.Proi();
         std::memset(&proi[8 + 200], 'A', 260);
         std::memset(&proi[8 + 540], '7', 148);
         return RiffVurl(Cat({m.Head(), proi}));
       }, kNone, true, [](ProjektInfo* p) {
         EXPECT_EQ(p->pi_AviFileName.size(), 259u);
         EXPECT_EQ(p->pi_CDCatalog, std::string(15, '7'));
         EXPECT_EQ(p->pi_CDTitle.size(), 131u);
       }},
      {"dither mode 9 reads as 0", [](MalformedFiles& m) {
         Blob proi = m.Proi();
         proi[8 + 488] = 9;
         return RiffVurl(Cat({m.Head(), proi}));
       }, kNone, true, [](ProjektInfo* p) { EXPECT_EQ(p->pi_DitherMode, 0); }},
      {"more track lists than tracks", [](MalformedFiles& m) {
         Blob trck = List(kTrck, Fixed(kTrci, Blob(92, 0)));
         return RiffVurl(Cat({m.Head(), List(kTrks, Cat({trck, trck, trck, trck})), m.Proi()}));
       }, kNone, true, nullptr},
  };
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

TEST_F(ProjfileTest, ChainBlobChecks) {
  struct Case {
    const char* name;
    Blob blob;
    bool ok;
    bool empty;
  } cases[] = {
      {"end only", ChainBody(false, 0, 0), true, true},
      {"one plug-in", ChainBody(true, 4, 4), true, false},
      {"state runs past", ChainBody(true, 5, 4), false, false},
      {"no end record", Blob(128, 'x'), false, false},
      {"empty", Blob(), false, false},
      {"short name field", Blob(20, 0), false, false},
  };
  for (const Case& c : cases) {
    bool empty = false;
    EXPECT_EQ(CheckChainBlob(c.blob.data(), c.blob.size(), &empty), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(empty, c.empty) << c.name;
    }
  }
}

TEST_F(ProjfileTest, NamedTracksFollowTheSourceBaseName) {
  ProjektInfo* mono = MakePhysical("GuitarM.HDP", 1, 100, MEM_HD, TempDir());
  ProjektInfo* stereo = MakePhysical("PadM.RAP", 1, 100, MEM_RAM | MEM_STEREO, TempDir());
  ProjektInfo* two = MakePhysical("KeysM.RAP", 2, 100, MEM_RAM, TempDir());
  ProjektInfo* vip = MakeVip(1);
  SampleInfo* t = GetTrack(vip, 0);
  struct Case {
    ProjektInfo* source;
    const char* fileText;
    bool named;
    const char* nameGiven;
  } cases[] = {
      {mono, "/x/guitar.hdp", true, "Guitar"},   // mono single track: "M" dropped
      {mono, "GuitarM", false, "Guitar"},
      {stereo, "padm.wav", true, "PadM"},       // stereo keeps its "M"
      {two, "KEYSM", true, "KeysM"},            // two tracks keep it
  };
  for (const Case& c : cases) {
    PlayListEntry* o = AddObject(vip, 0, c.source, 0, 0, 10, 0);
    t->si_FileText = c.fileText;
    EXPECT_EQ(IsTrackNamedAfterSource(o, t), c.named) << c.fileText;
    NameTrackAfterSource(o, t);
    EXPECT_EQ(t->si_FileText, c.nameGiven);
  }
}

}  // namespace
