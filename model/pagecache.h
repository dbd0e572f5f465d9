#pragma once
// The page cache: file-backed sample blocks held in 32768-byte pages of one
// global cache in SampleBase. ui thread.
#include <cstdint>

#include "model/list.h"

struct SampleInfo;
struct BlockEntry;

constexpr uint32_t PAGE_DIRTY = 0x2;

struct PageEntry : ListNode {
  uint8_t* pe_Memory;        // kBlockSize bytes
  int32_t pe_Size;
  SampleInfo* pe_Owner;      // null for a free page
  uint32_t pe_Flags;
  int32_t pe_Users;          // sample pointers positioned on the page
  int32_t pe_FirstSample;
  int32_t pe_EndSample;
  int64_t pe_PhysStart;      // byte offset in the sample data, a multiple of kBlockSize
  int64_t pe_PhysEnd;
  int32_t pe_LRUStamp;
  BlockEntry* pe_Block;
};

// A new free page appended to the page list, or null; without force only while
// the page count is below the page limit.
PageEntry* NewPage(int force);
// Frees a page that the caller has already removed from the list.
void DeletePage(PageEntry* page);
