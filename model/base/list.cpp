/*
 * Links and unlinks nodes with the same pointer writes wherever they stand, because the header's
 * own words serve as neighbours at both ends; a list must therefore pass through InitList first.
 */
#include "model/base/list.h"

ListHeader* InitList(ListHeader* list) {
  list->first = EndBoundary(list);
  // Both boundaries share this word, so the ends of every walk depend on it staying null.
  list->null = nullptr;
  list->last = HeadBoundary(list);
  return list;
}

void AddHead(ListHeader* list, ListNode* node) {
  ListNode* head = HeadBoundary(list);
  ListNode* first = list->first;
  node->next = first;
  node->prev = head;
  first->prev = node;
  head->next = node;
}

void AddTail(ListHeader* list, ListNode* node) {
  ListNode* end = EndBoundary(list);
  ListNode* last = list->last;
  node->next = end;
  node->prev = last;
  last->next = node;
  end->prev = node;
}

void InsertNode(ListHeader* list, ListNode* node, ListNode* pred) {
  if (!pred) {
    AddHead(list, node);
    return;
  }
  if (!pred->next) {  // the end boundary
    AddTail(list, node);
    return;
  }
  ListNode* succ = pred->next;
  node->next = succ;
  node->prev = pred;
  succ->prev = node;
  pred->next = node;
}

void RemoveNode(ListNode* node) {
  node->prev->next = node->next;
  node->next->prev = node->prev;
}

ListNode* RemoveHead(ListHeader* list) {
  ListNode* first = list->first;
  // An empty list's first is the end boundary, which must not be unlinked.
  if (!first->next) return nullptr;
  RemoveNode(first);
  return first;
}

ListNode* RemoveTail(ListHeader* list) {
  ListNode* last = list->last;
  if (!last->prev) return nullptr;
  RemoveNode(last);
  return last;
}
