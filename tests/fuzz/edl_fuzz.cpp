// An EDL comes from other programs: any text must import safely, every row
// checked against its source. A VIP that imports is written as an EDL again
// and imported back, which must give the same tracks and objects. The harness
// works in its own folder, where the corpus's sources lie: "SRC.RAP" (a RAM
// project of 1000 samples) and "SRC.WAV" (a wave file of 1000 samples, opened
// in place). An EDL naming any folder is not imported.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/projfile/edl.h"
#include "model/projfile/projfile.h"
#include "model/state/state.h"
#include "platform/file/file.h"
#include "platform/sys/service.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_projekts.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace {

const std::string& Folder() { return FuzzWorkFolder("edl"); }

// A row past its source is skipped (Continue); every other question is
// cancelled.
class ContinuingUi : public ScriptedUi {
 public:
  UiAnswer ShowQuestion(const QuestionRequest& request) override {
    const UiAnswer scripted = ScriptedUi::ShowQuestion(request);
    return request.textId == 61243 ? UiAnswer::Button1 : scripted;
  }
};

void MakeSourcesOnDisk() {
  if (std::filesystem::exists(Folder() + "SRC.RAP")) return;
  std::vector<int16_t> ramp(1000);
  for (size_t i = 0; i < ramp.size(); i++) ramp[i] = static_cast<int16_t>(7 * i);
  const std::vector<uint8_t> wave = PlainPcmWave(1, 2, 16, 44100, ramp.data(), 2 * ramp.size());
  WriteWhole(Folder() + "SRC.WAV", std::string_view(reinterpret_cast<const char*>(wave.data()), wave.size()));
  ProjektInfo* p = MakeRamProjekt("SRC.RAP", Folder(), 1000);
  if (SaveProjektFile(p, Folder() + "SRC.RAP", 1) != 1) Finding("the source cannot be made");
  DeleteProjekt(p);
}

// The newest VIP an import made, or null.
ProjektInfo* Import(const std::string& path) {
  const int before = TheSampleBase->sb_PLProjekts.count;
  std::string name = path;
  HMMIO file = MyOpenFile(name, MMIO_READ, 0);
  if (!file) Finding("the EDL cannot be opened");
  if (ImportEDL(file, path) != 1) Finding("an import gave up");
  Close(file);
  if (TheSampleBase->sb_PLProjekts.count == before) return nullptr;
  return LastEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list);
}

// What an EDL keeps of a VIP.
std::string Describe(ProjektInfo* vip) {
  std::string s = std::to_string(vip->pi_Rate) + " " + std::to_string(vip->pi_Size) + "\n";
  int n = 0;
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t), n++) {
    s += std::to_string(n) + " \"" + std::string(t->si_Label, strnlen(t->si_Label, sizeof t->si_Label)) + "\"\n";
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
      s += "  " + o->ple_Projekt->pi_Name + " " + std::to_string(o->ple_Position) + ".." +
           std::to_string(o->ple_EndPosition) + " <- " + std::to_string(o->ple_StartSample) + ".." +
           std::to_string(o->ple_EndSample) + "\n";
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.find('/') != std::string_view::npos) return 0;
  Folder();
  ContinuingUi ui;
  ResetAllState();
  service::ResetAll();
  if (!InitSampleBase()) __builtin_trap();
  TheSettings.HDDirectory = TheSettings.RamDirectory = TheSettings.VipDirectory = Folder();
  MakeSourcesOnDisk();
  WriteWhole(Folder() + "FUZZ.EDL", bytes);

  if (ProjektInfo* vip = Import(Folder() + "FUZZ.EDL")) {
    const std::string before = Describe(vip);
    const std::string again = Folder() + "AGAIN.EDL";
    std::string name = again;
    HMMIO file = MyOpenFile(name, MMIO_CREATE | MMIO_READWRITE, 0);
    if (!file) Finding("the EDL cannot be created");
    const int written = WriteEDL(vip, file, again);
    Close(file);
    if (written != 1) Finding("the EDL cannot be written");
    DeleteProjekt(vip);
    ProjektInfo* back = Import(again);
    if (!back) Finding("a written EDL imports nothing");
    if (Describe(back) != before) FindingDiff("a written EDL imports different", Lines(before), Lines(Describe(back)));
  }
  DeleteEveryProjekt();
  ResetAllState();
  service::ResetAll();
  return 0;
}
