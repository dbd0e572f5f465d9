#pragma once
// One channel of a track as the length-changing kernels see it: a reader
// over the frames [start, end) of a track that loads a chunk of frames at a
// time through sample pointers (so an HD track is read page by page, never
// whole) and answers silence outside the span, and a writer that collects
// output frames of one channel and stores them chunk by chunk at a frame
// position, leaving the track's other channel as it is. Values are the
// track's own scale (8-bit and 16-bit integers, floats on the 24-bit scale);
// the writer truncates toward zero and clips for integer tracks and stores
// floats unclipped. ui thread.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

struct SampleInfo;

namespace effects {

constexpr int32_t kStreamChunk = 8192;

class ChannelReader {
 public:
  // Frame k of the reader is frame start + k of the track; frames outside
  // [start, end) read 0.
  ChannelReader(SampleInfo* track, int channel, int64_t start, int64_t end);
  float At(int64_t k) {
    if (k < lo_ || k >= hi_) Load(k);
    return buffer_[static_cast<size_t>(k - lo_)];
  }
  // The frames from k on that one chunk holds, as one array: *got of them
  // (at least 1, at most count), loaded as At would load them.
  const float* Run(int64_t k, int64_t count, int32_t* got) {
    if (k < lo_ || k >= hi_) Load(k);
    *got = static_cast<int32_t>(std::min(count, hi_ - k));
    return buffer_.data() + (k - lo_);
  }
  // Frames k .. k + count - 1 (count up to kStreamChunk) as one array.
  const float* Span(int64_t k, int32_t count) {
    if (k < lo_ || k + count > hi_) Load(k);
    return buffer_.data() + (k - lo_);
  }
  int64_t Frames() const { return end_ - start_; }
  // A read that the track could not give or the user aborted.
  bool Failed() const { return failed_; }

 private:
  void Load(int64_t k);
  SampleInfo* track_;
  int channel_;
  int channels_;
  int64_t start_;
  int64_t end_;
  int64_t lo_ = 0;
  int64_t hi_ = 0;
  bool failed_ = false;
  std::vector<float> buffer_;
  std::vector<float> raw_;
};

class ChannelWriter {
 public:
  // Output frame k goes to frame position + k of the track; frames past the
  // track's end are dropped.
  ChannelWriter(SampleInfo* track, int channel, int64_t position);
  ~ChannelWriter() { Flush(); }
  void Put(float v) {
    buffer_[static_cast<size_t>(used_++)] = v;
    if (used_ == kStreamChunk) Flush();
  }
  // n frames, stored as n calls of Put store them.
  void Put(const float* v, int32_t n) {
    while (n > 0) {
      const int32_t m = std::min(n, kStreamChunk - used_);
      std::copy(v, v + m, buffer_.data() + used_);
      used_ += m;
      v += m;
      n -= m;
      if (used_ == kStreamChunk) Flush();
    }
  }
  // The next output frame goes to frame position + k.
  void Seek(int64_t k);
  // Frames put so far past the current seek origin, counted from the start.
  int64_t Written() const { return next_ + used_; }
  bool Flush();
  bool Failed() const { return failed_; }

 private:
  SampleInfo* track_;
  int channel_;
  int channels_;
  int64_t position_;
  int64_t next_ = 0;  // output frame of buffer_[0]
  int32_t used_ = 0;
  bool failed_ = false;
  std::vector<float> buffer_;
  std::vector<float> raw_;
};

// A track's value as the writer stores it: truncated toward zero and
// clipped for 1 and 2 bytes, unchanged for floats.
float StoredValue(float v, int bytesPerSample);

}  // namespace effects
