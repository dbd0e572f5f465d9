// Files of earlier generations, written here from their byte layouts (no
// code shared with the readers), opened through the program's own roads.
#include "model/projfile/oldformats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "model/base/samplebase.h"
#include "model/project/vipinsert.h"
#include "model/projfile/openprojekt.h"
#include "model/store/vpointer.h"
#include "tests/model/projfile_support.h"
#include "tests/support/old_files.h"

namespace {

namespace fs = std::filesystem;

// One object as both writers below take it: PutOldObject lays it out for a VIP file, OldPlayList
// for a play list, which has no place for source. With the defaults it plays samples 0 to 400 at
// position 1000, so it is 400 long, and the tests choose their fade lengths against that.
struct OldObject {
  std::string name = "Obj";
  int source = 0, sourceTrack = 0;
  int32_t start = 0, end = 400, position = 1000;
  int32_t fadeIn = 0, fadeOut = 0;
  uint32_t flags = 0;
  // Both are written as 16-bit words, so a test can go up to 65535.
  int group = 0, prevGroup = 0;
};

// The fields add up to 106 bytes with the name in its 30, the smallest record the reader accepts.
// PadTo then fills up to recordSize, so a size of 107 or 4096 gives a record with a tail that the
// reader has to step over.
void PutOldObject(OldBytes& o, const OldObject& x, int recordSize) {
  const size_t at = o.Size();
  // The end position is derived from the other three: with the defaults 1000 + (400 - 0) gives
  // 1400. The last two bytes, -50 and 100, are the fade curves that
  // OlderVipsByVersionAndRecordSize looks for.
  o.Text(x.name, 30).I16(x.source).I16(x.sourceTrack).I32(x.start).I32(x.end).I32(x.position)
      .I32(x.position + (x.end - x.start)).Zeros(2).I32(0).I32(static_cast<int32_t>(x.flags))
      .I32(0x800080).I32(0xC0C0C0).I16(x.group).I16(x.prevGroup).I32(x.fadeIn).I32(x.fadeOut).I32(32767).Zeros(4)
      .I32(0).I32(0).Zeros(4).I32(0).I8(-50).I8(100);
  o.PadTo(at, static_cast<size_t>(recordSize));
}

// The version picks one of three track record layouts: up to 50, 51 to 54, and from 55 on. The two
// sizes go into the header and also pad the records, so a test can announce a size that is too
// small to be accepted.
struct OldVipSpec {
  int version = 55;
  int objectSize = 106;
  int pointSize = 12;
  int tracks = 2;
  int32_t rate = 48000;
  std::vector<OldObject> objects;  // all on track 0
};

// Writes the header, then for each track its record, its objects, its two points and, above
// version 50, its pan point, and the trailer last. No part is marked by a length of its own, so a
// reader that misjudges one record takes everything behind it from the wrong place.
OldBytes OldVip(const OldVipSpec& v, const std::string& sourceDir, const Trailer& t) {
  OldBytes o;
  o.Tag("VURL").Tag("VIP3").I32(0);
  o.I32(0).I32(v.version).I32(v.pointSize).I32(v.objectSize).I32(1).I32(v.tracks).I32(300000).I32(1)
      .I32(v.rate);
  // The source is named once for the whole file; the objects refer to it by number, which is 0 in
  // these tests.
  o.Text(sourceDir, 130).Text("SRC.RAP", 128).I16(1);
  for (int track = 0; track < v.tracks; track++) {
    const int32_t objects = track == 0 ? static_cast<int32_t>(v.objects.size()) : 0;
    o.I32(objects).I32(2).I32(20000 + track).I32(0x3000).Text("Track " + std::to_string(track), 30);
    // The four bytes are the gap of two and the first half of the pan word, so a file of version
    // 50 brings no usable pan and the test expects 0.
    if (v.version <= 50) {
      o.Zeros(4);  // the record ends inside the pan word
    } else if (v.version <= 54) {
      o.I32(-4000).I32(1);  // pan word and pan points, without the gap before them
    } else {
      o.Zeros(2).I32(-4000).I32(1).I32(3).I32(5);  // pan, pan points, input and output device
      o.I32(0x40).F32(0.5f).F32(80.0f).F32(0.25f).I32(0).F32(0.1f).F32(0.2f).F32(-20.f).F32(-14.f);
      // Three bands of three values each. The test looks at the first band, level 6 and frequency
      // 200.
      o.F32(6.0f).F32(200.0f).F32(2.0f).F32(0).F32(1000.f).F32(1).F32(0).F32(10000.f).F32(1);
      o.F32(10).F32(100).F32(-20).F32(2).F32(-90).I32(0).I32(-20).I32(3);  // dynamics settings
      // The eight words just written take 32 of the 104 bytes of this block; the rest has to be
      // filled or the echo delay of 333 would be read from the wrong place.
      o.Zeros(104 - 32);
      o.I32(333).Zeros(24);  // echo delay
      o.Zeros(6 * 56);
    }
    if (track == 0)
      for (const OldObject& x : v.objects) PutOldObject(o, x, v.objectSize);
    // As many points as the second count of the track record says, at 100 and 200. The count and
    // this loop have to be changed together.
    for (int i = 0; i < 2; i++) {
      const size_t p = o.Size();
      o.I32(100 * (i + 1)).I32(5000).I32(0);
      o.PadTo(p, static_cast<size_t>(v.pointSize));
    }
    // The count of pan points, 1, stands only in records above version 50. Without that count the
    // point must be left out too, or its bytes would be taken for the start of the next track.
    if (v.version > 50) {
      const size_t p = o.Size();
      o.I32(77).I32(-3000).I32(0);
      o.PadTo(p, static_cast<size_t>(v.pointSize));
    }
  }
  PutTrailer(o, t);
  return o;
}

// Unlike a VIP, a play list has no table of sources and no record sizes in its header: each object
// record names its source folder and file itself and has a fixed length. It holds no fade curves
// either.
OldBytes OldPlayList(int tracks, const std::string& sourceDir, const std::vector<OldObject>& objects,
                     const Trailer& t) {
  OldBytes o;
  o.Tag("VURL").Tag("PLAY").I32(tracks).I32(300000);
  for (int track = 0; track < tracks; track++) {
    o.I32(track == 0 ? static_cast<int32_t>(objects.size()) : 0);
    // A track without objects consists of its zero count alone.
    if (track != 0) continue;
    for (const OldObject& x : objects) {
      const size_t at = o.Size();
      // The numbers take 54 bytes and the three texts 30, 130 and 130, which makes 344, the record
      // length given to PadTo.
      o.I32(x.start).I32(x.end).I32(x.position).I32(x.position + (x.end - x.start)).I32(0).I32(0)
          .I32(static_cast<int32_t>(x.flags)).I32(0x800080).I16(x.group).I16(x.prevGroup).I32(0xC0C0C0).I32(x.fadeIn)
          .I32(x.fadeOut).I32(32767).I16(x.sourceTrack).Text(x.name, 30).Text(sourceDir, 130)
          .Text("SRC.RAP", 130);
      o.PadTo(at, 344);
    }
  }
  // The rate stands behind the tracks here, whereas OldVip puts it in the header.
  o.I32(t.rate);
  PutTrailer(o, t);
  return o;
}

// Reads the first n samples through the program's own sample pointer, so the tests compare RAM and
// HD tracks in the same way. The pointer is freed before returning, so none is still held when a
// test closes the project.
std::vector<int16_t> TrackSamples(SampleInfo* t, int32_t n) {
  std::vector<int16_t> v(static_cast<size_t>(n));
  VPointer* vp = CreateSamplePointer(t, 0, VP_READ, "TEST", __LINE__, 0);
  ReadSamples(vp, v.data(), n);
  FreeSamplePointer(vp, "TEST", __LINE__);
  return v;
}

// Counts physical and virtual projects together. The tests of refused files compare it with the
// count taken before the attempt, so a half-loaded project of either kind shows up.
int OpenCount() { return TheSampleBase->sb_Projekts.count + TheSampleBase->sb_PLProjekts.count; }

class OldFormatsTest : public ProjfileTest {
 protected:
  // The name is appended directly, so TempDir has to end with its separator. An existing file of
  // that name is what several tests mean to replace.
  std::string Write(const std::string& name, const OldBytes& o) {
    const std::string path = TempDir() + name;
    WriteBytes(path, o.Data());
    return path;
  }
  // The source the older VIPs play from: two tracks of 1000 samples.
  ProjektInfo* Source() {
    // The old files name SRC.RAP as their source, so this has to be open before the VIP is. The
    // tests expect the loaded objects to point at this very project and its tracks.
    ProjektInfo* s = MakeSource("SRC.RAP", 2, 1000, MEM_RAM);
    return s;
  }
  // Holds for a file written with an unchanged Trailer; a test that alters one of these values has
  // to check for itself. The trailer comes last in the file, so correct values here also show that
  // the parts before it were read at their right lengths. A failed ASSERT leaves only this helper,
  // and the calling test goes on.
  void ExpectTrailer(ProjektInfo* p) {
    // The count is checked fatally because the first entry is dereferenced straight after it.
    ASSERT_EQ(p->pi_Ranges.count, 1);
    PlayListEntry* r = FirstEntry<PlayListEntry>(&p->pi_Ranges.list);
    EXPECT_STREQ(r->ple_Name, "Verse");
    EXPECT_EQ(r->ple_StartSample, 100);
    EXPECT_EQ(r->ple_EndSample, 900);
    ASSERT_EQ(p->pi_Cursors.count, 2);
    PlayListEntry* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list);
    EXPECT_STREQ(c->ple_Name, "Start");
    EXPECT_STREQ(NextEntry(c)->ple_Name, "Hit");
    EXPECT_EQ(NextEntry(c)->ple_Flags, 0x7u);
    EXPECT_EQ(p->pi_Tempo, 120.0) << "a tempo of 0 reads as 120";
    EXPECT_EQ(p->pi_BarNumerator, 3);
    EXPECT_EQ(p->pi_SamplesPerBeat, 12345);
    EXPECT_EQ(p->pi_Rate, 48000);
    EXPECT_EQ(GetTrack(p, 0)->si_Sections[1].vs_EndSample, 501);
  }
};

TEST_F(OldFormatsTest, AnOlderRamFileLoadsBothChannelsItsTrailerAndItsOverview) {
  // The channels start at different values, 0 and 1000, so swapped channels or a wrong offset
  // between them cannot pass.
  const std::string path = Write("OLD.RAP", OldSampleFile("TEVR", 2, 2000, Trailer{}, true));
  ProjektInfo* p = OpenPhysProjektFile(path, 1, OPEN_RAM, 1);
  ASSERT_NE(p, nullptr) << ::testing::PrintToString(ui->Ids());
  ASSERT_EQ(TrackCount(p), 2);
  EXPECT_EQ(p->pi_Size, 2000);
  EXPECT_EQ(TrackSamples(GetTrack(p, 0), 2000), Ramp(2000, 0));
  EXPECT_EQ(TrackSamples(GetTrack(p, 1), 2000), Ramp(2000, 1000));
  ExpectTrailer(p);
  // Converting an old file while loading must not count as an edit.
  EXPECT_EQ(p->pi_Changes, 0);
  EXPECT_TRUE(ui->Ids().empty()) << ::testing::PrintToString(ui->Ids());
}

TEST_F(OldFormatsTest, AnOlderHDFileAsksAndIsOpenedRenamedReadOnlyOrNotAtAll) {
  struct Case {
    const char* name;
    UiAnswer answer;
    bool opens, readOnly, renamed;
  };
  const Case cases[] = {
      {"Open renames the old file to its O name", UiAnswer::Button1, true, false, true},
      {"Open read only", UiAnswer::Button3, true, true, false},
      {"Cancel", UiAnswer::Button2, false, false, false},
      {"Escape", UiAnswer::Escape, false, false, false},
  };
  for (const Case& c : cases) {
    // The project is made and saved only to get real channel files on disk. Its project file is
    // then overwritten with the older one, which has to find those channel files again.
    SCOPED_TRACE(c.name);
    // The channel file of an HD project named like the older file.
    ProjektInfo* made = MakePhysical("OLD.HDP", 1, 3000, MEM_HD, TempDir());
    ASSERT_NE(made, nullptr);
    {
      std::vector<int16_t> data = Ramp(3000, 7);
      VPointer* vp = CreateSamplePointer(GetTrack(made, 0), 0, VP_WRITE, "TEST", __LINE__, 0);
      WriteSamples(vp, data.data(), 3000);
      FreeSamplePointer(vp, "TEST", __LINE__);
    }
    ASSERT_EQ(SaveProjekt(made), 1);
    CloseAll();
    const std::string path = Write("OLD.HDP", OldSampleFile("TEVH", 1, 3000, Trailer{}, false));
    // Kept for the three cases without a rename, where the file must come out byte for byte the
    // same.
    const std::vector<uint8_t> before = Bytes(path);
    // The answer has to be queued before the open, which asks its question while it runs.
    ui->Answer(c.answer);
    ProjektInfo* p = OpenPhysProjektFile(path, 1, OPEN_HD, 1);
    EXPECT_EQ(p != nullptr, c.opens);
    EXPECT_EQ(fs::exists(TempDir() + "OLD.HDO"), c.renamed);
    EXPECT_EQ(fs::exists(path), !c.renamed);
    if (!c.renamed) { EXPECT_EQ(Bytes(path), before) << "the file stays as it was"; }
    if (p) {
      EXPECT_EQ(TrackSamples(GetTrack(p, 0), 3000), Ramp(3000, 7));
      ExpectTrailer(p);
      // Read only has to be set on the project and on its track; after the rename neither may have
      // it.
      EXPECT_EQ((p->pi_Flags & PIF_READONLY) != 0, c.readOnly);
      EXPECT_EQ((GetTrack(p, 0)->si_TrackFlags & TRK_READONLY) != 0, c.readOnly);
    }
    if (c.renamed) {
      // Saved in the new format under the old name, it opens with its data.
      ASSERT_EQ(SaveProjekt(p), 1);
      // This closes p as well, so the checks from here on use only the project opened again.
      CloseAll();
      ProjektInfo* again = Load(path);
      ASSERT_NE(again, nullptr);
      EXPECT_EQ(TrackSamples(GetTrack(again, 0), 3000), Ramp(3000, 7));
      ExpectTrailer(again);
      // The renaming case runs first. If its file stayed, the next cases would find OLD.HDO and
      // fail their check that nothing was renamed.
      fs::remove(TempDir() + "OLD.HDO");
    }
    CloseAll();
    EXPECT_EQ(OpenCount(), 0);
  }
}

// Channel files that hold less than their project file names: the project
// takes the lengths the files hold (the longest; a shorter channel is filled
// with silence), so that nothing at its end can grow the files to the named
// length, and a save names what the files hold.
TEST_F(OldFormatsTest, AProjectWhoseChannelFilesHoldLessTakesTheLengthsTheyHold) {
  struct Case {
    const char* name;
    bool older;                 // an older HD file, else a project file of today
    int32_t named;              // the length the project file names
    std::vector<int32_t> held;  // what each channel file holds
  };
  const Case cases[] = {
      {"older file naming the largest length", true, std::numeric_limits<int32_t>::max(), {3000}},
      {"older file, channels of two lengths", true, 10000, {3000, 2000}},
      {"project file naming more", false, 3000, {2500, 2500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int channels = static_cast<int>(c.held.size());
    const int32_t longest = *std::max_element(c.held.begin(), c.held.end());
    // For an older file the channels are made at the longest held length, since the named one can
    // be 2147483647 samples. For a project file of today they are made at the named length and cut
    // afterwards.
    ProjektInfo* made = MakePhysical("SHORT.HDP", channels, c.older ? longest : c.named, MEM_HD, TempDir());
    ASSERT_NE(made, nullptr);
    std::vector<std::string> files;
    for (int n = 0; n < channels; n++) {
      SampleInfo* t = GetTrack(made, n);
      const std::vector<int16_t> data = Ramp(t->si_Length, 1000 * n + 1);
      VPointer* vp = CreateSamplePointer(t, 0, VP_WRITE, "TEST", __LINE__, 0);
      WriteSamples(vp, data.data(), t->si_Length);
      FreeSamplePointer(vp, "TEST", __LINE__);
      // The paths are kept because the tracks they come from are gone after CloseAll.
      files.push_back(t->si_Extension->se_Path);
    }
    ASSERT_EQ(SaveProjekt(made), 1);
    CloseAll();
    // Two bytes for each 16-bit sample: a held length of 2000 leaves a file of 4000 bytes. This
    // has to wait until the project is closed and its data written.
    for (int n = 0; n < channels; n++) fs::resize_file(files[n], static_cast<uintmax_t>(c.held[n]) * 2);
    const std::string path = TempDir() + "SHORT.HDP";
    if (c.older) Write("SHORT.HDP", OldSampleFile("TEVH", channels, c.named, Trailer{}, false));
    // One answer for each channel file that is too short, plus one for the renaming question of an
    // older file. The case of 3000 and 2000 samples thus queues three. All are the first button,
    // so the order of the messages does not matter.
    for (int32_t h : c.held)
      if (h < c.named) ui->Answer(UiAnswer::Button1);  // the message on each short file
    if (c.older) ui->Answer(UiAnswer::Button1);        // open, renaming the older file
    ProjektInfo* p = c.older ? OpenPhysProjektFile(path, 1, OPEN_HD, 1) : Load(path);
    // Gathered before the check so that a failed open prints what the program said.
    std::string said;
    for (const auto& shown : ui->shown) said += shown.text + "\n";
    ASSERT_NE(p, nullptr) << said;
    EXPECT_EQ(p->pi_Size, longest);
    for (int n = 0; n < channels; n++) {
      SCOPED_TRACE(n);
      SampleInfo* t = GetTrack(p, n);
      ASSERT_EQ(t->si_Length, longest);
      // What survives the cut is the start of the longer ramp, so a ramp of the held length is
      // expected, then zeros up to the longest. For 3000 and 2000 the second channel ends in 1000
      // zeros.
      std::vector<int16_t> want = Ramp(c.held[n], 1000 * n + 1);
      want.resize(static_cast<size_t>(longest), 0);
      EXPECT_EQ(TrackSamples(t, longest), want);
    }
    // The project file written now names what the files hold.
    ASSERT_EQ(SaveProjekt(p), 1);
    // After the save each file has the longest length. In the case of 3000 and 2000 samples both
    // are 6000 bytes, and the named 10000 must not have stretched them.
    for (const std::string& f : files) EXPECT_EQ(fs::file_size(f), static_cast<uintmax_t>(longest) * 2);
    CloseAll();
    // Only the messages of the second open count below, which must have none because the saved
    // length now matches the files.
    ui->shown.clear();
    ProjektInfo* again = Load(path);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pi_Size, longest);
    EXPECT_TRUE(ui->shown.empty()) << "nothing more to say";
    CloseAll();
    // Channel files and the renamed older file would otherwise be met by the next case, which uses
    // the same names.
    for (const auto& e : fs::directory_iterator(TempDir())) fs::remove_all(e.path());
  }
}

TEST_F(OldFormatsTest, AnOlderHDFileThatCannotBeWrittenOpensReadOnlyWithoutAsking) {
  ProjektInfo* made = MakePhysical("RO.HDP", 1, 500, MEM_HD, TempDir());
  ASSERT_EQ(SaveProjekt(made), 1);
  CloseAll();
  const std::string path = Write("RO.HDP", OldSampleFile("TEVH", 1, 500, Trailer{}, false));
  FileInstrumentation full;
  // Writing fails from the first byte on, but only for a path with this ending, so other files
  // behave as usual.
  full.failWritesAfterBytes = 0;
  full.failPathSuffix = "RO.HDP";
  SetFileInstrumentation(&full);
  ProjektInfo* p = OpenPhysProjektFile(path, 1, OPEN_HD, 1);
  // Taken back before the ASSERT, which may leave the test: the instrumentation is a local object
  // and must not stay installed beyond its life.
  SetFileInstrumentation(nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->pi_Flags & PIF_READONLY);
  // 601 is the question that must not appear; other messages do not fail the test.
  for (int id : ui->Ids()) EXPECT_NE(id, 601);
}

TEST_F(OldFormatsTest, PlayListsGiveTheVipTypeOfTheirTrackCount) {
  ProjektInfo* src = Source();
  ASSERT_NE(src, nullptr);
  OldObject longFade;
  longFade.fadeIn = 5000;  // longer than the object: none
  longFade.fadeOut = 100;
  OldObject behind;
  behind.name = "Behind";
  // The source has 1000 samples, so 900 to 1900 runs 900 past its end. The loader drops the whole
  // object and does not shorten it.
  behind.start = 900;
  behind.end = 1900;
  behind.position = 5000;
  OldObject secondTrack;
  secondTrack.name = "Right";
  secondTrack.sourceTrack = 1;
  secondTrack.position = 9000;
  const std::string path =
      Write("OLD.PLY", OldPlayList(4, TempDir(), {longFade, behind, secondTrack}, Trailer{}));
  ProjektInfo* vip = OpenVIPFile(path, 1);
  ASSERT_NE(vip, nullptr) << ::testing::PrintToString(ui->Ids());
  // Four tracks give type 2. A count without a type, such as the three tracks further down, is
  // refused with 61270.
  EXPECT_EQ(vip->pi_VIPType, 2);
  ASSERT_EQ(TrackCount(vip), 4);
  SampleInfo* t = GetTrack(vip, 0);
  ASSERT_EQ(t->si_Objects.count, 2) << "the object behind its source is skipped";
  PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects.list);
  EXPECT_EQ(o->ple_FadeIn, 0);
  EXPECT_EQ(o->ple_FadeOut, 100);
  EXPECT_EQ(o->ple_Projekt, src);
  // With the middle object dropped, the second entry is the one that plays the right source track.
  EXPECT_EQ(NextEntry(o)->ple_Sample, GetTrack(src, 1));
  // The whole list is compared, so the skipped object is reported once and the overlong fade is
  // corrected without a word.
  EXPECT_EQ(ui->Ids(), std::vector<int>{61243});
  ExpectTrailer(vip);

  ui->shown.clear();
  EXPECT_EQ(OpenVIPFile(Write("THREE.PLY", OldPlayList(3, TempDir(), {}, Trailer{})), 1), nullptr);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61270});
}

TEST_F(OldFormatsTest, OlderVipsByVersionAndRecordSize) {
  ProjektInfo* src = Source();
  ASSERT_NE(src, nullptr);
  struct Case {
    int version, objectSize;
    bool mixer, panPoints;
  };
  // The cases take one version from each track layout. The sizes 107 and 4096 prove that the
  // reader steps by the size in the header and not by the 106 bytes it knows.
  const Case cases[] = {{50, 106, false, false}, {54, 107, false, true}, {55, 106, true, true},
                        {55, 4096, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version) + ", objects of " + std::to_string(c.objectSize));
    OldVipSpec v;
    v.version = c.version;
    v.objectSize = c.objectSize;
    OldObject a;
    a.fadeIn = 50;
    OldObject b;
    b.name = "Second";
    b.source = 0;
    b.sourceTrack = 1;
    b.position = 4000;
    // One more than the length of 400, the smallest fade that has to be dropped; the 50 of the
    // first object stays.
    b.fadeIn = 401;  // longer than the object
    v.objects = {a, b};
    const std::string path = Write("OLD" + std::to_string(c.version) + ".VIP", OldVip(v, TempDir(), Trailer{}));
    ProjektInfo* vip = OpenVIPFile(path, 1);
    ASSERT_NE(vip, nullptr) << ::testing::PrintToString(ui->Ids());
    ASSERT_EQ(TrackCount(vip), 2);
    SampleInfo* t0 = GetTrack(vip, 0);
    SampleInfo* t1 = GetTrack(vip, 1);
    ASSERT_EQ(t0->si_Objects.count, 2);
    PlayListEntry* o = FirstEntry<PlayListEntry>(&t0->si_Objects.list);
    EXPECT_EQ(o->ple_FadeIn, 50);
    EXPECT_EQ(o->ple_FadeInCurve, -50);
    EXPECT_EQ(o->ple_FadeOutCurve, 100);
    EXPECT_EQ(NextEntry(o)->ple_FadeIn, 0);
    EXPECT_EQ(NextEntry(o)->ple_Sample, GetTrack(src, 1));
    EXPECT_STREQ(t0->si_Label, "Track 0");
    // Track 1 begins behind the objects and points of track 0, so its volume of 20001 is right
    // only if all of those were stepped over exactly.
    EXPECT_EQ(t1->si_Volume, 20001);
    EXPECT_EQ(t0->si_Pan, c.version > 50 ? -4000 : 0);
    if (c.mixer) {
      EXPECT_EQ(t1->si_InputDevice, 3);
      EXPECT_EQ(t1->si_OutputDevice, 5);
      EXPECT_EQ(t0->si_Mix.mt_FaderPos, 80.0f);
      EXPECT_EQ(t0->si_Mix.mt_EQ[0].eqb_Level, 6.0f);
      EXPECT_EQ(t0->si_Mix.mt_EQ[0].eqb_Freq, 200.0f);
      EXPECT_EQ(t0->si_Mix.mt_Dynamics.dyn_Typ, 3);
      EXPECT_EQ(t0->si_Mix.mt_Dynamics.dyn_Thres, -20.0f);
      EXPECT_EQ(t0->si_Mix.mt_Echo.echo_Delay, 333);
    }
    // Every record read in step: the trailer after the tracks is whole.
    ExpectTrailer(vip);
    CloseAll();
    // CloseAll closed the source too, so it is made again for the next case and the old pointer is
    // replaced.
    src = Source();
  }
}

// The VIPs of both older kinds: the play list and the VIP file.
struct OlderVipKind {
  const char* file;
  std::function<OldBytes(const std::vector<OldObject>&, const std::string&, const Trailer&)> make;
};
// Both makers write two tracks with the objects on the first; the VIP has the default version 55.
std::vector<OlderVipKind> OlderVipKinds() {
  return {{"OLD.VIP",
           [](const std::vector<OldObject>& objects, const std::string& dir, const Trailer& t) {
             OldVipSpec v;
             v.objects = objects;
             return OldVip(v, dir, t);
           }},
          {"OLD.PLY", [](const std::vector<OldObject>& objects, const std::string& dir,
                         const Trailer& t) { return OldPlayList(2, dir, objects, t); }}};
}

TEST_F(OldFormatsTest, TheMastersFlagGainAndFaderWordsLoadIntoTheirFields) {
  for (const OlderVipKind& kind : OlderVipKinds()) {
    SCOPED_TRACE(kind.file);
    ASSERT_NE(Source(), nullptr);
    // Kept in a variable so that the expected values come from the same trailer that was written.
    Trailer t;
    ProjektInfo* vip = OpenVIPFile(Write(kind.file, kind.make({OldObject{}}, TempDir(), t)), 1);
    ASSERT_NE(vip, nullptr) << ::testing::PrintToString(ui->Ids());
    const MixMaster& m = vip->pi_MixMaster;
    // Only the low 16 bits are compared with the written word; the upper bits are left open.
    EXPECT_EQ(m.mm_Flags & 0xFFFF, t.masterFlags);
    EXPECT_EQ(m.mm_GainL, t.gainL);
    EXPECT_EQ(m.mm_GainR, t.gainR);
    EXPECT_EQ(m.mm_FaderL, t.faderL);
    EXPECT_EQ(m.mm_FaderR, t.faderR);
    EXPECT_EQ(m.mm_Width, 100) << "the older block holds no width: the default stays";
    CloseAll();
  }
}

TEST_F(OldFormatsTest, GroupNumbersBeyondTheSetGetFreeOnesOnLoad) {
  for (const OlderVipKind& kind : OlderVipKinds()) {
    SCOPED_TRACE(kind.file);
    ASSERT_NE(Source(), nullptr);
    OldObject a, b, c;
    // Two objects share 65000, and the other numbers are each used once. Only 59999 is expected to
    // stay as written; 65000, 60000 and 65535 have to be replaced.
    a.group = b.group = 65000;
    a.prevGroup = 60000;
    b.position = 3000;
    c.position = 5000;
    c.group = 59999;
    c.prevGroup = 65535;
    ProjektInfo* vip = OpenVIPFile(Write(kind.file, kind.make({a, b, c}, TempDir(), Trailer{})), 1);
    ASSERT_NE(vip, nullptr) << ::testing::PrintToString(ui->Ids());
    SampleInfo* t = GetTrack(vip, 0);
    ASSERT_EQ(t->si_Objects.count, 3);
    PlayListEntry* x = FirstEntry<PlayListEntry>(&t->si_Objects.list);
    PlayListEntry* y = NextEntry(x);
    PlayListEntry* z = NextEntry(y);
    for (PlayListEntry* o : {x, y, z}) {
      EXPECT_LT(o->ple_Group, kGroupNumberLimit);
      EXPECT_LT(o->ple_PrevGroup, kGroupNumberLimit);
    }
    // A replaced number must not become 0, the value of an object that was never given a group, or
    // the grouping would be lost.
    EXPECT_NE(x->ple_Group, 0);
    EXPECT_EQ(y->ple_Group, x->ple_Group) << "one group stays one";
    EXPECT_EQ(z->ple_Group, 59999);
    EXPECT_NE(x->ple_PrevGroup, 0);
    // The replacements must also differ from each other, or groups that were separate in the file
    // would become one.
    EXPECT_NE(x->ple_PrevGroup, x->ple_Group);
    EXPECT_NE(z->ple_PrevGroup, 0);
    EXPECT_NE(z->ple_PrevGroup, x->ple_PrevGroup);
    CloseAll();
  }
}

TEST_F(OldFormatsTest, DamagedFilesAreRefusedWithoutAProjectLeftOpen) {
  ProjektInfo* src = Source();
  ASSERT_NE(src, nullptr);
  // The source stays open throughout, so a refused file has to bring the count back to this number
  // and not to zero.
  const int sources = OpenCount();
  OldVipSpec shortRecords;
  // One byte below the 106 that PutOldObject fills. The file has no objects, so the size in the
  // header alone has to cause the refusal.
  shortRecords.objectSize = 105;
  OldVipSpec shortPoints;
  shortPoints.pointSize = 11;
  OldVipSpec noRate;
  noRate.rate = 0;
  struct Case {
    const char* name;
    OldBytes bytes;
    const char* file;
  };
  OldBytes huge;
  // The file ends right after the object count of the first track, so the reader must not trust
  // the count for memory or for a loop.
  huge.Tag("VURL").Tag("PLAY").I32(2).I32(1000).I32(0x7FFFFFFF);
  OldBytes hugeRanges = OldSampleFile("TEVR", 1, 10, Trailer{}, true);
  {
    // The range count of the trailer raised to the largest.
    std::vector<uint8_t> d = hugeRanges.Data();
    // The two tags take 8 bytes, the seven header words 28 and the ten 16-bit samples of one
    // channel 20, so the range count starts at byte 56. It is stored low byte first, hence 0x7F in
    // the last place.
    const size_t at = 8 + 28 + 20;
    d[at] = 0xFF, d[at + 1] = 0xFF, d[at + 2] = 0xFF, d[at + 3] = 0x7F;
    hugeRanges = OldBytes();
    for (uint8_t x : d) hugeRanges.I8(x);
  }
  OldBytes hugeLength;
  // A header without a single sample behind it, naming the largest length.
  hugeLength.Tag("VURL").Tag("TEVR").I32(37).I32(16).I32(2).I32(2).I32(0x7FFFFFFF).I32(44100).I32(0);
  const Case cases[] = {
      {"object records below 106 bytes", OldVip(shortRecords, TempDir(), Trailer{}), "A.VIP"},
      {"point records below 12 bytes", OldVip(shortPoints, TempDir(), Trailer{}), "B.VIP"},
      {"a VIP of rate 0", OldVip(noRate, TempDir(), Trailer{}), "C.VIP"},
      {"a count of 0x7FFFFFFF objects", huge, "D.VIP"},
      {"a count of 0x7FFFFFFF ranges", hugeRanges, "E.RAP"},
      {"a RAM file longer than it is", hugeLength, "F.RAP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.file, c.bytes);
    // The ending chooses the opener here. D.VIP holds a play list, which OpenVIPFile has to
    // recognise by its content.
    ProjektInfo* p = std::string(c.file).ends_with(".VIP") ? OpenVIPFile(path, 1)
                                                           : OpenPhysProjektFile(path, 1, OPEN_RAM, 1);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(OpenCount(), sources);
    EXPECT_FALSE(ui->Ids().empty()) << "the user is told";
    ui->shown.clear();
  }
}

TEST_F(OldFormatsTest, OdditiesOfTheParameterBlockAreHeldToTheirRanges) {
  Trailer t;
  // NaN answers false to every ordered comparison, so a plain check for too small or too large
  // would let it through. It has to end up at 120 like a tempo of 0.
  t.tempo = std::numeric_limits<float>::quiet_NaN();
  t.displays = 5;
  t.activeDisplay = 5;
  t.rate = 0;
  ProjektInfo* p = OpenPhysProjektFile(Write("ODD.RAP", OldSampleFile("TEVR", 1, 100, t, true)), 1, OPEN_RAM, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pi_Tempo, 120.0);
  EXPECT_EQ(p->pi_Displays, 3);
  // The active display counts from 0, so with the displays held to 3 the last one is 2.
  EXPECT_EQ(p->pi_ActiveDisplay, 2);
  EXPECT_EQ(p->pi_Rate, 0 + 48000) << "a rate of 0 leaves the header's";
}

TEST_F(OldFormatsTest, EveryFileCutAtAnyFieldIsRefusedWhole) {
  ProjektInfo* src = Source();
  ASSERT_NE(src, nullptr);
  const int sources = OpenCount();
  OldVipSpec v;
  OldObject a;
  v.objects = {a};
  struct Case {
    const char* file;
    OldBytes bytes;
  };
  const Case cases[] = {
      {"CUT.VIP", OldVip(v, TempDir(), Trailer{})},
      {"CUT.PLY", OldPlayList(2, TempDir(), {a}, Trailer{})},
      {"CUT.RAP", OldSampleFile("TEVR", 2, 20, Trailer{}, true)},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t>& whole = c.bytes.Data();
    // Each field end is tried once, from just behind the two tags to just before the last field. A
    // file that lacks only the end of its trailer is therefore refused too, not completed with
    // defaults.
    for (size_t end : c.bytes.Bounds()) {
      if (end >= whole.size() || end < 8) continue;
      SCOPED_TRACE(std::string(c.file) + " cut at " + std::to_string(end));
      const std::string path = TempDir() + c.file;
      WriteBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(end)));
      ProjektInfo* p = std::string(c.file).ends_with(".RAP") ? OpenPhysProjektFile(path, 1, OPEN_RAM, 1)
                                                             : OpenVIPFile(path, 1);
      EXPECT_EQ(p, nullptr);
      // Fatal, because one project left open would make every later cut fail as well.
      ASSERT_EQ(OpenCount(), sources);
      ui->shown.clear();
    }
  }
}

}  // namespace
