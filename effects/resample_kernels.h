#pragma once
// The kernels that change the length of audio: a linear resampler on a
// 20-bit fixed-point phase, a filtered resampler (a short normalised sinc
// FIR with linear interpolation, filtering at the input rate when going
// down and at the output rate when going up) and a splice stretcher that
// copies the signal and, whenever the surplus or deficit it has gathered
// passes the fade range, skips or repeats a segment joined by a linear
// crossfade. Every kernel works on 8-bit, 16-bit and float tracks, mono or
// interleaved stereo, reads frames [start, end) of the source track (frames
// past end read as silence) and writes exactly outFrames frames to the
// target from frame dest on; integer tracks are computed with the integer
// arithmetic of their width, float tracks in float and unclipped.
// ui thread.
#include <cstdint>

struct SampleInfo;

// Where a kernel reads and writes, in frames, and its part of the progress
// display (track index and count of the pass).
struct KernelSpan {
  SampleInfo* source = nullptr;
  SampleInfo* target = nullptr;
  int64_t start = 0;
  int64_t end = 0;
  int64_t dest = 0;
  int64_t outFrames = 0;
  int trackIndex = 0;
  int trackCount = 1;
};

// The frames n frames become at a factor: trunc(n x factor), 0 for a
// factor that is not a finite positive number.
int64_t ScaledFrames(int64_t frames, double factor);

// Each answers 1 when every frame was written; 0 when a track or buffer is
// missing, a read or write failed, or the user aborted.
int ResampleLinearRange(const KernelSpan& span, double factor);
int ResampleSincDown(const KernelSpan& span, double factor, int taps);
int ResampleSincUp(const KernelSpan& span, double factor, int taps);
// Down below factor 1, up from it.
int ResampleSinc(const KernelSpan& span, double factor, int taps);
// fadeFrames below 1 counts as 1000; factors above 250 are refused (0).
int StretchSpliceRange(const KernelSpan& span, double factor, int32_t fadeFrames);

// The normalised sinc kernel of taps entries (plus the unused last one) as
// the filtered resampler builds it for a factor (down or up form).
void BuildSincKernel(float* h, int taps, double factor, bool down);

// The progress of a pass over a track of a series: status pane 0 with the
// text, advanced per chunk; Step also gives the user's abort its chance.
class KernelProgress {
 public:
  KernelProgress(int textId, int trackIndex, int trackCount, int64_t total);
  ~KernelProgress();
  // false when the user aborted.
  bool Step(int64_t done);

 private:
  int index_;
  int count_;
  int64_t total_;
};
