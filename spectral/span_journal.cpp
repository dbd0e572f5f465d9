/*
 * Keeps overwritten sample values as raw bytes, oldest first, and writes them back on request.
 * Record and RecordRun append to chunk_, which Spill moves to the temporary file when it would
 * overflow; Restore therefore replays the file first and the chunk after it.
 */
#include "spectral/span_journal.h"

#include "model/store/vpointer.h"

SpanJournal::SpanJournal(int32_t bytesPerSample)
    : width_(bytesPerSample == 1 || bytesPerSample == 2 ? bytesPerSample : 4) {
  chunk_.reserve(kChunkBytes);
}

SpanJournal::~SpanJournal() {
  if (file_) std::fclose(file_);
}

void SpanJournal::Record(float value) {
  if (width_ == 1) {
    const int8_t v = StoredByte(value);
    RecordRun(&v, 1, 1);
  } else if (width_ == 2) {
    const int16_t v = StoredShort(value);
    RecordRun(&v, 1, 1);
  } else {
    RecordRun(&value, 1, 1);
  }
}

void SpanJournal::Spill() {
  if (!file_) file_ = std::tmpfile();
  if (file_ && std::fwrite(chunk_.data(), 1, chunk_.size(), file_) == chunk_.size()) {
    // Counts only chunks written whole. After a failed write Restore stops at this count and takes
    // the rest from chunk_, which keeps the order.
    spilled_ += static_cast<int64_t>(chunk_.size());
    chunk_.clear();
    return;
  }
  // No temporary file: keep the values in memory rather than lose them.
  inMemory_ = true;
}

float SpanJournal::ValueAt(const unsigned char* bytes) const {
  if (width_ == 1) return static_cast<float>(static_cast<int8_t>(bytes[0]));
  if (width_ == 2) {
    int16_t v;
    // Copied bytewise because the buffer holds plain bytes, not int16_t objects.
    std::memcpy(&v, bytes, 2);
    return static_cast<float>(v);
  }
  float v;
  std::memcpy(&v, bytes, 4);
  return v;
}

bool SpanJournal::Restore(SampleInfo* track, int32_t address, int32_t stride) {
  if (Count() == 0) return true;
  VPointer* vp = CreateSamplePointer(track, address, VP_READ | VP_WRITE, __FILE__,
                                     __LINE__, 0);
  if (!vp) return false;
  auto put = [&](const unsigned char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      WriteSample(vp, ValueAt(bytes + i * static_cast<size_t>(width_)));
      for (int32_t s = 1; s < stride; ++s) SkipSample(vp);
    }
  };
  if (file_ && spilled_ > 0) {
    // Also required by C stdio between writing a stream and reading it.
    std::rewind(file_);
    std::vector<unsigned char> buf(kChunkBytes);
    int64_t left = spilled_;
    while (left > 0) {
      // A full buffer is 262144 bytes, a multiple of each width, so no value is split between two
      // reads.
      const size_t want = static_cast<size_t>(left < static_cast<int64_t>(kChunkBytes) ? left : kChunkBytes);
      const size_t got = std::fread(buf.data(), 1, want, file_);
      if (got == 0) break;
      put(buf.data(), got / static_cast<size_t>(width_));
      left -= static_cast<int64_t>(got);
    }
  }
  put(chunk_.data(), chunk_.size() / static_cast<size_t>(width_));
  FreeSamplePointer(vp, __FILE__, __LINE__);
  return true;
}
