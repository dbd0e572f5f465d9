#pragma once
// The values a pass overwrote, in the order it wrote them, so that a pass
// the user stops can put its span back as it was. Held in memory up to a
// chunk and spilled to an unnamed temporary file beyond: the span of an HD
// project is never held whole. ui thread.
#include <cstdint>
#include <cstdio>
#include <vector>

struct SampleInfo;

class SpanJournal {
 public:
  SpanJournal() = default;
  ~SpanJournal();
  SpanJournal(const SpanJournal&) = delete;
  SpanJournal& operator=(const SpanJournal&) = delete;

  void Record(float value) {
    if (chunk_.size() == kChunk) Spill();
    chunk_.push_back(value);
  }
  int64_t Count() const { return spilled_ + static_cast<int64_t>(chunk_.size()); }

  // Writes the values back in their order from the address on, stepping
  // over stride - 1 values after each (the other channel of a pair).
  // False when no pointer can be made there.
  bool Restore(SampleInfo* track, int32_t address, int32_t stride);

 private:
  static constexpr size_t kChunk = 1 << 16;
  void Spill();
  std::vector<float> chunk_;
  std::FILE* file_ = nullptr;
  int64_t spilled_ = 0;
};
