/*
 * Carries the advanced settings between the controls and NRSettings, in both directions.
 * CheckedRadios, ResolutionItem and EditText read the record; Radio, ResolutionChosen and
 * EditChanged write it and then have the owner refresh its strength, curve and display. Setup
 * files go the same way: loaded first, then refreshed. With a null owner the settings still
 * change, but nothing is refreshed.
 */
#include "spectral/nr_advanced_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "model/base/prim.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "platform/sys/folders.h"
#include "platform/ui/messages.h"
#include "res/text.h"
#include "spectral/fft_advanced_dialog.h"
#include "spectral/noise_reduction.h"
#include "spectral/noise_samples.h"
#include "spectral/nr_dialog.h"
#include "spectral/nr_presets.h"
#include "spectral/nr_setup_files.h"

namespace spectral {

namespace {

using A = FFTAdvancedSettings;

constexpr int kSetupTitle = 203;
constexpr int kSetupFilter = 204;  // "Effect Files (*.eff)|*.eff|..."

std::string Text(long v) {
  char b[32];
  std::snprintf(b, sizeof b, "%ld", v);
  return b;
}

// The cut to 9 characters keeps the number within a 32-bit long, and the clamp keeps it within the
// field: "40000" is stored as 32767. Text without a leading number gives 0.
int16_t Edit16(const std::string& text) {
  return static_cast<int16_t>(std::clamp<long>(std::atol(text.substr(0, 9).c_str()), INT16_MIN, INT16_MAX));
}

}  // namespace

NRAdvancedSettings::NRAdvancedSettings(NoiseReductionDialog* owner) : owner_(owner) {}

void NRAdvancedSettings::Open() {
  ProjektInfo* p = owner_ ? owner_->Projekt() : nullptr;
  SampleInfo* t0 = p ? GetTrack(p, 0) : nullptr;
  // The flag is only cleared here; without a project or a first track it stays as it was.
  if (t0 && t0->si_Channels != 2 && TrackCount(p) == 1) channelsEnabled = false;
}

std::vector<int> NRAdvancedSettings::CheckedRadios() const {
  const FFTFilterSettings& s = NRSettings;
  std::vector<int> on;
  if (s.Analyse_Precision == 0) on.push_back(A::kNormal);
  if (s.Analyse_Precision == 1) on.push_back(A::kHigh);
  if (s.Analyse_Accuracy == 1) on.push_back(A::kNoise);
  if (s.Analyse_Accuracy == 2) on.push_back(A::kTones);
  // The three channel ids must be consecutive: 1, 2 and 3 are added to kChannelLeft here, and
  // Radio takes them off again. The range check keeps other values from checking some unrelated
  // control.
  if (s.Channels >= 1 && s.Channels <= 3) on.push_back(A::kChannelLeft + s.Channels - 1);
  // The precision codes are not in order of quality: 8 is low, 3 normal and 4 high. Radio hands
  // the same codes to SetNRPrecision, so both switches must change together. Another value leaves
  // the group with no radio checked.
  switch (s.Filter_Precision) {
    case 8: on.push_back(A::kLow); break;
    case 3: on.push_back(A::kFilterNormal); break;
    case 4: on.push_back(A::kFilterHigh); break;
    default: break;
  }
  switch (s.Filter_Precision_Realtime) {
    case 10: on.push_back(A::kRtTest); break;
    case 8: on.push_back(A::kRtLow); break;
    case 3: on.push_back(A::kRtNormal); break;
    case 4: on.push_back(A::kRtHigh); break;
    default: break;
  }
  // Any value but 2 shows as off, so this pair has one radio checked whatever the record holds.
  on.push_back(s.Gitter == 2 ? A::kGridOn : A::kGridOff);
  if (s.Number_Figures == 1) on.push_back(A::kCurves1);
  if (s.Number_Figures == 2) on.push_back(A::kCurves2);
  if (s.Number_Figures == 3) on.push_back(A::kCurves3);
  return on;
}

int NRAdvancedSettings::ResolutionItem() const {
  int item = 0;
  // Counts the halvings down to 256: 2048 goes through 1024 and 512 to 256, which is item 3. Sizes
  // of 256 or less give item 0.
  for (int32_t n = NRSettings.Resolution; n > 256; n >>= 1) ++item;
  return item;
}

std::string NRAdvancedSettings::EditText(int id) const {
  const FFTFilterSettings& s = NRSettings;
  switch (id) {
    case A::kMaxRange: return Text(s.Max_Range);
    case A::kMinRange: return Text(s.Min_Range);
    case A::kThreshold: return Text(s.Threshold);
    default: return {};
  }
}

void NRAdvancedSettings::Radio(int id) {
  FFTFilterSettings& s = NRSettings;
  switch (id) {
    case A::kNormal: s.Analyse_Precision = 0; break;
    case A::kHigh: s.Analyse_Precision = 1; break;
    case A::kNoise: s.Analyse_Accuracy = 1; break;
    case A::kTones: s.Analyse_Accuracy = 2; break;
    case A::kChannelLeft:
    case A::kChannelRight:
    case A::kChannelBoth:
      // While the radios are off the stored choice stays; the refresh below still runs.
      if (channelsEnabled) s.Channels = static_cast<int16_t>(id - A::kChannelLeft + 1);
      break;
    case A::kLow: SetNRPrecision(8); break;
    case A::kFilterNormal: SetNRPrecision(3); break;
    case A::kFilterHigh: SetNRPrecision(4); break;
    case A::kRtTest: SetNRRealtimePrecision(10); break;
    case A::kRtLow: SetNRRealtimePrecision(8); break;
    case A::kRtNormal: SetNRRealtimePrecision(3); break;
    case A::kRtHigh: SetNRRealtimePrecision(4); break;
    case A::kGridOff: s.Gitter = 1; break;
    case A::kGridOn: s.Gitter = 2; break;
    case A::kCurves1: s.Number_Figures = 1; break;
    case A::kCurves2: s.Number_Figures = 2; break;
    case A::kCurves3: s.Number_Figures = 3; break;
    default: return;
  }
  if (owner_) owner_->Refresh();
}

void NRAdvancedSettings::ResolutionChosen(int index) {
  // The reverse of ResolutionItem: index 3 gives 256 << 3 = 2048. An index outside the list gives
  // 0, which the next test turns away.
  const int32_t n = index >= 0 && index < 8 ? 256 << index : 0;
  if (n != 2048 && n != 4096 && n != 8192) return;
  // SetNRResolution takes a level from 1 to 3, not the size itself.
  SetNRResolution(static_cast<int16_t>(n == 2048 ? 1 : n == 4096 ? 2 : 3));
  if (owner_) owner_->Refresh();
}

std::string NRAdvancedSettings::EditChanged(int id, const std::string& text) {
  FFTFilterSettings& s = NRSettings;
  switch (id) {
    case A::kMaxRange: s.Max_Range = Edit16(text); break;
    case A::kMinRange: s.Min_Range = Edit16(text); break;
    case A::kThreshold: s.Threshold = Edit16(text); break;
    default: return {};
  }
  if (owner_) owner_->Refresh();
  return {};
}

void NRAdvancedSettings::LoadSetup() {
  std::string dir = UserSetupDirectory();
  std::string name = "*.eff";
  if (!ChooseFile(kSetupTitle, dir, &name, kSetupFilter)) return;
  // The dialog leaves the chosen path in FileDialogPath; the local name only carries the pattern
  // in.
  LoadSetupFrom(FileDialogPath);
}

void NRAdvancedSettings::LoadSetupFrom(const std::string& path) {
  LoadNREffSetup(path);
  if (owner_) owner_->Refresh();
}

void NRAdvancedSettings::SaveSetup() {
  std::string dir = UserSetupDirectory();
  std::string name = "*.eff";
  if (!ChooseFile(kSetupTitle, dir, &name, kSetupFilter)) return;
  // A copy, so that SetExtension changes this path and not the dialog's own.
  std::string path = FileDialogPath;
  SetExtension(path, "eff", true);
  if (!SaveSetupTo(path)) MessageBoxText(FillResText(61223, {path}));
}

// Only a result of 1 counts as saved; SaveSetup reports any other with message 61223.
bool NRAdvancedSettings::SaveSetupTo(const std::string& path) { return SaveNREffSetup(path) == 1; }

}  // namespace spectral
