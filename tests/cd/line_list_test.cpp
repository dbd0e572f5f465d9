/*
 * Exercises the TOC line list through its own calls: insertion in ascending key order, replacement
 * under an existing key, refusal of key 0, and removal while First and Next walk the list. Keys
 * reads a list by walking it, so it moves the one cursor that the list keeps.
 */
#include "cd/line_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint16_t> Keys(CTOCLineList& l) {
  std::vector<uint16_t> out;
  for (auto* n = l.First(); n; n = l.Next()) out.push_back(n->key);
  return out;
}

TEST(TocLineList, SortedUniqueKeysAndKeyZeroRefused) {
  CTOCLineList l;
  EXPECT_EQ(l.Insert("five", 5), 1);
  EXPECT_EQ(l.Insert("two", 2), 1);
  EXPECT_EQ(l.Insert("nine", 9), 1);
  EXPECT_EQ(Keys(l), (std::vector<uint16_t>{2, 5, 9}));
  EXPECT_EQ(l.Insert("FIVE", 5), 0);  // replaces the text, adds nothing
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Find(5)->text, "FIVE");
  EXPECT_EQ(l.Insert("zero", 0), 0);
  EXPECT_EQ(l.Find(0), nullptr);
  EXPECT_EQ(l.Remove(7), 0);
  EXPECT_EQ(l.Count(), 3);
}

TEST(TocLineList, RemovingDuringAWalkContinuesWithTheNextNode) {
  CTOCLineList l;
  for (uint16_t k : {1, 2, 3, 4}) l.Insert("x", k);
  std::vector<uint16_t> seen;
  for (auto* n = l.First(); n; n = l.Next()) {
    seen.push_back(n->key);
    // Keys 2 and 4 go while the cursor stands on them; Next must still reach 3 after the first and
    // end cleanly after the second.
    if (n->key % 2 == 0) l.Remove(n->key);
  }
  EXPECT_EQ(seen, (std::vector<uint16_t>{1, 2, 3, 4}));
  EXPECT_EQ(Keys(l), (std::vector<uint16_t>{1, 3}));
  // Removing the first node under the cursor falls back on the sentinel.
  l.First();
  l.Remove(1);
  EXPECT_EQ(l.Next()->key, 3);
  EXPECT_EQ(l.Next(), nullptr);
  EXPECT_EQ(l.Next(), nullptr);  // stays at the end until First
  EXPECT_EQ(l.First()->key, 3);
}

}  // namespace
