#pragma once
// The project record. ui thread.
#include <cstdint>
#include <string>

#include "model/list.h"

struct SampleInfo;

struct ProjektInfo : ListNode {
  std::string pi_Name;
  uint32_t pi_Mode;        // storage flags of the project (MEM_*)
  CountedList pi_Tracks;   // SampleInfo records of the tracks
};
