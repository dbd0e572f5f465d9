#include "spectral/fft/measure_child.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "spectral/fft/fft.h"

namespace {

std::string Wisdom() {
  char* text = fftwf_export_wisdom_to_string();
  std::string s = text ? text : "";
  fftwf_free(text);
  return s;
}

std::vector<std::string> Entries(const std::string& wisdom) {
  std::vector<std::string> lines;
  std::istringstream in(wisdom);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("  (", 0) == 0) lines.push_back(line);
  return lines;
}

// The child measures a length several times over from the wisdom it is
// given and gives back the wisdom of the fastest plan: whichever it was,
// every entry it was given comes back unchanged (taking it in changes none of
// the parent's other plans), and the length is planned from it alone, though
// the child itself held other wisdom.
TEST(MeasureInChildTest, GivesBackTheWisdomItStartedFromAndTheNewLength) {
  WaitForFFTMeasuring();
  const std::string before = Wisdom();
  float* s = fftwf_alloc_real(512 + 2);
  auto* c = reinterpret_cast<fftwf_complex*>(s);
  fftwf_forget_wisdom();
  fftwf_destroy_plan(fftwf_plan_dft_r2c_1d(256, s, c, FFTW_MEASURE));
  const std::string parent = Wisdom();
  ASSERT_FALSE(Entries(parent).empty());
  // What this process learns after: the child holds it too, and must not
  // start from it.
  fftwf_destroy_plan(fftwf_plan_dft_r2c_1d(7, s, c, FFTW_MEASURE));
  const std::string held = Wisdom();
  std::vector<std::string> later;
  for (const std::string& entry : Entries(held))
    if (parent.find(entry) == std::string::npos) later.push_back(entry);
  ASSERT_FALSE(later.empty());
  for (bool forward : {true, false}) {
    const std::string text = MeasureInChild(forward, 512, parent, [] {});
    ASSERT_FALSE(text.empty()) << forward;
    for (const std::string& entry : Entries(parent)) EXPECT_NE(text.find(entry), std::string::npos) << entry;
    for (const std::string& entry : later) EXPECT_EQ(text.find(entry), std::string::npos) << entry;
    fftwf_forget_wisdom();
    ASSERT_EQ(fftwf_import_wisdom_from_string(text.c_str()), 1);
    fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
    const fftwf_plan p = forward ? fftwf_plan_dft_r2c_1d(512, s, c, FFTW_MEASURE | FFTW_WISDOM_ONLY)
                                 : fftwf_plan_dft_c2r_1d(512, c, s, FFTW_MEASURE | FFTW_WISDOM_ONLY);
    EXPECT_NE(p, nullptr) << forward;
    if (p) fftwf_destroy_plan(p);
    fftwf_forget_wisdom();
    fftwf_import_wisdom_from_string(held.c_str());
  }
  fftwf_free(s);
  fftwf_forget_wisdom();
  if (!before.empty()) fftwf_import_wisdom_from_string(before.c_str());
}

}  // namespace
