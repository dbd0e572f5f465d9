/*
 * Turns what the user does in the noise reduction dialog into changes of two shared records,
 * TheDenoiseState for the run and DenoiseDialog for the controls. RunDSP2NoiseReduction builds the
 * object, stops if it could not open, lets the dialog service drive it and returns the noise
 * project that Ok found. Changes take effect at once, so Cancel drops the learned noise but does
 * not put settings back. Handlers that touch what the analysis depends on finish with
 * RefreshNewLearn, directly or through a setter, to keep the learn flag current.
 */
#include "spectral/denoise_dialog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "effects/effect_types.h"
#include "effects/preview.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "model/base/list.h"
#include "model/base/prim.h"
#include "model/base/samplebase.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "platform/file/file.h"
#include "platform/profile/profile.h"
#include "platform/sys/folders.h"
#include "platform/ui/messages.h"
#include "res/text.h"
#include "spectral/denoise.h"
#include "spectral/denoise_presets.h"
#include "spectral/noise_samples.h"
#include "spectral/nr_setup_files.h"
#include "spectral/services/dialogs.h"

namespace spectral {

namespace {

constexpr int kNoSample = 207;
constexpr int kSetupTitle = 203;
constexpr int kSetupFilter = 204;

}  // namespace

SubtractionDialog::SubtractionDialog(ProjektInfo* projekt) : projekt_(projekt) {
  // If the old preview stays, the settings are left untouched and RunDSP2NoiseReduction returns
  // null.
  if (!CloseOldPreview()) {
    opened_ = false;
    return;
  }
  // Comes before the entries are built, since the first opening sets the sample name they are
  // built from.
  OpenDenoiseDialog();
  createCopy = GetCreateCopyBit(FX_NOISERED_DSP2);
  entries_ = NoiseSampleEntries(projekt_, TheDenoiseState.sampleName, false);
  DenoiseDialog.cachedComboIndex = DenoiseDialog.comboIndex;
  selected_ = 0;
}

// An index outside the list is ignored.
void SubtractionDialog::Select(int index) {
  if (index < 0 || index >= static_cast<int>(entries_.size())) return;
  selected_ = index;
  // Makes the next Preview compute anew. Going back to the earlier entry does not clear the flag;
  // a new preview or opening does.
  if (index != DenoiseDialog.cachedComboIndex) DenoiseDialog.choiceChanged = true;
  DenoiseDialog.comboIndex = index;
  // Another sample is learned anew.
  if (!SameName(entries_[index], TheDenoiseState.cachedName)) TheDenoiseState.cachedName.clear();
  RefreshNewLearn();
}

void SubtractionDialog::SetPrecision(int p) { SetDenoisePrecision(p); }
void SubtractionDialog::SetResolution(int r) { SetDenoiseResolution(r); }
void SubtractionDialog::SetAbsorption(int a) { SetDenoiseAbsorption(a); }
// Position 25 becomes fine = 5, and position 20 is the middle, 0.
void SubtractionDialog::SetFader(int position) { SetDenoiseFine(std::clamp(position, 0, 40) - 20); }

// Takes the first 9 characters; text that is no number counts as 0. The range is tested only in
// Ok, and the next change of absorption or fader replaces the typed value.
void SubtractionDialog::StrengthTyped(const std::string& text) {
  TheDenoiseState.factor = static_cast<float>(ScanProfileDouble(text.substr(0, 9)).value_or(0.0));
}

void SubtractionDialog::SetNewLearn(bool on) { TheDenoiseState.learn = on ? 1 : 0; }

void SubtractionDialog::SetFade(bool on) {
  TheDenoiseState.fade = on ? 1 : 0;
  DenoiseDialog.preset = static_cast<int16_t>(MatchingDenoisePreset());
  RefreshNewLearn();
}

void SubtractionDialog::Preset(int preset) { ApplyDenoisePreset(preset); }

int SubtractionDialog::FaderPosition() const { return DenoiseDialog.strengthFine + 20; }

std::string SubtractionDialog::StrengthText() const {
  // The largest float needs 47 characters with its sign and six decimals, so 64 are enough.
  char text[64];
  std::snprintf(text, sizeof text, "%f", static_cast<double>(TheDenoiseState.factor));
  return text;
}

// An empty list is treated like the blank entry. Returns null if no project matches, with a
// message only if tell is set.
ProjektInfo* SubtractionDialog::Chosen(bool tell) {
  const std::string& entry = entries_.empty() ? std::string(" ") : entries_[selected_];
  ProjektInfo* p = FindNoiseSample(entry);
  if (!p && tell) MessageBoxId(kNoSample, MB_OK | MB_ICONSTOP);
  return p;
}

void SubtractionDialog::Preview() {
  // Both tests are needed: the settings are recorded below even when no noise sample was found, so
  // a match alone does not mean there is a preview to replay.
  if (DenoisePreviewUnchanged() && GetPreviewProjekt()) {
    ReplayPreview(FX_NOISERED_DSP2);
  } else if (ProjektInfo* noise = Chosen(true)) {
    // Set before the preview, because CheckNoiseAnalysis compares this name with the cached one.
    TheDenoiseState.sampleName = noise->pi_Name;
    // Keeps the learned arrays after the run.
    TheDenoiseState.finalRun = false;
    PreviewEffect(projekt_, FX_NOISERED_DSP2, noise);
    DenoiseDialog.choiceChanged = false;
    DenoiseDialog.cachedComboIndex = selected_;
    RefreshNewLearn();
  }
  RecordDenoisePreview();
}

void SubtractionDialog::PlayNoise() {
  if (ProjektInfo* noise = Chosen(false)) TogglePlayProjekt(noise, 1);
}

bool SubtractionDialog::LoadSetup() {
  std::string dir = UserSetupDirectory();
  std::string name = "*.eff";
  if (!ChooseFile(kSetupTitle, dir, &name, kSetupFilter)) return false;
  LoadDenoiseSetup(FileDialogPath);
  return true;
}

void SubtractionDialog::SaveSetup() {
  std::string dir = UserSetupDirectory();
  std::string name = "*.eff";
  if (!ChooseFile(kSetupTitle, dir, &name, kSetupFilter)) return;
  std::string path = FileDialogPath;
  SetExtension(path, "eff", true);
  if (!SaveDenoiseSetup(path)) MessageBoxText(FillResText(61223, {path}));
}

bool SubtractionDialog::Ok() {
  const float f = TheDenoiseState.factor;
  // Written as a negated range so that a NaN is refused too.
  if (!(f >= 0.0f && f <= 40.0f)) {
    MessageBoxText("Please enter a number between 0 and 40.");
    return false;
  }
  TheDenoiseState.finalRun = true;
  DenoiseDialog.comboIndex = selected_;
  // May be null after the message; the dialog still closes and the caller gets no noise project.
  noise_ = Chosen(true);
  const std::string& entry = entries_.empty() ? std::string(" ") : entries_[selected_];
  TheDenoiseState.sampleName = entry;
  RefreshNewLearn();
  SetCreateCopyBit(FX_NOISERED_DSP2, createCopy);
  return true;
}

// The create-copy choice is not stored. With the arrays gone, RefreshNewLearn sets learn to 1.
void SubtractionDialog::Cancel() {
  DenoiseDialog.comboIndex = selected_;
  DenoiseState& d = TheDenoiseState;
  d.noise[0].Free();
  d.noise[1].Free();
  d.noiseFreed = 1;
  RefreshNewLearn();
}

ProjektInfo* RunDSP2NoiseReduction(ProjektInfo* projekt) {
  SubtractionDialog rules(projekt);
  if (!rules.Opened()) return nullptr;
  if (!Service<SpectralDialogs>::Get().RunSubtractionDialog(rules)) return nullptr;
  return rules.Noise();
}

}  // namespace spectral
