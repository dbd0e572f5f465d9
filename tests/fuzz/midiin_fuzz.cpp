// What arrives at the sync input (clock, song position, quarter frames, full
// frames, machine control and anything else a port may carry) reaches the
// main frame only as the reports it knows: whole time codes of the four
// rates, speeds held to 0.5..2.0, remote codes and shuttle values in range.
//
// Input: a settings byte (velocity), then messages, each a byte of delay in
// quarter milliseconds, a length byte (0..15) and that many bytes.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/midi/midi.h"
#include "platform/midi/null_midi.h"
#include "platform/midi/timecode.h"
#include "platform/msg/msg.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void Check(const Message& m) {
  if (m.msg == WM_SMPTE_FRAME) {
    if (m.wParam < 2 || m.wParam > 5) Finding("a frame of an unknown time-code type");
    const int fps = m.wParam == 5 ? 24 : m.wParam == 4 ? 25 : 30;
    const TimeCode t = UnpackTimeCode(static_cast<int32_t>(m.lParam));
    if (t.hours < 0 || t.hours > 23 || t.minutes < 0 || t.minutes > 59 || t.seconds < 0 || t.seconds > 59 ||
        t.frames < 0 || t.frames >= fps)
      Finding("a reported time code is no time of day");
  } else if (m.msg == MM_MIM_DATA) {
    switch (m.wParam) {
      case MIDI_EVENT_SPEED: {
        const double s = std::bit_cast<double>(m.lParam);
        if (!(s >= 0.5 && s <= 2.0)) Finding("a master's speed outside 0.5..2.0");
        break;
      }
      case MIDI_EVENT_SHUTTLE_FORWARD:
      case MIDI_EVENT_SHUTTLE_BACK:
        if (m.lParam < 0 || m.lParam > 1000000) Finding("a shuttle value out of range");
        break;
      case 0xF2:
        if (m.lParam & ~int64_t{0x7F7F00}) Finding("a song position with more than its two data bytes");
        break;
      case 0xF8: case 0xFA: case 0xFB: case 0xFC:
      case MIDI_EVENT_WIND_BACK: case MIDI_EVENT_WIND_BACK + 1:
      case MIDI_EVENT_WIND_FORWARD: case MIDI_EVENT_WIND_FORWARD + 1:
      case MIDI_EVENT_STOP: case MIDI_EVENT_PLAY: case MIDI_EVENT_RECORD:
        break;
      default: Finding("an event code the main frame does not know");
    }
  } else if (m.msg != WM_SMPTE_STOPPED) {
    Finding("a message the sync input does not send");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetMessageQueue();
  ShutdownMidi();
  SetMidiBackendSetting("null");
  UseSimulatedClock(true);
  const MsgWindow window = RegisterMsgWindow([](const Message& m) { Check(m); });
  if (DLLMidiInOpen(0, window) != 0) Finding("the null input does not open");
  DLLMidiInStart();
  const int velocity = size > 0 ? data[0] * 80 : 0;  // 0 .. 20400: also past the dialog's limit
  DLLSetSyncParameters(SYNC_MODE_MTC_IN, 48000, 0, 4, 0, velocity);
  int64_t at = MsgClockNowNs();
  size_t i = 1;
  while (i + 2 <= size) {
    at += static_cast<int64_t>(data[i]) * 250000;
    const size_t n = data[i + 1] & 0xF;
    i += 2;
    if (i + n > size) break;
    NullMidiInject(0, at, std::vector<uint8_t>(data + i, data + i + n));
    i += n;
  }
  // Past the last message and the four silent frames after it.
  AdvanceSimulatedClock(at - MsgClockNowNs() + 500000000);
  PumpMessages();
  ShutdownMidi();
  UnregisterMsgWindow(window);
  ResetMessageQueue();
  return 0;
}
