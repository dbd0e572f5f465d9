#pragma once
// The blocks a project keeps of the wave file it came from (pi_WavMeta), so
// that the wave writer can put them back. The project owns the block and
// frees it with itself; the wave metadata code (model/soundfile/wavchunks.h)
// fills and reads it. ui thread.
#include <cstdint>

struct ProjektInfo;

constexpr int kMumaBytes = 124;
constexpr int kSamplerHeaderBytes = 36;

struct WavMetadata {
  uint8_t wm_Sampler[kSamplerHeaderBytes];  // the "smpl" header as written
  uint8_t wm_Muma[kMumaBytes];              // the "muma" chunk's data
};
// The project's block, made (cleared) on first use; null when memory runs out.
WavMetadata* GetWavMetadata(ProjektInfo* projekt);
void FreeWavMetadata(ProjektInfo* projekt);
