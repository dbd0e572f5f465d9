#pragma once
// The large VIP the project file benchmarks load and save: kBigVipTracks
// tracks of `objects` objects spread over kBigVipSources HD source projects
// (stereo, 16-bit, a million frames each), with automation on every track,
// made in `dir` (with its separator) and the sources saved there. The VIP
// itself is not saved: BIG.VIP in dir is its name.
#include <cstdio>
#include <string>

#include "model/base/pools.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/projfile/projfile.h"
#include "model/services/mixer.h"
#include "model/store/sample.h"

namespace bench {

constexpr int kBigVipTracks = 64;
constexpr int kBigVipSources = 8;

inline ProjektInfo* MakeBigVip(const std::string& dir, int objects) {
  ProjektInfo* sources[kBigVipSources];
  for (int s = 0; s < kBigVipSources; s++) {
    NewProjekt r{};
    r.np_Length = 1'000'000;
    r.np_Bits = 16;
    r.np_Mode = MEM_HD;
    r.np_Tracks = 2;
    r.np_Name = "SRC" + std::to_string(s) + ".HDP";
    r.np_Directory = dir;
    r.np_Kind = PROJEKT_PHYSICAL;
    r.np_Rate = 44100;
    sources[s] = MakeProjekt(&r);
    SaveProjekt(sources[s]);
  }
  NewProjekt r{};
  r.np_Length = 100'000'000;
  r.np_Bits = 16;
  r.np_Mode = MEM_RAM;
  r.np_Tracks = kBigVipTracks;
  r.np_Name = "BIG.VIP";
  r.np_Directory = dir;
  r.np_Kind = PROJEKT_VIRTUAL;
  r.np_Rate = 44100;
  r.np_FirstRecordTrack = kBigVipTracks;
  r.np_VIPType = 9;
  ProjektInfo* vip = MakeProjekt(&r);
  for (int i = 0; i < objects; i++) {
    SampleInfo* track = GetTrack(vip, i % kBigVipTracks);
    ProjektInfo* source = sources[i % kBigVipSources];
    PlayListEntry* o = CreatePlayListEntry("BENCH", __LINE__);
    o->ple_Projekt = source;
    o->ple_Sample = LockSample(GetTrack(source, i % 2));
    o->ple_StartSample = (i * 37) % 900'000;
    o->ple_EndSample = o->ple_StartSample + 50'000;
    o->ple_Position = (i / kBigVipTracks) * 60'000 % 90'000'000;
    o->ple_EndPosition = o->ple_Position + 50'000;
    std::snprintf(o->ple_Name, sizeof o->ple_Name, "Object %d", i);
    InsertObjectSorted(o, track);
  }
  for (int t = 0; t < kBigVipTracks; t++)
    for (int k = 0; k < 20; k++) InsertAutomationPoint(GetTrack(vip, t), k * 44100, k * 100, 0, k % 2, 1);
  return vip;
}

}  // namespace bench
