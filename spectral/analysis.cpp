// The analysis pass: the averaged magnitude spectrum of a stretch of one
// channel, added into Spectrum[Mode].
#include <algorithm>
#include <cmath>

#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "platform/ui/messages.h"
#include "spectral/abort_poll.h"
#include "spectral/curve_ops.h"
#include "spectral/curve_store.h"
#include "spectral/engine.h"
#include "spectral/engine_words.h"
#include "spectral/sample_io.h"

namespace {

constexpr int kAnalysingText = 312;

// Blocks, hop and remainder of a stretch by the analysis precision.
struct AnalysisPlan {
  int64_t blocks = 0;
  int64_t hop = 0;
  int64_t rest = 0;
};

// Chooses how far blocks overlap: not at all, by half or by seven eighths. A non-zero rest makes
// the caller run one more block after the whole ones. For length 10000 and n 4096, precision 0
// gives 2 blocks at hop 4096 with rest 1808, precision 1 gives 4 at 2048 with rest 0, and the
// default gives 19 at 512 with rest 272.
AnalysisPlan PlanAnalysis(int32_t precision, int64_t length, int32_t n) {
  AnalysisPlan p;
  switch (precision) {
    case 0:
      p.blocks = length / n;
      p.hop = n;
      // The tail counts only while whole blocks are few; beyond five it is left out of the
      // average.
      p.rest = p.blocks <= 5 ? length - n * p.blocks : 0;
      break;
    case 1:
      p.blocks = 2 * length / n;
      p.hop = n / 2;
      p.rest = p.blocks <= 2 ? length - p.blocks * (n / 2) : 0;
      break;
    default:
      p.blocks = 8 * length / n;
      p.hop = n / 8;
      p.rest = length - p.blocks * p.hop;
      break;
  }
  return p;
}

// Divides the sums by the block count and scales them to the display, and
// moves the display range.
void ScaleSpectrum(float* spectrum, int32_t n, int64_t count) {
  const int32_t half = n / 2;
  // The floor holds for the mean too: silence reads 100 / n however many
  // blocks were added.
  if (count > 0)
    for (int32_t k = 0; k <= half; ++k)
      spectrum[k] = std::max(spectrum[k] / static_cast<float>(count), 1.0f);
  const float scale = 100.0f / static_cast<float>(n);
  for (int32_t k = 0; k <= half; ++k) spectrum[k] *= scale;
  float top = SpectrumMax;
  float low = 0.0f;
  bool any = false;
  // Bin 0 and the top three bins are scaled but do not move the display range.
  for (int32_t k = 1; k <= half - 3; ++k) {
    top = std::max(top, spectrum[k]);
    low = any ? std::min(low, spectrum[k]) : spectrum[k];
    any = true;
  }
  SpectrumMax = top;
  // Mode 1 starts the minimum afresh from this curve; modes 2 and 3 can only lower the one already
  // there.
  if (FFTSettings.Mode == 1) SpectrumMin = SpectrumMax;
  if (any) SpectrumMin = std::min(SpectrumMin, low);
  if (SpectrumMax < SpectrumMin) SpectrumMax = 2.0f * SpectrumMin;
}

}  // namespace

// Returns 0 when the pass was stopped or a read failed, and 1 otherwise, also when it refuses
// before starting. With FFTAnalysisFirstPass set, a completed pass leaves raw sums; a later call
// with it clear and Channels 3 adds to them and averages both.
int AnalyseSpectrum(SampleInfo* track, int32_t start, int32_t length, int32_t readBound,
                    int32_t analysedLength, int32_t /*progress*/, int32_t /*trackCount*/,
                    int32_t channels, int32_t offset) {
  const int32_t n = FFTSettings.Resolution;
  const int mode = FFTSettings.Mode;
  if (mode < 1 || mode > 3 || !FFTStoreFits(n)) return 1;
  float* spectrum = FFTStore.spectrum[mode].data();
  const int32_t half = n / 2;
  if (FFTAnalysisFirstPass || FFTSettings.Channels == 1 || FFTSettings.Channels == 2)
    std::fill(spectrum, spectrum + half, 0.0f);
  const int32_t precision = FFTSettings.Analyse_Precision;
  // Three quarters of a block is the least accepted, 1536 samples at 2048; smaller resolutions go
  // on without a message.
  if ((precision == 0 || precision == 1) && analysedLength < half + n / 4) {
    if (n == 2048) {
      MessageBoxText(
          "Noisesample not long enough! Please increase the lenght of the Noisesample! ");
      return 1;
    }
    if (n > 2048) {
      MessageBoxText(
          "Noisesample not long enough! Please choose lower resolution or increase the lenght "
          "of the Noisesample! ");
      return 1;
    }
  }
  TempFloats block;
  // The n real samples transform to n / 2 + 1 complex bins, which take n + 2 floats.
  if (!block.Allocate(n + 2)) return 1;
  const AnalysisPlan plan = PlanAnalysis(precision, std::max<int32_t>(length, 0), n);
  // At precision 0 a stretch shorter than n has no whole block and is analysed by the rest block
  // alone; ScaleSpectrum skips the division for that count of 0.
  const int64_t total = plan.blocks + (plan.rest != 0 ? 1 : 0);
  SourceLayout layout;
  layout.track[0] = track;
  layout.stride = channels == 2 ? 2 : 1;
  layout.offset = offset;
  layout.floatTrack = track->si_BytesPerSample == 4;
  layout.bound = std::max<int64_t>(0, std::min<int64_t>(readBound, track->si_Length / layout.stride));
  FrameReader reader(layout);
  const bool polls = FFTRealtime != 1 && analysedLength == length;
  // Remembers whether this call began the long action, so that one already running is not ended
  // here.
  const bool started = polls ? BeginSpectralAction() : false;
  const bool hann = FFTSettings.Analyse_Accuracy == 2;
  StartProgress(0, static_cast<int32_t>(std::min<int64_t>(plan.blocks, INT32_MAX)),
                kAnalysingText);
  int64_t done = 0;
  bool stopped = false;
  int64_t position = start;
  for (; done < total; ++done) {
    if (polls && !SpectralKeepGoing()) {
      stopped = true;
      break;
    }
    float* x = block.data();
    if (!reader.ReadOneBlock(position, x, n)) {
      EndProgress();
      EndSpectralAction(started);
      return 0;
    }
    x[n] = x[n + 1] = 0.0f;
    if (hann)
      for (int32_t j = 0; j < n; ++j)
        x[j] *= static_cast<float>((1.0 - std::cos(j / static_cast<double>(n - 1) * 6.283185)) *
                                   0.5);
    SetProgress(static_cast<int32_t>(std::min<int64_t>(done + 1, INT32_MAX)));
    EngineForwardFFT(x, n);
    for (int32_t k = 0; k <= half; ++k)
      spectrum[k] += std::sqrt(x[2 * k] * x[2 * k] + x[2 * k + 1] * x[2 * k + 1]);
    position += plan.hop;
  }
  // Holds the curve at 1 or above also when a first pass leaves it unscaled.
  for (int32_t k = 0; k <= half; ++k)
    if (spectrum[k] <= 1.0f) spectrum[k] = 1.0f;
  const int64_t full = plan.blocks + plan.rest / n;
  if (stopped) {
    // What was analysed stays, scaled by its own count.
    const int64_t count =
        !FFTAnalysisFirstPass && FFTSettings.Channels == 3 ? full + done : done;
    FFTAnalysisFirstPass = 0;
    ScaleSpectrum(spectrum, n, count);
  } else if (!FFTAnalysisFirstPass) {
    // Both passes are taken to have the same plan: 19 blocks each divide by 38.
    ScaleSpectrum(spectrum, n, FFTSettings.Channels == 3 ? 2 * plan.blocks + plan.rest / n : full);
  }
  EndProgress();
  EndSpectralAction(started);
  return stopped ? 0 : 1;
}
