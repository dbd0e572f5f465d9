/*
 * Does the timing between the engine's MIDI calls and the selected backend. Input enters at
 * MidiInputArrived, which passes clocks and transport on, decodes time code and machine control,
 * and posts results to the callback window; two timers watch for silence and measure the master's
 * speed. Output is two self-renewing schedules, one for clock and one for quarter frames, whose
 * callbacks send one message and schedule the next. Everything shares one Library, where a timer
 * id of 0 means nothing is pending. An input must be opened, then started; a sync output needs its
 * port open and its mode set before MidiSyncOutputStart.
 */
#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/midi/backend.h"
#include "platform/midi/midi.h"
#include "platform/midi/timecode.h"

namespace {

constexpr int kPorts = 3;
constexpr int64_t kSpeedPeriodNs = 100'000'000;
constexpr double kMinSpeed = 0.5, kMaxSpeed = 2.0;

struct Library {
  std::unique_ptr<MidiBackend> backend;
  std::string setting;
  std::string lastError;

  // The input.
  bool inOpen = false, inStarted = false;
  int inDevice = -1;
  MsgWindow callback = 0;
  MtcDecoder decoder;
  MtcRate inRate = MtcRate::k25;
  int64_t lastFrameNs = 0;
  uint64_t stopCheck = 0;
  bool timeCodeRunning = false;
  int lastWindCode = 0;

  // The master's speed.
  int velocity = 0;
  bool anchored = false;
  int64_t anchorNs = 0, lastQuarterNs = 0;
  int64_t quarters = 0;
  double speed = 1.0;
  uint64_t speedTimer = 0;

  // The outputs.
  bool outOpen[kPorts] = {};
  int outDevice[kPorts] = {-1, -1, -1};
  bool clockArmed = false, mtcArmed = false;
  double clockTempo = 120.0;
  MtcRate outRate = MtcRate::k25;
  int32_t mtcStartMs = 0;
  bool running = false;
  int64_t startNs = 0;
  uint64_t clockNext = 0, mtcNext = 0;
};

Library& L() {
  static Library l;
  return l;
}

MidiBackend& Backend() {
  auto& l = L();
  // Made on first use and then kept, so a changed setting has no effect until ShutdownMidi drops
  // the object.
  if (!l.backend)
    l.backend = SelectedMidiBackend() == MidiBackendKind::Null ? MakeNullMidiBackend() : MakeAlsaMidiBackend();
  return *l.backend;
}

void Post(uint32_t msg, uint64_t wParam, int64_t lParam) {
  if (L().callback) PostMsg(L().callback, msg, wParam, lParam);
}

int SmpteTypeOf(MtcRate rate) {
  switch (rate) {
    case MtcRate::k24: return 5;
    case MtcRate::k25: return 4;
    case MtcRate::k30Drop: return 3;
    default: return 2;
  }
}

// ---- input ----

void ArmStopCheck(int64_t nowNs) {
  auto& l = L();
  if (l.stopCheck) CancelScheduled(l.stopCheck);
  // At 25 fps a frame lasts 40 ms, so the check is due 160 ms after the latest time code message.
  // Each new message cancels and replaces it.
  const auto silence = static_cast<int64_t>(4 * MtcFrameNs(l.inRate));
  l.stopCheck = ScheduleAt(nowNs + silence, [] {
    auto& l = L();
    l.stopCheck = 0;
    // Quarter frames that never completed a label did not set this flag, so their silence posts no
    // end.
    if (!l.timeCodeRunning) return;
    l.timeCodeRunning = false;
    l.anchored = false;
    l.decoder.Reset();
    Post(WM_SMPTE_STOPPED, 0, 0);
  });
}

void SpeedTick();

void ArmSpeedTimer(int64_t nowNs) {
  auto& l = L();
  // Callers need not test anything first: a pending timer, a chase lock that is off or a stopped
  // input all make this do nothing.
  if (l.speedTimer || l.velocity <= 0 || !l.inStarted) return;
  l.speedTimer = ScheduleAt(nowNs + kSpeedPeriodNs, [] {
    // Cleared before SpeedTick, because ArmSpeedTimer takes a non-zero id for a pending timer and
    // measuring would end after one tick.
    L().speedTimer = 0;
    SpeedTick();
  });
}

void SpeedTick() {
  auto& l = L();
  const int64_t now = MsgClockNowNs();
  if (l.velocity <= 0 || !l.inStarted) return;
  if (l.anchored && l.timeCodeRunning && l.lastQuarterNs > l.anchorNs) {
    // Time code time divided by the time it took to arrive, both since the anchor. At 25 fps, 100
    // quarters are 1000 ms of time code; arriving within 980 ms they give raw = 1.02.
    const double master = static_cast<double>(l.quarters) * MtcFrameNs(l.inRate) / 4.0;
    const double raw = master / static_cast<double>(l.lastQuarterNs - l.anchorNs);
    // A higher velocity follows the master faster. Velocity 100 gives a time constant of 2 s and k
    // = 0.049 per 100 ms tick, so a raw of 1.02 moves a speed of 1.0 to about 1.001.
    const double timeConstant = 200.0 / l.velocity;  // seconds
    const double k = 1.0 - std::exp(-0.1 / timeConstant);
    double s = l.speed + (raw - l.speed) * k;
    if (!std::isfinite(s)) s = 1.0;
    l.speed = std::clamp(s, kMinSpeed, kMaxSpeed);
    Post(MM_MIM_DATA, MIDI_EVENT_SPEED, std::bit_cast<int64_t>(l.speed));
  }
  ArmSpeedTimer(now);
}

void Frame(const MtcDecoder::Frame& f, int64_t stampNs) {
  auto& l = L();
  l.inRate = f.rate;
  l.timeCodeRunning = true;
  l.lastFrameNs = stampNs;
  Post(WM_SMPTE_FRAME, static_cast<uint64_t>(SmpteTypeOf(f.rate)), PackTimeCode(f.code));
}

void QuarterFrameArrived(uint8_t data, int64_t stampNs) {
  auto& l = L();
  if (auto f = l.decoder.QuarterFrame(data)) Frame(*f, stampNs);
  // The first quarter frame only marks the time, so quarters counts the gaps after it: nine
  // messages make 8 quarters, or two frames.
  if (!l.anchored) {
    l.anchored = true;
    l.anchorNs = stampNs;
    l.quarters = 0;
  } else {
    ++l.quarters;
  }
  l.lastQuarterNs = stampNs;
  // Comes after Frame, which may have changed inRate, the rate the length of silence is worked out
  // from.
  ArmStopCheck(stampNs);
  ArmSpeedTimer(stampNs);
}

// MIDI Machine Control: F0 7F device 06 command ... F7.
void MachineControl(const std::vector<uint8_t>& m) {
  auto& l = L();
  // MidiInputArrived has already checked for at least six bytes, so the command byte exists.
  const uint8_t command = m[4];
  int code = -1;
  switch (command) {
    case 0x01:  // stop: the end of a running wind
      // A wind ends with its own code plus one: after wind back (16), stop posts 17. That 17 is
      // then stored as lastWindCode, so a second stop posts the plain 20.
      code = (l.lastWindCode == MIDI_EVENT_WIND_BACK || l.lastWindCode == MIDI_EVENT_WIND_FORWARD) ? l.lastWindCode + 1
                                                                                                  : MIDI_EVENT_STOP;
      break;
    case 0x02:
    case 0x03: code = MIDI_EVENT_PLAY; break;
    case 0x04: code = MIDI_EVENT_WIND_FORWARD; break;
    case 0x05: code = MIDI_EVENT_WIND_BACK; break;
    case 0x06: code = MIDI_EVENT_RECORD; break;
    case 0x47:  // shuttle: 03 sh sm sl, 0 g sss ppp 0qqqqqqq 0rrrrrrr
      if (m.size() >= 10 && m[5] == 3) {
        const int sh = m[6], sm = m[7], sl = m[8];
        const bool back = sh & 0x40;
        const int shift = (sh >> 3) & 0x7;
        // Three whole bits and fourteen fraction bits, then doubled shift times. With sh = 09 and
        // sm = sl = 00 the mantissa is 1.0 and the shift 1, so v = 2.0 and n = 10 / 2 - 1 = 4.
        const double mantissa = ((sh & 0x7) << 14 | sm << 7 | sl) / 16384.0;
        const double v = std::ldexp(mantissa, shift);
        // The engine takes 10 / (n + 1) as the speed.
        const double n = v > 0 ? std::round(10.0 / v) - 1.0 : 1e6;
        // A speed above 20 rounds to n = -1 and is held at 0; a speed of zero becomes 1000000,
        // which is close to standing still.
        const auto value = static_cast<int64_t>(std::clamp(n, 0.0, 1e6));
        Post(MM_MIM_DATA, back ? MIDI_EVENT_SHUTTLE_BACK : MIDI_EVENT_SHUTTLE_FORWARD, value);
      }
      return;
    default: return;
  }
  l.lastWindCode = code;
  Post(MM_MIM_DATA, static_cast<uint64_t>(code), 0);
}

}  // namespace

void MidiInputArrived(const std::vector<uint8_t>& m, int64_t stampNs) {
  auto& l = L();
  // An open port can deliver before DLLMidiInStart or after DLLMidiInStop; such messages are
  // dropped here.
  if (!l.inOpen || !l.inStarted || m.empty()) return;
  switch (m[0]) {
    // A clock carries its stamp: a start counted on it can tell how late
    // it is handled.
    case 0xF8: Post(MM_MIM_DATA, 0xF8, stampNs); return;
    case 0xFA:
    case 0xFB:
    case 0xFC: Post(MM_MIM_DATA, m[0], 0); return;
    // A data byte with its top bit set is a status byte: the message is
    // broken, not a position or a piece of time code.
    case 0xF2:
      if (m.size() >= 3 && m[1] < 0x80 && m[2] < 0x80)
        Post(MM_MIM_DATA, 0xF2, static_cast<int64_t>(m[1]) << 8 | static_cast<int64_t>(m[2]) << 16);
      return;
    case 0xF1:
      if (m.size() >= 2 && m[1] < 0x80) QuarterFrameArrived(m[1], stampNs);
      return;
    case 0xF0:
      if (auto full = ParseFullFrame(m)) {
        Frame(l.decoder.FullFrame(full->first, full->second), stampNs);
        // A full frame can be a jump in position, so the old anchor no longer measures speed. The
        // next quarter frame sets a new one.
        l.anchored = false;
        ArmStopCheck(stampNs);
      } else if (m.size() >= 6 && m[1] == 0x7F && m[3] == 0x06 && m.back() == 0xF7) {
        MachineControl(m);
      }
      return;
    default: return;
  }
}

namespace {

// ---- output ----

void ScheduleClock(int64_t k);
void ScheduleQuarter(int64_t k);

// Counted from the start and not from the previous clock, so rounding does not add up. At tempo
// 120 a clock lasts 20833333.3 ns, and k = 3 falls exactly 62500000 ns after the start.
int64_t ClockDue(int64_t k) {
  return L().startNs + static_cast<int64_t>(std::llround(static_cast<double>(k) * 60e9 / (24.0 * L().clockTempo)));
}

// Same scheme as ClockDue, with four steps to a frame: every 10 ms at 25 fps.
int64_t QuarterDue(int64_t k) {
  return L().startNs + static_cast<int64_t>(std::llround(static_cast<double>(k) * MtcFrameNs(L().outRate) / 4.0));
}

void ScheduleClock(int64_t k) {
  const int64_t due = ClockDue(k);
  L().clockNext = ScheduleAt(due, [k, due] {
    auto& l = L();
    l.clockNext = 0;
    // Stopping the output or closing the port ends the chain here, as no next clock is scheduled.
    if (!l.running || !l.outOpen[MIDI_PORT_CLOCK]) return;
    // Carries the time it was due, however late the callback runs.
    Backend().Send(MIDI_PORT_CLOCK, {0xF8}, due);
    ScheduleClock(k + 1);
  });
}

void ScheduleQuarter(int64_t k) {
  const int64_t due = QuarterDue(k);
  L().mtcNext = ScheduleAt(due, [k, due] {
    auto& l = L();
    l.mtcNext = 0;
    if (!l.running || !l.outOpen[MIDI_PORT_MTC]) return;
    const TimeCode start = TimeCodeFromMs(l.mtcStartMs, l.outRate);
    // Eight pieces carry one label and last two frames, so the label moves on by two per cycle: k
    // = 0 to 7 send the start label, k = 8 to 15 the start plus 2 frames.
    const TimeCode cycle = AdvanceTimeCode(start, l.outRate, 2 * (k / 8));
    Backend().Send(MIDI_PORT_MTC, {0xF1, QuarterFramePiece(cycle, l.outRate, static_cast<int>(k % 8))}, due);
    ScheduleQuarter(k + 1);
  });
}

// Ends clock and time code together. Ports stay open and armed, so MidiSyncOutputStart can follow
// without setting the modes again.
void CancelOutput() {
  auto& l = L();
  if (l.clockNext) CancelScheduled(l.clockNext);
  if (l.mtcNext) CancelScheduled(l.mtcNext);
  l.clockNext = l.mtcNext = 0;
  l.running = false;
}

}  // namespace

int midiInGetNumDevs() { return static_cast<int>(Backend().Inputs().size()); }
int midiOutGetNumDevs() { return static_cast<int>(Backend().Outputs().size()); }

std::string MidiInDeviceName(int device) {
  auto names = Backend().Inputs();
  return device >= 0 && device < static_cast<int>(names.size()) ? names[device] : std::string();
}

std::string MidiOutDeviceName(int device) {
  auto names = Backend().Outputs();
  return device >= 0 && device < static_cast<int>(names.size()) ? names[device] : std::string();
}

int DLLMidiInOpen(int device, MsgWindow callback) {
  auto& l = L();
  // Closing clears the callback, so it must come before the new one is stored. If the open below
  // fails, no input is left open.
  if (l.inOpen) DLLMidiInClose();
  std::string reason;
  if (!Backend().OpenIn(device, &reason)) {
    const std::string name = MidiInDeviceName(device);
    // A number outside the device list has no name, so the message then begins with, for example,
    // "MIDI input 5".
    l.lastError = (name.empty() ? "MIDI input " + std::to_string(device) : name) + ": " + reason;
    return 1;
  }
  l.inOpen = true;
  l.inDevice = device;
  l.callback = callback;
  l.decoder.Reset();
  l.anchored = false;
  l.speed = 1.0;
  return 0;
}

void DLLMidiInStart() {
  auto& l = L();
  if (!l.inOpen) return;
  l.inStarted = true;
  ArmSpeedTimer(MsgClockNowNs());
}

void DLLMidiInStop() {
  auto& l = L();
  l.inStarted = false;
  // With the silence check cancelled, a stop asked for by the engine posts no WM_SMPTE_STOPPED.
  for (uint64_t* id : {&l.stopCheck, &l.speedTimer})
    if (*id) {
      CancelScheduled(*id);
      *id = 0;
    }
  l.timeCodeRunning = false;
  l.anchored = false;
}

void DLLMidiInClose() {
  auto& l = L();
  DLLMidiInStop();
  if (l.inOpen) Backend().CloseIn();
  l.inOpen = false;
  l.inDevice = -1;
  l.callback = 0;
}

int DLLMidiOutOpen(int device, int port) {
  auto& l = L();
  if (port < 0 || port >= kPorts) return 1;
  // Closing also disarms the port's clock or time code, so reopening an open port means its mode
  // must be set again.
  if (l.outOpen[port]) DLLMidiOutClose(l.outDevice[port], port);
  std::string reason;
  if (!Backend().OpenOut(device, port, &reason)) {
    const std::string name = MidiOutDeviceName(device);
    l.lastError = (name.empty() ? "MIDI output " + std::to_string(device) : name) + ": " + reason;
    return 1;
  }
  l.outOpen[port] = true;
  l.outDevice[port] = device;
  return 0;
}

void DLLMidiOutClose(int, int port) {
  auto& l = L();
  if (port < 0 || port >= kPorts || !l.outOpen[port]) return;
  if (port == MIDI_PORT_CLOCK) l.clockArmed = false;
  if (port == MIDI_PORT_MTC) l.mtcArmed = false;
  Backend().CloseOut(port);
  l.outOpen[port] = false;
  l.outDevice[port] = -1;
}

int DLLMidiOutSend(uint32_t message, int port) {
  // The status is the lowest byte: 0x100CF2 goes out as F2 0C 10.
  std::vector<uint8_t> bytes{static_cast<uint8_t>(message & 0xFF)};
  const uint8_t status = bytes[0];
  // Song position carries two data bytes, the other system messages none.
  if (status == 0xF2 || status < 0xF0) {
    bytes.push_back(static_cast<uint8_t>((message >> 8) & 0x7F));
    bytes.push_back(static_cast<uint8_t>((message >> 16) & 0x7F));
  }
  // Ends the schedule before the stop message is sent, so no scheduled clock follows it. The time
  // code schedule ends with it.
  if (status == 0xFC && port == MIDI_PORT_CLOCK) MidiSyncOutputStop();
  return MidiOutSendBytes(port, bytes, MsgClockNowNs());
}

int MidiOutSendBytes(int port, const std::vector<uint8_t>& bytes, int64_t dueNs) {
  auto& l = L();
  if (port < 0 || port >= kPorts || !l.outOpen[port]) return 1;
  return Backend().Send(port, bytes, dueNs) ? 0 : 1;
}

void DLLTimerStart(int, int) {}
// Stops both outputs whichever timer is named.
void DLLTimerStop(int, int) { CancelOutput(); }

void DLLSetSyncParameters(int mode, int, double value, int count, int32_t time, int velocity) {
  auto& l = L();
  if (velocity >= 0) l.velocity = velocity;
  switch (mode) {
    case SYNC_MODE_CLOCK_OUT:
      l.clockArmed = true;
      // ClockDue divides by the tempo, so values below 1, infinity and NaN fall back to 120.
      l.clockTempo = value >= 1.0 && std::isfinite(value) ? value : 120.0;
      break;
    case SYNC_MODE_MTC_OUT:
      l.mtcArmed = true;
      // Codes 0, 2, 4 and 6 become 0 to 3, so 4 gives 2, which is 30 drop. The mask keeps other
      // counts within that range.
      l.outRate = static_cast<MtcRate>((count >> 1) & 0x3);
      l.mtcStartMs = time;
      break;
    case SYNC_MODE_CLOCK_IN:
    case SYNC_MODE_MTC_IN:
      l.speed = 1.0;
      l.anchored = false;
      break;
    default: break;
  }
  // Needed when the velocity rises from 0 on a started input, since no timer is pending then.
  ArmSpeedTimer(MsgClockNowNs());
}

void DLLSendRWPStatus(int32_t) {}

std::string MidiLastError() { return L().lastError; }

void MidiSyncOutputStart(int64_t startNs) {
  auto& l = L();
  // Without this a second start would overwrite the stored ids and leave the earlier schedules
  // running beside the new ones.
  CancelOutput();
  const bool mtc = l.mtcArmed && l.outOpen[MIDI_PORT_MTC];
  const bool clock = l.clockArmed && l.outOpen[MIDI_PORT_CLOCK];
  if (!mtc && !clock) return;
  // Set before anything is scheduled: the due times are worked out from startNs, and the callbacks
  // quit unless running is true.
  l.running = true;
  l.startNs = startNs;
  if (mtc) {
    // Gives the receiver the whole label in one message, where quarter frames need eight.
    Backend().Send(MIDI_PORT_MTC, FullFrameMessage(TimeCodeFromMs(l.mtcStartMs, l.outRate), l.outRate), startNs);
    ScheduleQuarter(0);
  }
  if (clock) ScheduleClock(0);
}

void MidiSyncOutputStop() { CancelOutput(); }
bool IsMidiSyncOutputRunning() { return L().running; }
double MidiMeasuredSpeed() { return L().speed; }

void SetMidiBackendSetting(const std::string& name) { L().setting = name; }

MidiBackendKind SelectedMidiBackend() {
  std::string name;
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("TESSAROVEN_MIDI"); env && *env)
    name = env;
  else
    name = L().setting;
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Any name other than "null", in upper or lower case, selects ALSA.
  return name == "null" ? MidiBackendKind::Null : MidiBackendKind::Alsa;
}

void ShutdownMidi() {
  auto& l = L();
  // Schedules are cancelled and ports closed while their ids and the backend still exist;
  // replacing the Library first would lose both. The setting is carried over so that the next call
  // to Backend still follows it.
  CancelOutput();
  DLLMidiInClose();
  for (int port = 0; port < kPorts; ++port) DLLMidiOutClose(l.outDevice[port], port);
  const std::string setting = l.setting;
  l.backend.reset();
  ResetNullMidi();
  l = Library{};
  l.setting = setting;
}
