#include "engine/vip/install.h"

#include "engine/render_file.h"
#include "engine/services/vip_play.h"
#include "engine/vip/aux.h"
#include "engine/vip/viprender.h"
#include "mixer/services/chains.h"
#include "model/services/avijobs.h"

namespace {

// The renderer of VIPs, their AUX units and play over several cards.
struct VipPlay final : EngineVipPlay {
  int IsInternalAuxUnit(const PlayUnit* unit) override { return unit && unit->pu_Index >= kMaxWaveOutDevices; }
  int IsMasterOrAuxDevice(int index) override { return VipIsMasterOrAuxDevice(index); }
  int PrepareAuxPlay(ProjektInfo* p) override { return VipPrepareAuxPlay(p); }
  int SendAuxBuffers(int ringIndex) override { return VipSendAuxBuffers(ringIndex); }
  int PrepareMultiDevicePlay(ProjektInfo* p) override { return VipPrepareMultiDevicePlay(p); }
  int GetTrackDevice(ProjektInfo* p, int trackIndex) override { return VipGetTrackDevice(p, trackIndex); }
  int RenderVipBuffer(PlayUnit* unit, int ringIndex, int) override { return RenderVip(unit, ringIndex); }
  int GetAuxOfDevice(int index) override { return VipGetAuxOfDevice(index); }
  int RefillsInLockstep() override { return VipRefillsInLockstep(); }
  PlayUnit* PrepareAuxRender(ProjektInfo* p) override { return PrepareVipRender(p); }
  void EndAuxRender(ProjektInfo* p) override { EndVipRender(p); }
};

// The master chain's AUX returns and outputs: the send buffers of the
// render under way, at the piece it renders.
struct VipAuxSends final : MixerAuxSends {
  int16_t* GetAuxSendBuffer(int aux, int, double) override { return CurrentAuxSend(aux - 1); }
};

// A VIP's mix as a wave file (the video's new sound): the offline render,
// which needs the renderer above to have anything to mix.
struct VipRenderForModel final : ModelVipRender {
  int RenderProjektToWaveFile(ProjektInfo* p, const std::string& path, int32_t length) override {
    return engine::RenderProjektToWaveFile(p, path, length);
  }
};

}  // namespace

void InstallVipPlay() {
  static VipPlay impl;
  Service<EngineVipPlay>::Install(&impl);
  static VipAuxSends sends;
  Service<MixerAuxSends>::Install(&sends);
  static VipRenderForModel render;
  Service<ModelVipRender>::Install(&render);
}
