// A session file names projects and window places: any text must be read
// safely, opening only what it names. Each line that parses is written again
// and must parse the same; the session the projects make is written (the
// projects saved as Save Session saves them) and read back into a fresh start,
// which must open the same projects in the same places. The harness works in
// its own folder, so the corpus names its projects relative to it ("SRC.RAP",
// a RAM project, and "SRC.VIP", a VIP playing from it, lie there); a
// session naming a folder is only parsed.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mixer/install.h"
#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/projfile/projfile.h"
#include "model/projfile/session.h"
#include "model/state/state.h"
#include "platform/file/file.h"
#include "platform/sys/service.h"
#include "shell/install.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_projekts.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace {

const std::string& Folder() { return FuzzWorkFolder("session"); }

// "SRC.RAP" and a VIP "SRC.VIP" with one object playing it, written once.
void MakeProjektsOnDisk() {
  if (std::filesystem::exists(Folder() + "SRC.VIP")) return;
  ProjektInfo* src = MakeRamProjekt("SRC.RAP", Folder(), 500);
  if (SaveProjektFile(src, Folder() + "SRC.RAP", 1) != 1) Finding("the source cannot be made");
  NewProjekt request{};
  request.np_Length = 20000;
  request.np_Bits = 16;
  request.np_Mode = MEM_RAM;
  request.np_Tracks = 2;
  request.np_Name = "SRC.VIP";
  request.np_Directory = Folder();
  request.np_Kind = PROJEKT_VIRTUAL;
  request.np_Rate = 44100;
  request.np_FirstRecordTrack = 2;
  request.np_VIPType = 9;
  ProjektInfo* vip = MakeProjekt(&request);
  if (!vip) Finding("the VIP cannot be made");
  PlayListEntry* o = CreatePlayListEntry("FUZZ", __LINE__);
  o->ple_Projekt = src;
  o->ple_Sample = LockSample(GetTrack(src, 0));
  o->ple_StartSample = 0;
  o->ple_EndSample = 500;
  o->ple_Position = 100;
  o->ple_EndPosition = 600;
  SampleInfo* t = GetTrack(vip, 0);
  AddTail(&t->si_Objects.list, o);
  t->si_Objects.count++;
  if (SaveProjektFile(vip, Folder() + "SRC.VIP", 1) != 1) Finding("the VIP cannot be saved");
  DeleteEveryProjekt();
}

// Each open project by its path, with its window place (none: the place a
// session writes for a window it cannot ask).
using Opened = std::map<std::string, WindowPlacement>;

Opened OpenProjekts(ScriptedUi& ui) {
  Opened opened;
  for (CountedList* l : {&TheSampleBase->sb_Projekts, &TheSampleBase->sb_PLProjekts})
    for (auto* p = FirstEntry<ProjektInfo>(&l->list); p; p = NextEntry(p)) {
      auto at = ui.placements.find(p);
      opened[p->pi_Directory + p->pi_Name] = at == ui.placements.end() ? WindowPlacement{} : at->second;
    }
  auto main = ui.placements.find(nullptr);
  opened["<main window>"] = main == ui.placements.end() ? WindowPlacement{} : main->second;
  return opened;
}

std::vector<std::string> Names(const Opened& opened) {
  std::vector<std::string> names;
  for (const auto& [path, wp] : opened)
    names.push_back(path + " " + std::to_string(wp.left) + " " + std::to_string(wp.top) + " " +
                    std::to_string(wp.showCmd));
  return names;
}

void Start() {
  ResetAllState();
  service::ResetAll();
  InstallShell();
  InstallMixer();
  if (!InitSampleBase()) __builtin_trap();
  TheSettings.HDDirectory = TheSettings.RamDirectory = TheSettings.VipDirectory =
      TheSettings.SessionDirectory = Folder();
}

// Every line that parses gives the same name and place once written again.
void CheckLines(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    size_t lf = text.find('\n', at);
    if (lf == std::string_view::npos) lf = text.size();
    std::string line(text.substr(at, lf - at));
    at = lf + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 359) continue;
    std::string name;
    WindowPlacement wp;
    bool placed = false;
    if (!ParseSessionLine(line, name, wp, placed)) continue;
    // A name with a blank or a quote is written quoted, and a quote cannot be.
    if (name.find('"') != std::string::npos) continue;
    std::string written = FormatSessionLine(name, true, placed ? &wp : nullptr);
    written.resize(written.size() - 2);  // CR LF
    std::string name2;
    WindowPlacement wp2;
    bool placed2 = false;
    if (!ParseSessionLine(written, name2, wp2, placed2) || name2 != name || !placed2 ||
        (placed && !(wp2 == wp)))
      Finding("a session line reads back different");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Folder();
  CheckLines(bytes);
  // The projects a session opens are saved again: only those of the harness's
  // own folder may be, so a session naming any folder is not opened.
  if (bytes.find('/') != std::string_view::npos) return 0;
  ScriptedUi ui;
  Start();
  MakeProjektsOnDisk();
  WriteWhole(Folder() + "FUZZ.TEV", bytes);
  ReadSession(Folder() + "FUZZ.TEV", 1, 1);
  const Opened before = OpenProjekts(ui);

  const std::string again = Folder() + "AGAIN.TEV";
  std::string name = again;
  HMMIO file = MyOpenFile(name, MMIO_CREATE | MMIO_READWRITE, 0);
  if (!file) Finding("the session cannot be created");
  const int written = WriteSession(file);
  Close(file);
  if (written != 1) Finding("the session cannot be written");

  DeleteEveryProjekt();
  ui.placements.clear();
  Start();
  ReadSession(again, 1, 1);
  if (const Opened after = OpenProjekts(ui); after != before)
    FindingDiff("a written session reopens different", Names(before), Names(after));
  DeleteEveryProjekt();
  ResetAllState();
  service::ResetAll();
  return 0;
}
