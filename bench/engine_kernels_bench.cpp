// Items are output samples (two per stereo frame), so the rate reads as
// samples per second on one core.
#include <benchmark/benchmark.h>
#include <samplerate.h>

#include <cmath>
#include <vector>

#include "engine/kernels.h"
#include "engine/playunit.h"

namespace {

// Times the mixing, gain-ramp and varispeed kernels on 16-bit pseudo-random noise, and
// libsamplerate's linear converter at the same three speeds as the varispeed kernel. Each
// benchmark builds its buffers before the timed loop, and ClobberMemory keeps the compiler from
// dropping writes to them. Buffers are not refilled between iterations, so the Add runs mix onto
// what earlier iterations left in the destination.
constexpr int kFrames = 8192;  // one buffer of a large "StudioBuffer"

// A linear congruential generator whose 32-bit state wraps; the same seed and length give the same
// samples in every run.
std::vector<int16_t> Noise(size_t n, uint32_t seed) {
  std::vector<int16_t> v(n);
  for (auto& s : v) {
    seed = seed * 1664525u + 1013904223u;
    // Takes bits 16 to 30, since the low bits of such a generator repeat with short periods, and
    // centres them to -16384..16383, half of full scale. Seed 1 steps to 1015568748, whose upper
    // half is 15496, so the first sample is -888.
    s = static_cast<int16_t>((seed >> 16) & 0x7FFF) - 16384;
  }
  return v;
}

void BM_MixStereoPan(benchmark::State& state) {
  const int32_t pan = static_cast<int32_t>(state.range(0));
  auto src = Noise(2 * kFrames, 1), dst = Noise(2 * kFrames, 2);
  ClipCount clips;
  for (auto _ : state) {
    MixStereoPan(src.data(), dst.data(), 2 * kFrames, pan, 1, MixMode::Add, clips);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kFrames);
}
BENCHMARK(BM_MixStereoPan)->Arg(0)->Arg(12000)->Arg(-12000);

void BM_MixMonoPan(benchmark::State& state) {
  const int32_t pan = static_cast<int32_t>(state.range(0));
  auto src = Noise(kFrames, 1), dst = Noise(2 * kFrames, 2);
  ClipCount clips;
  for (auto _ : state) {
    // The length is that of dst, 16384 samples; the mono source holds only half as many.
    MixMonoPan(src.data(), dst.data(), 2 * kFrames, pan, 1, MixMode::Add, clips);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kFrames);
}
BENCHMARK(BM_MixMonoPan)->Arg(0)->Arg(12000);

void BM_MixStereoPanOverwrite(benchmark::State& state) {
  auto src = Noise(2 * kFrames, 1), dst = Noise(2 * kFrames, 2);
  ClipCount clips;
  for (auto _ : state) {
    // Same pan as the 12000 row of BM_MixStereoPan, so the two rows differ only in the mode and
    // the argument before it.
    MixStereoPan(src.data(), dst.data(), 2 * kFrames, 12000, 0, MixMode::Overwrite, clips);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kFrames);
}
BENCHMARK(BM_MixStereoPanOverwrite);

void BM_MixStereoRampLeft(benchmark::State& state) {
  auto src = Noise(2 * kFrames, 1), dst = Noise(2 * kFrames, 2);
  ClipCount clips;
  for (auto _ : state) {
    // The length is kFrames here, not 2 * kFrames as in the pan mixers, though both buffers hold
    // 16384 samples.
    MixStereoRampLeft(src.data(), dst.data(), kFrames, 0, 32767, 1, MixMode::Add, clips);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kFrames);
}
BENCHMARK(BM_MixStereoRampLeft);

void BM_ApplyGainRamp(benchmark::State& state) {
  auto buf = Noise(2 * kFrames, 3);
  for (auto _ : state) {
    ApplyGainRamp(buf.data(), 2 * kFrames, 16384, 8000, 65536);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kFrames);
}
BENCHMARK(BM_ApplyGainRamp);

// Varispeed: one buffer of kFrames stereo output frames per iteration, read
// from the same 16-bit source at the speed given in thousandths.
void BM_VarispeedPlay16(benchmark::State& state) {
  const double speed = state.range(0) / 1000.0;
  // Enough source for speeds up to 3, with 16 frames to spare; the fastest run, at 1.5, advances
  // about 12288 of the 24592 frames.
  auto src = Noise(2 * (kFrames * 3 + 16), 4);
  std::vector<int16_t> out(2 * kFrames);
  PlayUnit unit{};
  for (auto _ : state) {
    // The unit outlives the iteration, so the phase is cleared to start every call at the same
    // point.
    unit.pu_Vari16.vs_Phase = 0;
    benchmark::DoNotOptimize(VarispeedPlay16(&unit, out.data(), src.data(), 2 * kFrames, speed, 2));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kFrames);
}
BENCHMARK(BM_VarispeedPlay16)->Arg(500)->Arg(750)->Arg(1500);

// libsamplerate's linear converter on the same 16-bit input and output: the
// 16-bit to float conversion, the resampling and the conversion back.
void BM_SrcLinear16(benchmark::State& state) {
  const double speed = state.range(0) / 1000.0;
  auto src = Noise(2 * (kFrames * 3 + 16), 4);
  // Input for one output buffer plus two spare frames for interpolating at the end: speed 0.75
  // gives 6144 + 2 = 6146.
  const long inFrames = static_cast<long>(std::ceil(kFrames * speed)) + 2;
  std::vector<float> in(2 * inFrames), outF(2 * kFrames);
  std::vector<int16_t> out(2 * kFrames);
  int error = 0;
  SRC_STATE* s = src_new(SRC_LINEAR, 2, &error);
  for (auto _ : state) {
    src_short_to_float_array(src.data(), in.data(), static_cast<int>(2 * inFrames));
    SRC_DATA d{};
    d.data_in = in.data();
    d.data_out = outF.data();
    d.input_frames = inFrames;
    d.output_frames = kFrames;
    // libsamplerate's ratio is output over input, the inverse of speed: 1.5 becomes about 0.667.
    d.src_ratio = 1.0 / speed;
    src_process(s, &d);
    // Converts back only the frames the converter reports as generated, two samples each.
    src_float_to_short_array(outF.data(), out.data(), static_cast<int>(2 * d.output_frames_gen));
    benchmark::ClobberMemory();
  }
  src_delete(s);
  state.SetItemsProcessed(state.iterations() * 2 * kFrames);
}
BENCHMARK(BM_SrcLinear16)->Arg(500)->Arg(750)->Arg(1500);

// The converter alone, on float input already converted (its best case).
void BM_SrcLinearFloatOnly(benchmark::State& state) {
  const double speed = state.range(0) / 1000.0;
  auto src = Noise(2 * (kFrames * 3 + 16), 4);
  const long inFrames = static_cast<long>(std::ceil(kFrames * speed)) + 2;
  std::vector<float> in(2 * inFrames), outF(2 * kFrames);
  // Converted once, outside the timing, so the gap to BM_SrcLinear16 is the cost of the two
  // conversions.
  src_short_to_float_array(src.data(), in.data(), static_cast<int>(2 * inFrames));
  int error = 0;
  SRC_STATE* s = src_new(SRC_LINEAR, 2, &error);
  for (auto _ : state) {
    SRC_DATA d{};
    d.data_in = in.data();
    d.data_out = outF.data();
    d.input_frames = inFrames;
    d.output_frames = kFrames;
    d.src_ratio = 1.0 / speed;
    src_process(s, &d);
    benchmark::ClobberMemory();
  }
  src_delete(s);
  state.SetItemsProcessed(state.iterations() * 2 * kFrames);
}
BENCHMARK(BM_SrcLinearFloatOnly)->Arg(500)->Arg(750)->Arg(1500);

}  // namespace
