/*
 * Carries the data of file-backed samples between disk and memory pages and chooses which page is
 * reused. AllocPage finds a block's page or takes one from GetPage, fills it through ReadRaw and
 * enters it in the page index; FreePage ends the use and stamps the page, and from then on GetPage
 * may evict it, writing it first through WritePageRun when dirty. ReadPosition and WritePosition
 * transfer byte ranges without paging them in, but look for a page of every block they cross.
 * Owner, first sample and physical end are hash keys: a page is unhashed before they change and
 * hashed afterwards, and PlacePage follows each change of owner or user count.
 */
#include "model/store/pagecache.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "model/base/prim.h"
#include "model/base/runmemory.h"
#include "model/store/editmark.h"
#include "model/store/write_failure.h"
#include "model/store/pageindex.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/store/vpointer.h"
#include "platform/file/file.h"
#include "platform/ui/messages.h"

namespace {

constexpr const char* kPrim = "PRIM";

bool IsDirty(const PageEntry* p) { return p->pe_Flags & PAGE_DIRTY; }

}  // namespace

namespace {

// A page that belongs to no sample any more. Its block forgets it, so no
// block ever remembers a page that may be deleted.
void ReleasePage(PageEntry* page) {
  // The block may have been given another page since, so its memory of a page is cleared only
  // while it still names this one.
  if (page->pe_Owner && page->pe_Block && page->pe_Block->be_Page == page)
    page->pe_Block->be_Page = nullptr;
  // Must come before the owner is cleared: UnhashPage does nothing for a page without an owner,
  // and the table entries would stay behind.
  UnhashPage(page);
  page->pe_Owner = nullptr;
  page->pe_Block = nullptr;
  page->pe_Flags = 0;
  page->pe_Users = 0;
  // With neither owner nor users the page now moves from the LRU list to the free heap.
  PlacePage(page);
}


// Reads up to bytes at a byte offset of the sample data; the count read, or -1
// when the file cannot be reached (reported).
int64_t ReadRaw(SampleInfo* sample, void* buffer, int64_t bytes, int64_t position) {
  SIExtension* ext = sample->si_Extension;
  if (!ext) {
    InternalError("No SI-Extension in MovePosition", kPrim, __LINE__);
    return -1;
  }
  if (!ext->se_File) {
    InternalError("No FilePointer in MovePosition", kPrim, __LINE__);
    return -1;
  }
  // Positions count from the start of the sample data. With the data at offset 44, position 32768
  // seeks to 32812.
  const int64_t at = ext->se_DataOffset + position;
  if (mmioSeek(ext->se_File, at, MMIO_SEEK_SET) != at) {
    MessageBoxText("SeekError in MovePosition");
    return -1;
  }
  // One box for the whole operation, not one for each page it reads.
  errno = 0;
  const int64_t got = mmioRead(ext->se_File, buffer, bytes);
  if (got != bytes) {
    // Kept at once, because the calls that follow may change errno. A short read without an error
    // means the file ended early, and only then is its length looked up for the report.
    const int error = errno;
    NoteStoreReadFailure(ext->se_Path, at, bytes, got, error, error == 0 ? mmioLength(ext->se_File) : -1);
  }
  // A short count is handed on as it is: AllocPage fills up with silence, MovePosition turns it
  // into a failure.
  return got;
}

bool CheckFileSample(SampleInfo* sample, const char* ramText) {
  if (!sample) {
    InternalError("No SampleInfo in ReadPosition", kPrim, __LINE__);
    return false;
  }
  if (!(sample->si_Flags & MEM_HD)) {
    InternalError(ramText, kPrim, __LINE__);
    return false;
  }
  return true;
}

}  // namespace

// Toggling the top bit converts in both directions: 0x80 in the file is 0x00 in memory, 0xFF is
// 0x7F. A second call restores the data, which WritePage relies on.
void FlipSignOfBytes(uint8_t* data, int64_t bytes) {
  // Eight bytes at a time: every page-in and write-back of 8-bit data passes here.
  int64_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    uint64_t word;
    // Copied rather than cast, since ReadPosition and WritePosition pass addresses of any
    // alignment. The mask is the same for each byte, so byte order plays no part.
    std::memcpy(&word, data + i, 8);
    word ^= 0x8080808080808080ull;
    std::memcpy(data + i, &word, 8);
  }
  for (; i < bytes; ++i) data[i] ^= 0x80;
}

PageEntry* NewPage(int force) {
  SampleBase* sb = TheSampleBase;
  if (!force && sb->sb_Pages.count >= sb->sb_PageLimit) return nullptr;
  auto* page = static_cast<PageEntry*>(MyAllocGlobalPtr(sizeof(PageEntry), MEMTYPE_PE));
  if (!page) {
    InternalError("No memory for PE", kPrim, __LINE__);
    return nullptr;
  }
  page->pe_Memory = TakeRunPiece(MEMTYPE_PAGES);
  if (!page->pe_Memory) {
    // Without force the caller can still reuse a cached page, so running out of page memory is
    // only reported when a page was demanded.
    if (force) InternalError("No memory for PageMemory!", kPrim, __LINE__);
    MyFreeGlobalPtr(page, sizeof(PageEntry), MEMTYPE_PE);
    return nullptr;
  }
  page->pe_Size = kBlockSize;
  page->pe_Owner = nullptr;
  page->pe_Block = nullptr;
  page->pe_Flags = 0;
  page->pe_Users = 0;
  page->pe_FirstSample = page->pe_EndSample = 0;
  page->pe_PhysStart = page->pe_PhysEnd = 0;
  page->pe_LRUStamp = 0;
  // Listed and counted before indexing, since IndexNewPage sizes the free heap and the hash tables
  // by the page count and may walk the list to refill them.
  AddTail(&sb->sb_Pages.list, page);
  sb->sb_Pages.count++;
  IndexNewPage(page);
  return page;
}

void DeletePage(PageEntry* page) {
  if (!page) {
    InternalError("No Page", kPrim, __LINE__);
    return;
  }
  SampleBase* sb = TheSampleBase;
  // Runs while the count still includes this page: IndexDeletePage drops the whole index when it
  // sees a count of one.
  IndexDeletePage(page);
  if (!page->pe_Memory)
    InternalError("Page has no memory", kPrim, __LINE__);
  else if (!ReturnRunPiece(page->pe_Memory))
    MyFreeGlobalPtr(page->pe_Memory, kBlockSize, MEMTYPE_PAGES);
  MyFreeGlobalPtr(page, sizeof(PageEntry), MEMTYPE_PE);
  sb->sb_Pages.count--;
}

void TrimPageCache() {
  SampleBase* sb = TheSampleBase;
  if (!sb || sb->sb_Projekts.count > 0 || sb->sb_PLProjekts.count > 0) return;
  // Pages that still hold a sample's block are kept: dropping one would lose
  // its data.
  auto* p = FirstEntry<PageEntry>(&sb->sb_Pages.list);
  // Kept pages count as well, so more than two can remain: with five pages that all have an owner,
  // none is deleted.
  while (p && sb->sb_Pages.count > 2) {
    auto* next = NextEntry(p);
    if (!p->pe_Owner && p->pe_Users == 0) {
      RemoveNode(p);
      DeletePage(p);
    }
    p = next;
  }
}

// The page returned is still on the free heap. The caller must give it an owner or a user and call
// PlacePage before the next GetPage, or the same page is handed out twice.
PageEntry* GetPage() {
  SampleBase* sb = TheSampleBase;
  if (PageEntry* p = FirstFreePage()) return p;
  if (sb->sb_Pages.count < sb->sb_PageLimit)
    if (PageEntry* p = NewPage(0)) return p;
  // Only pages that have been left since the clock started count as used.
  PageEntry* oldest = OldestCachedPage();
  // FreePage stamps a page before it advances the clock, so with the clock at 8 the page left last
  // bears 7. No cached page at all means that every page is in use, and the cache then grows past
  // its limit.
  if (!oldest || oldest->pe_LRUStamp >= sb->sb_LRUClock) return NewPage(1);
  // When the write fails the page keeps its owner and its changes, and the cache grows instead of
  // losing them.
  if (IsDirty(oldest) && !WritePageRun(oldest)) return NewPage(1);
  ReleasePage(oldest);
  return oldest;
}

PageEntry* FindPageOfBlock(const SampleInfo* sample, const BlockEntry* block) {
  if (!sample || !block) return nullptr;
  // The block remembers its last page; it is the one when it still matches.
  PageEntry* p = block->be_Page;
  // Owner and sample range must both match, so a page reused for another block since, or a block
  // cut without its page, is not taken for a hit.
  auto holds = [&](const PageEntry* q) {
    return q->pe_Owner == sample && q->pe_FirstSample == block->be_FirstSample &&
           q->pe_EndSample == block->be_EndSample;
  };
  if (p && p->pe_Memory && holds(p)) return p;
  return FindPageByFirstSample(sample, block->be_FirstSample, holds);
}

bool SampleFileHoldsSpan(SampleInfo* s, int64_t from, int64_t count) {
  SIExtension* ext = s ? s->si_Extension : nullptr;
  if (!ext || !ext->se_File || !(s->si_Flags & MEM_HD)) return true;
  const int64_t length = mmioLength(ext->se_File);
  if (length < 0) return true;
  for (auto* b = FirstEntry<BlockEntry>(&s->si_Blocks.list); b; b = NextEntry(b)) {
    // Both ranges exclude their end: for samples 100 to 150, a block ending at 100 and one
    // starting at 150 are skipped.
    if (b->be_EndSample <= from || b->be_FirstSample >= from + count) continue;
    if ((b->be_Flags & (BLOCK_RAM | BLOCK_NOREAD)) || FindPageOfBlock(s, b)) continue;
    // The whole block is tested even when the span touches only part of it, because AllocPage
    // reads blocks whole.
    const int64_t at = ext->se_DataOffset + b->be_PhysStart;
    if (at + b->be_Size <= length) continue;
    // Reports what is left of the block: 32768 bytes wanted at 100000 in a file of 110000 give
    // 10000, and a file ending before the block gives 0.
    NoteStoreReadFailure(ext->se_Path, at, b->be_Size, std::max<int64_t>(0, length - at), 0, length);
    return false;
  }
  return true;
}

PageEntry* FindthisPage(VPointer* vp) {
  if (!vp) {
    InternalError("No BP in FindthisPage", kPrim, __LINE__);
    return nullptr;
  }
  return FindPageOfBlock(vp->vp_Sample, vp->vp_Block);
}

int AllocPage(VPointer* vp) {
  if (!vp) {
    InternalError("No BP in AllocPage", kPrim, __LINE__);
    return 0;
  }
  BlockEntry* b = vp->vp_Block;
  // RAM blocks need no page and count no user; FreePage skips them too, so the counts stay
  // balanced.
  if (b->be_Flags & BLOCK_RAM) return 1;
  SampleInfo* s = vp->vp_Sample;
  PageEntry* page = FindPageOfBlock(s, b);
  if (!page) {
    page = GetPage();
    if (!page) {
      InternalError("No GetPage in AllocPage", kPrim, __LINE__);
      return 0;
    }
    page->pe_Flags = 0;
    if (!(b->be_Flags & BLOCK_NOREAD)) {
      int64_t got = ReadRaw(s, page->pe_Memory, b->be_Size, b->be_PhysStart);
      // An unreadable file is treated like an empty one: the page becomes silence, the failure is
      // counted below and the call still returns 1.
      if (got < 0) got = 0;
      // Only the bytes read are flipped, and before the rest is zeroed: zero is already silence in
      // memory form, and flipping it would give 0x80.
      if (s->si_BytesPerSample == 1) FlipSignOfBytes(page->pe_Memory, got);
      // Bytes the file did not give are silence, never another block's data;
      // the pointer keeps count, so a copy can tell it did not get the data.
      if (got < b->be_Size) {
        std::memset(page->pe_Memory + got, 0, static_cast<size_t>(b->be_Size - got));
        vp->vp_Failures++;
      }
    }
    UnhashPage(page);
    // All identity fields are set before HashPage, which takes its keys from the owner, the first
    // sample and the physical end.
    page->pe_Owner = s;
    page->pe_FirstSample = b->be_FirstSample;
    page->pe_EndSample = b->be_EndSample;
    page->pe_PhysStart = b->be_PhysStart;
    page->pe_PhysEnd = b->be_PhysEnd;
    page->pe_Block = b;
    HashPage(page);
  }
  b->be_Memory = page->pe_Memory;
  b->be_Page = page;
  page->pe_Users++;
  if (vp->vp_Mode & VP_WRITE) NoteSampleFileChange(s);
  // Added to the flags, not assigned, so a reader joining the page does not wipe the dirty mark
  // left by a writer.
  page->pe_Flags |= vp->vp_Mode;
  // The raised user count takes the page off the free heap or the LRU list, so GetPage cannot pick
  // it while a pointer stands on it.
  PlacePage(page);
  return 1;
}

void FreePage(VPointer* vp) {
  if (!vp) {
    InternalError("No BP in FreePage", kPrim, __LINE__);
    return;
  }
  if (vp->vp_Block->be_Flags & BLOCK_RAM) return;
  // The page is looked up from the pointer's present block, so the pointer must leave its page
  // before it is moved to another block.
  PageEntry* page = FindthisPage(vp);
  if (!page || page->pe_Users <= 0) return;
  if (--page->pe_Users == 0) {
    // Stamped only when the last user leaves, and before PlacePage, which sorts the LRU list by
    // this stamp.
    page->pe_LRUStamp = TheSampleBase->sb_LRUClock++;
    PlacePage(page);
  }
}

void SetPageEnd(PageEntry* page, int32_t endSample, int64_t physEnd) {
  if (!page) return;
  // The physical end is a hash key. If it went from 32768 to 16384 first, the removal would search
  // under 16384 and could miss the entry stored under 32768.
  UnhashPage(page);
  page->pe_EndSample = endSample;
  page->pe_PhysEnd = physEnd;
  if (page->pe_Owner) HashPage(page);
}

namespace {

// The cache's own writes (pages going back, data written past the pages):
// a full disk fails every one of them, so the first failure of an operation
// is told once with its reason and stops the operation, and the rest are
// silent.
int WriteCacheData(SampleInfo* s, const void* data, int64_t bytes, int64_t physicalPosition) {
  if (!CheckFileSample(s, "SI is MEM_RAM in WriteCacheData")) return 0;
  NoteSampleFileChange(s);
  SIExtension* ext = s->si_Extension;
  if (!ext || !ext->se_File) {
    InternalError("No file in WriteCacheData", kPrim, __LINE__);
    return 0;
  }
  const int64_t at = ext->se_DataOffset + physicalPosition;
  // Cleared so that an older error is not given as the reason. A failed seek and a short write
  // both end in the report below.
  errno = 0;
  if (mmioSeek(ext->se_File, at, MMIO_SEEK_SET) == at && CheckedWrite(ext->se_File, data, bytes, ext->se_Path, 0) == bytes)
    return 1;
  NoteStoreWriteFailure(ext->se_Path, errno);
  return 0;
}

}  // namespace

int WritePage(PageEntry* page) {
  if (!page || !page->pe_Owner) {
    InternalError("No PageEntry in WritePage", kPrim, __LINE__);
    return 0;
  }
  SampleInfo* s = page->pe_Owner;
  // Only the block's own bytes are written, not the full page; a short last block would otherwise
  // push stale bytes past the end of the data.
  const int64_t bytes = page->pe_PhysEnd - page->pe_PhysStart;
  const bool bytesSigned = s->si_BytesPerSample == 1;
  if (bytesSigned) FlipSignOfBytes(page->pe_Memory, bytes);
  const int ok = WriteCacheData(s, page->pe_Memory, bytes, page->pe_PhysStart);
  // Flipped back whether or not the write succeeded, since the page stays in use in memory form.
  if (bytesSigned) FlipSignOfBytes(page->pe_Memory, bytes);
  if (!ok) return 0;  // said once by WriteCacheData
  page->pe_Flags &= ~PAGE_DIRTY;
  // The file holds the block from now on, so a later page-in has to read it.
  if (page->pe_Block) page->pe_Block->be_Flags &= ~BLOCK_NOREAD;
  return 1;
}

int WritePageRun(PageEntry* page) {
  if (!page || !page->pe_Owner) return WritePage(page);
  SampleInfo* owner = page->pe_Owner;
  // Neighbours still in use are left out; the page asked for is written even if it has users.
  auto joinable = [&](const PageEntry* q) {
    return q != page && q->pe_Users == 0 && IsDirty(q);
  };
  const int bps = std::max(owner->si_BytesPerSample, 1);
  // Back to the earliest dirty neighbour, then forward in file order.
  PageEntry* first = page;
  // If the page starts at 98304 and a dirty unused page ends there, the search goes on from that
  // page's start, until no such neighbour is found.
  for (;;) {
    const int64_t start = first->pe_PhysStart;
    PageEntry* before =
        FindPageByPhysEnd(owner, start, [&](const PageEntry* q) { return joinable(q) && q->pe_PhysEnd == start; });
    if (!before) break;
    first = before;
  }
  PageEntry* at = first;
  bool pageDone = false;
  while (at) {
    if (!WritePage(at)) return 0;
    if (at == page) pageDone = true;
    const int64_t end = at->pe_PhysEnd;
    // The index is keyed by first sample, so the byte offset is divided: at two bytes per sample,
    // offset 65536 is sample 32768. The requested page is accepted once, when the run reaches it.
    at = FindPageByFirstSample(owner, end / bps, [&](const PageEntry* q) {
      return q->pe_PhysStart == end && ((q == page && !pageDone) || joinable(q));
    });
  }
  return 1;
}

int WriteAllPagesForSI(SampleInfo* sample) {
  if (!sample) {
    InternalError("No SI in WriteAllPagesForSI", kPrim, __LINE__);
    return 0;
  }
  if (!(sample->si_Flags & MEM_HD)) return 1;
  for (auto* p = FirstEntry<PageEntry>(&TheSampleBase->sb_Pages.list); p; p = NextEntry(p)) {
    if (p->pe_Owner != sample) continue;
    if (p->pe_Users > 0) InternalError("Page used in WriteAllPagesForSI", kPrim, __LINE__);
    // A run also cleans neighbours further down the list, so the loop then passes them without
    // writing them twice.
    if (IsDirty(p) && !WritePageRun(p)) return 0;
  }
  // Reached only when every dirty page was written; after a failure the header is left as it was.
  UpdateWaveHeader(sample);
  return 1;
}

int FreeAllPagesForSI(SampleInfo* sample) {
  for (auto* p = FirstEntry<PageEntry>(&TheSampleBase->sb_Pages.list); p; p = NextEntry(p)) {
    if (p->pe_Owner != sample) continue;
    if (p->pe_Users > 0) InternalError("Page used in FreeAllPagesForSI", kPrim, __LINE__);
    if (IsDirty(p)) {
      InternalError("Page not written in FreeAllPagesForSI", kPrim, __LINE__);
      // Pages met before the dirty one are already released at this point, so a failure leaves the
      // sample partly detached. WriteAllPagesForSI has to succeed first.
      return 0;
    }
    ReleasePage(p);
  }
  return 1;
}

int DetachAllPagesForSI(SampleInfo* sample, bool reportLost) {
  int lost = 0;
  for (auto* p = FirstEntry<PageEntry>(&TheSampleBase->sb_Pages.list); p; p = NextEntry(p)) {
    if (p->pe_Owner != sample) continue;
    if (IsDirty(p)) {
      // Counted even when the caller wants no report.
      ++lost;
      if (reportLost)
        InternalError("Page not written, its changes are lost", kPrim, __LINE__);
    }
    ReleasePage(p);
  }
  return lost;
}

void DetachPageOfBlock(SampleInfo* sample, BlockEntry* block) {
  if (PageEntry* p = FindPageOfBlock(sample, block)) {
    if (p->pe_Users > 0) InternalError("Page used in SetSampleSizeSub", kPrim, __LINE__);
    // Changes in the page are dropped without being written.
    ReleasePage(p);
  }
  block->be_Page = nullptr;
}

int MovePosition(SampleInfo* sample, void* buffer, int64_t bytes, int64_t physicalPosition,
                 MoveMode mode) {
  if (!CheckFileSample(sample, "SI is MEM_RAM  MovePosition")) return 0;
  // No sign conversion takes place here: 8-bit data stays in file form. A short read counts as a
  // failure.
  if (mode == MOVE_READ) return ReadRaw(sample, buffer, bytes, physicalPosition) == bytes ? 1 : 0;
  NoteSampleFileChange(sample);
  SIExtension* ext = sample->si_Extension;
  if (!ext) {
    InternalError("No SI-Extension in MovePosition", kPrim, __LINE__);
    return 0;
  }
  if (!ext->se_File) {
    InternalError("No FilePointer in MovePosition", kPrim, __LINE__);
    return 0;
  }
  const int64_t at = ext->se_DataOffset + physicalPosition;
  if (mmioSeek(ext->se_File, at, MMIO_SEEK_SET) != at) {
    MessageBoxText("SeekError in MovePosition");
    return 0;
  }
  return CheckedWrite(ext->se_File, buffer, bytes, ext->se_Path, 1) == bytes ? 1 : 0;
}

int ReadPosition(SampleInfo* sample, void* buffer, int64_t bytes, int64_t physicalPosition) {
  if (!CheckFileSample(sample, "SI is MEM_RAM in ReadPosition")) return 0;
  if (bytes < 0 || physicalPosition < 0) return 0;
  if (bytes == 0) return 1;
  const int bps = sample->si_BytesPerSample;
  const int64_t end = physicalPosition + bytes;
  // Widened before multiplying: 1,500,000,000 samples of two bytes exceed 32 bits. A range
  // reaching past the end is refused before anything is copied.
  if (end > static_cast<int64_t>(sample->si_Length) * bps) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  // Blocks without a page are read from the file in one run.
  int64_t runStart = physicalPosition, runEnd = physicalPosition;
  auto flush = [&]() {
    if (runEnd > runStart &&
        !MovePosition(sample, out + (runStart - physicalPosition), runEnd - runStart, runStart,
                      MOVE_READ))
      return false;
    runStart = runEnd;
    return true;
  };
  BlockEntry* b = FindBlockEntry(sample, static_cast<int32_t>(physicalPosition / bps));
  for (int64_t at = physicalPosition; at < end && b; b = NextEntry(b)) {
    const int64_t segEnd = std::min(end, b->be_PhysEnd);
    if (b->be_Flags & BLOCK_RAM) return 0;
    if (PageEntry* page = FindPageOfBlock(sample, b)) {
      // The pending run ends where this page begins. With three blocks of 32768 bytes and a page
      // on the middle one, 0 to 32768 is read here, the page is copied, and 65536 to 98304 follows
      // in the last flush.
      if (!flush()) return 0;
      uint8_t* dst = out + (at - physicalPosition);
      std::memcpy(dst, page->pe_Memory + (at - b->be_PhysStart), static_cast<size_t>(segEnd - at));
      if (bps == 1) FlipSignOfBytes(dst, segEnd - at);
      // The run restarts behind the page; otherwise the next flush would overwrite the copied
      // bytes with older ones from the file.
      runStart = segEnd;
    }
    runEnd = segEnd;
    at = segEnd;
  }
  // The second test catches a block list that ends before the requested range does.
  return flush() && runEnd == end ? 1 : 0;
}

int ReadPosition(VPointer* vp, void* buffer, int64_t bytes, int64_t physicalPosition) {
  return ReadPosition(vp ? vp->vp_Sample : nullptr, buffer, bytes, physicalPosition);
}

int WritePosition(SampleInfo* sample, const void* data, int64_t bytes, int64_t physicalPosition) {
  if (!CheckFileSample(sample, "SI is MEM_RAM in WritePosition")) return 0;
  if (bytes < 0 || physicalPosition < 0) return 0;
  if (bytes == 0) return 1;
  NoteSampleFileChange(sample);
  const int bps = sample->si_BytesPerSample;
  const int64_t end = physicalPosition + bytes;
  // Rounded up to whole samples: a write ending at byte 7 with two bytes per sample needs 4
  // samples.
  const int64_t needed = (end + bps - 1) / bps;
  if (needed > INT32_MAX) return 0;
  // Grown before the walk, so that blocks exist for the whole range.
  if (needed > sample->si_Length && !SetSampleSize(sample, static_cast<int32_t>(needed))) return 0;
  const auto* in = static_cast<const uint8_t*>(data);
  int64_t runStart = physicalPosition, runEnd = physicalPosition;
  auto flush = [&]() {
    if (runEnd > runStart &&
        !WriteCacheData(sample, in + (runStart - physicalPosition), runEnd - runStart, runStart))
      return false;
    runStart = runEnd;
    return true;
  };
  BlockEntry* b = FindBlockEntry(sample, static_cast<int32_t>(physicalPosition / bps));
  for (int64_t at = physicalPosition; at < end && b; b = NextEntry(b)) {
    const int64_t segEnd = std::min(end, b->be_PhysEnd);
    if (b->be_Flags & BLOCK_RAM) return 0;
    if (PageEntry* page = FindPageOfBlock(sample, b)) {
      if (!flush()) return 0;
      uint8_t* dst = page->pe_Memory + (at - b->be_PhysStart);
      std::memcpy(dst, in + (at - physicalPosition), static_cast<size_t>(segEnd - at));
      if (bps == 1) FlipSignOfBytes(dst, segEnd - at);
      // This part reaches the file only when the page is written back, so the direct run skips it.
      page->pe_Flags |= PAGE_DIRTY;
      runStart = segEnd;
    } else {
      // The file now holds what was written here: a later page-in must read it.
      b->be_Flags &= ~BLOCK_NOREAD;
    }
    runEnd = segEnd;
    at = segEnd;
  }
  return flush() && runEnd == end ? 1 : 0;
}
