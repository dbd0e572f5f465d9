// The program side of a cold import: a fresh process that starts the model,
// imports one wave file into a new HD or RAM project (for "ramwav" also
// writes the project out as a wave file) and exits. bench_import runs it as
// a child with the files dropped from the system's cache, as a user meets an
// import of a file not read for a while.
// "open" opens the wave in place instead, its overview computed (no
// overview file of it may exist yet).
// Arguments: hd|ram|ramwav|open, the wave file, the folder for the project (and
// the written wave file), the file that receives the work's nanoseconds (from
// before the file is opened to the data handed to the system, start-up left
// out).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/project/projekt.h"
#include "model/projfile/openprojekt.h"
#include "model/soundfile/openfile.h"
#include "model/soundfile/wavchunks.h"
#include "model/store/pagecache.h"
#include "model/store/sample.h"
#include "platform/ui/services.h"

namespace {

// Answers the storage question and names the HD project; says what went wrong.
class Answers : public UiServices {
 public:
  bool hd = true;
  std::string folder;
  UiAnswer ShowMessageBox(const MessageBoxRequest& r) override {
    std::fprintf(stderr, "import: %s\n", r.text.c_str());
    return UiAnswer::Closed;
  }
  UiAnswer ShowQuestion(const QuestionRequest&) override { return hd ? UiAnswer::Button1 : UiAnswer::Button2; }
  std::optional<FileDialogResult> ChooseFile(const FileDialogRequest&) override {
    return FileDialogResult{folder + "IMPORT.HDP", 1};
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  const std::string mode = argv[1];
  static Answers answers;
  answers.hd = mode == "hd";
  answers.folder = std::string(argv[3]) + "/";
  SetUiServices(&answers);
  InitSampleBase();
  TheSettings.HDDirectory = TheSettings.RamDirectory = TheSettings.ImportDirectory = answers.folder;
  const auto start = std::chrono::steady_clock::now();
  ProjektInfo* p = mode == "open" ? OpenPhysProjektFile(argv[2], 0, OPEN_SAMPLEFILE, 1)
                                  : ImportSample(argv[2], answers.folder, 1, 0);
  if (!p) return 3;
  // An HD import is done when its tracks and overviews are in their files.
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t))
    for (SampleInfo* s = t; s; s = s->si_Overview)
      if (s->si_Flags & MEM_HD) WriteAllPagesForSI(s);
  if (mode == "ramwav" && !WriteWaveFile(answers.folder + "export.wav", p)) return 4;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  if (FILE* out = std::fopen(argv[4], "w")) {
    std::fprintf(out, "%lld\n", static_cast<long long>(ns.count()));
    std::fclose(out);
  }
  // No clean-up: the process ends, as the program's would not either.
  std::_Exit(0);
}
