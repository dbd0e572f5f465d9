#include "spectral/fft/fft.h"

#include <fcntl.h>
#include <fftw3.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "spectral/fft/fft_alternatives.h"
#include "spectral/fft/measure_child.h"

extern char** environ;

namespace {

// n + 2 floats plus room to place the block one float off the alignment.
struct Block {
  explicit Block(int32_t n, int offset = 0) : store(static_cast<size_t>(n) + 6), data(store.data() + offset) {}
  std::vector<float> store;
  float* data;
};

std::vector<float> Random16(int32_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> d(-32768, 32767);
  std::vector<float> v(static_cast<size_t>(n) + 2);
  for (int32_t i = 0; i < n; i++) v[i] = static_cast<float>(d(gen));
  return v;
}

TEST(RealFFTTest, SmallTransformsAndSpecialInputs) {
  float two[4] = {3, 5, 7, 9};
  RealFFT(two, 2);
  EXPECT_EQ(std::vector<float>(two, two + 4), (std::vector<float>{8, 0, -2, 0}));
  float back[4] = {8, 11, -2, 13};  // elements 1 and 3 are ignored
  InverseRealFFT(back, 2);
  EXPECT_EQ(std::vector<float>(back, back + 4), (std::vector<float>{3, 5, -2, 13}));

  struct Case {
    const char* name;
    int32_t n;
    double (*x)(int m, int n);
    int k;       // the one nonzero bin, -1 for all bins (1, 0)
    double re, im;
  };
  const Case cases[] = {
      {"impulse", 64, [](int m, int) { return m == 0 ? 1.0 : 0.0; }, -1, 1, 0},
      {"constant", 64, [](int, int) { return 1.0; }, 0, 64, 0},
      {"cosine 5", 256, [](int m, int n) { return std::cos(2 * std::numbers::pi * 5 * m / n); }, 5, 128, 0},
      {"sine 5", 256, [](int m, int n) { return std::sin(2 * std::numbers::pi * 5 * m / n); }, 5, 0, -128},
      {"sine 1", 8, [](int m, int n) { return std::sin(2 * std::numbers::pi * m / n); }, 1, 0, -4},
      {"nyquist", 16, [](int m, int) { return m % 2 ? -1.0 : 1.0; }, 8, 16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> v(c.n + 2, 99.0f);
    for (int m = 0; m < c.n; m++) v[m] = static_cast<float>(c.x(m, c.n));
    RealFFT(v.data(), c.n);
    for (int k = 0; k <= c.n / 2; k++) {
      const bool hit = c.k < 0 || k == c.k;
      EXPECT_NEAR(v[2 * k], hit ? c.re : 0.0, 1e-4) << k;
      EXPECT_NEAR(v[2 * k + 1], hit ? c.im : 0.0, 1e-4) << k;
    }
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_EQ(v[c.n + 1], 0.0f);
  }
}

TEST(RealFFTTest, InverseIgnoresTheEmptyImaginaryPartsAndKeepsTheTail) {
  for (int32_t n : {2, 4, 8, 1024}) {
    std::vector<float> x = Random16(n, n), v = x;
    RealFFT(v.data(), n);
    v[1] = 12345.0f;
    v[n + 1] = -777.0f;
    const float nyquist = v[n];
    InverseRealFFT(v.data(), n);
    for (int32_t i = 0; i < n; i++) ASSERT_EQ(std::nearbyint(v[i]), x[i]) << n << " " << i;
    EXPECT_EQ(v[n], nyquist);
    EXPECT_EQ(v[n + 1], -777.0f);
  }
}

TEST(RealFFTTest, MatchesADoubleDFTWithinFloatRounding) {
  for (int32_t n = 2; n <= 8192; n *= 2) {
    std::vector<float> v = Random16(n, 7 + n);
    const std::vector<float> x = v;
    RealFFT(v.data(), n);
    std::vector<double> c(n), s(n);
    for (int i = 0; i < n; i++) {
      c[i] = std::cos(2 * std::numbers::pi * i / n);
      s[i] = std::sin(2 * std::numbers::pi * i / n);
    }
    std::vector<double> re(n / 2 + 1), im(n / 2 + 1);
    double largest = 0;
    for (int k = 0; k <= n / 2; k++) {
      double r = 0, q = 0;
      for (int m = 0, a = 0; m < n; m++, a = (a + k) & (n - 1)) {
        r += x[m] * c[a];
        q -= x[m] * s[a];
      }
      re[k] = r;
      im[k] = q;
      largest = std::max(largest, std::hypot(r, q));
    }
    double worst = 0;
    for (int k = 0; k <= n / 2; k++)
      worst = std::max({worst, std::fabs(v[2 * k] - re[k]), std::fabs(v[2 * k + 1] - im[k])});
    EXPECT_LE(worst, 1e-6 * largest) << "n " << n;
  }
}

TEST(RealFFTTest, ForwardThenInverseRoundsBackToTheIntegers) {
  for (int32_t n = 2; n <= kMaxRealFFTSize; n *= 2) {
    std::vector<float> v = Random16(n, 100 + n);
    const std::vector<float> x = v;
    RealFFT(v.data(), n);
    InverseRealFFT(v.data(), n);
    int wrong = 0;
    for (int32_t i = 0; i < n; i++) wrong += std::nearbyint(v[i]) != x[i];
    EXPECT_EQ(wrong, 0) << "n " << n;
  }
}

TEST(RealFFTTest, TwiddleTablesHoldThePairsOfEveryGroupAndNothingElse) {
  const int32_t counts[] = {0, 0, 0, 1, 3, 8, 18, 39, 81, 166, 336, 677};
  for (int order = 1; order <= 12; order++)
    EXPECT_EQ(RealFFTTwiddleCount(1 << order), counts[order - 1]) << (1 << order);
  for (int order = 13; order <= 21; order++) {
    const int32_t n = 1 << order;
    EXPECT_LT(RealFFTTwiddleCount(n), n / 4);
    EXPECT_GT(RealFFTTwiddleCount(n), n / 7);
  }

  // n = 64: the pass of span 16 (angle 2 pi / 16), then that of span 64 with
  // its groups in bit-reversed order; the inverse walks the passes backwards.
  const double pi = std::numbers::pi;
  std::vector<double> angles = {2 * pi / 16};
  for (int r : {4, 2, 6, 1, 5, 3, 7}) angles.push_back(2 * pi * r / 64);
  for (bool inverse : {false, true}) {
    SCOPED_TRACE(inverse ? "inverse" : "forward");
    std::vector<float> sine(20, -5.0f), cosine(20, -5.0f);
    std::vector<float> v = Random16(64, 1);
    (inverse ? InverseRealFFTEx : RealFFTEx)(v.data(), 64, sine.data(), cosine.data(), 1);
    EXPECT_EQ(sine[0], -5.0f);
    EXPECT_EQ(cosine[0], -5.0f);
    for (int i = 1; i <= 8; i++) {
      const double a = inverse ? angles[i % 8] : angles[i - 1];
      EXPECT_EQ(sine[i], static_cast<float>(inverse ? -std::sin(a) : std::sin(a))) << i;
      EXPECT_EQ(cosine[i], static_cast<float>(std::cos(a))) << i;
    }
    for (int i = 9; i < 20; i++) EXPECT_EQ(sine[i] + cosine[i], -10.0f) << i;
  }
  // Lengths up to 8 use no entry, 16 exactly one.
  for (int32_t n : {2, 4, 8, 16}) {
    std::vector<float> sine(4, -5.0f), cosine(4, -5.0f);
    std::vector<float> v = Random16(n, 2);
    RealFFTEx(v.data(), n, sine.data(), cosine.data(), 1);
    InverseRealFFTEx(v.data(), n, sine.data(), cosine.data(), 1);
    EXPECT_EQ(sine[1] == -5.0f, n < 16) << n;
    EXPECT_EQ(sine[2], -5.0f) << n;
  }
}

// Bits of forward and inverse transforms of a few lengths: the same in the
// plain and Ex forms, at any address, in any process.
std::vector<float> TransformBits(int offset, bool ex) {
  std::vector<float> out;
  for (int32_t n : {2, 16, 128, 1024, 8192, 65536}) {
    Block b(n, offset);
    const std::vector<float> x = Random16(n, 31 * n);
    std::copy(x.begin(), x.end(), b.data);
    std::vector<float> sine(n / 4 + 1), cosine(n / 4 + 1);
    if (ex) {
      RealFFTEx(b.data, n, sine.data(), cosine.data(), 1);
      std::copy(x.begin(), x.end(), b.data);
      RealFFTEx(b.data, n, sine.data(), cosine.data(), 0);
    } else {
      RealFFT(b.data, n);
    }
    out.insert(out.end(), b.data, b.data + n + 2);
    for (int32_t k = 2; k < n; k += 2) b.data[k] *= 1.0f + 0.001f * k / n;  // a filter
    if (ex) {
      InverseRealFFTEx(b.data, n, sine.data(), cosine.data(), 1);
      InverseRealFFTEx(b.data, n, sine.data(), cosine.data(), 0);  // twice: not round trip
    } else {
      InverseRealFFT(b.data, n);
      InverseRealFFT(b.data, n);
    }
    out.insert(out.end(), b.data, b.data + n + 2);
  }
  return out;
}

bool BitEqual(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(RealFFTTest, ExFormsAndOffsetArraysGiveTheSameBits) {
  const std::vector<float> plain = TransformBits(0, false);
  EXPECT_TRUE(BitEqual(plain, TransformBits(0, true)));
  EXPECT_TRUE(BitEqual(plain, TransformBits(1, false)));
  EXPECT_TRUE(BitEqual(plain, TransformBits(1, true)));
  EXPECT_TRUE(BitEqual(plain, TransformBits(2, true)));
}

constexpr const char* kChildOut = "TESS_FFT_CHILD_OUT";

// Run only as the child of the test below.
TEST(RealFFTTest, ChildWritesItsBits) {
  const char* path = std::getenv(kChildOut);
  if (!path) GTEST_SKIP() << "the child of SecondProcessGivesTheSameBits";
  const std::vector<float> bits = TransformBits(1, true);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bits.data()), static_cast<std::streamsize>(bits.size() * sizeof(float)));
}

// Runs one test of this program in a child with extra environment; the
// parent's gtest settings (output files, repeats) stay with the parent.
// Success when the child ended well, else what the child wrote (its failed
// expectations) and how it ended.
::testing::AssertionResult RunChild(const std::string& test, const std::string& extraEnv) {
  std::vector<std::string> env;
  for (char** e = environ; *e; e++)
    if (std::strncmp(*e, "GTEST_", 6) != 0) env.emplace_back(*e);
  env.push_back(extraEnv);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe", filter = "--gtest_filter=RealFFTTest." + test;
  char* argv[] = {self.data(), filter.data(), nullptr};
  std::string out = (std::filesystem::temp_directory_path() / "tess_fft_child_out_XXXXXX").string();
  const int fd = mkostemp(out.data(), O_CLOEXEC);
  if (fd < 0) return ::testing::AssertionFailure() << "no file for the child's output";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fd, STDERR_FILENO);
  pid_t pid;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fd);
  int status = 0;
  const bool waited = spawned == 0 && waitpid(pid, &status, 0) == pid;
  std::ifstream in(out, std::ios::binary);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(out.c_str());
  if (waited && WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failed = ::testing::AssertionFailure() << "the child " << test;
  if (spawned != 0) return failed << " did not start: " << std::strerror(spawned);
  if (!waited) return failed << " could not be waited for";
  if (WIFSIGNALED(status)) failed << " was killed by signal " << WTERMSIG(status);
  if (WIFEXITED(status)) failed << " exited with " << WEXITSTATUS(status);
  return failed << "; it wrote:\n" << said;
}

TEST(RealFFTTest, SecondProcessGivesTheSameBits) {
  std::string path = (std::filesystem::temp_directory_path() / "tess_fft_child_XXXXXX").string();
  const int fd = mkstemp(path.data());
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_TRUE(RunChild("ChildWritesItsBits", std::string(kChildOut) + "=" + path));
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  std::vector<float> child(bytes.size() / sizeof(float));
  std::memcpy(child.data(), bytes.data(), child.size() * sizeof(float));
  EXPECT_TRUE(BitEqual(TransformBits(0, false), child));
}

constexpr const char* kMeasureDir = "TESS_FFT_MEASURE_DIR";

// A new empty folder under the temporary one, this run's alone: two runs of
// these tests at once must not share their wisdom files.
std::filesystem::path NewFolder(const std::string& name) {
  std::string path = (std::filesystem::path(::testing::TempDir()) / (name + "_XXXXXX")).string();
  if (!mkdtemp(path.data())) ADD_FAILURE() << "no folder " << path << ": " << std::strerror(errno);
  return path;
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> FolderFiles(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Forward then inverse of 16-bit integers at one length, one float off the
// plans' alignment: the values come back, and the spectrum is the same at
// every call.
std::vector<float> RoundTrip(int32_t n, int* wrong) {
  Block b(n, 1);
  const std::vector<float> x = Random16(n, 5 + n);
  std::copy(x.begin(), x.end(), b.data);
  RealFFT(b.data, n);
  std::vector<float> spectrum(b.data, b.data + n + 2);
  InverseRealFFT(b.data, n);
  for (int32_t i = 0; i < n; i++) *wrong += std::nearbyint(b.data[i]) != x[i];
  return spectrum;
}

// Run only as the child of the test below: the plans it measures must not
// reach the other tests' process.
TEST(RealFFTTest, MeasuredPlansChild) {
  const char* dir = std::getenv(kMeasureDir);
  if (!dir) GTEST_SKIP() << "the child of MeasuredPlansKeepTheirWisdomInTheFolder";
  namespace fs = std::filesystem;
  const fs::path base(dir);
  const fs::path fresh = base / "cache" / "tessaroven";
  // Each length measured again once from the wisdom and once from none:
  // both ways, and no more of them than it takes.
  SetFFTBackgroundMeasuringsForTests(1, 1);
  const fs::path wisdom = fresh / kFFTWisdomFile;
  // No wisdom yet: threads make plans of new lengths at once, each length
  // measured once and giving every thread the same bits.
  EXPECT_FALSE(UseMeasuredFFTPlans(fresh.string()));
  const int32_t plansBefore = RealFFTPlanCount();
  std::vector<std::vector<float>> spectra(4);
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  std::latch start(4);
  for (int t = 0; t < 4; t++)
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < 3; i++) {
        const int32_t n = 16 << ((i + t) % 3);  // 16 .. 64, each thread its own order
        const std::vector<float> s = RoundTrip(n, &wrong[t]);
        if (n == 64) spectra[t] = s;
      }
    });
  for (std::thread& t : threads) t.join();
  WaitForFFTMeasuring();
  EXPECT_EQ(RealFFTPlanCount() - plansBefore, 6);
  for (int t = 0; t < 4; t++) {
    EXPECT_EQ(wrong[t], 0) << t;
    EXPECT_TRUE(BitEqual(spectra[t], spectra[0])) << t;
  }
  const std::string written = ReadAll(wisdom);
  EXPECT_EQ(written.rfind("(fftw-3", 0), 0u) << written.substr(0, 40);
  EXPECT_NE(written.find(" fftwf_wisdom"), std::string::npos);
  // Beside it the other plans the measuring kept, of the lengths measured;
  // nothing else: the temporary files were renamed over them.
  EXPECT_EQ(FolderFiles(fresh), (std::vector<std::string>{kFFTAlternativesFile, kFFTWisdomFile}));
  const std::string others = ReadAll(fresh / kFFTAlternativesFile);
  EXPECT_EQ(others.rfind(kFFTAlternativesHeader, 0), 0u) << others.substr(0, 40);
  for (const FFTAlternative& other : ReadFFTAlternatives(others)) {
    EXPECT_TRUE(other.n == 16 || other.n == 32 || other.n == 64) << other.n;
    EXPECT_EQ(other.wisdom.rfind(written.substr(0, written.find('\n') + 1), 0), 0u) << other.wisdom;
  }
  // The next run takes it.
  EXPECT_TRUE(UseMeasuredFFTPlans(fresh.string()));

  // A file that is not this FFTW's wisdom is ignored, and the next plan's
  // wisdom replaces it; each case plans a length of its own.
  std::string foreignPrecision = written, otherVersion = written;
  foreignPrecision.replace(foreignPrecision.find(" fftwf_wisdom"), 13, " fftw_wisdom");
  otherVersion.replace(0, 7, "(fftw-2");
  const struct {
    const char* what;
    std::string text;
    int32_t n;
  } files[] = {
      {"garbage", "(fftw-3.3 fftwf_wisdom #x12 (((\n\x01\x02", 2},
      {"double precision", foreignPrecision, 4},
      {"another version", otherVersion, 8},
      {"empty", "", 128},
  };
  for (const auto& f : files) {
    const fs::path folder = base / f.what;
    fs::create_directories(folder);
    std::ofstream(folder / kFFTWisdomFile, std::ios::binary) << f.text;
    EXPECT_FALSE(UseMeasuredFFTPlans(folder.string())) << f.what;
    int bad = 0;
    RoundTrip(f.n, &bad);
    EXPECT_EQ(bad, 0) << f.what;
    const std::string now = ReadAll(folder / kFFTWisdomFile);
    EXPECT_EQ(now.rfind(written.substr(0, written.find(" fftwf_wisdom") + 13), 0), 0u) << f.what;
  }
  // A folder that cannot be made: measured all the same, nothing kept.
  std::ofstream(base / "file") << "x";
  EXPECT_FALSE(UseMeasuredFFTPlans((base / "file" / "tessaroven").string()));
  int bad = 0;
  RoundTrip(256, &bad);
  EXPECT_EQ(bad, 0);
}

TEST(RealFFTTest, MeasuredPlansKeepTheirWisdomInTheFolder) {
  const std::filesystem::path dir = NewFolder("tess_fft_measure");
  EXPECT_TRUE(RunChild("MeasuredPlansChild", std::string(kMeasureDir) + "=" + dir.string()));
  std::filesystem::remove_all(dir);
}

constexpr const char* kCutShortRun = "TESS_FFT_CUT_SHORT_RUN";

// Run only as the child of the test below, twice on one folder: "1:" and
// "2:" before the folder's path.
TEST(RealFFTTest, CutShortChild) {
  const char* run = std::getenv(kCutShortRun);
  if (!run) GTEST_SKIP() << "the child of PlansCutShortAreMeasuredAgainForTheNextRun";
  const bool second = run[0] == '2';
  const std::filesystem::path folder(run + 2);
  // A limit no search meets: every new length's first plan is cut short.
  SetFFTPlanMeasureSecondsForTests(1e-9);
  SetFFTBackgroundMeasuringsForTests(1, 1);
  EXPECT_EQ(UseMeasuredFFTPlans(folder.string()), second);
  int bad = 0;
  RoundTrip(64, &bad);
  EXPECT_EQ(bad, 0);
  // The first run measures both directions again in the background; the
  // second finds them in the wisdom and has nothing left to measure.
  EXPECT_EQ(WaitForFFTMeasuring(), second ? 0 : 2);
  RoundTrip(64, &bad);
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(FolderFiles(folder), (std::vector<std::string>{kFFTAlternativesFile, kFFTWisdomFile}));
}

TEST(RealFFTTest, PlansCutShortAreMeasuredAgainForTheNextRun) {
  const std::filesystem::path dir = NewFolder("tess_fft_cut_short");
  for (const char* run : {"1:", "2:"})
    EXPECT_TRUE(RunChild("CutShortChild", std::string(kCutShortRun) + "=" + run + dir.string())) << run;
  std::filesystem::remove_all(dir);
}

constexpr const char* kAlternativesDir = "TESS_FFT_ALTERNATIVES_DIR";
// The length whose other plans are kept.
constexpr int32_t kKeptLength = 256;

// The entries of the wisdom the planner holds, sorted.
std::vector<std::string> WisdomEntries() {
  char* text = fftwf_export_wisdom_to_string();
  std::istringstream lines(text ? text : "");
  fftwf_free(text);
  std::vector<std::string> entries;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("  (", 0) == 0) entries.push_back(line);
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Run only as the child of the test below: a later run on a folder whose
// wisdom knows a length and whose other plans of it are kept beside.
TEST(RealFFTTest, AlternativesChild) {
  const char* dir = std::getenv(kAlternativesDir);
  if (!dir) GTEST_SKIP() << "the child of ALaterRunChoosesAmongTheOtherPlansKept";
  const std::filesystem::path folder(dir);
  const std::string wisdom = ReadAll(folder / kFFTWisdomFile), others = ReadAll(folder / kFFTAlternativesFile);
  ASSERT_TRUE(UseMeasuredFFTPlans(folder.string()));
  // Room for the timing however busy the machine: which plan is fastest is
  // not asked here, only that those that can be made are timed.
  SetFFTPlanChoiceSecondsForTests(600);
  const std::vector<std::string> held = WisdomEntries();
  const int32_t plansBefore = RealFFTPlanCount();
  int bad = 0;
  const std::vector<float> spectrum = RoundTrip(kKeptLength, &bad);
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(RealFFTPlanCount() - plansBefore, 2);
  // Of the first four others of each direction two could be made: the
  // wisdom's own plan and those two were timed, and one of them is used.
  FFTPlanChoice choice[2];
  for (bool forward : {false, true}) {
    choice[forward] = RealFFTPlanChoice(kKeptLength, forward);
    EXPECT_EQ(choice[forward].timed, 3) << "forward " << forward;
    EXPECT_GE(choice[forward].chosen, 0) << "forward " << forward;
    EXPECT_LT(choice[forward].chosen, 3) << "forward " << forward;
  }
  // The plan chosen serves the rest of the run: the same bits, nothing
  // planned or timed again.
  EXPECT_TRUE(BitEqual(RoundTrip(kKeptLength, &bad), spectrum));
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(RealFFTPlanCount() - plansBefore, 2);
  for (bool forward : {false, true}) {
    EXPECT_EQ(RealFFTPlanChoice(kKeptLength, forward).timed, choice[forward].timed);
    EXPECT_EQ(RealFFTPlanChoice(kKeptLength, forward).chosen, choice[forward].chosen);
  }
  // Nothing measured, and the wisdom the others were made over holds what
  // it held (FFTW may list it in another order once it was put back): the
  // next lengths are planned from it alone.
  EXPECT_EQ(WaitForFFTMeasuring(), 0);
  EXPECT_EQ(WisdomEntries(), held);
  EXPECT_EQ(ReadAll(folder / kFFTWisdomFile), wisdom);
  EXPECT_EQ(ReadAll(folder / kFFTAlternativesFile), others);
}

// The other plans a measuring kept, with one of another FFTW version and one
// naming a solver that does not apply (neither can be made, and neither
// stops the rest), are timed by a later run beside the wisdom's plan, and
// one of them serves the run with bits that are right. The plan measured
// stands for the others too, kept three times over: the timing need not
// tell them apart.
TEST(RealFFTTest, ALaterRunChoosesAmongTheOtherPlansKept) {
  namespace fs = std::filesystem;
  const fs::path dir = NewFolder("tess_fft_alternatives");
  WaitForFFTMeasuring();
  char* text = fftwf_export_wisdom_to_string();
  const std::string before = text;
  fftwf_free(text);
  fftwf_forget_wisdom();
  std::vector<FFTAlternative> others;
  for (bool forward : {true, false}) {
    const std::vector<std::string> found = MeasureInChild(forward, kKeptLength, "", [] {}, FFTMeasurings{0, 1});
    ASSERT_EQ(found.size(), 1u);
    const std::string& plan = found.front();
    ASSERT_TRUE(TakeWisdomFirst(plan));
    std::string foreign = plan;
    foreign.replace(0, 7, "(fftw-2");
    others.push_back({kKeptLength, forward, foreign});
    std::string wrong;
    std::istringstream lines(plan);
    for (std::string line; std::getline(lines, line);) {
      // "  (solver id #x.. ..)": every problem given a solver of 2 points.
      if (line.rfind("  (", 0) == 0)
        line = "  (fftwf_codelet_r2cf_2 2" + line.substr(line.find(' ', line.find(' ', 3) + 1));
      wrong += line + "\n";
    }
    others.push_back({kKeptLength, forward, wrong});
    // The fifth is one more than a run takes of a length.
    for (int i = 0; i < 3; ++i) others.push_back({kKeptLength, forward, plan});
  }
  text = fftwf_export_wisdom_to_string();
  std::ofstream(dir / kFFTWisdomFile, std::ios::binary) << text;
  fftwf_free(text);
  std::ofstream(dir / kFFTAlternativesFile, std::ios::binary) << FFTAlternativesText(others);
  fftwf_forget_wisdom();
  fftwf_import_wisdom_from_string(before.c_str());
  EXPECT_TRUE(RunChild("AlternativesChild", std::string(kAlternativesDir) + "=" + dir.string()));
  fs::remove_all(dir);
}

TEST(RealFFTTest, ALengthIsPlannedOnce) {
  Block b(4096);
  RealFFT(b.data, 4096);
  InverseRealFFT(b.data, 4096);
  const int32_t plans = RealFFTPlanCount();
  for (int i = 0; i < 1000; i++) {
    RealFFT(b.data + (i % 2), 4096);
    InverseRealFFT(b.data + (i % 2), 4096);
  }
  EXPECT_EQ(RealFFTPlanCount(), plans);
}

TEST(RealFFTTest, ALengthOutOfRangeChangesNothing) {
  std::vector<float> v(64), sine(64, 2.0f), cosine(64, 3.0f);
  for (int i = 0; i < 64; i++) v[i] = static_cast<float>(i * 7 - 100);
  const std::vector<float> before = v;
  for (int32_t n : {0, 1, 3, 6, 12, 48, -2, -64, INT_MIN, kMaxRealFFTSize * 2, kMaxRealFFTSize + 2}) {
    RealFFT(v.data(), n);
    InverseRealFFT(v.data(), n);
    RealFFTEx(v.data(), n, sine.data(), cosine.data(), 1);
    InverseRealFFTEx(v.data(), n, sine.data(), cosine.data(), 1);
    EXPECT_EQ(v, before) << n;
    EXPECT_EQ(RealFFTTwiddleCount(n), 0) << n;
  }
  EXPECT_EQ(sine, std::vector<float>(64, 2.0f));
  EXPECT_EQ(cosine, std::vector<float>(64, 3.0f));
}

}  // namespace
