#pragma once
// DSP 7: a reverb of twelve parallel delay lines whose lengths grow from a
// base delay by steps of 1/22 of it, each a feedback comb (algorithm 1) or a
// comb-based all-pass (algorithm 2); the output is the mean of a run of
// lines. Offline over the selection of a 16-bit physical project, or on the
// buffers of a test playback. ui thread.
#include <array>
#include <cstdint>
#include <vector>

struct ProjektInfo;
struct SampleInfo;

struct Dsp7Settings {
  int16_t dsp7_Algorithm = 1;
  float dsp7_Feedback = 0.9595f;
  int16_t dsp7_Delay = 185;
  int32_t dsp7_From = 0;
  int32_t dsp7_To = 12;
};
Dsp7Settings& TheDsp7Settings();

// The lines of a setting, held to what runs: delay at least 1, 0 <= from <
// to <= 12, algorithm 1 or 2 (3 runs as 1), gains within +-0.999 so no line
// grows without bound.
struct Dsp7Lines {
  std::array<int32_t, 12> length{};
  std::array<float, 12> gain{};
  int32_t from = 0, to = 12;
  int algorithm = 1;
  float scale = 1.0f / 12;
};
Dsp7Lines Dsp7LinesFor(const Dsp7Settings& s);

// The running state: the input ring of the longest line and one ring per
// line, allocated once and kept across the buffers of a test.
class Dsp7State {
 public:
  explicit Dsp7State(const Dsp7Lines& lines);
  // An input value that comes before the first output (its output is not
  // wanted).
  void Prime(float x);
  // The output for input x: as the 16-bit value stored, or unrounded (a
  // float track's value).
  int16_t Step(float x);
  float Next(float x);
  int32_t Longest() const { return longest_; }

 private:
  Dsp7Lines lines_;
  int32_t longest_;
  std::vector<float> input_;
  int32_t head_ = 0;
  std::array<std::vector<float>, 12> rings_;
  std::array<int32_t, 12> at_{};
};

// Values [start, end) of a 16-bit or float track in place, each channel
// through lines of its own: each output at the position of its input, every
// value of the span written; a channel's lines start from its L11 frames
// before the span (silence before the track's start).
// 1 when done; 0 on abort or a pointer failure.
int DSP7Reverb(SampleInfo* track, int32_t start, int32_t end, int index, int count);

// One state per channel for the live settings.
std::vector<Dsp7State> Dsp7States(int channels);

// The offline pass over the selection (no checks, no undo copy: the
// command's part); the command: checks, dialog 1562, undo copy, pass.
int ApplyDSP7Reverb(ProjektInfo* projekt);
bool Dsp7Refused(ProjektInfo* projekt);
// The command: checks, dialog 1562, the undo copy, the pass.
int RunDSP7Reverb(ProjektInfo* projekt);
