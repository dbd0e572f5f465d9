#pragma once
// What the Record Capabilities dialog shows of an input device: its name,
// driver version, manufacturer and product ids, and which of the twelve
// classic formats it records. ui thread.
#include <array>
#include <string>

struct RecordCapabilities {
  std::string name;         // field 209
  std::string version;      // field 210: "major.minor"
  std::string manufacturer; // field 213
  std::string product;      // field 215
  // 11, 22 and 44.1 kHz, each as 8-bit mono, 8-bit stereo, 16-bit mono,
  // 16-bit stereo: the device's format bits 0 to 11.
  std::array<bool, 12> formats{};
};

// The captions of the twelve format boxes, in bit order.
extern const std::array<const char*, 12> kRecordFormatCaptions;

// The capabilities of an input device; all fields empty and no format for a
// device the system does not list.
RecordCapabilities ReadRecordCapabilities(int device);
