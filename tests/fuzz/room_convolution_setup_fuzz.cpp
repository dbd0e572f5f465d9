// Room simulation (".rms") and convolution (".cvl") setup files are texts
// the user may take from anyone: any bytes must give settings the dialogs
// would allow, which written to a fresh file read back equal.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "effects/convolution_setup.h"
#include "model/base/samplebase.h"
#include "model/project/corestate.h"
#include "model/state/state.h"
#include "platform/sys/service.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace {

const std::string& Folder() { return FuzzFolder("room_convolution_setup"); }

// Both ends are allowed, so a length of 5 passes the check for 5..100 and 4 does not.
bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// The preset counts too, though it follows from the other values, so a reader that restores the
// values but not their preset is caught.
bool Same(const RoomSimSettings& a, const RoomSimSettings& b) {
  return a.rsm_Db == b.rsm_Db && a.rsm_Orig == b.rsm_Orig && a.rsm_Late == b.rsm_Late &&
         a.rsm_HighDamp == b.rsm_HighDamp && a.rsm_LowDamp == b.rsm_LowDamp && a.rsm_Length == b.rsm_Length &&
         a.rsm_Early == b.rsm_Early && a.rsm_DrawMode == b.rsm_DrawMode && a.rsm_Quality == b.rsm_Quality &&
         a.rsm_Preset == b.rsm_Preset;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ScriptedUi ui;
  // One process runs many inputs, so state left by the previous one is cleared before anything is
  // read.
  ResetAllState();
  service::ResetAll();
  if (!InitSampleBase()) __builtin_trap();

  // The same bytes read as either kind of file.
  const std::string rms = Folder() + "FUZZ.RMS";
  WriteWhole(rms, bytes);
  const RoomSimSettings r = effects::LoadRoomSimSetup(rms);
  // Empty or unreadable text goes through the same check, so the values the loader gives for
  // missing entries must also lie in range.
  if (!InRange(r.rsm_Db, -40, 20) || !InRange(r.rsm_Orig, 0, 100) || !InRange(r.rsm_Late, 0, 100) ||
      !InRange(r.rsm_HighDamp, 0, 100) || !InRange(r.rsm_LowDamp, 0, 100) || !InRange(r.rsm_Length, 5, 100) ||
      !InRange(r.rsm_Early, 0, 100) || !InRange(r.rsm_DrawMode, 1, 2) || !InRange(r.rsm_Quality, 1, 3))
    Finding("a room value the dialog refuses");
  // The preset has no range of its own here; it must be the one that matching the loaded values
  // gives.
  if (r.rsm_Preset != effects::MatchRoomSimPreset(r)) Finding("a preset that does not match the values");
  const std::string rmsCopy = Folder() + "COPY.RMS";
  // Without this, a copy left by an earlier input could supply a value that the save failed to
  // write. Removing a file that does not exist is no error.
  std::filesystem::remove(rmsCopy);
  if (!effects::SaveRoomSimSetup(rmsCopy, r)) Finding("room settings read cannot be written");
  if (!Same(effects::LoadRoomSimSetup(rmsCopy), r)) Finding("room settings written read back different");

  const std::string cvl = Folder() + "FUZZ.CVL";
  WriteWhole(cvl, bytes);
  const ConvolutionSettings c = effects::LoadConvolutionSetup(cvl);
  // Only level and original share have a range here; the preset is checked by the comparison after
  // the round trip.
  if (!InRange(c.cv_Db, -40, 20) || !InRange(c.cv_Orig, 0, 100)) Finding("a convolution value the dialog refuses");
  const std::string cvlCopy = Folder() + "COPY.CVL";
  // Removed for the same reason as the room copy: what is read back must come from this save
  // alone.
  std::filesystem::remove(cvlCopy);
  if (!effects::SaveConvolutionSetup(cvlCopy, c)) Finding("convolution settings read cannot be written");
  const ConvolutionSettings back = effects::LoadConvolutionSetup(cvlCopy);
  if (back.cv_Db != c.cv_Db || back.cv_Orig != c.cv_Orig || back.cv_Preset != c.cv_Preset)
    Finding("convolution settings written read back different");
  ResetAllState();
  return 0;
}
