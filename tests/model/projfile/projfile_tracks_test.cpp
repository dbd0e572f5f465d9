/*
 * Checks how project files are read and written, chunk by chunk. The first test builds RIFF images
 * in memory, most of them with one field, size or order changed, and states for each whether the
 * load succeeds, which message it gives and what the resulting project holds. The remaining tests
 * call the writing and checking functions directly: the project information chunk, the plug-in
 * chain check, the naming of a track after its source, and the object records of a track. Byte
 * offsets into chunks are written out as numbers here, so a change of the file layout has to be
 * made in these tests as well.
 */
#include "model/projfile/projfile_tracks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "model/project/vipinsert.h"
#include "model/projfile/projfile.h"
#include "res/strings.h"
#include "tests/model/projfile_files.h"
#include "tests/model/projfile_support.h"

namespace {

using namespace projfile;
using namespace projfile_files;

// A row holds its name, a function building the file image, the expected message (kNone for
// silence), whether the load succeeds, and an optional check of the loaded project. Rows that fail
// pass nullptr because there is no project to look at. A message and a successful load can go
// together: damage confined to an object or a plug-in chain costs that part, while a broken chunk
// structure or head ends the load.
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
         // The body is cut to 12 bytes, which keeps the track count of 3 but loses the type 4 and
         // rate 8000 given here. The check therefore expects the defaults 9 and 44100, not the
         // values passed in.
         return RiffVurl(Fixed(kSVIP, SvipBody(50000, 3, 4, 8000), 12));
       }, kNone, true, [](ProjektInfo* p) {
         EXPECT_EQ(p->pi_VIPType, 9);
         EXPECT_EQ(p->pi_Rate, 44100);
         EXPECT_EQ(TrackCount(p), 3);
       }},
      {"PROI of 536 bytes", [](MalformedFiles& m) {
         // The CD texts start at body offset 540, so a body of 536 bytes ends before them and they
         // must come out empty. Proi() returns the chunk with its 8-byte header, hence the "8 +"
         // in front of body offsets here and in later rows.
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
         // An information chunk that comes too early is passed over and its content lost, which is
         // why ProjektSaved stays 0. A LIST that comes too early fails the load instead, as the
         // next row shows.
         return RiffVurl(Cat({m.Proi(), m.Head()}));
       }, kNone, true, [](ProjektInfo* p) { EXPECT_EQ(p->ProjektSaved, 0); }},
      {"LIST before the head", [](MalformedFiles& m) { return RiffVurl(Cat({m.Lists(), m.Head()})); },
       Id(61270), false, nullptr},
      {"unknown chunk between known ones", [](MalformedFiles& m) {
         // The unknown chunk has an odd size of 13, and RIFF pads chunks to even lengths. A reader
         // that skipped 13 bytes and not 14 would lose its place and miss the cursor list that
         // follows.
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
         // Samples of 16 bits take 2 bytes, so a head claiming 4 bytes contradicts itself and is
         // refused.
         return RiffVurl(Fixed(kSRAP, PhysBody(10, 1, 16, 4, 44100, 0)));
       }, Id(61270), false, nullptr},
      {"bits 0", [](MalformedFiles&) { return RiffVurl(Fixed(kSRAP, PhysBody(10, 1, 0, 0, 44100, 0))); }, Id(61270), false, nullptr},
      {"rate 0", [](MalformedFiles&) { return RiffVurl(Fixed(kSRAP, PhysBody(10, 1, 16, 2, 0, 0))); }, Id(61270), false, nullptr},
      {"RAM data chunk short", [](MalformedFiles&) {
         // 100 samples on 2 tracks at 2 bytes each need 100 * 2 * 2 = 400 bytes. With 399 the load
         // fails; the row "RAM data chunk exact" has the same head with 400 and loads.
         return RiffVurl(Cat({Fixed(kSRAP, PhysBody(100, 2, 16, 2, 44100, 0)), Fixed(kData, Blob(399, 0))}));
       }, Id(61225), false, nullptr},
      {"RAM head claiming more samples than the file holds", [](MalformedFiles&) {
         // The head asks for 1,000,000,000 * 999 * 2 bytes, about 2 * 10^12, while the data chunk
         // has 64. The product does not fit in 32 bits, so the size has to be compared in a wider
         // type.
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
         // Bytes 4 to 7 hold the RIFF size with the low byte first. Setting the lower two to F0 FF
         // claims at least 65520 bytes, far more than a head and an information chunk take up.
         b[4] = 0xF0;
         b[5] = 0xFF;
         return b;
       }, Text("is cut short or damaged"), false, nullptr},
      {"sub-chunk beyond its list", [](MalformedFiles& m) {
         // The range claims 88 bytes and has 40. The PROI chunk behind it means the file itself
         // does hold enough bytes, so the size must be checked against the enclosing list and not
         // just against the end of the file.
         return RiffVurl(Cat({m.Head(), List(kRngs, Claim(kRnge, 88, 40)), m.Proi()}));
       }, Id(61225), false, nullptr},
      {"LIST shorter than its type", [](MalformedFiles& m) {
         // A LIST starts with a four-character type, so a body of 2 bytes cannot even name what it
         // lists.
         return RiffVurl(Cat({m.Head(), Fixed(FOURCC_LIST, Blob(2, 0)), m.Proi()}));
       }, Id(61225), false, nullptr},
      {"rnge of 72 bytes", [](MalformedFiles& m) {
         // The name field takes body bytes 40 to 71, so a cut at 72 keeps the whole name and drops
         // what follows. The dropped fields get defaults, and for ple_OrgTrack that is -1, not 0,
         // since 0 is a valid track index.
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
         // The ISRC starts at body byte 42, right behind the name, so this cut leaves it out
         // completely and it must read as empty.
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
         // These 52 bytes cover two neighbouring fields, the name with 30 bytes and the ISRC with
         // 22. Neither has a terminator left, so the reader must stop at 29 and 21 characters by
         // itself and not run from one field into the next. RngeBody and CrsrBody return bodies
         // without a chunk header, so no 8 is added to the offsets.
         std::memset(&c[12], 'C', 52);
         return RiffVurl(Cat({m.Head(), List(kRngs, Fixed(kRnge, r)), List(kCrss, Fixed(kCrsr, c)), m.Proi()}));
       }, kNone, true, [](ProjektInfo* p) {
         EXPECT_EQ(std::string(FirstEntry<PlayListEntry>(&p->pi_Ranges.list)->ple_Name), std::string(29, 'R'));
         auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list);
         EXPECT_EQ(std::string(c->ple_Name), std::string(29, 'C'));
         EXPECT_EQ(std::string(c->ple_ISRC), std::string(21, 'C'));
       }},
      {"cntr with curve 8", [](MalformedFiles& m) {
         // One curve index is too high and the other negative. Both records are dropped without a
         // message, so no automation slot may end up with parameter 5.
         return RiffVurl(Cat({m.Head(), m.Track(Cat({Fixed(kCntr, CntrBody(8, 5, 3)), Fixed(kCntr, CntrBody(-1, 5, 3))})), m.Proi()}));
       }, kNone, true, [](ProjektInfo* p) {
         for (auto& slot : GetTrack(p, 0)->si_Automation) EXPECT_NE(slot.as_ParamId, 5);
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
         // The first object has its source range reversed (50 to 10), the second its place on the
         // track (200 to 100). Both are dropped, and the message gives their number.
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
         // A fade that does not fit is set to 0 and not shortened to the object's length, and a
         // negative one is treated the same way. The object itself stays and no message appears.
         o.fadeIn = 500;
         o.fadeOut = -3;
         return RiffVurl(Cat({m.Head(), m.Phys(), m.Track(Objs(o)), m.Proi()}));
       }, kNone, true, [](ProjektInfo* p) {
         auto* o = FirstEntry<PlayListEntry>(&GetTrack(p, 0)->si_Objects.list);
         ASSERT_NE(o, nullptr);
         EXPECT_EQ(o->ple_FadeIn, 0);
         EXPECT_EQ(o->ple_FadeOut, 0);
       }},
      {"fades near the largest length", [](MalformedFiles& m) {
         Obj exact;
         exact.fadeIn = exact.fadeOut = 100;
         Obj o;
         o.pos = 400;
         o.endPos = 500;
         // Adding a position such as 400 to a fade this large would overflow a signed 64-bit
         // value, so the comparison has to be made without such a sum. The object before it marks
         // the limit: a fade of 100 in an object 100 long is kept.
         o.fadeIn = INT64_MAX - 5;
         o.fadeOut = INT64_MAX;
         return RiffVurl(Cat({m.Head(), m.Phys(), m.Track(Cat({Objs(exact), Objs(o)})), m.Proi()}));
       }, kNone, true, [](ProjektInfo* p) {
         auto* exact = FirstEntry<PlayListEntry>(&GetTrack(p, 0)->si_Objects.list);
         ASSERT_NE(exact, nullptr);
         EXPECT_EQ(exact->ple_FadeIn, 100);  // as long as the object: kept
         EXPECT_EQ(exact->ple_FadeOut, 100);
         ASSERT_NE(NextEntry(exact), nullptr);
         EXPECT_EQ(NextEntry(exact)->ple_FadeIn, 0);
         EXPECT_EQ(NextEntry(exact)->ple_FadeOut, 0);
       }},
      {"a CD marker after the information chunk is numbered", [](MalformedFiles& m) {
         // The lists come after the information chunk here, the reverse of the well-formed row.
         // The marker must still receive its number 1, so numbering cannot depend on the cursors
         // having been read before PROI.
         return RiffVurl(Cat({m.Head(), m.Proi(), m.Lists()}));
       }, kNone, true, [](ProjektInfo* p) {
         auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list);
         ASSERT_NE(c, nullptr);
         EXPECT_EQ(c->ple_LevelHigh, 1);
       }},
      {"loop object beyond its source asks nothing", [](MalformedFiles& m) {
         // A looped object may run past the end of its source, so it is kept without a question.
         // The next two rows have the same bounds without PLE_LOOP and do ask.
         Obj o;
         o.end = 5000;
         o.endPos = 5000;
         o.flags = PLE_LOOP;
         return RiffVurl(Cat({m.Head(), m.Phys(), m.Track(Objs(o)), m.Proi()}));
       }, kNone, true, [](ProjektInfo* p) { EXPECT_EQ(GetTrack(p, 0)->si_Objects.count, 1); }},
      {"object beyond its source: Continue skips it", [this](MalformedFiles& m) {
         // The reply has to be set before the load starts asking, and the builder runs before the
         // load. Button1 drops just the object in question, so one of the two remains; Button2 in
         // the next row gives up the whole load.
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
      {"group numbers beyond the set get free ones, a group staying together", [](MalformedFiles& m) {
         // The numbers 65000, 65535 and 60000 lie beyond the set and must be replaced, while 59999
         // lies inside it and stays. Objects a and b share 65000 and must share the replacement
         // too, and c names the same group as its previous one, so ple_Group and ple_PrevGroup
         // have to go through one common mapping.
         Obj a, b, c, d;
         a.group = b.group = 65000;
         b.pos = 200, c.pos = 400, d.pos = 600;
         b.endPos = 300, c.endPos = 500, d.endPos = 700;
         c.group = 59999;
         c.prevGroup = 65000;
         d.group = 65535;
         d.prevGroup = 60000;
         return RiffVurl(Cat({m.Head(), m.Phys(),
                              m.Track(Cat({Objs(a), Objs(b), Objs(c), Objs(d)})), m.Proi()}));
       }, kNone, true, [](ProjektInfo* p) {
         ASSERT_EQ(GetTrack(p, 0)->si_Objects.count, 4);
         auto* a = FirstEntry<PlayListEntry>(&GetTrack(p, 0)->si_Objects.list);
         auto* b = NextEntry(a);
         auto* c = NextEntry(b);
         auto* d = NextEntry(c);
         for (PlayListEntry* o : {a, b, c, d}) {
           EXPECT_LT(o->ple_Group, kGroupNumberLimit);
           EXPECT_LT(o->ple_PrevGroup, kGroupNumberLimit);
         }
         EXPECT_NE(a->ple_Group, 0);
         EXPECT_EQ(b->ple_Group, a->ple_Group);
         EXPECT_EQ(c->ple_PrevGroup, a->ple_Group);
         EXPECT_EQ(c->ple_Group, 59999) << "a number inside the set is kept";
         EXPECT_NE(d->ple_Group, 0);
         EXPECT_NE(d->ple_PrevGroup, 0);
         // Four different groups went in: 65000, 59999, 65535 and 60000. Four must come out, so a
         // replacement may coincide neither with another one nor with a number the file already
         // uses.
         const std::set<int> distinct{a->ple_Group, c->ple_Group, d->ple_Group, d->ple_PrevGroup};
         EXPECT_EQ(distinct.size(), 4u);
       }},
      {"two file chunks naming one source keep both indices", [](MalformedFiles& m) {
         Obj first, second;
         second.index = 1;
         second.pos = 500;
         second.endPos = 600;
         const Blob file = m.File();
         // The same file chunk appears twice, and the objects refer to index 0 and index 1. If the
         // second entry were merged away, index 1 would point nowhere and its object would be
         // dropped, as in the next row.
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
         // The record claims 2^30 bytes of state with 4 present. The chain is dropped with a
         // message and the project still loads.
         return RiffVurl(Cat({m.Head(), m.Track(Fixed(kTdrx, ChainBody(true, 1u << 30, 4))), m.Proi()}));
       }, Text("plug-in chain"), true, [](ProjektInfo* p) { EXPECT_TRUE(GetTrack(p, 0)->si_ChainData.empty()); }},
      {"chain count of 2^64 - 1", [](MalformedFiles& m) {
         // Adding this count to an offset n wraps round to n - 1, so a check of the form "offset +
         // count <= size" would let it through. The count has to be compared with the bytes that
         // remain.
         return RiffVurl(Cat({m.Head(), m.Track(Fixed(kTdrx, ChainBody(true, ~uint64_t{0}, 4))), m.Proi()}));
       }, Text("plug-in chain"), true, nullptr},
      {"chain of only its end record", [](MalformedFiles& m) {
         // An end record alone is a valid chain without plug-ins. It is stored as no data at all,
         // for the track and for the project alike, and gives no message.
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
         // The three view fields are the first 12 bytes of the body. They are brought back to
         // their upper limits, 7 to 3, 5 to 2 and 9 to 1, which keeps the active display index
         // below the number of displays.
         std::memcpy(&proi[8], w.Bytes().data(), 12);
         return RiffVurl(Cat({m.Head(), proi}));
       }, kNone, true, [](ProjektInfo* p) {
         EXPECT_EQ(p->pi_Displays, 3);
         EXPECT_EQ(p->pi_ActiveDisplay, 2);
         EXPECT_EQ(p->pi_DisplayMode, 1);
       }},
      {"unterminated video path and CD texts", [](MalformedFiles& m) {
         Blob proi = m.Proi();
         // The path field is 260 bytes long and yields 259 characters. The 148 bytes from offset
         // 540 are the catalog field of 16 and the title field of 132, read as 15 and 131
         // characters.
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
      {"the master's width from its stored word", [](MalformedFiles& m) {
         Blob proi = m.Proi();
         // The stored word is the width plus 1, so 141 means 140.
         proi[8 + 496] = 141;
         return RiffVurl(Cat({m.Head(), proi}));
       }, kNone, true, [](ProjektInfo* p) { EXPECT_EQ(p->pi_MixMaster.mm_Width, 140); }},
      {"no stored width (older files) reads as 100", [](MalformedFiles& m) {
         Blob proi = m.Proi();
         std::memset(&proi[8 + 496], 0, 4);
         return RiffVurl(Cat({m.Head(), proi}));
       }, kNone, true, [](ProjektInfo* p) { EXPECT_EQ(p->pi_MixMaster.mm_Width, 100); }},
      {"a width word past 201 reads as 100", [](MalformedFiles& m) {
         Blob proi = m.Proi();
         // The largest valid word is 201, for a width of 200. A word of 202 is not cut back to 200
         // but counts as no width at all, which reads as 100.
         proi[8 + 496] = 202;
         return RiffVurl(Cat({m.Head(), proi}));
       }, kNone, true, [](ProjektInfo* p) { EXPECT_EQ(p->pi_MixMaster.mm_Width, 100); }},
      {"odd chunks between the track lists", [](MalformedFiles& m) {
         // The odd chunks must be skipped with their pad byte and must not count as tracks. If
         // they did, the second track list would land on a later track than index 1.
         const Blob odd = Fixed(mmioFOURCC('J', 'U', 'N', 'K'), Blob(3, 1));
         Obj later;
         later.pos = 300;
         later.endPos = 400;
         return RiffVurl(Cat({m.Head(), m.Phys(),
                              List(kTrks, Cat({odd, List(kTrck, Objs(Obj{})), odd, List(kTrck, Objs(later))})),
                              m.Proi()}));
       }, kNone, true, [](ProjektInfo* p) {
         EXPECT_EQ(GetTrack(p, 0)->si_Objects.count, 1);
         ASSERT_EQ(GetTrack(p, 1)->si_Objects.count, 1);
         EXPECT_EQ(FirstEntry<PlayListEntry>(&GetTrack(p, 1)->si_Objects.list)->ple_Position, 300);
       }},
      {"a track's list beyond the track list", [](MalformedFiles& m) {
         // The first track list is intact, yet the load fails as a whole: damage to the list
         // structure is not skipped the way a bad object is.
         return RiffVurl(Cat({m.Head(), m.Phys(),
                              List(kTrks, Cat({List(kTrck, Objs(Obj{})), Claim(FOURCC_LIST, 500, 40)})), m.Proi()}));
       }, Id(61225), false, nullptr},
      {"a LIST in the track list shorter than its type", [](MalformedFiles& m) {
         return RiffVurl(Cat({m.Head(), List(kTrks, Fixed(FOURCC_LIST, Blob(2, 0))), m.Proi()}));
       }, Id(61225), false, nullptr},
      {"more track lists than tracks", [](MalformedFiles& m) {
         // Four track lists are more than the head announces. The surplus must be passed over
         // without a message and without going beyond the project's tracks.
         Blob trck = List(kTrck, Fixed(kTrci, Blob(92, 0)));
         return RiffVurl(Cat({m.Head(), List(kTrks, Cat({trck, trck, trck, trck})), m.Proi()}));
       }, kNone, true, nullptr},
  };
  LoadEachRow(rows);
}

// The width is kept in a word older readers skip: width + 1, 0 for none.
TEST_F(ProjfileTest, TheMastersWidthIsWrittenWhereOlderReadersSkip) {
  // Width 0 is stored as 1, which keeps it apart from 0 for "none". 200 is the largest width that
  // can be stored; 250 is written as 0 and would therefore be read back as 100.
  for (int32_t width : {0, 140, 200, 250}) {
    ProjektInfo* vip = CreateNewVIP(3);
    vip->pi_MixMaster.mm_Width = width;
    ChunkBuilder b;
    WriteProjektInfoChunk(vip, b, 0);
    DeleteProjekt(vip);
    int32_t word = 0;
    // The information chunk is the first thing in the builder, so its 8-byte header and the body
    // offset 496 lead straight to the word. The builder holds its own bytes, which is why the
    // project can be deleted before this.
    std::memcpy(&word, b.Bytes().data() + 8 + 496, 4);
    EXPECT_EQ(word, width <= 200 ? width + 1 : 0) << width;
  }
}

// ChainBody takes the size the record claims and then the size really present, so 4 and 4 passes
// while 5 and 4 runs one byte past the end. A chain needs its end record: a blob of no bytes
// fails, whereas one with just the end record passes and is reported as empty.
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
    // The empty flag is compared for accepted blobs alone; for a refused one its value is left
    // open.
    if (c.ok) {
      EXPECT_EQ(empty, c.empty) << c.name;
    }
  }
}

// The comparison ignores folder, extension and case, so "/x/guitar.hdp" matches the source
// GuitarM.HDP. A trailing "M" is dropped for a mono source with a single track, which is why the
// text "GuitarM" does not count as named after it. Naming the track then replaces the text in
// either case, also correcting its spelling, as from "KEYSM" to "KeysM".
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

// Objects of one track playing from alternating sources and source tracks:
// each record names its own source track, and only the objects of the source
// the track is named after carry the naming flag.
TEST_F(ProjfileTest, ObjectRecordsNameTheirOwnSourceTrack) {
  ProjektInfo* drums = MakePhysical("DRUMS.RAP", 2, 100, MEM_RAM, TempDir());
  ProjektInfo* bass = MakePhysical("BASS.RAP", 1, 100, MEM_RAM, TempDir());
  ProjektInfo* vip = MakeVip(1);
  SampleInfo* t = GetTrack(vip, 0);
  t->si_FileText = "bass";
  struct Case {
    ProjektInfo* source;
    int sourceTrack;
    bool named;
  } cases[] = {{drums, 1, false}, {bass, 0, true}, {drums, 0, false}, {drums, 1, false}, {bass, 0, true}};
  int32_t position = 0;
  for (const Case& c : cases) {
    // Objects are 10 long and start 20 apart, so they never overlap. Their order on the track is
    // the order of the cases, which the search through the written bytes relies on.
    AddObject(vip, 0, c.source, c.sourceTrack, 0, 10, position);
    position += 20;
  }
  ChunkBuilder b;
  ASSERT_EQ(WriteTrackChunks(vip, t, b), 1);
  const std::vector<uint8_t> bytes = b.Bytes();
  const uint8_t objc[4] = {'o', 'b', 'j', 'c'};
  auto at = bytes.begin();
  for (const Case& c : cases) {
    at = std::search(at, bytes.end(), objc, objc + 4);
    ASSERT_NE(at, bytes.end());
    // The tag is followed by a 4-byte size, so the record body starts 8 bytes after the match.
    // Within it the source track is at offset 4 and the flags are at 48, where 0x1000 marks an
    // object whose source gave the track its name.
    const RecordReader r(&*at + 8, static_cast<size_t>(bytes.end() - at) - 8, kObjcSize);
    EXPECT_EQ(r.I32(4), c.sourceTrack);
    EXPECT_EQ((r.U32(48) & 0x1000) != 0, c.named) << c.source->pi_Name;
    // Stepping past the tag keeps the next search from finding the same record again.
    at += 4;
  }
}

}  // namespace
