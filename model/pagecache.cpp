/*
 * Makes and frees cache pages, each a record with a separate buffer, and keeps sb_Pages.count in
 * step.
 */
#include "model/pagecache.h"

#include "model/prim.h"
#include "model/sample.h"
#include "model/samplebase.h"

PageEntry* NewPage(int force) {
  SampleBase* sb = TheSampleBase;
  if (!force && sb->sb_Pages.count >= sb->sb_PageLimit) return nullptr;
  auto* page = static_cast<PageEntry*>(MyAllocGlobalPtr(sizeof(PageEntry), MEMTYPE_PE));
  if (!page) return nullptr;
  page->pe_Memory = static_cast<uint8_t*>(MyAllocGlobalPtr(kBlockSize, MEMTYPE_PAGES));
  if (!page->pe_Memory) {
    // The record goes back too, so a failed call leaves list and count unchanged.
    MyFreeGlobalPtr(page, sizeof(PageEntry), MEMTYPE_PE);
    return nullptr;
  }
  page->pe_Size = kBlockSize;
  AddTail(&sb->sb_Pages.list, page);
  sb->sb_Pages.count++;
  return page;
}

void DeletePage(PageEntry* page) {
  if (!page) return;
  // The buffer goes first, since its pointer lives in the record.
  MyFreeGlobalPtr(page->pe_Memory, kBlockSize, MEMTYPE_PAGES);
  MyFreeGlobalPtr(page, sizeof(PageEntry), MEMTYPE_PE);
  TheSampleBase->sb_Pages.count--;
}
