// Equalizer and dynamics setup files (".peq", ".geq", ".dyn") are texts the
// user may take from anyone: any bytes must give values inside the dialogs'
// ranges, which written to a fresh file read back the same (to the six
// decimals the files keep).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "effects/dynamics.h"
#include "effects/eq_setup.h"
#include "model/state/state.h"
#include "platform/sys/service.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace {

const std::string& Folder() { return FuzzFolder("eq_dynamics_setup"); }

// The tolerance is absolute for values up to 1 and relative above: 0.5 may come back 0.00001 off,
// 200 may come back 0.002 off. A NaN on either side compares false, so it is never near.
bool Near(double a, double b) { return std::fabs(a - b) <= 1e-5 * std::max(1.0, std::fabs(a)); }

bool Same(const ParaEQSettings& a, const ParaEQSettings& b) {
  // Frequencies and the volume must match exactly; only q and level get the tolerance for decimals
  // lost in the text.
  for (int i = 0; i < 3; ++i)
    if (a.freq[i] != b.freq[i] || !Near(a.q[i], b.q[i]) || !Near(a.level[i], b.level[i])) return false;
  return a.volume == b.volume;
}
bool Same(const GrafEQSettings& a, const GrafEQSettings& b) {
  for (int i = 0; i < 5; ++i)
    if (a.freq[i] != b.freq[i] || !Near(a.q[i], b.q[i]) || !Near(a.level[i], b.level[i])) return false;
  return a.volume == b.volume;
}
bool Same(const DynamicsParams& a, const DynamicsParams& b) {
  return a.dp_Type == b.dp_Type && a.dp_Threshold == b.dp_Threshold && Near(a.dp_Ratio, b.dp_Ratio) &&
         a.dp_Attack == b.dp_Attack && a.dp_Release == b.dp_Release && a.dp_Gate == b.dp_Gate &&
         a.dp_Distortion == b.dp_Distortion && a.dp_DistDB == b.dp_DistDB;
}

// The caller names only S, which also picks the Same overload. A file the loader refuses ends the
// trip without a finding, since only accepted values are held to the ranges.
template <typename S, typename Load, typename Save, typename InRange>
void Trip(const std::string& path, const char* copyName, Load load, Save save, InRange inRange) {
  S s;
  if (!load(path, s)) return;
  if (!inRange(s)) Finding("a value the dialog refuses");
  const std::string copy = Folder() + copyName;
  // A copy left by an earlier input must not stand in for what this save writes.
  std::filesystem::remove(copy);
  if (!save(copy, s)) Finding("settings read cannot be written");
  S back;
  if (!load(copy, back) || !Same(back, s)) Finding("settings written read back different");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ScriptedUi ui;
  ResetAllState();
  service::ResetAll();
  const std::string path = Folder() + "FUZZ.SET";
  WriteWhole(path, bytes);
  // The same bytes go to all three loaders in turn, each with its own copy file.
  Trip<ParaEQSettings>(path, "COPY.PEQ", LoadParaEQSetup, SaveParaEQSetup, [](const ParaEQSettings& s) {
    for (float q : s.q)
      if (!(q >= 0.1f && q <= 10.0f)) return false;
    return ParaEQInRange(s);
  });
  Trip<GrafEQSettings>(path, "COPY.GEQ", LoadGrafEQSetup, SaveGrafEQSetup, [](const GrafEQSettings& s) {
    for (double q : s.q)
      if (!(q > 0)) return false;
    for (int f : s.freq)
      if (f < 10 || f > 26000) return false;
    return GrafEQInRange(s);
  });
  Trip<DynamicsParams>(path, "COPY.DYN", LoadDynamicsSetup, SaveDynamicsSetup, [](const DynamicsParams& p) {
    // The clamp serves as the range test: values already in range come through it unchanged.
    DynamicsParams held = p;
    ClampDynamicsParams(held);
    return Same(held, p) && std::isfinite(p.dp_Ratio);
  });
  return 0;
}
