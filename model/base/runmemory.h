#pragma once
// Memory of 32768-byte pieces (cache pages, RAM blocks) taken from runs of 64
// pieces: a long sample or a large cache is a few hundred 2 MiB mappings,
// backed by huge pages where the system grants them, instead of tens of
// thousands of small allocations that each fault in page by page. Every
// piece is still counted in the typed-memory totals of its type and obeys
// the type's limit. A run whose pieces have all come back is kept mapped for
// reuse (a bounded number of them), so that memory given back and taken again
// does not pay the system's first touch twice. ui thread.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

constexpr int64_t kRunPieceBytes = 32768;

// One piece of kRunPieceBytes, counted as type, or null (the type's limit is
// reached, with the allocation's message, or the system has no memory).
// *zeroed (when given) tells whether the piece has not been handed out since
// its run was mapped: the system's fresh pages are zeros, so such a piece
// need not be cleared (nor touched twice).
uint8_t* TakeRunPiece(int type, bool* zeroed = nullptr);
// Gives a piece back when it came from a run (true); false for any other
// memory, which the caller frees its own way.
bool ReturnRunPiece(uint8_t* memory);
// Runs holding pieces, of every type (for the tests).
int MappedRuns();
// Unmaps the runs kept for reuse (the model is going away).
void ReleaseKeptRuns();

// Brings the memory of the runs under the given pieces in from the system on
// a thread of its own, in the order given, while the caller fills the pieces:
// a reader of a long file then does not wait for the system's fresh pages
// (zeroed, and under a hypervisor faulted in from the host) as it writes
// each one. The contents are not changed. It stops, at the latest, when it is
// destroyed. Where the system cannot do this it does nothing.
class RunPrefault {
 public:
  explicit RunPrefault(std::vector<const uint8_t*> pieces);
  ~RunPrefault();
  RunPrefault(const RunPrefault&) = delete;
  RunPrefault& operator=(const RunPrefault&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
