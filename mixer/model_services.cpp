/*
 * Connects the mixer's functions to the interfaces through which the model, the engine and the
 * shell call it. The adapters hold no state and pass their arguments on unchanged, so the
 * behaviour lies in the functions they call. InstallMixerModelServices registers one object of
 * each adapter, and calls through an interface need that done first.
 */
#include "mixer/model_services.h"

#include "engine/services/mixer.h"
#include "mixer/automation.h"
#include "mixer/console.h"
#include "mixer/strips.h"
#include "model/services/mixer.h"
#include "shell/services/mixer_window.h"

namespace {

struct MixerForModel final : ModelMixer {
  void FreeProjektMix(ProjektInfo* p) override { MixerFreeProjektMix(p); }
  void FreeTrackMixBuffers(SampleInfo* track) override { MixerFreeTrackMixBuffers(track); }
  void InitProjektMixEffects(ProjektInfo* p) override { MixerInitProjektMixEffects(p); }
  void CopyAutomationSpan(ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to,
                          int firstSourceTrack, int firstTargetTrack, int count) override {
    MixerCopyAutomationSpan(source, target, from, to, firstSourceTrack, firstTargetTrack, count);
  }
  void ShiftAutomation(ProjektInfo* p, int32_t a, int32_t b, AutomationEdit edit) override {
    MixerShiftAutomation(p, a, b, edit);
  }
  void ShiftTrackAutomation(SampleInfo* track, int32_t a, int32_t b, AutomationEdit edit) override {
    MixerShiftTrackAutomation(track, a, b, edit);
  }
  void CutTrackAutomation(SampleInfo* track, int32_t a, int32_t b, int closeGap) override {
    MixerCutTrackAutomation(track, a, b, closeGap);
  }
  void InsertTrackAutomation(SampleInfo* target, SampleInfo* source, int32_t offset) override {
    MixerInsertTrackAutomation(target, source, offset);
  }
  PlayListEntry* InsertAutomationPoint(SampleInfo* track, int32_t position, int32_t value,
                                       uint32_t flags, int n, int force) override {
    return MixerInsertAutomationPoint(track, position, value, flags, n, force);
  }
};

struct MixerStripsForModel final : ModelMixerWindow {
  void SetMixerProjekt(ProjektInfo* vip) override { MixerSetMixerProjekt(vip); }
  void ShowMixToFile(ProjektInfo* vip) override { MixerShowMixToFile(vip); }
};

struct MixerStripsForEngine final : EngineMixStrips {
  void ClearStripDelays(ProjektInfo* p) override { MixerClearStripDelays(p); }
};

struct MixerStripsForShell final : ShellMixStrips {
  void ResetMixStrips() override { MixerResetMixStrips(); }
  // The leading colons reach the global function; without them the name would find this member,
  // which would call itself without end.
  int ChooseAutomationColor(int curve) override { return ::ChooseAutomationColor(curve); }
};

// The services are given the addresses of these objects, so they have static storage and outlive
// the installing call.
MixerForModel g_mixer;
MixerStripsForShell g_shellStrips;
MixerStripsForModel g_strips;
MixerStripsForEngine g_engineStrips;

}  // namespace

// Each object is registered under its interface type, not its own, since that is the type callers
// ask by.
void InstallMixerModelServices() {
  Service<ModelMixer>::Install(&g_mixer);
  Service<ModelMixerWindow>::Install(&g_strips);
  Service<EngineMixStrips>::Install(&g_engineStrips);
  Service<ShellMixStrips>::Install(&g_shellStrips);
}
