#pragma once
// The values a pass overwrote, in the order it wrote them, so that a pass
// the user stops can put its span back as it was. Kept in the track's own
// sample form (8 or 16 bits, or float), so that a 16-bit span costs two
// bytes a value; held in memory up to a chunk and spilled to an unnamed
// temporary file beyond: the span of an HD project is never held whole.
// ui thread.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

struct SampleInfo;

class SpanJournal {
 public:
  // bytesPerSample: the written track's sample size; 1 and 2 are kept as
  // integers, anything else as float.
  explicit SpanJournal(int32_t bytesPerSample);
  ~SpanJournal();
  SpanJournal(const SpanJournal&) = delete;
  SpanJournal& operator=(const SpanJournal&) = delete;

  // One value as the track held it (PeekSample's value).
  void Record(float value);
  // count values of the track's memory form, every step-th from values on
  // (T of the track's sample size).
  template <typename T>
  void RecordRun(const T* values, int32_t count, int32_t step) {
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4);
    const size_t bytes = static_cast<size_t>(count) * sizeof(T);
    MakeRoom(bytes);
    const size_t at = chunk_.size();
    chunk_.resize(at + bytes);
    if (step == 1) {
      std::memcpy(chunk_.data() + at, values, bytes);
    } else {
      for (int32_t i = 0; i < count; ++i)
        std::memcpy(chunk_.data() + at + static_cast<size_t>(i) * sizeof(T), values + int64_t{i} * step, sizeof(T));
    }
  }
  int64_t Count() const { return (spilled_ + static_cast<int64_t>(chunk_.size())) / width_; }

  // Writes the values back in their order from the address on, stepping
  // over stride - 1 values after each (the other channel of a pair).
  // False when no pointer can be made there.
  bool Restore(SampleInfo* track, int32_t address, int32_t stride);

 private:
  static constexpr size_t kChunkBytes = size_t{1} << 18;
  // Spills the chunk when bytes more would pass its size.
  void MakeRoom(size_t bytes) {
    if (!inMemory_ && chunk_.size() + bytes > kChunkBytes && !chunk_.empty()) Spill();
  }
  void Spill();
  float ValueAt(const unsigned char* bytes) const;
  int32_t width_;
  std::vector<unsigned char> chunk_;
  std::FILE* file_ = nullptr;
  int64_t spilled_ = 0;  // bytes
  bool inMemory_ = false;  // no temporary file to be had: everything stays here
};
