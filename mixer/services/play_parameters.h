#pragma once
// The Play Parameter window, which the mixer's "?" below the master faders
// opens. Nothing opens until the transport's windows install it; the button
// is greyed meanwhile. ui thread.
#include "platform/sys/service.h"

struct DefaultMixerPlayParameters;
struct MixerPlayParameters {
  static constexpr const char* kArea = "transport";
  static constexpr const char* kName = "MixerPlayParameters";
  using Default = DefaultMixerPlayParameters;
  virtual ~MixerPlayParameters() = default;
  virtual void OpenPlayParameterDialog() = 0;
};

struct DefaultMixerPlayParameters final : MixerPlayParameters {
  void OpenPlayParameterDialog() override { TESS_DEFAULT_REACHED(); }
};

inline void OpenMixerPlayParameters() { Service<MixerPlayParameters>::Get().OpenPlayParameterDialog(); }
