#pragma once
// The lines of a table-of-contents text keyed by their line number while it is
// parsed: each pass of the parser walks what is left and removes the lines it
// consumes. Keys are unique and sorted; key 0 is never stored.
#include <cstdint>
#include <string>
#include <string_view>

class CTOCLineList {
 public:
  struct Node {
    std::string text;
    Node* prev = nullptr;
    Node* next = nullptr;
    uint16_t key = 0;
  };

  CTOCLineList();
  ~CTOCLineList();
  CTOCLineList(const CTOCLineList&) = delete;
  CTOCLineList& operator=(const CTOCLineList&) = delete;

  // 1 when a node was added; 0 for key 0 and for a key already there (whose
  // text is then replaced).
  int Insert(std::string_view text, uint16_t key);
  Node* Find(uint16_t key) const;
  // 1 when a node was removed. Removing the node under the cursor moves the
  // cursor back, so that Next continues with the node that followed it.
  int Remove(uint16_t key);
  Node* First();
  // Null at the end, and again on every call until First.
  Node* Next();
  int Count() const { return count_; }

 private:
  Node sentinel_;
  Node* cursor_ = nullptr;
  int count_ = 0;
};
