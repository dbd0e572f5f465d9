/*
 * Holds the logic behind the advanced FFT settings: it maps the shared FFTSettings to checked
 * radios, list items and edit texts, and writes the user's choices straight back into them. A
 * change then leads to a new analysis, to a redraw through the owning dialog, or to nothing more,
 * depending on the setting. Setups are saved and loaded as a key file with a curve file beside it,
 * and loading rebuilds buffers, analysis and curves in a fixed order. The owner may be null, so
 * calls through it are guarded.
 */
#include "spectral/fft_advanced_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "edit/document_objects.h"
#include "engine/playunit.h"
#include "model/base/pools.h"
#include "model/base/prim.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "platform/sys/folders.h"
#include "platform/ui/messages.h"
#include "res/text.h"
#include "spectral/curve_store.h"
#include "spectral/engine_words.h"
#include "spectral/fft_curves.h"
#include "spectral/fft_drivers.h"
#include "spectral/fft_filter_dialog.h"
#include "spectral/fft_filter_files.h"
#include "spectral/fft_filter_words.h"
#include "spectral/state.h"

namespace spectral {

namespace {

constexpr int kSetupTitle = 203;  // "Name for Effect Setup File..."
constexpr const char* kSetupFilter = "(*.fff)|*.fff|(*.*)|*.*||";

// The edits' text as the C library's conversion reads it: a lone sign or
// no digits is 0; at most ten characters are looked at.
long EditNumber(const std::string& text) { return std::atol(text.substr(0, 10).c_str()); }

std::string Text(long v) {
  char b[32];
  std::snprintf(b, sizeof b, "%ld", v);
  return b;
}

}  // namespace

FFTAdvancedSettings::FFTAdvancedSettings(FFTFilterDialog* owner) : owner_(owner) {}

// Without an owner, a project or an analysis source the lists are marked unfilled and the channel
// choice is left as it was.
void FFTAdvancedSettings::Open() {
  FFTAnalysisSource src;
  ProjektInfo* p = owner_ ? owner_->Projekt() : nullptr;
  if (!p || !FindFFTAnalysisSource(p, &src)) {
    listsFilled = false;
    return;
  }
  SampleInfo* t0 = GetTrack(p, 0);
  // The channel choice is turned off when the first track is not two-channel and the source's
  // project has a single track.
  if (t0 && t0->si_Channels != 2 && TrackCount(src.projekt) == 1) channelsEnabled = false;
}

// Derives the checked radios afresh from the settings. A value with no radio of its own leaves its
// group unchecked, except the grid, where anything but 2 shows as off.
std::vector<int> FFTAdvancedSettings::CheckedRadios() const {
  const FFTFilterSettings& s = FFTSettings;
  std::vector<int> on;
  if (s.Analyse_Accuracy == 1) on.push_back(kNoise);
  if (s.Analyse_Accuracy == 2) on.push_back(kTones);
  if (s.Analyse_Precision == 0) on.push_back(kNormal);
  if (s.Analyse_Precision == 1) on.push_back(kHigh);
  // Relies on the four morph ids being consecutive: mode 3 gives kMorph1 + 2. The channel radios
  // below are reckoned the same way.
  if (s.Morph_Mode >= 1 && s.Morph_Mode <= 4) on.push_back(kMorph1 + s.Morph_Mode - 1);
  switch (s.Filter_Precision) {
    case 8: on.push_back(kLow); break;
    case 3: on.push_back(kFilterNormal); break;
    case 4: on.push_back(kFilterHigh); break;
    case 10: on.push_back(kTest2); break;
    default: break;
  }
  switch (s.Filter_Precision_Realtime) {
    // One value checks two radios here, and Radio likewise stores 10 for either of them.
    case 10: on.push_back(kRtTest); on.push_back(kTest1); break;
    case 8: on.push_back(kRtLow); break;
    case 3: on.push_back(kRtNormal); break;
    case 4: on.push_back(kRtHigh); break;
    default: break;
  }
  if (s.Channels >= 1 && s.Channels <= 3) on.push_back(kChannelLeft + s.Channels - 1);
  on.push_back(s.Gitter == 2 ? kGridOn : kGridOff);
  if (s.Number_Figures == 1) on.push_back(kCurves1);
  if (s.Number_Figures == 2) on.push_back(kCurves2);
  if (s.Number_Figures == 3) on.push_back(kCurves3);
  return on;
}

int FFTAdvancedSettings::ResolutionItem() const { return FFTWords.resolutionIndex; }
// The list counts from 0 and the frames from 1, so item 0 stands for one frame; AnalysisTimeChosen
// adds the 1 back.
int FFTAdvancedSettings::AnalysisTimeItem() const { return FFTSettings.Anal_Frames - 1; }

std::string FFTAdvancedSettings::EditText(int id) const {
  const FFTFilterSettings& s = FFTSettings;
  switch (id) {
    case kThreshold: return Text(s.Threshold);
    case kMaxRange: return Text(s.Max_Range);
    case kMinRange: return Text(s.Min_Range);
    case kAnalysisTimeEdit: return Text(s.Anal_Frames);
    case kPrecisionEdit: return Text(s.Analyse_Precision);
    default: return {};
  }
}

// Analyses through the owner first, then updates the result and redraws from it. Clearing
// analysedAll marks the full analysis as no longer done, and in mode 1 its button is enabled
// again. The display resolution is brought level with the settings before the redraw.
void FFTAdvancedSettings::ReanalyseAll() {
  if (!owner_) return;
  owner_->AnalyseThreeModes();
  FFTWords.analysedAll = 0;
  if (FFTSettings.Mode == 1) owner_->analyzeAllEnabled = true;
  UpdateFFTResult();
  FFTWords.displayResolution = FFTSettings.Resolution;
  owner_->Redraw();
}

// The plot decides whether the settings differ, so choosing the value already in force costs no
// new analysis.
void FFTAdvancedSettings::ReanalyseIfChanged() {
  if (owner_ && owner_->plot().SettingsChanged()) ReanalyseAll();
}

// Stores the choice and does what that setting calls for: analysis precision, accuracy and
// channels may start a new analysis, grid and number of curves may redraw, while the filter
// precisions and the morph mode are just stored.
void FFTAdvancedSettings::Radio(int id) {
  FFTFilterSettings& s = FFTSettings;
  switch (id) {
    case kNormal:
    case kHigh:
      s.Analyse_Precision = id == kNormal ? 0 : 1;
      ReanalyseIfChanged();
      return;
    case kNoise:
    case kTones:
      s.Analyse_Accuracy = id == kNoise ? 1 : 2;
      ReanalyseIfChanged();
      return;
    case kChannelLeft:
    case kChannelRight:
    case kChannelBoth:
      s.Channels = static_cast<int16_t>(id - kChannelLeft + 1);
      ReanalyseIfChanged();
      return;
    case kLow: s.Filter_Precision = 8; return;
    case kFilterNormal: s.Filter_Precision = 3; return;
    case kFilterHigh: s.Filter_Precision = 4; return;
    case kTest2: s.Filter_Precision = 10; return;
    case kRtTest:
    case kTest1: s.Filter_Precision_Realtime = 10; return;
    case kRtLow: s.Filter_Precision_Realtime = 8; return;
    case kRtNormal: s.Filter_Precision_Realtime = 3; return;
    case kRtHigh: s.Filter_Precision_Realtime = 4; return;
    case kGridOff:
    case kGridOn:
      s.Gitter = id == kGridOff ? 1 : 2;
      if (owner_) owner_->RedrawIfChanged();
      return;
    case kCurves1:
    case kCurves2:
    case kCurves3:
      s.Number_Figures = id == kCurves1 ? 1 : (id == kCurves2 ? 2 : 3);
      if (owner_) owner_->RedrawIfChanged();
      return;
    case kMorph1:
    case kMorph2:
    case kMorph3:
    case kMorph4: s.Morph_Mode = static_cast<int16_t>(id - kMorph1 + 1); return;
    default: return;
  }
}

void FFTAdvancedSettings::ResolutionChosen(int index) {
  if (index < 0 || index > 9) return;
  FFTWords.resolutionIndex = static_cast<int16_t>(index);
  // The resolution is two to the power index + 8: item 0 gives 256, item 3 gives 2048 and item 9
  // gives 131072. The list index is stored along with it so that the two agree.
  FFTSettings.Resolution = static_cast<int32_t>(std::trunc(std::pow(2.0, index + 8.0)));
  ReanalyseIfChanged();
}

void FFTAdvancedSettings::AnalysisTimeChosen(int index) {
  if (index < 0 || index > 60) return;
  FFTSettings.Anal_Frames = static_cast<int16_t>(index + 1);
  ReanalyseIfChanged();
}

// Stores the number typed, held to the field's range, and returns the text the edit should show
// instead, or an empty string when it can stay. A threshold of 150 is stored as 100 and "100"
// comes back; 50 is stored and nothing comes back.
std::string FFTAdvancedSettings::EditChanged(int id, const std::string& text) {
  FFTFilterSettings& s = FFTSettings;
  const long v = EditNumber(text);
  auto held = [&](long lo, long hi, int16_t* field) {
    // Clamping happens on the long, before the narrowing to 16 bits; otherwise 70000 would wrap
    // round instead of stopping at the upper limit.
    const long c = std::clamp(v, lo, hi);
    *field = static_cast<int16_t>(c);
    return c != v ? Text(c) : std::string();
  };
  switch (id) {
    case kThreshold: return held(-200, 100, &s.Threshold);
    case kMaxRange: {
      std::string back = held(-50, 200, &s.Max_Range);
      if (owner_) owner_->RedrawIfChanged();
      return back;
    }
    case kMinRange: {
      std::string back = held(-200, 0, &s.Min_Range);
      if (owner_) owner_->RedrawIfChanged();
      return back;
    }
    case kAnalysisTimeEdit:
      // Quietly held to what the list offers.
      s.Anal_Frames = static_cast<int16_t>(std::clamp(v, 1L, 61L));
      ReanalyseIfChanged();
      return {};
    case kPrecisionEdit:
      // Held to its range without telling the edit, and stored without a new analysis, unlike the
      // precision radios.
      s.Analyse_Precision = static_cast<int16_t>(std::clamp(v, 0L, 2L));
      return {};
    default: return {};
  }
}

void FFTAdvancedSettings::LoadSetup() {
  std::string dir = DataDirectory();
  EnsureDirectory(dir);
  std::string name = "*.fff";
  if (!ChooseFileFilter(kSetupTitle, dir, &name, kSetupFilter)) return;
  // The dialog's choice arrives in FileDialogPath, not in name, which goes in as the starting
  // pattern.
  LoadSetupFrom(FileDialogPath);
}

void FFTAdvancedSettings::SaveSetup() {
  std::string dir = DataDirectory();
  EnsureDirectory(dir);
  std::string name = "*.fff";
  if (!ChooseFileFilter(kSetupTitle, dir, &name, kSetupFilter)) return;
  // Works on a copy, so that setting the extension leaves FileDialogPath alone.
  std::string path = FileDialogPath;
  SetExtension(path, "fff", false);
  SaveSetupTo(path);
}

void FFTAdvancedSettings::SaveSetupTo(const std::string& path) {
  const int16_t em = FFTSettings.Edit_Mode;
  // The edit mode picks which curves go into the twin file: 2 the filter curves, 3 the results,
  // any other none. LoadSetupFrom reads curves back in the same two modes.
  const TwinCurves which = em == 2 ? TwinCurves::FilterCurves : (em == 3 ? TwinCurves::Results : TwinCurves::None);
  WriteCurveTwin(TwinPath(path), which, 1);
  if (!SaveFFTFilterKeys(path, FFTSettings, Volold)) MessageBoxText(FillResText(61223, {path}));
}

// The order matters: the keys come first because they set the resolution and the edit mode, the
// buffers are allocated next, and the analysis runs before the stored curves are read, so that
// those are what the final results are computed from.
void FFTAdvancedSettings::LoadSetupFrom(const std::string& path) {
  LoadFFTFilterKeys(path, &FFTSettings, &Volold);
  // A resolution the list does not offer gives a negative index, and the list then keeps its
  // earlier item.
  if (const int i = FFTResolutionIndexOf(FFTSettings.Resolution); i >= 0)
    FFTWords.resolutionIndex = static_cast<int16_t>(i);
  FFTWords.displayResolution = FFTSettings.Resolution;
  AllocFFTFilterBuffers();
  ReanalyseAll();
  const std::string twin = TwinPath(path);
  if (FFTSettings.Edit_Mode == 2 || FFTSettings.Edit_Mode == 3) {
    ReadCurveTwin(twin, 1);
  } else if (HMMIO f = MyOpenFileExact(twin, MMIO_READ, 1)) {
    Close(f);
  }
  RecomputeFFTResults();
  if (FFTSettings.Edit_Mode == 3 && FFTStore.buffersReady) {
    // PreventFFTClipping takes no mode as an argument, so the loop steps the shared Mode through 1
    // to 3 and the user's own is put back afterwards.
    const int16_t mode = FFTSettings.Mode;
    for (int16_t m = 1; m <= 3; ++m) {
      FFTSettings.Mode = m;
      PreventFFTClipping();
    }
    FFTSettings.Mode = mode;
    // With an allocated resolution of 2048, the first 1024 values of each mode's curve are scaled
    // to a fifth, 1.0 becoming 0.2. The results are then computed again, since they were last made
    // from the unscaled curves.
    const int32_t half = FFTStore.allocatedResolution / 2;
    for (int m = 1; m <= 3; ++m)
      for (int32_t k = 0; k < half; ++k) FFTStore.filterCurve[m][k] *= 0.2f;
    RecomputeFFTResults();
  }
  ReanalyseIfChanged();
  if (owner_) {
    owner_->Redraw();
    owner_->ApplyAxisRule();
  }
}

// The owner is told while the flag is still set; clearing it afterwards means that a second call
// does not tell the owner again.
void FFTAdvancedSettings::Closed() {
  if (FFTWords.advancedOpen && owner_) owner_->AdvancedClosed();
  FFTWords.advancedOpen = 0;
}

// Refuses while something plays and changes nothing then, so the dialog stays open. Otherwise the
// shared realtime and playback words go back to fixed values before closing.
bool FFTAdvancedSettings::Ok() {
  if (IsPlaying) return false;
  FFTRealtime = 0;
  FFTLoopPosition = 0;
  FFTOneChannel = 0;
  FFTInputRouting = 0;
  FFTBlockLength = 10;
  Closed();
  return true;
}

// Closes even during playback and leaves out the resets that Ok makes.
void FFTAdvancedSettings::Cancel() { Closed(); }

}  // namespace spectral
