// The rules of the spectral noise reduction's dialog 200, its display and
// its Advanced Settings on a null output device: the first opening and the
// presets, the strength and smoothing controls held to their ranges, the
// display's analysis of the noise sample, Preview, the real-time tests
// against the offline run, OK and Cancel, and the ".eff" files of 222.
#include "spectral/nr_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "effects/services/fft_processing.h"
#include "model/project/reserved_projekts.h"
#include "spectral/curve_store.h"
#include "spectral/engine_words.h"
#include "spectral/fft_advanced_dialog.h"
#include "spectral/denoise_dialog.h"
#include "spectral/fft_display.h"
#include "spectral/fft_drivers.h"
#include "spectral/noise_reduction.h"
#include "spectral/nr_advanced_dialog.h"
#include "spectral/nr_display.h"
#include "spectral/nr_presets.h"
#include "tests/spectral/plot_dialog_fixture.h"

namespace {

using spectral::NoiseReductionDialog;
using D = NoiseReductionDialog;
using A = spectral::FFTAdvancedSettings;

constexpr int kTop = 40, kBottom = 250;

class NRDialogTest : public PlotDialogTest {
 protected:
  // Tracks of noise (and a tone) at 8 kHz, named as given.
  ProjektInfo* Make(const char* name, int tracks, int32_t frames, uint32_t seed, float tone = 0.0f) {
    return MakeNoise(name, tracks, frames, seed, 1500.0f, tone);
  }
  ProjektInfo* NoiseSample(int tracks = 1, int32_t frames = 16000) {
    ProjektInfo* n = Make("NoiseSample.RAP", tracks, frames, 7);
    n->pi_Name = "NoiseSample";
    return n;
  }
  std::unique_ptr<NoiseReductionDialog> OpenDialog(ProjektInfo* p) {
    auto d = std::make_unique<NoiseReductionDialog>(p);
    EXPECT_TRUE(d->Opened());
    d->Open(kTop, kBottom, window_);
    return d;
  }
};

TEST_F(NRDialogTest, FirstOpeningAppliesTheSongsPresetAndListsTheNoiseSampleFirst) {
  ProjektInfo* p = Make("SONG.RAP", 1, 24000, 99, 3000);
  ProjektInfo* other = Make("Other.RAP", 1, 100, 5);
  NoiseSample();
  ProjektInfo* undo = Make("Undo.RAP", 1, 100, 3);
  undo->pi_Name = "Undo";
  auto d = OpenDialog(p);
  ASSERT_GE(d->Entries().size(), size_t{2});
  EXPECT_EQ(d->Entries()[0], "NoiseSample");
  EXPECT_EQ(d->Entries()[1], other->pi_Name);
  for (const std::string& e : d->Entries()) EXPECT_NE(e, "Undo");
  // Medium Broadband Noise x Songs.
  EXPECT_EQ(NRSettings.Resolution, 4096);
  EXPECT_EQ(NRSmooth.ns_Attack, 3);
  EXPECT_EQ(NRSmooth.ns_Release, 20);
  EXPECT_EQ(NRSmooth.ns_Smooth, 4);
  EXPECT_EQ(NRSmooth.ns_Mix, 20);
  EXPECT_EQ(FFTSettings.Resolution, 4096);
  EXPECT_EQ(d->EditText(D::kStrength), "4.000000");
  const std::vector<int> on = d->CheckedRadios();
  for (int id : {D::kResMedium, D::kPrecNormal, D::kRtLow, D::kAbsMedium, D::kLine, D::kFreqLin, D::kDbLog})
    EXPECT_NE(std::find(on.begin(), on.end(), id), on.end()) << id;
  EXPECT_TRUE(d->Cancel());
  EXPECT_EQ(spectral::NRDisplay(), nullptr);
  EXPECT_EQ(TheNRState.buffersReady, 0);
}

// A preview whose window will not close keeps the dialog shut (61398):
// nothing is allocated, no noise sample comes back.
TEST_F(NRDialogTest, AnOldPreviewThatStaysKeepsTheDialogShut) {
  ProjektInfo* p = Make("SONG.RAP", 1, 24000, 99);
  NoiseSample();
  ProjektInfo* preview = NewPreviewProjekt(p, 100);
  ASSERT_NE(preview, nullptr);
  int window = 0;
  preview->pi_Frame = &window;  // a window, which the scripted services keep open
  ui->shown.clear();
  EXPECT_EQ(spectral::RunDSP1NoiseReduction(p), nullptr);
  preview->pi_Frame = nullptr;
  EXPECT_EQ(ui->closeRequests.size(), size_t{1});
  ASSERT_FALSE(ui->shown.empty());
  EXPECT_EQ(ui->shown.back().id, 61398);
  EXPECT_EQ(TheNRState.buffersReady, 0);
  EXPECT_EQ(spectral::NRDisplay(), nullptr);
}

TEST_F(NRDialogTest, PresetsStrengthAndSmoothingHoldTheirRanges) {
  ProjektInfo* p = Make("SONG.RAP", 1, 24000, 99);
  NoiseSample();
  auto d = OpenDialog(p);
  // Every row but Impulsive Noise sets its values and its audio type's N.
  for (int noise = 0; noise < 7; ++noise)
    for (int audio = 0; audio < 5; ++audio) {
      d->ComboChosen(D::kAudioType, audio);
      d->ComboChosen(D::kNoiseType, noise);
      spectral::NRPreset want;
      ASSERT_TRUE(spectral::NRPresetFor(noise, audio, &want));
      EXPECT_EQ(NRSmooth.ns_Attack, want.attack);
      EXPECT_EQ(NRSmooth.ns_Mix, want.mix);
      EXPECT_EQ(NRSettings.Resolution, spectral::NRResolutionSize(want.resolution));
      EXPECT_EQ(NRParams.nf_Strength, NRStrength(want.strengthBase, want.strengthFine));
    }
  const NRSmoothing before = NRSmooth;
  const int32_t n = NRSettings.Resolution;
  d->ComboChosen(D::kNoiseType, 7);
  EXPECT_EQ(NRSmooth.ns_Attack, before.ns_Attack);
  EXPECT_EQ(NRSmooth.ns_Smooth, before.ns_Smooth);
  EXPECT_EQ(NRSettings.Resolution, n);
  // Fine +-20 with Medium.
  d->Command(D::kAbsMedium);
  d->Scroll(D::kFine, 40);
  EXPECT_EQ(d->EditText(D::kStrength), "7.003003");
  d->Scroll(D::kFine, 0);
  EXPECT_EQ(d->EditText(D::kStrength), "2.377940");
  // The Mix fader's top shows and stores 100; typed values are held.
  d->Scroll(D::kMixBar, 40);
  EXPECT_EQ(NRSmooth.ns_Mix, 100);
  EXPECT_EQ(d->EditText(D::kMix), "100");
  EXPECT_EQ(d->ScrollValue(D::kMixBar), 40);
  const struct {
    int id;
    const char* text;
    int16_t NRSmoothing::*field;
    int16_t want;
  } typed[] = {{D::kMix, "-5", &NRSmoothing::ns_Mix, 0},         {D::kMix, "250", &NRSmoothing::ns_Mix, 100},
               {D::kAttack, "101", &NRSmoothing::ns_Attack, 100}, {D::kRelease, "-1", &NRSmoothing::ns_Release, 0},
               {D::kSmooth, "33.9", &NRSmoothing::ns_Smooth, 20}, {D::kSmooth, "7.9", &NRSmoothing::ns_Smooth, 7}};
  for (const auto& t : typed) {
    d->EditChanged(t.id, t.text);
    EXPECT_EQ(NRSmooth.*t.field, t.want) << t.text;
  }
  // Precision buttons write both records.
  d->Command(D::kPrecHigh);
  EXPECT_EQ(NRSettings.Filter_Precision, 4);
  EXPECT_EQ(FFTSettings.Filter_Precision, 4);
  d->Command(D::kRtTest);
  EXPECT_EQ(FFTSettings.Filter_Precision_Realtime, 10);
}

TEST_F(NRDialogTest, TheDisplayAnalysesFourSecondsAndFloorsAndScalesItsBins) {
  ProjektInfo* p = Make("SONG.RAP", 1, 24000, 99);
  NoiseSample(1, 80000);  // 10 s at 8 kHz
  auto d = OpenDialog(p);
  EXPECT_EQ(spectral::NRDisplayAnalysedFrames(), 32000);
  const int32_t n = NRSettings.Resolution;
  const float floor = 100.0f / n;
  for (int32_t k = 0; k < n / 2; ++k) ASSERT_GE(FFTStore.spectrum[1][k], floor / 2.0f * 0.999f) << k;
  // A new resolution analyses again at its size; the adjusted curve is the
  // strength times the noise before smoothing.
  NRSmooth.ns_Smooth = 0;
  d->Command(D::kResLow);
  EXPECT_EQ(FFTStore.allocatedResolution, 2048);
  EXPECT_NEAR(FFTStore.result[1][300], NRParams.nf_Strength * FFTStore.spectrum[1][300], 1e-3);
  // A two-track noise sums both channels; "Both" divides by twice the frames.
  DeleteProjekt(FindProjekt("NoiseSample", 1));
  ProjektInfo* two = NoiseSample(2, 8192);
  ASSERT_EQ(TrackCount(two), 2);
  NRSettings.Channels = 3;
  d->Select(0);
  std::vector<float> both(FFTStore.spectrum[1].data(), FFTStore.spectrum[1].data() + 1024);
  NRSettings.Channels = 1;
  d->Select(0);
  for (int32_t k = 20; k < 1000; k += 97) EXPECT_NEAR(FFTStore.spectrum[1][k], 2.0f * both[size_t(k)], 1e-3f * both[size_t(k)]) << k;
  // An empty noise sample: the message of its size, nothing analysed.
  two->pi_Size = 0;
  ui->shown.clear();
  FFTStore.spectrum[1][100] = 123.0f;
  d->Select(0);
  ASSERT_FALSE(ui->shown.empty());
  EXPECT_EQ(ui->shown.back().id, 201);
  EXPECT_EQ(FFTStore.spectrum[1][100], 123.0f);
}

// The display's last-seconds mode takes its span up to the noise sample's
// selection end, held inside the sample: a selection end before the span's
// length or past the sample's end reads the sample's first or last frames.
TEST_F(NRDialogTest, TheLastSecondsModeTakesItsSpanInsideTheNoise) {
  ProjektInfo* p = Make("SONG.RAP", 1, 24000, 99);
  // 1 s of silence, then 1 s of noise, at 8 kHz.
  ProjektInfo* noise = ProjektBuilder("NoiseSample.RAP").Length(16000).Rate(8000).Folder(dir.string() + "/").Make();
  noise->pi_Name = "NoiseSample";
  {
    VPointer* vp = CreateVPointer(GetTrack(noise, 0), 0, VP_WRITE, 2, "TEST", __LINE__, 0);
    uint32_t s = 5;
    for (int32_t i = 0; i < 16000; ++i) {
      s = s * 1664525u + 1013904223u;
      WriteSample(vp, i < 8000 ? 0.0f : std::round((float(s >> 8) / 16777216.0f * 2.0f - 1.0f) * 3000.0f));
    }
    FreeVPointer(vp, "TEST", __LINE__);
  }
  auto d = OpenDialog(p);
  NRSettings.Mode = 3;
  auto level = [&](int32_t right) {
    noise->pi_RangeInfo.ri_Right = right;
    spectral::AnalyseNoiseForDisplay(noise, 2.0);  // 2 s, held to half the sample
    EXPECT_EQ(spectral::NRDisplayAnalysedFrames(), 8000);
    double sum = 0;
    for (int32_t k = 50; k < 500; ++k) sum += FFTStore.spectrum[1][k];
    return sum;
  };
  const double silence = level(0), noiseOnly = level(16000), past = level(40000), middle = level(12000);
  EXPECT_EQ(past, noiseOnly);
  EXPECT_GT(noiseOnly, 100 * silence);
  EXPECT_GT(middle, 100 * silence);
  EXPECT_LT(middle, noiseOnly);
}

TEST_F(NRDialogTest, TheDisplaysCurvesFollowTheStrengthAndCarryLegends) {
  ProjektInfo* p = Make("SONG.RAP", 1, 24000, 99);
  NoiseSample();
  auto d = OpenDialog(p);
  FFTDisplay* display = spectral::NRDisplay();
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->left(), 35);
  EXPECT_EQ(display->right(), 325);
  EXPECT_EQ(display->frequencyLabelCount(), 5);
  EXPECT_EQ(display->leftLabelCount(), 4);
  auto order = [&] {
    const PlotScene s = display->Draw(FFTDisplay::kNRLeft, FFTDisplay::kNRRight);
    std::vector<PlotColour> seen;
    for (const PlotLine& l : s.lines)
      if ((l.colour == PlotColour::Result || l.colour == PlotColour::Spectrum) && (seen.empty() || seen.back() != l.colour))
        seen.push_back(l.colour);
    return std::make_pair(seen, s);
  };
  auto [above, scene] = order();
  ASSERT_GE(above.size(), size_t{2});
  EXPECT_EQ(above[0], PlotColour::Result);  // strength 4: the adjusted curve first
  EXPECT_EQ(scene.fills[0].left, 5);
  EXPECT_EQ(scene.fills[2].left, 324);
  int legends = 0;
  for (const PlotLine& l : scene.lines)
    if (l.x0 == 17 && l.x1 == 85) legends += (l.y0 == kBottom + 48 && l.colour == PlotColour::Result) ||
                                             (l.y0 == kBottom + 62 && l.colour == PlotColour::Spectrum);
  EXPECT_EQ(legends, 2);
  for (const PlotText& t : scene.texts) EXPECT_LT(t.x, 400) << t.text;  // no filter scale, no volume
  NRParams.nf_StrengthBase = 1;
  NRParams.nf_StrengthFine = 0;
  d->Refresh();
  EXPECT_TRUE(d->TakeRepaint());
  EXPECT_EQ(order().first[0], PlotColour::Spectrum);
}

// The adjusted curve shows what the settings do to the noise sample's
// tones: at the first opening's Static Filter Smooth 4 a hum's peak is
// spread over its group of bins, well below the strength times the noise at
// its bin; with the fader at 0 the curve is that product again.
TEST_F(NRDialogTest, TheAdjustedCurveShowsTheSmoothingOfTheNoiseSamplesTones) {
  ProjektInfo* p = Make("SONG.RAP", 1, 24000, 99);
  ProjektInfo* hum = Make("NoiseSample.RAP", 1, 32000, 7, 6000.0f);  // 440 Hz in the noise
  hum->pi_Name = "NoiseSample";
  auto d = OpenDialog(p);
  ASSERT_EQ(NRSmooth.ns_Smooth, 4);
  ASSERT_EQ(NRSettings.Resolution, 4096);
  const float* noise = FFTStore.spectrum[1].data();
  const int32_t peak = int32_t(std::max_element(noise + 200, noise + 250) - noise);
  EXPECT_NEAR(peak, 225, 1);  // 440 Hz at 8 kHz over 4096 bins
  const float strength = NRParams.nf_Strength;
  EXPECT_LT(FFTStore.result[1][peak], 0.6f * strength * noise[peak]);
  d->Scroll(D::kSmoothBar, 0);
  EXPECT_TRUE(d->TakeRepaint());
  EXPECT_NEAR(FFTStore.result[1][peak], strength * noise[peak], 1e-4f * strength * noise[peak]);
}

TEST_F(NRDialogTest, PreviewRendersOnceThenReplaysAndABlankChoiceIsRefused) {
  ProjektInfo* p = Make("SONG.RAP", 1, 24000, 99, 3000);
  Select(p, 0, 24000);
  NoiseSample();
  auto d = OpenDialog(p);
  const int32_t runs = TheNRState.runs;
  d->Command(D::kPreview);
  EXPECT_EQ(TheNRState.runs, runs + 1);
  ASSERT_NE(GetPreviewProjekt(), nullptr);
  StopTestPlay();
  RunUntilClosed();
  d->Command(D::kPreview);
  EXPECT_EQ(TheNRState.runs, runs + 1);
  StopTestPlay();
  RunUntilClosed();
  d->Scroll(D::kAttackBar, 30);
  d->Command(D::kPreview);
  EXPECT_EQ(TheNRState.runs, runs + 2);
  StopTestPlay();
  RunUntilClosed();
  // After Cancel the next opening estimates the noise again.
  const int32_t estimated = TheNRState.estimations;
  EXPECT_TRUE(d->Cancel());
  d.reset();
  auto next = OpenDialog(p);
  next->Command(D::kPreview);
  EXPECT_EQ(TheNRState.estimations, estimated + 1);
  StopTestPlay();
  RunUntilClosed();
  EXPECT_TRUE(next->Cancel());
  // A blank entry: 207 on Preview, a Test button and OK, which still closes.
  FindProjekt("NoiseSample", 1)->pi_Name = "Elsewhere";
  auto blank = OpenDialog(p);
  EXPECT_EQ(blank->Entries()[0], " ");
  ui->shown.clear();
  blank->Command(D::kPreview);
  blank->Command(D::kTestStereo);
  EXPECT_EQ(IsPlaying, 0);
  EXPECT_TRUE(blank->Ok());
  EXPECT_EQ(blank->Noise(), nullptr);
  ASSERT_EQ(ui->shown.size(), size_t{3});
  for (const auto& m : ui->shown) EXPECT_EQ(m.id, 207);
}

// The real-time test: after the bank's start the capture is the offline run
// of the selection repeated; a second press stops it.
TEST_F(NRDialogTest, TestButtonsPlayTheLoopReducedLikeTheOfflineRun) {
  ProjektInfo* p = Make("SONG.RAP", 2, 24000, 99, 3000);
  Select(p, 2000, 6000);
  NoiseSample();
  auto d = OpenDialog(p);
  d->Command(D::kResLow);
  d->Command(D::kPrecNormal);
  d->Command(D::kRtNormal);
  NRSmooth.ns_Attack = NRSmooth.ns_Release = NRSmooth.ns_Smooth = 0;
  NRSmooth.ns_Mix = 40;
  d->Command(D::kTestStereo);
  ASSERT_EQ(IsPlaying, 1);
  EXPECT_FALSE(d->precisionEnabled);
  EXPECT_EQ(FFTInputRouting, 2);
  EXPECT_FALSE(d->Ok());
  EXPECT_FALSE(d->Cancel());
  AdvanceSimulatedClockMs(3500);
  d->Command(D::kTestStereo);
  EXPECT_TRUE(d->precisionEnabled);
  RunUntilClosed();
  EXPECT_EQ(IsPlaying, 0);
  const std::vector<int16_t> got = Captured();
  ProjektInfo* ref = LoopedSelection(p, 2);
  FFTRealtime = 0;
  ASSERT_EQ(ApplyDSP1NoiseReduction(ref, FindProjekt("NoiseSample", 1), 0, 24000), 1);
  ASSERT_GE(got.size(), size_t(2 * 24000));
  for (int t = 0; t < 2; ++t) EXPECT_EQ(OffValues(got, 2, ref, t), 0) << t;
  // The one-channel buttons play one channel: Left the left one.
  const struct {
    int id, routing, channel;
  } words[] = {{D::kTestMono, 1, 1}, {D::kLeft, 0, 0}, {D::kRight, 0, 1}};
  for (const auto& w : words) {
    SCOPED_TRACE(w.id);
    d->Command(w.id);
    ASSERT_EQ(IsPlaying, 1);
    EXPECT_EQ(PlayUnits[0].pu_Channels, 1);
    EXPECT_EQ(FFTInputRouting, w.routing);
    EXPECT_EQ(FFTInputChannel, w.channel);
    AdvanceSimulatedClockMs(300);
    d->Command(w.id);
    RunUntilClosed();
    EXPECT_EQ(IsPlaying, 0);
  }
}

// Taking the third harmonic out of a square near full scale lifts its
// peaks by about 40 %: the test capture holds them at full scale as the
// offline run's 16-bit result does, never wrapped round to the other sign.
TEST_F(NRDialogTest, TheTestCaptureSaturatesWhereTheReductionOvershoots) {
  constexpr int32_t kFrames = 24000;
  ProjektInfo* p = ProjektBuilder("SQUARE.RAP").Length(kFrames).Rate(8000).Folder(dir.string() + "/").Make();
  ProjektInfo* n = ProjektBuilder("NoiseSample.RAP").Length(16000).Rate(8000).Folder(dir.string() + "/").Make();
  n->pi_Name = "NoiseSample";
  std::vector<float> square(kFrames);
  for (int32_t i = 0; i < kFrames; ++i) square[size_t(i)] = (i / 8) % 2 ? -30000.0f : 30000.0f;  // 500 Hz
  auto fill = [](ProjektInfo* q, const std::function<float(int32_t)>& v) {
    VPointer* vp = CreateVPointer(GetTrack(q, 0), 0, VP_WRITE, 2, "TEST", __LINE__, 0);
    for (int32_t i = 0; i < GetTrack(q, 0)->si_Length; ++i) WriteSample(vp, v(i));
    FreeVPointer(vp, "TEST", __LINE__);
  };
  fill(p, [&](int32_t i) { return square[size_t(i)]; });
  fill(n, [](int32_t i) { return std::round(20000.0 * std::sin(2 * M_PI * 1500.0 * i / 8000.0)); });
  Select(p, 2000, 6000);
  auto d = OpenDialog(p);
  d->Command(D::kResLow);
  d->Command(D::kPrecNormal);
  d->Command(D::kRtNormal);
  NRSmooth.ns_Attack = NRSmooth.ns_Release = NRSmooth.ns_Smooth = 0;
  NRSmooth.ns_Mix = 40;
  d->Command(D::kTestStereo);
  ASSERT_EQ(IsPlaying, 1);
  AdvanceSimulatedClockMs(3500);
  d->Command(D::kTestStereo);
  RunUntilClosed();
  const std::vector<int16_t> got = Captured();
  ProjektInfo* ref = ProjektBuilder("REF.RAP").Length(kFrames).Rate(8000).Folder(dir.string() + "/").Make();
  fill(ref, [&](int32_t i) { return square[size_t(2000 + i % 4000)]; });
  FFTRealtime = 0;
  ASSERT_EQ(ApplyDSP1NoiseReduction(ref, n, 0, kFrames), 1);
  ASSERT_GE(got.size(), size_t(kFrames));
  VPointer* w = CreateVPointer(GetTrack(ref, 0), 0, VP_READ, 2, "TEST", __LINE__, 0);
  int off = 0, full = 0;
  for (int32_t i = 0; i < kFrames; ++i) {
    const float want = ReadSample(w);
    if (i < 8200 || i >= 15800) continue;
    off += std::abs(got[size_t(i)] - int(want)) > 1;
    full += got[size_t(i)] == 32767 || got[size_t(i)] == -32768;
  }
  FreeVPointer(w, "TEST", __LINE__);
  EXPECT_EQ(off, 0);
  EXPECT_GT(full, 1000);
}

// A setup that cannot be written is said so, naming the file, and the
// dialog stays as it was: the ".nrd" of 200 and the ".eff" of 1557.
TEST_F(NRDialogTest, ASetupThatCannotBeWrittenIsSaid) {
  ProjektInfo* p = Make("SONG.RAP", 1, 24000, 99);
  NoiseSample();
  const std::string nowhere = "/proc/no-such-folder/setup";
  {
    auto d = OpenDialog(p);
    const int32_t n = NRSettings.Resolution;
    ui->shown.clear();
    ui->AnswerFile(FileDialogResult{nowhere});
    d->SaveSetup();
    ASSERT_EQ(ui->shown.size(), size_t{1});
    EXPECT_EQ(ui->shown[0].text, "Cannot open File\n " + nowhere + ".nrd\n");
    EXPECT_EQ(NRSettings.Resolution, n);
    EXPECT_TRUE(d->Cancel());
  }
  spectral::SubtractionDialog s(p);
  ASSERT_TRUE(s.Opened());
  ui->shown.clear();
  ui->AnswerFile(FileDialogResult{nowhere});
  s.SaveSetup();
  ASSERT_EQ(ui->shown.size(), size_t{1});
  EXPECT_EQ(ui->shown[0].text, "Cannot open File\n " + nowhere + ".eff\n");
  s.Cancel();
}

TEST_F(NRDialogTest, OkLeavesTheBuffersForTheDispatcherAndTheNextOpeningAnalyses) {
  ProjektInfo* p = Make("SONG.RAP", 1, 24000, 99, 3000);
  NoiseSample();
  auto d = OpenDialog(p);
  ASSERT_TRUE(d->Ok());
  EXPECT_NE(d->Noise(), nullptr);
  EXPECT_EQ(NRBuffersAllocated, 1);
  EXPECT_EQ(FFTFilterBuffersAllocated, 1);
  ASSERT_EQ(ApplyDSP1NoiseReduction(p, d->Noise(), 0, 24000), 1);
  const int32_t estimated = TheNRState.estimations;
  ::DeleteNRDisplayObjects();
  ::FreeNRBuffers();
  EXPECT_EQ(spectral::NRDisplay(), nullptr);
  auto again = OpenDialog(p);
  ASSERT_EQ(ApplyDSP1NoiseReduction(p, again->Noise(), 0, 24000), 1);
  EXPECT_EQ(TheNRState.estimations, estimated + 1);
}

TEST_F(NRDialogTest, AdvancedSettingsSetBothRecordsAndKeepTheEffFile) {
  ProjektInfo* p = Make("SONG.RAP", 1, 24000, 99);
  NoiseSample();
  auto d = OpenDialog(p);
  spectral::NRAdvancedSettings a(d.get());
  a.Open();
  EXPECT_FALSE(a.channelsEnabled);
  d->AdvancedOpened();
  EXPECT_FALSE(d->okEnabled);
  const struct {
    int id;
    int32_t precision, realtime;
  } radios[] = {{A::kLow, 8, -1}, {A::kFilterNormal, 3, -1}, {A::kFilterHigh, 4, -1},
                {A::kRtTest, -1, 10}, {A::kRtLow, -1, 8},    {A::kRtNormal, -1, 3}, {A::kRtHigh, -1, 4}};
  for (const auto& r : radios) {
    a.Radio(r.id);
    if (r.precision > 0) { EXPECT_EQ(FFTSettings.Filter_Precision, r.precision); }
    if (r.realtime > 0) { EXPECT_EQ(FFTSettings.Filter_Precision_Realtime, r.realtime); }
    if (r.realtime > 0) { EXPECT_EQ(NRSettings.Filter_Precision_Realtime, r.realtime); }
    const std::vector<int> on = a.CheckedRadios();
    EXPECT_NE(std::find(on.begin(), on.end(), r.id), on.end()) << r.id;
  }
  // Only the noise reduction's sizes.
  a.ResolutionChosen(2);  // 1024
  EXPECT_EQ(NRSettings.Resolution, 4096);
  a.ResolutionChosen(5);
  EXPECT_EQ(NRSettings.Resolution, 8192);
  EXPECT_EQ(FFTSettings.Resolution, 8192);
  EXPECT_EQ(a.ResolutionItem(), 5);
  a.EditChanged(A::kMaxRange, "12");
  const std::string path = (dir / "nr.eff").string();
  ASSERT_TRUE(a.SaveSetupTo(path));
  a.ResolutionChosen(3);
  a.EditChanged(A::kMaxRange, "3");
  a.LoadSetupFrom(path);
  EXPECT_EQ(NRSettings.Resolution, 8192);
  EXPECT_EQ(NRSettings.Max_Range, 12);
  EXPECT_EQ(NRParams.nf_Resolution, 3);
  EXPECT_EQ(FFTStore.allocatedResolution, 8192);
  d->AdvancedClosed();
  EXPECT_TRUE(d->okEnabled);
}

}  // namespace
