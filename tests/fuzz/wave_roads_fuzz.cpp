// Any file may be opened in place (File > Open) or imported (File > Import
// Sample): both roads read its header with the one wave header reader, must
// stay inside the file whatever its sizes declare, and must never change the
// file: not the import, and not an open in place that is closed unedited.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/project/projekt.h"
#include "model/projfile/openprojekt.h"
#include "model/soundfile/openfile.h"
#include "model/state/state.h"
#include "platform/ui/services.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

// Every box is closed at once; the project-type question of Import is
// answered with its second button (a RAM project, no name to ask for).
class Answering : public UiServices {
 public:
  UiAnswer ShowMessageBox(const MessageBoxRequest&) override { return UiAnswer::Closed; }
  UiAnswer ShowQuestion(const QuestionRequest&) override { return UiAnswer::Button2; }
};

const std::string& Folder() { return FuzzFolder("waveroads"); }

std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void CloseAll() {
  for (CountedList* l : {&TheSampleBase->sb_PLProjekts, &TheSampleBase->sb_Projekts})
    while (auto* p = FirstEntry<ProjektInfo>(&l->list)) DeleteProjekt(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = Folder() + "fuzz.wav";
  const std::vector<char> bytes(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(size));
  }
  static Answering answering;
  SetUiServices(&answering);
  ResetModelState();
  if (!InitSampleBase()) __builtin_trap();
  TheSettings.HDDirectory = TheSettings.RamDirectory = TheSettings.VipDirectory = Folder();

  ImportSample(path, Folder(), 1, 1);
  CloseAll();
  if (ReadAll(path) != bytes) __builtin_trap();  // an import only reads

  OpenPhysProjektFile(path, 1, OPEN_SAMPLEFILE, 1);
  CloseAll();
  if (ReadAll(path) != bytes) __builtin_trap();  // opened and closed unedited

  ResetModelState();
  SetUiServices(nullptr);
  return 0;
}
