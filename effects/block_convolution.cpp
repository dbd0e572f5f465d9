/*
 * Convolves one channel of a track with an impulse, in place, by overlap-add in the frequency
 * domain. ConvolutionPairs tells which channels belong together, ReadImpulse fetches the impulse,
 * ImpulseSpectrum transforms its values as floats, and ConvolveChannel applies the spectrum, which
 * must have been made with the same fftLength. Channels are addressed by stride and offset, so
 * separate mono tracks and interleaved stereo share the same loops. The warnings already shown are
 * kept in gWarned until they are reset.
 */
#include "effects/block_convolution.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "model/project/projekt.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "platform/ui/messages.h"
#include "shell/long_action.h"
#include "spectral/fft/fft.h"

namespace effects {

namespace {

constexpr const char* kFile = "Convolve";

std::set<std::pair<int, std::string>> gWarned;
void ResetWarned() { gWarned.clear(); }
const bool kRegistered = RegisterStateReset(&ResetWarned);

enum class Layout { Mono1, Mono2, Stereo1, Other };

Layout LayoutOf(const ProjektInfo* p) {
  const int tracks = TrackCount(p);
  SampleInfo* first = GetTrack(const_cast<ProjektInfo*>(p), 0);
  if (!first) return Layout::Other;
  const int ch = std::max(first->si_Channels, 1);
  if (tracks == 1) return ch == 1 ? Layout::Mono1 : ch == 2 ? Layout::Stereo1 : Layout::Other;
  if (tracks == 2 && ch == 1 && std::max(GetTrack(const_cast<ProjektInfo*>(p), 1)->si_Channels, 1) == 1)
    return Layout::Mono2;
  return Layout::Other;
}

// Sample k of the channel from frame `frame` on: stepped with skips so the
// pointer never runs past the track's end.
int32_t Address(const ChannelAddress& a, int32_t frame) { return a.stride * frame + a.offset; }

// Reading or writing a sample already steps by one, so stride - 1 skips reach the channel's next
// sample.
void SkipOthers(VPointer* vp, int stride) {
  for (int s = 1; s < stride; ++s) SkipSample(vp);
}

}  // namespace

void WarnImpulseCutOnce(int messageId, const ProjektInfo* impulse) {
  // emplace tests and records in one step. The key holds message and name, so the same message
  // about another impulse is still shown.
  if (!impulse || !gWarned.emplace(messageId, impulse->pi_Name).second) return;
  MessageBoxId(messageId, MB_OK);
}

void ForgetImpulseCutWarnings() { gWarned.clear(); }

std::vector<ChannelPair> ConvolutionPairs(const ProjektInfo* target, const ProjektInfo* impulse) {
  if (!target || !impulse) return {};
  const Layout t = LayoutOf(target);
  const Layout i = LayoutOf(impulse);
  if (t == Layout::Other || i == Layout::Other) return {};
  // (target track, impulse track, channel, impulse stride, target stride,
  // impulse offset, target offset)
  switch (t) {
    case Layout::Mono1:
      // A mono target takes the left channel of an interleaved impulse by reading with stride 2;
      // with two impulse tracks it takes the first.
      if (i == Layout::Stereo1) return {{0, 0, 0, 2, 1, 0, 0}};
      return {{0, 0, 0, 1, 1, 0, 0}};
    case Layout::Mono2:
      if (i == Layout::Mono2) return {{0, 0, 0, 1, 1, 0, 0}, {1, 1, 1, 1, 1, 0, 0}};
      if (i == Layout::Mono1) return {{0, 0, 0, 1, 1, 0, 0}, {1, 0, 1, 1, 1, 0, 0}};
      return {{0, 0, 0, 2, 1, 0, 0}, {1, 0, 1, 2, 1, 1, 0}};
    case Layout::Stereo1:
      // The second channel covers the same frames as the first.
      if (i == Layout::Stereo1) return {{0, 0, 0, 2, 2, 0, 0}, {0, 0, 1, 2, 2, 1, 1}};
      if (i == Layout::Mono1) return {{0, 0, 0, 1, 2, 0, 0}, {0, 0, 1, 1, 2, 0, 1}};
      return {{0, 0, 0, 1, 2, 0, 0}, {0, 1, 1, 1, 2, 0, 1}};
    default: return {};
  }
}

int32_t ProjektFrames(ProjektInfo* p) {
  SampleInfo* t = p ? GetTrack(p, 0) : nullptr;
  if (!t) return 0;
  return t->si_Length / std::max(t->si_Channels, 1);
}

int32_t PowerOfTwoAtLeast(int32_t n) {
  // Starts at 2, so 1 gives 2, and 1000 gives 1024. n may be at most 2^30, the largest power of
  // two an int32_t holds.
  int32_t p = 2;
  while (p < n) p *= 2;
  return p;
}

std::vector<double> ReadImpulse(const ChannelAddress& a, int32_t count) {
  std::vector<double> out;
  if (!a.track || count <= 0) return out;
  // Brings the values to a full scale of 32767 whatever the track's format: 0.5 in a track with
  // si_Max 1 becomes 16383.5.
  const double unit = a.track->si_Max > 0 ? 32767.0 / a.track->si_Max : 1.0;
  VPointer* vp = CreateVPointer(a.track, Address(a, 0), VP_READ, a.track->si_BytesPerSample, kFile, __LINE__, 0);
  if (!vp) return out;
  // Sized only once the pointer exists, so a failure gives an empty vector. count is not cut to
  // the track; the caller must keep it within the channel.
  out.resize(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    if (k) SkipOthers(vp, a.stride);
    out[static_cast<size_t>(k)] = ReadSample(vp) * unit;
  }
  FreeVPointer(vp, kFile, __LINE__);
  return out;
}

std::vector<float> ImpulseSpectrum(const std::vector<float>& h, int32_t fftLength) {
  // A real transform of fftLength points has fftLength / 2 + 1 complex bins, hence the two extra
  // floats. Impulse values beyond fftLength are dropped.
  std::vector<float> s(static_cast<size_t>(fftLength) + 2, 0.0f);
  std::copy_n(h.begin(), std::min<size_t>(h.size(), static_cast<size_t>(fftLength)), s.begin());
  RealFFT(s.data(), fftLength);
  return s;
}

int ConvolveChannel(const ChannelAddress& target, int32_t start, int32_t length, const BlockConvolution& how,
                    int textId) {
  SampleInfo* t = target.track;
  if (!t || length <= 0 || !how.spectrum) return 1;
  // Never past the channel's end, whatever span the caller hands over.
  const int32_t frames = (t->si_Length - target.offset + target.stride - 1) / target.stride;
  if (start < 0 || start >= frames) return 1;
  length = std::min(length, frames - start);
  const int32_t F = how.fftLength;
  // A block fills half the transform and leaves the rest for the tail. For the tail not to wrap
  // round, the impulse may span at most B + 1 points: F = 8 gives blocks of 4, and 4 + 5 - 1 = 8.
  const int32_t B = F / 2;  // points per block
  const int32_t perPoint = how.halfRate ? 2 : 1;
  const int32_t points = (length + perPoint - 1) / perPoint;
  const float* H = how.spectrum->data();
  const float* W = how.weights && !how.weights->empty() ? how.weights->data() : nullptr;
  const float dry = static_cast<float>(how.dry);

  VPointer* vp = CreateVPointer(t, Address(target, start), VP_READ | VP_WRITE, t->si_BytesPerSample,
                                kFile, __LINE__, 0);
  if (!vp) return 0;
  if (textId) StartProgress(0, length, textId);

  std::vector<float> sig(static_cast<size_t>(F) + 2);
  std::vector<float> overlap(static_cast<size_t>(B), 0.0f);
  std::vector<float> values(static_cast<size_t>(B) * perPoint);
  float before = 0.0f;  // the last point of the previous block
  bool ok = true;
  for (int32_t pos = 0; pos < points && ok;) {
    const int32_t count = std::min(B, points - pos);
    const int32_t first = pos * perPoint;
    const int32_t samples = std::min(count * perPoint, length - first);
    // Read the block's samples, keeping them for the dry share.
    if (!MovePointer(vp, Address(target, start + first))) {
      ok = false;
      break;
    }
    for (int32_t k = 0; k < samples; ++k) {
      if (k) SkipOthers(vp, target.stride);
      values[static_cast<size_t>(k)] = ReadSample(vp);
    }
    if (how.halfRate) {
      for (int32_t k = 0; k < count; ++k) {
        const int32_t a = 2 * k;
        sig[static_cast<size_t>(k)] = a + 1 < samples ? (values[a] + values[a + 1]) * 0.5f : values[a];
      }
    } else {
      std::copy_n(values.begin(), count, sig.begin());
    }
    // sig still holds the previous block's result, so all that follows the new points must be
    // cleared or it would be convolved again.
    std::fill(sig.begin() + count, sig.end(), 0.0f);

    RealFFT(sig.data(), F);
    const float scale = 2e-06f;
    for (int32_t k = 0; k <= B; ++k) {
      const float a = sig[2 * k], b = sig[2 * k + 1];
      const float c = H[2 * k], d = H[2 * k + 1];
      // Bins run from 0 to B inclusive, so the weights need B + 1 entries. The next two lines are
      // the complex product of a + ib and c + id.
      const float g = W ? scale * W[k] : scale;
      sig[2 * k] = (a * c - b * d) * g;
      sig[2 * k + 1] = (a * d + b * c) * g;
    }
    InverseRealFFT(sig.data(), F);
    for (int32_t k = 0; k < B; ++k) sig[k] += overlap[k];

    // Reading moved the pointer through the block, so it returns to the first sample to overwrite
    // it; values keeps the originals for the dry share.
    if (!MovePointer(vp, Address(target, start + first))) {
      ok = false;
      break;
    }
    if (how.halfRate) {
      for (int32_t k = 0, s = 0; k < count; ++k) {
        // Each point becomes two samples, the first interpolated between the previous point and
        // this one, both doubled: points 10 and 20 write 30 and 40, twice 15 and 20. At a block's
        // first point, before supplies the previous one.
        const float prev = k ? sig[k - 1] : before;
        if (s) SkipOthers(vp, target.stride);
        WriteSample(vp, prev + sig[k] + dry * values[2 * k]);
        ++s;
        if (2 * k + 1 < samples) {
          SkipOthers(vp, target.stride);
          WriteSample(vp, 2.0f * sig[k] + dry * values[2 * k + 1]);
          ++s;
        }
      }
    } else {
      for (int32_t k = 0; k < count; ++k) {
        if (k) SkipOthers(vp, target.stride);
        WriteSample(vp, sig[k] + dry * values[k]);
      }
    }
    // Taken after the overlap was added, so the next block interpolates from the finished point.
    before = sig[B - 1];
    // The upper half is the tail that falls on the next block. After the last block it is dropped,
    // so the channel keeps its length.
    std::copy_n(sig.begin() + B, B, overlap.begin());
    pos += count;
    if (textId) SetProgress(pos * perPoint);
    if (pos < points && !KeepGoing()) ok = false;
  }
  if (vp->vp_Failures) ok = false;
  if (textId) EndProgress();
  FreeVPointer(vp, kFile, __LINE__);
  return ok ? 1 : 0;
}

}  // namespace effects
