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
// end) for the dirty neighbour before a page. A chain may hold several
// matches; the one first in list order wins, as a walk of the list would.
struct PageIndex {
  std::vector<PageEntry*> free;  // binary heap, smallest pe_Order on top
  PageEntry* lruHead = nullptr;
  PageEntry* lruTail = nullptr;
  std::vector<PageEntry*> byStart;
  std::vector<PageEntry*> byEnd;
  uint64_t nextOrder = 0;
};

// The chain of a table that may hold pages of owner with key.
size_t PageBucket(const std::vector<PageEntry*>& table, const SampleInfo* owner, int64_t key);

// The first page in list order of a chain that matches.
template <PageEntry* PageEntry::*Link, typename F>
PageEntry* ChainFind(const std::vector<PageEntry*>& table, const SampleInfo* owner, int64_t key,
                     F match) {
  if (table.empty()) return nullptr;
  PageEntry* best = nullptr;
  for (PageEntry* p = table[PageBucket(table, owner, key)]; p; p = p->*Link)
    if (p->pe_Owner == owner && match(p) && (!best || p->pe_Order < best->pe_Order)) best = p;
  return best;
}

// The first page in list order of owner with this first sample that matches.
template <typename F>
PageEntry* FindPageByFirstSample(const SampleInfo* owner, int64_t firstSample, F match) {
  const PageIndex* ix = TheSampleBase->sb_PageIndex;
  return ix ? ChainFind<&PageEntry::pe_NextSameStart>(ix->byStart, owner, firstSample, match) : nullptr;
}
// The same among the pages of owner that end at physEnd.
template <typename F>
PageEntry* FindPageByPhysEnd(const SampleInfo* owner, int64_t physEnd, F match) {
  const PageIndex* ix = TheSampleBase->sb_PageIndex;
  return ix ? ChainFind<&PageEntry::pe_NextSameEnd>(ix->byEnd, owner, physEnd, match) : nullptr;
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
