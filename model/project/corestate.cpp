#include "model/project/corestate.h"

#include "model/base/pools.h"
#include "model/base/prim.h"
#include "model/base/runmemory.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/viptypes.h"
#include "model/store/pagecache.h"

int InitSampleBase() {
  TheSampleBase = nullptr;
  auto* sb = static_cast<SampleBase*>(MyAllocGlobalPtr(sizeof(SampleBase), MEMTYPE_BASE));
  if (!sb) return 0;
  for (CountedList* l : {&sb->sb_BEPools, &sb->sb_FreeBE, &sb->sb_PLPools, &sb->sb_FreePLE,
                         &sb->sb_Projekts, &sb->sb_PLProjekts, &sb->sb_Pages,
                         &sb->sb_PlayPositions, &sb->sb_PlayMeters})
    InitList(l);
  sb->sb_PageLimit = 8;
  sb->sb_LRUClock = 0;
  sb->sb_PageIndex = nullptr;
  sb->sb_GridLineHeight = 15;
  TheSampleBase = sb;

  SetSettingStartValues();
  // The cache always keeps two pages, made over the limit.
  if (!NewPage(1) || !NewPage(1)) return 0;
  // Device counts and play and record unit numbers are filled in by the
  // engine when it starts.
  return InitVIPTypeTable();
}

void FreeSampleBase() {
  SampleBase* sb = TheSampleBase;
  if (!sb) return;
  while (sb->sb_Pages.count > 0) {
    ListNode* n = RemoveHead(&sb->sb_Pages.list);
    if (!n) break;
    DeletePage(static_cast<PageEntry*>(n));
  }
  // The pools go too, so that a test (or a leak checker) sees every byte back.
  FreeAllPools();
  ReleaseKeptRuns();
  MyFreeGlobalPtr(sb, sizeof(SampleBase), MEMTYPE_BASE);
  TheSampleBase = nullptr;
}
