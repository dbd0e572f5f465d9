#pragma once
// The control messages between programs as the mixer reaches them: the
// automation's output clock and curve values, and the link switches the
// peers mirror. Nothing is sent until the control area installs itself.
// ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct DefaultMixerControl;
struct MixerControlMessages {
  static constexpr const char* kArea = "control";
  static constexpr const char* kName = "MixerControlMessages";
  using Default = DefaultMixerControl;
  virtual ~MixerControlMessages() = default;
  virtual void CmSendTime(int32_t ms) = 0;
  // value: the curve value + 32768.
  virtual void CmSendParameter(int32_t channel, int32_t paramId, int32_t value) = 0;
  virtual void CmSendSync(uint32_t sub, int32_t value) = 0;
};

struct DefaultMixerControl final : MixerControlMessages {
  void CmSendTime(int32_t) override { TESS_DEFAULT_REACHED(); }
  void CmSendParameter(int32_t, int32_t, int32_t) override { TESS_DEFAULT_REACHED(); }
  void CmSendSync(uint32_t, int32_t) override { TESS_DEFAULT_REACHED(); }
};

inline void CmSendTime(int32_t ms) { Service<MixerControlMessages>::Get().CmSendTime(ms); }
inline void CmSendParameter(int32_t channel, int32_t paramId, int32_t value) {
  Service<MixerControlMessages>::Get().CmSendParameter(channel, paramId, value);
}
inline void CmSendSync(uint32_t sub, int32_t value) { Service<MixerControlMessages>::Get().CmSendSync(sub, value); }

// The sync sub-commands of the link switches.
constexpr uint32_t CM_AUTOMATION_SEND_SWITCH = 211;
constexpr uint32_t CM_AUTOMATION_RECEIVE_SWITCH = 212;
