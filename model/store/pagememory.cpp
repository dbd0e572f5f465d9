#include "model/store/pagememory.h"

#include <sys/mman.h>

#include <bit>
#include <vector>

#include "model/base/prim.h"
#include "model/store/sample.h"

namespace {

constexpr int kPagesPerRun = 64;  // 2 MiB: one huge page on x86-64
constexpr int64_t kRunBytes = int64_t{kBlockSize} * kPagesPerRun;

struct PageRun {
  uint8_t* base;
  uint64_t used;  // bit i: page i is handed out
};

// The runs in the order they were mapped; a page is taken from the first run
// with room, lowest slot first, so the memory handed out stays compact.
std::vector<PageRun*>& Runs() {
  static std::vector<PageRun*> runs;
  return runs;
}

PageRun* MapRun() {
  void* base = ::mmap(nullptr, kRunBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  // A hint only: without transparent huge pages the run is ordinary pages.
  ::madvise(base, kRunBytes, MADV_HUGEPAGE);
#endif
  auto* run = new PageRun{static_cast<uint8_t*>(base), 0};
  Runs().push_back(run);
  return run;
}

}  // namespace

uint8_t* TakePageMemory(void** run) {
  *run = nullptr;
  if (!ChargeGlobalMemory(kBlockSize, MEMTYPE_PAGES)) return nullptr;
  PageRun* at = nullptr;
  for (PageRun* r : Runs())
    if (r->used != ~uint64_t{0}) {
      at = r;
      break;
    }
  if (!at) at = MapRun();
  if (!at) {
    RefundGlobalMemory(kBlockSize, MEMTYPE_PAGES);
    return nullptr;
  }
  const int slot = std::countr_one(at->used);
  at->used |= uint64_t{1} << slot;
  *run = at;
  return at->base + int64_t{slot} * kBlockSize;
}

void ReturnPageMemory(uint8_t* memory, void* run) {
  auto* r = static_cast<PageRun*>(run);
  if (!r || !memory) return;
  const auto slot = static_cast<int>((memory - r->base) / kBlockSize);
  r->used &= ~(uint64_t{1} << slot);
  RefundGlobalMemory(kBlockSize, MEMTYPE_PAGES);
  if (r->used) return;
  std::vector<PageRun*>& runs = Runs();
  std::erase(runs, r);
  ::munmap(r->base, kRunBytes);
  delete r;
}

int PageMemoryRuns() { return static_cast<int>(Runs().size()); }
