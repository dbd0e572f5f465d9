#pragma once
// The project record. ui thread.
//
// The fields below are the ones every area relies on from the start; the
// projects code completes the record with the rest of its fields.
#include <cstdint>
#include <string>

#include "model/list.h"

struct SampleInfo;

constexpr int32_t PROJEKT_PHYSICAL = 1;
constexpr int32_t PROJEKT_VIRTUAL = 2;

// Project flag word.
constexpr uint32_t PIF_REDRAW = 0x2;
constexpr uint32_t PIF_COMMENTREADONLY = 0x4;
constexpr uint32_t PIF_SHOWCOMMENT = 0x8;
constexpr uint32_t PIF_READONLY = 0x10;  // nothing is ever written back
constexpr uint32_t PIF_MONO = 0x40;
constexpr uint32_t PIF_LOCKRECORDED = 0x80;
constexpr uint32_t PIF_WAVEFILE = 0x100;

struct ProjektInfo : ListNode {
  std::string pi_Name;       // file name without directory, e.g. "NEW.VIP"
  std::string pi_Directory;  // the project's folder, ending in "/"
  CountedList pi_Tracks;     // SampleInfo records of the tracks, 1..999
  int32_t pi_Size;           // length in samples
  int32_t pi_BytesPerSample;
  int32_t pi_Bits;
  int32_t pi_Kind;           // PROJEKT_PHYSICAL or PROJEKT_VIRTUAL
  uint32_t pi_Mode;          // storage flags (MEM_*)
  int32_t pi_Rate;           // Hz
  uint32_t pi_Flags;         // PIF_*
};
