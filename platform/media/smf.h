#pragma once
// Standard MIDI files of format 0 and 1: every event of every track in time
// order, timed through the file's tempo map. Any thread.
#include <cstdint>
#include <string>
#include <vector>

struct SmfEvent {
  int64_t us = 0;              // from the file's start
  std::vector<uint8_t> bytes;  // a channel message, or a system-exclusive one from F0
};

// The events to send (meta events only set the tempo); false with *why when
// the file is no standard MIDI file of format 0 or 1 or is cut short.
bool ReadStandardMidiFile(const std::string& path, std::vector<SmfEvent>* events, std::string* why);
bool IsStandardMidiFile(const std::string& path);
