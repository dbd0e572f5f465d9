#pragma once
// The waveform generator: a test signal (rectangle, triangle, sine, rising
// or falling saw tooth, white noise) of a frequency and a length written
// into the clipboard project, made anew in the format of the active
// project, from where the user pastes it. Every track gets the same wave;
// both channels of a stereo track the same value. ui thread.
#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

constexpr int GEN_RECTANGLE = 0;
constexpr int GEN_TRIANGLE = 1;
constexpr int GEN_SINE = 2;
constexpr int GEN_SAW_UP = 3;
constexpr int GEN_SAW_DOWN = 4;
constexpr int GEN_NOISE = 5;

// What dialog 240 edits.
struct GeneratorSettings {
  double frequency = 1000.0;  // Hz
  double length = 0.0;        // frames
  int waveform = GEN_RECTANGLE;
};

// The waveform chosen last (kept while the program runs).
int GeneratorWaveform();

// The longest signal the clipboard can take in the project's format:
// 2^30 frames, fewer when a track's values would not be counted.
int64_t MaxGeneratorLength(ProjektInfo* projekt);
// The dialog's OK: the length must lie in 0..MaxGeneratorLength and the
// frequency be a finite number above 0, else the range message and false.
bool CheckGeneratorSettings(ProjektInfo* projekt, const GeneratorSettings& settings);

// Effects > Generator...: refused on a VIP or a read-only project (the
// messages of CheckPhysicalWritable); dialog 240 with 1000 Hz, one second
// and the waveform chosen last; OK makes the clipboard of the length and
// fills it. 1 when a signal was generated.
int RunWaveformGenerator(ProjektInfo* projekt);

// Fills every track of the project (in the long-action frame: the abort
// stops it); the noise generator starts from its seed each time, so equal
// settings give equal data. 1 when done, 0 when aborted.
int GenerateIntoProjekt(ProjektInfo* projekt, int waveform, double frequency);
// One track from its start to its end; any other waveform index leaves it
// alone. frequency is taken at the project's rate. 1 when done, 0 when
// aborted or its pointer could not be had.
int GenerateTrack(ProjektInfo* projekt, SampleInfo* track, int waveform, double frequency);

// The noise source: 0..32767, the C runtime's rand formula.
void SeedGeneratorNoise(uint32_t seed);
int32_t NextGeneratorNoise();
