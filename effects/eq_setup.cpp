/*
 * Turns the values of the two equalizer dialogs into what the filters use and into plot points. In
 * effect use the settings pass through SetBands into the shared TheEQEngine; in mixer use they go
 * into the strip or master record instead. EQResponseCurve and EQSpectrumSlice read that same
 * engine, so settings have to be applied before a plot shows them. The in-memory setups live in
 * gSlots, while the range checks and the setup file functions work on the settings alone.
 */
#include "effects/eq_setup.h"

#include <algorithm>
#include <cmath>

#include "edit/document_objects.h"
#include "effects/eq.h"
#include "effects/eq_filter.h"
#include "effects/fft.h"
#include "effects/setup_files.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/state/state.h"
#include "model/store/mixrecords.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"

namespace {

constexpr const char* kPara = "Para-EQ";
constexpr const char* kGraf = "Graf-EQ";

EQSetupSlots gSlots;
void ResetSlots() { gSlots = EQSetupSlots{}; }
const bool kRegistered = RegisterStateReset(&ResetSlots);

// A dialog's bands into the engine's table: only the bands with a level.
void SetBands(const double* level, const double* freq, const double* q, int n, int32_t volume, int32_t rate) {
  EQEngine& e = TheEQEngine;
  e.bandCount = 0;
  for (int i = 0; i < n && e.bandCount < kMaxEQBands; ++i) {
    // The NaN test is separate because NaN compares unequal to 0 and would otherwise enter the
    // table.
    if (level[i] == 0 || std::isnan(level[i])) continue;
    // A Q of 0, below 0 or NaN fails the comparison and takes the least Q, so the division below
    // does not see it.
    const double qq = q[i] > 0 ? q[i] : kEQLeastQ;
    EQBandEntry& b = e.bands[e.bandCount++];
    b = EQBandEntry{};
    b.eb_Freq = static_cast<float>(freq[i]);
    b.eb_Level = static_cast<float>(level[i]);
    // At 1000 Hz and Q 2 a boost gets a width of 500 Hz, a cut one of 1000 Hz.
    b.eb_Width = static_cast<float>(level[i] > 0 ? freq[i] / qq : 2 * freq[i] / qq);
  }
  // Decibels to an amplitude factor, 10^(dB / 20): 20 dB gives 10, -20 dB gives 0.1.
  e.volumeFactor = std::pow(10.0f, static_cast<float>(volume) * 0.05f);
  e.plotVolume = volume;
  CalcEQResponse(rate > 0 ? rate : 44100);
}

std::string Text(double v) { return FormatProfileDouble(v); }
std::string Number(int32_t v) { return FormatProfileLong(v); }

double Key(const IniFile& f, const char* section, const std::string& key, double fallback, double lo, double hi) {
  return std::clamp(effects::SetupDouble(f, section, key, fallback), lo, hi);
}

}  // namespace

void ApplyParaEQ(const ParaEQDialogRecord& r, int32_t rate) {
  const ParaEQSettings& s = r.settings;
  if (r.MixerUse()) {
    const auto write = [&s](EQBand* bands) {
      for (int i = 0; i < 3; ++i) {
        bands[i].eqb_Level = s.level[i];
        bands[i].eqb_Freq = static_cast<float>(s.freq[i]);
        bands[i].eqb_Q = s.q[i];
      }
    };
    // The master wins when both records are set, the same order of choice as in ParaEQFromRecord.
    // Each record is recalculated after its bands are written.
    if (r.master) {
      write(r.master->mm_EQ);
      CalcMasterEQ(r.master, nullptr);
    } else {
      write(r.track->mt_EQ);
      CalcStripEQ(r.track, nullptr);
      if (r.partner) {
        write(r.partner->mt_EQ);
        CalcStripEQ(r.partner, nullptr);
      }
    }
    return;
  }
  double level[3], freq[3], q[3];
  for (int i = 0; i < 3; ++i) level[i] = s.level[i], freq[i] = s.freq[i], q[i] = s.q[i];
  SetBands(level, freq, q, 3, s.volume, rate);
}

void ApplyGrafEQ(const GrafEQSettings& s, int32_t rate) {
  double freq[5];
  for (int i = 0; i < 5; ++i) freq[i] = s.freq[i];
  SetBands(s.level, freq, s.q, 5, s.volume, rate);
}

void ParaEQFromRecord(ParaEQDialogRecord& r) {
  const EQBand* bands = r.master ? r.master->mm_EQ : r.track ? r.track->mt_EQ : nullptr;
  if (!bands) return;
  for (int i = 0; i < 3; ++i) {
    const EQBand& b = bands[i];
    // std::clamp hands a NaN through, so it is replaced first; for the frequency the conversion of
    // a NaN to an unsigned integer would also be undefined.
    r.settings.level[i] = std::isnan(b.eqb_Level) ? 0.0f : std::clamp(b.eqb_Level, -kEQLevelLimit, kEQLevelLimit);
    r.settings.freq[i] = std::isnan(b.eqb_Freq) ? 1000u : static_cast<uint32_t>(std::clamp(b.eqb_Freq, 10.0f, 26000.0f));
    r.settings.q[i] = std::isnan(b.eqb_Q) ? 1.0f : std::clamp(b.eqb_Q, 0.1f, 10.0f);
  }
}

EQSetupSlots& TheEQSetupSlots() { return gSlots; }

namespace {
void ToSlot(const ParaEQSettings& s, EQSetupSlot& slot) {
  for (int i = 0; i < 3; ++i) {
    // Capped instead of wrapped: 65536 would become 0 in 16 bits, and a first frequency of 0 marks
    // the setup as empty.
    slot.freq[i] = static_cast<uint16_t>(std::min<uint32_t>(s.freq[i], 65535));
    slot.q[i] = s.q[i];
    slot.level[i] = s.level[i];
  }
  slot.volume = s.volume;
}
void FromSlot(const EQSetupSlot& slot, ParaEQSettings& s) {
  for (int i = 0; i < 3; ++i) {
    s.freq[i] = slot.freq[i];
    s.q[i] = slot.q[i];
    s.level[i] = slot.level[i];
  }
  s.volume = slot.volume;
}
}  // namespace

void OpenEQSetups(ParaEQSettings& s, bool effectUse) {
  EQSetupSlots& k = gSlots;
  k.index = std::clamp(k.index, 0, 2);
  // Loading comes before filling, so that empty setups take the values just loaded and not the
  // ones the caller came with.
  if (effectUse && k.slot[k.index].freq[0] != 0) FromSlot(k.slot[k.index], s);
  for (EQSetupSlot& slot : k.slot)
    if (slot.freq[0] == 0) ToSlot(s, slot);
}

void StoreEQSetup(const ParaEQSettings& s) { ToSlot(s, gSlots.slot[std::clamp(gSlots.index, 0, 2)]); }

void ChooseEQSetup(ParaEQSettings& s, int index) {
  // Stored before the index moves, else the old values would land in the new setup. An empty
  // target leaves the values as they are.
  StoreEQSetup(s);
  gSlots.index = std::clamp(index, 0, 2);
  if (gSlots.slot[gSlots.index].freq[0] != 0) FromSlot(gSlots.slot[gSlots.index], s);
}

namespace {

// A fader position for any value an edit may hold: what is no number (typed
// "nan", say) sits at the bottom, and nothing leaves the int range.
int FaderPosition(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, -1e6, 1e6));
}

}  // namespace

// A hundred steps per decade from 10 Hz: 1000 Hz is (3 - 1) * 100 = 200. The floor of 1 Hz keeps
// the logarithm finite for 0 and negative input.
int FreqToFader(double hz) { return FaderPosition((std::log10(std::max(hz, 1.0)) - 1) * 100); }
// The half step aims at the middle of a position, so that truncation on the way back finds it
// again: 200 gives 1011 Hz, which leads to 200.47 and so to 200. Near the bottom whole hertz are
// coarser than the steps, and 0 and 1 both give 10 Hz.
uint32_t FaderToFreq(int v) { return static_cast<uint32_t>(std::pow(10.0, (v + 0.5) * 0.01 + 1)); }
int QToFader(double q) { return FaderPosition(std::log10(std::max(q, 1e-6)) * 100 + 100); }
float FaderToQ(int v) { return static_cast<float>(std::pow(10.0, (v + 0.5 - 100) * 0.01)); }
// Ten steps per dB with 0 dB at 200, so -20 dB is 0 and 20 dB is 400.
int LevelToFader(double db) { return FaderPosition(db * 10 + 200); }
float FaderToLevel(int v) { return static_cast<float>((v - 200) * 0.1); }
int EQVolumeToFader(int db) { return db + 20; }
int EQFaderToVolume(int v) { return v - 20; }

// Typed values of 1 to 9 and those above 26000 pass here and are refused by ParaEQInRange.
uint32_t ParaEQFreqFromEdit(int32_t typed) { return typed <= 0 ? 10u : static_cast<uint32_t>(typed); }
float ParaEQQFromEdit(double typed) {
  if (std::isnan(typed)) return 1.0f;
  return static_cast<float>(std::clamp(typed, 0.1, 10.0));
}

namespace {

template <typename Level, typename Freq, typename Q>
bool BandsInRange(const Level* level, const Freq* freq, const Q* q, int bands, int32_t volume,
                  const EQRanges& r) {
  for (int i = 0; i < bands; ++i) {
    // Negated so that a NaN, which fails both comparisons, is refused.
    if (!(level[i] >= r.levelLo && level[i] <= r.levelHi)) return false;
    if (!(q[i] >= r.qLo && q[i] <= r.qHi)) return false;
    // 64 bits hold both dialogs' frequency types, so an unsigned value above 2^31 stays large
    // instead of turning negative.
    const auto f = static_cast<int64_t>(freq[i]);
    if (f < r.freqLo || f > r.freqHi) return false;
  }
  return volume >= r.volumeLo && volume <= r.volumeHi;
}

}  // namespace

bool ParaEQInRange(const ParaEQSettings& s) {
  return BandsInRange(s.level, s.freq, s.q, 3, s.volume, kParaEQRanges);
}

bool GrafEQInRange(const GrafEQSettings& s) {
  return BandsInRange(s.level, s.freq, s.q, 5, s.volume, kGrafEQRanges);
}

bool LoadParaEQSetup(const std::string& path, ParaEQSettings& s) {
  const std::optional<IniFile> f = effects::ReadSetupFile(path);
  if (!f) return false;
  constexpr int32_t kFreq[3] = {100, 1000, 15000};
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    s.freq[i] = static_cast<uint32_t>(std::clamp(effects::SetupLong(*f, kPara, "Freq_" + n, kFreq[i]), 10, 26000));
    s.q[i] = static_cast<float>(Key(*f, kPara, "Q_" + n, 1.0, 0.1, 10.0));
    s.level[i] = static_cast<float>(Key(*f, kPara, "Level_" + n, 0.0, -30.0, 30.0));
  }
  s.volume = std::clamp(effects::SetupLong(*f, kPara, "Volume", 0), -30, 30);
  return true;
}

bool SaveParaEQSetup(const std::string& path, const ParaEQSettings& s) {
  IniFile f = effects::SetupFileForWrite(path);
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    // Values are written unchecked; the limits apply on loading, so a saved 30000 Hz comes back as
    // 26000.
    f.Set(kPara, "Freq_" + n, Number(static_cast<int32_t>(s.freq[i])));
    f.Set(kPara, "Q_" + n, Text(s.q[i]));
    f.Set(kPara, "Level_" + n, Text(s.level[i]));
  }
  f.Set(kPara, "Volume", Number(s.volume));
  return effects::WriteSetupFile(path, f);
}

bool LoadGrafEQSetup(const std::string& path, GrafEQSettings& s) {
  const std::optional<IniFile> f = effects::ReadSetupFile(path);
  if (!f) return false;
  constexpr int32_t kFreq[5] = {100, 300, 1000, 3000, 15000};
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i + 1);
    s.freq[i] = std::clamp(effects::SetupLong(*f, kGraf, "Freq_" + n, kFreq[i]), 10, 26000);
    // The graphic dialog takes any Q above 0.
    const double q = effects::SetupDouble(*f, kGraf, "Q_" + n, 1.0);
    // The comparison is false for a NaN too, so a NaN, 0 and negative values all become 1.
    s.q[i] = q > 0 ? std::min(q, 1000.0) : 1.0;
    s.level[i] = Key(*f, kGraf, "Level_" + n, 0.0, -20.0, 20.0);
  }
  s.volume = std::clamp(effects::SetupLong(*f, kGraf, "Volume", 0), -20, 20);
  return true;
}

bool SaveGrafEQSetup(const std::string& path, const GrafEQSettings& s) {
  IniFile f = effects::SetupFileForWrite(path);
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i + 1);
    f.Set(kGraf, "Freq_" + n, Number(s.freq[i]));
    f.Set(kGraf, "Q_" + n, Text(s.q[i]));
    f.Set(kGraf, "Level_" + n, Text(s.level[i]));
  }
  f.Set(kGraf, "Volume", Number(s.volume));
  return effects::WriteSetupFile(path, f);
}

EQPlotFrame EQPlotFrameFor(int clientHeight) {
  EQPlotFrame f;
  // At least 40 pixels high, so that the limits in EQResponseCurve stay in order: a client height
  // of 200 gives 270, not 180.
  f.bottom = std::max(clientHeight - 20, f.top + 40);
  return f;
}

int EQPlotX(const EQPlotFrame& f, double k, double scale) {
  // Adding 10 keeps the logarithm defined at bin 0, which falls on the left edge; bin 90 lies one
  // decade further, 344 pixels to the right at the response scale.
  return f.left + static_cast<int>((std::log10(k + 10) - 1) * scale);
}

std::vector<std::pair<int, int>> EQResponseCurve(const EQPlotFrame& f) {
  std::vector<std::pair<int, int>> pts;
  const EQEngine& e = TheEQEngine;
  pts.reserve(256);
  for (int k = 0; k < 256; ++k) {
    const double db = e.response[k] + e.plotVolume;
    // The area runs from 20 dB at the top to -20 dB at the bottom: with top 230 and bottom 430, 0
    // dB falls on 330.
    const double y = f.top + (f.bottom - f.top) * (20 - db) / 40;
    pts.emplace_back(std::clamp(EQPlotX(f, k, 344.82758), f.left, f.right),
                     static_cast<int>(std::clamp(y, static_cast<double>(f.top), static_cast<double>(f.bottom))));
  }
  return pts;
}

// The outputs are written only when the result is true. An empty selection still gives true, with
// start equal to end.
bool EQSpectrumSource(ProjektInfo* p, ProjektInfo** source, int32_t* start, int32_t* end) {
  if (!p) return false;
  if (p->pi_Kind == PROJEKT_VIRTUAL) {
    PlayListEntry* o = FindFirstSelectedObject(p);
    if (!o || !o->ple_Projekt) return false;
    *source = o->ple_Projekt;
    *start = o->ple_StartSample;
    *end = o->ple_EndSample;
    return true;
  }
  *source = p;
  *start = std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  *end = std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  return true;
}

std::vector<double> EQSpectrumSlice(ProjektInfo* p, int slice, int slices) {
  std::vector<double> mags(256, 0.0);
  ProjektInfo* s = nullptr;
  int32_t start = 0, end = 0;
  if (!EQSpectrumSource(p, &s, &start, &end)) return mags;
  SampleInfo* t = GetTrack(s, 0);
  if (!t || t->si_Length <= 0) return mags;
  const int ch = std::max(t->si_Channels, 1);
  slices = std::max(slices, 1);
  // Slice starts are spread so that 512 frames still fit: 10512 frames in 10 slices step by 1000,
  // and slice 3 begins 3000 frames into the span. A span below 512 frames makes the step negative,
  // and the outer limit keeps the start from going below 0.
  const int32_t from = std::max<int32_t>(0, start + (end - start - 512) / slices * slice);
  // 512 frames, those past the track's end silent.
  std::vector<int16_t> frames(static_cast<size_t>(512) * ch, 0);
  // The difference is negative when the slice starts past the track's end; held to 0, it skips the
  // reading and leaves the frames silent.
  const int32_t avail = std::clamp<int32_t>(t->si_Length / ch - from, 0, 512);
  EQEngine& e = TheEQEngine;
  if (avail > 0) {
    if (e.bandCount > 0) {
      // Given a buffer, ProcessEQ takes its source span from these shared fields, so they are
      // borrowed and put back. They count values, not frames, hence the factor ch.
      const int32_t pos = e.readPos, count = e.readCount;
      e.readPos = from * ch;
      e.readCount = avail * ch;
      ProcessEQ(t, nullptr, 0, 0, 0, 0, 1, frames.data(), 0);
      e.readPos = pos;
      e.readCount = count;
    } else {
      VPointer* vp = CreateVPointer(t, from * ch, VP_READ, t->si_BytesPerSample, "EQPLOT", __LINE__, 0);
      if (vp) {
        const float scale = t->si_BytesPerSample == 4 ? 1.0f / 256.0f : 1.0f;
        for (int32_t i = 0; i < avail * ch; ++i)
          frames[static_cast<size_t>(i)] = static_cast<int16_t>(std::clamp(ReadSample(vp) * scale, -32768.0f, 32767.0f));
        FreeVPointer(vp, "EQPLOT", __LINE__);
      }
    }
  }
  double re[512], im[512] = {};
  // Of interleaved channels only the first is transformed; the 9 below is the exponent of 512.
  for (int i = 0; i < 512; ++i) re[i] = frames[static_cast<size_t>(i) * ch];
  MagnitudeFFT(re, im, 9);
  re[0] = 0;
  for (int k = 0; k < 256; ++k) mags[static_cast<size_t>(k)] = re[k];
  return mags;
}
