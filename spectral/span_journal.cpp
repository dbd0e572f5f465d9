#include "spectral/span_journal.h"

#include "model/store/vpointer.h"

SpanJournal::~SpanJournal() {
  if (file_) std::fclose(file_);
}

void SpanJournal::Spill() {
  if (!file_) file_ = std::tmpfile();
  if (file_ && std::fwrite(chunk_.data(), sizeof(float), chunk_.size(), file_) == chunk_.size()) {
    spilled_ += static_cast<int64_t>(chunk_.size());
    chunk_.clear();
    return;
  }
  // No temporary file: keep the values in memory rather than lose them.
  chunk_.reserve(chunk_.size() * 2);
}

bool SpanJournal::Restore(SampleInfo* track, int32_t address, int32_t stride) {
  if (Count() == 0) return true;
  VPointer* vp = CreateSamplePointer(track, address, VP_READ | VP_WRITE, __FILE__,
                                     __LINE__, 0);
  if (!vp) return false;
  auto put = [&](float v) {
    WriteSample(vp, v);
    for (int32_t s = 1; s < stride; ++s) SkipSample(vp);
  };
  if (file_ && spilled_ > 0) {
    std::rewind(file_);
    std::vector<float> buf(kChunk);
    int64_t left = spilled_;
    while (left > 0) {
      const size_t want = static_cast<size_t>(left < static_cast<int64_t>(kChunk) ? left : kChunk);
      const size_t got = std::fread(buf.data(), sizeof(float), want, file_);
      if (got == 0) break;
      for (size_t i = 0; i < got; ++i) put(buf[i]);
      left -= static_cast<int64_t>(got);
    }
  }
  for (float v : chunk_) put(v);
  FreeSamplePointer(vp, __FILE__, __LINE__);
  return true;
}
