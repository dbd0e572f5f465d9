#pragma once
// Mix records: one MixTrack per track, one MixMaster per project, and the
// eight automation slots of a track. The track record embeds them, so the
// store owns them; their defaults are in model/project/mix.h. ui thread.
#include <cstdint>

#include "model/base/list.h"

struct PlayListEntry;

struct PlugInChain;

// MixTrack flag word.
constexpr uint32_t MT_LINK = 0x1;
constexpr uint32_t MT_MUTE = 0x2;
constexpr uint32_t MT_SOLO = 0x4;
constexpr uint32_t MT_AUDIBLE = 0x40;
constexpr uint32_t MT_AUTOREAD = 0x100;
constexpr uint32_t MT_PLUGINS = 0x800;

// MixMaster flag word.
constexpr uint32_t MM_STEREO = 0x1;
constexpr uint32_t MM_SMALLWINDOW = 0x8;
constexpr uint32_t MM_AUXMUTE = 0x10;
constexpr uint32_t MM_FXBYPASS = 0x20;
constexpr uint32_t MM_STEREOTRACKS = 0x80;
constexpr uint32_t MM_AUX1SEND = 0x200;
constexpr uint32_t MM_AUX2SEND = 0x400;
constexpr uint32_t MM_PLUGINS = 0x800;
constexpr uint32_t MM_AUX1RETURN = 0x1000;
constexpr uint32_t MM_AUX2RETURN = 0x2000;
constexpr uint32_t MM_AUX1OUT = 0x4000;
constexpr uint32_t MM_AUX2OUT = 0x8000;

constexpr int32_t DYNTYPE_COMPRESSOR = 1;
constexpr int32_t DYNTYPE_EXPANDER = 2;
constexpr int32_t DYNTYPE_LIMITER = 3;
constexpr int32_t DYNTYPE_GATE = 4;
constexpr int32_t DYNTYPE_LIMITER100 = 5;
constexpr int32_t DYNTYPE_DISTORTION = 6;

constexpr int32_t ECHOMODE_SINGLE = 0;
constexpr int32_t ECHOMODE_FEEDBACK = 1;
constexpr int32_t ECHOMODE_MULTITAP = 2;
constexpr int32_t ECHOMODE_TRACKDELAY = 3;

struct EQBand {
  float eqb_Level;  // dB; 0 switches the band off
  float eqb_Freq;   // Hz
  float eqb_Q;
};

struct EQFilterState {
  float flt_InGain;
  uint32_t flt_Kind;
  float flt_AllpassB;
  float flt_AllpassC;
  float flt_DryMix;
  float flt_WetMix;
  float flt_In1, flt_In2;
  float flt_In1B, flt_In2B;
  float flt_Out1, flt_Out2;
  float flt_Out1B, flt_Out2B;
};

struct DynamicsRecord {
  float dyn_Attack;      // ms
  float dyn_Release;     // ms
  float dyn_Thres;       // dB
  float dyn_Ratio;
  float dyn_Gate;        // dB
  int32_t dyn_Distortion;  // percent, 0 = waveshaper off
  int32_t dyn_DistDB;
  int32_t dyn_Typ;       // DYNTYPE_*
  float dyn_AttackSamples;
  float dyn_ReleaseSamples;
  float dyn_ThresLevel;
  float dyn_GateLevel;
  float dyn_LowGain;
  float dyn_OutKnee;
  float dyn_InKnee;
  float dyn_Slope;
  float dyn_Offset;
  float dyn_Peak;
  float dyn_PrevPeak;
  float dyn_Level;
  float dyn_MakeUp;
  float dyn_GainNow;
  float dyn_GainStep;
  int32_t dyn_BlockLen;
  int32_t dyn_Countdown;
  int16_t* dyn_DistTable;  // 32768 entries, owned by the record
};

struct EchoRecord {
  int32_t echo_Delay;         // ms
  int32_t echo_DelaySamples;  // ring length in 16-bit slots
  int32_t echo_Decay;         // gain in 1/16384; 0 = no echo, no ring
  int32_t echo_Mode;          // ECHOMODE_*
  int32_t echo_BufferBytes;
  int32_t echo_Pos;
  int16_t* echo_Buffer;       // owned by the record
};

struct MixTrack {
  uint32_t mt_Flags;
  float mt_Gain;
  float mt_FaderPos;   // 90 = 0 dB
  float mt_Pan;        // 0 left, 1 centre, 2 right
  uint32_t mt_Spare;
  float mt_Aux1Send;
  float mt_Aux2Send;
  float mt_Aux1SendDb;
  float mt_Aux2SendDb;
  EQBand mt_EQ[3];
  DynamicsRecord mt_Dynamics;
  EchoRecord mt_Echo;
  EQFilterState mt_EQState[6];
  PlugInChain* mt_PlugInChain;  // the track's plug-in chain, null when none
};

struct MixMaster {
  uint32_t mm_Flags;
  float mm_GainL, mm_GainR;
  float mm_FaderL, mm_FaderR;
  int32_t mm_Width;
  float mm_Aux1Return, mm_Aux2Return;
  float mm_Aux1ReturnDb, mm_Aux2ReturnDb;
  EQBand mm_EQ[3];
  DynamicsRecord mm_Dynamics;
  EQFilterState mm_EQState[3];
  int32_t mm_PeakL[10];
  int32_t mm_PeakR[10];
  PlugInChain* mm_PlugInChain;
  PlugInChain* mm_Aux1Chain;
  PlugInChain* mm_Aux2Chain;
};

// Automation slot flags (curves 2-7; curves 0 and 1 follow TRK_SHOWVOLUME and
// TRK_SHOWPAN).
constexpr uint32_t AS_SHOWN = 0x1;
constexpr uint32_t AS_ACTIVE = 0x2;
constexpr int kAutomationSlots = 8;

// One automation curve of a track: points (PlayListEntry) in position order.
struct AutomationSlot {
  CountedList as_Points;
  int32_t as_ParamId;
  int32_t as_LastSent;
  uint32_t as_Flags;
  // Raised by whatever links, unlinks or moves a point of the curve.
  uint32_t as_Edits;
  // Where the last lookup on the curve stopped: a render moves forward buffer
  // by buffer, and each lookup starting there keeps its cost flat with the
  // position. Trusted only by the slot it was taken in (a copied slot holds
  // another's) and while as_Edits is what it was then.
  const PlayListEntry* as_Cursor;
  const AutomationSlot* as_CursorOwner;
  uint32_t as_CursorEdits;
};
