#pragma once
// What the "Playback Capabilities" dialog shows of an output device: name,
// driver version, manufacturer and product ids, the twelve classic formats
// and five support bits, as the device list reports them. ui thread.
#include <array>
#include <cstdint>
#include <string>

struct PlaybackCapabilities {
  std::string name;          // field 209
  std::string version;       // field 210: "major.minor"
  std::string manufacturer;  // field 213
  std::string product;       // field 215
  // Format bits 0 to 11 (11, 22 and 44.1 kHz by 8-bit mono, 8-bit stereo,
  // 16-bit mono, 16-bit stereo).
  std::array<bool, 12> formats{};
  // Pitch Control, Playback rate, Synchron, Volume Control, L/R Volume Control.
  std::array<bool, 5> support{};
};

// The check boxes of the formats (bits 0 to 11) and of the support bits.
constexpr std::array<int, 12> kPlaybackFormatBoxes = {125, 126, 127, 128, 129, 130, 131, 132, 148, 149, 135, 136};
constexpr std::array<int, 5> kPlaybackSupportBoxes = {214, 216, 217, 218, 219};
constexpr std::array<uint32_t, 5> kPlaybackSupportBits = {0x1, 0x2, 0x10, 0x4, 0x8};

// Nothing (empty fields, no box) for a device the system does not list.
PlaybackCapabilities ReadPlaybackCapabilities(int device);
