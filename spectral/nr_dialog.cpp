/*
 * Turns the noise reduction dialog's controls into changes of the shared records NRSettings,
 * NRParams and NRSmooth, and runs its preview, tests and setup files. RunDSP1NoiseReduction builds
 * the rules, has the dialog service run them and returns the noise project. Open has to come
 * first, since it fills the sample list and allocates the buffers; Cancel frees them, while Ok
 * leaves them for the run. A new sample, preset or setup leads to a fresh analysis through
 * SampleChosen, smaller changes only to Refresh. Painting is merely requested, and the window
 * collects the request with TakeRepaint.
 */
#include "spectral/nr_dialog.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "edit/document_objects.h"
#include "effects/effect_types.h"
#include "effects/preview.h"
#include "effects/services/fft_processing.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "model/base/list.h"
#include "model/base/prim.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "platform/profile/profile.h"
#include "platform/sys/folders.h"
#include "platform/ui/messages.h"
#include "res/text.h"
#include "spectral/curve_store.h"
#include "spectral/engine.h"
#include "spectral/engine_words.h"
#include "spectral/fft_curves.h"
#include "spectral/fft_display.h"
#include "spectral/fft_drivers.h"
#include "spectral/noise_reduction.h"
#include "spectral/noise_samples.h"
#include "spectral/nr_display.h"
#include "spectral/nr_presets.h"
#include "spectral/nr_setup_files.h"
#include "spectral/plot_dialog_rules.h"
#include "spectral/services/dialogs.h"

namespace spectral {

namespace {

using D = NoiseReductionDialog;

constexpr int kNoSample = 207;
constexpr int kSetupTitle = 203;
constexpr int32_t kLeastRealtimeBuffer = 8192;
constexpr const char* kNrdFilter = "(*.nrd)|*.nrd|(*.*)|*.*||";

std::string Number(long v) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld", v);
  return text;
}

// A number typed: its first 9 characters as a real number, truncated.
int32_t Typed(const std::string& text) {
  // Text that yields no number counts as 0. Truncation goes toward zero: "12.7" gives 12 and
  // "-3.9" gives -3.
  const double v = ScanProfileDouble(text.substr(0, 9)).value_or(0.0);
  // A NaN would pass through the clamp below, and casting it to an integer is undefined.
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::trunc(std::clamp(v, -1e6, 1e6)));
}

}  // namespace

NoiseReductionDialog::NoiseReductionDialog(ProjektInfo* projekt) : projekt_(projekt) {
  // A constructor can't return a failure, so the caller must ask Opened() before it runs the
  // dialog.
  if (!CloseOldPreview()) {
    opened_ = false;
    return;
  }
  createCopy = GetCreateCopyBit(FX_NOISERED_DSP1);
}

NoiseReductionDialog::~NoiseReductionDialog() = default;

void NoiseReductionDialog::Open(int plotTop, int plotBottom, MsgWindow window) {
  window_ = window;
  NRState& s = TheNRState;
  if (s.firstOpen) SetNRFirstOpenDefaults();
  ResetNROpening();
  SetupNRDisplay(plotTop, plotBottom, projekt_ ? GetProjektRate(projekt_) : 44100);
  AllocNRBuffers();
  // The filter engine works from its own settings: all of ours but the mode.
  const int16_t mode = FFTSettings.Mode;
  // Vol is held back like the mode, because the copy of the whole record would overwrite both.
  const float vol = FFTSettings.Vol;
  FFTSettings = NRSettings;
  FFTSettings.Mode = mode;
  FFTSettings.Vol = vol;
  // Follows the copy, so that the allocation sees the noise reduction's settings and not the
  // filter's earlier ones.
  AllocFFTFilterBuffers();
  NRParams.nf_Changed = 1;

  // OnShowWindow.
  entries_ = NoiseSampleEntries(projekt_, s.noiseSampleName, true);
  selected_ = 0;
  // The preset comes before SampleChosen, so the first analysis already works with it.
  if (s.firstOpen) ApplyNRPreset();
  // Cleared only now, because the flag is read twice above: for the defaults and for the preset.
  s.firstOpen = 0;
  SampleChosen();
}

void NoiseReductionDialog::Select(int index) {
  // An index outside the list keeps the old choice, so selected_ stays usable as an index into
  // entries_.
  if (index < 0 || index >= static_cast<int>(entries_.size())) return;
  selected_ = index;
  NRParams.nf_NoiseIndex = index;
  NRParams.nf_Changed = 1;
  SampleChosen();
}

ProjektInfo* NoiseReductionDialog::Chosen(bool tell) {
  // The conditional makes a temporary string in both cases, and the reference keeps it alive until
  // the function ends. Before Open the list is empty, which counts as the blank entry.
  const std::string& entry = entries_.empty() ? std::string(" ") : entries_[static_cast<size_t>(selected_)];
  ProjektInfo* p = FindNoiseSample(entry);
  // NoiseSampleEntries puts the remembered sample first without testing its kind, so the kind is
  // tested here for every entry.
  if (p && p->pi_Kind != PROJEKT_PHYSICAL) p = nullptr;
  // Preview, Test and Ok ask for the message, as they need a sample. The display's callers don't,
  // since a blank entry is an ordinary choice there.
  if (!p && tell) MessageBoxId(kNoSample, MB_OK | MB_ICONSTOP);
  return p;
}

void NoiseReductionDialog::AnalyseForDisplay(double seconds) {
  ProjektInfo* noise = Chosen(false);
  // The filter engine keeps its own Resolution, so it is brought into line and the buffers
  // allocated before the analysis uses them. Without a sample only the analysis is skipped; the
  // curve and the display are still renewed.
  FFTSettings.Resolution = NRSettings.Resolution;
  AllocFFTFilterBuffers();
  if (noise) AnalyseNoiseForDisplay(noise, seconds);
  UpdateAdjustedCurve();
  Redraw();
}

void NoiseReductionDialog::SampleChosen() {
  noise_ = Chosen(false);
  // The name is kept outside the dialog, so the next Open can put it at the head of the list. A
  // blank choice is kept as well.
  TheNRState.noiseSampleName = entries_.empty() ? std::string(" ") : entries_[static_cast<size_t>(selected_)];
  AnalyseForDisplay(2.0);
}

int NoiseReductionDialog::NoiseType() const { return NRParams.nf_NoiseType; }
int NoiseReductionDialog::AudioType() const { return NRParams.nf_AudioType; }

std::vector<int> NoiseReductionDialog::CheckedRadios() const {
  std::vector<int> on;
  const int32_t fp = NRSettings.Filter_Precision, rt = NRSettings.Filter_Precision_Realtime;
  if (fp == 8) on.push_back(kPrecLow);
  if (fp == 3) on.push_back(kPrecNormal);
  if (fp == 4) on.push_back(kPrecHigh);
  if (rt == 10) on.push_back(kRtTest);
  if (rt == 8) on.push_back(kRtLow);
  if (rt == 3) on.push_back(kRtNormal);
  if (rt == 4) on.push_back(kRtHigh);
  const int16_t res = NRParams.nf_Resolution;
  // Levels outside 1 to 3 check no radio, as do unknown precision codes above.
  if (res >= 1 && res <= 3) on.push_back(res == 1 ? kResLow : res == 2 ? kResMedium : kResHigh);
  const int16_t abs = NRParams.nf_StrengthLevel;
  if (abs >= 1 && abs <= 3) on.push_back(abs == 1 ? kAbsLow : abs == 2 ? kAbsMedium : kAbsHigh);
  // The three display pairs each compare with one value and take the other radio for anything
  // else, so none is left without a check.
  on.push_back(NRSettings.Drawmode == 2 ? kBars : kLine);
  on.push_back(NRSettings.Freq_lin_vs_log == 1 ? kFreqLin : kFreqLog);
  on.push_back(NRSettings.dB_lin_vs_log == 1 ? kDbLin : kDbLog);
  return on;
}

int NoiseReductionDialog::ScrollRange(int bar) const {
  switch (bar) {
    case kFine: return 40;
    case kSmoothBar: return 20;
    case kAttackBar:
    case kReleaseBar: return 100;
    case kMixBar: return 40;
    default: return 0;
  }
}

int NoiseReductionDialog::ScrollValue(int bar) const {
  const NRSmoothing& m = NRSmooth;
  switch (bar) {
    // The fine strength runs from -20 to 20 and the bar from 0 to 40: a stored -5 stands at 15.
    // Scroll takes the 20 off again.
    case kFine: return NRParams.nf_StrengthFine + 20;
    case kSmoothBar: return std::clamp<int>(m.ns_Smooth, 0, 20);
    case kAttackBar: return std::clamp<int>(m.ns_Attack, 0, 100);
    case kReleaseBar: return std::clamp<int>(m.ns_Release, 0, 100);
    // The stored mix can be above the bar's range, as the top is kept as 100; the clamp puts it at
    // 40.
    case kMixBar: return std::clamp<int>(m.ns_Mix, 0, 40);
    default: return 0;
  }
}

std::string NoiseReductionDialog::EditText(int id) const {
  const NRSmoothing& m = NRSmooth;
  switch (id) {
    case kAttack: return Number(m.ns_Attack);
    case kRelease: return Number(m.ns_Release);
    case kSmooth: return Number(m.ns_Smooth);
    // A stored 40 reads as 100, the same as the fader's top; other values are shown as they are.
    case kMix: return Number(m.ns_Mix == 40 ? 100 : m.ns_Mix);
    case kStrength: {
      char text[64];
      // For display only: EditChanged has no case for this field, as the strength is computed from
      // other controls. %f gives six decimals, so 1.5 reads "1.500000".
      std::snprintf(text, sizeof text, "%f", static_cast<double>(NRParams.nf_Strength));
      return text;
    }
    default: return {};
  }
}

void NoiseReductionDialog::Redraw() {
  if (TheNRState.buffersReady && NRDisplay()) repaint_ = true;
}

void NoiseReductionDialog::RedrawIfChanged() {
  if (TheNRState.buffersReady && NRDisplayChanged()) repaint_ = true;
}

bool NoiseReductionDialog::TakeRepaint() {
  const bool r = repaint_;
  repaint_ = false;
  // Handing out the request already counts as drawn, so a caller that gets true must paint; a
  // second call returns false.
  if (r) NRDisplayDrawn();
  return r;
}

void NoiseReductionDialog::Refresh() {
  // The strength is renewed before the curve, and the comparison with what was drawn comes last so
  // that it sees the new values.
  UpdateNRStrength();
  UpdateAdjustedCurve();
  RedrawIfChanged();
}

void NoiseReductionDialog::Command(int id) {
  FFTFilterSettings& s = NRSettings;
  const CommonIds common = {kLine, kBars, kDbLin, kDbLog, kPlayOrig, kPreview, kTestMono, kTestStereo, kLeft, kRight};
  // Ids shared with the other plot dialogs are tried first; true means the command is dealt with.
  if (CommonCommand(id, s, projekt_, common)) return;
  switch (id) {
    case kResLow:
    case kResMedium:
    case kResHigh:
      // The three resolution ids are consecutive, so kResMedium gives 382 - 381 + 1 = 2. A new
      // resolution needs a new analysis, not just a refresh.
      SetNRResolution(static_cast<int16_t>(id - kResLow + 1));
      AnalyseForDisplay(2.0);
      return;
    case kPrecLow: SetNRPrecision(8); return;
    case kPrecNormal: SetNRPrecision(3); return;
    case kPrecHigh: SetNRPrecision(4); return;
    case kRtTest: SetNRRealtimePrecision(10); return;
    case kRtLow: SetNRRealtimePrecision(8); return;
    case kRtNormal: SetNRRealtimePrecision(3); return;
    case kRtHigh: SetNRRealtimePrecision(4); return;
    case kAbsLow:
    case kAbsMedium:
    case kAbsHigh:
      // These ids are not consecutive (386, 320, 321), so each is mapped by name.
      SetNRAbsorption(static_cast<int16_t>(id == kAbsLow ? 1 : id == kAbsMedium ? 2 : 3));
      Refresh();
      return;
    case kFreqLin:
    case kFreqLog:
      s.Freq_lin_vs_log = id == kFreqLin ? 1 : 2;
      // Going linear also sets Notes_vs_kHz to 1; going logarithmic leaves it alone.
      if (id == kFreqLin) s.Notes_vs_kHz = 1;
      if (FFTDisplay* d = NRDisplay()) {
        // The mapping is computed for the new scale before the scroll position is derived from the
        // zoom.
        d->ComputeFrequencyMapping();
        d->ScrollxFromZoom();
      }
      RedrawIfChanged();
      return;
    case kAnalyseAll: AnalyseForDisplay(0.0); return;
    case kPlay:
      // Without a usable sample the button does nothing, and no message appears.
      if (ProjektInfo* n = Chosen(false)) TogglePlayProjekt(n, 1);
      return;
    default: return;
  }
}

void NoiseReductionDialog::Scroll(int bar, int value) {
  switch (bar) {
    // The bar's middle, 20, means no fine adjustment: 35 stores 15 and 0 stores -20. Only this bar
    // and Smooth go on to the Refresh below; the others just store their value.
    case kFine: SetNRStrengthFine(std::clamp(value, 0, 40) - 20); break;
    case kAttackBar: SetNRSmoothing(NRField::Attack, value); return;
    case kReleaseBar: SetNRSmoothing(NRField::Release, value); return;
    case kSmoothBar: SetNRSmoothing(NRField::Smooth, value); break;
    // The edit shows 100 for the fader's top, and what it shows is stored.
    case kMixBar: NRSmooth.ns_Mix = NRMixFromFader(value); return;
    default: return;
  }
  Refresh();
}

void NoiseReductionDialog::ComboChosen(int id, int index) {
  if (id == kNoiseType && index >= 0 && index < kNoiseTypes)
    NRParams.nf_NoiseType = static_cast<int16_t>(index);
  else if (id == kAudioType && index >= 0 && index < kAudioTypes)
    NRParams.nf_AudioType = static_cast<int16_t>(index);
  else
    return;
  // Reached only when one of the combos took a valid index. The preset is applied before the
  // sample is analysed, so the analysis uses the new settings.
  ApplyNRPreset();
  SampleChosen();
}

void NoiseReductionDialog::EditChanged(int id, const std::string& text) {
  switch (id) {
    case kAttack: SetNRSmoothing(NRField::Attack, Typed(text)); return;
    case kRelease: SetNRSmoothing(NRField::Release, Typed(text)); return;
    case kSmooth:
      SetNRSmoothing(NRField::Smooth, Typed(text));
      Refresh();
      return;
    case kMix: SetNRSmoothing(NRField::Mix, Typed(text)); return;
    default: return;
  }
}

void NoiseReductionDialog::Preview() {
  // Anything else that plays blocks the preview, but one started from here does not, so the button
  // still works while it is heard.
  if (IsPlaying && !previewActive_) return;
  SetOfflineEngineWords();
  previewActive_ = true;
  const NRLastRun& l = TheNRState.lastRun;
  const NRSmoothing& m = NRSmooth;
  // Compares the settings of the last run with the current ones; they are spread over
  // TheNRState.lastRun and the ns_Last fields. If all agree and the preview project still exists,
  // it is replayed without computing it again. A new setting that affects the result must be
  // compared here too, or a stale preview would be heard.
  const bool same = l.valid && l.strengthBase == NRParams.nf_StrengthBase &&
                    l.precision == NRSettings.Filter_Precision && l.strengthFine == NRParams.nf_StrengthFine &&
                    l.resolution == NRParams.nf_Resolution && m.ns_LastAttack == m.ns_Attack &&
                    m.ns_LastRelease == m.ns_Release && m.ns_LastSmooth == m.ns_Smooth &&
                    m.ns_LastMix == m.ns_Mix && l.n == NRSettings.Resolution && l.noiseIndex == selected_;
  if (same && GetPreviewProjekt()) {
    ReplayPreview(FX_NOISERED_DSP1);
    return;
  }
  ProjektInfo* noise = Chosen(true);
  if (!noise) return;
  noise_ = noise;
  TheNRState.noiseSampleName = noise->pi_Name;
  PreviewEffect(projekt_, FX_NOISERED_DSP1, noise);
}

void NoiseReductionDialog::Test(int id) {
  FFTRealtime = 1;
  // Cleared so that Preview refuses to start while the test plays.
  previewActive_ = false;
  ProjektInfo* noise = Chosen(true);
  if (!noise) return;
  noise_ = noise;
  TheNRState.noiseSampleName = noise->pi_Name;
  ProjektInfo* p = TestedProjekt(projekt_);
  if (!p) return;
  SampleInfo* t0 = GetTrack(p, 0);
  if (!t0) return;
  // The same rule by which the advanced settings switch off their channel radios: a single track
  // that is not stereo.
  const bool oneMono = TrackCount(p) == 1 && t0->si_Channels != 2;
  int channels = 1;
  switch (id) {
    case kTestStereo:
      // Every case sets the routing and the one-channel flag before NextTestStep decides, so a
      // test that starts finds them ready.
      FFTInputRouting = oneMono ? 1 : 2;
      FFTOneChannel = 0;
      channels = StereoTestChannels(p, t0);
      break;
    case kTestMono:
      FFTInputRouting = 1;
      FFTInputChannel = 1;
      FFTOneChannel = 1;
      break;
    // The engine reads channel 1 as the right one: Left tests the left
    // channel with the left profile, Right the right.
    case kLeft:
      FFTInputRouting = 0;
      FFTInputChannel = 0;
      FFTOneChannel = 1;
      break;
    default:
      FFTInputRouting = 0;
      FFTInputChannel = 1;
      FFTOneChannel = 1;
      break;
  }
  switch (NextTestStep()) {
    case TestStep::kStop:
      // The offline precision is locked only while a test runs, so both ways out of it unlock the
      // controls.
      precisionEnabled = true;
      StopTest();
      break;
    case TestStep::kLeave: precisionEnabled = true; break;
    case TestStep::kStart:
      // The window is passed along because the test's buffers come back to it.
      StartTest(p, window_, PU_TEST_NOISERED, channels);
      precisionEnabled = false;
      break;
  }
}

bool NoiseReductionDialog::LoadSetup() {
  std::string dir = UserSetupDirectory();
  std::string name = "*.nrd";
  if (!ChooseFileFilter(kSetupTitle, dir, &name, kNrdFilter)) return false;
  LoadSetupFrom(FileDialogPath);
  return true;
}

void NoiseReductionDialog::LoadSetupFrom(const std::string& path) {
  LoadNRSetup(path);
  // Only these three fields are carried over to the filter engine, unlike the whole record in
  // Open. They must be set before the allocation below.
  FFTSettings.Resolution = NRSettings.Resolution;
  FFTSettings.Filter_Precision = NRSettings.Filter_Precision;
  FFTSettings.Filter_Precision_Realtime = NRSettings.Filter_Precision_Realtime;
  AllocFFTFilterBuffers();
  // Needed here because SampleChosen renews the curve but not the strength.
  UpdateNRStrength();
  NRParams.nf_Changed = 1;
  SampleChosen();
}

void NoiseReductionDialog::SaveSetup() {
  std::string dir = UserSetupDirectory();
  std::string name = "*.nrd";
  if (!ChooseFileFilter(kSetupTitle, dir, &name, kNrdFilter)) return;
  std::string path = FileDialogPath;
  // The extension is set on a copy of the path, and the message below names the file with it.
  SetExtension(path, "nrd", true);
  if (!SaveNRSetup(path)) MessageBoxText(FillResText(61223, {path}));
}

bool NoiseReductionDialog::Ok() {
  if (IsPlaying) return false;
  SetOfflineEngineWords();
  // A missing sample brings the message but does not keep the dialog open: Ok still returns true,
  // and RunDSP1NoiseReduction then frees the buffers.
  noise_ = Chosen(true);
  if (noise_) TheNRState.noiseSampleName = noise_->pi_Name;
  // Marks both sets of buffers as still held after the dialog has closed. RunDSP1NoiseReduction
  // reads the filter's flag at its next call and frees what is left.
  NRBuffersAllocated = 1;
  FFTFilterBuffersAllocated = 1;
  NRParams.nf_Changed = 1;
  return true;
}

bool NoiseReductionDialog::Cancel() {
  if (IsPlaying) return false;
  // Undoes what Open set up; nothing is freed while something plays, as the dialog then stays.
  spectral::FreeFFTFilterBuffers();
  DeleteNRDisplayObjects();
  FreeNRBuffers();
  return true;
}

void NoiseReductionDialog::AdvancedOpened() { okEnabled = false; }
void NoiseReductionDialog::AdvancedClosed() {
  okEnabled = true;
  // The settings may have changed while the other dialog was open, so the strength and curve are
  // brought up to date.
  Refresh();
}

ProjektInfo* RunDSP1NoiseReduction(ProjektInfo* projekt) {
  // Buffers kept by an earlier OK are freed before a new dialog allocates its own.
  if (FFTFilterBuffersAllocated) spectral::FreeFFTFilterBuffers();
  NoiseReductionDialog rules(projekt);
  if (!rules.Opened()) return nullptr;
  bool ok;
  {
    // The inner braces limit this object to the time the dialog runs.
    const RealtimeBufferAtLeast buffer(kLeastRealtimeBuffer);
    ok = Service<SpectralDialogs>::Get().RunNoiseReductionDialog(rules);
  }
  // Cancel has done its own freeing, and the Create Copy choice below is stored only after OK.
  if (!ok) return nullptr;
  SetCreateCopyBit(FX_NOISERED_DSP1, rules.createCopy);
  // OK without a sample: the buffers that Ok kept have no run to serve, so they are freed here and
  // both flags reset. Otherwise the next call would free the filter's buffers a second time.
  if (!rules.Noise()) {
    // Nothing runs: the dispatcher frees nothing either.
    spectral::FreeFFTFilterBuffers();
    DeleteNRDisplayObjects();
    FreeNRBuffers();
    NRBuffersAllocated = 0;
    FFTFilterBuffersAllocated = 0;
  }
  return rules.Noise();
}

}  // namespace spectral
