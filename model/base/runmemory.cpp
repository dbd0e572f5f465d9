#include "model/base/runmemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <map>
#include <vector>

#include "model/base/prim.h"
#include "platform/ui/messages.h"

namespace {

constexpr int kPiecesPerRun = 64;
constexpr int64_t kRunBytes = kRunPieceBytes * kPiecesPerRun;  // 2 MiB: one huge page

struct Run {
  uint8_t* base;
  int type;
  uint64_t used;  // bit i: piece i is handed out
  uint64_t dealt; // bit i: piece i has been handed out since the run was mapped
  bool listed;    // on the type's list of runs with room
};

// Runs whose pieces have all come back are kept for the next run wanted, up
// to this many: a cache or a RAM sample that grows again then reuses memory
// the process already has instead of the system's fresh pages, whose first
// touch costs far more than the data written into them (zeroing, and under a
// hypervisor a fault of the host per page). The kernel may still take a kept
// run's pages when it runs short (MADV_FREE).
constexpr size_t kKeptRuns = 256;  // 512 MiB

struct Runs {
  std::map<uintptr_t, Run*> byBase;              // to find a piece's run
  std::map<int, std::vector<Run*>> withRoom;     // per type
  std::vector<uint8_t*> kept;                    // empty runs, still mapped
};

Runs& All() {
  static Runs runs;
  return runs;
}

// A run aligned to its size, so that the system can back it with one huge page.
uint8_t* MapAligned() {
  void* raw = ::mmap(nullptr, 2 * kRunBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                     -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto at = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (at + kRunBytes - 1) & ~static_cast<uintptr_t>(kRunBytes - 1);
  if (aligned > at) ::munmap(raw, aligned - at);
  const uintptr_t tail = aligned + kRunBytes;
  const uintptr_t end = at + 2 * kRunBytes;
  if (end > tail) ::munmap(reinterpret_cast<void*>(tail), end - tail);
  auto* base = reinterpret_cast<uint8_t*>(aligned);
#ifdef MADV_HUGEPAGE
  // A hint only: without transparent huge pages the run is ordinary pages.
  ::madvise(base, kRunBytes, MADV_HUGEPAGE);
#endif
  return base;
}

}  // namespace

uint8_t* TakeRunPiece(int type, bool* zeroed) {
  if (!ChargeGlobalMemory(kRunPieceBytes, type)) return nullptr;
  Runs& all = All();
  std::vector<Run*>& room = all.withRoom[type];
  if (room.empty()) {
    // A kept run holds old bytes (or zeros where the kernel took its pages):
    // none of its pieces counts as cleared.
    uint64_t dealt = ~uint64_t{0};
    uint8_t* base = nullptr;
    if (!all.kept.empty()) {
      base = all.kept.back();
      all.kept.pop_back();
    } else {
      base = MapAligned();
      dealt = 0;
    }
    if (!base) {
      RefundGlobalMemory(kRunPieceBytes, type);
      MessageBoxText("No global memory in MyAllocGlobalPtr");
      return nullptr;
    }
    auto* run = new Run{base, type, 0, dealt, true};
    all.byBase[reinterpret_cast<uintptr_t>(base)] = run;
    room.push_back(run);
  }
  Run* run = room.back();
  const int slot = std::countr_one(run->used);
  run->used |= uint64_t{1} << slot;
  if (zeroed) *zeroed = !(run->dealt & (uint64_t{1} << slot));
  run->dealt |= uint64_t{1} << slot;
  if (run->used == ~uint64_t{0}) {
    room.pop_back();
    run->listed = false;
  }
  return run->base + int64_t{slot} * kRunPieceBytes;
}

bool ReturnRunPiece(uint8_t* memory) {
  if (!memory) return false;
  Runs& all = All();
  const auto at = reinterpret_cast<uintptr_t>(memory);
  auto it = all.byBase.upper_bound(at);
  if (it == all.byBase.begin()) return false;
  --it;
  Run* run = it->second;
  if (at >= it->first + kRunBytes) return false;
  const auto slot = static_cast<int>((at - it->first) / kRunPieceBytes);
  run->used &= ~(uint64_t{1} << slot);
  RefundGlobalMemory(kRunPieceBytes, run->type);
  std::vector<Run*>& room = all.withRoom[run->type];
  if (run->used == 0) {
    if (run->listed) room.erase(std::find(room.begin(), room.end(), run));
    all.byBase.erase(it);
    if (all.kept.size() < kKeptRuns) {
#ifdef MADV_FREE
      ::madvise(run->base, kRunBytes, MADV_FREE);
#endif
      all.kept.push_back(run->base);
    } else {
      ::munmap(run->base, kRunBytes);
    }
    delete run;
  } else if (!run->listed) {
    room.push_back(run);
    run->listed = true;
  }
  return true;
}

int MappedRuns() { return static_cast<int>(All().byBase.size()); }

void ReleaseKeptRuns() {
  std::vector<uint8_t*>& kept = All().kept;
  for (uint8_t* base : kept) ::munmap(base, kRunBytes);
  kept.clear();
}

RunPrefault::RunPrefault(std::vector<const uint8_t*> pieces) {
#ifdef MADV_POPULATE_WRITE
  // Each run once, in the order of its first piece.
  std::vector<uintptr_t> runs;
  for (const uint8_t* p : pieces) {
    const uintptr_t run = reinterpret_cast<uintptr_t>(p) & ~static_cast<uintptr_t>(kRunBytes - 1);
    if (p && std::find(runs.end() - std::min<ptrdiff_t>(std::ssize(runs), 4), runs.end(), run) == runs.end())
      runs.push_back(run);
  }
  if (runs.size() < 2) return;
  thread_ = std::thread([this, runs = std::move(runs)] {
    for (const uintptr_t run : runs) {
      if (stop_.load(std::memory_order_relaxed)) return;
      // Only runs this allocator mapped are whole mappings of kRunBytes; a
      // range with anything unmapped fails without harm.
      if (::madvise(reinterpret_cast<void*>(run), kRunBytes, MADV_POPULATE_WRITE) != 0 && errno == EINVAL) return;
    }
  });
#else
  (void)pieces;
#endif
}

RunPrefault::~RunPrefault() {
  stop_.store(true, std::memory_order_relaxed);
  if (thread_.joinable()) thread_.join();
}
