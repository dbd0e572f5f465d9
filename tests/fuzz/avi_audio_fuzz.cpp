// The AVI audio reader walks a RIFF "AVI " form the user links: any bytes
// must be read inside the file, and Extract Audio from Video either refuses
// them or makes an HD project of the audio chunks, whose length the chunks
// gave. A mono extraction goes round: its wave put back over the audio of a
// copy of the AVI (Replace Audio) and extracted again gives the same samples.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/project/projekt.h"
#include "model/projfile/aviextract.h"
#include "model/soundfile/aviaudio.h"
#include "model/soundfile/avijobs.h"
#include "model/state/state.h"
#include "platform/file/file.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_projekts.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace {

const std::string& Folder() { return FuzzFolder("avi_audio"); }

ProjektInfo* FirstPhysical() {
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
    if (p->pi_Kind == PROJEKT_PHYSICAL) return p;
  return nullptr;
}

// Extracts the AVI's audio into name.HDP: the project, or null.
ProjektInfo* Extract(ScriptedUi& ui, const std::string& avi, const std::string& name) {
  for (const char* ext : {".HDP", ".WAV", ".WA0", ".WA1", ".H0", ".H1"})
    std::filesystem::remove(Folder() + name + ext);
  ui.AnswerFile(FileDialogResult{Folder() + name});
  const int result = ExtractAudioFromVideo(nullptr, avi);
  ProjektInfo* p = FirstPhysical();
  if (result != 1 && p) Finding("a refused AVI leaves a project");
  if (!p) return nullptr;
  if (TrackCount(p) < 1 || TrackCount(p) > 2 || p->pi_Size < 0) Finding("an extraction breaks its promises");
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ScriptedUi ui;
  ResetModelState();
  if (!InitSampleBase()) __builtin_trap();
  TheSettings.HDDirectory = Folder();
  const std::string avi = Folder() + "FUZZ.AVI";
  WriteWhole(avi, bytes);

  // The reader on its own, as the dialogs ask it.
  std::string name = avi;
  if (HMMIO f = MyOpenFile(name, MMIO_READ, 0)) {
    AviHeader header;
    AviStreamFormat format;
    if (ReadAviHeader(f, &header) == AVIJOB_DONE) {
      const int stream = FindAviAudioStream(f, header, &format);
      if (stream >= 0 && format.bytes.empty()) Finding("an audio stream without its format");
    }
    Close(f);
  }

  ProjektInfo* p = Extract(ui, avi, "ONE");
  if (p && TrackCount(p) == 1 && GetTrack(p, 0)->si_Channels == 1 && p->pi_Size > 0) {
    const std::vector<uint8_t> first = TrackBytes(GetTrack(p, 0));
    // A mono extraction keeps its samples in one wave of the project's name.
    const std::string wave = Folder() + "ONE.WAV";
    if (!std::filesystem::exists(wave)) Finding("the extracted project has no wave");
    DeleteEveryProjekt();
    const std::string copy = Folder() + "COPY.AVI";
    WriteWhole(copy, bytes);
    AviJobParams job;
    job.type = AVIJOB_REPLACE;
    job.aviPath = copy;
    job.secondPath = wave;
    if (RunAviJob(&job, 0) == AVIJOB_DONE) {
      ProjektInfo* again = Extract(ui, copy, "TWO");
      if (!again) Finding("the audio put back cannot be extracted");
      if (TrackBytes(GetTrack(again, 0)) != first) Finding("the audio put back extracts different");
    }
  }
  DeleteEveryProjekt();
  if (OpenFileCount != 0) Finding("a file stays open");
  ResetModelState();
  return 0;
}
