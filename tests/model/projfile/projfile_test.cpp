#include "model/projfile/projfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "model/project/cdmarkers.h"
#include "model/soundfile/openfile.h"
#include "model/store/pagecache.h"
#include "model/project/reserved_projekts.h"
#include "model/state.h"
#include "tests/model/projfile_support.h"
#include "tests/model/store_support.h"

namespace {

// What the project file drops or shortens, and so what the comparisons below
// leave out (each is checked in its shortened form where it has one):
//  - the range flag word (not stored);
//  - the tempo (stored as a 32-bit float), samples per beat (its whole part),
//    the view sections' amplitude window (whole parts);
//  - positions stored as 64-bit words (only their low 32 bits come back);
//  - group numbers (16 bits), fade curves (8 bits);
//  - pointer-valued words: the dynamics table, the echo buffer and its size,
//    the plug-in chain references; mm_Width of the master (not stored);
//  - the time of writing (becomes the time of the last save).
constexpr const char* kLeftOut[] = {"range flags", "tempo", "samples per beat", "view amplitudes",
                                    "pointer words", "mm_Width", "save time"};

std::string F(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

void DescribeDynamics(std::vector<std::string>& out, const std::string& at, const DynamicsRecord& d) {
  std::ostringstream s;
  s << at << " dyn " << d.dyn_Attack << ' ' << d.dyn_Release << ' ' << d.dyn_Thres << ' ' << d.dyn_Ratio
    << ' ' << d.dyn_Gate << ' ' << d.dyn_Distortion << ' ' << d.dyn_DistDB << ' ' << d.dyn_Typ << ' '
    << d.dyn_AttackSamples << ' ' << d.dyn_ReleaseSamples << ' ' << d.dyn_ThresLevel << ' '
    << d.dyn_GateLevel << ' ' << d.dyn_LowGain << ' ' << d.dyn_OutKnee << ' ' << d.dyn_InKnee << ' '
    << d.dyn_Slope << ' ' << d.dyn_Offset << ' ' << d.dyn_Peak << ' ' << d.dyn_PrevPeak << ' '
    << d.dyn_Level << ' ' << d.dyn_MakeUp << ' ' << d.dyn_GainNow << ' ' << d.dyn_GainStep << ' '
    << d.dyn_BlockLen << ' ' << d.dyn_Countdown;
  out.push_back(s.str());
}

void DescribeEQ(std::vector<std::string>& out, const std::string& at, const EQBand* bands,
                const EQFilterState* states, int stateCount) {
  for (int i = 0; i < 3; i++)
    out.push_back(at + " eq" + std::to_string(i) + " " + F(bands[i].eqb_Level) + " " +
                  F(bands[i].eqb_Freq) + " " + F(bands[i].eqb_Q));
  for (int i = 0; i < stateCount; i++) {
    const EQFilterState& s = states[i];
    std::ostringstream o;
    o << at << " eqstate" << i << ' ' << s.flt_InGain << ' ' << s.flt_Kind << ' ' << s.flt_AllpassB
      << ' ' << s.flt_AllpassC << ' ' << s.flt_DryMix << ' ' << s.flt_WetMix << ' ' << s.flt_In1 << ' '
      << s.flt_In2 << ' ' << s.flt_In1B << ' ' << s.flt_In2B << ' ' << s.flt_Out1 << ' ' << s.flt_Out2
      << ' ' << s.flt_Out1B << ' ' << s.flt_Out2B;
    out.push_back(o.str());
  }
}

// Every field the project file keeps, one line each, by value.
std::vector<std::string> Describe(ProjektInfo* p) {
  std::vector<std::string> out;
  std::ostringstream h;
  h << "size " << p->pi_Size << " tracks " << TrackCount(p) << " kind " << p->pi_Kind << " rate "
    << p->pi_Rate << " viptype " << (p->pi_Kind == PROJEKT_VIRTUAL ? p->pi_VIPType : -1)
    << " bits " << p->pi_Bits << " mode " << p->pi_Mode;
  out.push_back(h.str());
  std::ostringstream i;
  i << "displays " << p->pi_Displays << ' ' << p->pi_ActiveDisplay << ' ' << p->pi_DisplayMode << ' '
    << p->pi_ShowGrid << ' ' << p->pi_FullHeightRange << " bar " << p->pi_BarNumerator << '/'
    << p->pi_BarDenominator << " ticks " << p->pi_TicksPerBeat << " grid " << p->pi_GridOffset
    << " snap " << p->pi_SnapOn << ' ' << p->pi_SnapMode << " settings " << p->pi_FileSettings[0]
    << ' ' << p->pi_FileSettings[1] << ' ' << p->pi_FileSettings[2] << " unit " << p->pi_Unit
    << " flags " << p->pi_Flags << " avi '" << p->pi_AviFileName << "' video " << p->pi_VideoFlags
    << ' ' << p->pi_VideoOffset << ' ' << p->pi_VideoFX << " created " << p->pi_CreationTime[0]
    << " dither " << p->pi_DitherMode << " cards " << p->pi_CardMode << ' ' << p->pi_CardFlags
    << " play " << p->pi_PlayOptions << " cd " << p->pi_CDFirstTrack << " '" << p->pi_CDCatalog
    << "' '" << p->pi_CDTitle << "'";
  out.push_back(i.str());
  const MixMaster& m = p->pi_MixMaster;
  out.push_back("master " + std::to_string(m.mm_Flags) + " " + F(m.mm_GainL) + " " + F(m.mm_GainR) +
                " " + F(m.mm_FaderL) + " " + F(m.mm_FaderR) + " " + F(m.mm_Aux1Return) + " " +
                F(m.mm_Aux2Return) + " " + F(m.mm_Aux1ReturnDb) + " " + F(m.mm_Aux2ReturnDb));
  if (p->pi_Kind == PROJEKT_VIRTUAL) {
    DescribeEQ(out, "master", m.mm_EQ, m.mm_EQState, 3);
    DescribeDynamics(out, "master", m.mm_Dynamics);
    for (int c = 0; c < 3; c++) out.push_back("chain " + std::to_string(c) + " " + p->pi_ChainData[c]);
  }
  for (auto* r = FirstEntry<PlayListEntry>(&p->pi_Ranges.list); r; r = NextEntry(r)) {
    std::ostringstream s;
    s << "range " << r->ple_StartSample << ' ' << r->ple_EndSample << ' ' << r->ple_LevelLow << ' '
      << r->ple_LevelHigh << " '" << r->ple_Name << "' " << r->ple_TakeTime << ' ' << r->ple_OrgTrack
      << ' ' << r->ple_OrgPosition;
    out.push_back(s.str());
  }
  for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c)) {
    std::ostringstream s;
    s << "cursor " << c->ple_StartSample << ' ' << c->ple_Flags << " '" << c->ple_Name << "' '"
      << c->ple_ISRC << "' track " << c->ple_LevelHigh << " index " << c->ple_LevelLow;
    out.push_back(s.str());
  }
  int n = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t), n++) {
    const std::string at = "track" + std::to_string(n);
    for (int d = 0; d < kDisplays; d++)
      out.push_back(at + " section" + std::to_string(d) + " " +
                    std::to_string(t->si_Sections[d].vs_StartSample) + " " +
                    std::to_string(t->si_Sections[d].vs_EndSample));
    if (p->pi_Kind != PROJEKT_VIRTUAL) continue;
    const MixTrack& x = t->si_Mix;
    out.push_back(at + " mix " + std::to_string(x.mt_Flags) + " " + F(x.mt_Gain) + " " +
                  F(x.mt_FaderPos) + " " + F(x.mt_Pan) + " " + std::to_string(x.mt_Spare) + " " +
                  F(x.mt_Aux1Send) + " " + F(x.mt_Aux2Send) + " " + F(x.mt_Aux1SendDb) + " " +
                  F(x.mt_Aux2SendDb));
    DescribeEQ(out, at, x.mt_EQ, x.mt_EQState, 6);
    DescribeDynamics(out, at, x.mt_Dynamics);
    const EchoRecord& e = x.mt_Echo;
    out.push_back(at + " echo " + std::to_string(e.echo_Delay) + " " + std::to_string(e.echo_DelaySamples) +
                  " " + std::to_string(e.echo_Decay) + " " + std::to_string(e.echo_Mode) + " " +
                  std::to_string(e.echo_Pos));
    out.push_back(at + " words " + std::to_string(t->si_Volume) + " " + std::to_string(t->si_TrackFlags) +
                  " '" + t->si_Label + "' " + std::to_string(t->si_Pan) + " " +
                  std::to_string(t->si_InputDevice) + " " + std::to_string(t->si_OutputDevice) +
                  " file '" + t->si_FileText + "' chain " + t->si_ChainData);
    for (int k = 0; k < kAutomationSlots; k++) {
      AutomationSlot& slot = t->si_Automation[k];
      std::ostringstream s;
      s << at << " curve" << k << ' ' << slot.as_ParamId << ' ' << slot.as_Flags << ':';
      for (auto* pt = FirstEntry<PlayListEntry>(&slot.as_Points.list); pt; pt = NextEntry(pt))
        s << ' ' << pt->ple_Position << '=' << pt->ple_LevelHigh << '/' << pt->ple_Flags;
      out.push_back(s.str());
    }
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) {
      std::ostringstream s;
      s << at << " object " << o->ple_Projekt->pi_Name << ':' << FindSampleInfoNum(o->ple_Projekt, o->ple_Sample)
        << ' ' << o->ple_StartSample << ' ' << o->ple_EndSample << ' ' << o->ple_Position << ' '
        << o->ple_EndPosition << ' ' << o->ple_Hotspot << ' ' << o->ple_Flags << ' ' << o->ple_ForeColor
        << ' ' << o->ple_BackColor << ' ' << o->ple_Group << ' ' << o->ple_PrevGroup << ' '
        << o->ple_FadeIn << ' ' << o->ple_FadeOut << ' ' << o->ple_Volume << ' ' << o->ple_TakeTime
        << ' ' << o->ple_LoopStart << ' ' << o->ple_LoopEnd << ' ' << o->ple_FadeCurveState << ' '
        << int(o->ple_FadeInCurve) << ' ' << int(o->ple_FadeOutCurve) << " '" << o->ple_Name << "' "
        << o->ple_OrgTrack << ' ' << o->ple_OrgPosition;
      out.push_back(s.str());
    }
  }
  return out;
}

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
  return std::string(b.Bytes().begin(), b.Bytes().end());
}

class ProjfileRoundTrip : public ProjfileTest {};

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
  o1->ple_Group = 65535;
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
  RenumberCDMarkers(vip);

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

struct PhysicalCase {
  const char* name;
  uint32_t mode;
  int tracks;
  int bits;
};

class PhysicalRoundTrip : public ProjfileTest, public ::testing::WithParamInterface<PhysicalCase> {};

TEST_P(PhysicalRoundTrip, KeepsSamplesRangesCursorsAndInformation) {
  const PhysicalCase& c = GetParam();
  NewProjekt r{};
  r.np_Length = 70001;  // over two blocks of a 16-bit track
  r.np_Bits = c.bits;
  r.np_Mode = c.mode;
  r.np_Tracks = c.tracks;
  r.np_Name = c.name;
  r.np_Directory = TempDir();
  r.np_Kind = PROJEKT_PHYSICAL;
  r.np_Show = 1;
  r.np_Rate = 22050;
  ProjektInfo* p = MakeProjekt(&r);
  ASSERT_NE(p, nullptr);
  std::vector<std::vector<uint8_t>> data;
  uint32_t seed = 7;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
    std::vector<uint8_t> bytes(static_cast<size_t>(t->si_Length) * t->si_BytesPerSample);
    for (auto& v : bytes) v = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    WriteAll(t, bytes);
    data.push_back(bytes);
  }
  AddRange(p, 5, 60000, "All");
  AddCursor(p, 777, "mark")->ple_Flags = CURSOR_CDTRACK;
  p->pi_Tempo = 90;
  p->pi_GridOffset = 5;
  p->pi_CDTitle = "Disc";
  ASSERT_EQ(SaveProjekt(p), 1);
  RenumberCDMarkers(p);  // as loading does
  const std::vector<std::string> expected = Describe(p);
  const std::string path = PathOf(p);
  if (c.mode & MEM_RAM) {
    // The "data" chunk holds channels x length x bytes per sample per track.
    int64_t expectedData = 0;
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t))
      expectedData += static_cast<int64_t>((t->si_Flags & MEM_STEREO) ? 2 : 1) * p->pi_Size *
                      t->si_BytesPerSample;
    std::vector<uint8_t> file = Bytes(path);
    ASSERT_GE(file.size(), 12u + 8u + 32u + 8u);
    EXPECT_EQ(std::string(file.begin() + 52, file.begin() + 56), "data");
    EXPECT_EQ(ChunkWalker::Le32(&file[56]), static_cast<uint32_t>(expectedData));
  }

  CloseAll();
  ProjektInfo* back = Load(path);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Describe(back), expected);
  EXPECT_EQ(back->ProjektSaved, 1);
  int n = 0;
  for (SampleInfo* t = GetTrack(back, 0); t; t = NextEntry(t), n++) {
    EXPECT_EQ(ReadAll(t), data[n]) << "track " << n;
    // The overview is the peaks of what was read.
    if (c.bits == 16 && (c.mode & MEM_RAM)) {
      EXPECT_EQ(ReadAll(t->si_Overview), ModelLevel(data[n], 2, 32767));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PhysicalRoundTrip,
    ::testing::Values(PhysicalCase{"TWO.RAP", MEM_RAM, 2, 16}, PhysicalCase{"ST.RAP", MEM_RAM | MEM_STEREO, 1, 16},
                      PhysicalCase{"EIGHT.RAP", MEM_RAM, 1, 8}, PhysicalCase{"TWO.HDP", MEM_HD, 2, 16}),
    [](const auto& info) {
      std::string s = info.param.name;
      for (char& ch : s)
        if (ch == '.') ch = '_';
      return s;
    });

TEST_F(ProjfileTest, FailedSaveLeavesThePreviousFileByteIdentical) {
  ProjektInfo* p = MakePhysical("KEEP.RAP", 2, 40000, MEM_RAM, TempDir());
  ASSERT_NE(p, nullptr);
  AddCursor(p, 10, "one");
  ASSERT_EQ(SaveProjekt(p), 1);
  const std::string path = PathOf(p);
  const std::vector<uint8_t> before = Bytes(path);
  AddCursor(p, 20, "two");
  for (int64_t fitting : {0, 100, 70000}) {
    FileInstrumentation disk;
    disk.failWritesAfterBytes = fitting;
    SetFileInstrumentation(&disk);
    ui->shown.clear();
    EXPECT_EQ(SaveProjekt(p), 0) << fitting;
    SetFileInstrumentation(nullptr);
    EXPECT_EQ(Bytes(path), before) << fitting;
    EXPECT_FALSE(ui->Ids().empty());
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(TempDir()))
      files += e.path().filename().string().find("KEEP.RAP") == 0;
    EXPECT_EQ(files, 1);
  }
  EXPECT_EQ(SaveProjekt(p), 1);
  EXPECT_NE(Bytes(path), before);
}

// A folder, name or video path one character longer than its fixed field
// takes is refused with its message before anything is written; one that just
// fits is stored whole.
TEST_F(ProjfileTest, PathsLongerThanTheirFieldAreRefusedAndTheOldFileKept) {
  struct Row {
    const char* what;
    int fieldLength;  // characters the field keeps besides its terminator
    int extra;        // 0: fits exactly, 1: one too many
  } rows[] = {
      {"folder", 129, 0}, {"folder", 129, 1}, {"name", 127, 0},
      {"name", 127, 1},   {"video path", 259, 0}, {"video path", 259, 1},
  };
  const std::string base = TempDir();  // ends in "/"
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.what) + " +" + std::to_string(row.extra));
    CloseAll();
    const size_t length = static_cast<size_t>(row.fieldLength + row.extra);
    std::string dir = TempDir(), name = "SRC.RAP", value;
    if (std::string(row.what) == "folder") {
      ASSERT_LT(base.size(), length);
      value = base + std::string(length - base.size(), 'd');  // stored without its last "/"
      dir = value + "/";
      std::filesystem::create_directories(dir);
    } else if (std::string(row.what) == "name") {
      name = std::string(length - 4, 'n') + ".RAP";
      value = name;
    } else {
      value = base + std::string(length - base.size() - 4, 'v') + ".avi";
    }
    ASSERT_EQ(value.size(), length);
    ProjektInfo* src = MakePhysical(name, 1, 1000, MEM_RAM, dir);
    ASSERT_NE(src, nullptr);
    ASSERT_EQ(SaveProjekt(src), 1);
    ProjektInfo* vip = MakeVip(1, "LONG.VIP");
    ASSERT_EQ(SaveVIP(vip), 1);
    const std::vector<uint8_t> before = Bytes(PathOf(vip));
    AddObject(vip, 0, src, 0, 0, 100, 0);
    if (std::string(row.what) == "video path") vip->pi_AviFileName = value;
    ui->shown.clear();
    const int saved = SaveVIP(vip);
    if (row.extra == 0) {
      EXPECT_EQ(saved, 1);
      EXPECT_TRUE(ui->shown.empty());
      std::string stored = value;
      stored += '\0';
      const std::vector<uint8_t> after = Bytes(PathOf(vip));
      EXPECT_NE(std::search(after.begin(), after.end(), stored.begin(), stored.end()), after.end());
      continue;
    }
    EXPECT_EQ(saved, 0);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text,
              "The " + std::string(row.what) + "\n" + value + "\nis too long to be stored in the project file.");
    EXPECT_EQ(Bytes(PathOf(vip)), before);
    EXPECT_FALSE(std::filesystem::exists(PathOf(vip) + ".saving~"));
  }
}

TEST_F(ProjfileTest, SaveRules) {
  ProjektInfo* never = MakePhysical("NEVER.RAP", 1, 1000, MEM_RAM, TempDir());
  ProjektInfo* vip = MakeVip(1);
  AddObject(vip, 0, never, 0, 0, 100, 0);
  // A source that was never saved: 61242 and nothing written.
  EXPECT_EQ(SaveVIP(vip), 0);
  EXPECT_EQ(ui->Ids(), std::vector<int>{0});
  EXPECT_NE(ui->shown[0].text.find("NEVER.RAP"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(PathOf(vip)));
  // Only VIPs go through SaveVIP.
  EXPECT_EQ(SaveVIP(never), 0);
  // A read-only HD project is not written without force, and that is success.
  ProjektInfo* hd = MakePhysical("RO.HDP", 1, 1000, MEM_HD, TempDir());
  hd->pi_Flags |= PIF_READONLY;
  EXPECT_EQ(SaveProjekt(hd), 1);
  EXPECT_FALSE(std::filesystem::exists(PathOf(hd)));
  EXPECT_EQ(SaveProjektFile(hd, PathOf(hd), 1), 1);
  EXPECT_TRUE(std::filesystem::exists(PathOf(hd)));
}

TEST_F(ProjfileTest, FileInfoOfHeads) {
  ProjektInfo* hd = MakeSource("INFO.HDP", 3, 1000, MEM_HD);
  ProjektInfo* vip = MakeVip(5, "INFO.VIP");
  ASSERT_EQ(SaveVIP(vip), 1);
  for (auto [path, query, want] : {std::tuple{PathOf(hd), 1, 3}, std::tuple{PathOf(hd), 2, int(MEM_HD)},
                                   std::tuple{PathOf(vip), 1, 5}, std::tuple{PathOf(vip), 2, 0}}) {
    std::string name = path;
    HMMIO f = MyOpenFile(name, MMIO_READ, 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(GetProjektFileInfo(path, f, query), want) << path << " " << query;
    Close(f);
  }
}

TEST_F(ProjfileTest, HdProjectOnACdRomBecomesReadOnly) {
  ProjektInfo* hd = MakeSource("DISC.HDP", 2, 1000, MEM_HD);
  const std::string path = PathOf(hd);
  CloseAll();
  auto* real = IsCDROMDrive;
  IsCDROMDrive = [](const std::string&) { return true; };
  ProjektInfo* p = Load(path);
  IsCDROMDrive = real;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pi_Flags & 0x30, 0x30u);
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) EXPECT_TRUE(t->si_TrackFlags & TRK_READONLY);
}

// Where a VIP finds its source again: an open project of that name, the
// stored folder, the VIP's folder, the default folder of its kind, or where
// the user points; Skip drops the source's objects.
class Relink : public ProjfileTest {
 protected:
  void SetUp() override {
    ProjfileTest::SetUp();
    const char* home = std::getenv("HOME");
    if (home) oldHome = home;
    setenv("HOME", (TempDir() + "home").c_str(), 1);
    for (const char* d : {"src", "vip", "other", "home/Tessaroven/RAP"})
      std::filesystem::create_directories(TempDir() + d);
  }
  void TearDown() override {
    setenv("HOME", oldHome.c_str(), 1);
    ProjfileTest::TearDown();
  }
  std::string oldHome;
};

TEST_F(Relink, SourcesAreFoundInTheOrderOfThePlaces) {
  struct Row {
    const char* name;
    const char* moveTo;       // where SRC.RAP goes before the VIP is opened (null: stays)
    bool keepOpen;
    std::vector<UiAnswer> answers;
    const char* dialogPick;   // the file the search dialog gives (null: cancelled)
    int objects;
    std::vector<int> ids;     // boxes and questions, in order (0: a text)
  } rows[] = {
      {"open by name", nullptr, true, {}, nullptr, 1, {}},
      {"stored folder", nullptr, false, {}, nullptr, 1, {}},
      {"the VIP's folder", "vip/", false, {}, nullptr, 1, {0}},
      {"the default folder", "home/Tessaroven/RAP/", false, {}, nullptr, 1, {0}},
      {"nowhere: Skip", "gone/", false, {UiAnswer::Button2}, nullptr, 0, {61365}},
      {"nowhere: Search finds it", "other/", false, {UiAnswer::Button1}, "other/SRC.RAP", 1, {61365, 0}},
      {"nowhere: Search cancelled", "other/", false, {UiAnswer::Button1}, nullptr, 0, {61365}},
      {"nowhere: a failed open asks again", "other/", false, {UiAnswer::Button1, UiAnswer::Button1, UiAnswer::Button2},
       "other/NOPE.RAP", 0, {61365, 0, 61365}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CloseAll();
    ProjektInfo* src = MakePhysical("SRC.RAP", 1, 1000, MEM_RAM, TempDir() + "src/");
    ASSERT_EQ(SaveProjekt(src), 1);
    ProjektInfo* vip = MakeVip(1, "USE.VIP");
    vip->pi_Directory = TempDir() + "vip/";
    AddObject(vip, 0, src, 0, 0, 100, 0);
    ASSERT_EQ(SaveVIP(vip), 1);
    const std::string vipPath = PathOf(vip);
    if (row.keepOpen)
      DeleteProjekt(vip);
    else
      CloseAll();
    if (row.moveTo) {
      std::filesystem::create_directories(TempDir() + row.moveTo);
      std::filesystem::rename(TempDir() + "src/SRC.RAP", TempDir() + row.moveTo + "SRC.RAP");
    }
    ui->shown.clear();
    ui->fileRequests.clear();
    for (UiAnswer a : row.answers) ui->Answer(a);
    if (row.dialogPick) {
      ui->AnswerFile(FileDialogResult{TempDir() + row.dialogPick, 1});
      ui->AnswerFile(std::nullopt);
    }
    ProjektInfo* back = Load(vipPath);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(GetTrack(back, 0)->si_Objects.count, row.objects);
    EXPECT_EQ(ui->Ids(), row.ids);
    if (!ui->fileRequests.empty()) {  // the search starts in the stored folder
      EXPECT_EQ(ui->fileRequests[0].initialPath.find(TempDir() + "src"), 0u) << ui->fileRequests[0].initialPath;
    }
    if (row.moveTo) std::filesystem::remove(TempDir() + row.moveTo + "SRC.RAP");
    if (!row.keepOpen) std::filesystem::remove_all(TempDir() + "src");
    std::filesystem::create_directories(TempDir() + "src");
  }
}

}  // namespace
