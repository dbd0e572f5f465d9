/*
 * Checks that a list of plans written out as text reads back unchanged, and that damaged text
 * yields an empty list. The first test sends plans through FFTAlternativesText and
 * ReadFFTAlternatives and compares them field by field. The second hands the reader hand-built
 * texts, most of them with a single defect. The tests share only the two constant wisdom texts.
 */
#include "spectral/fft/fft_alternatives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two indented entries between the opening line and the closing parenthesis, so a plan's wisdom
// spans several lines.
const std::string kWisdom =
    "(fftw-3.3.10 fftwf_wisdom #x9e7d4dee #xdb14fed1 #x34bf76a4 #xeb6e8fdf\n"
    "  (fftwf_codelet_r2cf_2 2 #x11bdd #x11bdd #x0 #xeb24eaab #x2ca3ab09 #x7a6d7f81 #xcc67c730)\n"
    "  (fftwf_dft_r2hc_register 0 #x11bdd #x11bdd #x0 #xaf8fc59f #x5781addb #xf20ce7d7 #x2642865d)\n"
    ")\n";
const std::string kEmptyWisdom = "(fftw-3.3.10 fftwf_wisdom #x9e7d4dee #xdb14fed1 #x34bf76a4 #xeb6e8fdf\n)\n";

TEST(FFTAlternativesTest, TextGivesBackThePlansWritten) {
  // One length in both directions, then a shorter one: plans must be neither merged nor sorted. 2
  // is the smallest power of two taken, since 1 is refused below.
  const std::vector<FFTAlternative> plans = {{16384, true, kWisdom}, {16384, false, kEmptyWisdom}, {2, true, kWisdom}};
  const std::vector<FFTAlternative> read = ReadFFTAlternatives(FFTAlternativesText(plans));
  // Stops the test here on a mismatch, as the loop indexes both lists by the same i.
  ASSERT_EQ(read.size(), plans.size());
  for (size_t i = 0; i < plans.size(); ++i) {
    EXPECT_EQ(read[i].n, plans[i].n) << i;
    EXPECT_EQ(read[i].forward, plans[i].forward) << i;
    EXPECT_EQ(read[i].wisdom, plans[i].wisdom) << i;
  }
  EXPECT_TRUE(ReadFFTAlternatives(FFTAlternativesText({})).empty());
  // Without the last line's end, as an editor may leave it.
  const std::string text = FFTAlternativesText(plans);
  EXPECT_EQ(ReadFFTAlternatives(text.substr(0, text.size() - 1)).size(), plans.size());
}

// Nothing of a file that is not wholly such a text is taken: a plan cut off
// or mixed with another could be rebuilt as neither.
TEST(FFTAlternativesTest, ABrokenFileGivesNoPlans) {
  const std::string good = FFTAlternativesText({{1024, true, kWisdom}});
  const std::string head = std::string(kFFTAlternativesHeader) + "\n";
  const struct {
    const char* what;
    // A std::string, not a C string, so the last case keeps its NUL: 4 digits, NUL, "forward" and
    // the line end make 13 characters.
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"another header", "tessaroven fft alternatives 2\n1024 forward\n" + kWisdom},
      {"wisdom file itself", kWisdom},
      {"cut in the wisdom", good.substr(0, good.size() - 3)},
      {"length line only", head + "1024 forward\n"},
      {"no direction", head + "1024\n" + kWisdom},
      {"other direction word", head + "1024 backward\n" + kWisdom},
      {"not a power of two", head + "1000 forward\n" + kWisdom},
      {"too long", head + "4194304 forward\n" + kWisdom},
      {"one", head + "1 forward\n" + kWisdom},
      {"negative", head + "-1024 forward\n" + kWisdom},
      {"number runs over", head + "99999999999999999999 forward\n" + kWisdom},
      {"junk after the number", head + "1024x forward\n" + kWisdom},
      {"unindented entry", head + "1024 forward\n(fftw-3.3.10 fftwf_wisdom\n(fftwf_codelet_r2cf_2 2)\n)\n"},
      {"blank line inside", head + "1024 forward\n(fftw-3.3.10 fftwf_wisdom\n\n)\n"},
      {"trailing junk", good + "junk\n"},
      {"NUL in the name", head + std::string("1024\0forward\n", 13) + kWisdom},
  };
  for (const auto& c : cases) EXPECT_TRUE(ReadFFTAlternatives(c.text).empty()) << c.what;
}

}  // namespace
