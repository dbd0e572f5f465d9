// File > Import of an MPEG audio stream (a bare stream or one inside a RIFF
// WAVE) decodes any bytes into a new wave opened as an HD project: what comes
// out is one rate of the stream's, one or two channels, as many samples as
// the wave holds, and no file is left open. The same input imported again
// makes the same wave byte for byte; a refused input leaves no wave.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/project/projekt.h"
#include "model/soundfile/mpegfile.h"
#include "model/state/state.h"
#include "platform/file/file.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_projekts.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace {

const std::string& Folder() { return FuzzFolder("mpeg_import"); }

bool IsStreamRate(int32_t rate) {
  for (int32_t r : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000})
    if (rate == r) return true;
  return false;
}

// Imports the input into name.WAV; the wave's bytes, or nothing when refused.
std::string Import(const std::string& input, const std::string& name) {
  ScriptedUi ui;
  ResetModelState();
  if (!InitSampleBase()) __builtin_trap();
  TheSettings.HDDirectory = TheSettings.ImportDirectory = Folder();
  const std::string wave = Folder() + name + ".WAV";
  std::filesystem::remove(wave);
  std::filesystem::remove(Folder() + name + ".HDP");
  ui.AnswerFile(FileDialogResult{Folder() + name});
  ProjektInfo* p = ImportMpegFile(input);
  std::string bytes;
  if (p) {
    if (!IsStreamRate(p->pi_Rate)) Finding("a wave of a rate no stream has");
    if (TrackCount(p) != 1 || p->pi_Size < 0) Finding("an imported wave breaks the importer's promises");
    const int channels = GetTrack(p, 0)->si_Channels;
    if (channels != 1 && channels != 2) Finding("a wave of neither one nor two channels");
    bytes = ReadWhole(wave);
    if (static_cast<int64_t>(bytes.size()) < int64_t{p->pi_Size} * 2 * channels)
      Finding("the project is longer than its wave");
  } else if (std::filesystem::exists(wave)) {
    Finding("a refused import leaves a wave");
  }
  DeleteEveryProjekt();
  if (OpenFileCount != 0) Finding("an import leaves a file open");
  ResetModelState();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string input = Folder() + "FUZZ.MPG";
  WriteWhole(input, bytes);
  const std::string first = Import(input, "ONE");
  if (Import(input, "TWO") != first) Finding("the same stream imports into another wave");
  return 0;
}
