// A declipping setup file (".dcl") is a text the user may take from anyone:
// any bytes must give settings the dialog would allow, which written to a
// fresh file read back equal, and with which a run over a clipped track
// stays inside the track and writes only numbers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/base/samplebase.h"
#include "model/project/corestate.h"
#include "model/state/state.h"
#include "platform/sys/service.h"
#include "spectral/declip.h"
#include "spectral/declip_setup.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_projekts.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace {

const std::string& Folder() { return FuzzFolder("declip_setup"); }

// The level is compared exactly, so the text form must carry the float without losing a bit.
bool Same(const spectral::DeclipSettings& a, const spectral::DeclipSettings& b) {
  return a.minClipped == b.minClipped && a.levelDB == b.levelDB && a.steady == b.steady && a.flags == b.flags;
}

}  // namespace

// The fuzzer calls this many times in one process, so state is reset at both ends and a finding
// depends on its own input alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ScriptedUi ui;
  ResetAllState();
  service::ResetAll();
  if (!InitSampleBase()) __builtin_trap();
  const std::string path = Folder() + "FUZZ.DCL";
  WriteWhole(path, bytes);

  const spectral::DeclipSettings s = spectral::LoadDeclipSetup(path);
  if (s.minClipped < 0 || s.minClipped > 30) Finding("a minimum count the dialog refuses");
  if (s.steady < 1 || s.steady > spectral::kSteadyBufferSize - 1) Finding("a steady count beyond the buffer");
  // A NaN would slip through both comparisons, since each is false for it, so finiteness is tested
  // on its own.
  if (!std::isfinite(s.levelDB) || s.levelDB < -100.0f || s.levelDB > 100.0f) Finding("a level the dialog refuses");
  if (s.flags & ~spectral::kDeclipAdjustLevel) Finding("a flag the dialog has no box for");

  const std::string copy = Folder() + "COPY.DCL";
  std::filesystem::remove(copy);
  if (!spectral::SaveDeclipSetup(copy, s)) Finding("settings read cannot be written");
  if (!Same(spectral::LoadDeclipSetup(copy), s)) Finding("settings written read back different");

  // A run with them over clipped bells and silence.
  const int32_t length = 3000;
  ProjektInfo* p = MakeRamProjekt("FUZZ.RAP", Folder(), length);
  std::vector<int16_t> values(length);
  for (int32_t k = 0; k < length; ++k) {
    // Each 300 samples hold one bell centred on sample 150, alternately negative and positive. Its
    // peak of 46000 is clamped to the 16-bit range, which flattens nine samples: at d = 4 the
    // curve is still about 35800, at d = 5 about 31100.
    const double d = (k % 300) - 150.0;
    values[k] = static_cast<int16_t>(std::clamp(46000.0 * std::exp(-(d / 8) * (d / 8)) * ((k / 300) % 2 ? 1 : -1),
                                                -32768.0, 32767.0));
  }
  VPointer* vp = CreateSamplePointer(GetTrack(p, 0), 0, VP_READ | VP_WRITE, "FUZZ", __LINE__, 0);
  if (!vp) __builtin_trap();
  WriteSamples(vp, values.data(), length);
  FreeSamplePointer(vp, "FUZZ", __LINE__);
  // Declip takes its settings from this shared state, not as an argument, so they must be set
  // after the reset above and before the run.
  spectral::TheDeclipState.settings = s;
  // The last argument is a count: 2800 samples from 100 leave 100 untouched at either end.
  if (spectral::Declip(p, 100, length - 200) != 1) Finding("a run that nobody stopped reports a stop");
  const std::vector<uint8_t> after = TrackBytes(GetTrack(p, 0));
  // Two bytes a sample, 6000 in all; this must hold before the copies below index into the bytes.
  if (after.size() != static_cast<size_t>(length) * 2) Finding("the track changed its length");
  for (int32_t k = 0; k < 200; ++k) {
    // The first hundred steps visit samples 0 to 99, the rest 2900 to 2999: k = 100 gives 2800 +
    // 100.
    const int32_t at = k < 100 ? k : length - 200 + k;
    int16_t v;
    std::memcpy(&v, after.data() + 2 * at, 2);
    if (v != values[at]) Finding("a value outside the span changed");
  }
  DeleteEveryProjekt();
  ResetAllState();
  return 0;
}
