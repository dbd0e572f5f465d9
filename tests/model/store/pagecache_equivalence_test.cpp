// The page cache against a plain model of its rules: every choice ("the
// first page in list order that ...") made by walking a list of pages, as the
// cache did before it had an index. Both are driven through the same random
// reads, writes, held pointers, grows, shrinks, saves and closes; the page each
// block lands in, the pages written back (the file layer's write log, in
// order) and, now and then, the whole state of every page must agree.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/store/pagecache.h"
#include "model/base/prim.h"
#include "platform/file/file.h"
#include "tests/model/store_support.h"

namespace {

using namespace store_test;

// --- the model: the page list walked as the rules read

struct RefBlock {
  int32_t first, end;
  int64_t physStart, physEnd;
};

// A released page keeps its old range and stamp. Only owner -1 tells that the range no longer
// counts.
struct RefPage {
  int id;
  int owner = -1;  // sample slot, -1 for a free page
  int32_t first = 0, end = 0;
  int64_t physStart = 0, physEnd = 0;
  int users = 0;
  // Value of the clock when the last user left; the page with the lowest one is evicted first.
  int32_t stamp = 0;
  bool dirty = false;
};

struct RefWrite {
  int owner;
  int64_t offset, size;
  bool operator==(const RefWrite&) const = default;
};

// Pages live by value in a vector, so a RefPage pointer is good only until the next NewPage or
// Trim. Methods look pages up again on each call instead of keeping pointers.
class RefCache {
 public:
  RefCache(int limit, int bpsCount) : limit_(limit), samples_(bpsCount) {
    // The cache starts with two pages, the same number Trim stops at.
    NewPage();
    NewPage();
  }

  std::vector<RefPage> pages;  // in list order
  std::vector<RefWrite> writes;
  int32_t clock = 0;
  int evictions = 0;  // pages taken from the cached ones

  void SetBlocks(int slot, int bps, int32_t length) {
    samples_[slot].bps = bps;
    samples_[slot].blocks.clear();
    AppendBlocks(slot, 0, int64_t{length} * bps);
  }
  const std::vector<RefBlock>& Blocks(int slot) const { return samples_[slot].blocks; }

  // A pointer placed on block k; the id of its page.
  int Alloc(int slot, int k, bool write) {
    const RefBlock& b = samples_[slot].blocks[k];
    RefPage* p = Holder(slot, b);
    if (!p) {
      p = GetPage();
      p->dirty = false;
      p->owner = slot;
      p->first = b.first;
      p->end = b.end;
      p->physStart = b.physStart;
      p->physEnd = b.physEnd;
    }
    p->users++;
    // The page turns dirty when a write pointer is placed, even if no sample is ever written
    // through it.
    if (write) p->dirty = true;
    return p->id;
  }

  void Leave(int slot, int k) {
    RefPage* p = Holder(slot, samples_[slot].blocks[k]);
    if (!p || p->users <= 0) return;
    // Only the last user to leave stamps the page, and the clock moves on after that. With the
    // clock at 7 the page gets 7 and the clock becomes 8, so no two departures share a stamp.
    if (--p->users == 0) p->stamp = clock++;
  }

  // Writing one page cleans the dirty neighbours in its run too, so the loop passes over those
  // when it reaches them.
  void WriteAll(int slot) {
    for (size_t i = 0; i < pages.size(); ++i)
      if (pages[i].owner == slot && pages[i].dirty) WriteRun(&pages[i]);
  }

  void FreeAll(int slot) {
    for (RefPage& p : pages) {
      if (p.owner != slot) continue;
      // Stops at the first dirty page instead of skipping it: pages earlier in the list are
      // already free, later ones keep their owner even if clean.
      if (p.dirty) return;
      Release(&p);
    }
  }

  // DeleteSample: written, then every page of it free.
  void Close(int slot) {
    // Must come before the release, which clears the dirty flag and would drop the changes
    // unwritten.
    WriteAll(slot);
    for (RefPage& p : pages)
      if (p.owner == slot) Release(&p);
    samples_[slot].blocks.clear();
  }

  // Erases free pages from the front of the list. The size is tested before each one, so of five
  // free pages the first three go and the last two stay. After an erase the index stands still,
  // because the next page has moved into its place.
  void Trim() {
    for (size_t i = 0; i < pages.size() && pages.size() > 2;) {
      if (pages[i].owner < 0 && pages[i].users == 0)
        pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(i));
      else
        ++i;
    }
  }

  void Resize(int slot, int32_t length) {
    Sample& s = samples_[slot];
    const int32_t old = s.blocks.empty() ? 0 : s.blocks.back().end;
    if (length > old) Grow(slot, length);
    if (length < old) Shrink(slot, length);
  }

 private:
  struct Sample {
    int bps = 2;
    std::vector<RefBlock> blocks;
  };

  // Offsets are in bytes, and from must be a multiple of the block size for blocks to stay
  // aligned. The last block is short when to falls inside it; from equal to to adds nothing.
  void AppendBlocks(int slot, int64_t from, int64_t to) {
    Sample& s = samples_[slot];
    for (int64_t at = from; at < to; at += kBlockSize) {
      const int64_t end = std::min<int64_t>(to, at + kBlockSize);
      s.blocks.push_back({static_cast<int32_t>(at / s.bps), static_cast<int32_t>(end / s.bps), at, end});
    }
  }

  // A page is found by its exact sample range, so a change to a block's end must either change its
  // page as well or release it.
  RefPage* Holder(int slot, const RefBlock& b) {
    for (RefPage& p : pages)
      if (p.owner == slot && p.first == b.first && p.end == b.end) return &p;
    return nullptr;
  }

  RefPage* NewPage() {
    pages.push_back(RefPage{nextId_++});
    return &pages.back();
  }

  // Tries in turn the first free page, a new page while under the limit, the unheld page with the
  // oldest stamp, and last a new page beyond the limit. An unheld page seen by the third step has
  // an owner, since a free one would have been returned already.
  RefPage* GetPage() {
    for (RefPage& p : pages)
      if (p.owner < 0 && p.users == 0) return &p;
    if (static_cast<int>(pages.size()) < limit_) return NewPage();
    RefPage* oldest = nullptr;
    for (RefPage& p : pages)
      if (p.users == 0 && p.stamp < clock && (!oldest || p.stamp < oldest->stamp)) oldest = &p;
    // Every page is held, so the list grows past the limit; with a limit of 2 and both pages held,
    // a third is made.
    if (!oldest) return NewPage();
    ++evictions;
    // The write may take in neighbouring pages. They stay cached and clean; only the oldest is
    // released.
    if (oldest->dirty) WriteRun(oldest);
    Release(oldest);
    return oldest;
  }

  static void Release(RefPage* p) {
    p->owner = -1;
    p->users = 0;
    p->dirty = false;
  }

  void Write(RefPage* p) {
    writes.push_back({p->owner, p->physStart, p->physEnd - p->physStart});
    p->dirty = false;
  }

  // Writes the page with the unheld dirty pages of the same owner that touch it, lowest offset
  // first. If blocks 0, 1 and 2 are dirty and block 2 is evicted, the first loop steps down to 1
  // and then 0, and the second writes 0, 1, 2. A clean, held or absent neighbour ends the run.
  void WriteRun(RefPage* page) {
    auto joinable = [&](const RefPage& q) {
      return &q != page && q.owner == page->owner && q.users == 0 && q.dirty;
    };
    RefPage* first = page;
    for (;;) {
      RefPage* before = nullptr;
      for (RefPage& q : pages)
        if (joinable(q) && q.physEnd == first->physStart) {
          before = &q;
          break;
        }
      if (!before) break;
      first = before;
    }
    bool pageDone = false;
    // The starting page is accepted without the joinable test until it is written. Each write
    // clears a dirty flag, so no page is taken twice and the loop ends.
    for (RefPage* at = first; at;) {
      Write(at);
      if (at == page) pageDone = true;
      const int64_t end = at->physEnd;
      at = nullptr;
      for (RefPage& q : pages)
        if ((&q == page && !pageDone) ? q.physStart == end : joinable(q) && q.physStart == end) {
          at = &q;
          break;
        }
    }
  }

  // Nothing is written: changes to a block that is cut off are dropped, and the write log must
  // show no trace of them.
  void DetachBlock(int slot, const RefBlock& b) {
    if (RefPage* p = Holder(slot, b)) Release(p);
  }

  void Grow(int slot, int32_t length) {
    Sample& s = samples_[slot];
    int64_t from = s.blocks.empty() ? 0 : s.blocks.back().physEnd;
    const int64_t to = int64_t{length} * s.bps;
    if (!s.blocks.empty() && s.blocks.back().physEnd - s.blocks.back().physStart < kBlockSize) {
      RefBlock& last = s.blocks.back();
      // The short last block is about to get a new end, under which its page could no longer be
      // found. The page is written back if dirty and then released.
      if (RefPage* p = Holder(slot, last)) {
        if (p->dirty) WriteRun(p);
        Release(p);
      }
      // The last block is filled up first, to the new length or to a full block. If the new length
      // fits in it, from equals to and no block is appended.
      last.physEnd = std::min<int64_t>(to, last.physStart + kBlockSize);
      last.end = static_cast<int32_t>(last.physEnd / s.bps);
      from = last.physEnd;
    }
    AppendBlocks(slot, from, to);
  }

  // Needs a length below the current one, or the search would run off the end. With blocks ending
  // at samples 100, 200 and 300, length 150 shortens the second block and removes the third;
  // length 100 falls on a boundary, so the second goes too.
  void Shrink(int slot, int32_t length) {
    Sample& s = samples_[slot];
    size_t k = 0;
    while (s.blocks[k].end <= length) ++k;
    size_t firstGone = k;
    RefBlock& b = s.blocks[k];
    if (length != b.first) {
      // The page is looked up while the block still has its old end, then both are shortened
      // alike. It keeps its dirty flag and users.
      if (RefPage* p = Holder(slot, b)) {
        p->end = length;
        p->physEnd = b.physStart + int64_t{length - b.first} * s.bps;
      }
      b.end = length;
      b.physEnd = int64_t{length} * s.bps;
      firstGone = k + 1;
    }
    // Pages are detached before the resize because the blocks supply the ranges to find them by.
    for (size_t i = firstGone; i < s.blocks.size(); ++i) DetachBlock(slot, s.blocks[i]);
    s.blocks.resize(firstGone);
  }

  int limit_;
  // Ids are not reused after Trim, which matches the driver's own counter for real pages.
  int nextId_ = 0;
  std::vector<Sample> samples_;
};

// --- the driver

class PageCacheEquivalence : public StoreTest, public ::testing::WithParamInterface<int> {};

struct Held {
  int slot, block;
  VPointer* vp;
};

TEST_P(PageCacheEquivalence, SameChoicesAsTheListWalk) {
  const int limit = GetParam();
  constexpr int kSlots = 6;
  constexpr int kOps = 100000;
  const int bitsOf[kSlots] = {16, 8, 16, 24, 16, 8};
  // Enough blocks that every cache fills up and evicts: the samples are
  // closed and freed often, so a cache much larger than a few hundred pages
  // would never fill.
  const int32_t maxBlocks = limit > 100 ? limit : 12;
  TheSampleBase->sb_PageLimit = limit;

  FileInstrumentation instrument;
  instrument.recordWrites = true;
  SetFileInstrumentation(&instrument);

  std::mt19937 rng(20261212u + static_cast<unsigned>(limit));
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

  RefCache ref(limit, kSlots);
  std::vector<SampleInfo*> real(kSlots, nullptr);
  std::unordered_map<std::string, int> slotOfPath;
  auto path = [&](int slot) { return Path("eq" + std::to_string(slot) + ".S0"); };
  auto bpsOf = [&](int slot) { return BytesPerSample(bitsOf[slot]); };
  auto open = [&](int slot) {
    // Taking off 0, 977 or 1954 samples gives many samples a short last block, the case Grow
    // treats specially.
    const int32_t length = (1 + pick(maxBlocks)) * (kBlockSize / bpsOf(slot)) - pick(3) * 977;
    real[slot] = nullptr;
    real[slot] = CreateSampleOf(length, bitsOf[slot], MEM_HD | MEM_MONO, path(slot), 1);
    ASSERT_NE(real[slot], nullptr);
    ref.SetBlocks(slot, bpsOf(slot), real[slot]->si_Length);
  };
  for (int slot = 0; slot < kSlots; ++slot) {
    slotOfPath[path(slot)] = slot;
    open(slot);
  }

  // Real pages get the model's ids in the order they join the page list.
  std::unordered_map<const PageEntry*, int> idOf;
  int nextId = 0;
  // Relies on new pages joining at the tail: it walks back to the first known page, then numbers
  // the new ones in list order. It has to run after each operation that may add pages, before any
  // id is looked up.
  auto learnNewPages = [&]() {
    std::vector<PageEntry*> fresh;
    for (auto* p = LastEntry<PageEntry>(&TheSampleBase->sb_Pages.list); p && !idOf.count(p); p = PrevEntry(p))
      fresh.push_back(p);
    for (auto it = fresh.rbegin(); it != fresh.rend(); ++it) idOf[*it] = nextId++;
  };
  // A later page could get the address of a deleted one; a stale entry would make it look known
  // and stop learnNewPages too early.
  auto forgetDeletedPages = [&]() {
    std::unordered_map<const PageEntry*, int> kept;
    for (auto* p = FirstEntry<PageEntry>(&TheSampleBase->sb_Pages.list); p; p = NextEntry(p))
      kept[p] = idOf.at(p);
    idOf.swap(kept);
  };
  learnNewPages();

  size_t writesSeen = 0;
  auto compareWrites = [&](int op) {
    ASSERT_EQ(instrument.writes.size(), ref.writes.size()) << "after op " << op;
    for (; writesSeen < ref.writes.size(); ++writesSeen) {
      const FileWriteEvent& w = instrument.writes[writesSeen];
      const RefWrite got{slotOfPath.at(w.path), w.offset, w.size};
      ASSERT_EQ(got, ref.writes[writesSeen]) << "write " << writesSeen << " after op " << op;
    }
  };
  auto compareState = [&](int op) {
    ASSERT_EQ(TheSampleBase->sb_Pages.count, static_cast<int32_t>(ref.pages.size())) << "after op " << op;
    ASSERT_EQ(TheSampleBase->sb_LRUClock, ref.clock);
    size_t i = 0;
    for (auto* p = FirstEntry<PageEntry>(&TheSampleBase->sb_Pages.list); p; p = NextEntry(p), ++i) {
      const RefPage& r = ref.pages[i];
      ASSERT_EQ(idOf.at(p), r.id) << "page " << i << " after op " << op;
      // An owner that is not among the open samples comes out as kSlots, which matches no slot in
      // the model.
      const int owner = p->pe_Owner ? static_cast<int>(std::find(real.begin(), real.end(), p->pe_Owner) - real.begin()) : -1;
      ASSERT_EQ(owner, r.owner) << "page " << i << " after op " << op;
      ASSERT_EQ(p->pe_Users, r.users);
      ASSERT_EQ(p->pe_LRUStamp, r.stamp);
      // The range of a free page is left over from its last owner, so only its users and stamp are
      // compared.
      if (r.owner < 0) continue;
      ASSERT_EQ(bool(p->pe_Flags & PAGE_DIRTY), r.dirty) << "page " << i << " after op " << op;
      ASSERT_EQ(p->pe_FirstSample, r.first);
      ASSERT_EQ(p->pe_EndSample, r.end);
      ASSERT_EQ(p->pe_PhysEnd, r.physEnd);
    }
  };

  std::vector<Held> held;
  // Whatever the outcome, nothing stays open for the fixture to trip over.
  struct Cleanup {
    std::vector<Held>& held;
    std::vector<SampleInfo*>& real;
    // Runs on an early return from a failed assertion too. Pointers go before the samples they
    // point into, and the instrumentation is detached before the local object it refers to is
    // destroyed.
    ~Cleanup() {
      for (const Held& h : held) FreeSamplePointer(h.vp, "TEST", __LINE__);
      for (SampleInfo* s : real)
        if (s) DeleteSampleOf(s, false);
      SetFileInstrumentation(nullptr);
    }
  } cleanup{held, real};
  auto heldOn = [&](int slot) {
    return std::any_of(held.begin(), held.end(), [&](const Held& h) { return h.slot == slot; });
  };
  for (int op = 0; op < kOps; ++op) {
    const int slot = pick(kSlots);
    SampleInfo* s = real[slot];
    const auto& blocks = ref.Blocks(slot);
    // A roll below 800 on an empty sample falls through to the later branches, where a resize can
    // give it blocks again.
    const int roll = pick(1000);
    if (roll < 800 && !blocks.empty()) {
      // A pointer onto a block: read or write, left at once or held a while.
      const int k = pick(static_cast<int>(blocks.size()));
      const bool write = pick(3) == 0;
      VPointer* vp = CreateSamplePointer(s, blocks[k].first, write ? VP_WRITE : VP_READ, "TEST", __LINE__, 0);
      ASSERT_NE(vp, nullptr);
      learnNewPages();
      if (held.size() < 4 && pick(8) == 0) held.push_back({slot, k, vp});
      const int want = ref.Alloc(slot, k, write);
      ASSERT_EQ(idOf.at(vp->vp_Block->be_Page), want) << "op " << op;
      // True unless this pointer was just put on the held list.
      if (held.empty() || held.back().vp != vp) {
        FreeSamplePointer(vp, "TEST", __LINE__);
        ref.Leave(slot, k);
      }
    } else if (roll < 850 && !held.empty()) {
      const size_t i = static_cast<size_t>(pick(static_cast<int>(held.size())));
      FreeSamplePointer(held[i].vp, "TEST", __LINE__);
      ref.Leave(held[i].slot, held[i].block);
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (heldOn(slot)) {
      // Resizing or closing a sample would upset the block indexes kept in held, so a slot with a
      // held pointer sits this turn out.
      continue;
    } else if (roll < 920) {
      // The range includes 0, which removes every block.
      const int32_t length = pick(maxBlocks * (kBlockSize / bpsOf(slot)) + 1);
      ASSERT_TRUE(SetSampleSize(s, length));
      ref.Resize(slot, length);
      learnNewPages();
    } else if (roll < 950) {
      ASSERT_TRUE(WriteAllPagesForSI(s));
      ref.WriteAll(slot);
    } else if (roll < 965) {
      // The result is not asserted, since a dirty page may rightly stop the call.
      FreeAllPagesForSI(s);
      ref.FreeAll(slot);
    } else if (roll < 990) {
      DeleteSampleOf(s, false);
      real[slot] = nullptr;
      ref.Close(slot);
      open(slot);
    } else {
      TrimPageCache();
      ref.Trim();
      forgetDeletedPages();
    }
    compareWrites(op);
    if (op % 997 == 0 || limit < 100) compareState(op);
    // A fatal assertion inside a lambda leaves only the lambda, so the loop has to check for it
    // here.
    if (HasFatalFailure()) return;
  }
  compareState(kOps);
  // Guards against a run that agrees only because the cache never filled.
  EXPECT_GT(ref.evictions, 0);
}

// With limits 2 and 15, six samples of up to 12 blocks compete for the pages; with 256, each
// sample may have up to 256 blocks.
INSTANTIATE_TEST_SUITE_P(Limits, PageCacheEquivalence, ::testing::Values(2, 15, 256));

}  // namespace
