#pragma once
// The page cache: file-backed sample blocks held in 32768-byte pages of one
// global cache in SampleBase. A page holds one block of one HD sample in
// memory form (8-bit samples signed; the file holds them unsigned). Pages are
// shared by every pointer on the block, written back only when the cache needs
// the page or the sample is saved or closed, and then together with their
// dirty neighbours of the same file, lowest offset first. ui thread.
#include <cstdint>

#include "model/base/list.h"

struct SampleInfo;
struct BlockEntry;
struct VPointer;

constexpr uint32_t PAGE_DIRTY = 0x2;

struct PageEntry : ListNode {
  uint8_t* pe_Memory;        // kBlockSize bytes
  int32_t pe_Size;
  SampleInfo* pe_Owner;      // null for a free page
  uint32_t pe_Flags;         // PAGE_DIRTY and the mode bits of its pointers
  int32_t pe_Users;          // sample pointers positioned on the page
  int32_t pe_FirstSample;
  int32_t pe_EndSample;
  int64_t pe_PhysStart;      // byte offset in the sample data, a multiple of kBlockSize
  int64_t pe_PhysEnd;
  int32_t pe_LRUStamp;
  BlockEntry* pe_Block;
  // The cache's own bookkeeping, so that every choice of a page is found
  // without walking the page list (kept by the functions below only).
  uint64_t pe_Order;         // rises along the page list: list order without a walk
  int32_t pe_FreeSlot;       // place among the free pages, or -1
  bool pe_InLRU;             // on the list of cached pages, oldest stamp first
  PageEntry* pe_LRUPrev;
  PageEntry* pe_LRUNext;
};

// A new free page appended to the page list, or null; without force only while
// the page count is below the page limit.
PageEntry* NewPage(int force);
// Frees a page that the caller has already removed from the list.
void DeletePage(PageEntry* page);
// With no project open, deletes pages from the head of the list until two are
// left (dirty pages are never deleted).
void TrimPageCache();

// A page to fill: a free page, a new page below the limit, the least recently
// used page (written first when dirty), or a new page over the limit.
PageEntry* GetPage();
// Makes the pointer's current block addressable; 1, or 0 when no page can be had.
int AllocPage(VPointer* vp);
// The pointer leaves the page of its current block.
void FreePage(VPointer* vp);
// The page holding the pointer's current block, or null.
PageEntry* FindthisPage(VPointer* vp);
// The page holding a block of a sample, or null.
PageEntry* FindPageOfBlock(const SampleInfo* sample, const BlockEntry* block);
// Whether the sample's file still holds every byte that reading its samples
// [from, from + count) needs (a block held in a page, or not in the file
// yet, needs none): false, after the one read-failure box
// (write_failure.h), when another program has shortened the file.
bool SampleFileHoldsSpan(SampleInfo* sample, int64_t from, int64_t count);

// A held page follows its block when the block is cut or lengthened in place.
void SetPageEnd(PageEntry* page, int32_t endSample, int64_t physEnd);

// Writes one page back to its file; 1 or 0 (the page stays dirty).
int WritePage(PageEntry* page);
// Writes the page with its dirty neighbours, lowest file offset first.
int WritePageRun(PageEntry* page);
// Every dirty page of an HD sample, then its wave header; 1 (also for RAM) or 0.
int WriteAllPagesForSI(SampleInfo* sample);
// Frees every page of the sample; 0 and a report at a page that is still dirty.
int FreeAllPagesForSI(SampleInfo* sample);
// Frees every page of the sample whatever its state; a dirty page is reported
// as lost (the caller has tried to write it). Gives the number of lost pages.
int DetachAllPagesForSI(SampleInfo* sample, bool reportLost);
// Frees the page of one block of the sample (the block is going away).
void DetachPageOfBlock(SampleInfo* sample, BlockEntry* block);

// The direction of MovePosition; the numbers are those its callers always passed.
enum MoveMode : int { MOVE_READ = 1, MOVE_WRITE = 2 };
// Raw transfer between a buffer and the file of an HD sample at a byte offset
// of its sample data, bypassing the cache. 1 when every byte was transferred.
int MovePosition(SampleInfo* sample, void* buffer, int64_t bytes, int64_t physicalPosition,
                 MoveMode mode);

// The engine's access to the bytes of an HD sample, coherent with the cache:
// a block held in a page is copied from or into the page (the page becomes
// dirty), any other block goes to the file directly. 8-bit data is in file form
// (unsigned) on both sides. A write past the end grows the sample. 1 on
// success, 0 on failure (also for a RAM sample).
int ReadPosition(SampleInfo* sample, void* buffer, int64_t bytes, int64_t physicalPosition);
int ReadPosition(VPointer* vp, void* buffer, int64_t bytes, int64_t physicalPosition);
int WritePosition(SampleInfo* sample, const void* data, int64_t bytes, int64_t physicalPosition);

// 8-bit data between file form (unsigned) and memory form (signed).
void FlipSignOfBytes(uint8_t* data, int64_t bytes);
