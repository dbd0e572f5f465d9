#pragma once
// A float array in the core's temporary memory (type 12, zero-filled,
// counted for the memory survey), owned like a vector: moving hands it on,
// the destructor gives it back. Allocate() reports a shortage the way every
// typed allocation does and leaves the buffer empty. ui thread.
#include <cstdint>
#include <utility>

class TempFloats {
 public:
  TempFloats() = default;
  ~TempFloats() { Free(); }
  TempFloats(TempFloats&& o) noexcept : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)) {}
  TempFloats& operator=(TempFloats&& o) noexcept {
    if (this != &o) {
      Free();
      data_ = std::exchange(o.data_, nullptr);
      size_ = std::exchange(o.size_, 0);
    }
    return *this;
  }
  TempFloats(const TempFloats&) = delete;
  TempFloats& operator=(const TempFloats&) = delete;

  // Frees what is held and allocates count cleared floats; false (and empty)
  // when memory is short.
  bool Allocate(int64_t count);
  void Free();
  void Clear();  // every value 0

  float* data() { return data_; }
  const float* data() const { return data_; }
  int64_t size() const { return size_; }
  bool empty() const { return data_ == nullptr; }
  float& operator[](int64_t i) { return data_[i]; }
  const float& operator[](int64_t i) const { return data_[i]; }

 private:
  float* data_ = nullptr;
  int64_t size_ = 0;
};
