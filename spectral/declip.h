#pragma once
// Declipping: runs of samples beyond a level near full scale, with the few
// samples in which the signal settles back, are redrawn by a cubic through
// two samples before the run and two after it. An optional first pass
// lowers the span just enough that the redrawn peaks fit below full scale.
//
// Every pass walks the span page by page through sample pointers, so an HD
// track is never held whole in memory. The engine works on the 16-bit
// integer scale: a 4-byte track (floats on the 24-bit scale) is divided by
// 256 on reading and multiplied back on writing. ui thread.
#include <cstdint>
#include <string>

struct ProjektInfo;
struct SampleInfo;

namespace spectral {

// The user's settings, edited by dialog 1561 and kept in ".dcl" files.
struct DeclipSettings {
  int32_t minClipped = 3;    // a run must reach this many samples (at least 2 count)
  float levelDB = -0.1f;     // the level relative to the track's full scale
  int32_t steady = 1;        // settling samples the repair includes (1..18)
  int32_t flags = 1;         // bit 0: lower the span to fit the peaks first
};
constexpr int32_t kDeclipAdjustLevel = 0x1;
// The steady buffer holds steady + 1 samples.
constexpr int kSteadyBufferSize = 19;
// A run that settles only later than this is left as it is.
constexpr int32_t kMaxRepairLength = 1000;

// Run-time state: the settings, the working values of the last run and the
// dialog's preview mark; reset with every area's state.
struct DeclipState {
  DeclipSettings settings;
  float headroomGain = 1.0f;
  int32_t repairs = 0;       // runs repaired by the last Declip
  int32_t previewValid = 0;  // the "Preview" project holds the current settings
  bool escapeSeen = false;   // an Escape press a run noted for its next look
  std::string setupDirectory;  // where the setup file dialog starts (empty: the data folder)
};
extern DeclipState& TheDeclipState;

// Processes every track of a physical project over frames [start, start +
// length), then rebuilds the overview, redraws and shows "Clippings: n" in
// status pane 2. 1 when the run went through, 0 when the user stopped it
// (Escape answered Cancel, or the abort command): the span then holds
// partly changed data, which the caller restores.
int Declip(ProjektInfo* projekt, int32_t start, int32_t length);

// The two passes over one track's frames [start, start + length), both
// channels of an interleaved pair; 0 when the user stopped them, else 1 (a
// pointer that cannot be made ends the pass for that track quietly).
// The measuring pass runs only with kDeclipAdjustLevel: it finds the largest
// value the cubics would draw, lowers the headroom gain to fit it below full
// scale (times 0.999) and scales the stretch by the gain found so far.
int DeclipMeasurePass(SampleInfo* track, int32_t start, int32_t length);
// The repair pass: threshold times the headroom gain, the runs redrawn.
int DeclipRepairPass(SampleInfo* track, int32_t start, int32_t length);

// Fills out[0 .. n-1] with the cubic through the four points, in Newton's
// divided-difference form. False, out untouched, when two nodes coincide.
bool FitCubic(double* out, int32_t n, double x0, double y0, double x1, double y1, double x2,
              double y2, double x3, double y3);

// The settling test: the new sample enters at position steady of the
// buffer; the buffer must then fall strictly from position 0 to steady when
// the reference is above 0, rise strictly when it is below; a reference of 0
// is always steady. When the test fails the buffer moves down by one.
struct SteadyBuffer {
  float values[kSteadyBufferSize] = {};
  bool IsSteady(float sample, float reference, int32_t steady);
  // After a repair the older positions start from silence.
  void ClearOlder(int32_t steady);
  void Clear();
};

}  // namespace spectral
