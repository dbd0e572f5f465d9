// Every edit ends with the fix-up of all positions of the project; on a long
// project with many markers it must stay well below a frame (goal: 10 ms for
// 100,000 cursors and 100,000 ranges after one edit).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "model/project/fixup.h"
#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/project/corestate.h"
#include "model/state/state.h"

static void BM_FixupAfterOneEdit(benchmark::State& state) {
  ResetModelState();
  InitSampleBase();
  NewProjekt r{};
  r.np_Length = 16;
  r.np_Bits = 16;
  r.np_Mode = MEM_RAM;
  r.np_Tracks = 2;
  r.np_Name = "bench";
  r.np_Directory = std::filesystem::temp_directory_path().string() + "/";
  r.np_Kind = PROJEKT_PHYSICAL;
  r.np_Rate = 44100;
  ProjektInfo* p = MakeProjekt(&r);
  const int64_t entries = state.range(0);
  const int32_t size = 100000000;
  p->pi_Size = size;
  // In ascending order, so each insertion finds its place at the back.
  for (int64_t i = 0; i < entries; i++) {
    int32_t pos = static_cast<int32_t>(i * (size / entries));
    EntryDescriptor c{pos, pos, 0, 0, "c"};
    NewCursorEntry(p, &c);
    EntryDescriptor g{pos, pos + 500, 0, 0, "r"};
    NewRangeEntry(p, &g);
  }
  const int32_t mid = size / 2 + 7;
  bool insert = true;
  // An insertion and the removal of the same span leave the lists as they were.
  for (auto _ : state) {
    if (insert) {
      p->pi_Size = size + 10;
      AdjustPositionsAfterEdit(p, size, mid, mid + 10, EDITKIND_INSERT, 0, 1);
    } else {
      p->pi_Size = size;
      AdjustPositionsAfterEdit(p, size + 10, mid, mid + 10, EDITKIND_REMOVE, 0, 1);
    }
    insert = !insert;
  }
  state.counters["entries"] = static_cast<double>(p->pi_Cursors.count + p->pi_Ranges.count);
  DeleteProjekt(p);
  FreeSampleBase();
}
BENCHMARK(BM_FixupAfterOneEdit)->Arg(100000)->Unit(benchmark::kMillisecond);
