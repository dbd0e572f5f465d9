#include "model/project/projekt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "model/project/mix.h"
#include "model/store/pagecache.h"
#include "model/base/settings.h"
#include "model/services/engine.h"
#include "model/services/recording.h"
#include "model/project/viptypes.h"
#include "tests/model/projekt_fixture.h"

// The wave devices this binary's tests list; none unless a test names them.
namespace {
// Read at the moment a name is asked for, so a test may refill them between rows. They outlive a
// test, so the one that fills them also empties them.
std::vector<std::string> WaveOutNames, WaveInNames;
// Returns null for an index outside the list, negative ones included. The pointer belongs to the
// string in the list and is good only until that list changes.
const char* NameOf(const std::vector<std::string>& names, int i) {
  return i >= 0 && i < static_cast<int>(names.size()) ? names[static_cast<size_t>(i)].c_str() : nullptr;
}

// The engine and the recorder as far as these tests ask them: their devices.
struct ListedOutputs final : ModelEngine {
  void RestartPlayback(ProjektInfo*) override {}
  int32_t GetPlayPosition(ProjektInfo*) override { return 0; }
  bool IsProjektPlaying(ProjektInfo*) override { return false; }
  void ReleaseProjektPlayUnits(ProjektInfo*) override {}
  const char* GetWaveOutDeviceName(int index) override { return NameOf(WaveOutNames, index); }
};
struct ListedInputs final : ModelRecording {
  const char* GetWaveInDeviceName(int index) override { return NameOf(WaveInNames, index); }
};

// Installs the two services after the base set-up. They are installed by address, so they are
// members and live as long as the test.
class ProjektsTest : public ProjektTest {
 protected:
  void SetUp() override {
    ProjektTest::SetUp();
    Service<ModelEngine>::Install(&outputs);
    Service<ModelRecording>::Install(&inputs);
  }
  ListedOutputs outputs;
  ListedInputs inputs;
};

// Type 3 gives eight mono tracks in left and right pairs, with even indexes on the left. The first
// pair is set to record. Labels count from 1, so index 0 reads "L:  1".
TEST_F(ProjektsTest, NewVIPOfType3) {
  ProjektInfo* vip = CreateNewVIP(3);
  ASSERT_NE(vip, nullptr);
  ASSERT_EQ(vip->pi_Tracks.count, 8);
  EXPECT_EQ(vip->pi_MixHeadroom, 1);  // -6 dB
  EXPECT_EQ(vip->pi_Size, 441000);
  int n = 0;
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t), n++) {
    SCOPED_TRACE(n);
    char want[16];
    std::snprintf(want, sizeof want, n % 2 ? "R: %2d" : "L: %2d", n + 1);
    EXPECT_STREQ(t->si_Label, want);
    EXPECT_EQ(t->si_Pan, n % 2 ? 32767 : -32768);
    EXPECT_EQ((t->si_TrackFlags & TRK_RECORD) != 0, n < 2);
    EXPECT_EQ(t->si_Length, 10);
    // The mixer strip has a pan scale of its own: 0 is left, 1 centre and 2 right, where si_Pan
    // runs from -32768 to 32767 with 0 as centre.
    EXPECT_EQ(t->si_Mix.mt_Pan, n % 2 ? 2.0f : 0.0f);
    EXPECT_EQ(t->si_Automation[7].as_ParamId, 16002);
  }
}

TEST_F(ProjektsTest, NewVIPOfType6HasStereoTracks) {
  ProjektInfo* vip = CreateNewVIP(6);
  ASSERT_NE(vip, nullptr);
  ASSERT_EQ(vip->pi_Tracks.count, 4);
  int n = 0;
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t), n++) {
    char want[16];
    std::snprintf(want, sizeof want, "S: %2d", n + 1);
    EXPECT_STREQ(t->si_Label, want);
    EXPECT_EQ(t->si_Pan, 0);
    // One stereo track carries both sides, so a single track records here where type 3 needs a
    // pair.
    EXPECT_EQ((t->si_TrackFlags & TRK_RECORD) != 0, n == 0);
    EXPECT_EQ(t->si_Mix.mt_Pan, 1.0f);
  }
  EXPECT_EQ(vip->pi_MixMaster.mm_Flags, MM_STEREO | MM_STEREOTRACKS);
}

TEST(VIPTypes, TableAndIndexes) {
  // There is no fixture here, so the test has to fill the table itself before it reads it.
  InitVIPTypeTable();
  // The index order puts each stereo type before the mono type with the same number of sides:
  // index 0 is type 4 with one stereo track, index 1 is type 1 with two mono tracks. The last
  // three indexes map to types 8, 9 and 10 directly.
  const int fromIndex[] = {4, 1, 5, 2, 6, 3, 7, 8, 9, 10};
  for (int i = 0; i < 10; i++) EXPECT_EQ(VIPTypeFromIndex(i), fromIndex[i]);
  // An index out of range gives 0, which is also a valid type, so the result alone does not tell a
  // caller that the index was bad.
  EXPECT_EQ(VIPTypeFromIndex(10), 0);
  EXPECT_EQ(VIPTypeFromIndex(-1), 0);
  const int tracks[kVIPTypes] = {1, 2, 4, 8, 1, 2, 4, 8, 16, 8, 16};
  const int headroom[kVIPTypes] = {0, 0, 0, 1, 0, 0, 1, 2, 2, 2, 2};
  for (int t = 0; t < kVIPTypes; t++) {
    EXPECT_EQ(VIPTypeTable[t].vt_Tracks, tracks[t]) << t;
    EXPECT_EQ(VIPTypeTable[t].vt_Headroom, headroom[t]) << t;
    bool stereo = (t >= 4 && t <= 7) || t == 9;
    // The result is 1 for types 4 to 7 and 9, whose tracks are stereo, and 0 for the others.
    // Callers must go by these values and not by the name.
    EXPECT_EQ(IsMonoVIPType(t), stereo ? 1 : 0) << t;
    // The track index matters for mono types only, where odd and even tracks get different flags.
    // Stereo tracks get the same flags at both indexes.
    EXPECT_EQ(VIPTrackFlags(t, 1), stereo ? 0x81u : 0x1001u) << t;
    EXPECT_EQ(VIPTrackFlags(t, 2), stereo ? 0x81u : 0x801u) << t;
  }
  EXPECT_EQ(VIPTrackFlags(11, 0), 0u);
  EXPECT_EQ(VIPTrackPan(8, 1), 32767);
  EXPECT_EQ(VIPTrackPan(9, 1), 0);
}

TEST_F(ProjektsTest, AVIPRequestTakesLength10ForItsTracks) {
  NewProjekt r = ProjektBuilder("A.VIP").Vip(1).Tracks(2).FirstRecordTrack(1).Rate(48000)
                     .Length(441000).Request();
  ProjektInfo* vip = MakeProjekt(&r);
  ASSERT_NE(vip, nullptr);
  // MakeProjekt writes the track length back into the caller's request, so a request used twice
  // would carry 10 and no longer 441000. The project's size keeps the length first asked for.
  EXPECT_EQ(r.np_Length, 10);
  EXPECT_EQ(vip->pi_Size, 441000);
  EXPECT_EQ(GetTrack(vip, 0)->si_Length, 10);
  EXPECT_EQ(GetTrack(vip, 0)->si_Rate, 48000);
  // Tracks from the first record track on start muted.
  EXPECT_EQ(GetTrack(vip, 0)->si_TrackFlags & TRK_MUTE, 0u);
  EXPECT_NE(GetTrack(vip, 1)->si_TrackFlags & TRK_MUTE, 0u);
  // Both globals are null again after the call, so neither is left pointing at the local request.
  EXPECT_EQ(GlobalNewProjekt, nullptr);
  EXPECT_EQ(GlobalNewProjektResult, nullptr);
  EXPECT_EQ(TheSampleBase->sb_PLProjekts.count, 1);
}

TEST_F(ProjektsTest, RequestsOutOfRangeAreRefused) {
  struct {
    int tracks;
    int32_t length;
  } cases[] = {{0, 100}, {-2, 100}, {1000, 100}, {1, -1}};
  for (auto c : cases) {
    EXPECT_EQ(MakePhysical("bad", c.tracks, c.length), nullptr) << c.tracks << " " << c.length;
  }
  // A refused request must leave no half-made project in the list.
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, 0);
  // Type 10 takes its track count from the second argument: 6 gives six tracks, although the type
  // table lists 16. The limits are those of a physical project, so 0 and 1000 are refused.
  EXPECT_EQ(CreateNewVIP(10, 0), nullptr);  // a custom count of 0
  EXPECT_EQ(CreateNewVIP(10, 1000), nullptr);
  EXPECT_EQ(CreateNewVIP(10, 6)->pi_Tracks.count, 6);
  EXPECT_EQ(CreateNewVIP(11), nullptr);
}

TEST_F(ProjektsTest, AnHDProjectCannotBeOpenedTwice) {
  const std::string dir = TempDir();
  ProjektInfo* a = MakePhysical("song.hdp", 1, 1000, MEM_HD, dir);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(MakePhysical("song.hdp", 1, 1000, MEM_HD, dir), nullptr);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61235});
  // Another case is another file here.
  EXPECT_NE(MakePhysical("SONG.HDP", 1, 1000, MEM_HD, dir), nullptr);
  // Created without an extension, yet "clip.hdp" is then refused, so the names are compared with
  // the extension in place.
  ProjektInfo* clip = MakePhysical("clip", 1, 1000, MEM_HD, dir);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(MakePhysical("clip.hdp", 1, 1000, MEM_HD, dir), nullptr);
  EXPECT_NE(MakePhysical("song.hdp", 1, 1000, MEM_RAM, dir), nullptr);  // RAM is not refused
  // The same file name in another folder is another project; the folder has to exist before a
  // project can be made in it.
  std::filesystem::create_directory(dir + "other");
  EXPECT_NE(MakePhysical("song.hdp", 1, 1000, MEM_HD, dir + "other/"), nullptr);
}

TEST_F(ProjektsTest, DeletingTheLastProjectTrimsTheCacheToTwoPages) {
  ProjektInfo* a = MakePhysical("a", 2, 1000);
  ProjektInfo* v = CreateNewVIP(1);
  while (TheSampleBase->sb_Pages.count < 6) ASSERT_NE(NewPage(1), nullptr);
  // Both pointers are aimed at the project about to go, to show that DeleteProjekt clears them and
  // leaves none dangling.
  TheSampleBase->sb_ActivePhysProjekt = a;
  TheSampleBase->sb_UndoOwner = a;
  DeleteProjekt(a);
  EXPECT_EQ(TheSampleBase->sb_Pages.count, 6);  // a VIP is still open
  EXPECT_EQ(TheSampleBase->sb_ActivePhysProjekt, nullptr);
  EXPECT_EQ(TheSampleBase->sb_UndoOwner, nullptr);
  DeleteProjekt(v);
  EXPECT_EQ(TheSampleBase->sb_Pages.count, 2);
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, 0);
  EXPECT_EQ(TheSampleBase->sb_PLProjekts.count, 0);
  // Links and counts are kept separately, so a count of 0 does not prove that the list itself is
  // empty.
  EXPECT_TRUE(IsListEmpty(&TheSampleBase->sb_Projekts.list));
  EXPECT_TRUE(IsListEmpty(&TheSampleBase->sb_PLProjekts.list));
  // A null project is reported by a message and otherwise ignored.
  DeleteProjekt(nullptr);
  EXPECT_EQ(ui->CountText("No PI in DeleteProjekt"), 1);
}

TEST_F(ProjektsTest, TrackLabelsByStorageFlags) {
  ProjektInfo* p = MakePhysical("l", 1, 10);
  SampleInfo* t = GetTrack(p, 0);
  struct {
    uint32_t flags;
    int n;
    const char* want;
  } cases[] = {{MEM_STEREO, 0, "S:  1"}, {MEM_MONO, 11, "M: 12"}, {MEM_LEFT, 2, "L:  3"},
               {MEM_RIGHT, 3, "R:  4"},  {MEM_RAM, 4, "Igitt:  4"}};
  // The flags are overwritten for each case and put back at the end, so that the track again
  // matches the way it was stored. A track with no channel flag, as in the MEM_RAM case, gets the
  // fallback label.
  uint32_t saved = t->si_Flags;
  for (auto c : cases) {
    t->si_Flags = c.flags;
    SetTrackLabel(t, c.n);
    EXPECT_STREQ(t->si_Label, c.want);
    EXPECT_EQ(t->si_TrackIndex, c.n);
  }
  t->si_Flags = saved;
}

TEST_F(ProjektsTest, RateTrackOfObjectAndEmptyObjects) {
  // Without a project the rate is 1 and not 0, so dividing by it stays defined.
  EXPECT_EQ(GetProjektRate(nullptr), 1);
  ProjektInfo* vip = CreateNewVIP(1);
  SetProjektRate(vip, 32000);
  EXPECT_EQ(GetProjektRate(vip), 32000);
  EXPECT_EQ(GetTrack(vip, 1)->si_Rate, 32000);
  SampleInfo* t = GetTrack(vip, 1);
  // The middle object has equal start and end samples and so counts as empty. They are linked by
  // hand, which means the count has to be raised by hand too; RemoveEmptyObjects then takes it
  // from 3 to 2.
  for (int32_t end : {50, 0, 70}) {
    PlayListEntry* o = CreatePlayListEntry("test", __LINE__);
    o->ple_StartSample = 0;
    o->ple_EndSample = end;
    o->ple_Position = end;
    AddTail(&t->si_Objects.list, o);
    t->si_Objects.count++;
  }
  PlayListEntry* last = LastEntry<PlayListEntry>(&t->si_Objects.list);
  EXPECT_EQ(FindTrackOfObject(vip, last), t);
  RemoveEmptyObjects(vip);
  EXPECT_EQ(t->si_Objects.count, 2);
  EXPECT_EQ(ui->LastStatus(0), "1 empty objects removed!");
}

TEST_F(ProjektsTest, ConsistencyCheckReportsAndChangesNothing) {
  // Three contradictions are planted: left 50 beyond right 10, end channel 3 in a project with one
  // track, and four displays where three is the limit.
  ProjektInfo* p = MakePhysical("chk", 1, 100);
  p->pi_RangeInfo.ri_Left = 50;
  p->pi_RangeInfo.ri_Right = 10;
  p->pi_RangeInfo.ri_StartChannel = 0;
  p->pi_RangeInfo.ri_EndChannel = 3;
  p->pi_Displays = 4;
  // The result is 1 although three messages are shown, so it is not the number of messages.
  EXPECT_EQ(CheckAllProjekts(), 1);
  EXPECT_EQ(ui->CountText("PIError in chk\npi_RangeInfo.ri_Left>pi_RangeInfo.ri_Right"), 1);
  EXPECT_EQ(ui->CountText("pi_RangeInfo.ri_EndChannel>pi_Mode-1"), 1);
  EXPECT_EQ(ui->CountText("pi_Displays>3"), 1);
  EXPECT_EQ(ui->shown.size(), 3u);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 50);
  p->pi_Displays = 1;
}

// With the multi-IO option, the tracks of a new VIP get consecutive devices
// from the first one named "DS2416...": a left track and its right partner
// share one, each stereo track has its own, and the walk stops at the last
// device. New tracks play on device 0 and record from the record device (7).
TEST_F(ProjektsTest, MultiIOSpreadsTracksOverTheDS2416Devices) {
  // In the first row outputs 1 to 4 serve four pairs, while inputs 1 and 2 serve two pairs and the
  // other four tracks keep record device 7. In the second, three outputs serve three of four
  // stereo tracks and the last stays on device 0. The third shows that the name must begin with
  // DS2416 in capitals.
  struct Row {
    const char* what;
    uint32_t flags;
    int type;
    std::vector<std::string> outs, ins;
    std::vector<int> wantOut, wantIn;
    int32_t cardMode;
  } rows[] = {
      {"L/R pairs share a device", NEWVIP_MULTIIO, 3,
       {"Speakers", "DS2416 1/2", "DS2416 3/4", "DS2416 5/6", "DS2416 7/8"},
       {"Line In", "DS2416 In 1/2", "DS2416 In 3/4"},
       {1, 1, 2, 2, 3, 3, 4, 4}, {1, 1, 2, 2, 7, 7, 7, 7}, VIPCARDS_MULTI},
      {"stereo tracks, fewer devices than tracks", NEWVIP_MULTIIO, 6,
       {"Speakers", "DS2416 A", "DS2416 B", "DS2416 C"}, {}, {1, 2, 3, 0}, {7, 7, 7, 7}, VIPCARDS_MULTI},
      {"no name begins with DS2416", NEWVIP_MULTIIO, 6, {"Speakers", "My DS2416"}, {"ds2416 in"},
       {0, 0, 0, 0}, {7, 7, 7, 7}, VIPCARDS_SINGLE},
      {"option off", 0, 6, {"Speakers", "DS2416 B"}, {"Line", "DS2416 In"}, {0, 0, 0, 0}, {7, 7, 7, 7},
       VIPCARDS_SINGLE},
  };
  // 7 is none of the input indexes in the rows, so a track that was given no device of its own
  // stands out.
  TheSettings.RecordDevice = 7;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WaveOutNames = row.outs;
    WaveInNames = row.ins;
    // The device counts are stored apart from the names and have to match them, since the walk
    // over the devices ends at the last one.
    TheSampleBase->sb_WaveOutDevices = static_cast<int32_t>(row.outs.size());
    TheSampleBase->sb_WaveInDevices = static_cast<int32_t>(row.ins.size());
    TheSettings.NewVipFlags = row.flags;
    ProjektInfo* vip = CreateNewVIP(row.type);
    ASSERT_NE(vip, nullptr);
    ApplyVIPDefaults(vip);
    std::vector<int> out, in;
    for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t)) {
      out.push_back(t->si_OutputDevice);
      in.push_back(t->si_InputDevice);
    }
    EXPECT_EQ(out, row.wantOut);
    EXPECT_EQ(in, row.wantIn);
    EXPECT_EQ(vip->pi_CardMode, row.cardMode);
    DeleteProjekt(vip);
  }
  WaveOutNames.clear();
  WaveInNames.clear();
}

// The settings of a default strip, one line per group, as the mixer's
// defaults give them; working values, filter states and pointers all zero.
std::vector<std::string> StripLines(const MixTrack& m) {
  // One stream for each group, so a failed comparison shows which group is off. The echo buffer is
  // printed as present or not, because its address would differ from run to run.
  std::ostringstream a, e, d, w, z;
  a << "flags " << m.mt_Flags << " gain " << m.mt_Gain << " fader " << m.mt_FaderPos << " pan " << m.mt_Pan
    << " spare " << m.mt_Spare << " aux " << m.mt_Aux1Send << ' ' << m.mt_Aux2Send << ' ' << m.mt_Aux1SendDb
    << ' ' << m.mt_Aux2SendDb;
  for (const EQBand& b : m.mt_EQ) e << b.eqb_Level << '/' << b.eqb_Freq << '/' << b.eqb_Q << ' ';
  const DynamicsRecord& y = m.mt_Dynamics;
  d << y.dyn_Attack << ' ' << y.dyn_Release << ' ' << y.dyn_Thres << ' ' << y.dyn_Ratio << ' ' << y.dyn_Gate
    << ' ' << y.dyn_Distortion << ' ' << y.dyn_DistDB << ' ' << y.dyn_Typ;
  const EchoRecord& c = m.mt_Echo;
  w << c.echo_Delay << ' ' << c.echo_DelaySamples << ' ' << c.echo_Decay << ' ' << c.echo_Mode << ' '
    << c.echo_BufferBytes << ' ' << c.echo_Pos << ' ' << (c.echo_Buffer != nullptr);
  const float working[] = {y.dyn_AttackSamples, y.dyn_ReleaseSamples, y.dyn_ThresLevel, y.dyn_GateLevel,
                           y.dyn_LowGain, y.dyn_OutKnee, y.dyn_InKnee, y.dyn_Slope, y.dyn_Offset, y.dyn_Peak,
                           y.dyn_PrevPeak, y.dyn_Level, y.dyn_MakeUp, y.dyn_GainNow, y.dyn_GainStep};
  bool zero = y.dyn_BlockLen == 0 && y.dyn_Countdown == 0 && !y.dyn_DistTable && !m.mt_PlugInChain;
  for (float v : working) zero = zero && v == 0.0f;
  const EQFilterState none{};
  // Compares the bytes, which is stricter than comparing floats: a state holding -0.0 would not
  // pass as zero.
  for (const EQFilterState& f : m.mt_EQState) zero = zero && std::memcmp(&f, &none, sizeof f) == 0;
  z << "rest zero " << zero;
  return {a.str(), "eq " + e.str(), "dynamics " + d.str(), "echo " + w.str(), z.str()};
}

std::vector<std::string> MasterLines(const MixMaster& m) {
  std::ostringstream a, e, d, z;
  a << "flags " << m.mm_Flags << " gain " << m.mm_GainL << ' ' << m.mm_GainR << " fader " << m.mm_FaderL << ' '
    << m.mm_FaderR << " width " << m.mm_Width << " returns " << m.mm_Aux1Return << ' ' << m.mm_Aux2Return
    << ' ' << m.mm_Aux1ReturnDb << ' ' << m.mm_Aux2ReturnDb;
  for (const EQBand& b : m.mm_EQ) e << b.eqb_Level << '/' << b.eqb_Freq << '/' << b.eqb_Q << ' ';
  const DynamicsRecord& y = m.mm_Dynamics;
  d << y.dyn_Attack << ' ' << y.dyn_Release << ' ' << y.dyn_Thres << ' ' << y.dyn_Ratio << ' ' << y.dyn_Gate
    << ' ' << y.dyn_Distortion << ' ' << y.dyn_DistDB << ' ' << y.dyn_Typ;
  bool zero = !m.mm_PlugInChain && !m.mm_Aux1Chain && !m.mm_Aux2Chain && !y.dyn_DistTable;
  // The peaks are working values as well, so they join the zero check and do not get a line of
  // their own.
  for (int i = 0; i < 10; i++) zero = zero && m.mm_PeakL[i] == 0 && m.mm_PeakR[i] == 0;
  const EQFilterState none{};
  for (const EQFilterState& f : m.mm_EQState) zero = zero && std::memcmp(&f, &none, sizeof f) == 0;
  z << "rest zero " << zero;
  return {a.str(), "eq " + e.str(), "dynamics " + d.str(), z.str()};
}

// The text has to match StripLines to the character, including the blank the loop leaves after the
// last EQ band. Pan is passed as text because a stream prints 1.0f as "1".
std::vector<std::string> DefaultStrip(uint32_t flags, const char* pan) {
  return {"flags " + std::to_string(flags) + " gain 1 fader 90 pan " + pan + " spare 0 aux 0 0 -96 -96",
          "eq 0/100/1 0/1000/1 0/10000/1 ", "dynamics 50 150 -10 1 -100 0 -20 1", "echo 250 0 0 1 0 0 0",
          "rest zero 1"};
}

std::vector<std::string> DefaultMaster(uint32_t flags) {
  return {"flags " + std::to_string(flags) + " gain 1 1 fader 90 90 width 100 returns 1 1 0 0",
          "eq 0/100/1 0/1000/1 0/10000/1 ", "dynamics 50 150 -10 1 -100 0 -20 1", "rest zero 1"};
}

TEST(MixDefaults, TemplatesHoldTheMixersDefaultSettings) {
  EXPECT_EQ(StripLines(MixStripTemplate), DefaultStrip(0, "0"));
  EXPECT_EQ(MasterLines(MixMasterTemplate), DefaultMaster(0));
}

// A reset gives every track the template with MT_AUDIBLE and its pan (mono:
// left on even, right on odd tracks; stereo: centre), whatever it held before.
TEST_F(ProjektsTest, ResetProjektMixGivesTheDefaultsBack) {
  for (int type : {3, 6}) {
    SCOPED_TRACE(type);
    ProjektInfo* vip = CreateNewVIP(type);
    ASSERT_NE(vip, nullptr);
    const bool stereo = type == 6;
    for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t)) {
      // Touches flags, fader, sends, EQ, dynamics, echo and filter state, so a reset that skipped
      // one of these groups would show up in its line.
      MixTrack& m = t->si_Mix;
      m.mt_Flags = MT_MUTE | MT_SOLO;
      m.mt_FaderPos = 12.0f;
      m.mt_Aux2SendDb = -3.0f;
      m.mt_EQ[1].eqb_Level = 6.0f;
      m.mt_Dynamics.dyn_Ratio = 4.0f;
      m.mt_Dynamics.dyn_Peak = 0.5f;
      m.mt_Echo.echo_Decay = 100;
      m.mt_EQState[5].flt_Out2B = 1.0f;
    }
    vip->pi_MixMaster.mm_Width = 50;
    vip->pi_MixMaster.mm_Flags = MM_AUXMUTE;
    vip->pi_MixMaster.mm_PeakR[3] = 33000;
    ResetProjektMix(vip);
    int n = 0;
    for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t), n++)
      EXPECT_EQ(StripLines(t->si_Mix), DefaultStrip(MT_AUDIBLE, stereo ? "1" : n % 2 ? "2" : "0")) << n;
    EXPECT_EQ(MasterLines(vip->pi_MixMaster), DefaultMaster(stereo ? MM_STEREO | MM_STEREOTRACKS : 0));
    DeleteProjekt(vip);
  }
}

TEST_F(ProjektsTest, CloseAllDeletesProjectsWithoutWindows) {
  MakePhysical("a", 1, 10);
  CreateNewVIP(4);
  ProjektInfo* held = MakePhysical("b", 1, 10);
  // A non-null frame is what marks a project as having a window, so the project's own address will
  // do. CloseAllProjekts only asks such a project to close; this one stays in the list and the
  // result is 0.
  held->pi_Frame = held;  // a window that refuses to close
  EXPECT_EQ(CloseAllProjekts(), 0);
  EXPECT_EQ(ui->closeRequests, std::vector<ProjektInfo*>{held});
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, 1);
  EXPECT_EQ(TheSampleBase->sb_PLProjekts.count, 0);
  // With the frame gone the project is deleted directly, like the two before it, and the result
  // turns to 1.
  held->pi_Frame = nullptr;
  EXPECT_EQ(CloseAllProjekts(), 1);
}

}  // namespace

namespace {

TEST(FramesToSamples, FramesAtTheSmpteRateTruncatedTowardsZero) {
  const int32_t saved = SmpteFrameRate;
  ProjektInfo p{};
  // One frame at 24 per second is 44100 / 24 = 1837.5 samples, cut to 1837, and to -1837 for frame
  // -1. In the last row 96000 * 600000 is 57,600,000,000, too large for 32 bits, while the result
  // after dividing by 30 fits.
  const struct {
    int32_t rate, fps, frames, samples;
  } rows[] = {
      {44100, 25, 10, 17640}, {44100, 30, 1, 1470},   {48000, 24, 5, 10000},
      {44100, 24, 1, 1837},   {44100, 24, -1, -1837}, {44100, 0, 10, 17640},  // no rate yet: 25
      {96000, 30, 600000, 1920000000},                                        // past 32 bits on the way
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.rate) + " at " + std::to_string(row.fps));
    p.pi_Rate = row.rate;
    SmpteFrameRate = row.fps;
    EXPECT_EQ(FramesToSamples(&p, row.frames), row.samples);
  }
  SmpteFrameRate = saved;
}

TEST(MakeTrackFileName, FolderBaseNameHexNumberMonoMarkAndKind) {
  // The number is written in lower-case hex without padding, so 10 gives "a" and 16 gives "10". An
  // M follows for a track without MEM_STEREO unless plain is set, as in the row for 255. MEM_HD
  // decides between HDP and RAP.
  const struct {
    int number;
    uint32_t flags;
    int plain;
    const char* name;
  } rows[] = {
      {1, MEM_RAM, 0, "/v/SONG1M.RAP"},
      {10, MEM_HD | MEM_STEREO, 0, "/v/SONGa.HDP"},
      {11, MEM_HD, 0, "/v/SONGbM.HDP"},
      {255, MEM_HD, 1, "/v/SONGff.HDP"},
      {16, MEM_RAM | MEM_STEREO, 0, "/v/SONG10.RAP"},
  };
  for (const auto& row : rows) EXPECT_EQ(MakeTrackFileName("/v/SONG.VIP", row.number, row.flags, row.plain), row.name);
}

}  // namespace
