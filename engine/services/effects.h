#pragma once
// The real-time tests of the effect dialogs as the play engine reaches them:
// each refills the unit's buffer at pu_RingIndex with the dialog's effect
// applied. Nothing is refilled until the effect dialogs install themselves
// (an area of their own: the effects' band engine is there before them).
// (The plug-in dialog's test is the plug-in area's, in plugins.h.) ui thread.
#include "platform/sys/service.h"

struct PlayUnit;

struct DefaultEngineEffectTests;
struct EngineEffectTests {
  static constexpr const char* kArea = "effect tests";
  static constexpr const char* kName = "EngineEffectTests";
  using Default = DefaultEngineEffectTests;
  virtual ~EngineEffectTests() = default;
  virtual void SendOneBufferEQTest(PlayUnit* unit) = 0;
  virtual void SendOneBufferDynamicsTest(PlayUnit* unit) = 0;
  virtual void SendOneBufferDSP7Test(PlayUnit* unit) = 0;
};

struct DefaultEngineEffectTests final : EngineEffectTests {
  void SendOneBufferEQTest(PlayUnit*) override { TESS_DEFAULT_REACHED(); }
  void SendOneBufferDynamicsTest(PlayUnit*) override { TESS_DEFAULT_REACHED(); }
  void SendOneBufferDSP7Test(PlayUnit*) override { TESS_DEFAULT_REACHED(); }
};

// The real-time tests of the spectral dialogs (FFT filter, noise
// reduction), the spectral area's.
struct DefaultEngineSpectralTests;
struct EngineSpectralTests {
  static constexpr const char* kArea = "spectral";
  static constexpr const char* kName = "EngineSpectralTests";
  using Default = DefaultEngineSpectralTests;
  virtual ~EngineSpectralTests() = default;
  virtual void SendOneBufferFFTFilterTest(PlayUnit* unit) = 0;
  virtual void SendOneBufferNoiseRedTest(PlayUnit* unit) = 0;
};

struct DefaultEngineSpectralTests final : EngineSpectralTests {
  void SendOneBufferFFTFilterTest(PlayUnit*) override { TESS_DEFAULT_REACHED(); }
  void SendOneBufferNoiseRedTest(PlayUnit*) override { TESS_DEFAULT_REACHED(); }
};

inline void SendOneBufferEQTest(PlayUnit* u) { Service<EngineEffectTests>::Get().SendOneBufferEQTest(u); }
inline void SendOneBufferDynamicsTest(PlayUnit* u) {
  Service<EngineEffectTests>::Get().SendOneBufferDynamicsTest(u);
}
inline void SendOneBufferFFTFilterTest(PlayUnit* u) {
  Service<EngineSpectralTests>::Get().SendOneBufferFFTFilterTest(u);
}
inline void SendOneBufferDSP7Test(PlayUnit* u) { Service<EngineEffectTests>::Get().SendOneBufferDSP7Test(u); }
inline void SendOneBufferNoiseRedTest(PlayUnit* u) {
  Service<EngineSpectralTests>::Get().SendOneBufferNoiseRedTest(u);
}
