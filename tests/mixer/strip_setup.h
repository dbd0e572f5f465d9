#pragma once
// A VIP whose every strip and master has every stage at work: two EQ bands,
// an echo of each mode, a compressor with distortion; on the master gain,
// width, a band and a limiter. For the chains' tests.
#include "effects/eq.h"
#include "mixer/strips.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"

inline void EveryStageOn(ProjektInfo* vip) {
  vip->pi_CardMode = VIPCARDS_SINGLE;
  int i = 0;
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t), i++) {
    MixTrack& m = t->si_Mix;
    m.mt_EQ[0] = {4.0f + i, 200, 1};
    m.mt_EQ[2] = {-6, 6000, 2};
    CalcStripEQAt(&m, vip->pi_Rate);
    m.mt_Echo.echo_Delay = 20 + i;
    m.mt_Echo.echo_Mode = i % 4;
    SetEchoDelay(&m.mt_Echo, 0.4);
    m.mt_Dynamics.dyn_Ratio = 3;
    m.mt_Dynamics.dyn_Thres = -18;
    m.mt_Dynamics.dyn_Attack = 5;
    m.mt_Dynamics.dyn_Distortion = 30;
    SetupDynamicsAt(&m.mt_Dynamics, vip->pi_Rate);
  }
  MixMaster& mm = vip->pi_MixMaster;
  mm.mm_GainL = 0.8f;
  mm.mm_GainR = 1.2f;
  mm.mm_Width = 140;
  mm.mm_EQ[1] = {5, 2500, 0.7f};
  CalcMasterEQAt(&mm, vip->pi_Rate);
  mm.mm_Dynamics.dyn_Ratio = 2;
  mm.mm_Dynamics.dyn_Typ = DYNTYPE_LIMITER;
  mm.mm_Dynamics.dyn_Thres = -3;
  SetupDynamicsAt(&mm.mm_Dynamics, vip->pi_Rate);
}
