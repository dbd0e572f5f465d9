#pragma once
// The rules of the two equalizer dialogs that need no window: their values,
// the band table they build, the parametric dialog's three setups kept in
// memory, the faders' laws, the plots' geometry and the ".peq" / ".geq"
// setup files. ui thread.
#include <cstdint>
#include <string>
#include <vector>

struct ProjektInfo;
struct MixTrack;
struct MixMaster;

// Dialog 153: three bands and a volume.
struct ParaEQSettings {
  float level[3] = {0, 0, 0};           // dB
  uint32_t freq[3] = {100, 1000, 16000};  // Hz
  float q[3] = {1, 1, 1};
  int32_t volume = 0;  // dB
  bool createCopy = false;
};

// Dialog 1538: five bands and a volume.
struct GrafEQSettings {
  double level[5] = {0, 0, 0, 0, 0};
  int32_t freq[5] = {100, 300, 1000, 3000, 10000};
  double q[5] = {1, 1, 1, 1, 1};
  int32_t volume = 0;
  bool createCopy = false;
};

// What dialog 153 works on: the settings and, in the mixer's use, the
// records it writes (a strip and its linked partner, or the master).
struct ParaEQDialogRecord {
  ParaEQSettings settings;
  ProjektInfo* projekt = nullptr;
  MixTrack* track = nullptr;
  MixTrack* partner = nullptr;
  MixMaster* master = nullptr;
  bool MixerUse() const { return track || master; }
};
struct GrafEQDialogRecord {
  GrafEQSettings settings;
  ProjektInfo* projekt = nullptr;
};

// The band table of the dialogs: the bands whose level is not 0, in order,
// width frequency / Q for a boost and twice that for a cut; the volume; the
// response computed at the rate. Mixer use writes its records instead
// (CalcStripEQ / CalcMasterEQ).
void ApplyParaEQ(const ParaEQDialogRecord& r, int32_t rate);
void ApplyGrafEQ(const GrafEQSettings& s, int32_t rate);
// The values of a mixer record (strip or master) into the dialog's.
void ParaEQFromRecord(ParaEQDialogRecord& r);

// The three setups of dialog 153 (frequency 1 of 0: empty) and the current one.
struct EQSetupSlot {
  uint16_t freq[3] = {0, 0, 0};
  float q[3] = {0, 0, 0};
  float level[3] = {0, 0, 0};
  int32_t volume = 0;
};
struct EQSetupSlots {
  EQSetupSlot slot[3];
  int index = 0;
};
EQSetupSlots& TheEQSetupSlots();
// The dialog opening: in effect use a non-empty current setup replaces the
// values; then every empty setup takes them.
void OpenEQSetups(ParaEQSettings& s, bool effectUse);
// The values into the current setup, and a change to another.
void StoreEQSetup(const ParaEQSettings& s);
void ChooseEQSetup(ParaEQSettings& s, int index);

// Fader laws of dialog 153 (ranges 0..340, 0..200, 0..400, 0..40) and 1538's
// level faders (0..40).
int FreqToFader(double hz);
uint32_t FaderToFreq(int v);
int QToFader(double q);
float FaderToQ(int v);
int LevelToFader(double db);
float FaderToLevel(int v);
int EQVolumeToFader(int db);
int EQFaderToVolume(int v);
// What dialog 153's edits hold their texts to: a frequency of 0 is 10 Hz, a
// Q 0.1..10.
uint32_t ParaEQFreqFromEdit(int32_t typed);
float ParaEQQFromEdit(double typed);
// The ranges OK holds each dialog's values to: a frequency outside the
// audible bands or a Q of 0 or below would give a band of silence or of
// full-scale values.
struct EQRanges {
  double levelLo, levelHi;
  double qLo, qHi;
  int32_t freqLo, freqHi;
  int32_t volumeLo, volumeHi;
};
constexpr EQRanges kParaEQRanges{-30, 30, 0.1, 10, 10, 26000, -30, 30};
constexpr EQRanges kGrafEQRanges{-20, 20, 0.01, 1000, 10, 26000, -20, 20};
// The checks at OK: false when a level, frequency, Q or the volume is out
// of its range (or no number).
bool ParaEQInRange(const ParaEQSettings& s);
bool GrafEQInRange(const GrafEQSettings& s);

// ".peq" and ".geq": loading holds every value to its dialog's range (a
// value that is not a number takes the default) and refuses a file over
// 64 KiB (false, told).
bool LoadParaEQSetup(const std::string& path, ParaEQSettings& s);
bool SaveParaEQSetup(const std::string& path, const ParaEQSettings& s);
bool LoadGrafEQSetup(const std::string& path, GrafEQSettings& s);
bool SaveGrafEQSetup(const std::string& path, const GrafEQSettings& s);

// The plots' geometry: the area from x 40 to 540, y 230 to height - 20.
struct EQPlotFrame {
  int left = 40, right = 540, top = 230, bottom = 0;
};
EQPlotFrame EQPlotFrameFor(int clientHeight);
// x of FFT bin k with the horizontal scale (344.82758 response, 277.77777
// spectrum).
int EQPlotX(const EQPlotFrame& f, double k, double scale);
// The response curve: 256 points (x, y) of the summed response plus the
// plot volume, limited to the area.
std::vector<std::pair<int, int>> EQResponseCurve(const EQPlotFrame& f);
// One slice of the spectrum view: 512 frames of the first track from the
// slice's start through the bands in use (when any), magnitudes of bins
// 0..255 (bin 0 zero). Past the track's end the frames read as silence.
std::vector<double> EQSpectrumSlice(ProjektInfo* projekt, int slice, int slices);
// The slice's span: the selection, for a VIP its first selected object's
// source span; false without one.
bool EQSpectrumSource(ProjektInfo* projekt, ProjektInfo** source, int32_t* start, int32_t* end);
