// Any file may be opened as a project: the project-file loader must check
// every size, count and value it reads, never read outside the file, and
// leave nothing behind (no half-built project, no leak) when it gives up.
// Each input is written to a temporary file and loaded as a project file; a
// RAM project "SRC.RAP" lies beside it, so the VIPs of the corpus that name
// it relink and their objects are read. What loads is saved again and read
// back: the second reading must give the same project.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "mixer/install.h"
#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/projfile/projfile.h"
#include "model/state/state.h"
#include "platform/file/file.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_projekts.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/model/projfile_describe.h"
#include "tests/support/scripted_ui.h"

namespace {

const std::string& Folder() { return FuzzFolder("projfile"); }

// The source the corpus's VIPs play from: one mono 16-bit track of 1000
// samples counting up.
void MakeSourceOnDisk() {
  const std::string path = Folder() + "SRC.RAP";
  if (std::filesystem::exists(path)) return;
  ProjektInfo* p = MakeRamProjekt("SRC.RAP", Folder(), 1000);
  SampleInfo* t = GetTrack(p, 0);
  std::vector<int16_t> ramp(static_cast<size_t>(t->si_Length));
  for (size_t i = 0; i < ramp.size(); i++) ramp[i] = static_cast<int16_t>(i);
  if (VPointer* vp = CreateSamplePointer(t, 0, VP_WRITE, "FUZZ", __LINE__, 0)) {
    WriteSamples(vp, ramp.data(), t->si_Length);
    FreeSamplePointer(vp, "FUZZ", __LINE__);
  }
  if (SaveProjektFile(p, path, 1) != 1) Finding("the source project cannot be saved");
  DeleteProjekt(p);
}

ProjektInfo* LoadPath(const std::string& path) {
  std::string name = path;
  HMMIO file = MyOpenFile(name, MMIO_READ, 0);
  if (!file) return nullptr;
  ProjektInfo* p = LoadProjektFile(path, file, 0);
  Close(file);
  return p;
}

// Saved over the file it came from (its tracks' file texts name it) and read
// back.
void RoundTrip(ProjektInfo* p, const std::string& path) {
  const std::vector<std::string> before = Describe(p);
  const auto data = p->pi_Kind == PROJEKT_PHYSICAL ? ProjektBytes(p) : decltype(ProjektBytes(p)){};
  if (SaveProjektFile(p, path, 1) != 1) Finding("a project that loaded cannot be saved");
  const int32_t kind = p->pi_Kind;
  DeleteProjekt(p);
  ProjektInfo* back = LoadPath(path);
  if (!back) Finding("a saved project does not load");
  if (Describe(back) != before) FindingDiff("a saved project loads different", before, Describe(back));
  if (kind == PROJEKT_PHYSICAL && ProjektBytes(back) != data) Finding("saved samples load different");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (NamesSystemFiles(bytes)) return 0;
  const std::string path = Folder() + "FUZZ.VIP";
  WriteWhole(path, bytes);
  ScriptedUi ui;
  InstallMixer();
  ResetModelState();
  if (!InitSampleBase()) __builtin_trap();
  TheSettings.HDDirectory = TheSettings.RamDirectory = TheSettings.VipDirectory = Folder();
  MakeSourceOnDisk();

  if (ProjektInfo* p = LoadPath(path)) {
    // What the loader promises its callers.
    if (TrackCount(p) < 1 || TrackCount(p) > kMaxTracks || p->pi_Size < 0 || p->pi_Displays < 1 ||
        p->pi_Displays > 3 || p->pi_ActiveDisplay < 0 || p->pi_ActiveDisplay >= p->pi_Displays)
      Finding("a loaded project breaks the loader's promises");
    RoundTrip(p, path);
  }
  DeleteEveryProjekt();
  ResetModelState();
  return 0;
}
