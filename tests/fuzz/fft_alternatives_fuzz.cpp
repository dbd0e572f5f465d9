// The file of other FFT plans lies in the user's cache folder, where anything
// may replace it: any bytes give plans of lengths the transform has, each
// with wisdom text whole (FFTW's first line, indented entries, the closing
// line), and the plans read write back as a text that reads as the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "spectral/fft/fft.h"
#include "spectral/fft/fft_alternatives.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<FFTAlternative> plans = ReadFFTAlternatives(text);
  for (const FFTAlternative& p : plans) {
    if (p.n < 2 || p.n > kMaxRealFFTSize || (p.n & (p.n - 1)) != 0) Finding("a length the transform does not have");
    if (!p.wisdom.starts_with("(fftw") || !p.wisdom.ends_with("\n)\n")) Finding("wisdom text not whole");
  }
  const std::vector<FFTAlternative> again = ReadFFTAlternatives(FFTAlternativesText(plans));
  if (again.size() != plans.size()) Finding("plans written do not read back");
  for (size_t i = 0; i < again.size(); ++i)
    if (again[i].n != plans[i].n || again[i].forward != plans[i].forward || again[i].wisdom != plans[i].wisdom)
      Finding("a plan written reads back otherwise");
  return 0;
}
