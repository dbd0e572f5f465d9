#pragma once
// The control messages between programs as the play engine reaches them:
// the peers hear of preload, start and stop, and a remote start keeps the
// play toggle from stopping what it just started. Nothing is sent until the
// control area installs itself. ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct DefaultEngineControl;
struct EngineControl {
  static constexpr const char* kArea = "control";
  static constexpr const char* kName = "EngineControl";
  using Default = DefaultEngineControl;
  virtual ~EngineControl() = default;
  virtual void CmSendPreload(int32_t ms) = 0;
  virtual void CmSendStart() = 0;
  virtual void CmSendStop() = 0;
  virtual void ClearRemoteStart() = 0;
  // True while a toggle comes too soon after a remote or SMPTE start (clears it).
  virtual bool IsTooSoonAfterRemoteStart() = 0;
};

struct DefaultEngineControl final : EngineControl {
  void CmSendPreload(int32_t) override { TESS_DEFAULT_REACHED(); }
  void CmSendStart() override { TESS_DEFAULT_REACHED(); }
  void CmSendStop() override { TESS_DEFAULT_REACHED(); }
  void ClearRemoteStart() override { TESS_DEFAULT_REACHED(); }
  bool IsTooSoonAfterRemoteStart() override {
    TESS_DEFAULT_REACHED();
    return false;
  }
};

inline void CmSendPreload(int32_t ms) { Service<EngineControl>::Get().CmSendPreload(ms); }
inline void CmSendStart() { Service<EngineControl>::Get().CmSendStart(); }
inline void CmSendStop() { Service<EngineControl>::Get().CmSendStop(); }
inline void ClearRemoteStart() { Service<EngineControl>::Get().ClearRemoteStart(); }
inline bool IsTooSoonAfterRemoteStart() { return Service<EngineControl>::Get().IsTooSoonAfterRemoteStart(); }
