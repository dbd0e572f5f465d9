#pragma once
// The oscillograph window as the mixer window's "Osci / Corel." button
// reaches it. The button is greyed until the oscillograph area installs
// itself. ui thread.
#include "platform/sys/service.h"

struct DefaultMixerOscillograph;
struct MixerOscillograph {
  static constexpr const char* kArea = "oscillograph";
  static constexpr const char* kName = "MixerOscillograph";
  using Default = DefaultMixerOscillograph;
  virtual ~MixerOscillograph() = default;
  // Opens the modeless oscillograph on what plays (brought forward when it
  // is open already).
  virtual void OpenMixerOscillograph() = 0;
};

struct DefaultMixerOscillograph final : MixerOscillograph {
  void OpenMixerOscillograph() override { TESS_DEFAULT_REACHED(); }
};

inline void OpenMixerOscillograph() { Service<MixerOscillograph>::Get().OpenMixerOscillograph(); }
