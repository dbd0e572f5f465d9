#pragma once
// FFTW's planner run without a time limit in a child process, so that a long
// measurement (seconds at the longest lengths) never holds this process's
// planner, which every first use of a length needs.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Starts a child (this program again, told its job before its main) that
// plans the in-place real transform of length n in one direction with
// FFTW_MEASURE and no time limit, a few times over, mostly from the wisdom
// `from` (text; empty: none) and some times from none, and gives back,
// fastest first, the entries each of the fastest kFFTPlansKept different
// plans adds to `from` (none of `from`'s own), as wisdom texts; none when the
// child failed or was killed. Several, because plans whose times lie close in
// the child may not rank alike in another process (where their tables and
// buffers fall in memory differs): a later run times them again in its own
// (fft_alternatives.h).
// Call it holding the planner lock: `release` runs in this process right
// after the child started. The child runs at the program's own priority (a
// child held back would time its candidates with more noise, and keep a worse
// plan for good) and dies with the thread that made it.
constexpr int kFFTPlansKept = 5;
struct FFTMeasurings {
  int fromWisdom = 3;
  int fromNone = 3;
};
std::vector<std::string> MeasureInChild(bool forward, int32_t n, const std::string& from,
                                        const std::function<void()>& release, FFTMeasurings measurings = {});

// The entries of wisdom `text` that `from` does not hold, as wisdom text
// (FFTW's first line, those entries, the closing parenthesis); empty when
// `text` is not wisdom. An entry is a line of its own.
std::string AddedWisdom(const std::string& text, const std::string& from);

// Takes the wisdom text a child gave back in place of what the planner holds
// for the same problems (FFTW's own import keeps an entry it holds and drops
// the new one), keeping the rest. False, and nothing changed, when the text
// is not wisdom. Call it holding the planner lock.
bool TakeWisdomFirst(const std::string& text);
