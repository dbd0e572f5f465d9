#include "effects/eq.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "effects/fft.h"
#include "model/project/projekt.h"
#include "model/store/mixrecords.h"

namespace {

constexpr int kProbe = 512;
constexpr int kProbeOrder = 9;
constexpr float kTwoPi = 6.28318f;

// Excites the band with one impulse of 10000 through the band law (input
// scale 1) and writes its 512 output values.
void ProbeBand(const EQBandEntry& b, double* out) {
  const float d = b.eb_Pole, c = b.eb_Cos, k = b.eb_Mix;
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (int i = 0; i < kProbe; i++) {
    const float x = i == 0 ? 10000.0f : 0.0f;
    const float y = d * (x - y2) + (1 + d) * c * (x1 - y1) + x2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = std::fabs(y) < 0.001f ? 0.0f : y;
    out[i] = (1 - k) * (x - y) + k * (x + y);
  }
}

void MeasureBand(EQBandEntry& b, int32_t rate) {
  // Past half the rate the cosine mirrors the band down; a level beyond
  // what the dialogs offer (or none) would take the response off the plot.
  if (!(b.eb_Level == b.eb_Level)) b.eb_Level = 0;
  // A band at 0 Hz or below (or at no number) would ring at full scale or
  // close to silence: it passes the signal as it is.
  if (!(b.eb_Freq > 0)) {
    b.eb_Freq = std::min(1000.0f, kEQTopShare * static_cast<float>(rate));
    b.eb_Level = 0;
    b.eb_Width = b.eb_Freq / kEQLeastQ;
  }
  b.eb_Level = std::clamp(b.eb_Level, -kEQLevelLimit, kEQLevelLimit);
  if (!(b.eb_Freq < rate / 2.0f)) b.eb_Freq = kEQTopShare * static_cast<float>(rate);
  if (!(b.eb_Width > 0) || std::isinf(b.eb_Width)) b.eb_Width = b.eb_Freq / kEQLeastQ;
  b.eb_Mix = 1.0f / (std::pow(10.0f, b.eb_Level * 0.05f) + 1.0f);
  b.eb_Cos = -std::cos(b.eb_Freq / rate * kTwoPi);
  b.eb_Pole = std::exp(-kTwoPi * b.eb_Width / rate);
  double re[kProbe], im[kProbe] = {};
  ProbeBand(b, re);
  MagnitudeFFT(re, im, kProbeOrder);
  // The gain far from the centre: at DC for a band high up, at the top bin
  // for one low down.
  const double reference = b.eb_Freq >= rate / 8.0 ? re[0] : re[255];
  b.eb_Norm = reference > 0 ? static_cast<float>(10000.0 / (reference * kProbe)) : 1.0f;
  for (int k = 0; k < kEQResponseBins; k++) {
    const double mag = std::max(re[k] * b.eb_Norm, 0.01);
    TheEQEngine.response[k] += 20.0 * std::log10(mag / (10000.0 / kProbe));
  }
}

// A band of the mixer in the table: all three take part, a 0 dB band flat.
EQBandEntry TableBand(const EQBand& band) {
  EQBandEntry e{};
  e.eb_Freq = band.eqb_Freq;
  e.eb_Level = band.eqb_Level;
  const float q = band.eqb_Q > 0 ? band.eqb_Q : kEQLeastQ;
  e.eb_Width = band.eqb_Level > 0 ? band.eqb_Freq / q : 2 * band.eqb_Freq / q;
  return e;
}

int32_t CurrentRate() {
  return CurrentProjekt && CurrentProjekt->pi_Rate > 0 ? CurrentProjekt->pi_Rate : 44100;
}

// Loads the three bands and blocks, computes and stores the blocks back
// into every state the band has (stride apart).
void CalcBands(const EQBand* bands, EQFilterState* states, int perBand, int32_t rate) {
  EQEngine& e = TheEQEngine;
  for (int i = 0; i < 3; i++) {
    StateToWorkBlock(states[i * perBand], e.blocks[i]);
    e.bands[i] = TableBand(bands[i]);
  }
  e.bandCount = 3;
  CalcEQResponse(rate > 0 ? rate : 44100);
  PrepareEQ(0);
  for (int i = 0; i < 3; i++)
    for (int s = 0; s < perBand; s++) {
      // Each state keeps its own history; only the coefficients are new.
      EQWorkBlock b = e.blocks[i];
      EQWorkBlock own;
      StateToWorkBlock(states[i * perBand + s], own);
      std::copy(std::begin(own.wb_State), std::end(own.wb_State), std::begin(b.wb_State));
      WorkBlockToState(b, states[i * perBand + s]);
    }
}

}  // namespace

void CalcEQResponse(int32_t rate) {
  EQEngine& e = TheEQEngine;
  std::fill(std::begin(e.response), std::end(e.response), 0.0);
  if (rate <= 0) return;
  for (int i = 0; i < e.bandCount && i < kMaxEQBands; i++) MeasureBand(e.bands[i], rate);
}

void PrepareEQ(int reset) {
  EQEngine& e = TheEQEngine;
  for (int i = 0; i < e.bandCount && i < kMaxEQBands; i++) {
    const EQBandEntry& b = e.bands[i];
    EQWorkBlock& w = e.blocks[i];
    w.wb_Norm = b.eb_Norm;
    w.wb_Cos = b.eb_Cos;
    w.wb_Pole = b.eb_Pole;
    w.wb_PoleCos = (1 + b.eb_Pole) * b.eb_Cos;
    w.wb_Mix = b.eb_Mix;
    w.wb_MixInv = 1 - b.eb_Mix;
    EQWorkBand& v = e.work[i];
    v.norm = w.wb_Norm;
    v.c = w.wb_Cos;
    v.d = w.wb_Pole;
    v.dc = w.wb_PoleCos;
    v.k = w.wb_Mix;
    v.k1 = w.wb_MixInv;
    if (reset) {
      std::fill(std::begin(w.wb_State), std::end(w.wb_State), 0.0f);
      for (int ch = 0; ch < 2; ch++) v.x1[ch] = v.x2[ch] = v.y1[ch] = v.y2[ch] = 0.0f;
    }
  }
}

void StateToWorkBlock(const EQFilterState& s, EQWorkBlock& b) {
  b.wb_Norm = s.flt_InGain;
  b.wb_Cos = std::bit_cast<float>(s.flt_Kind);
  b.wb_Pole = s.flt_AllpassB;
  b.wb_PoleCos = s.flt_AllpassC;
  b.wb_Mix = s.flt_DryMix;
  b.wb_MixInv = s.flt_WetMix;
  const float st[8] = {s.flt_In1, s.flt_In2, s.flt_In1B, s.flt_In2B, s.flt_Out1, s.flt_Out2, s.flt_Out1B, s.flt_Out2B};
  std::copy(std::begin(st), std::end(st), std::begin(b.wb_State));
}

void WorkBlockToState(const EQWorkBlock& b, EQFilterState& s) {
  s.flt_InGain = b.wb_Norm;
  s.flt_Kind = std::bit_cast<uint32_t>(b.wb_Cos);
  s.flt_AllpassB = b.wb_Pole;
  s.flt_AllpassC = b.wb_PoleCos;
  s.flt_DryMix = b.wb_Mix;
  s.flt_WetMix = b.wb_MixInv;
  float* st[8] = {&s.flt_In1, &s.flt_In2, &s.flt_In1B, &s.flt_In2B, &s.flt_Out1, &s.flt_Out2, &s.flt_Out1B, &s.flt_Out2B};
  for (int i = 0; i < 8; i++) *st[i] = b.wb_State[i];
}

void CalcStripEQAt(MixTrack* strip, int32_t rate) {
  if (strip) CalcBands(strip->mt_EQ, strip->mt_EQState, 2, rate);
}
void CalcMasterEQAt(MixMaster* master, int32_t rate) {
  if (master) CalcBands(master->mm_EQ, master->mm_EQState, 1, rate);
}
void CalcStripEQ(MixTrack* strip, void*) { CalcStripEQAt(strip, CurrentRate()); }
void CalcMasterEQ(MixMaster* master, void*) { CalcMasterEQAt(master, CurrentRate()); }
