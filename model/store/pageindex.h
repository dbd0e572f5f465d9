#pragma once
// The page cache's lookups, so that none of its choices walks the page list.
// ui thread.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/base/samplebase.h"
#include "model/store/pagecache.h"

// The lookups of the page cache. Every choice the cache makes is "the first
// page in list order that ...": the free pages sit in a heap ordered by list
// position, the cached pages (owner set, no users) on a list ordered by
// their stamp and list position, and the pages of a sample are found by
// hash on (owner, first sample) for their block and on (owner, physical
// end) for the dirty neighbour before a page. A lookup may find several
// matches; the one first in list order wins, as a walk of the list would.
//
// The hash tables hold each page's full hash beside it (open addressing,
// linear probing, at most half full): a lookup reads one or two lines of
// its table and only the pages that are really its own. A sequential pass
// through a large cache finds every page cold, so a chain through the pages
// themselves cost a miss per step.
struct PageSlot {
  uint64_t hash;
  PageEntry* page;  // null: empty
};

struct PageIndex {
  std::vector<PageEntry*> free;  // binary heap, smallest pe_Order on top
  PageEntry* lruHead = nullptr;
  PageEntry* lruTail = nullptr;
  std::vector<PageSlot> byStart;
  std::vector<PageSlot> byEnd;
  uint64_t nextOrder = 0;
};

// The hash of a page's key.
inline uint64_t PageHash(const SampleInfo* owner, int64_t key) {
  // The keys of a sample's pages are multiples of the block size, their low
  // bits all zero: every bit of the key must reach the slot's bits, or the
  // pages of a long sample crowd into a fraction of the table and the probes
  // grow with the cache. A full 64-bit mix (splitmix64's finaliser) keeps
  // them at the load factor's length.
  uint64_t h = reinterpret_cast<uintptr_t>(owner) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(key);
  h ^= h >> 30;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 27;
  h *= 0x94D049BB133111EBull;
  h ^= h >> 31;
  return h;
}

// The home slot of a key in a table of `slots` slots (a power of two).
inline size_t PageBucket(size_t slots, const SampleInfo* owner, int64_t key) {
  return static_cast<size_t>(PageHash(owner, key) & (slots - 1));
}

// The first page in list order of a table that matches, among the pages of
// owner whose key has this hash.
template <typename F>
PageEntry* TableFind(const std::vector<PageSlot>& table, const SampleInfo* owner, int64_t key, F match) {
  if (table.empty()) return nullptr;
  const uint64_t h = PageHash(owner, key);
  const size_t mask = table.size() - 1;
  PageEntry* best = nullptr;
  for (size_t at = h & mask; table[at].page; at = (at + 1) & mask) {
    if (table[at].hash != h) continue;
    PageEntry* p = table[at].page;
    if (p->pe_Owner == owner && match(p) && (!best || p->pe_Order < best->pe_Order)) best = p;
  }
  return best;
}

// The first page in list order of owner with this first sample that matches.
template <typename F>
PageEntry* FindPageByFirstSample(const SampleInfo* owner, int64_t firstSample, F match) {
  const PageIndex* ix = TheSampleBase->sb_PageIndex;
  return ix ? TableFind(ix->byStart, owner, firstSample, match) : nullptr;
}
// The same among the pages of owner that end at physEnd.
template <typename F>
PageEntry* FindPageByPhysEnd(const SampleInfo* owner, int64_t physEnd, F match) {
  const PageIndex* ix = TheSampleBase->sb_PageIndex;
  return ix ? TableFind(ix->byEnd, owner, physEnd, match) : nullptr;
}

// A page just appended to the page list joins the index (as a free page).
void IndexNewPage(PageEntry* page);
// A page leaving the page list leaves the index; with the last page the
// index itself goes.
void IndexDeletePage(PageEntry* page);
// After a change of a page's owner or users: on the free heap, on the list of
// cached pages, or on neither.
void PlacePage(PageEntry* page);
// A page's owner, first sample or physical end is about to change (Unhash)
// or has changed (Hash).
void UnhashPage(PageEntry* page);
void HashPage(PageEntry* page);
// The free page first in list order, or null.
PageEntry* FirstFreePage();
// The cached page with the oldest stamp (first in list order among equal
// stamps), or null.
PageEntry* OldestCachedPage();
