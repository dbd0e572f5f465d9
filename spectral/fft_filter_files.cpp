/*
 * Keeps the FFT filter's settings and its three curves in a pair of files: a text file of keys in
 * one section, and a binary twin holding the curves. Saving writes the twin, then sets the keys
 * over what the text file already holds. Loading has to go the other way round: the Resolution
 * among the keys decides the size of the curve buffers, and the twin is accepted only if its
 * length fits them. The results and the clipping limit are then worked out from the loaded curves.
 * The pair-level functions work directly on FFTSettings, Volold, FFTWords and FFTStore.
 */
#include "spectral/fft_filter_files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/file/file.h"
#include "platform/profile/profile.h"
#include "platform/sys/folders.h"
#include "platform/ui/filled_messages.h"
#include "spectral/curve_store.h"
#include "spectral/fft_curves.h"
#include "spectral/fft_filter_words.h"
#include "spectral/state.h"

namespace {

constexpr const char* kSection = "Spektral-Filter-Parameter";
constexpr int kBadResolutionMessage = 61895;
constexpr float kTwinTop = 1e10f;  // +200 dB

// Cuts towards zero, so a scroll position of 12.9 is stored as 12 and a value of -3.7 as -3.
std::string Long(double v) { return FormatProfileLong(static_cast<int32_t>(std::trunc(v))); }

std::optional<int32_t> IntKey(const IniFile& ini, const char* key) {
  const std::optional<std::string> v = ini.Get(kSection, key);
  if (!v) return std::nullopt;
  return ScanProfileLong(*v);
}

// A 16-bit field kept unless the file's value is one of its values.
void Hold16(const IniFile& ini, const char* key, int16_t* field, int32_t lo, int32_t hi) {
  // The range is tested on the 32-bit value before it is narrowed; 65537 cast first would wrap to
  // 1 and pass.
  if (auto v = IntKey(ini, key); v && *v >= lo && *v <= hi) *field = static_cast<int16_t>(*v);
}

bool IsPrecisionValue(int32_t v) { return (v >= 0 && v <= 5) || v == 7 || v == 8 || v == 10; }

}  // namespace

void ForEachFFTSettingKey(const FFTFilterSettings& s, const std::function<void(const char*, double)>& put) {
  put("Resolution", s.Resolution);
  put("Mode", s.Mode);
  put("Analyse_Precision", s.Analyse_Precision);
  put("Morph_Mode", s.Morph_Mode);
  put("Drawmode", s.Drawmode);
  put("Notes_vs_kHz", s.Notes_vs_kHz);
  put("Threshold", s.Threshold);
  put("Freq_lin_vs_log", s.Freq_lin_vs_log);
  put("dB_lin_vs_log", s.dB_lin_vs_log);
  put("Edit_Mode", s.Edit_Mode);
  put("Max_Range", s.Max_Range);
  put("Min_Range", s.Min_Range);
  put("Channels", s.Channels);
  put("Gitter", s.Gitter);
  put("Number_Figures", s.Number_Figures);
  put("Filter_Precision", s.Filter_Precision);
  put("Filter_Precision_Realtime", s.Filter_Precision_Realtime);
  put("Analyse_Accuracy", s.Analyse_Accuracy);
  put("Scrollx", s.Scrollx);
  put("Scrolly", s.Scrolly);
  put("Zoomx", s.Zoomx);
  put("Zoomy", s.Zoomy);
  put("Zoomy_Filter", s.Zoomy_Filter);
  put("Anal_Frames", s.Anal_Frames);
}

// 2048 is 256 << 3 and gives 3; the last step, 256 << 9, is 131072.
int FFTResolutionIndexOf(int32_t resolution) {
  for (int i = 0; i < 10; ++i)
    if (resolution == (256 << i)) return i;
  return -1;
}

void SetFFTFilterKeys(IniFile& ini, const FFTFilterSettings& s, float volold) {
  auto put = [&](const char* key, double v) { ini.Set(kSection, key, Long(v)); };
  ForEachFFTSettingKey(s, put);
  put("Vol", s.Vol);
  // Volold keeps its fraction, because it is a gain: cut like the other values, 0.5 would come
  // back as 0.
  ini.Set(kSection, "Volold", FormatProfileDouble(volold));
}

// Vol and Volold do not keep their current values when their keys are missing: Vol becomes 0 and
// Volold 1. Vol has to be settled before Volold, whose fallback is computed from it.
void ReadFFTFilterKeys(const IniFile& ini, const std::string& path, FFTFilterSettings* s,
                       float* volold) {
  if (auto v = IntKey(ini, "Resolution")) {
    if (FFTResolutionIndexOf(*v) >= 0)
      s->Resolution = *v;
    else
      MessageBoxIdWith(kBadResolutionMessage, {path, std::string("Resolution"), static_cast<long>(*v)},
                       MB_OK | MB_ICONEXCLAMATION);
  }
  Hold16(ini, "Analyse_Precision", &s->Analyse_Precision, 0, 2);
  Hold16(ini, "Morph_Mode", &s->Morph_Mode, 1, 4);
  Hold16(ini, "Drawmode", &s->Drawmode, 1, 2);
  Hold16(ini, "Mode", &s->Mode, 1, 3);
  Hold16(ini, "Notes_vs_kHz", &s->Notes_vs_kHz, 1, 2);
  Hold16(ini, "Threshold", &s->Threshold, -200, 100);
  Hold16(ini, "Freq_lin_vs_log", &s->Freq_lin_vs_log, 1, 2);
  Hold16(ini, "dB_lin_vs_log", &s->dB_lin_vs_log, 1, 2);
  Hold16(ini, "Edit_Mode", &s->Edit_Mode, 1, 3);
  Hold16(ini, "Max_Range", &s->Max_Range, -50, 200);
  Hold16(ini, "Min_Range", &s->Min_Range, -200, 0);
  Hold16(ini, "Channels", &s->Channels, 1, 3);
  Hold16(ini, "Gitter", &s->Gitter, 1, 2);
  Hold16(ini, "Number_Figures", &s->Number_Figures, 1, 3);
  if (auto v = IntKey(ini, "Filter_Precision"); v && IsPrecisionValue(*v)) s->Filter_Precision = *v;
  if (auto v = IntKey(ini, "Filter_Precision_Realtime"); v && IsPrecisionValue(*v))
    s->Filter_Precision_Realtime = *v;
  Hold16(ini, "Analyse_Accuracy", &s->Analyse_Accuracy, 1, 2);
  Hold16(ini, "Zoomx", &s->Zoomx, 0, 1000);
  Hold16(ini, "Zoomy", &s->Zoomy, 0, 1000);
  // These three are floats in memory but whole numbers in the file, so they are read as integers
  // and cannot go through Hold16.
  if (auto v = IntKey(ini, "Zoomy_Filter"); v && *v >= 0 && *v <= 1000) s->Zoomy_Filter = static_cast<float>(*v);
  if (auto v = IntKey(ini, "Scrollx"); v && *v >= 0 && *v <= 1000) s->Scrollx = static_cast<float>(*v);
  if (auto v = IntKey(ini, "Scrolly"); v && *v >= 0 && *v <= 1000) s->Scrolly = static_cast<float>(*v);
  Hold16(ini, "Anal_Frames", &s->Anal_Frames, 1, 61);
  const std::string volText = ini.Get(kSection, "Vol").value_or("0.0");
  const std::optional<double> vol = ScanProfileDouble(volText.substr(0, 100));
  // A Vol that does not scan or lies outside -40 to 20 becomes 0; a NaN fails both comparisons and
  // ends there too.
  s->Vol = vol && *vol >= -40.0 && *vol <= 20.0 ? static_cast<float>(*vol) : 0.0f;
  const std::string oldText = ini.Get(kSection, "Volold").value_or("1.0");
  const std::optional<double> old = ScanProfileDouble(oldText.substr(0, 100));
  // Text that does not scan becomes 0, which the test below turns down. With Vol at -20 the gain
  // is then 10^(-20 / 20) = 0.1.
  const float held = old ? static_cast<float>(*old) : 0.0f;
  // The curves are divided by it: it must be a gain, and one that six
  // decimals still hold when it is written back.
  *volold = std::isfinite(held) && held >= 1e-6f ? held : static_cast<float>(std::pow(10.0, s->Vol / 20.0));
}

bool SaveFFTFilterKeys(const std::string& path, const FFTFilterSettings& s, float volold) {
  IniFile ini;
  // Stops before Save, which would otherwise put these keys alone in place of content that could
  // not be read.
  if (ini.Load(path) == IniFile::LoadResult::Failed) return false;
  SetFFTFilterKeys(ini, s, volold);
  return ini.Save(path);
}

void LoadFFTFilterKeys(const std::string& path, FFTFilterSettings* s, float* volold) {
  IniFile ini;
  ini.Load(path);
  ReadFFTFilterKeys(ini, path, s, volold);
}

bool WriteCurveTwin(const std::string& path, TwinCurves which, int showOpenMessage) {
  FileReplacement r;
  HMMIO f = BeginFileReplacement(path, TempNaming::Suffix, &r, showOpenMessage);
  if (!f) return false;
  bool ok = true;
  // Without curves the twin is written with 0 bytes, a length that ReadCurveTwin later refuses.
  if (which != TwinCurves::None && FFTStore.buffersReady) {
    const int32_t half = FFTStore.allocatedResolution / 2;
    std::vector<unsigned char> bytes(static_cast<size_t>(half) * 4);
    for (int m = 1; m <= 3 && ok; ++m) {
      const float* v = which == TwinCurves::Results ? FFTStore.result[m].data() : FFTStore.filterCurve[m].data();
      for (int32_t k = 0; k < half; ++k) {
        uint32_t u;
        // The float's bits are copied into an integer and shifted out lowest byte first, so the
        // file's byte order does not depend on the machine.
        std::memcpy(&u, &v[k], 4);
        for (int b = 0; b < 4; ++b) bytes[size_t(k) * 4 + b] = static_cast<unsigned char>(u >> (8 * b));
      }
      ok = CheckedWrite(f, bytes.data(), static_cast<int64_t>(bytes.size()), path, 1) ==
           static_cast<int64_t>(bytes.size());
    }
  }
  // Reached after a short write as well, with ok false, so that the replacement begun above is
  // ended on both paths.
  return EndFileReplacement(&r, ok) == 1;
}

int ReadCurveTwin(const std::string& path, int showOpenMessage) {
  HMMIO f = MyOpenFileExact(path, MMIO_READ, showOpenMessage);
  if (!f) return 0;
  // Returns 0 here as for a missing file: without buffers there is no resolution to check the twin
  // against.
  if (!FFTStore.buffersReady) {
    Close(f);
    return 0;
  }
  const int32_t half = FFTStore.allocatedResolution / 2;
  // At Resolution 2048 half is 1024, and the twin must be 3 * 1024 * 4 = 12288 bytes long.
  const int64_t want = int64_t{3} * half * 4;
  const int64_t size = mmioLength(f);
  if (size != want) {
    // A twin of another resolution would land misaligned.
    MessageBoxIdWith(61225, {path, static_cast<long>(want), static_cast<long>(size)});
    Close(f);
    return -1;
  }
  // The whole twin is read before a curve is touched, so a short read leaves the curves as they
  // were.
  std::vector<unsigned char> bytes(static_cast<size_t>(want));
  const int64_t got = CheckedRead(f, bytes.data(), want, path, 1);
  Close(f);
  if (got != want) return -1;
  for (int m = 1; m <= 3; ++m) {
    float* c = FFTStore.filterCurve[m].data();
    for (int32_t k = 0; k < half; ++k) {
      // Block m starts (m - 1) * half floats in: with half 1024, value 5 of curve 2 is float 1029,
      // at byte 4116.
      const unsigned char* b = &bytes[(size_t(m - 1) * half + k) * 4];
      const uint32_t u = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
      float v;
      std::memcpy(&v, &u, 4);
      // The finite test has to come first, since clamp lets a NaN through and would turn infinity
      // into kTwinTop instead of 1.
      c[k] = std::isfinite(v) ? std::clamp(v, 0.0f, kTwinTop) : 1.0f;
    }
  }
  return 1;
}

std::string FFTFilterFilePath() {
  // A folder the program writes: the shipped one is read-only once installed.
  std::string dir = DataDirectory();
  // The folder is ensured on loading too, not only on saving. An empty directory name leaves a
  // bare file name without a slash.
  EnsureDirectory(dir);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + "fftfilt.tfi";
}

std::string TwinPath(const std::string& path) { return path + "x"; }

// The keys are written whatever became of the twin. Should the two end up with different
// resolutions, the size check in ReadCurveTwin refuses the curves.
void SaveFFTFilterFile() {
  const std::string path = FFTFilterFilePath();
  WriteCurveTwin(TwinPath(path), TwinCurves::FilterCurves, 0);
  SaveFFTFilterKeys(path, FFTSettings, Volold);
}

void LoadFFTFilterFileCurves() {
  const std::string path = FFTFilterFilePath();
  LoadFFTFilterKeys(path, &FFTSettings, &Volold);
  if (const int i = FFTResolutionIndexOf(FFTSettings.Resolution); i >= 0) FFTWords.resolutionIndex = static_cast<int16_t>(i);
  FFTWords.displayResolution = FFTSettings.Resolution;
  // Comes after the keys and before the twin, whose size is checked against the store's allocated
  // resolution.
  AllocFFTFilterBuffers();
  ReadCurveTwin(TwinPath(path), 0);
  // Has to follow the twin, so that the results belong to the curves just read.
  RecomputeFFTResults();
  if (FFTSettings.Edit_Mode == 3) {
    // PreventFFTClipping takes no argument, so Mode is set to 1, 2 and 3 in turn around it and the
    // loaded Mode is put back afterwards.
    const int16_t mode = FFTSettings.Mode;
    for (int16_t m = 1; m <= 3; ++m) {
      FFTSettings.Mode = m;
      PreventFFTClipping();
    }
    FFTSettings.Mode = mode;
  }
}
