// Project files with automation curves, read with the mixer installed as the
// program has it (the mixer makes the points the file brings): a VIP with
// every stored field written and read back, and a point of a curve that does
// not exist.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "mixer/install.h"
#include "model/project/cdmarkers.h"
#include "model/project/corestate.h"
#include "model/project/vipinsert.h"
#include "model/state/state.h"
#include "model/projfile/projfile.h"
#include "model/services/mixer.h"
#include "tests/model/projfile_describe.h"
#include "tests/model/projfile_files.h"
#include "tests/model/projfile_support.h"

namespace {

void SetDynamics(DynamicsRecord& d, float base) {
  d.dyn_Attack = base + 1;
  d.dyn_Release = base + 2;
  d.dyn_Thres = -base;
  d.dyn_Ratio = 4;
  d.dyn_Gate = -60;
  d.dyn_Distortion = 12;
  d.dyn_DistDB = 3;
  d.dyn_Typ = DYNTYPE_LIMITER;
  d.dyn_AttackSamples = base * 10;
  d.dyn_GainStep = 0.25f;
  d.dyn_BlockLen = 64;
  d.dyn_Countdown = 7;
}

// A chain blob of one plug-in with a state of n bytes.
std::string ChainBlob(const char* plugin, size_t n) {
  ChunkBuilder b;
  b.PutText(plugin, 128);
  b.PutBytes("0123456789abcdef", 16);
  b.Put64(n);
  for (size_t i = 0; i < n; i++) b.Put8(static_cast<uint8_t>(i * 7));
  b.PutText("END_OF_FILTERGRAF", 128);
  const std::vector<uint8_t> bytes = b.Bytes();
  return std::string(bytes.begin(), bytes.end());
}

// The mixer makes the automation points a VIP file brings.
class ProjfileRoundTrip : public ProjfileTest {
 protected:
  void SetUp() override {
    ProjfileTest::SetUp();
    InstallMixer();
  }
};

TEST_F(ProjfileRoundTrip, VipKeepsEveryStoredField) {
  ProjektInfo* a = MakeSource("DRUMS.HDP", 2, 100000, MEM_HD);
  ProjektInfo* b = MakeSource("VOXM.HDP", 1, 50000, MEM_HD);
  ASSERT_TRUE(a && b);
  ProjektInfo* vip = MakeVip(3);
  ASSERT_NE(vip, nullptr);

  PlayListEntry* o1 = AddObject(vip, 0, b, 0, 100, 20100, 1000);
  AddObject(vip, 0, a, 1, 0, 5000, 30000);
  PlayListEntry* o3 = AddObject(vip, 1, a, 0, 500, 90500, 0);
  AddObject(vip, 2, b, 0, 7, 49000, 12345);
  PlayListEntry* o5 = AddObject(vip, 2, a, 1, 99000, 99999, 70000);
  o1->ple_FadeIn = 300;
  o1->ple_FadeOut = 400;
  o1->ple_FadeInCurve = -100;
  o1->ple_FadeOutCurve = 55;
  o1->ple_Hotspot = 17;
  // The highest group number the editing keeps a set for (a higher one from
  // another file is given a free number when read).
  o1->ple_Group = kGroupNumberLimit - 1;
  o1->ple_PrevGroup = 12;
  o1->ple_Volume = 0x8000;
  o1->ple_Flags = PLE_LOCKED | PLE_CROSSFADE;
  o1->ple_ForeColor = 0x800080;
  o1->ple_BackColor = 0xC0C0C0;
  o1->ple_TakeTime = 4;
  o1->ple_FadeCurveState = 3;
  o1->ple_OrgTrack = 2;
  o1->ple_OrgPosition = 987654;
  std::snprintf(o1->ple_Name, sizeof o1->ple_Name, "%s", "Take one, twenty-nine chars!!");
  o3->ple_LoopStart = 10;
  o3->ple_LoopEnd = 2000;
  o3->ple_Flags = PLE_LOOP;
  o5->ple_Flags = PLE_TAKE;
  // Track 1 is named after its source, a mono single-track project whose name ends in "M".
  GetTrack(vip, 0)->si_FileText = "vox.hdp";

  AddRange(vip, 10, 20, "verse");
  PlayListEntry* r2 = AddRange(vip, 500, 90000, "chorus");
  r2->ple_TakeTime = 3;
  r2->ple_OrgTrack = 1;
  r2->ple_OrgPosition = 4444;
  PlayListEntry* c1 = AddCursor(vip, 0, "Track 1");
  c1->ple_Flags = CURSOR_CDTRACK | CURSOR_CDPREEMPHASIS;
  std::snprintf(c1->ple_ISRC, sizeof c1->ple_ISRC, "%s", "DEA123456789");
  PlayListEntry* c2 = AddCursor(vip, 60000, "Index");
  c2->ple_Flags = CURSOR_CDSUBINDEX;
  PlayListEntry* c3 = AddCursor(vip, 90000, "Track 2");
  c3->ple_Flags = CURSOR_CDTRACK;
  std::snprintf(c3->ple_ISRC, sizeof c3->ple_ISRC, "%s", "GBXYZ2400001");
  model::RenumberCDMarkers(vip);

  SampleInfo* t1 = GetTrack(vip, 1);
  ASSERT_NE(InsertAutomationPoint(t1, 0, 32767, 0, 0, 1), nullptr);
  ASSERT_NE(InsertAutomationPoint(t1, 44100, 1000, 2, 0, 1), nullptr);
  ASSERT_NE(InsertAutomationPoint(t1, 88200, -5000, 0, 1, 1), nullptr);
  t1->si_Automation[3].as_ParamId = 42;
  t1->si_Automation[3].as_Flags = AS_SHOWN | AS_ACTIVE;
  ASSERT_NE(InsertAutomationPoint(t1, 1234, 77, 1, 3, 1), nullptr);

  MixTrack& mix = t1->si_Mix;
  mix.mt_Flags = MT_MUTE | MT_AUTOREAD;
  mix.mt_Gain = -6.5f;
  mix.mt_FaderPos = 71.25f;
  mix.mt_Pan = 1.5f;
  mix.mt_Spare = 0xDEADBEEF;
  mix.mt_Aux1Send = 0.5f;
  mix.mt_Aux2SendDb = -12;
  mix.mt_EQ[1] = {3.5f, 1200.0f, 0.7f};
  mix.mt_EQState[5].flt_Kind = 2;
  mix.mt_EQState[5].flt_WetMix = 0.125f;
  SetDynamics(mix.mt_Dynamics, 5);
  mix.mt_Echo.echo_Delay = 250;
  mix.mt_Echo.echo_DelaySamples = 12000;
  mix.mt_Echo.echo_Decay = 8000;
  mix.mt_Echo.echo_Mode = ECHOMODE_MULTITAP;
  t1->si_Volume = 20000;
  t1->si_Pan = -1234;
  t1->si_TrackFlags |= TRK_MUTE | TRK_LOCKED;
  std::snprintf(t1->si_Label, sizeof t1->si_Label, "%s", "Bass DI");
  t1->si_InputDevice = 3;
  t1->si_OutputDevice = 1;
  t1->si_ChainData = ChainBlob("Gain", 12);
  vip->pi_ChainData[0] = ChainBlob("Limiter", 5);
  vip->pi_ChainData[2] = ChainBlob("Reverb", 300);

  MixMaster& mm = vip->pi_MixMaster;
  mm.mm_Flags = MM_STEREO | MM_AUX1SEND;
  mm.mm_GainL = -1.5f;
  mm.mm_FaderR = 80;
  mm.mm_Aux2ReturnDb = -3;
  mm.mm_EQ[2] = {-4, 8000, 1.4f};
  mm.mm_EQState[0].flt_In1 = 0.5f;
  SetDynamics(mm.mm_Dynamics, 9);

  vip->pi_Displays = 2;
  vip->pi_ActiveDisplay = 1;
  vip->pi_DisplayMode = 1;
  vip->pi_ShowGrid = 1;
  vip->pi_BarNumerator = 7;
  vip->pi_BarDenominator = 8;
  vip->pi_Tempo = 133.7;
  vip->pi_TicksPerBeat = 480;
  vip->pi_SamplesPerBeat = 21541.7;
  vip->pi_GridOffset = 99;
  vip->pi_SnapOn = 1;
  vip->pi_SnapMode = -2;
  vip->pi_FileSettings[0] = 11;
  vip->pi_FileSettings[1] = -22;
  vip->pi_FileSettings[2] = 33;
  vip->pi_Unit = UNIT_SMPTE;
  vip->pi_Flags |= PIF_LOCKRECORDED;
  vip->pi_AviFileName = TempDir() + "missing.avi";
  vip->pi_VideoFlags = 0x1 | 0x8 | 0x20;
  vip->pi_PlayOptions = 0x8;
  vip->pi_VideoOffset = 4410;
  vip->pi_VideoFX = 29.97;
  vip->pi_CreationTime[0] = 946684800;
  vip->pi_DitherMode = 2;
  vip->pi_CardMode = VIPCARDS_MULTI;
  vip->pi_CardFlags = 0x1;
  vip->pi_CDFirstTrack = 3;
  vip->pi_CDCatalog = "4006381333931";
  vip->pi_CDTitle = "A title of some length";
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t))
    for (int d = 0; d < kDisplays; d++) {
      t->si_Sections[d].vs_StartSample = 1000 * d;
      t->si_Sections[d].vs_EndSample = 100000 + d;
      t->si_Sections[d].vs_MaxValue = 30000.75f - d;
      t->si_Sections[d].vs_MinValue = -30000.25f;
    }

  const uint32_t before = static_cast<uint32_t>(std::time(nullptr));
  ASSERT_EQ(SaveVIP(vip), 1);
  EXPECT_EQ(vip->ProjektSaved, 1);
  // Loading names the track after its source: the base name without its "M".
  GetTrack(vip, 0)->si_FileText = "VOX";
  // The reader sets the strips' working values up again from their
  // settings; so does the original here.
  InitProjektMixEffects(vip);
  const std::vector<std::string> expected = Describe(vip);
  const std::string vipPath = PathOf(vip), aPath = PathOf(a), bPath = PathOf(b);

  // A fresh global record: the sources are read from their files first, the
  // VIP then finds them open by name.
  CloseAll();
  ResetModelState();
  ASSERT_EQ(InitSampleBase(), 1);
  TheSettings.HDDirectory = TheSettings.RamDirectory = TheSettings.VipDirectory = TempDir();
  ASSERT_NE(Load(aPath), nullptr);
  ASSERT_NE(Load(bPath), nullptr);
  ui->shown.clear();
  ProjektInfo* back = Load(vipPath);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(ui->Ids().empty()) << ui->shown.front().text;

  EXPECT_EQ(Describe(back), expected);
  // The shortened fields, in their shortened form.
  EXPECT_EQ(back->pi_Tempo, static_cast<double>(133.7f));
  EXPECT_EQ(back->pi_SamplesPerBeat, 21541.0);
  EXPECT_EQ(GetTrack(back, 2)->si_Sections[1].vs_MaxValue, 29999.0f);
  EXPECT_EQ(GetTrack(back, 2)->si_Sections[1].vs_MinValue, -30000.0f);
  EXPECT_GE(back->pi_LastSaveTime, before);
  EXPECT_LE(back->pi_LastSaveTime, static_cast<uint32_t>(std::time(nullptr)));
  EXPECT_EQ(GetTrack(back, 0)->si_FileText, "VOX");
  EXPECT_EQ(back->ProjektSaved, 1);
  EXPECT_EQ(back->pi_UndoList.count, 1);  // its first undo level
  EXPECT_EQ(sizeof kLeftOut / sizeof *kLeftOut, 7u);
}

class MalformedFilesWithMixer : public projfile_files::MalformedFiles {
 protected:
  void SetUp() override {
    MalformedFiles::SetUp();
    InstallMixer();
  }
};

TEST_F(MalformedFilesWithMixer, PointOfACurveBeyondTheEighthIsReported) {
  using namespace projfile_files;
  std::vector<Row> rows = {
      {"rubb of curve 9", [](MalformedFiles& m) {
         return RiffVurl(Cat({m.Head(), m.Track(Cat({Fixed(kRubb, RubbBody(5, 1, 9)), Fixed(kRubb, RubbBody(6, 2, 1))})), m.Proi()}));
       }, Text("automation point"), true, [](ProjektInfo* p) {
         EXPECT_EQ(GetTrack(p, 0)->si_Automation[1].as_Points.count, 1);
       }},
  };
  LoadEachRow(rows);
}

}  // namespace
