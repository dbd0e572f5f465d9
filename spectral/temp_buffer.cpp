/*
 * Owns one block of temporary floats, released before a new one is allocated, so a failed Allocate
 * leaves the buffer empty.
 */
#include "spectral/temp_buffer.h"

#include <cstring>

#include "model/base/prim.h"

bool TempFloats::Allocate(int64_t count) {
  Free();
  if (count <= 0) return false;
  void* p = MyAllocGlobalPtr(count * static_cast<int64_t>(sizeof(float)), MEMTYPE_TEMP);
  if (!p) return false;
  data_ = static_cast<float*>(p);
  size_ = count;
  return true;
}

void TempFloats::Free() {
  // size_ must still be the allocated count, as the byte size is passed back.
  if (data_) MyFreeGlobalPtr(data_, size_ * static_cast<int64_t>(sizeof(float)), MEMTYPE_TEMP);
  data_ = nullptr;
  size_ = 0;
}

void TempFloats::Clear() {
  if (data_) std::memset(data_, 0, static_cast<size_t>(size_) * sizeof(float));
}
