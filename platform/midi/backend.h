#pragma once
// Inside platform/midi: what a backend provides. The front (sync_library.cpp)
// does the timing and decoding; a backend opens ports and moves bytes, and
// hands what arrives to MidiInputArrived on the ui thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MidiBackend {
 public:
  virtual ~MidiBackend() = default;
  virtual std::vector<std::string> Inputs() = 0;
  virtual std::vector<std::string> Outputs() = 0;
  virtual bool OpenIn(int device, std::string* reason) = 0;
  virtual void CloseIn() = 0;
  virtual bool OpenOut(int device, int port, std::string* reason) = 0;
  virtual void CloseOut(int port) = 0;
  virtual bool Send(int port, const std::vector<uint8_t>& bytes, int64_t dueNs) = 0;
};

std::unique_ptr<MidiBackend> MakeNullMidiBackend();
std::unique_ptr<MidiBackend> MakeAlsaMidiBackend();
// The null backend's log, failures and loop-back back to their start.
void ResetNullMidi();

// ui thread. One complete message from the open input, stamped with the
// queue clock's time it arrived at.
void MidiInputArrived(const std::vector<uint8_t>& bytes, int64_t stampNs);
