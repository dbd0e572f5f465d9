#pragma once
// The one real FFT of the spectral engines, the room simulation, the time
// and pitch processing and the convolution: in place on n + 2 floats, n a
// power of two from 2 to 2^21. Any other n leaves the data (and the tables
// of the Ex forms) untouched. Any thread: plans are made under a lock, and
// each thread has its own scratch.
//
// Layout: before the forward transform elements 0 .. n-1 hold the samples;
// after it bin k (k = 0 .. n/2) is the pair (re, im) at elements 2k, 2k+1,
// so the DC value is at 0 and the Nyquist value at n, and elements 1 and
// n+1 are 0. The forward transform is unscaled with the kernel e^(-2 pi i mk/n);
// the inverse scales by 1/n, ignores elements 1 and n+1 on input and leaves
// elements n and n+1 as they were. Forward then inverse gives the input back
// within float precision. The result never depends on the array's address.
#include <cstdint>
#include <string>

constexpr int32_t kMaxRealFFTSize = 1 << 21;

void RealFFT(float* data, int32_t n);
void InverseRealFFT(float* data, int32_t n);

// The same transforms for callers that run long series of equal-length
// blocks and keep a sine and a cosine table per direction. With fill = 1
// the twiddle pairs of a radix-4 transform of length n are stored into
// elements 1 .. RealFFTTwiddleCount(n) of the tables (the inverse stores
// the negated sine); nothing else of the tables is written and nothing is
// read from them, so fill only decides whether the tables get filled. A
// table of n / 4 floats is always large enough.
void RealFFTEx(float* data, int32_t n, float* sine, float* cosine, int32_t fill);
void InverseRealFFTEx(float* data, int32_t n, float* sine, float* cosine, int32_t fill);

// How many twiddle pairs a transform of length n stores (0 for n <= 8;
// 1, 3, 8, 18, .. for 16, 32, 64, 128, ..); 0 for a length out of range.
int32_t RealFFTTwiddleCount(int32_t n);

// How many transform plans this process has made so far (one per length
// and direction): the plans are made on first use and kept.
int32_t RealFFTPlanCount();

// Plans are estimated (FFTW_ESTIMATE) until the program asks for measured
// ones, as the program's start does: from then on each length's plan that is
// not made yet is measured, and FFTW's wisdom is kept in folder (its file
// kFFTWisdomFile, written whole to a temporary file and renamed over the old
// one), so that a length is measured once per machine, not once per run. A
// length the wisdom knows gets the plan FFTW finds without a time limit at
// once; a new one is measured for at most kFFTPlanMeasureSeconds, so that its
// first use does not wait long, and then measured again without the limit in
// the background, several times over with the fastest plan kept (in a child
// process, so that the planner stays free meanwhile), into the wisdom for the
// lengths first used later and for the next runs; the next fastest are kept
// beside it, and a run that plans the length from the wisdom times those
// too, for some tens of milliseconds at most, and keeps one of them in place
// of the wisdom's only when it is clearly faster in its own process. A plan made before stays as it is, so a length gives the same
// bits for the whole process. The wisdom file is
// read here; a file that is not this FFTW's single-precision wisdom (broken,
// another version, double precision) is ignored and replaced by the next
// plan's wisdom. A folder that cannot be made or written only means the
// measuring is done again next run; a plan that cannot be measured is
// estimated. Tests never call this unless they test it, so their plans stay
// estimated and their figures the same on every machine. True when stored
// wisdom was taken.
constexpr double kFFTPlanMeasureSeconds = 0.5;
constexpr const char* kFFTWisdomFile = "fftwf.wisdom";
// Beside the wisdom: the other plans each length's background measuring
// found close behind the fastest. A later run that plans the length from the
// wisdom times them in its own process too and keeps one that is clearly
// faster there (fft_alternatives.h).
constexpr const char* kFFTAlternativesFile = "fftwf.alternatives";
bool UseMeasuredFFTPlans(const std::string& folder);

// Waits until no length is left to measure in the background; how many
// were measured so far (their wisdom taken and written).
int32_t WaitForFFTMeasuring();

// The time limit of a new length's first measuring (kFFTPlanMeasureSeconds
// unless a test cuts it short, to see the background measuring).
void SetFFTPlanMeasureSecondsForTests(double seconds);

// How many times the background measures a length again, from the wisdom
// and from none (as many as measure_child.h's FFTMeasurings gives unless a
// test asks for fewer, to see what comes of them sooner).
void SetFFTBackgroundMeasuringsForTests(int fromWisdom, int fromNone);

// The most the plans of a length planned from the wisdom may be timed side
// by side (kFFTPlanChoiceSeconds): a length whose turns would take longer,
// as on a busy machine, keeps the wisdom's plan untimed. A test gives room
// enough that the timing happens however slow the machine is.
constexpr double kFFTPlanChoiceSeconds = 0.04;
void SetFFTPlanChoiceSecondsForTests(double seconds);

// What the choice of a length's plan in this process came to: how many
// plans were timed side by side (0: none, the wisdom's plan taken alone or
// the length measured) and which of them is used (0 the wisdom's own, then
// the others kept that could be made, in their order).
struct FFTPlanChoice {
  int32_t timed = 0;
  int32_t chosen = 0;
};
FFTPlanChoice RealFFTPlanChoice(int32_t n, bool forward);
