// The rules of the FFT filter's dialog and of its Advanced Settings on a
// null output device: openings, commands, the real-time tests, Preview,
// and the setup files.
#include "spectral/fft_filter_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "model/base/prim.h"
#include "model/project/objects.h"
#include "model/project/viptypes.h"
#include "effects/services/fft_processing.h"
#include "model/project/reserved_projekts.h"
#include "spectral/curve_store.h"
#include "spectral/engine_words.h"
#include "spectral/fft_advanced_dialog.h"
#include "spectral/fft_curves.h"
#include "spectral/fft_drivers.h"
#include "spectral/fft_filter_files.h"
#include "spectral/fft_filter_words.h"
#include "tests/spectral/plot_dialog_fixture.h"

namespace {

using spectral::FFTAdvancedSettings;
using spectral::FFTFilterDialog;

// The top and bottom edge that every opening in these tests passes to the dialog, 288 apart.
constexpr int kTop = 40, kBottom = 328;

// Shares the noise project and the opening of the dialog among the tests. The dialog works on
// global state (FFTSettings, FFTStore, FFTWords), so a test sets its curves and settings after
// OpenDialog: the first opening puts the defaults into FFTSettings.
class FFTFilterDialogTest : public PlotDialogTest {
 protected:
  // One mono track of noise at 8 kHz with a selection.
  ProjektInfo* Noisy(int tracks = 1, int32_t frames = 24000) {
    ProjektInfo* p = MakeNoise("FFT.RAP", tracks, frames, 99, 4000.0f);
    // Select takes a start and an end, so the selection is 18000 frames long. Tests that compare a
    // whole loop select a shorter span themselves.
    Select(p, 2000, 20000);
    return p;
  }
  // The caller owns the dialog, which comes back already open. Several tests drop it without OK or
  // Cancel.
  std::unique_ptr<FFTFilterDialog> OpenDialog(ProjektInfo* p) {
    auto d = std::make_unique<FFTFilterDialog>(p);
    d->Open(kTop, kBottom, window_);
    return d;
  }
};

TEST_F(FFTFilterDialogTest, TheFirstOpeningTakesTheDefaultsAndTheNextTheLastClosing) {
  ProjektInfo* p = Noisy();
  // A file from an earlier run.
  FFTSettings.Threshold = -50;
  // The file holds -50 and the memory -99, two values that differ from the default of -120. The
  // threshold read after the opening therefore tells which of the three sources was used.
  SaveFFTFilterKeys(FFTFilterFilePath(), FFTSettings, 1.0f);
  FFTSettings = FFTFilterSettings{};
  FFTSettings.Threshold = -99;
  auto d = OpenDialog(p);
  EXPECT_EQ(FFTSettings.Threshold, -120);
  EXPECT_EQ(FFTStore.buffersReady, 1);
  // Opening alone analyses the selection, and it fills the spectra of other modes than the current
  // one too: index 1 is the static curve, index 3 the dynamic end.
  EXPECT_GT(FFTStore.spectrum[1][100], 0.0f);
  EXPECT_GT(FFTStore.spectrum[3][100], 0.0f);
  // A curve drawn, the threshold changed, and Cancel.
  FFTSettings.Threshold = -60;
  FFTStore.filterCurve[1][77] = 0.125f;
  ASSERT_TRUE(d->Cancel());
  EXPECT_EQ(FFTStore.buffersReady, 0);
  d.reset();
  // The settings are wiped between the two openings, so the -60 and the 0.125 expected below can
  // only come from what Cancel kept.
  FFTSettings = FFTFilterSettings{};
  d = OpenDialog(p);
  EXPECT_EQ(FFTSettings.Threshold, -60);
  EXPECT_EQ(FFTStore.filterCurve[1][77], 0.125f);
  EXPECT_EQ(FFTSettings.Mode, 1);
  // OK keeps the buffers for the dispatcher.
  ASSERT_TRUE(d->Ok());
  EXPECT_EQ(FFTFilterBuffersAllocated, 1);
  EXPECT_EQ(FFTStore.buffersReady, 1);
}

TEST_F(FFTFilterDialogTest, ZoomStopsAtItsEndsAndAllAndMaxToggle) {
  auto d = OpenDialog(Noisy());
  // Fourteen presses are more than the ten steps there are, so the last four must leave the zoom
  // at its end. The loop for zooming out does the same at 0.
  for (int i = 0; i < 14; ++i) d->Command(FFTFilterDialog::kZoomIn);
  EXPECT_EQ(FFTWords.zoomFactor, 10.0f);
  EXPECT_EQ(FFTSettings.Zoomx, 1000);
  for (int i = 0; i < 14; ++i) d->Command(FFTFilterDialog::kZoomOut);
  EXPECT_EQ(FFTWords.zoomFactor, 0.0f);
  EXPECT_EQ(FFTSettings.Zoomx, 0);
  for (int i = 0; i < 3; ++i) d->Command(FFTFilterDialog::kZoomIn);
  EXPECT_EQ(FFTSettings.Zoomx, 8);
  // The first press goes to the end and remembers the step it came from, the second goes back: 3
  // to 10 to 3 here, and 3 to 0 to 3 with kZoomAll below.
  d->Command(FFTFilterDialog::kZoomMax);
  EXPECT_EQ(FFTWords.zoomFactor, 10.0f);
  d->Command(FFTFilterDialog::kZoomMax);
  EXPECT_EQ(FFTWords.zoomFactor, 3.0f);
  d->Command(FFTFilterDialog::kZoomAll);
  EXPECT_EQ(FFTWords.zoomFactor, 0.0f);
  d->Command(FFTFilterDialog::kZoomAll);
  EXPECT_EQ(FFTWords.zoomFactor, 3.0f);
  // Linear axis: a hundred per step; the Hz labels are forced.
  FFTSettings.Notes_vs_kHz = 2;
  // Set together with Notes_vs_kHz as if the user had picked the note labels. The linear axis
  // forces the setting to 1, and the return to the logarithmic axis must bring the 2 back.
  FFTWords.notesChosen = 1;
  d->Command(FFTFilterDialog::kFreqLin);
  EXPECT_EQ(FFTSettings.Notes_vs_kHz, 1);
  EXPECT_FALSE(d->notesEnabled);
  // The toggles above left the zoom at step 3, so this press makes it step 4, and 4 times 100
  // gives 400.
  d->Command(FFTFilterDialog::kZoomIn);
  EXPECT_EQ(FFTSettings.Zoomx, 400);
  d->Command(FFTFilterDialog::kFreqLog);
  EXPECT_TRUE(d->notesEnabled);
  EXPECT_EQ(FFTSettings.Notes_vs_kHz, 2);
}

TEST_F(FFTFilterDialogTest, AnalyzeAllAndTheModes) {
  auto d = OpenDialog(Noisy());
  // Taken from the analysis made at the opening. Analyze All must replace it, which shows as a
  // different value in the same bin.
  const float before = FFTStore.spectrum[1][50];
  d->Command(FFTFilterDialog::kAnalyzeAll);
  EXPECT_FALSE(d->analyzeAllEnabled);
  EXPECT_NE(FFTStore.spectrum[1][50], before);
  d->Command(FFTFilterDialog::kDynamicEnd);
  EXPECT_EQ(FFTSettings.Mode, 3);
  d->Command(FFTFilterDialog::kStatic);
  EXPECT_FALSE(d->analyzeAllEnabled);  // not again until the dialog reopens
  // Analyze->Filter, Reset, Invert on the current mode.
  d->Command(FFTFilterDialog::kAnalyzeToFilter);
  // The target made from the analysis may not exceed the square of the spectrum. The factor 1.0001
  // only allows for float rounding.
  EXPECT_LE(FFTStore.result[1][50], FFTStore.spectrum[1][50] * FFTStore.spectrum[1][50] * 1.0001f);
  // Written straight into the settings, so that Reset has a volume to undo. Position 40 of the
  // scroll bar is 0 dB, which is where the bar has to stand afterwards.
  FFTSettings.Vol = 6;
  d->Command(FFTFilterDialog::kReset);
  EXPECT_EQ(FFTSettings.Vol, 0.0f);
  EXPECT_EQ(FFTStore.filterCurve[1][50], 1.0f);
  EXPECT_EQ(d->ScrollValue(FFTFilterDialog::kVol), 40);
  FFTStore.filterCurve[1][50] = 0.5f;
  // Cleared first, so that the 1 read below can only come from Invert. The value itself is checked
  // against an upper bound, 2, which is the reciprocal of 0.5.
  FFTWords.filterChanged = 0;
  d->Command(FFTFilterDialog::kInvert);
  EXPECT_LE(FFTStore.filterCurve[1][50], 2.0f);
  EXPECT_EQ(FFTWords.filterChanged, 1);
}

TEST_F(FFTFilterDialogTest, ScrollBarsSetTheirSettings) {
  auto d = OpenDialog(Noisy());
  d->Scroll(FFTFilterDialog::kScrollX, 9000);
  EXPECT_EQ(FFTSettings.Scrollx, 100.0f);
  EXPECT_EQ(d->ScrollValue(FFTFilterDialog::kScrollX), 9000);
  // The two vertical zoom bars run against their settings: the setting is 1000 less the position,
  // so 250 gives 750 and 100 gives 900 for the filter.
  d->Scroll(FFTFilterDialog::kZoomY, 250);
  EXPECT_EQ(FFTSettings.Zoomy, 750);
  d->Scroll(FFTFilterDialog::kZoomFilter, 100);
  EXPECT_EQ(FFTSettings.Zoomy_Filter, 900.0f);
  // Read before the volume moves, because the volume is worked into the curve itself. Position 46
  // is 46 - 40 = 6 dB, a factor of 10^(6/20), about 1.995.
  const float c = FFTStore.filterCurve[1][20];
  d->Scroll(FFTFilterDialog::kVol, 46);
  EXPECT_EQ(FFTSettings.Vol, 6.0f);
  EXPECT_NEAR(FFTStore.filterCurve[1][20], c * std::pow(10.0, 0.3), 1e-5);
  EXPECT_EQ(d->ScrollRange(FFTFilterDialog::kVol), 60);
  EXPECT_FALSE(d->TakeRepaints().empty());
}

TEST_F(FFTFilterDialogTest, TestButtonsPlayTheLoopFilteredAndASecondPressStops) {
  ProjektInfo* p = Noisy(2);
  // 4000 frames, short enough for six rounds of the loop to pass in three seconds at 8 kHz.
  Select(p, 2000, 6000);
  auto d = OpenDialog(p);
  // A step in the curve makes an unfiltered or wrongly filtered signal stand out. With 2048 points
  // at 8 kHz a bin is about 3.9 Hz wide, so the step lies near 781 Hz.
  for (int32_t k = 0; k < 1024; ++k) FFTStore.filterCurve[1][k] = k < 200 ? 1.0f : 0.1f;
  // The defaults differ, 3 offline and 8 in real time. The played signal can match the offline
  // reference only when both use the same precision.
  FFTSettings.Filter_Precision = FFTSettings.Filter_Precision_Realtime = 3;
  d->Command(FFTFilterDialog::kTestStereo);
  ASSERT_EQ(IsPlaying, 1);
  EXPECT_EQ(SpaceToggleState, 1);
  // OK, Cancel and Preview wait for the test.
  EXPECT_FALSE(d->Ok());
  EXPECT_FALSE(d->Cancel());
  // Counts the offline runs so far. An unchanged count shows that Preview was refused before it
  // filtered anything.
  const int32_t runs = FFTWords.offlineRuns;
  d->Command(FFTFilterDialog::kPreview);
  EXPECT_EQ(FFTWords.offlineRuns, runs);
  // 3500 ms at 8 kHz are 28000 frames, more than the 24000 that the reference holds.
  AdvanceSimulatedClockMs(3500);
  d->Command(FFTFilterDialog::kTestStereo);
  EXPECT_EQ(SpaceToggleState, 0);
  RunUntilClosed();
  EXPECT_EQ(IsPlaying, 0);
  const std::vector<int16_t> got = Captured();
  // The reference: the selection six times, filtered offline as two tracks;
  // compared away from its ends (4 W of the bank).
  ProjektInfo* ref = LoopedSelection(p, 2);
  FFTRealtime = 0;  // as OK leaves it
  // Six rounds of the 4000 selected frames make the 24000 frames filtered here. The capture holds
  // both channels interleaved, hence twice that number of values below.
  ASSERT_EQ(ApplyFFTFilter(ref, ref, 0, 24000, 1), 1);
  ASSERT_GE(got.size(), size_t(2 * 24000));
  for (int t = 0; t < 2; ++t) EXPECT_EQ(OffValues(got, 2, ref, t), 0) << t;
}

// Direct/Match without an analysis: every Test button is refused with the
// reason OK gives, and nothing plays.
TEST_F(FFTFilterDialogTest, MatchWithoutAnAnalysisRefusesTheTestLikeOk) {
  ProjektInfo* p = Noisy(2);
  auto d = OpenDialog(p);
  FFTSettings.Edit_Mode = 3;
  // The opening has already analysed the selection, so the spectra are zeroed by hand to get the
  // state without an analysis. The assertion after it makes sure that this worked.
  for (auto& spectrum : FFTStore.spectrum) std::fill(spectrum.data(), spectrum.data() + spectrum.size(), 0.0f);
  ASSERT_FALSE(FFTAnalysisReady());
  int said = 0;
  for (int button : {FFTFilterDialog::kTestStereo, FFTFilterDialog::kTestMono, FFTFilterDialog::kLeft,
                     FFTFilterDialog::kRight}) {
    SCOPED_TRACE(button);
    d->Command(button);
    EXPECT_EQ(IsPlaying, 0);
    // The count runs on over the whole test, so each press must add exactly one message: four from
    // the buttons, and the fifth from OK.
    EXPECT_EQ(ui->CountText("no spectrum could be analysed"), ++said);
  }
  EXPECT_FALSE(d->Ok());
  EXPECT_EQ(ui->CountText("no spectrum could be analysed"), ++said);
}

TEST_F(FFTFilterDialogTest, MonoButtonsPlayOneChannelAndTheSpaceStopIsOnlyReset) {
  ProjektInfo* p = Noisy(2);
  auto d = OpenDialog(p);
  // Each button with the routing and the channel it must set. All three play through a single
  // output channel, and only the mono button turns the routing on.
  struct {
    int id;
    int32_t routing, channel;
  } rows[] = {{FFTFilterDialog::kTestMono, 1, 4}, {FFTFilterDialog::kLeft, 0, 0}, {FFTFilterDialog::kRight, 0, 1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    d->Command(r.id);
    ASSERT_EQ(IsPlaying, 1);
    EXPECT_EQ(PlayUnits[0].pu_Channels, 1);
    EXPECT_EQ(FFTInputRouting, r.routing);
    EXPECT_EQ(FFTInputChannel, r.channel);
    EXPECT_EQ(FFTOneChannel, 1);
    AdvanceSimulatedClockMs(300);
    d->Command(r.id);
    RunUntilClosed();
    EXPECT_EQ(IsPlaying, 0);
  }
  // Stopped by the space poll: the next press only resets the state.
  SpaceToggleState = 2;
  d->Command(FFTFilterDialog::kTestStereo);
  EXPECT_EQ(IsPlaying, 0);
  EXPECT_EQ(SpaceToggleState, 0);
}

TEST_F(FFTFilterDialogTest, PreviewReplaysWhileNothingChanged) {
  ProjektInfo* p = Noisy();
  auto d = OpenDialog(p);
  // Preview is judged by how many offline runs it causes: one for the first press, none for a
  // replay, and one more after a change.
  const int32_t runs = FFTWords.offlineRuns;
  d->Command(FFTFilterDialog::kPreview);
  EXPECT_EQ(FFTWords.offlineRuns, runs + 1);
  EXPECT_NE(GetPreviewProjekt(), nullptr);
  // Playback is stopped and closed before each further press, so that the next command starts with
  // the player idle.
  StopTestPlay();
  RunUntilClosed();
  d->Command(FFTFilterDialog::kPreview);
  EXPECT_EQ(FFTWords.offlineRuns, runs + 1);
  StopTestPlay();
  RunUntilClosed();
  // Changed directly in the settings, without the scroll bar. This alone must make the earlier
  // result stale, so the count rises to runs + 2.
  FFTSettings.Vol = 3;
  d->Command(FFTFilterDialog::kPreview);
  EXPECT_EQ(FFTWords.offlineRuns, runs + 2);
  StopTestPlay();
  RunUntilClosed();
  // Play Orig. plays the selection unfiltered.
  d->Command(FFTFilterDialog::kPlayOrig);
  EXPECT_EQ(IsPlaying, 1);
  StopTestPlay();
  RunUntilClosed();
}

TEST_F(FFTFilterDialogTest, AVipWithoutASelectedObjectHasNothingToTestOrPlay) {
  ProjektInfo* vip = ProjektBuilder("FFT.VIP").Vip(0).Folder(dir.string() + "/").Make();
  ASSERT_NE(vip, nullptr);
  auto d = OpenDialog(vip);
  // With nothing to analyse, the spectrum may be left without memory or hold zeros. The size is
  // asked first because an empty buffer has no element 10.
  EXPECT_EQ(FFTStore.spectrum[1].empty() ? 0.0f : FFTStore.spectrum[1][10], 0.0f);
  d->Command(FFTFilterDialog::kTestStereo);
  d->Command(FFTFilterDialog::kPlayOrig);
  EXPECT_EQ(IsPlaying, 0);
  FFTAdvancedSettings a(d.get());
  a.Open();
  EXPECT_FALSE(a.listsFilled);
}

TEST_F(FFTFilterDialogTest, AdvancedSettingsEditsAndLists) {
  // Long enough for an analysis at 32768.
  ProjektInfo* p = Noisy(1, 60000);
  // 48000 frames are selected, since one analysis frame at the highest resolution used here
  // already takes 32768.
  Select(p, 2000, 50000);
  auto d = OpenDialog(p);
  FFTAdvancedSettings a(d.get());
  // The main dialog is told first and locks its OK button. It is unlocked again only when the
  // advanced settings are closed with OK at the end.
  d->AdvancedOpened();
  a.Open();
  EXPECT_FALSE(a.channelsEnabled);  // one mono track
  EXPECT_FALSE(d->okEnabled);
  // Each row gives the typed text, the text put back into the field and the value stored. An
  // out-of-range number is limited, so 300 becomes 100. An empty text back means that the field is
  // left as typed, as for -80 or for a lone minus sign, which counts as 0.
  const struct {
    int id;
    const char* typed;
    const char* back;
    int16_t FFTFilterSettings::*field;
    int16_t value;
  } rows[] = {
      {FFTAdvancedSettings::kThreshold, "300", "100", &FFTFilterSettings::Threshold, 100},
      {FFTAdvancedSettings::kThreshold, "-", "", &FFTFilterSettings::Threshold, 0},
      {FFTAdvancedSettings::kThreshold, "-250", "-200", &FFTFilterSettings::Threshold, -200},
      {FFTAdvancedSettings::kMaxRange, "999", "200", &FFTFilterSettings::Max_Range, 200},
      {FFTAdvancedSettings::kMaxRange, "-70", "-50", &FFTFilterSettings::Max_Range, -50},
      {FFTAdvancedSettings::kMinRange, "5", "0", &FFTFilterSettings::Min_Range, 0},
      {FFTAdvancedSettings::kMinRange, "-80", "", &FFTFilterSettings::Min_Range, -80},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.typed);
    EXPECT_EQ(a.EditChanged(r.id, r.typed), r.back);
    EXPECT_EQ(FFTSettings.*r.field, r.value);
  }
  // The list starts at one frame, so entry 60 stands for 61 frames.
  a.AnalysisTimeChosen(60);
  EXPECT_EQ(FFTSettings.Anal_Frames, 61);
  // 32768: the three modes analysed anew with 16384 bins, the curves resampled.
  FFTStore.filterCurve[2][10] = 0.5f;
  // Bin 750 is the old bin that covers the new bin 12000, as 16384 / 1024 = 16. If the spectrum
  // were only resampled, the zero would carry over; a new analysis gives a value above 0.
  FFTStore.spectrum[3][12000 / 16] = 0.0f;
  a.ResolutionChosen(7);
  EXPECT_EQ(FFTSettings.Resolution, 32768);
  EXPECT_EQ(FFTWords.resolutionIndex, 7);
  EXPECT_EQ(FFTStore.allocatedResolution, 32768);
  EXPECT_EQ(FFTWords.displayResolution, 32768);
  // One old bin spreads over sixteen new ones, so bin 10 becomes bins 160 to 175, each with the
  // old gain.
  for (int k = 160; k < 176; ++k) EXPECT_EQ(FFTStore.filterCurve[2][k], 0.5f) << k;
  for (int m = 1; m <= 3; ++m) EXPECT_GT(FFTStore.spectrum[m][12000], 0.0f) << m;
  a.Radio(FFTAdvancedSettings::kLow);
  EXPECT_EQ(FFTSettings.Filter_Precision, 8);
  a.Radio(FFTAdvancedSettings::kRtTest);
  EXPECT_EQ(FFTSettings.Filter_Precision_Realtime, 10);
  a.Radio(FFTAdvancedSettings::kCurves3);
  EXPECT_EQ(FFTSettings.Number_Figures, 3);
  EXPECT_TRUE(a.Ok());
  EXPECT_TRUE(d->okEnabled);
  EXPECT_TRUE(d->settingsEnabled);
  // The real-time precision of 10 chosen above must have reached the block length by the time OK
  // returns.
  EXPECT_EQ(FFTBlockLength, 10);
}

TEST_F(FFTFilterDialogTest, SetupFilesByEditMode) {
  auto d = OpenDialog(Noisy());
  FFTAdvancedSettings a(d.get());
  const std::string path = (dir / "s.fff").string();
  // Edit_Mode 3 stores the targets; loading reads them as curves, limited and x 0.2.
  FFTSettings.Edit_Mode = 3;
  for (int m = 1; m <= 3; ++m)
    for (int32_t k = 0; k < 1024; ++k) FFTStore.result[m][k] = 0.001f;
  a.SaveSetupTo(path);
  // Overwrites the curves with 1, so that the 0.0002 found after loading (0.001 x 0.2) must have
  // come from the file.
  for (int m = 1; m <= 3; ++m)
    for (int32_t k = 0; k < 1024; ++k) FFTStore.filterCurve[m][k] = 1.0f;
  a.LoadSetupFrom(path);
  EXPECT_EQ(FFTSettings.Edit_Mode, 3);
  for (int m = 1; m <= 3; ++m) EXPECT_NEAR(FFTStore.filterCurve[m][100], 0.0002f, 1e-7) << m;
  // Edit_Mode 1: an empty twin; loading keeps the curves.
  FFTSettings.Edit_Mode = 1;
  a.SaveSetupTo(path);
  EXPECT_EQ(std::filesystem::file_size(path + "x"), 0u);
  FFTStore.filterCurve[2][5] = 0.75f;
  a.LoadSetupFrom(path);
  EXPECT_EQ(FFTStore.filterCurve[2][5], 0.75f);
  // An empty twin is a valid state and must be accepted without a message, unlike the absent twin
  // below.
  EXPECT_TRUE(ui->Ids().empty());
  // A missing twin: 61223, the curves kept.
  std::filesystem::remove(path + "x");
  FFTSettings.Edit_Mode = 2;
  // Writes the keys alone, so the file now asks for curves (Edit_Mode 2) while its twin is gone.
  SaveFFTFilterKeys(path, FFTSettings, Volold);
  a.LoadSetupFrom(path);
  EXPECT_EQ(ui->CountText("Cannot open File"), 1);
  EXPECT_EQ(FFTStore.filterCurve[2][5], 0.75f);
}

}  // namespace

namespace {

TEST_F(FFTFilterDialogTest, ACurveChangedDuringATestChangesTheLaterBuffers) {
  ProjektInfo* p = Noisy();
  auto d = OpenDialog(p);
  d->Command(FFTFilterDialog::kLeft);
  ASSERT_EQ(IsPlaying, 1);
  // 1500 ms are 12000 frames with the curve unchanged. The later 2500 ms add 20000, so the loud
  // window from 3000 to 9000 lies before the change and the last 6000 frames well after it.
  AdvanceSimulatedClockMs(1500);
  // Everything filtered out while it plays.
  for (int32_t k = 0; k < 1024; ++k) FFTStore.filterCurve[1][k] = 0.0f;
  AdvanceSimulatedClockMs(2500);
  d->Command(FFTFilterDialog::kLeft);
  RunUntilClosed();
  const std::vector<int16_t> got = Captured();
  ASSERT_GE(got.size(), size_t(30000));
  // Largest absolute sample from the first index up to, but not including, the second. The samples
  // are widened to int, so that -32768 has a positive counterpart.
  auto peak = [&](size_t from, size_t to) {
    int m = 0;
    for (size_t i = from; i < to; ++i) m = std::max(m, std::abs(int(got[i])));
    return m;
  };
  EXPECT_GT(peak(3000, 9000), 2000);
  // Nothing is left.
  EXPECT_LT(peak(got.size() - 6000, got.size()), 200);
}

}  // namespace

namespace {

TEST_F(FFTFilterDialogTest, AVipAnalysesAndTestsItsFirstSelectedObjectsSourceSpan) {
  ProjektInfo* s = Noisy(1, 30000);
  Select(s, 3000, 21000);  // as the dispatcher selects the object's span
  ProjektInfo* vip = CreateNewVIP(1, 2);
  ASSERT_NE(vip, nullptr);
  vip->pi_Rate = 8000;  // the analysis times are the VIP's seconds
  PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
  o->ple_Projekt = s;
  o->ple_Sample = LockSample(GetTrack(s, 0));
  // The object covers source frames 3000 to 21000, the same span as the selection in s, and lies
  // at 0 to 18000 in the VIP. Both ways of analysing must therefore see the same samples.
  o->ple_StartSample = 3000;
  o->ple_EndSample = 21000;
  o->ple_Position = 0;
  o->ple_EndPosition = 18000;
  o->ple_Flags = PLE_SELECTED;
  InsertObjectSorted(o, GetTrack(vip, 0));
  auto d = OpenDialog(vip);
  // A copy, because the direct analysis below writes into the same spectrum. Mode 3 is set for it
  // so that it fills the index that was copied.
  const std::vector<float> viaVip(FFTStore.spectrum[3].data(), FFTStore.spectrum[3].data() + 1024);
  FFTSettings.Mode = 3;
  ASSERT_EQ(AnalyseFFTSpectrum(s, s, 0.5f), 1);
  for (int32_t k = 1; k < 1024; k += 97) EXPECT_EQ(FFTStore.spectrum[3][k], viaVip[size_t(k)]) << k;
  FFTSettings.Mode = 1;
  d->Command(FFTFilterDialog::kTestMono);
  ASSERT_EQ(IsPlaying, 1);
  // The test plays the source project of the object, not the VIP that the dialog was opened for.
  EXPECT_EQ(PlayUnits[0].pu_Projekt, s);
  d->Command(FFTFilterDialog::kTestMono);
  RunUntilClosed();
  d->Command(FFTFilterDialog::kPlayOrig);
  EXPECT_EQ(IsPlaying, 1);
  StopTestPlay();
  RunUntilClosed();
}

}  // namespace

namespace {

TEST_F(FFTFilterDialogTest, WithoutMemoryForTheCurvesTheDialogStaysUsableAndDrawsNothing) {
  ProjektInfo* p = Noisy();
  // Leaves room for only 4096 more than is in use, too little for the curve buffers. Open must
  // still succeed, with buffersReady at 0.
  MemoryLimits[MEMTYPE_TEMP] = MemoryTotals[MEMTYPE_TEMP] + 4096;
  auto d = OpenDialog(p);
  EXPECT_EQ(FFTStore.buffersReady, 0);
  // These commands, the volume bar and the mouse drag below would all work on curves or their
  // display. Without buffers they must return quietly and ask for no repaint.
  for (int id : {FFTFilterDialog::kAnalyzeAll, FFTFilterDialog::kAnalyzeToFilter, FFTFilterDialog::kReset,
                 FFTFilterDialog::kInvert, FFTFilterDialog::kPrevClip, FFTFilterDialog::kZoomIn,
                 FFTFilterDialog::kDynamicEnd, FFTFilterDialog::kMatch})
    d->Command(id);
  d->Scroll(FFTFilterDialog::kVol, 50);
  d->ButtonDown(300, 100);
  d->MouseMove(350, 120);
  d->ButtonUp(350, 120);
  EXPECT_TRUE(d->TakeRepaints().empty());
  for (const PlotLine& l : d->plot().Draw(65, 635).lines) EXPECT_EQ(l.colour, PlotColour::Grid);
  // Put back before closing, so that the small limit does not outlast this test.
  MemoryLimits[MEMTYPE_TEMP] = 0;
  EXPECT_TRUE(d->Cancel());
}

}  // namespace

namespace {

TEST_F(FFTFilterDialogTest, RightPlaysTheRightTrackFilteredInOneChannel) {
  ProjektInfo* p = Noisy(2);
  Select(p, 2000, 6000);
  auto d = OpenDialog(p);
  // Here the step lies at bin 300, near 1172 Hz, and the upper part keeps a gain of 0.05.
  for (int32_t k = 0; k < 1024; ++k) FFTStore.filterCurve[1][k] = k < 300 ? 1.0f : 0.05f;
  FFTSettings.Filter_Precision = FFTSettings.Filter_Precision_Realtime = 3;
  d->Command(FFTFilterDialog::kRight);
  ASSERT_EQ(IsPlaying, 1);
  AdvanceSimulatedClockMs(3500);
  d->Command(FFTFilterDialog::kRight);
  RunUntilClosed();
  const std::vector<int16_t> got = Captured();
  // The right track's selection six times, filtered offline as one track.
  ProjektInfo* ref = LoopedSelection(p, 1, 1);
  FFTRealtime = 0;
  ASSERT_EQ(ApplyFFTFilter(ref, ref, 0, 24000, 1), 1);
  ASSERT_GE(got.size(), size_t(24000));
  EXPECT_EQ(OffValues(got, 1, ref, 0), 0);
}

}  // namespace
