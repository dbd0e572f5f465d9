#pragma once
// Tools > MIDI Sample Dump without a window: the MIDI devices chosen (kept
// in the settings at once), the channel and key of this run. The transfer
// itself does not exist, so its buttons stay disabled. ui thread.
#include <cstdint>
#include <string>
#include <vector>

struct ProjektInfo;

// Only a physical project has samples to dump: message 61254 otherwise.
bool CheckSampleDumpProjekt(ProjektInfo* projekt);

class SampleDumpRules {
 public:
  explicit SampleDumpRules(ProjektInfo* projekt);
  const std::vector<std::string>& Inputs() const { return inputs_; }
  const std::vector<std::string>& Outputs() const { return outputs_; }
  int InputDevice() const;
  int OutputDevice() const;
  void OnInputDevice(int index);
  void OnOutputDevice(int index);
  int32_t Channel() const;
  int32_t Key() const;
  void OnChannel(const std::string& text);
  void OnKey(const std::string& text);

 private:
  std::vector<std::string> inputs_, outputs_;
};
