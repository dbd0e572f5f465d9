#pragma once
// What the VIP benchmarks that race sox's mixer start from: a VIP of `tracks`
// tracks, each one object over the whole of its own HD wave file (16-bit
// mono), filled with repeatable noise of about a tenth of full scale, mixed
// as the plain sum (no headroom), as `sox -D -m -v 1 ...` mixes the files.
#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "model/project/corestate.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/viptypes.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"

namespace bench {

// The wave files' paths are appended to `files`, in track order.
inline ProjektInfo* MakeNoiseHdVip(int tracks, int32_t length, int32_t rate, const std::string& prefix,
                                   std::vector<std::string>* files) {
  ProjektInfo* vip = CreateNewVIP(9, tracks);
  vip->pi_Size = length;
  vip->pi_Rate = rate;
  vip->pi_MixHeadroom = 0;  // the plain sum, as sox mixes
  std::vector<int16_t> v(static_cast<size_t>(length));
  for (int k = 0; k < tracks; ++k) {
    NewProjekt r{};
    r.np_Length = length;
    r.np_Bits = 16;
    r.np_Mode = MEM_HD | MEM_WAVE;
    r.np_Tracks = 1;
    r.np_Name = prefix + std::to_string(k) + ".HDP";
    r.np_Directory = Dir() + "/";
    r.np_Kind = PROJEKT_PHYSICAL;
    r.np_Rate = rate;
    ProjektInfo* src = MakeProjekt(&r);
    SampleInfo* s = GetTrack(src, 0);
    uint32_t seed = static_cast<uint32_t>(k + 1);
    for (auto& x : v) {
      seed = seed * 1664525u + 1013904223u;
      x = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) % 7001 - 3500);
    }
    VPointer* vp = CreateSamplePointer(s, 0, VP_WRITE, "BENCH", __LINE__, 0);
    WriteSamples(vp, v.data(), length);
    FreeSamplePointer(vp, "BENCH", __LINE__);
    WriteAllPagesForPI(src);
    files->push_back(s->si_Extension->se_Path);
    SampleInfo* t = GetTrack(vip, k);
    t->si_TrackFlags &= ~TRK_RECORD;
    PlayListEntry* o = CreatePlayListEntry("BENCH", __LINE__);
    o->ple_Projekt = src;
    o->ple_Sample = LockSample(s);
    o->ple_StartSample = 0;
    o->ple_EndSample = length;
    o->ple_Position = 0;
    o->ple_EndPosition = length;
    InsertObjectSorted(o, t);
  }
  return vip;
}

}  // namespace bench
