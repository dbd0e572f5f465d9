/*
 * Changes the length of a range of frames, either by resampling it (linear or sinc filtered) or by
 * splicing pieces out of or into it. The resampling entry points choose a form and hand over to
 * RunResampler, which makes one whole pass per channel with its own reader, writer and progress.
 * StretchSpliceRange moves all channels forward together, so a splice falls on the same frame in
 * each of them. A pass succeeds only after the writers are flushed and no stream reports a
 * failure; an abort or failure answers 0 and leaves what was already written in the target.
 */
#include "effects/resample_kernels.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <type_traits>
#include <vector>

#include "effects/channel_stream.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "shell/long_action.h"

namespace {

using effects::ChannelReader;
using effects::ChannelWriter;

constexpr int kResamplingText = 61302;
constexpr int kStretchingText = 61404;
constexpr uint32_t kOne = 1u << 20;

int Channels(const SampleInfo* s) { return std::max(s->si_Channels, 1); }

bool Usable(const KernelSpan& s) {
  return s.source && s.target && s.end >= s.start && s.outFrames >= 0 &&
         s.source->si_BytesPerSample == s.target->si_BytesPerSample && Channels(s.source) == Channels(s.target);
}

// The pair (a, b) is held in the track's arithmetic: integers for 8-bit
// and 16-bit tracks, floats for float tracks. The input is read through
// windows of a chunk, each block of output limited to what one window
// holds, and the pair is stepped without branches: after n advances a is
// the value before the cursor (the old b for one), b the one under it.
template <bool kInt>
bool LinearChannel(ChannelReader& in, ChannelWriter& out, int64_t m, double factor, KernelProgress& progress) {
  using V = std::conditional_t<kInt, int32_t, float>;
  constexpr int32_t kWindow = effects::kStreamChunk;
  // Input frames per output frame in 20-bit fixed point: factor 2 gives 524288, half a frame, and
  // factor 0.5 gives 2097152, two frames.
  const auto step = static_cast<uint32_t>(1048576.0 / factor);
  // Keeps i inside the window: at factor 0.5 a block makes (kWindow - 4) / 2 frames and so uses
  // about kWindow - 4 of input. The spare frames take the fraction carried over in phase.
  const int64_t perBlock =
      std::clamp<int64_t>((int64_t{kWindow - 4} << 20) / std::max<uint32_t>(step, 1), 1, kWindow);
  uint32_t phase = 0;
  int64_t cursor = 0;
  V a = static_cast<V>(in.At(0)), b = static_cast<V>(in.At(1));
  for (int64_t j = 0; j < m;) {
    const int64_t end = std::min(m, j + perBlock);
    const float* window = in.Span(cursor, kWindow);
    int64_t i = 0;
    for (; j < end; ++j) {
      phase += step;
      const uint32_t n = phase >> 20;
      phase &= kOne - 1;
      i += n;
      const auto under = static_cast<V>(window[i]);
      a = n == 0 ? a : n == 1 ? b : static_cast<V>(window[i - 1]);
      b = n == 0 ? b : under;
      // Only 15 bits of the phase weigh the difference, which keeps the integer product in 32
      // bits: the widest 16-bit step, 65535 x 32767 = 2147385345, is still below 2^31.
      if constexpr (kInt)
        out.Put(static_cast<float>(a + (((b - a) * static_cast<int32_t>(phase >> 5)) >> 15)));
      else
        out.Put(a + (b - a) * (static_cast<float>(phase >> 5) * (1.0f / 32768.0f)));
    }
    cursor += i;
    if (j < m && !progress.Step(j)) return false;
  }
  return out.Flush() && !in.Failed();
}

// The FIR's history kept twice over, so that the taps run over one
// contiguous stretch oldest first.
class FirHistory {
 public:
  explicit FirHistory(const std::vector<float>& h) : n_(static_cast<int>(h.size()) - 1), rev_(n_), hist_(2 * n_) {
    for (int i = 0; i < n_; ++i) rev_[i] = h[n_ - 1 - i];
  }
  void Push(float x) {
    // Each value goes to slot w_ and to its twin n_ further on. With n_ = 4 and w_ = 2 after a
    // push, slots 2 to 5 hold the last four values, oldest first.
    hist_[w_] = hist_[w_ + n_] = x;
    if (++w_ == n_) w_ = 0;
  }
  float Convolve() const {
    const float* x = hist_.data() + w_;
    const float* h = rev_.data();
    // Eight partial sums: two vectors of four, so that the adds do not
    // wait on each other.
    float acc[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int i = 0;
    for (; i + 8 <= n_; i += 8)
      for (int k = 0; k < 8; ++k) acc[k] += x[i + k] * h[i + k];
    for (; i < n_; ++i) acc[i & 7] += x[i] * h[i];
    return ((acc[0] + acc[4]) + (acc[1] + acc[5])) + ((acc[2] + acc[6]) + (acc[3] + acc[7]));
  }

 private:
  int n_;
  int w_ = 0;
  std::vector<float> rev_;
  std::vector<float> hist_;
};

bool SincChannel(ChannelReader& in, ChannelWriter& out, int64_t m, double factor, int taps, bool down,
                 KernelProgress& progress) {
  const int n = taps <= 0 ? 1 : taps;
  const int half = n / 2;
  std::vector<float> h(static_cast<size_t>(n) + 1);
  BuildSincKernel(h.data(), n, factor, down);
  FirHistory fir(h);
  const float step = static_cast<float>(1.0 / factor);
  float phase = 1.0f;
  int64_t cursor = 0;
  float a = in.At(0), b = in.At(1);
  // Turns up to j = 0 write nothing and only fill the filter: zeros first, then real input for
  // half the taps, which cancels the filter's delay. Going up with 16 taps, j starts at -15, real
  // input at -7, and eight filter turns with it precede the first output at j = 1.
  for (int64_t j = 1 - n; j <= m; ++j) {
    float y;
    if (down) {
      const auto jj = static_cast<int64_t>(static_cast<float>(j) * step);
      phase += step;
      while (phase >= 1.0f) {
        phase -= 1.0f;
        a = b;
        fir.Push(jj < 1 - half ? 0.0f : in.At(++cursor));
        b = fir.Convolve();
      }
      y = a + (b - a) * phase;
    } else {
      phase += step;
      while (phase >= 1.0f) {
        phase -= 1.0f;
        a = b;
        b = j < 1 - half ? 0.0f : in.At(++cursor);
      }
      fir.Push(a + (b - a) * phase);
      y = fir.Convolve();
    }
    if (j >= 1) {
      out.Put(y);
      if ((j & (effects::kStreamChunk - 1)) == 0 && !progress.Step(j)) return false;
    }
  }
  return out.Flush() && !in.Failed();
}

int RunResampler(const KernelSpan& s, double factor, int taps, int form) {
  if (!Usable(s) || !(factor > 0.0) || !std::isfinite(factor)) return 0;
  const int ch = Channels(s.source);
  const bool isFloat = s.source->si_BytesPerSample == 4;
  for (int c = 0; c < ch; ++c) {
    // Each channel is its own step of the display: the right channel of the second of two stereo
    // tracks is step 3 of 4 and starts at 750.
    KernelProgress progress(kResamplingText, s.trackIndex * ch + c, s.trackCount * ch, s.outFrames);
    ChannelReader in(s.source, c, s.start, s.end);
    ChannelWriter out(s.target, c, s.dest);
    bool ok;
    if (form == 0)
      ok = isFloat ? LinearChannel<false>(in, out, s.outFrames, factor, progress)
                   : LinearChannel<true>(in, out, s.outFrames, factor, progress);
    else
      ok = SincChannel(in, out, s.outFrames, factor, taps, form == 1, progress);
    if (!ok) return 0;
  }
  return 1;
}

// --- the splice stretcher

// One track's channels read at two places and written at one.
struct SpliceStreams {
  std::deque<ChannelReader> first, second;
  std::deque<ChannelWriter> out;
  int bytes;
  bool Failed() const {
    for (const auto& r : first)
      if (r.Failed()) return true;
    for (const auto& r : second)
      if (r.Failed()) return true;
    for (const auto& w : out)
      if (w.Failed()) return true;
    return false;
  }
};

void CopyFrames(SpliceStreams& st, int64_t from, int64_t count, bool fromSecond) {
  auto& readers = fromSecond ? st.second : st.first;
  for (size_t c = 0; c < st.out.size(); ++c) {
    ChannelReader& in = readers[c];
    ChannelWriter& out = st.out[c];
    // Chunk by chunk: a frame at a time, the copy is most of the stretch.
    for (int64_t i = 0; i < count;) {
      int32_t n = 0;
      const float* v = in.Run(from + i, count - i, &n);
      out.Put(v, n);
      i += n;
    }
  }
}

// first at a fades out, second at b fades in, over count frames; the gains
// run in 64 bits from 2^31, as the model's crossfades do.
void CrossFadeFrames(SpliceStreams& st, int64_t a, int64_t b, int64_t count) {
  if (count <= 0) return;
  // With count 4 the first side's weights out of 32768 run 32768, 24576, 16384, 8192 and the
  // second's 0, 8192, 16384, 24576. Full weight for the second side falls on the frame after the
  // fade, where plain copying takes over.
  const int64_t step = (int64_t{1} << 31) / count;
  for (size_t c = 0; c < st.out.size(); ++c) {
    ChannelReader &first = st.first[c], &second = st.second[c];
    ChannelWriter& out = st.out[c];
    int64_t gainA = int64_t{1} << 31, gainB = 0;
    for (int64_t i = 0; i < count; ++i) {
      const float va = first.At(a + i), vb = second.At(b + i);
      if (st.bytes == 4) {
        const float wa = static_cast<float>(gainA / 65536) / 32768.0f;
        const float wb = static_cast<float>(gainB / 65536) / 32768.0f;
        out.Put(va * wa + vb * wb);
      } else {
        const int64_t v =
            (static_cast<int64_t>(va) * (gainA / 65536) + static_cast<int64_t>(vb) * (gainB / 65536)) >> 15;
        out.Put(static_cast<float>(v));
      }
      gainA -= step;
      gainB += step;
    }
  }
}

}  // namespace

int64_t ScaledFrames(int64_t frames, double factor) {
  if (!(factor > 0.0) || !std::isfinite(factor) || frames <= 0) return 0;
  return static_cast<int64_t>(static_cast<double>(frames) * factor);
}

void BuildSincKernel(float* h, int taps, double factor, bool down) {
  const int n = taps <= 0 ? 1 : taps;
  const int half = n / 2;
  // Puts the cutoff at the band limit of the lower rate: factor 0.5 down and factor 2 up both give
  // pi / 2, so every second tap beside the centre is nearly zero.
  const float w = down ? static_cast<float>(factor * 3.1415926) : static_cast<float>(3.1415926 / factor);
  for (int i = 0; i <= n; ++i) h[i] = 0.0f;
  h[half] = 1.0f;
  float sum = 1.0f;
  for (int i = 1; i <= half; ++i) {
    const float x = static_cast<float>(i) * w;
    const float v = std::sin(x) / x;
    h[half + i] = h[half - i] = v;
    sum += v + v;
  }
  for (int i = 0; i <= n; ++i) h[i] /= sum;
}

KernelProgress::KernelProgress(int textId, int trackIndex, int trackCount, int64_t total)
    : index_(trackIndex), count_(std::max(trackCount, 1)), total_(std::max<int64_t>(total, 1)) {
  StartProgress(0, 1000, textId);
  SetProgress(1000 * index_ / count_);
}

KernelProgress::~KernelProgress() { EndProgress(); }

bool KernelProgress::Step(int64_t done) {
  const double part = (static_cast<double>(index_) + static_cast<double>(done) / static_cast<double>(total_)) /
                      static_cast<double>(count_);
  SetProgress(static_cast<int32_t>(1000.0 * std::min(part, 1.0)));
  return KeepGoing();
}

int ResampleLinearRange(const KernelSpan& span, double factor) { return RunResampler(span, factor, 0, 0); }
int ResampleSincDown(const KernelSpan& span, double factor, int taps) { return RunResampler(span, factor, taps, 1); }
int ResampleSincUp(const KernelSpan& span, double factor, int taps) { return RunResampler(span, factor, taps, 2); }
int ResampleSinc(const KernelSpan& span, double factor, int taps) {
  return factor < 1.0 ? ResampleSincDown(span, factor, taps) : ResampleSincUp(span, factor, taps);
}

int StretchSpliceRange(const KernelSpan& s, double factor, int32_t fadeFrames) {
  if (!Usable(s) || !(factor > 0.0) || !std::isfinite(factor) || factor > 250.0) return 0;
  const int64_t fade = fadeFrames < 1 ? 1000 : fadeFrames;
  const int ch = Channels(s.source);
  const int64_t n = s.end - s.start, outEnd = s.outFrames;
  SpliceStreams st;
  st.bytes = s.source->si_BytesPerSample;
  for (int c = 0; c < ch; ++c) {
    st.first.emplace_back(s.source, c, s.start, s.end);
    st.second.emplace_back(s.source, c, s.start, s.end);
    st.out.emplace_back(s.target, c, s.dest);
  }
  KernelProgress progress(kStretchingText, s.trackIndex, s.trackCount, outEnd);
  const bool shorten = static_cast<int64_t>(factor * kOne) <= int64_t{kOne};
  // The debt per frame in 20-bit fixed point. Shortening counts input frames to skip per frame
  // written, so factor 0.5 gives a full 2^20; lengthening counts extra output per frame read, so
  // factor 1.5 gives 524288.
  const int64_t d = shorten ? static_cast<int64_t>(kOne / factor) - kOne : static_cast<int64_t>(factor * kOne) - kOne;
  int64_t pending = 0, acc = 0, in = 0, out = 0;
  // pending holds the whole frames owed and acc the fraction below one, so no part of the debt is
  // lost between copies.
  const auto carry = [&](int64_t add) {
    acc += add;
    pending += acc >> 20;
    acc &= 0xFFFFF;
  };
  int64_t nextStep = effects::kStreamChunk;
  while (in < n && out < outEnd) {
    if (pending > fade) {
      // Shortening needs 2 x l frames ahead, l fading out and l fading in; lengthening needs l
      // frames already passed to repeat.
      const int64_t room = shorten ? (n - in) / 2 : in;
      const int64_t l = std::min({pending, outEnd - out, room});
      if (l > 0) {
        // The side fading in ends just where copying resumes, so there is no jump. With factor 1.5
        // and a fade of 1000, 2002 frames are copied, 1001 are then owed, and the splice repeats
        // frames 1001 to 2001: out is 3003 for an in of 2002.
        CrossFadeFrames(st, in, shorten ? in + l : in - l, l);
        if (shorten) in += 2 * l;
        out += l;
        pending = 0;
        carry(shorten ? l * d : d);
        continue;
      }
    }
    // Copy until the next splice is due (one frame when it is due but
    // finds no room).
    int64_t k = 1;
    if (pending <= fade) {
      // Factors within rounding of 1 owe nothing, so the rest is copied in one go and no splice
      // comes due.
      if (d <= 0) {
        k = n;
      } else {
        const int64_t need = ((fade - pending + 1) << 20) - acc;
        // Rounded up, so that a full copy brings pending to at least fade + 1.
        k = std::max<int64_t>(1, (need + d - 1) / d);
      }
    }
    k = std::min({k, n - in, outEnd - out});
    CopyFrames(st, in, k, false);
    in += k;
    out += k;
    carry(k * d);
    if (out >= nextStep) {
      nextStep = out + effects::kStreamChunk;
      if (!progress.Step(out)) return 0;
    }
  }
  // The input ran out first: the last frames of the range fill the rest,
  // behind a crossfade that stays inside what was written and inside the
  // range.
  if (out < outEnd) {
    const int64_t rest = outEnd - out;
    const int64_t f = std::min({fade, out, n - rest});
    if (f > 0) {
      // The written end is taken back and written again as a fade. With n = 10000, rest = 300 and
      // f = 1000, frames 9000 on fade into frames 8700 on, and the copy of 9700 to 9999 then
      // follows without a jump.
      for (auto& w : st.out) w.Seek(out - f);
      CrossFadeFrames(st, n - f, n - f - rest, f);
    }
    CopyFrames(st, n - rest, rest, true);
  }
  bool ok = true;
  // Flush stands before ok so that one failed writer does not keep the others from being flushed.
  for (auto& w : st.out) ok = w.Flush() && ok;
  return ok && !st.Failed() ? 1 : 0;
}
