// Files of earlier generations offered for opening: the readers of the older
// sample files, play lists and VIPs must check every count and size against
// the file, never read outside it, and leave no project open when they give
// up. A RAM project "SRC.RAP" lies beside the input, so the VIPs of the
// corpus that name it find their source and their objects are read.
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
#include "model/projfile/projfile.h"
#include "model/soundfile/filetype.h"
#include "model/state/state.h"
#include "platform/file/file.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_projekts.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace {

const std::string& Folder() { return FuzzFolder("oldformats"); }

void MakeSourceOnDisk() {
  const std::string path = Folder() + "SRC.RAP";
  if (std::filesystem::exists(path)) return;
  ProjektInfo* p = MakeRamProjekt("SRC.RAP", Folder(), 1000);
  if (SaveProjektFile(p, path, 1) != 1) Finding("the source project cannot be saved");
  DeleteProjekt(p);
}

int Open() { return TheSampleBase->sb_Projekts.count + TheSampleBase->sb_PLProjekts.count; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (NamesSystemFiles(bytes)) return 0;
  ScriptedUi ui;
  InstallMixer();
  ResetModelState();
  if (!InitSampleBase()) __builtin_trap();
  TheSettings.HDDirectory = TheSettings.RamDirectory = TheSettings.VipDirectory = Folder();
  MakeSourceOnDisk();
  const std::string path = Folder() + "FUZZ.OLD";
  WriteWhole(path, bytes);

  std::string name = path;
  int type = FT_NONE;
  if (HMMIO f = MyOpenFile(name, MMIO_READ, 0)) {
    type = GetFileType(f, name);
    Close(f);
  }
  const int before = Open();
  ProjektInfo* p = nullptr;
  if (type == FT_OLDRAM) p = OpenPhysProjektFile(path, 0, OPEN_RAM, 0);
  if (type == FT_OLDHD) p = OpenPhysProjektFile(path, 0, OPEN_HD, 0);
  if (type == FT_OLDPLAY || type == FT_OLDVIP || type == FT_OLDVIP2 || type == FT_OLDVIP3)
    p = OpenVIPFile(path, 0);
  if (!p && Open() > before + 1) Finding("a refused file leaves projects open");
  if (p && (TrackCount(p) < 1 || TrackCount(p) > kMaxTracks || p->pi_Size < 0 || p->pi_Displays < 1 ||
            p->pi_Displays > 3 || p->pi_ActiveDisplay < 0 || p->pi_ActiveDisplay >= p->pi_Displays))
    Finding("a loaded project breaks the loader's promises");
  DeleteEveryProjekt();
  ResetModelState();
  return 0;
}
