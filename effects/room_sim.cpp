/*
 * Shapes an impulse response for each channel pair and convolves the target's selection with it.
 * RoomSimProcess checks first, then hands each pair to RoomSimTrack, which cuts, scales and
 * envelopes the impulse before the block convolution runs. The check, the envelope and the track
 * pass read one shared settings record directly, so it must not change during a run.
 */
#include "effects/room_sim.h"

#include <algorithm>
#include <cmath>

#include "effects/block_convolution.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/services/views.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "platform/ui/messages.h"
#include "shell/document.h"
#include "shell/long_action.h"

namespace {

constexpr int kNoImpulse = 208;
constexpr int kTooLong = 314;
constexpr int kProgressText = 61399;
// The single-precision hundredth the lengths are measured with: it lies just
// below 0.01, so a 50 % cut of 1000 frames is 499.
constexpr double kHundredth = static_cast<double>(0.01f);

RoomSimSettings gSettings;
void ResetRoomSim() { gSettings = RoomSimSettings{}; }
const bool kRegistered = RegisterStateReset(&ResetRoomSim);

bool HighQuality() { return gSettings.rsm_Quality == 2; }

}  // namespace

RoomSimSettings& TheRoomSimSettings() { return gSettings; }

// The frame count is capped before the percentage is taken. 1000 frames at 100 % give 999 used, 99
// early and a block of 1024; high quality has 999 points in an FFT of 2048, the others 499 in
// 1024. Either way the points fill at most half the FFT.
RoomSimSizes RoomSimSizesFor(int32_t frames, int32_t lengthPercent, int quality) {
  RoomSimSizes z;
  const int32_t r = std::clamp(frames, 0, kMaxRoomImpulse);
  const int32_t percent = std::clamp(lengthPercent, 0, 100);
  z.used = static_cast<int32_t>(percent * static_cast<double>(r) * kHundredth);
  z.early = static_cast<int32_t>(r * 10.0 * kHundredth);
  z.block = effects::PowerOfTwoAtLeast(z.used);
  const bool high = quality == 2;
  z.fft = high ? 2 * z.block : z.block;
  z.points = high ? z.used : z.used / 2;
  return z;
}

double RoomEnvelope(int32_t count, int32_t k, int32_t early, int32_t used) {
  if (count <= 0 || used <= 0) return 1.0;
  // Rescales the early span from frames to impulse points, which are half as many at normal
  // quality: 499 * 99 / 999 gives 49.
  const int32_t d = static_cast<int32_t>(static_cast<int64_t>(count) * early / used);
  // Without an early span (a very short impulse) the late part starts at 0.
  if (k <= d && d > 0) {
    // The exponent falls from 6 at the first point to 0 at d, so an Early of 50 rises from 0.016
    // to 1, where the late part takes over.
    return std::pow(gSettings.rsm_Early * 0.01, 0.3 * (d - k) / (0.05 * d));
  }
  if (count <= d) return 1.0;
  // Maps Late 0..100 to 15..100, so the tail keeps some gain even at 0, nearing 0.15^6, about
  // 0.00001.
  const double late = gSettings.rsm_Late * 0.85 + 15.0;
  return std::pow(late * 0.01, 6.0 * (k - d) / (count - d));
}

std::vector<float> RoomDampingWeights(int32_t fftLength, int32_t lowDamp, int32_t highDamp) {
  if (lowDamp == 100 && highDamp == 100) return {};
  const int32_t half = fftLength / 2;
  std::vector<double> w(static_cast<size_t>(half) + 1, 1.0);
  // With lowDamp 0, c is about 96.67 and bin 0 falls to about 0.023; the weight climbs back to 1
  // at the top bin, from which m counts down.
  const double c = (lowDamp + 2900) * static_cast<double>(0.033333335f);
  // At 100 the low part stays 1 (the constant's rounding would lift it).
  for (int32_t m = 0; m <= half && lowDamp != 100; ++m)
    w[static_cast<size_t>(half - m)] = std::pow(1.0 - (100.0 - c) * 0.01 * 0.5 * m / fftLength, 450.0);
  // Multiplies onto the low part. With highDamp 0 the top bin gets 0.75^16, about 0.01, while bin
  // 0 keeps its weight.
  for (int32_t k = 0; k <= half; ++k)
    w[static_cast<size_t>(k)] *=
        std::pow(1.0 - (static_cast<double>(k) / fftLength) * 0.5 * (100 - highDamp) * 0.01, 16.0);
  return std::vector<float>(w.begin(), w.end());
}

int CheckRoomSim(ProjektInfo* projekt, ProjektInfo* impulse) {
  const int32_t frames = impulse ? effects::ProjektFrames(impulse) : 0;
  const RoomSimSizes z = RoomSimSizesFor(frames, gSettings.rsm_Length, gSettings.rsm_Quality);
  // At normal quality a single used frame is refused too, since halving it leaves no point.
  if (!impulse || z.points <= 0) {
    MessageBoxId(kNoImpulse, MB_OK);
    return 0;
  }
  if (effects::ConvolutionPairs(projekt, impulse).empty()) {
    MessageBoxText(effects::kLayoutRefused);
    return 0;
  }
  return 1;
}

int RoomSimTrack(SampleInfo* target, SampleInfo* impulse, int32_t start, int32_t length, int32_t impulseLength,
                 int impulseStride, int targetStride, int impulseOffset, int targetOffset) {
  const bool high = HighQuality();
  const RoomSimSizes z = RoomSimSizesFor(impulseLength, gSettings.rsm_Length, high ? 2 : 1);
  if (z.points <= 0 || length <= 0) return 1;
  const std::vector<double> raw =
      effects::ReadImpulse({impulse, impulseStride, impulseOffset}, high ? z.points : 2 * z.points);
  if (raw.empty()) return 0;
  const double gain = std::pow(10.0, gSettings.rsm_Db * 0.05);
  std::vector<float> h(static_cast<size_t>(z.points));
  for (int32_t j = 0; j < z.points; ++j) {
    // Normal quality averages two frames into one point, which is why twice as many frames were
    // read.
    const double v = high ? raw[j] * gain : (raw[2 * j] + raw[2 * j + 1]) * 0.5 * gain;
    h[j] = static_cast<float>(v * RoomEnvelope(z.points, j, z.early, z.used));
  }
  const std::vector<float> spectrum = effects::ImpulseSpectrum(h, z.fft);
  const std::vector<float> weights = RoomDampingWeights(z.fft, gSettings.rsm_LowDamp, gSettings.rsm_HighDamp);
  effects::BlockConvolution how;
  how.spectrum = &spectrum;
  how.weights = &weights;
  how.fftLength = z.fft;
  how.halfRate = !high;
  how.dry = gSettings.rsm_Orig * 0.01;
  return effects::ConvolveChannel({target, targetStride, targetOffset}, start, length, how, kProgressText);
}

int RoomSimProcess(ProjektInfo* projekt, ProjektInfo* impulse, int32_t start, int32_t end) {
  if (!projekt || !CheckRoomSim(projekt, impulse)) return 0;
  if (end < start) std::swap(start, end);
  const int32_t frames = effects::ProjektFrames(impulse);
  if (gSettings.rsm_Length * static_cast<double>(frames) * kHundredth > kMaxRoomImpulse)
    effects::WarnImpulseCutOnce(kTooLong, impulse);
  StartLongAction();
  bool whole = true;
  for (const effects::ChannelPair& c : effects::ConvolutionPairs(projekt, impulse)) {
    whole = RoomSimTrack(GetTrack(projekt, c.targetTrack), GetTrack(impulse, c.impulseTrack), start, end - start,
                         frames, c.impulseStride, c.targetStride, c.impulseOffset, c.targetOffset) != 0;
    if (!whole) break;
  }
  // Reached after an abort or failure too, since earlier channels may already be changed and the
  // long action must still be ended.
  RefreshProjektOverview(projekt, 1);
  EndLongAction();
  RedrawProjekt(projekt);
  UpdateVIPsOfProjekt(projekt, 0);
  UpdateHDProjektFile(projekt);
  return whole ? 1 : 0;
}
