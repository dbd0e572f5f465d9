#pragma once
// The play of VIPs as the play engine reaches it: the AUX units (the two
// internal ones are units 32 and 33), multi-card play with a device per
// track, the units of offline renders, and the renderer of a VIP's buffers.
// Until the VIP play area installs itself no VIP renders and every device
// plays alone; the internal units are still told apart by their index. ui
// thread.
#include "engine/playunit.h"
#include "platform/sys/service.h"

struct ProjektInfo;

struct DefaultEngineVipPlay;
struct EngineVipPlay {
  static constexpr const char* kArea = "vip play";
  static constexpr const char* kName = "EngineVipPlay";
  using Default = DefaultEngineVipPlay;
  virtual ~EngineVipPlay() = default;
  virtual int IsInternalAuxUnit(const PlayUnit* unit) = 0;
  virtual int IsMasterOrAuxDevice(int index) = 0;
  virtual int PrepareAuxPlay(ProjektInfo* projekt) = 0;
  virtual int SendAuxBuffers(int ringIndex) = 0;
  virtual int PrepareMultiDevicePlay(ProjektInfo* projekt) = 0;
  virtual int GetTrackDevice(ProjektInfo* projekt, int trackIndex) = 0;
  virtual int RenderVipBuffer(PlayUnit* unit, int ringIndex, int extra) = 0;
  // 1 or 2 when the unit index serves that AUX send, else 0.
  virtual int GetAuxOfDevice(int index) = 0;
  // Whether the units of a multi-card run are refilled together
  // (SendAuxBuffers) rather than each on its own.
  virtual int RefillsInLockstep() = 0;
  // The units of an offline render of a VIP, without devices: gives the
  // master unit, or null. EndAuxRender closes them and restores what the
  // preparation changed.
  virtual PlayUnit* PrepareAuxRender(ProjektInfo* projekt) = 0;
  virtual void EndAuxRender(ProjektInfo* projekt) = 0;
};

struct DefaultEngineVipPlay final : EngineVipPlay {
  int IsInternalAuxUnit(const PlayUnit* unit) override {
    TESS_DEFAULT_REACHED();
    return unit && unit->pu_Index >= kMaxWaveOutDevices;
  }
  int IsMasterOrAuxDevice(int) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  int PrepareAuxPlay(ProjektInfo*) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  int SendAuxBuffers(int) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  int PrepareMultiDevicePlay(ProjektInfo*) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  int GetTrackDevice(ProjektInfo*, int) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  int RenderVipBuffer(PlayUnit*, int, int) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  int GetAuxOfDevice(int) override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  int RefillsInLockstep() override {
    TESS_DEFAULT_REACHED();
    return 0;
  }
  PlayUnit* PrepareAuxRender(ProjektInfo*) override {
    TESS_DEFAULT_REACHED();
    return nullptr;
  }
  void EndAuxRender(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
};

inline int IsInternalAuxUnit(const PlayUnit* unit) { return Service<EngineVipPlay>::Get().IsInternalAuxUnit(unit); }
inline int IsMasterOrAuxDevice(int index) { return Service<EngineVipPlay>::Get().IsMasterOrAuxDevice(index); }
inline int PrepareAuxPlay(ProjektInfo* p) { return Service<EngineVipPlay>::Get().PrepareAuxPlay(p); }
inline int SendAuxBuffers(int ringIndex) { return Service<EngineVipPlay>::Get().SendAuxBuffers(ringIndex); }
inline int PrepareMultiDevicePlay(ProjektInfo* p) { return Service<EngineVipPlay>::Get().PrepareMultiDevicePlay(p); }
inline int GetTrackDevice(ProjektInfo* p, int trackIndex) {
  return Service<EngineVipPlay>::Get().GetTrackDevice(p, trackIndex);
}
inline int RenderVipBuffer(PlayUnit* unit, int ringIndex, int extra) {
  return Service<EngineVipPlay>::Get().RenderVipBuffer(unit, ringIndex, extra);
}
inline int GetAuxOfDevice(int index) { return Service<EngineVipPlay>::Get().GetAuxOfDevice(index); }
inline int RefillsInLockstep() { return Service<EngineVipPlay>::Get().RefillsInLockstep(); }
inline PlayUnit* PrepareAuxRender(ProjektInfo* p) { return Service<EngineVipPlay>::Get().PrepareAuxRender(p); }
inline void EndAuxRender(ProjektInfo* p) { Service<EngineVipPlay>::Get().EndAuxRender(p); }
