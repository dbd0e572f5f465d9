/*
 * Simulates two MIDI inputs and two outputs in memory. A send is logged and, with loop-back on,
 * goes through Deliver to the input with the same device number at its due time; injected input
 * takes the same route. The backend object and the test functions share one static NullState, so a
 * failure can be set before a backend exists and the log outlives the backend.
 */
#include <memory>

#include "platform/midi/backend.h"
#include "platform/midi/null_midi.h"
#include "platform/msg/msg.h"

namespace {

constexpr int kNullDevices = 2;

struct NullState {
  std::vector<NullMidiSend> sends;
  std::string failNext;
  bool loopback = true;
  int inDevice = -1;
  int outDevice[3] = {-1, -1, -1};
  // Scheduled deliveries, dropped when the input closes.
  std::vector<uint64_t> pending;
};

NullState& S() {
  static NullState s;
  return s;
}

void Deliver(int device, int64_t atNs, std::vector<uint8_t> bytes) {
  auto& s = S();
  s.pending.push_back(ScheduleAt(atNs, [device, atNs, b = std::move(bytes)] {
    // The open input is checked when the delivery runs, not when it is scheduled, so a message due
    // after the input closed or moved to the other device is dropped.
    if (S().inDevice == device) MidiInputArrived(b, atNs);
  }));
}

class NullMidiBackend final : public MidiBackend {
 public:
  ~NullMidiBackend() override {
    for (uint64_t id : S().pending) CancelScheduled(id);
    S().pending.clear();
    S().inDevice = -1;
  }
  std::vector<std::string> Inputs() override { return {"Null MIDI In 1", "Null MIDI In 2"}; }
  std::vector<std::string> Outputs() override { return {"Null MIDI Out 1", "Null MIDI Out 2"}; }
  bool OpenIn(int device, std::string* reason) override {
    if (!Check(device, reason)) return false;
    S().inDevice = device;
    return true;
  }
  void CloseIn() override { S().inDevice = -1; }
  bool OpenOut(int device, int port, std::string* reason) override {
    if (!Check(device, reason)) return false;
    S().outDevice[port] = device;
    return true;
  }
  void CloseOut(int port) override { S().outDevice[port] = -1; }
  bool Send(int port, const std::vector<uint8_t>& bytes, int64_t dueNs) override {
    auto& s = S();
    const int device = s.outDevice[port];
    if (device < 0) return false;
    s.sends.push_back(NullMidiSend{dueNs, device, port, bytes});
    if (s.loopback) Deliver(device, dueNs, bytes);
    return true;
  }

 private:
  static bool Check(int device, std::string* reason) {
    auto& s = S();
    // A set failure is used up by one open and comes before the range check, so it shows even for
    // a device number that does not exist.
    if (!s.failNext.empty()) {
      *reason = s.failNext;
      s.failNext.clear();
      return false;
    }
    if (device < 0 || device >= kNullDevices) {
      *reason = "no such device";
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<MidiBackend> MakeNullMidiBackend() { return std::make_unique<NullMidiBackend>(); }

void ResetNullMidi() {
  // Cancel first: replacing the state loses the ids, and the callbacks would still run into the
  // fresh state.
  for (uint64_t id : S().pending) CancelScheduled(id);
  S() = NullState{};
}

const std::vector<NullMidiSend>& NullMidiSends() { return S().sends; }
void ClearNullMidiSends() { S().sends.clear(); }
void NullMidiInject(int device, int64_t atNs, const std::vector<uint8_t>& bytes) { Deliver(device, atNs, bytes); }
void NullMidiFailNextOpen(const std::string& reason) { S().failNext = reason; }
void SetNullMidiLoopback(bool on) { S().loopback = on; }
