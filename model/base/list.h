#pragma once
// Intrusive doubly linked lists. The header doubles as the two boundary nodes:
// the head boundary is the header itself (its "next" is first, its "prev" the
// null word) and the end boundary starts at the null word (its "next" is null,
// its "prev" is last). A walk from first stops at the node whose next is null.
// The count word beside every header is kept by the owner of the list; the
// operations here never touch it. ui thread.
#include <cstdint>

struct ListNode {
  ListNode* next;
  ListNode* prev;
};

struct ListHeader {
  ListNode* first;
  ListNode* null;  // always null
  ListNode* last;
};

// A list header with the owner's count word.
struct CountedList {
  ListHeader list;
  int32_t count;
};

inline ListNode* HeadBoundary(ListHeader* l) { return reinterpret_cast<ListNode*>(&l->first); }
inline ListNode* EndBoundary(ListHeader* l) { return reinterpret_cast<ListNode*>(&l->null); }

ListHeader* InitList(ListHeader* list);
inline void InitList(CountedList* l) {
  InitList(&l->list);
  l->count = 0;
}
void AddHead(ListHeader* list, ListNode* node);
void AddTail(ListHeader* list, ListNode* node);
// Links node after pred; with no pred at the front, with the end boundary of
// the list (a node whose next is null) at the end.
void InsertNode(ListHeader* list, ListNode* node, ListNode* pred);
// Unlinks node from whatever list holds it; its own links keep their values.
void RemoveNode(ListNode* node);
ListNode* RemoveHead(ListHeader* list);
ListNode* RemoveTail(ListHeader* list);
inline bool IsListEmpty(const ListHeader* list) { return list->first->next == nullptr; }

// Typed walks over records that begin with their links (derive from ListNode).
template <typename T>
T* FirstEntry(ListHeader* l) {
  ListNode* n = l->first;
  return n->next ? static_cast<T*>(n) : nullptr;
}
template <typename T>
T* LastEntry(ListHeader* l) {
  ListNode* n = l->last;
  return n->prev ? static_cast<T*>(n) : nullptr;
}
template <typename T>
T* NextEntry(T* e) {
  ListNode* n = e->next;
  return n && n->next ? static_cast<T*>(n) : nullptr;
}
template <typename T>
T* PrevEntry(T* e) {
  ListNode* n = e->prev;
  return n && n->prev ? static_cast<T*>(n) : nullptr;
}
