#pragma once
// The memory of cache pages, taken from runs of many pages: a cache raised to
// thousands of pages is a few large mappings (backed by huge pages where the
// system grants them), not thousands of small allocations. Each page is still
// counted as MEMTYPE_PAGES in the typed-memory totals and obeys its limit.
// ui thread.
#include <cstdint>

// One page of kBlockSize bytes, or null (the typed-memory limit is reached
// or the system has no memory). *run is set to the run it came from.
uint8_t* TakePageMemory(void** run);
// Gives a page back to its run; a run whose pages are all back is unmapped.
void ReturnPageMemory(uint8_t* memory, void* run);
// Runs currently mapped (for the tests).
int PageMemoryRuns();
