#pragma once
// LV2 plug-ins as the chains use them: the usable plug-ins of LV2_PATH and
// instances with buffers of their own, their controls, presets, reported
// latency and state as text. Everything but the probe runs on the ui thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lv2 {

// Frames an instance runs at once; longer stretches run in pieces.
constexpr uint32_t kMaxBlock = 8192;

struct PlugInInfo {
  std::string uri;
  std::string name;
  int audioIns = 0;
  int audioOuts = 0;
};

struct ControlInfo {
  uint32_t port = 0;
  std::string symbol;
  std::string name;
  float min = 0, max = 1, def = 0;
  bool toggled = false;
  bool integer = false;
  // lv2:sampleRate: min, max and def above are already in hertz (the
  // plug-in's fractions times the instance's rate), as the port's value is.
  bool sampleRate = false;
  float fractionMax = 1;  // the plug-in's own maximum, a fraction of the rate
  std::vector<std::pair<float, std::string>> scalePoints;
};

// The plug-ins of LV2_PATH (the system's folders when it is not set) that
// the host can run: one or two audio inputs and outputs, every other port a
// control or an atom sequence, and no required feature the host lacks. Read
// once per process, in the order of their names.
const std::vector<PlugInInfo>& ListPlugIns();
const PlugInInfo* FindPlugIn(const std::string& uri);

class Instance {
 public:
  // Null with the reason when the plug-in is not listed or will not make
  // an instance. The instance comes activated, its controls at their
  // defaults.
  static std::unique_ptr<Instance> Make(const std::string& uri, double rate, std::string* error);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  const PlugInInfo& Info() const;
  // kMaxBlock floats per audio port.
  float* In(int i);
  float* Out(int i);
  // frames <= kMaxBlock. No allocation.
  void Run(uint32_t frames);
  // Frames of delay the plug-in reports (0 when it reports none).
  uint32_t Latency() const;

  const std::vector<ControlInfo>& Controls() const;
  float Control(size_t i) const;
  void SetControl(size_t i, float value);

  // {uri, label} of the plug-in's presets, by label.
  std::vector<std::pair<std::string, std::string>> Presets() const;
  bool ApplyPreset(const std::string& presetUri);

  // The control values and the plug-in's own state properties as text;
  // restoring sets both. rateFractions: the text holds the values of
  // lv2:sampleRate ports as fractions of the rate (as states were once
  // saved), not in hertz.
  std::string SaveState();
  bool RestoreState(const std::string& text, bool rateFractions = false);

  // Clears what the plug-in holds of earlier audio.
  void Reset();

  struct Impl;

 private:
  explicit Instance(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Runs the plug-in once in a helper process (instance at the rate, four
// blocks, state saved and restored): "" when it came through, else the
// reason ("crashed: signal 11", "failed: ...", "hangs: ..."). The plug-in's
// code gets limitMs of wall time; the helper's own start-up up to
// kProbeStartLimitMs. The verdict of a URI is kept for the run; the rate of
// its first probe decides. While the helper runs, waiting (if any) is called
// every few milliseconds, so that the caller's windows go on answering.
constexpr int64_t kProbeLimitMs = 5000;
constexpr int64_t kProbeStartLimitMs = 60000;
std::string ProbePlugIn(const std::string& uri, double rate, int64_t limitMs = kProbeLimitMs,
                        const std::function<void()>& waiting = {});
// The probe's own work, for the helper program; returns its exit code. A
// readyFd of 0 or more gets one byte (and is closed) when the plug-in's code
// is about to run.
int RunProbe(const std::string& uri, double rate, int readyFd = -1);
// Where the helper program is: TESSAROVEN_LV2_PROBE, else beside the program.
std::string ProbeProgramPath();
// Forgets the verdicts (tests).
void ForgetProbeVerdicts();

}  // namespace lv2
