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

namespace {

int64_t StartKey(const PageEntry* p) { return p->pe_FirstSample; }
int64_t EndKey(const PageEntry* p) { return p->pe_PhysEnd; }

void TableInsert(std::vector<PageSlot>& table, PageEntry* p, int64_t key) {
  const uint64_t h = PageHash(p->pe_Owner, key);
  const size_t mask = table.size() - 1;
  size_t at = h & mask;
  while (table[at].page) at = (at + 1) & mask;
  table[at] = {h, p};
}

void TableRemove(std::vector<PageSlot>& table, PageEntry* p, int64_t key) {
  const size_t mask = table.size() - 1;
  size_t at = PageHash(p->pe_Owner, key) & mask;
  while (table[at].page && table[at].page != p) at = (at + 1) & mask;
  if (!table[at].page) return;
  // The slots after it that would no longer be found across the gap move
  // back into it (no markers of removed pages, so probes stay short).
  size_t next = at;
  for (;;) {
    table[at].page = nullptr;
    for (;;) {
      next = (next + 1) & mask;
      if (!table[next].page) return;
      const size_t home = table[next].hash & mask;
      // It stays where it is when its home lies after the gap, up to it.
      const bool stays = at <= next ? (at < home && home <= next) : (at < home || home <= next);
      if (!stays) break;
    }
    table[at] = table[next];
    at = next;
  }
}

// The tables grow with the page count, so they stay at most half full.
void Rehash(PageIndex* ix, size_t pages) {
  size_t want = 16;
  while (want < 2 * pages) want *= 2;
  if (ix->byStart.size() >= want) return;
  ix->byStart.assign(want, PageSlot{0, nullptr});
  ix->byEnd.assign(want, PageSlot{0, nullptr});
  for (auto* p = FirstEntry<PageEntry>(&TheSampleBase->sb_Pages.list); p; p = NextEntry(p))
    if (p->pe_Owner) {
      TableInsert(ix->byStart, p, StartKey(p));
      TableInsert(ix->byEnd, p, EndKey(p));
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
  TableRemove(ix->byStart, p, StartKey(p));
  TableRemove(ix->byEnd, p, EndKey(p));
}

void HashPage(PageEntry* p) {
  PageIndex* ix = IndexOf();
  TableInsert(ix->byStart, p, StartKey(p));
  TableInsert(ix->byEnd, p, EndKey(p));
}

void IndexNewPage(PageEntry* page) {
  PageIndex* ix = IndexOf();
  page->pe_Order = ix->nextOrder++;
  page->pe_FreeSlot = -1;
  page->pe_InLRU = false;
  page->pe_LRUPrev = page->pe_LRUNext = nullptr;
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
