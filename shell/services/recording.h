#pragma once
// Recording as the shell reaches it: the record parameter dialog of a VIP
// made at start, and the recorded buffers the main frame receives. Nothing
// records until the recording area installs itself. ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct Message;
struct ProjektInfo;

struct DefaultShellRecording;
struct ShellRecording {
  static constexpr const char* kArea = "recording";
  static constexpr const char* kName = "ShellRecording";
  using Default = DefaultShellRecording;
  virtual ~ShellRecording() = default;
  virtual void RunRecordParameterDialog(ProjektInfo* projekt) = 0;
  virtual void WimData(const Message& m) = 0;
  // At start, once the global record exists: the inputs counted and named.
  virtual void InitRecordUnits() = 0;
  // File > Multi Monitor: the armed tracks' inputs in their header meters.
  virtual void StartMultiMonitor(ProjektInfo* vip, int32_t rate) = 0;
};

struct DefaultShellRecording final : ShellRecording {
  void RunRecordParameterDialog(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void WimData(const Message&) override { TESS_DEFAULT_REACHED(); }
  void InitRecordUnits() override { TESS_DEFAULT_REACHED(); }
  void StartMultiMonitor(ProjektInfo*, int32_t) override { TESS_DEFAULT_REACHED(); }
};

inline void RunRecordParameterDialog(ProjektInfo* p) { Service<ShellRecording>::Get().RunRecordParameterDialog(p); }
inline void WimData(const Message& m) { Service<ShellRecording>::Get().WimData(m); }
inline void ShellInitRecordUnits() { Service<ShellRecording>::Get().InitRecordUnits(); }
