#pragma once
// What the project code asks of the recorder: its input devices. Without it
// there is none. ui thread.
#include "platform/sys/service.h"

struct DefaultModelRecording;
struct ModelRecording {
  static constexpr const char* kArea = "recording";
  static constexpr const char* kName = "ModelRecording";
  using Default = DefaultModelRecording;
  virtual ~ModelRecording() = default;
  // Input devices by index; null when there is none.
  virtual const char* GetWaveInDeviceName(int index) = 0;
};

struct DefaultModelRecording final : ModelRecording {
  const char* GetWaveInDeviceName(int) override {
    TESS_DEFAULT_REACHED();
    return nullptr;
  }
};

inline const char* GetWaveInDeviceName(int index) { return Service<ModelRecording>::Get().GetWaveInDeviceName(index); }
