#include "engine/vip/install.h"

#include "engine/services/vip_play.h"
#include "engine/vip/viprender.h"
#include "model/base/settings.h"

namespace {

// The renderer of VIPs on one device. Play over AUX devices and over a card
// per track is not built: those requests are refused as before, and every
// device plays alone.
struct VipPlay final : EngineVipPlay {
  int IsInternalAuxUnit(const PlayUnit* unit) override { return unit && unit->pu_Index >= kMaxWaveOutDevices; }
  int IsMasterOrAuxDevice(int index) override { return index == TheSettings.PlayDevice; }
  int PrepareAuxPlay(ProjektInfo*) override { return 0; }
  int SendAuxBuffers(int) override { return 0; }
  int PrepareMultiDevicePlay(ProjektInfo*) override { return 0; }
  int GetTrackDevice(ProjektInfo*, int) override { return TheSettings.PlayDevice; }
  int RenderVipBuffer(PlayUnit* unit, int ringIndex, int) override { return RenderVip(unit, ringIndex); }
};

}  // namespace

void InstallVipPlay() {
  static VipPlay impl;
  Service<EngineVipPlay>::Install(&impl);
}
