/*
 * Connects the chain functions of the plugins namespace to the service interfaces through which
 * the mixer, the play engine, the model and the effects call them. The chain adapters only
 * forward. PlugInEffect does more: it fills the effect's row, whose dialog step makes the offline
 * chain that the processing steps later run. InstallPlugins registers one object for each
 * interface.
 */
#include "plugins/install.h"

#include "effects/effect_types.h"
#include "effects/services/plugins.h"
#include "engine/services/plugins.h"
#include "mixer/services/chains.h"
#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/services/plugins.h"
#include "platform/ui/messages.h"
#include "plugins/chain.h"
#include "plugins/host.h"
#include "plugins/offline.h"
#include "plugins/services/dialogs.h"

namespace {

struct ChainsForMixer final : MixerPlugInChains {
  void ProcessChainBuffer(int16_t* buffer, int32_t bytes, PlugInChain* chain) override {
    plugins::ProcessChainBuffer16(buffer, bytes, chain);
  }
  void ShowPlugInChain(PlugInChain** slot, int kind) override { plugins::ShowPlugInChain(slot, kind); }
  void DestroyTrackChain(PlugInChain** slot) override { plugins::DestroyPlugInChain(slot); }
};

struct ChainsForEngine final : EnginePlugins {
  void RunAllChains(ProjektInfo* p) override { plugins::RunAllChains(p); }
  void StopAllChains(ProjektInfo* p) override { plugins::StopAllChains(p); }
  void SendOneBufferPlugInTest(PlayUnit* unit) override { plugins::FillPlugInTestBuffer(unit); }
};

struct ChainsForModel final : ModelPlugins {
  void DeleteAllChains(ProjektInfo* vip) override { plugins::DeleteAllChains(vip); }
  void StoreChains(ProjektInfo* vip) override { plugins::StoreChains(vip); }
  void LoadChains(ProjektInfo* vip) override { plugins::LoadChains(vip); }
};

// The call's range is [left, right), while ApplyPlugInChain wants a start and a length.
int Process(EffectCall& c) {
  return plugins::ApplyPlugInChain(c.projekt, c.left, c.right - c.left, c.target);
}

struct PlugInEffect final : EffectsPlugIns {
  bool PlugInEffectRow(int type, EffectRow& row) override {
    // Without its dialog the effect has nothing to run.
    if (type != FX_PLUGIN || !service::IsInstalled(PlugInDialogs::kArea)) return false;
    row = CodeRow(FX_PLUGIN);
    row.dialog = [](EffectCall& c) {
      // The chain takes the format of the data it processes: a VIP's first
      // selected object's source.
      ProjektInfo* p = c.firstObject && c.firstObject->ple_Projekt ? c.firstObject->ple_Projekt : c.projekt;
      // Refused before the dialog: the chain takes one or two tracks.
      if (plugins::ProjektChainChannels(p) == 0) {
        MessageBoxText(plugins::kTooManyTracks);
        return 0;
      }
      // The new chain replaces any earlier one and must exist before the dialog runs, as
      // processing returns 0 without it.
      plugins::NewOfflineChain(p);
      return RunPlugInDialog(p);
    };
    row.inPlace = Process;
    // One function serves both ways: the chain code compares target with the start of the range to
    // tell a copy from work in place.
    row.intoCopy = Process;
    row.length = EffectLength::Measured;
    row.previewCopiesFirst = true;
    // Runs over the whole of c.projekt, from frame 0 to pi_Size, and writes the result over it.
    row.preview = [](EffectCall& c) {
      return plugins::ApplyPlugInChain(c.projekt, 0, c.projekt->pi_Size, 0);
    };
    return true;
  }
  // Ends the test only; the offline chain and its settings stay.
  void FreePlugInBuffer() override { plugins::EndPlugInTest(); }
};

}  // namespace

// The objects are static because their addresses are handed over and must outlive this call.
void InstallPlugins() {
  static ChainsForMixer mixer;
  static ChainsForEngine engine;
  static ChainsForModel model;
  static PlugInEffect effect;
  Service<MixerPlugInChains>::Install(&mixer);
  Service<EnginePlugins>::Install(&engine);
  Service<ModelPlugins>::Install(&model);
  Service<EffectsPlugIns>::Install(&effect);
}
