/*
 * Checks the intrusive list, where an entry is itself the node and the header closes the chain at
 * both ends. In an empty header first holds the address of null and last the address of first, and
 * taking out the last entry has to bring exactly this state back. The tests read lists in both
 * directions or compare these pointers.
 */
#include "model/base/list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Item : ListNode {
  int value;
};

std::vector<int> Forward(ListHeader* l) {
  std::vector<int> v;
  for (auto* i = FirstEntry<Item>(l); i; i = NextEntry(i)) v.push_back(i->value);
  return v;
}

// Each value goes in at the front, so a walk over the prev links gives the same order as Forward
// and both can be compared with one expected list.
std::vector<int> Backward(ListHeader* l) {
  std::vector<int> v;
  for (auto* i = LastEntry<Item>(l); i; i = PrevEntry(i)) v.insert(v.begin(), i->value);
  return v;
}

TEST(List, EmptyListHasBoundaryLayout) {
  ListHeader l;
  InitList(&l);
  EXPECT_EQ(l.first, reinterpret_cast<ListNode*>(&l.null));
  EXPECT_EQ(l.null, nullptr);
  EXPECT_EQ(l.last, reinterpret_cast<ListNode*>(&l.first));
  EXPECT_TRUE(IsListEmpty(&l));
}

TEST(List, RemoveFromEmptyGivesNullAndKeepsHeader) {
  ListHeader l;
  InitList(&l);
  // The copied pointers still aim into l, so they can be compared with l after the calls.
  ListHeader before = l;
  EXPECT_EQ(RemoveHead(&l), nullptr);
  EXPECT_EQ(RemoveTail(&l), nullptr);
  EXPECT_EQ(l.first, before.first);
  EXPECT_EQ(l.null, nullptr);
  EXPECT_EQ(l.last, before.last);
}

TEST(List, AddTailThenRemoveHeadRestoresEmptyList) {
  ListHeader l;
  InitList(&l);
  Item a{};
  a.value = 1;
  AddTail(&l, &a);
  EXPECT_EQ(RemoveHead(&l), &a);
  EXPECT_TRUE(IsListEmpty(&l));
  EXPECT_EQ(l.first, reinterpret_cast<ListNode*>(&l.null));
  EXPECT_EQ(l.last, reinterpret_cast<ListNode*>(&l.first));
}

TEST(List, InsertNodeWithoutPredAndAtEndBoundary) {
  ListHeader l;
  InitList(&l);
  Item a{}, b{}, c{}, d{};
  a.value = 1, b.value = 2, c.value = 3, d.value = 4;
  InsertNode(&l, &b, nullptr);                 // into the empty list
  InsertNode(&l, &a, nullptr);                 // no pred: first
  InsertNode(&l, &d, EndBoundary(&l));         // end boundary: last, list not empty
  InsertNode(&l, &c, &b);                      // after an inner node
  // The list grew as 2, then 1 2, then 1 2 4, then 1 2 3 4.
  EXPECT_EQ(Forward(&l), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Backward(&l), (std::vector<int>{1, 2, 3, 4}));
  // The end boundary of an empty list also appends.
  ListHeader e;
  InitList(&e);
  Item x{};
  x.value = 9;
  InsertNode(&e, &x, EndBoundary(&e));
  EXPECT_EQ(Forward(&e), (std::vector<int>{9}));
}

TEST(List, RemoveNodeJoinsNeighboursAndKeepsOwnLinks) {
  ListHeader l;
  InitList(&l);
  Item a{}, b{}, c{};
  a.value = 1, b.value = 2, c.value = 3;
  AddTail(&l, &a);
  AddTail(&l, &b);
  AddTail(&l, &c);
  // No header is passed: b's own links lead to both neighbours.
  RemoveNode(&b);
  EXPECT_EQ(b.next, &c);
  EXPECT_EQ(b.prev, &a);
  EXPECT_EQ(Forward(&l), (std::vector<int>{1, 3}));
  EXPECT_EQ(RemoveTail(&l), &c);
  EXPECT_EQ(RemoveTail(&l), &a);
  EXPECT_TRUE(IsListEmpty(&l));
}

}  // namespace
