// An older HD sample file ("VURL" "TEVH") keeps its samples in channel files
// beside it. Both roads that take one (Open as an HD project, and File >
// Import) must check its header and trailer against the file and read the
// channel files only inside them. Opened read only, neither the file nor its
// channel files change by a byte.
//
// The input: a 16-bit little-endian length n, n bytes of the older file, and
// the rest as the data of every channel file its header can name ("S0",
// "S1", "WAV", "WA0", "WA1").
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "mixer/install.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/projfile/openprojekt.h"
#include "model/state/state.h"
#include "model/store/vpointer.h"
#include "platform/file/file.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_projekts.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace {

const std::string& Folder() { return FuzzFolder("old_hd"); }

constexpr const char* kChannelFiles[] = {"FUZZ.S0", "FUZZ.S1", "FUZZ.WAV", "FUZZ.WA0", "FUZZ.WA1"};

// The first and last frames of every track read through a sample pointer.
void ReadEnds(ProjektInfo* p) {
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
    const int32_t length = t->si_Length;
    if (length <= 0) continue;
    std::vector<uint8_t> buffer(4096 * static_cast<size_t>(std::max(1, t->si_BytesPerSample)));
    const int32_t n = std::min(length, 4096);
    for (int32_t from : {0, length - n}) {
      VPointer* vp = CreateSamplePointer(t, from, VP_READ, "FUZZ", __LINE__, 0);
      if (!vp) continue;
      ReadSamples(vp, buffer.data(), n);
      FreeSamplePointer(vp, "FUZZ", __LINE__);
    }
  }
}

void Check(ProjektInfo* p) {
  if (!p) return;
  if (TrackCount(p) < 1 || TrackCount(p) > kMaxTracks || p->pi_Size < 0)
    Finding("an opened file breaks the reader's promises");
  ReadEnds(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t n = std::min<size_t>(size - 2, data[0] | size_t{data[1]} << 8);
  const std::string_view head(reinterpret_cast<const char*>(data) + 2, n);
  const std::string_view channels(reinterpret_cast<const char*>(data) + 2 + n, size - 2 - n);
  if (NamesSystemFiles(head)) return 0;
  ScriptedUi ui;
  InstallMixer();
  ResetModelState();
  if (!InitSampleBase()) __builtin_trap();
  TheSettings.HDDirectory = TheSettings.ImportDirectory = Folder();
  const std::string path = Folder() + "FUZZ.HDP";
  WriteWhole(path, head);
  for (const char* name : kChannelFiles) WriteWhole(Folder() + name, channels);

  ui.Answer(UiAnswer::Button3);  // the question of the older file: read only
  Check(OpenPhysProjektFile(path, 0, OPEN_HD, 0));
  DeleteEveryProjekt();
  ui.Answer(UiAnswer::Button3);
  Check(ImportSample(path, Folder(), 0, 0));
  DeleteEveryProjekt();
  if (OpenFileCount != 0) Finding("a file stays open");

  if (ReadWhole(path) != head) Finding("the older file changed");
  for (const char* name : kChannelFiles)
    if (ReadWhole(Folder() + name) != channels) Finding("a channel file changed");
  ResetModelState();
  return 0;
}
