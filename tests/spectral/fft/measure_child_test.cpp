#include "spectral/fft/measure_child.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "spectral/fft/fft.h"

namespace {

// The length measured, and the shorter one whose wisdom it starts from:
// the longer one's plans are built over the shorter one's parts.
constexpr int32_t kLength = 256, kShorter = kLength / 2;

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

// The child measures a length more than once, from the wisdom it is given
// and from none, and gives back what the fastest few plans added to that
// wisdom, each a plan of its own: nothing the child was given (the parent
// may hold better for those problems by now) and nothing it held besides,
// and the length is planned from each with that wisdom. A measuring from no
// wisdom alone is asked for too, so that its way is taken whatever is
// fastest.
TEST(MeasureInChildTest, GivesBackWhatTheLengthAddsToTheWisdomItStartedFrom) {
  WaitForFFTMeasuring();
  const std::string before = Wisdom();
  float* s = fftwf_alloc_real(kLength + 2);
  auto* c = reinterpret_cast<fftwf_complex*>(s);
  fftwf_forget_wisdom();
  fftwf_destroy_plan(fftwf_plan_dft_r2c_1d(kShorter, s, c, FFTW_MEASURE));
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
  for (const FFTMeasurings measurings : {FFTMeasurings{1, 1}, FFTMeasurings{0, 1}})
    for (bool forward : {true, false}) {
      SCOPED_TRACE(testing::Message() << "forward " << forward << ", from none only " << (measurings.fromWisdom == 0));
      const std::vector<std::string> texts = MeasureInChild(forward, kLength, parent, [] {}, measurings);
      ASSERT_FALSE(texts.empty());
      EXPECT_LE(texts.size(), size_t{kFFTPlansKept});
      for (size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        SCOPED_TRACE(testing::Message() << "plan " << i);
        ASSERT_FALSE(Entries(text).empty());
        for (size_t j = 0; j < i; ++j) EXPECT_NE(text, texts[j]) << j;
        for (const std::string& entry : Entries(parent)) EXPECT_EQ(text.find(entry), std::string::npos) << entry;
        for (const std::string& entry : later) EXPECT_EQ(text.find(entry), std::string::npos) << entry;
        fftwf_forget_wisdom();
        ASSERT_EQ(fftwf_import_wisdom_from_string(text.c_str()), 1);
        ASSERT_EQ(fftwf_import_wisdom_from_string(parent.c_str()), 1);
        fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
        const fftwf_plan p = forward ? fftwf_plan_dft_r2c_1d(kLength, s, c, FFTW_MEASURE | FFTW_WISDOM_ONLY)
                                     : fftwf_plan_dft_c2r_1d(kLength, c, s, FFTW_MEASURE | FFTW_WISDOM_ONLY);
        EXPECT_NE(p, nullptr);
        if (p) fftwf_destroy_plan(p);
        fftwf_forget_wisdom();
        fftwf_import_wisdom_from_string(held.c_str());
      }
    }
  fftwf_free(s);
  fftwf_forget_wisdom();
  if (!before.empty()) fftwf_import_wisdom_from_string(before.c_str());
}

// The wisdom of one in-place forward transform of the shorter length
// measured from none; the planner holds that alone afterwards.
std::string WisdomOfTheShorter() {
  float* s = fftwf_alloc_real(kShorter + 2);
  fftwf_forget_wisdom();
  fftwf_destroy_plan(fftwf_plan_dft_r2c_1d(kShorter, s, reinterpret_cast<fftwf_complex*>(s), FFTW_MEASURE));
  fftwf_free(s);
  return Wisdom();
}

// Wisdom text of one entry, under the first line of `wisdom`.
std::string WisdomWithOnly(const std::string& wisdom, const std::string& entry) {
  return wisdom.substr(0, wisdom.find('\n') + 1) + entry + "\n)\n";
}

// An entry for one held problem naming the solver of another entry. An entry
// reads "  (solver id #xl #xu #xt #xs0 #xs1 #xs2 #xs3)".
std::string WithSolverOfAnother(const std::vector<std::string>& held) {
  auto name = [](const std::string& e) { return e.substr(3, e.find(' ', 3) - 3); };
  auto solver = [](const std::string& e) { return e.substr(3, e.find(' ', e.find(' ', 3) + 1) - 3); };
  auto rest = [](const std::string& e) { return e.substr(e.find(' ', e.find(' ', 3) + 1)); };
  size_t other = 1;
  while (other < held.size() && name(held[other]) == name(held[0])) ++other;
  if (other >= held.size()) return {};
  return "  (" + solver(held[other]) + rest(held[0]);
}

// Lengths are measured again one after another, each from the wisdom held
// when it was first measured. What a later one gives back must not take the
// parent back to what an earlier one's measuring replaced: the earlier length
// would run on its first, worse plan again from the next start on.
TEST(MeasureInChildTest, ALaterLengthKeepsWhatAnEarlierOneReplaced) {
  WaitForFFTMeasuring();
  const std::string before = Wisdom();
  const std::string from = WisdomOfTheShorter();
  // The shorter one's measuring again found another solver for one of its
  // problems.
  const std::string better = WithSolverOfAnother(Entries(from));
  ASSERT_FALSE(better.empty());
  ASSERT_TRUE(TakeWisdomFirst(WisdomWithOnly(from, better)));
  const std::string held = Wisdom();
  // A measuring from that wisdom, and one from none whose plan is made
  // again over it.
  for (const FFTMeasurings measurings : {FFTMeasurings{1, 0}, FFTMeasurings{0, 1}}) {
    SCOPED_TRACE(testing::Message() << "from none " << measurings.fromNone);
    const std::vector<std::string> texts = MeasureInChild(true, kLength, from, [] {}, measurings);
    ASSERT_FALSE(texts.empty());
    ASSERT_TRUE(TakeWisdomFirst(texts.front()));
    const std::string now = Wisdom();
    EXPECT_NE(now.find(better), std::string::npos);
    EXPECT_EQ(now.find(Entries(from)[0]), std::string::npos);
    fftwf_forget_wisdom();
    fftwf_import_wisdom_from_string(held.c_str());
  }
  fftwf_forget_wisdom();
  if (!before.empty()) fftwf_import_wisdom_from_string(before.c_str());
}

// The wisdom a child gives back replaces what the planner holds for the same
// problem, where FFTW's own import would keep the entry held and drop the
// better one, and the rest of what it holds stays.
TEST(MeasureInChildTest, WisdomTakenFirstReplacesTheEntryHeldForTheSameProblem) {
  WaitForFFTMeasuring();
  const std::string before = Wisdom();
  const std::string wisdom = WisdomOfTheShorter();
  const std::vector<std::string> held = Entries(wisdom);
  const std::string replaced = WithSolverOfAnother(held);
  ASSERT_FALSE(replaced.empty());
  EXPECT_TRUE(TakeWisdomFirst(WisdomWithOnly(wisdom, replaced)));
  const std::string now = Wisdom();
  EXPECT_NE(now.find(replaced), std::string::npos);
  EXPECT_EQ(now.find(held[0]), std::string::npos);
  for (size_t i = 1; i < held.size(); ++i) EXPECT_NE(now.find(held[i]), std::string::npos) << held[i];
  // Text that is no wisdom changes nothing.
  EXPECT_FALSE(TakeWisdomFirst("(no wisdom)"));
  std::vector<std::string> was = Entries(now), is = Entries(Wisdom());
  std::sort(was.begin(), was.end());
  std::sort(is.begin(), is.end());
  EXPECT_EQ(is, was);
  fftwf_forget_wisdom();
  if (!before.empty()) fftwf_import_wisdom_from_string(before.c_str());
}

}  // namespace
