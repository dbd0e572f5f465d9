// The program side of a cold VIP load: a fresh process that starts the model,
// opens one VIP file as File > Open does (its sources opened from disk, the
// VIP and its sources then held by this copy) and exits. The project file
// benchmark runs it as a child with the files dropped from the system's
// cache, as a user meets an open right after starting the program. An open
// that says anything (a source held by another running copy and opened
// read-only among others) is not the user's load: the child then fails.
// Arguments: the folder, the VIP file, the objects it must hold, the file
// that receives the load's nanoseconds (from before the file is opened to
// after the load, the process's start-up left out), and "idle" to also make
// the undo level the frame makes when it next idles, or "saves" to then save
// the loaded VIP kFreshSaves times and write each save's nanoseconds after
// the load's: the first saves of a process meet memory the later ones reuse.
// "make" instead makes the VIP file and its sources in the folder and exits:
// bench/vip_load_pairs.py makes its folders so, for this child and a child
// built from older code alike.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/big_vip.h"
#include "mixer/install.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/project/projekt.h"
#include "model/project/undo.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/projfile.h"
#include "model/store/sample.h"
#include "platform/ui/services.h"
#include "shell/model_services.h"

namespace {

class Quiet : public UiServices {
 public:
  UiAnswer ShowMessageBox(const MessageBoxRequest& r) override {
    std::fprintf(stderr, "vipload: %s\n", r.text.c_str());
    ++said;
    return UiAnswer::Closed;
  }
  int said = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  static Quiet quiet;
  SetUiServices(&quiet);
  InstallMixer();
  InitSampleBase();
  TheSettings.HDDirectory = TheSettings.RamDirectory = TheSettings.VipDirectory = argv[1];
  if (argc > 5 && std::string(argv[5]) == "make") {
    std::string dir = argv[1];
    if (dir.back() != '/') dir += '/';
    std::_Exit(SaveVIP(bench::MakeBigVip(dir, std::atoi(argv[3]))) ? 0 : 6);
  }
  // The recent-file list the open adds to.
  InstallShellModelServices();
  const auto start = std::chrono::steady_clock::now();
  const std::string name = argv[2];
  ProjektInfo* p = OpenVIPFile(name, 0);
  if (!p) return 4;
  const std::string mode = argc > 5 ? argv[5] : "";
  if (mode == "idle") MakePendingUndoLevels();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  std::vector<long long> times = {static_cast<long long>(ns.count())};
  constexpr int kFreshSaves = 5;
  for (int k = 0; mode == "saves" && k < kFreshSaves; k++) {
    const auto before = std::chrono::steady_clock::now();
    if (!SaveVIP(p)) return 6;
    times.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - before)
                        .count());
  }
  if (FILE* out = std::fopen(argv[4], "w")) {
    for (long long t : times) std::fprintf(out, "%lld\n", t);
    std::fclose(out);
  }
  int objects = 0;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) objects += t->si_Objects.count;
  // No clean-up: the process ends, as the program's would not either.
  if (objects != std::atoi(argv[3])) std::_Exit(5);
  bool writable = quiet.said == 0;
  for (auto* open = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); open; open = NextEntry(open))
    writable &= !(open->pi_Flags & PIF_READONLY);
  std::_Exit(writable ? 0 : 7);
}
