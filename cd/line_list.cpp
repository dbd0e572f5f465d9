/*
 * Keeps text lines in a circular doubly linked list around a sentinel node, so that linking and
 * unlinking need no case for an empty list or an end. First and Next share one cursor, and Remove
 * steps it back when its own node goes, so a walk may delete the line it stands on.
 */
#include "cd/line_list.h"

CTOCLineList::CTOCLineList() { sentinel_.prev = sentinel_.next = &sentinel_; }

CTOCLineList::~CTOCLineList() {
  for (Node* n = sentinel_.next; n != &sentinel_;) {
    Node* next = n->next;
    delete n;
    n = next;
  }
}

int CTOCLineList::Insert(std::string_view text, uint16_t key) {
  if (key == 0) return 0;
  // Lines arrive in order: the walk from the back stops at once.
  Node* at = sentinel_.prev;
  while (at != &sentinel_ && at->key > key) at = at->prev;
  if (at != &sentinel_ && at->key == key) {
    at->text = std::string(text);
    return 0;
  }
  Node* n = new Node{std::string(text), at, at->next, key};
  at->next->prev = n;
  at->next = n;
  ++count_;
  return 1;
}

CTOCLineList::Node* CTOCLineList::Find(uint16_t key) const {
  for (Node* n = sentinel_.next; n != &sentinel_; n = n->next)
    if (n->key == key) return n;
  return nullptr;
}

int CTOCLineList::Remove(uint16_t key) {
  Node* n = key ? Find(key) : nullptr;
  if (!n) return 0;
  // With keys 1, 2, 3 and the cursor on 2, removing 2 leaves it on 1 and Next returns 3.
  if (cursor_ == n) cursor_ = n->prev;
  n->prev->next = n->next;
  n->next->prev = n->prev;
  delete n;
  --count_;
  return 1;
}

CTOCLineList::Node* CTOCLineList::First() {
  cursor_ = &sentinel_;
  return Next();
}

CTOCLineList::Node* CTOCLineList::Next() {
  if (!cursor_) return nullptr;
  cursor_ = cursor_->next;
  if (cursor_ == &sentinel_) cursor_ = nullptr;
  return cursor_;
}
