#include "model/store/pageindex.h"

#include <algorithm>

#include "model/base/list.h"

namespace {

PageIndex* IndexOf() {
  SampleBase* sb = TheSampleBase;
  if (!sb->sb_PageIndex) sb->sb_PageIndex = new PageIndex;
  return sb->sb_PageIndex;
}

}  // namespace

size_t PageBucket(const std::vector<PageEntry*>& table, const SampleInfo* owner, int64_t key) {
  // The keys of a sample's pages are multiples of the block size, their low
  // bits all zero: every bit of the key must reach the bucket's bits, or the
  // pages of a long sample crowd into a fraction of the buckets and the
  // chains (a cache miss per step) grow with the cache. A full 64-bit mix
  // (splitmix64's finaliser) keeps them at the load factor's length.
  uint64_t h = reinterpret_cast<uintptr_t>(owner) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(key);
  h ^= h >> 30;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 27;
  h *= 0x94D049BB133111EBull;
  h ^= h >> 31;
  return static_cast<size_t>(h & (table.size() - 1));
}

namespace {

int64_t StartKey(const PageEntry* p) { return p->pe_FirstSample; }
int64_t EndKey(const PageEntry* p) { return p->pe_PhysEnd; }

template <PageEntry* PageEntry::*Link>
void ChainInsert(std::vector<PageEntry*>& table, PageEntry* p, int64_t key) {
  PageEntry*& head = table[PageBucket(table, p->pe_Owner, key)];
  p->*Link = head;
  head = p;
}

template <PageEntry* PageEntry::*Link>
void ChainRemove(std::vector<PageEntry*>& table, PageEntry* p, int64_t key) {
  for (PageEntry** at = &table[PageBucket(table, p->pe_Owner, key)]; *at; at = &((*at)->*Link))
    if (*at == p) {
      *at = p->*Link;
      p->*Link = nullptr;
      return;
    }
}

// The chains grow with the page count, so they stay a page or two long.
void Rehash(PageIndex* ix, size_t pages) {
  size_t want = 16;
  while (want < 2 * pages) want *= 2;
  if (ix->byStart.size() >= want) return;
  std::vector<PageEntry*> owned;
  for (auto* p = FirstEntry<PageEntry>(&TheSampleBase->sb_Pages.list); p; p = NextEntry(p))
    if (p->pe_Owner) owned.push_back(p);
  ix->byStart.assign(want, nullptr);
  ix->byEnd.assign(want, nullptr);
  for (PageEntry* p : owned) {
    ChainInsert<&PageEntry::pe_NextSameStart>(ix->byStart, p, StartKey(p));
    ChainInsert<&PageEntry::pe_NextSameEnd>(ix->byEnd, p, EndKey(p));
  }
}

// --- the heap of free pages
bool HeapLess(const PageEntry* a, const PageEntry* b) { return a->pe_Order < b->pe_Order; }

void HeapSet(PageIndex* ix, size_t at, PageEntry* p) {
  ix->free[at] = p;
  p->pe_FreeSlot = static_cast<int32_t>(at);
}

void HeapUp(PageIndex* ix, size_t at) {
  PageEntry* p = ix->free[at];
  while (at > 0) {
    const size_t parent = (at - 1) / 2;
    if (!HeapLess(p, ix->free[parent])) break;
    HeapSet(ix, at, ix->free[parent]);
    at = parent;
  }
  HeapSet(ix, at, p);
}

void HeapDown(PageIndex* ix, size_t at) {
  const size_t n = ix->free.size();
  PageEntry* p = ix->free[at];
  for (;;) {
    size_t child = 2 * at + 1;
    if (child >= n) break;
    if (child + 1 < n && HeapLess(ix->free[child + 1], ix->free[child])) ++child;
    if (!HeapLess(ix->free[child], p)) break;
    HeapSet(ix, at, ix->free[child]);
    at = child;
  }
  HeapSet(ix, at, p);
}

void FreeAdd(PageIndex* ix, PageEntry* p) {
  ix->free.push_back(p);
  HeapUp(ix, ix->free.size() - 1);
}

void FreeRemove(PageIndex* ix, PageEntry* p) {
  const auto at = static_cast<size_t>(p->pe_FreeSlot);
  p->pe_FreeSlot = -1;
  PageEntry* last = ix->free.back();
  ix->free.pop_back();
  if (last == p) return;
  HeapSet(ix, at, last);
  HeapUp(ix, at);
  HeapDown(ix, static_cast<size_t>(last->pe_FreeSlot));
}

// --- the cached pages, oldest stamp first (list position on equal stamps)
bool LruBefore(const PageEntry* a, const PageEntry* b) {
  return a->pe_LRUStamp != b->pe_LRUStamp ? a->pe_LRUStamp < b->pe_LRUStamp
                                          : a->pe_Order < b->pe_Order;
}

void LruAdd(PageIndex* ix, PageEntry* p) {
  // A page is stamped with the clock as it joins, so its place is at the
  // tail; the walk back only runs for stamps set before the clock moved on.
  PageEntry* after = ix->lruTail;
  while (after && LruBefore(p, after)) after = after->pe_LRUPrev;
  p->pe_LRUPrev = after;
  p->pe_LRUNext = after ? after->pe_LRUNext : ix->lruHead;
  (p->pe_LRUNext ? p->pe_LRUNext->pe_LRUPrev : ix->lruTail) = p;
  (after ? after->pe_LRUNext : ix->lruHead) = p;
  p->pe_InLRU = true;
}

void LruRemove(PageIndex* ix, PageEntry* p) {
  (p->pe_LRUPrev ? p->pe_LRUPrev->pe_LRUNext : ix->lruHead) = p->pe_LRUNext;
  (p->pe_LRUNext ? p->pe_LRUNext->pe_LRUPrev : ix->lruTail) = p->pe_LRUPrev;
  p->pe_LRUPrev = p->pe_LRUNext = nullptr;
  p->pe_InLRU = false;
}

}  // namespace

void PlacePage(PageEntry* p) {
  PageIndex* ix = IndexOf();
  const bool free = !p->pe_Owner && p->pe_Users == 0;
  const bool cached = p->pe_Owner && p->pe_Users == 0;
  if (free != (p->pe_FreeSlot >= 0)) free ? FreeAdd(ix, p) : FreeRemove(ix, p);
  if (cached != p->pe_InLRU) cached ? LruAdd(ix, p) : LruRemove(ix, p);
}

void UnhashPage(PageEntry* p) {
  if (!p->pe_Owner) return;
  PageIndex* ix = IndexOf();
  ChainRemove<&PageEntry::pe_NextSameStart>(ix->byStart, p, StartKey(p));
  ChainRemove<&PageEntry::pe_NextSameEnd>(ix->byEnd, p, EndKey(p));
}

void HashPage(PageEntry* p) {
  PageIndex* ix = IndexOf();
  ChainInsert<&PageEntry::pe_NextSameStart>(ix->byStart, p, StartKey(p));
  ChainInsert<&PageEntry::pe_NextSameEnd>(ix->byEnd, p, EndKey(p));
}

void IndexNewPage(PageEntry* page) {
  PageIndex* ix = IndexOf();
  page->pe_Order = ix->nextOrder++;
  page->pe_FreeSlot = -1;
  page->pe_InLRU = false;
  page->pe_LRUPrev = page->pe_LRUNext = nullptr;
  page->pe_NextSameStart = page->pe_NextSameEnd = nullptr;
  const auto pages = static_cast<size_t>(TheSampleBase->sb_Pages.count);
  // Room for every page on the free heap, so taking and releasing pages
  // never allocates; made in doublings, so a growing cache does not move the
  // heap with every page it adds.
  if (ix->free.capacity() < pages) ix->free.reserve(std::max<size_t>(pages, 2 * ix->free.capacity()));
  Rehash(ix, pages);
  PlacePage(page);
}

void IndexDeletePage(PageEntry* page) {
  SampleBase* sb = TheSampleBase;
  PageIndex* ix = sb->sb_PageIndex;
  if (!ix) return;
  UnhashPage(page);
  if (page->pe_FreeSlot >= 0) FreeRemove(ix, page);
  if (page->pe_InLRU) LruRemove(ix, page);
  if (sb->sb_Pages.count <= 1) {
    delete ix;
    sb->sb_PageIndex = nullptr;
  }
}

PageEntry* FirstFreePage() {
  const PageIndex* ix = TheSampleBase->sb_PageIndex;
  return ix && !ix->free.empty() ? ix->free.front() : nullptr;
}

PageEntry* OldestCachedPage() {
  const PageIndex* ix = TheSampleBase->sb_PageIndex;
  return ix ? ix->lruHead : nullptr;
}
