// Wave files from anywhere carry metadata chunks: every count and size in
// them is checked against the bytes that remain. The metadata is applied to a
// project, the project written as a wave file, and that file's metadata
// applied to a second project of the same shape: both must hold what a wave
// file keeps of a project (cursors, selection, texts and the "muma" block; the
// writer writes no ranges).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/project/wavmetadata.h"
#include "model/soundfile/bytesource.h"
#include "model/soundfile/wavchunks.h"
#include "model/state/state.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_projekts.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace {

const std::string& Folder() { return FuzzFolder("wavemeta"); }

std::string Describe(ProjektInfo* p) {
  std::string s;
  for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c))
    s += "cursor " + std::to_string(c->ple_StartSample) + " " + std::string(c->ple_Name) + "\n";
  s += "selection " + std::to_string(p->pi_RangeInfo.ri_Left) + ".." + std::to_string(p->pi_RangeInfo.ri_Right) + "\n";
  for (const std::string& t : p->pi_InfoTexts) s += "info " + t + "\n";
  // The writer puts the colours of the settings into bytes 4 to 11 and the
  // bar and a cleared word into bytes 20 to 31.
  if (WavMetadata* m = GetWavMetadata(p)) {
    const char* b = reinterpret_cast<const char*>(m->wm_Muma);
    s += "muma " + std::string(b, 4) + std::string(b + 12, 8) + std::string(b + 32, kMumaBytes - 32);
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemorySource source(std::span<const uint8_t>(data, size));
  const WaveMetadata meta = ParseWaveMetadata(source);
  // No chunk yields more items than its bytes can describe.
  if (meta.items.size() > size / 4 + 1) Finding("more metadata items than bytes");

  ScriptedUi ui;
  ResetModelState();
  if (!InitSampleBase()) __builtin_trap();
  ProjektInfo* first = MakeRamProjekt("FIRST.RAP", Folder(), 4000);
  ApplyWaveMetadata(first, meta);
  const std::string path = Folder() + "meta.wav";
  if (WriteWaveFile(path, first) != 1) Finding("a project with metadata cannot be written");
  const std::string written = ReadWhole(path);
  MemorySource again(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(written.data()), written.size()));
  ProjektInfo* second = MakeRamProjekt("SECOND.RAP", Folder(), 4000);
  ApplyWaveMetadata(second, ParseWaveMetadata(again));
  if (Describe(second) != Describe(first))
    FindingDiff("written metadata reads back different", Lines(Describe(first)), Lines(Describe(second)));
  DeleteEveryProjekt();
  ResetModelState();
  return 0;
}
