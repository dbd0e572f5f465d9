/*
 * Turns a project held in memory into text lines whose order follows the project's own structure.
 * Describe starts with the project-wide values and the master, goes on to ranges and cursors, and
 * then takes the tracks one after another, with mix, curves and objects added for virtual projects
 * only. DescribeEQ and DescribeDynamics append to the same vector and serve the master as well as
 * the tracks, told apart by the prefix they are given. Values are printed rather than addresses,
 * so two separately built projects can give equal lines.
 */
#pragma once
// Every field of a project that its project file keeps, one line each, so
// that a project read back can be compared with the one written.
#include <sstream>
#include <string>
#include <vector>

#include "model/base/pools.h"
#include "model/project/mix.h"
#include "model/project/projekt.h"
#include "model/project/viptypes.h"
#include "model/soundfile/openfile.h"
#include "model/store/sample.h"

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
inline constexpr const char* kLeftOut[] = {"range flags", "tempo", "samples per beat", "view amplitudes",
                                    "pointer words", "mm_Width", "save time"};

// Prints with the stream's default six significant digits, so 0.1234567 becomes 0.123457 and
// differences further down do not show. std::to_string would keep six decimals instead and turn
// 0.0000001 into 0.000000, where this gives 1e-07.
inline std::string F(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// Puts the whole record on one line with no field labels: a value is known only by its place, so a
// field added here belongs in a fixed position for both sides of a comparison. The prefix is
// "master" or a track such as "track0".
inline void DescribeDynamics(std::vector<std::string>& out, const std::string& at, const DynamicsRecord& d) {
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

// The caller must pass at least three bands and at least stateCount states, as neither array is
// checked. The master passes 3 states and gets 3 + 3 = 6 lines; a track passes 6 and gets 3 + 6 =
// 9.
inline void DescribeEQ(std::vector<std::string>& out, const std::string& at, const EQBand* bands,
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
inline std::vector<std::string> Describe(ProjektInfo* p) {
  // Lines are matched by their index in this vector, so one range or object too many shifts
  // whatever comes after it.
  std::vector<std::string> out;
  std::ostringstream h;
  // The VIP type counts only for a virtual project; for others a constant -1 stands in, so
  // whatever the field holds makes no difference.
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
  // This line is written for both kinds of project, while the master's EQ, dynamics and chain
  // lines follow for a virtual one only.
  out.push_back("master " + std::to_string(m.mm_Flags) + " " + F(m.mm_GainL) + " " + F(m.mm_GainR) +
                " " + F(m.mm_FaderL) + " " + F(m.mm_FaderR) + " " + F(m.mm_Aux1Return) + " " +
                F(m.mm_Aux2Return) + " " + F(m.mm_Aux1ReturnDb) + " " + F(m.mm_Aux2ReturnDb));
  if (p->pi_Kind == PROJEKT_VIRTUAL) {
    DescribeEQ(out, "master", m.mm_EQ, m.mm_EQState, 3);
    DescribeDynamics(out, "master", m.mm_Dynamics);
    // An empty chain still gives its line, which keeps the count at three.
    for (int c = 0; c < 3; c++) out.push_back("chain " + std::to_string(c) + " " + p->pi_ChainData[c]);
  }
  // Ranges appear in list order, so the same ranges in another order compare as different. An
  // empty list adds no line.
  for (auto* r = FirstEntry<PlayListEntry>(&p->pi_Ranges.list); r; r = NextEntry(r)) {
    std::ostringstream s;
    s << "range " << r->ple_StartSample << ' ' << r->ple_EndSample << ' ' << r->ple_LevelLow << ' '
      << r->ple_LevelHigh << " '" << r->ple_Name << "' " << r->ple_TakeTime << ' ' << r->ple_OrgTrack
      << ' ' << r->ple_OrgPosition;
    out.push_back(s.str());
  }
  for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c)) {
    // A cursor uses the level fields for other values than a range does: the high one is printed
    // as the track, the low one as the index.
    std::ostringstream s;
    s << "cursor " << c->ple_StartSample << ' ' << c->ple_Flags << " '" << c->ple_Name << "' '"
      << c->ple_ISRC << "' track " << c->ple_LevelHigh << " index " << c->ple_LevelLow;
    out.push_back(s.str());
  }
  int n = 0;
  // The number advances in the loop header, so it also counts tracks that leave the body early
  // through the continue below.
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t), n++) {
    const std::string at = "track" + std::to_string(n);
    for (int d = 0; d < kDisplays; d++)
      out.push_back(at + " section" + std::to_string(d) + " " +
                    std::to_string(t->si_Sections[d].vs_StartSample) + " " +
                    std::to_string(t->si_Sections[d].vs_EndSample));
    // A physical project's track ends here, with its section lines as its whole description.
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
    // Each slot gives a line even without points, which then ends at the colon. A point at 100
    // with level 50 and flags 0 adds " 100=50/0".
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
      // The source is named by its project's name and the sample's number in it, for example
      // "SRC.RAP:0", because pointers differ after a reload. The object must have a project, since
      // it is dereferenced unchecked; the project's folder is not part of the line. The curve
      // values are cast to int so that they print as numbers even from a character-sized type.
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
