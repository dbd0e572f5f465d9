// Any file may be opened as a project: the project-file loader must check
// every size, count and value it reads, never read outside the file, and
// leave nothing behind (no half-built project, no leak) when it gives up.
// Each input is written to a temporary file and loaded as a project file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "mixer/install.h"
#include "model/project/projekt.h"
#include "model/projfile/projfile.h"
#include "model/base/samplebase.h"
#include "model/project/corestate.h"
#include "model/base/settings.h"
#include "model/state/state.h"
#include "platform/file/file.h"
#include "platform/ui/services.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

// Every box is closed at once: questions give their refusing answer (Skip,
// Cancel), file dialogs are cancelled.
class Silent : public UiServices {
 public:
  UiAnswer ShowMessageBox(const MessageBoxRequest&) override { return UiAnswer::Closed; }
  UiAnswer ShowQuestion(const QuestionRequest&) override { return UiAnswer::Closed; }
};

const std::string& Folder() { return FuzzFolder("projfile"); }

// A VIP's source list names paths that are opened; device and kernel files
// could block or never end, so inputs naming them are not run.
bool NamesSystemFiles(std::string_view bytes) {
  for (std::string_view bad : {"/dev", "/proc", "/sys", "/run"})
    if (bytes.find(bad) != std::string_view::npos) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (NamesSystemFiles(bytes)) return 0;
  const std::string path = Folder() + "FUZZ.VIP";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(size));
  }
  static Silent silent;
  SetUiServices(&silent);
  InstallMixer();
  ResetModelState();
  if (!InitSampleBase()) __builtin_trap();
  TheSettings.HDDirectory = TheSettings.RamDirectory = TheSettings.VipDirectory = Folder();

  std::string name = path;
  if (HMMIO file = MyOpenFile(name, MMIO_READ, 0)) {
    ProjektInfo* p = LoadProjektFile(path, file, 0);
    // What the loader promises its callers.
    if (p && (TrackCount(p) < 1 || TrackCount(p) > kMaxTracks || p->pi_Size < 0 || p->pi_Displays < 1 ||
              p->pi_Displays > 3 || p->pi_ActiveDisplay < 0 || p->pi_ActiveDisplay >= p->pi_Displays))
      __builtin_trap();
    Close(file);
  }
  for (CountedList* l : {&TheSampleBase->sb_PLProjekts, &TheSampleBase->sb_Projekts})
    while (auto* p = FirstEntry<ProjektInfo>(&l->list)) DeleteProjekt(p);
  ResetModelState();
  SetUiServices(nullptr);
  return 0;
}
