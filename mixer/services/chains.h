#pragma once
// What the channel strips ask of the areas that run beside them: the
// plug-in chains (a chain passes its buffer unchanged until the plug-in host
// installs itself) and the AUX send buffers of the VIP renderer (none until
// the VIP play installs itself). ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct PlugInChain;

struct DefaultMixerPlugInChains;
struct MixerPlugInChains {
  static constexpr const char* kArea = "plugins";
  static constexpr const char* kName = "MixerPlugInChains";
  using Default = DefaultMixerPlugInChains;
  virtual ~MixerPlugInChains() = default;
  // Runs the chain over bytes of 16-bit samples in place.
  virtual void ProcessChainBuffer(int16_t* buffer, int32_t bytes, PlugInChain* chain) = 0;
  // A strip's plug-in button: makes the chain of the slot (a track's, the
  // master's or an AUX send's) when it has none and opens its dialog.
  virtual void ShowPlugInChain(PlugInChain** slot, int kind) = 0;
  // The slot's chain goes with its track's mix buffers.
  virtual void DestroyTrackChain(PlugInChain** slot) = 0;
};

struct DefaultMixerPlugInChains final : MixerPlugInChains {
  void ProcessChainBuffer(int16_t*, int32_t, PlugInChain*) override { TESS_DEFAULT_REACHED(); }
  void ShowPlugInChain(PlugInChain**, int) override { TESS_DEFAULT_REACHED(); }
  void DestroyTrackChain(PlugInChain**) override { TESS_DEFAULT_REACHED(); }
};

inline void ProcessChainBuffer(int16_t* buffer, int32_t bytes, PlugInChain* chain) {
  Service<MixerPlugInChains>::Get().ProcessChainBuffer(buffer, bytes, chain);
}
inline void ShowPlugInChain(PlugInChain** slot, int kind) { Service<MixerPlugInChains>::Get().ShowPlugInChain(slot, kind); }
inline void DestroyTrackChain(PlugInChain** slot) { Service<MixerPlugInChains>::Get().DestroyTrackChain(slot); }

struct DefaultMixerAuxSends;
struct MixerAuxSends {
  static constexpr const char* kArea = "vip play";
  static constexpr const char* kName = "MixerAuxSends";
  using Default = DefaultMixerAuxSends;
  virtual ~MixerAuxSends() = default;
  // The interleaved stereo buffer AUX send 1 or 2 collected for the output
  // buffer of that ring index, or null.
  virtual int16_t* GetAuxSendBuffer(int aux, int ringIndex, double playSpeed) = 0;
};

struct DefaultMixerAuxSends final : MixerAuxSends {
  int16_t* GetAuxSendBuffer(int, int, double) override {
    TESS_DEFAULT_REACHED();
    return nullptr;
  }
};

inline int16_t* GetAuxSendBuffer(int aux, int ringIndex, double playSpeed) {
  return Service<MixerAuxSends>::Get().GetAuxSendBuffer(aux, ringIndex, playSpeed);
}
