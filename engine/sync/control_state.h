#pragma once
// The control area's run-time state in one record. ui thread.
#include <cstdint>
#include <vector>

struct ControlPeer {
  uint64_t id = 0;
  bool skipped = false;  // missed its answer: skipped until it sends again
};

struct ControlState {
  std::vector<ControlPeer> peers;
  int received = 0;            // a sync message is being handled
  bool remoteStart = false;    // CM_START started playback
  int64_t remoteStartMs = -1;  // queue clock of that start
  int32_t viewStart = 0;
  bool viewLatch = false;
  int32_t time = 0, previousTime = 0;  // the last two CM_TIME, samples
  int64_t sentFromPeers = 0;   // for the benchmarks and tests: sends made
};
extern ControlState TheControlState;

void ResetControlState();
