/*
 * Moves audio between a track's sample pages and float arrays on the engines' 16-bit scale.
 * FrameReader makes its pointers at the first read inside the bound and keeps in next_ the frame
 * they stand at, so it seeks only when a read does not follow on from the last. FrameWriter needs
 * Open to succeed before a write; the old values go to a SpanJournal before they are replaced, and
 * Restore closes the pointers and plays the journals back. The block calls work on whole page runs
 * and fall back to the single-frame calls where runs do not apply.
 */
#include "spectral/sample_io.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/store/sample.h"
#include "model/store/vpointer.h"

namespace {

// Writing needs read access too: the values about to be replaced are read for the journal.
constexpr uint32_t kWriteMode = VP_READ | VP_WRITE;

inline float Scaled(float v, bool floatTrack) { return floatTrack ? v / kFloatTrackScale : v; }

}  // namespace

FrameReader::~FrameReader() {
  for (VPointer*& vp : vp_)
    if (vp) FreeSamplePointer(vp, __FILE__, __LINE__);
}

// Addresses count values, not frames: frame 100 of an interleaved pair is value 200, but value 100
// of a second mono track. A failure sets failed_ for good, and later reads then give 0 and false.
bool FrameReader::Seek(int64_t frame) {
  const int32_t tracks = layout_.track[1] ? 2 : 1;
  for (int i = 0; i < tracks; ++i) {
    const int64_t address = frame * (i == 0 ? layout_.stride : 1);
    if (!vp_[i]) {
      vp_[i] = CreateSamplePointer(layout_.track[i], static_cast<int32_t>(address), VP_READ,
                                   __FILE__, __LINE__, 0);
      if (!vp_[i]) {
        failed_ = true;
        return false;
      }
    } else if (!MovePointer(vp_[i], static_cast<int32_t>(address))) {
      failed_ = true;
      return false;
    }
  }
  next_ = frame;
  return true;
}

bool FrameReader::Read(int64_t frame, float* left, float* right) {
  *left = *right = 0.0f;
  if (failed_) return false;
  // Outside the bound the read succeeds with zeros and leaves the pointers and next_ alone, so a
  // block may run over either end of the source.
  if (frame < 0 || frame >= layout_.bound) return true;
  if (frame != next_ && !Seek(frame)) return false;
  const bool f = layout_.floatTrack;
  *left = Scaled(ReadSample(vp_[0]), f);
  // A pair's right value is read even when only the left is wanted: it brings the pointer to the
  // next frame, where next_ says it is.
  if (layout_.stride == 2) *right = Scaled(ReadSample(vp_[0]), f);
  else if (layout_.track[1]) *right = Scaled(ReadSample(vp_[1]), f);
  else *right = *left;
  next_ = frame + 1;
  return true;
}

bool FrameReader::ReadOne(int64_t frame, float* value) {
  float l, r;
  if (!Read(frame, &l, &r)) {
    *value = 0.0f;
    return false;
  }
  *value = layout_.offset == 1 ? r : l;
  return true;
}

bool FrameReader::ReadOneBlock(int64_t frame, float* out, int32_t count) {
  int32_t i = 0;
  for (; i < count && frame + i < 0; ++i) out[i] = 0.0f;
  const int64_t end = std::min<int64_t>(frame + count, layout_.bound);
  const int bps = layout_.track[0] ? layout_.track[0]->si_BytesPerSample : 0;
  // One track of 16-bit or float values: straight from the pages.
  if (!failed_ && !layout_.track[1] && (bps == 2 || bps == 4) && frame + i < end) {
    if (frame + i != next_ && !Seek(frame + i)) {
      for (; i < count; ++i) out[i] = 0.0f;
      return false;
    }
    VPointer* vp = vp_[0];
    const int32_t stride = layout_.stride;
    const int32_t want = stride == 2 ? layout_.offset : 0;
    int64_t values = (end - (frame + i)) * stride;
    int64_t k = 0;
    while (values > 0) {
      const int32_t run = static_cast<int32_t>(std::min<int64_t>(values, PointerRun(vp)));
      if (run <= 0) {
        // No page under the pointer: the rest one by one, from a new seek.
        next_ = -1;
        break;
      }
      // Index in this run of the next wanted value, since a run may end inside a frame. With
      // stride 2, want 0 and k = 5 values behind: (0 - 1) % 2 is -1, plus 2 gives 1, so j = 1
      // picks value 6, a left one.
      int32_t j = static_cast<int32_t>(((want - k % stride) % stride + stride) % stride);
      if (bps == 2) {
        const auto* v = reinterpret_cast<const int16_t*>(vp->vp_Cursor);
        for (; j < run; j += stride) out[i++] = v[j];
      } else {
        const auto* v = reinterpret_cast<const float*>(vp->vp_Cursor);
        for (; j < run; j += stride) out[i++] = Scaled(v[j], layout_.floatTrack);
      }
      k += run;
      values -= run;
      PointerAdvance(vp, run);
    }
    // The pointer stands just after the last frame inside the bound, so a block that follows on
    // needs no seek.
    if (values == 0) next_ = end;
  }
  // Takes what the runs left: frames at or after the bound, 8-bit tracks and two mono tracks.
  for (; i < count; ++i)
    if (!ReadOne(frame + i, &out[i])) {
      for (; i < count; ++i) out[i] = 0.0f;
      return false;
    }
  return true;
}

namespace {

// count values of the track's memory form written at every step-th sample
// from the pointer on, run by run: each run's old values go to the journal
// in one piece first.
template <typename T>
void PutRuns(VPointer* vp, SpanJournal& journal, const T* values, int32_t count, int32_t step) {
  // Includes the skipped values after the last one written, so the pointer ends where the next
  // block begins: 10 values with step 2 advance it by 20.
  const int64_t total = static_cast<int64_t>(count) * step;
  int64_t done = 0;
  while (done < total) {
    const auto run = static_cast<int32_t>(std::min<int64_t>(PointerRun(vp), total - done));
    T* d = PointerData<T>(vp);
    const auto first = static_cast<int32_t>((step - done % step) % step);
    // With step 2 a run of a single value may hold only the other channel; nothing is written
    // then, but the pointer still moves on.
    if (first < run) {
      // Rounded up: run 5, first 0 and step 2 give (5 + 1) / 2 = 3 values, at 0, 2 and 4.
      const int32_t n = (run - first + step - 1) / step;
      // Copies straight from the page, so it must come before the new values land there.
      journal.RecordRun(d + first, n, step);
      if (step == 1) {
        std::memcpy(d + first, values, static_cast<size_t>(n) * sizeof(T));
      } else {
        for (int32_t m = 0; m < n; ++m) d[first + m * step] = values[m];
      }
      values += n;
    }
    PointerAdvance(vp, run);
    done += run;
  }
}

// The buffer as an array of count values of T (its bytes reused call after
// call: no allocation once it has grown to a batch).
template <typename T>
T* Scratch(std::vector<unsigned char>& raw, int32_t count) {
  const size_t bytes = static_cast<size_t>(count) * sizeof(T);
  // Growing may move the buffer and the next call reuses its bytes, so a block must be finished
  // before Scratch is called again.
  if (raw.size() < bytes) raw.resize(bytes);
  return reinterpret_cast<T*>(raw.data());
}

// StoredShort(FrameWriter::Store(v)) of an integer track without a call
// per value: NaN and infinities 0, the value clipped, then rounded to the
// nearest integer as nearbyint rounds it (ties to even, in the current
// rounding mode): adding 1.5 x 2^23 leaves no fraction bits in a float.
inline int16_t RoundedShort(float v) {
  if (!std::isfinite(v)) return 0;
  constexpr float kRound = 12582912.0f;
  const float clipped = std::clamp(v, -32768.0f, 32767.0f);
  // The clipped value keeps the sum between 2^23 and 2^24, where floats are 1 apart; starting from
  // 2^23 itself, negative values would fall below that range. 2.5 becomes 2 and 3.5 becomes 4. A
  // build that lets the compiler reassociate floats would cancel the two steps.
  return static_cast<int16_t>((clipped + kRound) - kRound);
}

}  // namespace

bool FrameReader::ReadFrames(int64_t frame, float* left, float* right, int32_t count) {
  const int bps = layout_.track[0] ? layout_.track[0]->si_BytesPerSample : 0;
  const bool inside = frame >= 0 && frame + count <= layout_.bound;
  // Seek is tried only for a block inside the bound; if it fails, failed_ makes the Read calls
  // below give zeros. Two tracks must share a sample size because track[0]'s decides the
  // conversion for both.
  if (failed_ || !inside || (frame != next_ && !Seek(frame)) || (bps != 2 && bps != 4) ||
      (layout_.track[1] && layout_.track[1]->si_BytesPerSample != bps)) {
    bool ok = true;
    // &= still calls Read after a failure, so both arrays are filled to the end.
    for (int32_t i = 0; i < count; ++i) ok &= Read(frame + i, &left[i], &right[i]);
    return ok;
  }
  // The pages' values copied out run by run, then converted in one pass.
  const bool f = layout_.floatTrack;
  // take receives the values together with their converter, so the sample size is tested once per
  // read instead of once per value.
  auto read = [&](VPointer* vp, int32_t values, auto take) {
    if (bps == 2) {
      const int16_t* v = Scratch<int16_t>(raw_, values);
      ReadSamples(vp, raw_.data(), values);
      take(v, [](int16_t x) { return static_cast<float>(x); });
    } else {
      const float* v = Scratch<float>(raw_, values);
      ReadSamples(vp, raw_.data(), values);
      take(v, [f](float x) { return Scaled(x, f); });
    }
  };
  if (layout_.stride == 2) {
    // Both channels of the pair in one pass.
    read(vp_[0], 2 * count, [&](const auto* v, auto value) {
      for (int32_t i = 0; i < count; ++i) {
        left[i] = value(v[2 * i]);
        right[i] = value(v[2 * i + 1]);
      }
    });
  } else {
    auto into = [&](float* out) {
      return [out, count](const auto* v, auto value) {
        for (int32_t i = 0; i < count; ++i) out[i] = value(v[i]);
      };
    };
    // Both reads share raw_: the left values must be converted before the right track is read.
    read(vp_[0], count, into(left));
    if (layout_.track[1]) read(vp_[1], count, into(right));
    else std::copy(left, left + count, right);
  }
  next_ = frame + count;
  return true;
}

FrameWriter::FrameWriter(const SourceLayout& layout, int64_t start, int32_t channels)
    : layout_(layout), start_(start), channels_(channels) {}

FrameWriter::~FrameWriter() { Close(); }

bool FrameWriter::Open() {
  const bool twoTracks = layout_.track[1] && channels_ == 2;
  for (int i = 0; i < (twoTracks ? 2 : 1); ++i) {
    int64_t address = start_;
    // A single channel of a pair starts on its own value: start 100 with offset 1 gives address
    // 201.
    if (i == 0 && layout_.stride == 2) address = start_ * 2 + (channels_ == 1 ? layout_.offset : 0);
    vp_[i] = CreateSamplePointer(layout_.track[i], static_cast<int32_t>(address), kWriteMode,
                                 __FILE__, __LINE__, 0);
    // A first pointer already made stays in vp_ until Close frees it, at the latest from the
    // destructor.
    if (!vp_[i]) return false;
    journal_[i] = std::make_unique<SpanJournal>(vp_[i]->vp_BytesPerSample);
  }
  return true;
}

float FrameWriter::Store(float value) const {
  if (!std::isfinite(value)) return 0.0f;
  if (layout_.floatTrack) return value * kFloatTrackScale;
  return std::nearbyint(value);
}

void FrameWriter::Write(float left, float right) {
  auto put = [&](int i, float v) {
    VPointer* vp = vp_[i];
    // Peeking leaves the pointer in place, so WriteSample replaces the very value just recorded.
    journal_[i]->Record(PeekSample(vp));
    WriteSample(vp, Store(v));
  };
  if (layout_.stride == 2) {
    if (channels_ == 2) {
      put(0, left);
      put(0, right);
    } else {
      put(0, layout_.offset == 1 ? right : left);
      SkipSample(vp_[0]);
    }
  } else {
    put(0, left);
    if (vp_[1]) put(1, right);
  }
}

void FrameWriter::WriteFrames(const float* left, const float* right, int32_t count) {
  for (VPointer* vp : vp_)
    if (vp && vp->vp_BytesPerSample != 1 && vp->vp_BytesPerSample != 2 && vp->vp_BytesPerSample != 4) {
      for (int32_t k = 0; k < count; ++k) Write(left[k], right[k]);
      return;
    }
  // Each pointer's values made in the track's memory form in one pass, then
  // copied in run by run.
  auto put = [&](int i, int32_t values, int32_t step, auto fill) {
    // fill converts the input into raw_ and PutRuns copies it out before put returns, so a second
    // track can use the same buffer.
    SpanJournal& journal = *journal_[i];
    switch (vp_[i]->vp_BytesPerSample) {
      case 1: {
        int8_t* m = Scratch<int8_t>(raw_, values);
        fill(m, [this](float v) { return StoredByte(Store(v)); });
        PutRuns(vp_[i], journal, m, values, step);
        break;
      }
      case 2: {
        int16_t* m = Scratch<int16_t>(raw_, values);
        if (layout_.floatTrack)
          fill(m, [this](float v) { return StoredShort(Store(v)); });
        else
          fill(m, RoundedShort);
        PutRuns(vp_[i], journal, m, values, step);
        break;
      }
      case 4: {
        float* m = Scratch<float>(raw_, values);
        fill(m, [this](float v) { return Store(v); });
        PutRuns(vp_[i], journal, m, values, step);
        break;
      }
    }
  };
  auto from = [count](const float* in) {
    return [in, count](auto* m, auto convert) {
      for (int32_t k = 0; k < count; ++k) m[k] = convert(in[k]);
    };
  };
  if (layout_.stride == 2) {
    if (channels_ == 2) {
      put(0, 2 * count, 1, [&](auto* m, auto convert) {
        for (int32_t k = 0; k < count; ++k) {
          m[2 * k] = convert(left[k]);
          m[2 * k + 1] = convert(right[k]);
        }
      });
    } else {
      // The count values lie side by side in raw_; step 2 spreads them over the frames and leaves
      // the other channel untouched.
      put(0, count, 2, from(layout_.offset == 1 ? right : left));
    }
  } else {
    put(0, count, 1, from(left));
    if (vp_[1]) put(1, count, 1, from(right));
  }
}

void FrameWriter::Close() {
  for (VPointer*& vp : vp_)
    if (vp) {
      FreeSamplePointer(vp, __FILE__, __LINE__);
      vp = nullptr;
    }
}

void FrameWriter::Restore() {
  Close();
  const bool pair = layout_.stride == 2;
  for (int i = 0; i < 2; ++i) {
    if (!journal_[i]) continue;
    int64_t address = start_;
    int32_t stride = 1;
    if (i == 0 && pair) {
      // Must match the address Open computed, or the old values land in the wrong place. One
      // channel of a pair steps over the other; with both written, the journal holds them
      // alternately and the stride is 1.
      address = start_ * 2 + (channels_ == 1 ? layout_.offset : 0);
      stride = channels_ == 1 ? 2 : 1;
    }
    journal_[i]->Restore(layout_.track[i], static_cast<int32_t>(address), stride);
  }
}
