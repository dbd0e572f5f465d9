/*
 * Hands out fixed-size records from larger allocations and takes them back onto free lists. The
 * pool lists, free lists and their counts live in TheSampleBase, which has to exist before a
 * record is requested or returned. A request that finds its free list empty first makes a pool,
 * whose records all join that list, and then pops the front one. Freeing pushes the record back to
 * the front, while the pool memory itself goes only when FreeAllPools runs.
 */
#include "model/base/pools.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

#include "model/base/prim.h"
#include "model/base/samplebase.h"
#include "platform/ui/messages.h"

namespace {

// Taking and returning a record are the pools' whole point: the list steps
// are spelled out here so they compile to a handful of instructions.
inline ListNode* PopFront(CountedList* l) {
  ListNode* first = l->list.first;
  // In an empty list this node is the end boundary, whose next is null, and nothing is changed.
  ListNode* after = first->next;
  if (!after) [[unlikely]]
    return nullptr;
  l->list.first = after;
  after->prev = HeadBoundary(&l->list);
  l->count--;
  return first;
}

// Overwrites the node's links without looking at them, so a record still in another list has to be
// unlinked first.
inline void PushFront(CountedList* l, ListNode* node) {
  ListNode* first = l->list.first;
  node->next = first;
  node->prev = HeadBoundary(&l->list);
  first->prev = node;
  l->list.first = node;
  l->count++;
}

// Makes one pool of `entries` records of recordSize bytes and puts them on
// the free list.
PoolInfo* CreatePool(CountedList* pools, CountedList* freeList, int64_t recordSize,
                     int memType, int infoType, const char* noInfo, const char* noMemory,
                     const char* file, long line, int32_t entries = kPoolEntries) {
  auto* info = static_cast<PoolInfo*>(MyAllocGlobalPtr(sizeof(PoolInfo), infoType));
  if (!info) {
    InternalError(noInfo, file, line);
    return nullptr;
  }
  const int64_t bytes = recordSize * entries;
  auto* memory = static_cast<uint8_t*>(MyAllocGlobalPtr(bytes, memType));
  if (!memory) {
    InternalError(noMemory, file, line);
    // Neither list has been touched yet, so giving back the info record undoes everything.
    MyFreeGlobalPtr(info, sizeof(PoolInfo), infoType);
    return nullptr;
  }
#ifdef MADV_HUGEPAGE
  // A pool made ahead for many records: its whole 2 MiB stretches may be huge
  // pages, each one fault instead of 512 (a hint only).
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  // The start is rounded up and the end down, so memory shared with neighbours is left out: 4 MiB
  // starting at 3 MiB gives the single stretch from 4 to 6 MiB, and a pool under 2 MiB gives none.
  const uintptr_t from = (reinterpret_cast<uintptr_t>(memory) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(memory) + static_cast<uintptr_t>(bytes)) & ~(kHuge - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
  info->pool_Memory = memory;
  info->pool_End = memory + bytes;
  AddTail(&pools->list, info);
  pools->count++;
  for (int32_t i = 0; i < entries; ++i) {
    // Added at the tail in address order, so a pool made for an empty free list is handed out from
    // its lowest record upwards. Only the links are written; the rest of each record is
    // uninitialised, since neither record type is zero-filled.
    AddTail(&freeList->list, reinterpret_cast<ListNode*>(memory + i * recordSize));
    freeList->count++;
  }
  return info;
}

void FreePools(CountedList* pools, CountedList* freeList, int memType, int infoType) {
  while (ListNode* n = RemoveHead(&pools->list)) {
    auto* info = static_cast<PoolInfo*>(n);
    // Pools can differ in size, so the bytes to uncount come from the pool's own bounds.
    const int64_t bytes = static_cast<uint8_t*>(info->pool_End) - static_cast<uint8_t*>(info->pool_Memory);
    MyFreeGlobalPtr(info->pool_Memory, bytes, memType);
    MyFreeGlobalPtr(info, sizeof(PoolInfo), infoType);
  }
  InitList(pools);
  // The free records lay inside the memory just released, so the list is reset rather than walked.
  InitList(freeList);
}

}  // namespace

PoolInfo* CreateBEPool() {
  SampleBase* sb = TheSampleBase;
  if (MaxBEPools >= 0 && sb->sb_BEPools.count >= MaxBEPools) {
    InternalError("No memory for poolmemory", "INTERN", __LINE__);
    return nullptr;
  }
  return CreatePool(&sb->sb_BEPools, &sb->sb_FreeBE, sizeof(BlockEntry), MEMTYPE_BE,
                    MEMTYPE_BE_POOL, "No memory for poolinfo", "No memory for poolmemory",
                    "INTERN", __LINE__);
}

PoolInfo* CreatePLPool() {
  SampleBase* sb = TheSampleBase;
  return CreatePool(&sb->sb_PLPools, &sb->sb_FreePLE, sizeof(PlayListEntry), MEMTYPE_PLE,
                    MEMTYPE_PLE_POOL, "No memory for PLPoolInfo ", "No memory for PLPoolMemory ",
                    "INTERN", __LINE__);
}

int ReservePlayListEntries(int32_t count) {
  SampleBase* sb = TheSampleBase;
  if (count <= sb->sb_FreePLE.count) return 1;
  // Whole pools' worth, so that the pools stay a multiple of the usual size.
  const int64_t missing = int64_t{count} - sb->sb_FreePLE.count;
  // With 120 wanted and 30 free, 90 are missing and 100 are made.
  const int64_t entries = (missing + kPoolEntries - 1) / kPoolEntries * kPoolEntries;
  if (entries > INT32_MAX / static_cast<int64_t>(sizeof(PlayListEntry))) return 0;
  return CreatePool(&sb->sb_PLPools, &sb->sb_FreePLE, sizeof(PlayListEntry), MEMTYPE_PLE,
                    MEMTYPE_PLE_POOL, "No memory for PLPoolInfo ", "No memory for PLPoolMemory ",
                    "INTERN", __LINE__, static_cast<int32_t>(entries)) != nullptr;
}

BlockEntry* CreateBlockEntry() {
  SampleBase* sb = TheSampleBase;
  if (sb->sb_FreeBE.count == 0 && !CreateBEPool()) [[unlikely]]
    return nullptr;
  ListNode* n = PopFront(&sb->sb_FreeBE);
  if (!n) [[unlikely]] {
    InternalError("List error CreateBlockEntry", "INTERN", __LINE__);
    return nullptr;
  }
  return static_cast<BlockEntry*>(n);
}

void FreeBlockEntry(BlockEntry* entry) {
  if (!entry) {
    InternalError("No BlockEntry in FreeBlockEntry", "INTERN", __LINE__);
    return;
  }
  PushFront(&TheSampleBase->sb_FreeBE, entry);
}

// Each record moves to the front in turn, so the list's last block is the next one handed out.
void FreeBlockList(CountedList* list) {
  CountedList* free = &TheSampleBase->sb_FreeBE;
  while (ListNode* n = RemoveHead(&list->list)) PushFront(free, n);
  list->count = 0;
}

PlayListEntry* CreatePlayListEntry(const char* sourceFile, long line) {
  SampleBase* sb = TheSampleBase;
  if (PlayListEntriesLeft == 0) [[unlikely]]
    return nullptr;
  // Counted down before a pool is tried, so a failed attempt uses up one too; a negative value is
  // left as it is.
  if (PlayListEntriesLeft > 0) --PlayListEntriesLeft;
  if (sb->sb_FreePLE.count == 0 && !CreatePLPool()) [[unlikely]] {
    InternalError("Error in CreatePLPool", sourceFile, line);
    return nullptr;
  }
  ListNode* n = PopFront(&sb->sb_FreePLE);
  if (!n) [[unlikely]] {
    InternalError("List error in CreatePlayListEntry", sourceFile, line);
    return nullptr;
  }
  auto* e = static_cast<PlayListEntry*>(n);
  // Only the defaults: every other field keeps what its last user left.
  e->ple_Sample = nullptr;
  e->ple_Projekt = nullptr;
  e->ple_Position = 0;
  e->ple_LevelLow = -30000;
  e->ple_LevelHigh = 30000;
  e->ple_Hotspot = 0;
  std::memset(e->ple_Name, 0, sizeof e->ple_Name);
  e->ple_ForeColor = 0;
  e->ple_BackColor = 0xFFFFFF;
  e->ple_Flags = 0;
  e->ple_Group = 0;
  e->ple_PrevGroup = 0;
  e->ple_FadeIn = 0;
  e->ple_FadeOut = 0;
  e->ple_Volume = 0xFFFF;
  e->ple_TakeTime = 0;
  e->ple_FadeCurveState = 0;
  e->ple_FadeInCurve = 0;
  e->ple_FadeOutCurve = 0;
  e->ple_OrgTrack = -1;
  std::memset(e->ple_ISRC, 0, sizeof e->ple_ISRC);
  e->ple_OrgPosition = 0;
  return e;
}

void FreePlayListEntry(PlayListEntry* entry) {
  if (!entry) {
    InternalError("No PlayListEntry in FreePlayListEntry", "INTERN", __LINE__);
    return;
  }
  PushFront(&TheSampleBase->sb_FreePLE, entry);
}

// Records still held by anyone become invalid here. Both pairs of lists end up empty but usable,
// so later requests start with new pools.
void FreeAllPools() {
  SampleBase* sb = TheSampleBase;
  if (!sb) return;
  FreePools(&sb->sb_BEPools, &sb->sb_FreeBE, MEMTYPE_BE, MEMTYPE_BE_POOL);
  FreePools(&sb->sb_PLPools, &sb->sb_FreePLE, MEMTYPE_PLE, MEMTYPE_PLE_POOL);
}
