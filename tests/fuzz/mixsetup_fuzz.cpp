// Mixer setup files (".mix") are texts the user may take from anyone: any
// bytes loaded into a VIP's mix give settings inside the controls' ranges,
// and the mix saved, loaded and saved again gives the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mixer/install.h"
#include "mixer/setup_file.h"
#include "mixer/strips.h"
#include "model/base/samplebase.h"
#include "model/project/corestate.h"
#include "model/project/projekt.h"
#include "model/project/viptypes.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "platform/profile/profile.h"
#include "platform/sys/service.h"
#include "shell/install.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_projekts.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace {

const std::string& Folder() { return FuzzFolder("mixsetup"); }

std::string Saved() {
  IniFile ini;
  StoreMixSetup(ini);
  return ini.Text();
}

bool InRange(const MixTrack& m) {
  if (!(m.mt_FaderPos >= 0 && m.mt_FaderPos <= 110 && m.mt_Pan >= 0 && m.mt_Pan <= 2)) return false;
  for (const EQBand& b : m.mt_EQ)
    if (!(b.eqb_Freq >= 10 && b.eqb_Freq <= 26000 && b.eqb_Q >= 0.099f && b.eqb_Q <= 10 && b.eqb_Level >= -30 &&
          b.eqb_Level <= 30))
      return false;
  const DynamicsRecord& d = m.mt_Dynamics;
  return d.dyn_Ratio >= 1 && d.dyn_Ratio <= 19 && d.dyn_Typ >= 1 && d.dyn_Typ <= 6 && m.mt_Echo.echo_Decay >= 0 &&
         m.mt_Echo.echo_Decay <= 32768 && m.mt_Echo.echo_Delay >= 0 && m.mt_Echo.echo_Delay <= 10000;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ScriptedUi ui;
  ResetAllState();
  service::ResetAll();
  InstallShell();
  InstallMixer();
  if (!InitSampleBase()) __builtin_trap();
  ProjektInfo* vip = CreateNewVIP(3, 3);
  if (!vip) __builtin_trap();
  MixerSetMixerProjekt(vip);

  // Through the file reader, as the button reads it.
  const std::string path = Folder() + "FUZZ.MIX";
  WriteWhole(path, bytes);
  if (LoadMixSetupFrom(path)) {
    for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t))
      if (!InRange(t->si_Mix)) Finding("a setting outside its control's range");
    const std::string first = Saved();
    ApplyMixSetup(IniFile(first));
    const std::string second = Saved();
    if (first != second) FindingDiff("a setup saved and loaded saves different", Lines(first), Lines(second));
  }
  DeleteEveryProjekt();
  ResetAllState();
  service::ResetAll();
  return 0;
}
