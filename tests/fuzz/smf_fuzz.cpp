// Standard MIDI files handed to the media device: whatever a file holds, the
// reader either refuses it with a reason or gives events in time order, each
// a whole channel message (status, then data bytes below 0x80) or a
// system-exclusive message from F0, ready for a MIDI port.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/media/smf.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

size_t MessageLength(uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0: return 2;
    default: return 3;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = FuzzFolder("smf") + "fuzz.mid";
  WriteWhole(path, std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<SmfEvent> events;
  std::string why;
  if (!ReadStandardMidiFile(path, &events, &why)) {
    if (why.empty()) Finding("a file refused without a reason");
    return 0;
  }
  int64_t last = 0;
  for (const SmfEvent& e : events) {
    if (e.us < last) Finding("events out of time order");
    last = e.us;
    if (e.bytes.empty()) Finding("an event without bytes");
    const uint8_t status = e.bytes[0];
    if (status == 0xF0) continue;
    if (status < 0x80 || status >= 0xF0) Finding("an event whose first byte is no channel status");
    if (e.bytes.size() != MessageLength(status)) Finding("a channel message of the wrong length");
    for (size_t i = 1; i < e.bytes.size(); ++i)
      if (e.bytes[i] & 0x80) Finding("a channel message with a status byte among its data");
  }
  return 0;
}
