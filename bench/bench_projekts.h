#pragma once
// What the effects' benchmarks start from: a 16-bit RAM project of one track
// at 44.1 kHz, filled run by run through a sample pointer, with a value per
// sample index or with repeatable noise of about a third of full scale; or a
// wave file opened in place as an HD project, cold.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/project/projekt.h"
#include "model/projfile/openprojekt.h"
#include "model/soundfile/openfile.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"

namespace bench {

inline ProjektInfo* MakeRamProjekt(const std::string& name, const std::string& folder, int32_t frames,
                                   bool stereo) {
  NewProjekt r{};
  r.np_Length = frames;
  r.np_Bits = 16;
  r.np_Mode = MEM_RAM | (stereo ? MEM_STEREO : 0);
  r.np_Tracks = 1;
  r.np_Name = name;
  r.np_Directory = folder;
  r.np_Kind = PROJEKT_PHYSICAL;
  r.np_Show = 0;
  r.np_Rate = 44100;
  return MakeProjekt(&r);
}

// Value value(i) for every sample i of the track (interleaved for stereo).
template <typename Value>
void FillTrack(SampleInfo* t, Value value) {
  VPointer* vp = CreateVPointer(t, 0, VP_WRITE, 2, "BENCH", __LINE__, 0);
  for (int64_t done = 0; done < t->si_Length;) {
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(PointerRun(vp), t->si_Length - done));
    int16_t* out = PointerData<int16_t>(vp);
    for (int32_t i = 0; i < n; ++i) out[i] = value(done + i);
    PointerAdvance(vp, n);
    done += n;
  }
  FreeVPointer(vp, "BENCH", __LINE__);
}

// Noise in -10000..10000 from one seed, so every run reads the same data;
// flags are the sample pointer's.
inline void FillNoise(SampleInfo* s, uint32_t flags) {
  std::vector<int16_t> v(1 << 20);
  uint32_t seed = 1;
  VPointer* vp = CreateSamplePointer(s, 0, flags, "BENCH", __LINE__, 0);
  for (int64_t done = 0; done < s->si_Length;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(v.size()), s->si_Length - done));
    for (int32_t i = 0; i < n; ++i) {
      seed = seed * 1664525u + 1013904223u;
      v[static_cast<size_t>(i)] = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) % 20001 - 10000);
    }
    WriteSamples(vp, v.data(), n);
    done += n;
  }
  FreeSamplePointer(vp, "BENCH", __LINE__);
}

// A RAM project of `frames` of that noise on a fresh sample base; flags are
// the sample pointer's that fills it. Null when it could not be made.
inline ProjektInfo* NoiseProjekt(const std::string& name, int32_t frames, bool stereo, uint32_t flags) {
  InitSampleBase();
  ProjektInfo* p = MakeRamProjekt(name, "/tmp/", frames, stereo);
  if (p) FillNoise(GetTrack(p, 0), flags);
  return p;
}

// A fresh sample base whose page cache holds `pages` pages, as a cache size
// of that many blocks in the settings makes it.
inline void StartSampleBase(int32_t pages) {
  InitSampleBase();
  TheSampleBase->sb_PageLimit = pages;
  TheSettings.MaxBlockNumber = pages;
}

// A fresh copy of the wave file `in` at `work`, opened in place as an HD
// project with every page written back, then every file of work's folder
// dropped from the system's cache: the start of a cold pass. Null when the
// copy does not open.
inline ProjektInfo* OpenColdCopy(const std::string& in, const std::string& work) {
  std::filesystem::copy_file(in, work, std::filesystem::copy_options::overwrite_existing);
  ProjektInfo* p = OpenPhysProjektFile(work, 0, OPEN_SAMPLEFILE, 1);
  if (!p) return nullptr;
  WriteAllPagesForPI(p);
  EvictFolder(std::filesystem::path(work).parent_path().string());
  return p;
}

}  // namespace bench
