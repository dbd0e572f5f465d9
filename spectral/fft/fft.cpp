#include "spectral/fft/fft.h"

#include <fftw3.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "spectral/fft/twiddle.h"

namespace {

constexpr int kMaxOrder = 21;
static_assert(kMaxRealFFTSize == 1 << kMaxOrder);

// Plans by direction and order, made once and kept for the life of the
// process. FFTW's planner (and its wisdom) is not thread-safe: every plan is
// made under PlannerLock; a plan once published is only executed, which
// FFTW allows from any thread.
struct FFTPlans {
  std::atomic<fftwf_plan> forward[kMaxOrder + 1] = {};
  std::atomic<fftwf_plan> inverse[kMaxOrder + 1] = {};
  std::atomic<int32_t> made{0};
  // Set by UseMeasuredFFTPlans: where the wisdom goes, empty while plans
  // are estimated.
  std::string wisdomFolder;
  bool measure = false;
};
FFTPlans Plans;
std::mutex PlannerLock;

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

std::string WisdomPath() { return Plans.wisdomFolder + kFFTWisdomFile; }

// The wisdom of every plan so far, written whole beside the file and renamed
// over it, so that a reader never sees half a file. Under PlannerLock.
void SaveWisdom() {
  if (Plans.wisdomFolder.empty()) return;
  std::error_code ec;
  if (!std::filesystem::is_directory(Plans.wisdomFolder, ec)) std::filesystem::create_directories(Plans.wisdomFolder, ec);
  char* text = fftwf_export_wisdom_to_string();
  if (!text) return;
  std::string temp = WisdomPath() + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd >= 0) {
    const size_t size = std::strlen(text);
    size_t done = 0;
    while (done < size) {
      const ssize_t w = write(fd, text + done, size - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      done += static_cast<size_t>(w);
    }
    const bool ok = done == size && fsync(fd) == 0;
    close(fd);
    if (!ok || std::rename(temp.c_str(), WisdomPath().c_str()) != 0) unlink(temp.c_str());
  }
  fftwf_free(text);
}

// Makes the plan of one direction and order under PlannerLock, measured when
// asked for (on an array of its own, which measuring overwrites), estimated
// otherwise or when measuring gives none.
fftwf_plan MakePlan(bool forward, int order) {
  const int32_t n = 1 << order;
  auto plan = [&](float* s, unsigned flags) {
    auto* c = reinterpret_cast<fftwf_complex*>(s);
    return forward ? fftwf_plan_dft_r2c_1d(n, s, c, flags) : fftwf_plan_dft_c2r_1d(n, c, s, flags);
  };
  float* s = fftwf_alloc_real(static_cast<size_t>(n) + 2);
  if (!s) return nullptr;
  fftwf_plan p = nullptr;
  if (Plans.measure) {
    fftwf_set_timelimit(kFFTPlanMeasureSeconds);
    p = plan(s, FFTW_MEASURE);
    if (p) SaveWisdom();
  }
  if (!p) p = plan(s, FFTW_ESTIMATE);
  fftwf_free(s);
  return p;
}

fftwf_plan PlanOf(bool forward, int order) {
  std::atomic<fftwf_plan>& slot = forward ? Plans.forward[order] : Plans.inverse[order];
  if (fftwf_plan p = slot.load(std::memory_order_acquire)) return p;
  std::lock_guard lock(PlannerLock);
  fftwf_plan p = slot.load(std::memory_order_relaxed);
  if (!p) {
    p = MakePlan(forward, order);
    if (!p) return nullptr;
    slot.store(p, std::memory_order_release);
    Plans.made.fetch_add(1, std::memory_order_relaxed);
  }
  return p;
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
    for (int32_t i = 0; i < n; i++) data[i] *= scale;
  } else {
    for (int32_t i = 0; i < n; i++) data[i] = buf[i] * scale;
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

int32_t RealFFTPlanCount() { return Plans.made.load(std::memory_order_relaxed); }

bool UseMeasuredFFTPlans(const std::string& folder) {
  std::lock_guard lock(PlannerLock);
  Plans.wisdomFolder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  Plans.measure = true;
  // Wisdom is text of a few kilobytes; anything far larger is not ours.
  constexpr std::streamsize kMaxWisdom = 1 << 20;
  std::ifstream in(WisdomPath(), std::ios::binary);
  if (!in) return false;
  std::string text(static_cast<size_t>(kMaxWisdom) + 1, '\0');
  in.read(text.data(), kMaxWisdom + 1);
  const std::streamsize got = in.gcount();
  if (got <= 0 || got > kMaxWisdom) return false;
  text.resize(static_cast<size_t>(got));
  if (text.find('\0') != std::string::npos) return false;
  // FFTW checks its own version and precision, and keeps the wisdom it had
  // when the text does not parse.
  return fftwf_import_wisdom_from_string(text.c_str()) == 1;
}
