#pragma once
// The workers of the destructive sample operations: each walks one track's
// values [position, position + count) through a sample pointer, page by
// page, while the long operation may go on (KeepGoing), and shows its
// progress text. Positions and counts are in values (frames times channels).
// Their writes keep the track's overview true (the sample pointers compute
// the peaks of every block written again). Each returns 1 when the whole span
// was read and written, 0 when no pointer could be had or a page of the file
// could not be read. 8- and 16-bit tracks only (other widths: 0, nothing done). ui thread.
#include <cstdint>

struct SampleInfo;
struct VPointer;

// Amplitude * 2 (direction +1: shifted left, clipped to the track's bounds)
// or / 2 (-1: shifted right, rounding toward minus infinity).
int ScaleTrackByTwo(SampleInfo* track, int32_t position, int32_t count, int direction, int index,
                    int tracks);
// y = -x, the minimum giving the maximum, on every step-th value from the
// first-th one (step 1 or 2, first 0 or 1).
int InvertTrackValues(SampleInfo* track, int32_t position, int32_t count, int first, int step,
                      int index, int tracks);
// The frames of the span in reverse order, each frame keeping its channel
// order.
int ReverseTrack(SampleInfo* track, int32_t position, int32_t count, int index, int tracks);
// y[i] = x[i] - x[i-1] over consecutive stored values, the first giving 0;
// 16 bits only (8-bit tracks are left alone and give 1).
int DifferentiateTrack(SampleInfo* track, int32_t position, int32_t count, int index, int tracks);
// y = decay * r / 100 + w from delay frames after the span start on, where r
// is the value of the same channel delay frames earlier, already echoed
// itself once it lies in the echoed part: the echo repeats, each time weaker.
int EchoTrack(SampleInfo* track, int32_t position, int32_t count, int32_t delayFrames,
              int32_t decayPercent, int index, int tracks);
// Frames 0 .. frames - 1 averaged in pairs into frames 0 .. frames / 2 - 1,
// per channel (truncating). The length is left to the caller.
int HalveTrack(SampleInfo* track, int32_t frames, int index, int tracks);
// Frames 0 .. frames - 1 spread to 2 * frames: frame 2k + 1 is x[k], frame
// 2k the average of x[k - 1] and x[k] (x[-1] = x[0]), written from the end
// backwards. The track must already hold 2 * frames frames.
int DoubleTrack(SampleInfo* track, int32_t frames, int index, int tracks);
// The mean of every step-th value from the first-th one of the span.
double ComputeChannelMean(SampleInfo* track, int32_t position, int32_t count, int first, int step,
                          int index, int tracks);
// offset added to every step-th value from the first-th one, clipped to the
// sample type's range (not the track's bounds).
int AddOffsetToChannel(SampleInfo* track, int32_t position, int32_t count, int first, int step,
                       int32_t offset, int index, int tracks);
// The progress text "Fading" over values [start, start + count) on a fade
// worker's pointer.
void AttachFadeProgress(VPointer* pointer, int32_t start, int32_t count, int index, int tracks);
