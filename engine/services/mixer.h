#pragma once
// The mixer's automation and channel strips as the play engine reaches them:
// automation values are sent and followed while a project plays (nothing
// moves until the mixer automation installs itself), the strips' delays
// cleared at a start (by the mixer). ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct ProjektInfo;
struct PlayUnit;

struct DefaultEngineMixer;
struct EngineMixer {
  static constexpr const char* kArea = "mixer automation";
  static constexpr const char* kName = "EngineMixer";
  using Default = DefaultEngineMixer;
  virtual ~EngineMixer() = default;
  virtual void ResetAutomationSendState(ProjektInfo* projekt) = 0;
  virtual void SendAutomationValues(ProjektInfo* projekt, int32_t position, int32_t ms) = 0;
  virtual void FollowMixerAutomation(PlayUnit* unit, int32_t position) = 0;
  // A value a control peer sent for a parameter of a track of the current
  // VIP, with the last two play clocks received (samples).
  virtual void ReceiveAutomationValue(int32_t track, int32_t paramId, int32_t value, int32_t time, int32_t previousTime) = 0;
  // The automation's Send and Receive switches, as a peer mirrors them.
  virtual void SetAutomationSendSwitch(bool on) = 0;
  virtual void SetAutomationReceiveSwitch(bool on) = 0;
};

struct DefaultEngineMixer final : EngineMixer {
  void ResetAutomationSendState(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void SendAutomationValues(ProjektInfo*, int32_t, int32_t) override { TESS_DEFAULT_REACHED(); }
  void FollowMixerAutomation(PlayUnit*, int32_t) override { TESS_DEFAULT_REACHED(); }
  void ReceiveAutomationValue(int32_t, int32_t, int32_t, int32_t, int32_t) override { TESS_DEFAULT_REACHED(); }
  void SetAutomationSendSwitch(bool) override { TESS_DEFAULT_REACHED(); }
  void SetAutomationReceiveSwitch(bool) override { TESS_DEFAULT_REACHED(); }
};

inline void ResetAutomationSendState(ProjektInfo* p) { Service<EngineMixer>::Get().ResetAutomationSendState(p); }
inline void SendAutomationValues(ProjektInfo* p, int32_t position, int32_t ms) {
  Service<EngineMixer>::Get().SendAutomationValues(p, position, ms);
}
inline void FollowMixerAutomation(PlayUnit* unit, int32_t position) {
  Service<EngineMixer>::Get().FollowMixerAutomation(unit, position);
}
inline void ReceiveAutomationValue(int32_t track, int32_t paramId, int32_t value, int32_t time, int32_t previousTime) {
  Service<EngineMixer>::Get().ReceiveAutomationValue(track, paramId, value, time, previousTime);
}
inline void SetAutomationSendSwitch(bool on) { Service<EngineMixer>::Get().SetAutomationSendSwitch(on); }
inline void SetAutomationReceiveSwitch(bool on) { Service<EngineMixer>::Get().SetAutomationReceiveSwitch(on); }

// The channel strips: their echo rings, filter histories and dynamics
// envelopes are put at rest before a project plays from its start.
struct DefaultEngineMixStrips;
struct EngineMixStrips {
  static constexpr const char* kArea = "mixer";
  static constexpr const char* kName = "EngineMixStrips";
  using Default = DefaultEngineMixStrips;
  virtual ~EngineMixStrips() = default;
  virtual void ClearStripDelays(ProjektInfo* projekt) = 0;
};

struct DefaultEngineMixStrips final : EngineMixStrips {
  void ClearStripDelays(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
};

inline void ClearStripDelays(ProjektInfo* p) { Service<EngineMixStrips>::Get().ClearStripDelays(p); }
