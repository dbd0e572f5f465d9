#include "spectral/fft/fft.h"

#include <fftw3.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/profile/profile.h"
#include "spectral/fft/fft_alternatives.h"
#include "spectral/fft/measure_child.h"
#include "spectral/fft/plan_timing.h"
#include "spectral/fft/twiddle.h"

namespace {

constexpr int kMaxOrder = 21;
static_assert(kMaxRealFFTSize == 1 << kMaxOrder);

// Plans by direction and order, made once and kept for the life of the
// process. FFTW's planner (and its wisdom) is not thread-safe: every plan is
// made under PlannerLock(); a plan once published is only executed, which
// FFTW allows from any thread.
struct FFTPlans {
  std::atomic<fftwf_plan> forward[kMaxOrder + 1] = {};
  std::atomic<fftwf_plan> inverse[kMaxOrder + 1] = {};
  std::atomic<int32_t> made{0};
  // Set by UseMeasuredFFTPlans: where the wisdom goes, empty while plans
  // are estimated.
  std::string wisdomFolder;
  bool measure = false;
  double limitSeconds = kFFTPlanMeasureSeconds;
  double choiceSeconds = kFFTPlanChoiceSeconds;
  FFTMeasurings measurings;
  // Wisdom texts of the other plans each length's background measuring kept
  // (order * 2 + forward), from this run's measuring or the file.
  std::vector<std::string> alternatives[2 * (kMaxOrder + 1)];
  // How each length's plan was chosen among them (same index).
  FFTPlanChoice choices[2 * (kMaxOrder + 1)];
};
// Both live until the process ends, never destroyed: the measuring thread
// may still use them while the program exits.
FFTPlans& Plans() {
  static FFTPlans* plans = new FFTPlans;
  return *plans;
}
std::mutex& PlannerLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// The lengths measured on their first use, waiting to be measured again in
// the background, one bit per order and direction (order * 2 + forward), the
// shortest first: its wisdom serves the longer ones' sub-transforms. Each
// with the entries its first measuring added to the wisdom, which the
// measuring again starts without.
struct Remeasure {
  std::mutex lock;
  std::condition_variable changed;
  uint64_t queued = 0;
  std::string firstAdded[2 * (kMaxOrder + 1)];
  bool busy = false;
  // The process whose thread measures: a forked copy of this process has
  // no such thread and starts its own.
  pid_t startedBy = 0;
  int32_t measured = 0;
};
Remeasure& Queue() {
  static Remeasure* queue = new Remeasure;
  return *queue;
}

int OrderOf(int32_t n) {
  if (n < 2 || n > kMaxRealFFTSize || (n & (n - 1)) != 0) return 0;
  return std::countr_zero(static_cast<uint32_t>(n));
}

// FFTW's alignment of an array is its address modulo its SIMD alignment (a
// power of two); learnt once from a block of fftwf_malloc, which gives every
// block that alignment, and kept as a mask.
uintptr_t AlignmentMask() {
  static const uintptr_t mask = [] {
    float* p = fftwf_alloc_real(64);
    int floats = 1;
    while (floats < 64 && fftwf_alignment_of(p + floats) != 0) floats++;
    fftwf_free(p);
    return sizeof(float) * floats - 1;
  }();
  return mask;
}

// An array whose alignment differs from the plans' is transformed here, so
// that the same plan (the same code path, the same bits) serves every
// address. One per thread; grows to the largest n + 2 floats asked for and is
// kept while the thread runs.
struct Scratch {
  float* data = nullptr;
  size_t floats = 0;
  ~Scratch() { fftwf_free(data); }
  float* Get(int32_t n) {
    const size_t need = static_cast<size_t>(n) + 2;
    if (floats < need) {
      fftwf_free(data);
      data = fftwf_alloc_real(need);
      floats = data ? need : 0;
    }
    return data;
  }
};
thread_local Scratch ThreadScratch;

std::string FolderPath(const char* file) { return Plans().wisdomFolder + file; }

// The wisdom of every plan so far, and the other plans kept, each file
// written whole and renamed over the old one, so that a reader never sees
// half a file. Under PlannerLock().
void SaveWisdom() {
  if (Plans().wisdomFolder.empty()) return;
  char* text = fftwf_export_wisdom_to_string();
  if (!text) return;
  WriteFileAtomically(FolderPath(kFFTWisdomFile), text);
  fftwf_free(text);
  std::vector<FFTAlternative> others;
  for (int bit = 0; bit < 2 * (kMaxOrder + 1); ++bit)
    for (const std::string& wisdom : Plans().alternatives[bit])
      others.push_back(FFTAlternative{int32_t{1} << (bit / 2), (bit & 1) != 0, wisdom});
  WriteFileAtomically(FolderPath(kFFTAlternativesFile), FFTAlternativesText(others));
}

// A file of ours in the folder, when it is there, not larger than wisdom
// ever grows (text of some kilobytes a length) and holds no NUL.
bool ReadSmallFile(const std::string& path, std::string& text) {
  constexpr std::streamsize kMaxSize = 1 << 20;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(static_cast<size_t>(kMaxSize) + 1, '\0');
  in.read(text.data(), kMaxSize + 1);
  const std::streamsize got = in.gcount();
  if (got <= 0 || got > kMaxSize) return false;
  text.resize(static_cast<size_t>(got));
  return text.find('\0') == std::string::npos;
}

fftwf_plan PlanLength(bool forward, int32_t n, float* s, unsigned flags) {
  auto* c = reinterpret_cast<fftwf_complex*>(s);
  return forward ? fftwf_plan_dft_r2c_1d(n, s, c, flags) : fftwf_plan_dft_c2r_1d(n, c, s, flags);
}

void MeasureQueued();

void QueueRemeasure(bool forward, int order, std::string firstAdded) {
  Remeasure& q = Queue();
  std::lock_guard lock(q.lock);
  q.queued |= uint64_t{1} << (order * 2 + forward);
  q.firstAdded[order * 2 + forward] = std::move(firstAdded);
  if (q.startedBy != getpid()) {
    q.startedBy = getpid();
    q.busy = false;
    std::thread(MeasureQueued).detach();
  }
  q.changed.notify_all();
}

// The measuring thread: each queued length measured again in a child
// process, without the limit and several times over, from the wisdom held
// then without what its first measuring added; what the fastest plan found
// adds to it is taken into this process and the file, in place of the first
// measuring's, and the next few plans are kept beside it. The plans made
// before stay as they are (a length gives the same bits for the whole
// process); lengths first used from now on, and later runs, get the better
// plan from the wisdom.
void MeasureQueued() {
  Remeasure& q = Queue();
  std::unique_lock lock(q.lock);
  for (;;) {
    q.changed.wait(lock, [&] { return q.queued != 0; });
    const int bit = std::countr_zero(q.queued);
    q.queued &= q.queued - 1;
    q.busy = true;
    const std::string firstAdded = std::move(q.firstAdded[bit]);
    q.firstAdded[bit].clear();
    lock.unlock();
    const bool forward = bit & 1;
    const int32_t n = int32_t{1} << (bit / 2);
    bool done = false;
    std::unique_lock planner(PlannerLock());
    // From all that is held now but what the length's first measuring
    // added: the parts it shares with lengths measured again before it stay
    // as those measurings left them, so that what comes back replaces none of
    // theirs (a plan is rebuilt from the wisdom part by part, and a part
    // solved anew under another length would change that length's plan from
    // the one that was timed).
    char* held = fftwf_export_wisdom_to_string();
    const std::string from = held ? AddedWisdom(held, firstAdded) : std::string();
    fftwf_free(held);
    const std::vector<std::string> found =
        MeasureInChild(forward, n, from, [&] { planner.unlock(); }, Plans().measurings);
    planner.lock();
    if (!found.empty() && TakeWisdomFirst(found.front())) {
      Plans().alternatives[bit].assign(found.begin() + 1, found.end());
      SaveWisdom();
      done = true;
    }
    planner.unlock();
    lock.lock();
    q.busy = false;
    q.measured += done;
    q.changed.notify_all();
  }
}

// The plan the wisdom gives, p, or one of the others its length's measuring
// kept when that one is clearly faster in this process (ChosenPlan), the
// rest destroyed. Each other is made from its own entries over the wisdom
// held (where the two solved a part differently, its own stand; the wisdom
// held stays as it was), then all are timed in turns on s for a few tens of
// milliseconds at most: a length whose turns would take longer keeps p.
// Under PlannerLock().
fftwf_plan FastestHere(fftwf_plan p, bool forward, int order, float* s) {
  constexpr int kRounds = 9, kFewestRounds = 3;
  constexpr double kTurnSeconds = 0.0005;
  const std::vector<std::string>& others = Plans().alternatives[order * 2 + forward];
  if (others.empty()) return p;
  const int32_t n = 1 << order;
  const std::vector<float> zeros(static_cast<size_t>(n) + 2, 0.0f);
  const double turn = std::max(kTurnSeconds, 2 * PlanPass(p, s, zeros.data(), n, 0));
  const int rounds = static_cast<int>(
      std::min(double{kRounds}, Plans().choiceSeconds / (turn * static_cast<double>(others.size() + 1))));
  if (rounds < kFewestRounds) return p;
  char* held = fftwf_export_wisdom_to_string();
  if (!held) return p;
  std::vector<fftwf_plan> plans{p};
  for (const std::string& other : others) {
    fftwf_forget_wisdom();
    if (fftwf_import_wisdom_from_string(other.c_str()) != 1) continue;
    fftwf_import_wisdom_from_string(held);
    if (fftwf_plan q = PlanLength(forward, n, s, FFTW_MEASURE | FFTW_WISDOM_ONLY)) plans.push_back(q);
  }
  fftwf_forget_wisdom();
  fftwf_import_wisdom_from_string(held);
  fftwf_free(held);
  const std::vector<double> medians = MedianPasses(static_cast<int>(plans.size()), rounds, [&](int i) {
    return PlanPass(plans[i], s, zeros.data(), n, turn);
  });
  const size_t fastest = static_cast<size_t>(ChosenPlan(medians));
  for (size_t i = 0; i < plans.size(); ++i)
    if (i != fastest) fftwf_destroy_plan(plans[i]);
  Plans().choices[order * 2 + forward] = {static_cast<int32_t>(plans.size()), static_cast<int32_t>(fastest)};
  return plans[fastest];
}

// Makes the plan of one direction and order under PlannerLock(). Measured
// when asked for: from the wisdom when it has the length (or one of the
// others kept, clearly faster here), else under the limit (on an array of its own,
// which measuring overwrites), the length then
// queued for measuring again in the background: one measuring, cut short or
// disturbed by the rest of the machine, may keep a plan far slower than FFTW
// finds at its best. Estimated otherwise or when measuring gives none.
fftwf_plan MakePlan(bool forward, int order) {
  const int32_t n = 1 << order;
  float* s = fftwf_alloc_real(static_cast<size_t>(n) + 2);
  if (!s) return nullptr;
  fftwf_plan p = nullptr;
  if (Plans().measure) {
    fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
    p = PlanLength(forward, n, s, FFTW_MEASURE | FFTW_WISDOM_ONLY);
    if (p) {
      p = FastestHere(p, forward, order, s);
    } else {
      char* before = fftwf_export_wisdom_to_string();
      fftwf_set_timelimit(Plans().limitSeconds);
      p = PlanLength(forward, n, s, FFTW_MEASURE);
      if (p) {
        SaveWisdom();
        char* after = fftwf_export_wisdom_to_string();
        if (before && after) QueueRemeasure(forward, order, AddedWisdom(after, before));
        fftwf_free(after);
      }
      fftwf_free(before);
    }
  }
  if (!p) p = PlanLength(forward, n, s, FFTW_ESTIMATE);
  fftwf_free(s);
  return p;
}

fftwf_plan PlanOf(bool forward, int order) {
  FFTPlans& plans = Plans();
  std::atomic<fftwf_plan>& slot = forward ? plans.forward[order] : plans.inverse[order];
  if (fftwf_plan p = slot.load(std::memory_order_acquire)) return p;
  std::lock_guard lock(PlannerLock());
  fftwf_plan p = slot.load(std::memory_order_relaxed);
  if (!p) {
    p = MakePlan(forward, order);
    if (!p) return nullptr;
    slot.store(p, std::memory_order_release);
    plans.made.fetch_add(1, std::memory_order_relaxed);
  }
  return p;
}

// The program ships built at -O2, where GCC vectorises a loop only when it
// needs no remainder loop and no run-time overlap check: fixed blocks of 8
// and __restrict give it both, and the 1/n pass then costs a fraction of a
// scalar one beside the transform itself.
void ScaleInPlace(float* data, int32_t n, float scale) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8)
    for (int32_t j = 0; j < 8; j++) data[i + j] *= scale;
  for (; i < n; i++) data[i] *= scale;
}

void ScaleInto(float* __restrict out, const float* __restrict in, int32_t n, float scale) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8)
    for (int32_t j = 0; j < 8; j++) out[i + j] = in[i + j] * scale;
  for (; i < n; i++) out[i] = in[i] * scale;
}

bool NeedsScratch(const float* data) { return (reinterpret_cast<uintptr_t>(data) & AlignmentMask()) != 0; }

// Without memory for a plan or the scratch the data stays as it is.
void Forward(float* data, int order) {
  const int32_t n = 1 << order;
  fftwf_plan plan = PlanOf(true, order);
  if (!plan) return;
  float* buf = data;
  if (NeedsScratch(data)) {
    buf = ThreadScratch.Get(n);
    if (!buf) return;
    std::memcpy(buf, data, sizeof(float) * n);
  }
  fftwf_execute_dft_r2c(plan, buf, reinterpret_cast<fftwf_complex*>(buf));
  buf[1] = 0.0f;
  buf[n + 1] = 0.0f;
  if (buf != data) std::memcpy(data, buf, sizeof(float) * (n + 2));
}

void Inverse(float* data, int order) {
  const int32_t n = 1 << order;
  fftwf_plan plan = PlanOf(false, order);
  if (!plan) return;
  const float keepN = data[n], keepN1 = data[n + 1];
  float* buf = data;
  if (NeedsScratch(data)) {
    buf = ThreadScratch.Get(n);
    if (!buf) return;
    std::memcpy(buf, data, sizeof(float) * (n + 2));
  }
  // The imaginary parts of DC and Nyquist are not part of a real signal's
  // spectrum; the transform must not see whatever the caller left there.
  buf[1] = 0.0f;
  buf[n + 1] = 0.0f;
  fftwf_execute_dft_c2r(plan, reinterpret_cast<fftwf_complex*>(buf), buf);
  const float scale = 1.0f / static_cast<float>(n);
  if (buf == data) {
    ScaleInPlace(data, n, scale);
  } else {
    ScaleInto(data, buf, n, scale);
  }
  data[n] = keepN;
  data[n + 1] = keepN1;
}

}  // namespace

void RealFFT(float* data, int32_t n) {
  if (const int order = OrderOf(n)) Forward(data, order);
}

void InverseRealFFT(float* data, int32_t n) {
  if (const int order = OrderOf(n)) Inverse(data, order);
}

void RealFFTEx(float* data, int32_t n, float* sine, float* cosine, int32_t fill) {
  const int order = OrderOf(n);
  if (!order) return;
  if (fill == 1) FillTwiddleTables(n, sine, cosine, /*inverse=*/false);
  Forward(data, order);
}

void InverseRealFFTEx(float* data, int32_t n, float* sine, float* cosine, int32_t fill) {
  const int order = OrderOf(n);
  if (!order) return;
  if (fill == 1) FillTwiddleTables(n, sine, cosine, /*inverse=*/true);
  Inverse(data, order);
}

int32_t RealFFTTwiddleCount(int32_t n) { return OrderOf(n) ? TwiddleCount(n) : 0; }

int32_t RealFFTPlanCount() { return Plans().made.load(std::memory_order_relaxed); }

int32_t WaitForFFTMeasuring() {
  Remeasure& q = Queue();
  std::unique_lock lock(q.lock);
  q.changed.wait(lock, [&] { return q.queued == 0 && !q.busy; });
  return q.measured;
}

void SetFFTPlanMeasureSecondsForTests(double seconds) {
  std::lock_guard lock(PlannerLock());
  Plans().limitSeconds = seconds;
}

void SetFFTBackgroundMeasuringsForTests(int fromWisdom, int fromNone) {
  std::lock_guard lock(PlannerLock());
  Plans().measurings = FFTMeasurings{fromWisdom, fromNone};
}

void SetFFTPlanChoiceSecondsForTests(double seconds) {
  std::lock_guard lock(PlannerLock());
  Plans().choiceSeconds = seconds;
}

FFTPlanChoice RealFFTPlanChoice(int32_t n, bool forward) {
  const int order = OrderOf(n);
  if (!order) return {};
  std::lock_guard lock(PlannerLock());
  return Plans().choices[order * 2 + forward];
}

bool UseMeasuredFFTPlans(const std::string& folder) {
  std::lock_guard lock(PlannerLock());
  Plans().wisdomFolder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  Plans().measure = true;
  std::string text;
  for (std::vector<std::string>& others : Plans().alternatives) others.clear();
  if (ReadSmallFile(FolderPath(kFFTAlternativesFile), text))
    for (FFTAlternative& other : ReadFFTAlternatives(text)) {
      std::vector<std::string>& of = Plans().alternatives[OrderOf(other.n) * 2 + other.forward];
      if (of.size() + 1 < kFFTPlansKept) of.push_back(std::move(other.wisdom));
    }
  if (!ReadSmallFile(FolderPath(kFFTWisdomFile), text)) return false;
  // FFTW checks its own version and precision, and keeps the wisdom it had
  // when the text does not parse.
  return fftwf_import_wisdom_from_string(text.c_str()) == 1;
}
