// Any file may be opened in place (File > Open) or imported (File > Import
// Sample): both roads read its header with the one wave header reader, must
// stay inside the file whatever its sizes declare, and must never change the
// file: not the import, and not an open in place that is closed unedited.
// What each road read is saved again and read back: the import exported as a
// wave file and imported again, the file opened in place through the project
// file its window's close writes; both must give the same samples.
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
#include "model/projfile/projfile.h"
#include "model/soundfile/wavchunks.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_projekts.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace {

// Every box is closed at once; the project-type question of Import is
// answered with its second button (a RAM project, no name to ask for).
class Answering : public ScriptedUi {
 public:
  UiAnswer ShowQuestion(const QuestionRequest& request) override {
    ScriptedUi::ShowQuestion(request);
    return UiAnswer::Button2;
  }
};

const std::string& Folder() { return FuzzFolder("waveroads"); }

struct Read {
  int32_t size, rate, tracks;
  std::vector<std::vector<uint8_t>> data;
  bool operator==(const Read&) const = default;
};
// The samples by channel: an interleaved stereo track (AIFF stereo comes in
// as one) gives two, as two tracks of a wave file do.
Read What(ProjektInfo* p) {
  std::vector<std::vector<uint8_t>> channels;
  int32_t count = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
    std::vector<uint8_t> bytes = TrackBytes(t);
    if (!(t->si_Flags & MEM_STEREO)) {
      channels.push_back(std::move(bytes));
      count++;
      continue;
    }
    const size_t width = static_cast<size_t>(t->si_BytesPerSample);
    std::vector<uint8_t> left, right;
    for (size_t i = 0; i + 2 * width <= bytes.size(); i += 2 * width) {
      left.insert(left.end(), bytes.begin() + i, bytes.begin() + i + width);
      right.insert(right.end(), bytes.begin() + i + width, bytes.begin() + i + 2 * width);
    }
    channels.push_back(std::move(left));
    channels.push_back(std::move(right));
    count += 2;
  }
  return {p->pi_Size, p->pi_Rate, count, std::move(channels)};
}
std::vector<std::string> Summary(const Read& r) {
  std::vector<std::string> s = {"size " + std::to_string(r.size), "rate " + std::to_string(r.rate),
                                "channels " + std::to_string(r.tracks)};
  for (const auto& t : r.data) s.push_back("track of " + std::to_string(t.size()) + " bytes");
  for (size_t t = 0; t < r.data.size(); t++)
    for (size_t i = 0; i < r.data[t].size(); i++)
      if (i < 64) s.push_back("track " + std::to_string(t) + " byte " + std::to_string(i) + " " + std::to_string(r.data[t][i]));
  return s;
}

void ExportAndImportAgain(ProjektInfo* imported) {
  const Read before = What(imported);
  const std::string path = Folder() + "again.wav";
  if (WriteWaveFile(path, imported) != 1) Finding("an imported project cannot be exported");
  DeleteEveryProjekt();
  ProjektInfo* back = ImportSample(path, Folder(), 1, 1);
  if (!back) Finding("an exported wave does not import");
  if (!(What(back) == before)) FindingDiff("an exported wave imports different", Summary(before), Summary(What(back)));
  DeleteEveryProjekt();
  std::filesystem::remove(path);
}

void ReopenThroughItsProjectFile(ProjektInfo* opened) {
  const Read before = What(opened);
  const std::string hdp = opened->pi_Directory + opened->pi_Name;
  if (SaveProjekt(opened) != 1) Finding("a file opened in place cannot write its project file");
  DeleteEveryProjekt();
  ProjektInfo* back = OpenPhysProjektFile(hdp, 1, OPEN_HD, 0);
  if (!back) Finding("the project file of a file opened in place does not open");
  if (!(What(back) == before)) FindingDiff("a file opened in place reopens different", Summary(before), Summary(What(back)));
  DeleteEveryProjekt();
  std::filesystem::remove(hdp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = Folder() + "fuzz.wav";
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  WriteWhole(path, bytes);
  Answering answering;
  ResetModelState();
  if (!InitSampleBase()) __builtin_trap();
  TheSettings.HDDirectory = TheSettings.RamDirectory = TheSettings.VipDirectory = Folder();

  // A wave file without a whole frame is refused: an empty import (an AIFF
  // file may give one) is not exported.
  ProjektInfo* imported = ImportSample(path, Folder(), 1, 1);
  if (imported && imported->pi_Size > 0) ExportAndImportAgain(imported);
  DeleteEveryProjekt();
  if (ReadWhole(path) != bytes) Finding("an import changed its file");

  // A wave file reopens through its project file; a raw file opened in place
  // has none to reopen through.
  ProjektInfo* opened = OpenPhysProjektFile(path, 1, OPEN_SAMPLEFILE, 1);
  if (opened && (opened->pi_Mode & MEM_WAVE)) ReopenThroughItsProjectFile(opened);
  DeleteEveryProjekt();
  if (ReadWhole(path) != bytes) Finding("a file opened in place and closed unedited changed");

  ResetModelState();
  return 0;
}
