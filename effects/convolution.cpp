/*
 * Convolves a span of a project in place with another project's samples, one channel at a time.
 * ConvolveProjekt checks the layout, then hands each channel pair to ConvolveTrack, which turns
 * the impulse into a scaled spectrum and leaves the block work to ConvolveChannel. Level and dry
 * share come from the one shared settings object, so they must be set before a run starts.
 */
#include "effects/convolution.h"

#include <algorithm>
#include <cmath>

#include "effects/block_convolution.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/services/views.h"
#include "shell/document.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "platform/ui/messages.h"
#include "shell/long_action.h"

namespace {

constexpr int kNoImpulse = 210;
constexpr int kTooLong = 313;
constexpr int kProgressText = 61399;

ConvolutionSettings gSettings;
void ResetConvolution() { gSettings = ConvolutionSettings{}; }
// Exists for its initializer, which registers the reset during static initialization.
const bool kRegistered = RegisterStateReset(&ResetConvolution);

}  // namespace

ConvolutionSettings& TheConvolutionSettings() { return gSettings; }

ConvolutionSizes ConvolutionSizesFor(int32_t impulseFrames) {
  const int32_t n = std::clamp(impulseFrames, 0, kMaxConvolutionImpulse);
  // 1000 frames give a block of 1024 and an FFT of 2048, so the impulse fills at most half the
  // FFT, as ImpulseSpectrum requires. The longest impulse gives 1048576 and 2097152.
  const int32_t p = effects::PowerOfTwoAtLeast(n);
  return {p, 2 * p};
}

int CheckConvolution(ProjektInfo* projekt, ProjektInfo* impulse) {
  if (!impulse || effects::ProjektFrames(impulse) <= 0) {
    MessageBoxId(kNoImpulse, MB_OK);
    return 0;
  }
  if (effects::ConvolutionPairs(projekt, impulse).empty()) {
    MessageBoxText(effects::kLayoutRefused);
    return 0;
  }
  return 1;
}

int ConvolveTrack(SampleInfo* target, SampleInfo* impulse, int32_t start, int32_t length, int32_t impulseLength,
                  int impulseStride, int targetStride, int impulseOffset, int targetOffset) {
  const int32_t n = std::min(impulseLength, kMaxConvolutionImpulse);
  // An empty span or impulse counts as done, not as a failure, so ConvolveProjekt goes on with the
  // next pair.
  if (n <= 0 || length <= 0) return 1;
  const ConvolutionSizes z = ConvolutionSizesFor(n);
  const std::vector<double> raw = effects::ReadImpulse({impulse, impulseStride, impulseOffset}, n);
  if (raw.empty()) return 0;
  // The level is applied to the impulse, so it scales only the convolved part and not the dry
  // share. -10 dB gives a factor of about 0.316.
  const double gain = std::pow(10.0, gSettings.cv_Db * 0.05);
  std::vector<float> h(raw.size());
  for (size_t k = 0; k < raw.size(); ++k) h[k] = static_cast<float>(raw[k] * gain);
  const std::vector<float> spectrum = effects::ImpulseSpectrum(h, z.fft);
  effects::BlockConvolution how;
  // The structure only points at the spectrum, which therefore has to live until ConvolveChannel
  // returns.
  how.spectrum = &spectrum;
  how.fftLength = z.fft;
  how.dry = gSettings.cv_Orig * 0.01;
  return effects::ConvolveChannel({target, targetStride, targetOffset}, start, length, how, kProgressText);
}

int ConvolveProjekt(ProjektInfo* projekt, ProjektInfo* impulse, int32_t start, int32_t end) {
  if (!projekt || !CheckConvolution(projekt, impulse)) return 0;
  if (end < start) std::swap(start, end);
  const int32_t frames = effects::ProjektFrames(impulse);
  if (frames > kMaxConvolutionImpulse) effects::WarnImpulseCutOnce(kTooLong, impulse);
  StartLongAction();
  bool whole = true;
  for (const effects::ChannelPair& c : effects::ConvolutionPairs(projekt, impulse)) {
    whole = ConvolveTrack(GetTrack(projekt, c.targetTrack), GetTrack(impulse, c.impulseTrack), start, end - start,
                          frames, c.impulseStride, c.targetStride, c.impulseOffset, c.targetOffset) != 0;
    // Channels already convolved stay changed, since the work is done in place. That is why the
    // overview, redraw and file updates below also run after an abort.
    if (!whole) break;
  }
  // The hall values are the dialog's only; each run sets them back.
  std::copy_n(ConvolutionSettings{}.hall, 5, gSettings.hall);
  RefreshProjektOverview(projekt, 1);
  EndLongAction();
  RedrawProjekt(projekt);
  UpdateVIPsOfProjekt(projekt, 0);
  UpdateHDProjektFile(projekt);
  return whole ? 1 : 0;
}
