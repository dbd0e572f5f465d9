/*
 * Replaces the global operator new and delete with forms over malloc and free, counting
 * allocations while the flag is set. The array forms forward to the single ones, so each request
 * counts once.
 */
#include "tests/support/alloc_count.h"

#include <cstdlib>
#include <new>

namespace alloc_count {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace alloc_count

void* operator new(std::size_t n) {
  if (alloc_count::counting) alloc_count::allocations++;
  // malloc(0) may return null, which would be taken for failure, so zero bytes become one.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (alloc_count::counting) alloc_count::allocations++;
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
