#pragma once
// The equalizer's band engine: peaking bands, each a second-order all-pass
// section mixed with its input. The band table is turned into coefficients by
// measuring each band's impulse response (so a band's far-away gain is 1),
// and the coefficients are handed out as work blocks, the form the mixer's
// channel strips run on. One engine, shared by its users; the last
// computation wins. ui thread.
#include <cstdint>

struct MixTrack;
struct MixMaster;
struct EQFilterState;

constexpr int kMaxEQBands = 5;
constexpr int kEQResponseBins = 257;

struct EQBandEntry {
  float eb_Freq;   // Hz
  float eb_Width;  // Hz: frequency / Q for a boost, 2 frequency / Q for a cut
  float eb_Level;  // dB
  float eb_Norm;   // computed: the input scale that brings the far-away gain to 1
  float eb_Cos;    // computed: c = -cos(2 pi frequency / rate)
  float eb_Pole;   // computed: d = exp(-2 pi width / rate)
  float eb_Mix;    // computed: K = 1 / (10^(level / 20) + 1)
};

// A band as the mixer holds it: norm, c, d, (1 + d) c, K, 1 - K, then the
// filter state of two channels (four values each).
struct EQWorkBlock {
  float wb_Norm, wb_Cos, wb_Pole, wb_PoleCos, wb_Mix, wb_MixInv;
  float wb_State[8];
};

// The processor's copy of a band: its coefficients and the filter state of
// two channels side by side (previous input, input before, previous output,
// output before).
struct EQWorkBand {
  float norm, c, d, dc, k, k1;
  float x1[2], x2[2], y1[2], y2[2];
};

struct EQEngine {
  EQBandEntry bands[kMaxEQBands] = {};
  int32_t bandCount = 0;
  EQWorkBlock blocks[kMaxEQBands] = {};
  EQWorkBand work[kMaxEQBands] = {};
  double response[kEQResponseBins] = {};  // summed dB response, bins 0..256
  float volumeFactor = 1.0f;  // 10^(volume / 20)
  int32_t plotVolume = 0;     // dB the plotted response is shifted by
  int32_t bypass = 0;         // the input passes with factor 1
  int32_t readPos = 0;        // a buffer's reading: value address in the track
  int32_t readCount = 0;      // values to produce
};
extern EQEngine& TheEQEngine;
// The engine's words under the names the dialogs and the test use.
extern float& EQVolumeFactor;
extern int32_t& EQPlotVolume;
extern int32_t& EQBypass;
extern int32_t& EQReadPos;
extern int32_t& EQReadCount;

// A band at or above half the rate works at this share of the rate, and a
// Q at or below 0 (or not a number) as the least Q the dialogs offer.
constexpr float kEQTopShare = 0.48f;
constexpr float kEQLeastQ = 0.1f;
constexpr float kEQLevelLimit = 30.0f;

// The band law's constants and measured norm of every band in use, and the
// summed response (drawn only by the dialogs, which pass their window).
void CalcEQResponse(int32_t rate);
// Copies the computed coefficients into the work blocks; with reset also
// zeroes their filter states. Nothing without bands in use.
void PrepareEQ(int reset);

// The three bands of a strip or the master as coefficients of their filter
// states (the strip's left and right states alike), at the current project's
// rate (44100 without one). The filter histories stay as they are. The
// window is the dialog that plots the response; the mixer passes none.
void CalcStripEQ(MixTrack* strip, void* window);
void CalcMasterEQ(MixMaster* master, void* window);
// The same at a given rate.
void CalcStripEQAt(MixTrack* strip, int32_t rate);
void CalcMasterEQAt(MixMaster* master, int32_t rate);

// A work block and the mixer's filter state field by field.
void StateToWorkBlock(const EQFilterState& s, EQWorkBlock& b);
void WorkBlockToState(const EQWorkBlock& b, EQFilterState& s);
