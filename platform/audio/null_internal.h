#pragma once
// Inside the null backend: the state its outputs and inputs share, and the
// making of an input. ui thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "platform/audio/backend.h"
#include "platform/audio/null_device.h"

struct NullShared {
  NullAudioConfig config;
  NullAudioFaults faults;
  NullAudioStats stats;
  int acceptedSinceFaults = 0;
  int refusalsDone = 0;
  int finishedSinceFaults = 0;
  int inputsFilledSinceFaults = 0;
  std::map<int32_t, std::set<int>> openOutputs;  // instances open now, by device
};
NullShared& NullGlobals();

// An input device on the clock; error set (and null) when its source cannot
// be read.
std::unique_ptr<WaveInDevice> MakeNullInput(int32_t id, const WAVEFORMATEX& format, MsgWindow callback,
                                            MMRESULT* error);

// The simulated clock's arithmetic: frames played in ns at rate, rounded
// down; and the ns that frames take, rounded up (so a completion is never due
// before its last frame).
inline uint64_t NullFramesIn(int64_t ns, uint32_t rate) {
  if (ns <= 0) return 0;
  return static_cast<uint64_t>(static_cast<unsigned __int128>(ns) * rate / 1000000000u);
}
inline int64_t NullNsFor(uint64_t frames, uint32_t rate) {
  unsigned __int128 n = static_cast<unsigned __int128>(frames) * 1000000000u;
  return static_cast<int64_t>((n + rate - 1) / rate);
}

// A fixed ring of header pointers: a device never allocates while it runs.
class NullHeaderRing {
 public:
  bool Push(WAVEHDR* h) {
    if (count_ == items_.size()) return false;
    items_[(first_ + count_++) % items_.size()] = h;
    return true;
  }
  WAVEHDR* Front() const { return count_ ? items_[first_] : nullptr; }
  WAVEHDR* Pop() {
    if (!count_) return nullptr;
    WAVEHDR* h = items_[first_];
    first_ = (first_ + 1) % items_.size();
    --count_;
    return h;
  }
  bool Empty() const { return count_ == 0; }

 private:
  std::array<WAVEHDR*, 64> items_{};
  size_t first_ = 0, count_ = 0;
};
