/*
 * Turns the dialog's commands, scroll bars and mouse input into changes of the global FFTSettings
 * and FFTWords, then queues the repaints these call for. Open must come first: it resets the
 * shared words, analyses the three modes and brings back the curves of earlier openings. Most
 * handlers change a setting and call RedrawIfChanged, which compares it with the plot's last
 * snapshot; the window then collects the spans through TakeRepaints. Preview and the tests reach
 * the drivers through play and effect services. Ok and Cancel store the settings for the next
 * opening.
 */
#include "spectral/fft_filter_dialog.h"

#include <algorithm>
#include <cmath>

#include "edit/document_objects.h"
#include "effects/effect_types.h"
#include "effects/preview.h"
#include "effects/services/fft_processing.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/store/sample.h"
#include "spectral/curve_store.h"
#include "spectral/engine.h"
#include "spectral/engine_words.h"
#include "platform/ui/messages.h"
#include "spectral/fft_curves.h"
#include "spectral/fft_drivers.h"
#include "spectral/fft_filter_files.h"
#include "spectral/fft_filter_words.h"
#include "spectral/plot_dialog_rules.h"
#include "spectral/services/dialogs.h"
#include "spectral/state.h"

namespace spectral {

namespace {

constexpr int32_t kTestSourceMode = PU_TEST_FFTFILTER;
constexpr int32_t kLeastRealtimeBuffer = 8192;

// Volold goes back to 1 together with Vol going back to 0, as in the Reset command; the two must
// be reset as a pair.
void SetDefaults() {
  FFTSettings = FFTFilterSettings{};
  FFTWords.displayResolution = 2048;
  FFTWords.resolutionIndex = 3;
  FFTWords.zoomFactor = 0.0f;
  FFTWords.zoomSaved = 0.0f;
  Volold = 1.0f;
}

}  // namespace

FFTFilterDialog::FFTFilterDialog(ProjektInfo* projekt)
    : projekt_(projekt), plot_(FFTFilterDisplaySources()) {
  createCopy = GetCreateCopyBit(FX_FFTFILTER);
}

// The shared pointer is cleared only while it still names this project, so one set for another
// project survives.
FFTFilterDialog::~FFTFilterDialog() {
  if (FFTWords.projekt == projekt_) FFTWords.projekt = nullptr;
}

bool FFTFilterDialog::Ready() const { return FFTStore.buffersReady != 0; }

void FFTFilterDialog::Open(int plotTop, int plotBottom, MsgWindow window) {
  window_ = window;
  // Restored before the firstOpen check, so on a first opening the defaults win over any backup.
  if (FFTWords.backupValid) RestoreFFTFilterSettings(FFTWords.backup, &FFTSettings);
  FFTWords.displayResolution = FFTSettings.Resolution;
  if (FFTWords.firstOpen) {
    SetDefaults();
    scrollX_ = 10000;
    zoomY_ = 600;
    zoomFilter_ = 500;
    vol_ = 0;
  }
  FFTSettings.Mode = 1;
  FFTWords.filterChanged = 1;
  FFTEngineState = 2;
  FFTWords.advancedOpen = 0;
  // Cleared before the analyses below: they call AllocFFTFilterBuffers and go on only once this
  // flag is set again.
  FFTStore.buffersReady = 0;
  FFTWords.firstAllocation = 1;
  FFTFilterBuffersAllocated = 0;
  FFTWords.analysedAll = 0;
  FFTWords.notesChosen = 0;
  // Held to at least 1, with 44100 standing in when there is no project.
  FFTWords.rate = projekt_ ? std::max(GetProjektRate(projekt_), 1) : 44100;
  FFTWords.projekt = projekt_;
  SpectrumMax = 0.0f;
  plot_.Setup(plotTop, plotBottom);
  plot_.ClearDrawnCurve();
  AnalyseThreeModes();
  if (!FFTWords.firstOpen) {
    // Loading the file can change the settings. The copy shows whether it did, in which case the
    // spectra just made no longer fit and all three modes are analysed again.
    const FFTFilterSettings analysed = FFTSettings;
    LoadFFTFilterFileCurves();
    if (!(analysed == FFTSettings)) {
      AnalyseThreeModes();
      FFTWords.analysedAll = 0;
      UpdateFFTResult();
      FFTWords.displayResolution = FFTSettings.Resolution;
    }
  }
  UpdateFFTResult();
  // Cleared only now, because the branches above still ask whether this is the first opening.
  FFTWords.firstOpen = 0;
  ApplyAxisRule();
  Redraw();
}

// AnalyseFFTSpectrum takes its target from FFTSettings.Mode, so the mode is switched for each run
// and put back at the end. Leaving out the last step would change the user's choice.
void FFTFilterDialog::AnalyseThreeModes() {
  if (!projekt_) return;
  const int16_t mode = FFTSettings.Mode;
  FFTSettings.Mode = 1;
  AnalyseFFTSpectrum(projekt_, projekt_, FFTSettings.Anal_Frames);
  FFTSettings.Mode = 2;
  AnalyseFFTSpectrum(projekt_, projekt_, 0.5f);
  FFTSettings.Mode = 3;
  AnalyseFFTSpectrum(projekt_, projekt_, 0.5f);
  FFTSettings.Mode = mode;
}

// A linear axis forces Hz. notesChosen outlives that, so going back to the logarithmic axis brings
// the notes back. Analyze All is only switched off here; switching it on again is left to the
// Static command and the end of a test.
void FFTFilterDialog::ApplyAxisRule() {
  if (FFTSettings.Freq_lin_vs_log == 1) {
    FFTSettings.Notes_vs_kHz = 1;
    notesEnabled = false;
  } else {
    notesEnabled = true;
    if (FFTWords.notesChosen) FFTSettings.Notes_vs_kHz = 2;
  }
  if (FFTSettings.Mode == 2 || FFTSettings.Mode == 3) analyzeAllEnabled = false;
}

std::vector<int> FFTFilterDialog::CheckedRadios() {
  ApplyAxisRule();
  const FFTFilterSettings& s = FFTSettings;
  std::vector<int> on;
  // Relies on the three mode ids being consecutive: Mode 2 gives 369 + 2 - 1 = 370, kDynamicStart.
  // The Edit_Mode line below does the same from kAnalyse.
  if (s.Mode >= 1 && s.Mode <= 3) on.push_back(kStatic + s.Mode - 1);
  if (s.Drawmode == 1) on.push_back(kLine);
  if (s.Drawmode == 2) on.push_back(kBars);
  on.push_back(s.Freq_lin_vs_log == 1 ? kFreqLin : kFreqLog);
  on.push_back(s.dB_lin_vs_log == 1 ? kDbLin : kDbLog);
  on.push_back(s.Notes_vs_kHz == 2 ? kNotes : kHz);
  if (s.Edit_Mode >= 1 && s.Edit_Mode <= 3) on.push_back(kAnalyse + s.Edit_Mode - 1);
  return on;
}

int FFTFilterDialog::ScrollRange(int bar) const {
  switch (bar) {
    case kScrollX: return 10000;
    case kVol: return 60;
    default: return 1000;
  }
}

// The inverse of Scroll, computed from the settings rather than from the stored thumb positions.
// Scrollx 250 gives (1000 - 250) * 10 = 7500, Zoomy 400 gives 600, and Vol 0 gives 40.
int FFTFilterDialog::ScrollValue(int bar) const {
  const FFTFilterSettings& s = FFTSettings;
  switch (bar) {
    case kScrollX: return static_cast<int>(std::trunc((1000.0 - s.Scrollx) * 10.0));
    case kZoomY: return 1000 - s.Zoomy;
    case kZoomFilter: return static_cast<int>(1000 - s.Zoomy_Filter);
    case kVol: return static_cast<int>(s.Vol + 40);
    default: return 0;
  }
}

void FFTFilterDialog::Redraw() {
  if (!Ready()) return;
  // The snapshot is taken when the repaint is queued, so a following RedrawIfChanged without a new
  // change adds nothing.
  plot_.NoteDrawn();
  repaints_.push_back({FFTDisplay::kLeft, FFTDisplay::kRight, true});
}

void FFTFilterDialog::RedrawIfChanged() {
  if (Ready() && plot_.SettingsChanged()) Redraw();
}

std::vector<PlotSpan> FFTFilterDialog::TakeRepaints() {
  std::vector<PlotSpan> out;
  // Swapping hands over the spans and leaves the queue empty, so each span is delivered once.
  out.swap(repaints_);
  return out;
}

// The order matters: the scroll position is derived from the new mapping, and the thumb from the
// new Scrollx. The final Redraw takes the snapshot, which would hide the change if it came
// earlier.
void FFTFilterDialog::AfterAxisChange() {
  if (!Ready() || !plot_.SettingsChanged()) return;
  plot_.ComputeFrequencyMapping();
  plot_.ScrollxFromZoom();
  scrollX_ = static_cast<int>(std::trunc((1000.0 - FFTSettings.Scrollx) * 10.0));
  Redraw();
}

void FFTFilterDialog::Zoom(int id) {
  float& z = FFTWords.zoomFactor;
  switch (id) {
    case kZoomOut:
      if (z < 0) {
        z = 0;
        return;
      }
      z -= 1;
      // A single step drops the remembered factor, so the next Zoom All or Zoom Max saves the new
      // one.
      FFTWords.zoomSavedFlag = 0;
      break;
    case kZoomIn:
      // Beyond 10 every factor shows the same bins: the zoom stops there.
      if (z >= 10.0f) {
        z = 10.0f;
        return;
      }
      FFTWords.zoomSavedFlag = 0;
      z = std::min(z + 1.0f, 10.0f);
      break;
    case kZoomAll:
    case kZoomMax:
      // Both buttons act as a toggle over one saved factor: from 3, Zoom All goes to 0, and then
      // either button returns to 3.
      if (FFTWords.zoomSavedFlag) {
        z = FFTWords.zoomSaved;
        FFTWords.zoomSavedFlag = 0;
      } else {
        FFTWords.zoomSaved = z;
        z = id == kZoomAll ? 0.0f : 10.0f;
        FFTWords.zoomSavedFlag = 1;
      }
      break;
    default: return;
  }
  z = std::clamp(z, 0.0f, 1000.0f);
  int zx;
  // Factor 3 gives Zoomx 300 on the linear axis and 2^3 = 8 on the logarithmic one. Factor 0 would
  // give 1 there and is set to 0, and factor 10 gives 1024, which the clamp below holds to 1000.
  if (FFTSettings.Freq_lin_vs_log == 1) {
    zx = static_cast<int>(std::trunc(z * 100.0f));
  } else {
    zx = static_cast<int>(std::trunc(std::pow(2.0, z)));
    if (zx == 1) zx = 0;
  }
  FFTSettings.Zoomx = static_cast<int16_t>(std::clamp(zx, 0, 1000));
  AfterAxisChange();
}

void FFTFilterDialog::Command(int id) {
  FFTFilterSettings& s = FFTSettings;
  const CommonIds common = {kLine, kBars, kDbLin, kDbLog, kPlayOrig, kPreview, kTestMono, kTestStereo, kLeft, kRight};
  // Ids shared with other plot dialogs are handled here; the switch sees only those the common
  // code did not take.
  if (CommonCommand(id, s, projekt_, common)) return;
  switch (id) {
    case kStatic:
      s.Mode = 1;
      RedrawIfChanged();
      // Stays off once the whole span has been analysed.
      if (!FFTWords.analysedAll) analyzeAllEnabled = true;
      return;
    case kDynamicStart:
    case kDynamicEnd:
      s.Mode = id == kDynamicStart ? 2 : 3;
      RedrawIfChanged();
      analyzeAllEnabled = false;
      return;
    case kAnalyse:
    case kFilter:
    case kMatch:
      s.Edit_Mode = static_cast<int16_t>(id - kAnalyse + 1);
      RedrawIfChanged();
      return;
    case kHz:
      s.Notes_vs_kHz = 1;
      RedrawIfChanged();
      FFTWords.notesChosen = 0;
      return;
    case kNotes:
      s.Notes_vs_kHz = 2;
      RedrawIfChanged();
      FFTWords.notesChosen = 1;
      return;
    case kFreqLin:
    case kFreqLog:
      s.Freq_lin_vs_log = id == kFreqLin ? 1 : 2;
      // Must run before AfterAxisChange, so that a forced change to Hz is part of the same
      // comparison and repaint.
      ApplyAxisRule();
      AfterAxisChange();
      return;
    case kZoomAll:
    case kZoomOut:
    case kZoomIn:
    case kZoomMax: Zoom(id); return;
    case kAnalyzeAll:
      SpectrumMax = 0.0f;
      // Zero seconds asks for the whole span in Mode 1. The button goes off only when the engine
      // reports success.
      if (projekt_ && AnalyseFFTSpectrum(projekt_, projekt_, 0.0f)) analyzeAllEnabled = false;
      FFTWords.analysedAll = 1;
      UpdateFFTResultStatic();
      FFTWords.displayResolution = s.Resolution;
      Redraw();
      return;
    case kAnalyzeToFilter:
      AnalysisToFilter();
      Redraw();
      return;
    case kReset:
      s.Vol = 0.0f;
      Volold = 1.0f;
      vol_ = 0;
      ApplyFFTVolume();
      FFTWords.filterChanged = 1;
      // Without buffers there is no curve to reset, yet the volume and filterChanged are still
      // set.
      if (Ready()) {
        plot_.ClearDrawnCurve();
        ResetFFTFilterCurve();
        Redraw();
      }
      return;
    case kInvert:
      InvertFFTFilter();
      Redraw();
      FFTWords.filterChanged = 1;
      return;
    case kPrevClip:
      PreventFFTClipping();
      Redraw();
      return;
    default: return;
  }
}

void FFTFilterDialog::Scroll(int bar, int value) {
  FFTFilterSettings& s = FFTSettings;
  switch (bar) {
    case kScrollX:
      scrollX_ = std::clamp(value, 0, 10000);
      // Thumb 7500 gives Scrollx 1000 - 750 = 250. This case returns on its own, since scrolling
      // sideways leaves the volume alone.
      s.Scrollx = static_cast<float>(1000.0 - scrollX_ * 0.1);
      RedrawIfChanged();
      return;
    case kZoomY:
      zoomY_ = std::clamp(value, 0, 1000);
      s.Zoomy = static_cast<int16_t>(1000 - zoomY_);
      break;
    case kZoomFilter:
      zoomFilter_ = std::clamp(value, 0, 1000);
      s.Zoomy_Filter = static_cast<float>(1000 - zoomFilter_);
      break;
    case kVol: {
      vol_ = std::clamp(value, 0, 60);
      // Thumb 0 to 60 stands for Vol -40 to 20. An unchanged value is skipped, so the volume is
      // not applied again for it.
      const float vol = static_cast<float>(vol_ - 40);
      if (vol != s.Vol) {
        s.Vol = vol;
        ApplyFFTVolume();
      }
      break;
    }
    default: return;
  }
  if (Ready() && plot_.SettingsChanged()) {
    ApplyFFTVolume();
    Redraw();
  }
}

void FFTFilterDialog::ButtonDown(int x, int y) { plot_.ButtonDown(x, y); }

void FFTFilterDialog::MouseMove(int x, int y) {
  for (const PlotSpan& s : plot_.MouseMove(x, y)) repaints_.push_back(s);
}

void FFTFilterDialog::ButtonUp(int x, int y) {
  if (!plot_.drawing()) return;
  // The span it returns is dropped, because the finished stroke repaints the whole plot.
  plot_.ButtonUp(x, y);
  Redraw();
}

void FFTFilterDialog::DoubleClick() {
  if (Ready()) ResetFFTFilterCurve();
  plot_.ClearDrawnCurve();
  Redraw();
}

void FFTFilterDialog::Preview() {
  // Other playback blocks a preview, while a preview already active may be asked for again.
  if (IsPlaying && !FFTWords.previewActive) return;
  SetOfflineEngineWords();
  FFTWords.previewActive = 1;
  const FFTAppliedWith& a = FFTWords.lastApplied;
  const FFTFilterSettings& s = FFTSettings;
  // The last result is replayed only if the curve, all five recorded settings and the preview
  // project still stand; otherwise the effect is run again.
  const bool stale = FFTWords.filterChanged || !a.valid || a.resolution != s.Resolution ||
                     a.morphMode != s.Morph_Mode || a.filterPrecision != s.Filter_Precision ||
                     a.vol != s.Vol || a.mode != s.Mode || !GetPreviewProjekt();
  if (stale)
    PreviewEffect(projekt_, FX_FFTFILTER, projekt_);
  else
    ReplayPreview(FX_FFTFILTER);
  FFTWords.filterChanged = 0;
}

void FFTFilterDialog::StopTest() {
  // The qualifier is needed: without it the method would call itself instead of the shared
  // function.
  spectral::StopTest();
  if (FFTSettings.Morph_Mode == 1) analyzeAllEnabled = true;
}

void FFTFilterDialog::Test(int id) {
  FFTRealtime = 1;
  FFTEngineState = 1;
  FFTLoopPosition = 0;
  FFTWords.previewActive = 0;
  MorphPosition = 1.0f;
  switch (id) {
    // Stereo uses routing 2. Left and Right use routing 0 with channel 0 or 1, and mono uses
    // routing 1 with channel 4.
    case kTestStereo: FFTInputRouting = 2; break;
    case kLeft:
    case kRight:
      FFTInputRouting = 0;
      FFTInputChannel = id == kLeft ? 0 : 1;
      FFTOneChannel = 1;
      break;
    default:
      FFTInputRouting = 1;
      FFTInputChannel = 4;
      FFTOneChannel = 1;
      break;
  }
  ProjektInfo* p = TestedProjekt(projekt_);
  if (!p) return;
  SampleInfo* t0 = GetTrack(p, 0);
  if (!t0) return;
  // A single mono track has no second channel to combine, so the mono test takes the routing of
  // Left and Right.
  if (id == kTestMono && TrackCount(p) == 1 && t0->si_Channels != 2) FFTInputRouting = 0;
  // Asked before the analysis check, so a running test can be stopped without the message box.
  switch (NextTestStep()) {
    case TestStep::kStop: StopTest(); return;
    case TestStep::kLeave: return;
    case TestStep::kStart: break;
  }
  // Direct/Match divides by the analysed spectrum: without one the test
  // would play the input as it is, as if filtered.
  if (!FFTAnalysisReady()) {
    MessageBoxId(kNoAnalysisText, MB_OK);
    return;
  }
  StartTest(p, window_, kTestSourceMode, id == kTestStereo ? StereoTestChannels(p, t0) : 1);
  if (FFTSettings.Morph_Mode == 1) analyzeAllEnabled = false;
}

// On false the dialog stays open and nothing is saved. On success the filter buffers are kept,
// whereas Cancel frees them.
bool FFTFilterDialog::Ok() {
  if (IsPlaying) return false;
  if (!FFTAnalysisReady()) {
    MessageBoxId(kNoAnalysisText, MB_OK);
    return false;
  }
  SaveFFTFilterFile();
  SaveFFTFilterSettings(&FFTWords.backup, FFTSettings);
  FFTWords.backupValid = true;
  SetOfflineEngineWords();
  FFTFilterBuffersAllocated = 1;
  return true;
}

bool FFTFilterDialog::Cancel() {
  if (IsPlaying) return false;
  // Saved before the buffers are freed. The settings are backed up on Cancel too, so the next Open
  // restores them.
  SaveFFTFilterFile();
  spectral::FreeFFTFilterBuffers();
  SaveFFTFilterSettings(&FFTWords.backup, FFTSettings);
  FFTWords.backupValid = true;
  return true;
}

// OK and Settings stay off while the advanced window is open; AdvancedClosed must follow, or they
// remain off.
void FFTFilterDialog::AdvancedOpened() {
  FFTWords.advancedOpen = 1;
  okEnabled = false;
  settingsEnabled = false;
}

void FFTFilterDialog::AdvancedClosed() {
  FFTWords.advancedOpen = 0;
  okEnabled = true;
  settingsEnabled = true;
}

int RunFFTFilterDialog(ProjektInfo* projekt) {
  FFTFilterDialog rules(projekt);
  // Declared after rules, so it is destroyed first and spans the whole run of the dialog.
  const RealtimeBufferAtLeast buffer(kLeastRealtimeBuffer, &FFTWords.savedRealtimeBuffer);
  const bool ok = Service<SpectralDialogs>::Get().RunFFTFilterDialog(rules);
  // The Create Copy choice is stored only on OK; Cancel leaves the earlier one.
  if (ok) SetCreateCopyBit(FX_FFTFILTER, rules.createCopy);
  return ok ? 1 : 0;
}

}  // namespace spectral
