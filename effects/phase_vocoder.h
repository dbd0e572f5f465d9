#pragma once
// The smooth time stretch of one channel: a phase vocoder that folds a
// windowed stretch of input (the window twice the FFT length) onto an FFT
// every D input frames, scales each bin's frame-to-frame phase advance by
// I / D, resynthesises with the inverse FFT and overlap-adds every I output
// frames. Windows, rings and frames are made once per call; the input is
// read and the output written chunk by chunk. ui thread; a long pass with
// FFTs of 2048 points or more shares the analysis of its frames with a
// second thread, ahead of the synthesis, with the same result to the bit.
#include <cstdint>
#include <vector>

struct SampleInfo;

// The set-up of one call: FFT length, window length (odd, centre M), the
// overlap and the hops, and the ratio after its corrections.
struct VocoderPlan {
  int fftLength = 0;   // N (= N2)
  int window = 0;      // W
  int half = 0;        // M = (W - 1) / 2
  float overlap = 0;   // o
  float ratio = 0;     // r, corrected
  int analysisHop = 0; // D
  int synthesisHop = 0;// I
};
// Quality 1..5 (others are held to that range); the ratio is out / in.
VocoderPlan PlanPhaseVocoder(int64_t inFrames, int64_t outFrames, int rate, int quality);

// Writes 1 at centre[0] and 0.54 + 0.46 cos(i pi / m) at centre[i] and
// centre[-i] for i = 1..m.
void BuildHammingWindow(float* centre, int m);

// Stretches frames [sourceStart, sourceStart + inFrames) of one channel of
// the source track into outFrames frames of the same channel of the target
// from targetStart on (the other channel of a stereo track is left as it
// is); frames past the input read as silence. Integer tracks are clipped,
// float tracks not. 1 when done; 0 when a track is missing or unlike the
// other, a read or write failed, or the user aborted.
struct VocoderCall {
  SampleInfo* source = nullptr;
  SampleInfo* target = nullptr;
  int trackIndex = 0;
  int trackCount = 1;
  int channel = 0;
  int64_t inFrames = 0;
  int64_t outFrames = 0;
  int64_t sourceStart = 0;
  int64_t targetStart = 0;
  int rate = 44100;
  int quality = 3;
  // 1: no second thread, whatever the length (the tests compare the two).
  int threads = 0;
};
int RunPhaseVocoder(const VocoderCall& call);

// Tests: a pass on two threads has the caller analyse its first `frames`
// frames itself before the second thread takes any (0, as passes run: the
// second thread takes frames from the start).
void SetVocoderCallerFramesFirstForTests(int32_t frames);
