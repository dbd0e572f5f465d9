#include "mixer/model_services.h"

#include "mixer/automation.h"
#include "mixer/buffers.h"
#include "model/services/mixer.h"

namespace {

struct MixerForModel final : ModelMixer {
  void FreeProjektMix(ProjektInfo* p) override { MixerFreeProjektMix(p); }
  void FreeTrackMixBuffers(SampleInfo* track) override { MixerFreeTrackMixBuffers(track); }
  // The working state is only buffers and tables: they go, and the mix sets
  // them up again from the parameters when it runs.
  void InitProjektMixEffects(ProjektInfo* p) override { MixerFreeProjektMix(p); }
  void CopyAutomationSpan(ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to,
                          int firstSourceTrack, int firstTargetTrack, int count) override {
    MixerCopyAutomationSpan(source, target, from, to, firstSourceTrack, firstTargetTrack, count);
  }
  void ShiftAutomation(ProjektInfo* p, int32_t a, int32_t b, AutomationEdit edit) override {
    MixerShiftAutomation(p, a, b, edit);
  }
  PlayListEntry* InsertAutomationPoint(SampleInfo* track, int32_t position, int32_t value,
                                       uint32_t flags, int n, int force) override {
    return MixerInsertAutomationPoint(track, position, value, flags, n, force);
  }
};

MixerForModel g_mixer;

}  // namespace

void InstallMixerModelServices() { Service<ModelMixer>::Install(&g_mixer); }
