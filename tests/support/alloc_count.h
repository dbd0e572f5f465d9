#pragma once
// Counts every allocation through the process's operator new while
// `counting` is set: a test program that links alloc_count.cpp replaces the
// global operator new and delete with counting ones.
#include <atomic>

namespace alloc_count {
extern std::atomic<bool> counting;
extern std::atomic<long> allocations;
}  // namespace alloc_count
