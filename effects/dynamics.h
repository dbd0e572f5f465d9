#pragma once
// The dynamics effect: compressor, expander, limiter, limiter with make-up
// gain, noise gate and a waveshaper, as a gain that follows the peaks of
// blocks of the signal one block ahead, ramping inside each block towards
// the next block's target. Offline over a project's span (one or two
// tracks, both with the same gain) and buffer by buffer for the dialog's
// real-time test. ui thread.
#include <cstdint>
#include <string>

struct ProjektInfo;
struct SampleInfo;
struct DynamicsRecord;

constexpr int16_t DYN_COMPRESSOR = 1;
constexpr int16_t DYN_EXPANDER = 2;
constexpr int16_t DYN_LIMITER = 3;
constexpr int16_t DYN_GATE = 4;
constexpr int16_t DYN_LIMITER100 = 5;
constexpr int16_t DYN_DISTORTION = 6;

struct DynamicsParams {
  int16_t dp_Threshold = 0;  // dB
  float dp_Ratio = 0.0f;
  int16_t dp_Gate = -100;  // dB
  int16_t dp_Attack = 20;  // ms
  int16_t dp_Release = 100;  // ms
  int16_t dp_Type = DYN_COMPRESSOR;
  int16_t dp_Bypass = 0;
  int16_t dp_FirstBlock = 1;
  int32_t dp_LastPeak = 0;
  float dp_Gain = 1.0f;
  int32_t dp_Distortion = 0;  // percent, -100..100
  int32_t dp_DistDB = -20;    // dB, -100..0
  int16_t* dp_ShapeTable = nullptr;
};

constexpr const char* kDynamicsTrackMessage = "Dynamics work on projects of one or two tracks.";

// The record the dialog and the processor work on (the global one unless a
// dialog points it elsewhere).
extern DynamicsParams*& CurrentDynamicsParams;
DynamicsParams& TheDynamicsParams();

// The dialog's type buttons: every parameter of the type's preset, the
// shaping table dropped.
void SetDynamicsPreset(DynamicsParams& p, int type);
// Every value held to what the dialog's faders offer (threshold -60..0,
// gate -100..0, attack 1..500, release 1..2000, ratio 1..10, the limiter's
// 1..20, the limiter 100%'s kept at 100; distortion -100..100 and its level
// -100..0); a ratio that is not a number takes the type's preset, a type
// outside 1..6 is the compressor.
void ClampDynamicsParams(DynamicsParams& p);

// The static gain law for a block whose peak is `peak` (value units of a
// track whose full scale is `max`); gateTest closes the gate below its level.
struct DynamicsLaw {
  float k1 = 1, k2 = 1, k3 = 1, slope = 0, makeUp = 1, gate = 0, max = 32767, ratio = 1;
  int16_t type = DYN_COMPRESSOR;
  float Target(float peak, bool gateTest) const;
};
DynamicsLaw MakeDynamicsLaw(const DynamicsParams& p, int32_t max);

// Processes `length` frames of the track (and of a second mono track, with
// the same gains) from frame `start` into frame `dest` of the same
// track(s), or, with outBuffer, as 16-bit values into it (the track left
// alone). 1 done, 0 aborted, -1 when a sample pointer could not be made.
int ProcessDynamics(DynamicsParams* params, SampleInfo* track, SampleInfo* partner, int32_t start, int32_t length,
                    int32_t dest, int16_t* outBuffer);
// The offline run over frames [start, start + length) of a project of one or
// two tracks, into dest. 1 done; 0 aborted or refused (more than two tracks).
int RunDynamics(ProjektInfo* projekt, DynamicsParams* params, int32_t start, int32_t length, int32_t dest);
// The dialog step of the effect: refuses a project of more than two tracks
// before the dialog; 1 on OK (the record ready for a first block).
int RunDynamicsDialog(ProjektInfo* projekt);
// The real-time test's refill of the unit's buffer at pu_RingIndex.
void SendOneBufferDynamics(struct PlayUnit* unit);
// Begins a test: the first block is analysed anew and the reading starts
// at the project's selection.
void BeginDynamicsTest(ProjektInfo* projekt);

// The ".dyn" setup files (section "Dynamics"). Loading keeps the type when
// the file's is outside 1..6, holds every value to the dialog's ranges, and
// refuses a file over 64 KiB (false, told, nothing changed).
bool LoadDynamicsSetup(const std::string& path, DynamicsParams& p);
bool SaveDynamicsSetup(const std::string& path, const DynamicsParams& p);

// The parameters to and from a mixer record: the record gets its own table
// (built by SetupDynamics, never the dialog's).
void DynamicsParamsFromRecord(const DynamicsRecord& r, DynamicsParams& p);
void DynamicsParamsToRecord(const DynamicsParams& p, DynamicsRecord& r);

// The dialog's fader laws: the ratio fader's value and back.
int RatioToFader(int type, float ratio);
float FaderToRatio(int type, int value);

// The plot's static curve, in pixels of the 200 x 200 square (0, 0 its top
// left; 2.5 pixels per dB, 0 dB in the top right corner): the output level of
// a steady input of each column's level under the gain law that processes
// (gate included), one point per column; 0 when maxPoints is too small.
struct PlotPoint {
  int x, y;
};
constexpr int kDynamicsCurvePoints = 201;
int DynamicsCurve(const DynamicsParams& p, PlotPoint* points, int maxPoints);
// The shaping transfer: 200 points, output in dB (at least -80) of inputs
// -80 .. -0.4 dB; false without a table.
bool DynamicsShapeCurve(const DynamicsParams& p, double* outDb);

// What dialog 169 works on besides CurrentDynamicsParams: the project, and
// in the mixer's use the record and its linked partner's (each keeps a
// shaping table of its own, made by SetupDynamics).
struct DynamicsDialogRecord {
  ProjektInfo* projekt = nullptr;
  DynamicsRecord* record = nullptr;
  DynamicsRecord* partner = nullptr;
  bool createCopy = false;
  bool MixerUse() const { return record != nullptr; }
};
// The project a Test plays: the dialog's, for a VIP its first selected
// object's source; null without one.
ProjektInfo* EffectTestProjekt(ProjektInfo* projekt);
