// Taking and returning pooled entries is on every edit path; it must stay a
// list operation, well below the cost of an allocation.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "model/base/pools.h"
#include "model/base/samplebase.h"
#include "model/project/corestate.h"

static void BM_PoolTakeReturn(benchmark::State& state) {
  InitSampleBase();
  for (auto _ : state) {
    PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__);
    benchmark::DoNotOptimize(e);
    FreePlayListEntry(e);
  }
  FreeSampleBase();
}
BENCHMARK(BM_PoolTakeReturn);

static void BM_BlockEntryTakeReturn(benchmark::State& state) {
  InitSampleBase();
  for (auto _ : state) {
    BlockEntry* e = CreateBlockEntry();
    benchmark::DoNotOptimize(e);
    FreeBlockEntry(e);
  }
  FreeSampleBase();
}
BENCHMARK(BM_BlockEntryTakeReturn);

static void BM_MallocFreeBlockEntry(benchmark::State& state) {
  for (auto _ : state) {
    void* p = std::malloc(sizeof(BlockEntry));
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
}
BENCHMARK(BM_MallocFreeBlockEntry);

static void BM_MallocFree(benchmark::State& state) {
  for (auto _ : state) {
    void* p = std::malloc(sizeof(PlayListEntry));
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
}
BENCHMARK(BM_MallocFree);
