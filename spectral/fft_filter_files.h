#pragma once
// The FFT filter's settings files: "fftfilt.tfi" in the program's data
// folder (written when the filter's dialog closes, read when it opens
// again) and the setup files ".fff" of its Advanced Settings, each with a
// curve twin (the name followed by "x"): three blocks, Static, Dynamic
// Start, Dynamic End, of Resolution / 2 little-endian floats each. ui thread.
#include <cstdint>
#include <functional>
#include <string>

#include "spectral/settings.h"

class IniFile;

// The filter's settings keys in the order files write them ("Vol" and
// "Volold" aside), each with its value.
void ForEachFFTSettingKey(const FFTFilterSettings& s, const std::function<void(const char*, double)>& put);
// The 26 keys into one file, in the writers' order: "%ld" (floats
// truncated), "Volold" "%lf".
void SetFFTFilterKeys(IniFile& ini, const FFTFilterSettings& s, float volold);
// The keys read over the current values (a missing key keeps its value).
// A Resolution that is no power of two from 256 to 131072 keeps the current
// one after a message naming path and key; every other key outside its
// values keeps the current one too; a Volold that is no finite gain above 0
// becomes 10^(Vol / 20).
void ReadFFTFilterKeys(const IniFile& ini, const std::string& path, FFTFilterSettings* s,
                       float* volold);
// Writes the keys to path in one save; false when the file cannot be written.
bool SaveFFTFilterKeys(const std::string& path, const FFTFilterSettings& s, float volold);
// Reads the keys from path (a missing file keeps every value).
void LoadFFTFilterKeys(const std::string& path, FFTFilterSettings* s, float* volold);

// Which arrays a twin holds.
enum class TwinCurves { FilterCurves, Results, None };
// Writes the twin of the store's three curves (None: an empty twin) through
// a replaced file; false when it cannot be written (61223 when asked).
bool WriteCurveTwin(const std::string& path, TwinCurves which, int showOpenMessage);
// Reads a twin into the three filter curves at the store's resolution.
// Returns 1 read; 0 missing (61223 when asked); -1 of another size than
// 3 x Resolution x 2 bytes, reported with 61225 and not read. Values that
// are not finite read as 1, all held to 0 .. 10^10.
int ReadCurveTwin(const std::string& path, int showOpenMessage);

// "fftfilt" in the data folder: the settings file and its twin.
std::string FFTFilterFilePath();
std::string TwinPath(const std::string& path);

// The index 0 .. 9 of a Resolution, or -1.
int FFTResolutionIndexOf(int32_t resolution);

// Written by the dialog's OK and Cancel: the filter curves and the keys.
void SaveFFTFilterFile();
// Read by the dialog's later openings: the keys, the twin into the filter
// curves (at the loaded Resolution), the results, the clipping limit in
// Edit_Mode 3. The caller re-analyses when the settings changed.
void LoadFFTFilterFileCurves();
