/*
 * Moves the samples of one channel between a track of 1-byte, 2-byte or float values and a float
 * buffer of kStreamChunk frames. The reader reloads its buffer whenever a frame outside the held
 * window is asked for; the writer fills its buffer and stores it when it is full, on a seek or at
 * destruction. Both turn frames into value indexes by multiplying with the channel count and pick
 * their channel out of the interleaved runs that WalkOne hands over. A failed walk sets a lasting
 * flag, so callers can run on and ask Failed() afterwards.
 */
#include "effects/channel_stream.h"

#include <algorithm>

#include "effects/sample_runs.h"

namespace effects {

// The range is tested before the cast because converting an out-of-range float to an integer is
// undefined. For one byte, 200 gives 127, -3.7 gives -3 and -500 gives -128.
float StoredValue(float v, int bytesPerSample) {
  switch (bytesPerSample) {
    case 1: return v > 127.0f ? 127.0f : v >= -128.0f ? static_cast<float>(static_cast<int8_t>(v)) : -128.0f;
    case 2:
      return v > 32767.0f ? 32767.0f : v >= -32768.0f ? static_cast<float>(static_cast<int16_t>(v)) : -32768.0f;
    default: return v;
  }
}

ChannelReader::ChannelReader(SampleInfo* track, int channel, int64_t start, int64_t end)
    : track_(track),
      channel_(channel),
      channels_(track ? std::max(track->si_Channels, 1) : 1),
      start_(start),
      end_(std::max(start, end)),
      buffer_(kStreamChunk) {}

// The window starts at k itself, so reading forward is cheap, while each step back below lo_ loads
// a whole chunk again.
void ChannelReader::Load(int64_t k) {
  lo_ = k;
  hi_ = k + kStreamChunk;
  // Clearing first is what makes frames outside the span, and loads after a failure, read as
  // silence.
  std::fill(buffer_.begin(), buffer_.end(), 0.0f);
  const int64_t from = std::max(lo_, int64_t{0});
  const int64_t to = std::min(hi_, end_ - start_);
  if (!track_ || from >= to || failed_) return;
  const int64_t firstValue = (start_ + from) * channels_;
  const auto values = static_cast<int32_t>((to - from) * channels_);
  // With k = -100 the first real frame is 0 and lands at buffer index 100.
  float* out = buffer_.data() + (from - lo_);
  const int ch = channels_, c = channel_;
  const Walk w = ByWidth(
      track_->si_BytesPerSample,
      [&]<typename T>() {
        return WalkOne<T>(track_, static_cast<int32_t>(firstValue), values, VP_READ, 0,
                          [&](const T* data, int32_t n, int32_t done) {
                            if (ch == 1) {
                              for (int32_t i = 0; i < n; ++i) out[done + i] = static_cast<float>(data[i]);
                              return;
                            }
                            // A run may start on either channel of a frame.
                            int32_t i = 0;
                            while (i < n && (done + i) % ch != c) ++i;
                            // For channel 1 of a stereo track, a run with done = 5 starts on that
                            // channel, and its first value is frame 5 / 2 = 2.
                            float* o = out + (done + i) / ch;
                            for (; i < n; i += ch) *o++ = static_cast<float>(data[i]);
                          });
      },
      Walk::Failed);
  if (w != Walk::Done) failed_ = true;
}

ChannelWriter::ChannelWriter(SampleInfo* track, int channel, int64_t position)
    : track_(track),
      channel_(channel),
      channels_(track ? std::max(track->si_Channels, 1) : 1),
      position_(position),
      buffer_(kStreamChunk) {}

void ChannelWriter::Seek(int64_t k) {
  // Must come before next_ changes, or the buffered frames would be stored at the new place.
  Flush();
  next_ = k;
}

bool ChannelWriter::Flush() {
  if (used_ == 0) return !failed_;
  const int32_t n = used_;
  const int64_t first = next_;
  // Position and fill count move on before anything can fail, so Written() keeps counting and
  // dropped frames are not tried again.
  next_ += used_;
  used_ = 0;
  if (!track_ || failed_) return false;
  const int64_t firstValue = (position_ + first) * channels_;
  if (firstValue < 0 || firstValue >= track_->si_Length) return true;
  // si_Length counts values of all channels. In a stereo track of 20000 values, a full chunk at
  // frame 8192 starts at value 16384 and stores only 3616 values, 1808 frames.
  const auto values = static_cast<int32_t>(std::min<int64_t>(int64_t{n} * channels_, track_->si_Length - firstValue));
  const float* in = buffer_.data();
  const int ch = channels_, c = channel_;
  // With several channels the values in between belong to the others and must survive, so the run
  // is opened for reading too.
  const uint32_t mode = ch == 1 ? VP_WRITE : kReadWrite;
  const Walk w = ByWidth(
      track_->si_BytesPerSample,
      [&]<typename T>() {
        return WalkOne<T>(track_, static_cast<int32_t>(firstValue), values, mode, 0,
                          [&](T* data, int32_t count, int32_t done) {
                            int32_t i = 0;
                            while (i < count && (done + i) % ch != c) ++i;
                            const float* v = in + (done + i) / ch;
                            for (; i < count; i += ch) data[i] = static_cast<T>(StoredValue(*v++, sizeof(T)));
                          });
      },
      Walk::Failed);
  if (w != Walk::Done) failed_ = true;
  return !failed_;
}

}  // namespace effects
