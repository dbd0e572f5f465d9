#pragma once
// The other plans a length's background measuring found close behind the
// fastest, kept beside the wisdom (kFFTAlternativesFile, fft.h): plans whose
// times lie close in one process do not always rank alike in another (where
// a plan's tables and buffers fall in memory and in the caches differs), so
// a later run that plans the length from the wisdom makes these too and
// keeps one that is clearly faster than the wisdom's in its own process.
//
// The file is text: the line kFFTAlternativesHeader, then for each plan a
// line "<n> forward" or "<n> inverse" and the wisdom that plan adds to the
// rest (FFTW's text: its first line the only one not indented, its last
// ")").
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr const char* kFFTAlternativesHeader = "tessaroven fft alternatives 1";

struct FFTAlternative {
  int32_t n = 0;
  bool forward = true;
  std::string wisdom;
};

std::string FFTAlternativesText(const std::vector<FFTAlternative>& plans);

// The plans of such a text; none when it is not one (nothing of a broken
// file is taken). Whether the wisdom is this FFTW's is FFTW's to tell when
// it is imported.
std::vector<FFTAlternative> ReadFFTAlternatives(std::string_view text);
