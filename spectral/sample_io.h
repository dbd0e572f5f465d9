#pragma once
// How the spectral passes read and write a source through sample pointers:
// one interleaved stereo track, two mono tracks, or one mono track, on the
// 16-bit scale the engines work in (4-byte tracks hold floats on the 24-bit
// scale: divided by 256 on reading, multiplied back on writing). Reads at
// positions before 0 or at or after the read bound give 0; writes keep the
// values they replace, so that a stopped pass can put them back. ui thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "spectral/span_journal.h"

struct SampleInfo;
struct VPointer;

// Scale between a track's values and the engines' 16-bit scale.
constexpr float kFloatTrackScale = 256.0f;

struct SourceLayout {
  SampleInfo* track[2] = {nullptr, nullptr};  // track[1]: a second mono track
  int32_t stride = 1;    // values per frame of track[0]: 2 for interleaved stereo
  int32_t offset = 0;    // value of the frame read by a one-channel reader
  int64_t bound = 0;     // frames that may be read
  bool floatTrack = false;
  int32_t Channels() const { return stride == 2 || track[1] ? 2 : 1; }
};

// Reads frames at any position; sequential reads step the pointer, others
// move it.
class FrameReader {
 public:
  explicit FrameReader(const SourceLayout& layout) : layout_(layout) {}
  ~FrameReader();
  FrameReader(const FrameReader&) = delete;
  FrameReader& operator=(const FrameReader&) = delete;

  // Both channels of the frame (right = left for a one-channel source).
  // False when a pointer cannot be made (the values are then 0).
  bool Read(int64_t frame, float* left, float* right);
  // The value of the layout's offset channel only.
  bool ReadOne(int64_t frame, float* value);
  // count values of the offset channel from frame on, read run by run from
  // the pointer's pages (the analysis reads whole blocks).
  bool ReadOneBlock(int64_t frame, float* out, int32_t count);
  // count frames from frame on, as count Read calls give them, read run by
  // run from the pointers' pages.
  bool ReadFrames(int64_t frame, float* left, float* right, int32_t count);

 private:
  bool Seek(int64_t frame);
  SourceLayout layout_;
  VPointer* vp_[2] = {nullptr, nullptr};
  int64_t next_ = -1;
  bool failed_ = false;
  std::vector<unsigned char> raw_;  // ReadFrames' values in the track's form
};

// Writes frames from a start position on, one after another, keeping what
// it replaces.
class FrameWriter {
 public:
  // channels written: 2 (both of a pair, or both tracks) or 1 (the offset
  // channel of a pair, or the one track).
  FrameWriter(const SourceLayout& layout, int64_t start, int32_t channels);
  ~FrameWriter();
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;

  bool Open();  // false when a pointer cannot be made
  // Values on the 16-bit scale; NaN or infinite values are written as 0,
  // values of integer tracks rounded to the nearest step.
  void Write(float left, float right);
  // count frames, as count Write calls write them, run by run.
  void WriteFrames(const float* left, const float* right, int32_t count);
  // Frees the pointers (the pages written go back to their files).
  void Close();
  // Puts back every value written (after Close).
  void Restore();

 private:
  float Store(float value) const;
  SourceLayout layout_;
  int64_t start_;
  int32_t channels_;
  VPointer* vp_[2] = {nullptr, nullptr};
  std::unique_ptr<SpanJournal> journal_[2];
  std::vector<unsigned char> raw_;  // WriteFrames' values in the track's form
};
