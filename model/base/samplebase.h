#pragma once
// The global application record that roots the project model. One exists
// between InitSampleBase and FreeSampleBase (model/project/corestate.h).
// ui thread.
#include <cstdint>

#include "model/base/list.h"

struct ProjektInfo;
struct PageIndex;

struct SampleBase {
  CountedList sb_BEPools;        // PoolInfo per pool of block entries
  CountedList sb_FreeBE;         // block entries not in use
  CountedList sb_PLPools;        // PoolInfo per pool of play-list entries
  CountedList sb_FreePLE;        // play-list entries not in use
  CountedList sb_Projekts;       // open physical projects, in order of creation
  ProjektInfo* sb_ActivePhysProjekt;  // the project to paste from, or null
  CountedList sb_PLProjekts;     // open VIPs
  CountedList sb_Pages;          // every PageEntry of the page cache
  int32_t sb_PageLimit;          // pages before the cache reuses ("MaxBlockNumber")
  int32_t sb_LRUClock;
  PageIndex* sb_PageIndex;       // the page cache's lookups (model/store/pagecache.cpp)
  ProjektInfo* sb_UndoOwner;     // the project whose copy "Undo" holds
  void* sb_ResourceLibrary;
  void* sb_OwnResources;
  int32_t sb_PlacementsSaved;
  int32_t sb_GridLineHeight;     // 15
  CountedList sb_PlayPositions;  // play-display entries (guarded by PlayListLock)
  CountedList sb_PlayMeters;
  int32_t sb_WaveInDevices;
  int32_t sb_WaveOutDevices;
  int32_t sb_RecordState;
};

extern SampleBase*& TheSampleBase;
