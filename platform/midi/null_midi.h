#pragma once
// The "null" MIDI backend's test side: two inputs and two outputs, output n
// looped back into input n at the time each send is due (on the queue's
// clock); every send logged; input injected at a chosen time; an open that
// fails with a chosen reason. ui thread.
#include <cstdint>
#include <string>
#include <vector>

struct NullMidiSend {
  int64_t dueNs = 0;
  int device = 0;
  int port = 0;
  std::vector<uint8_t> bytes;
};
// Every send since the last ShutdownMidi or clear, in the order made.
const std::vector<NullMidiSend>& NullMidiSends();
void ClearNullMidiSends();
// Delivers `bytes` to input `device` (when open and started) at `atNs`.
void NullMidiInject(int device, int64_t atNs, const std::vector<uint8_t>& bytes);
// The next open of any port fails with this reason.
void NullMidiFailNextOpen(const std::string& reason);
// Loop-back on (the default) or off.
void SetNullMidiLoopback(bool on);
