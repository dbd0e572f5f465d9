// A take cut short by a crash: its project file, its wave-format channel
// files as far as they reached the disk, and the unfinished-edit mark the
// first write left. Opened, the project takes the lengths its files hold;
// whatever it read must survive being written again: saved and reopened, it
// reads the same values, and the mark is gone.
//
// The input: a 16-bit little-endian length n, n bytes of the project file,
// and the rest as the data of every channel file a take can have ("WAV",
// "WA0", "WA1").
#include <algorithm>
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
#include "model/projfile/session.h"
#include "model/state/state.h"
#include "model/store/editmark.h"
#include "model/services/shell.h"
#include "platform/file/file.h"
#include "platform/sys/service.h"
#include "shell/install.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_projekts.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace {

const std::string& Folder() { return FuzzFolder("killed_take"); }

constexpr const char* kChannelFiles[] = {"FUZZ.WAV", "FUZZ.WA0", "FUZZ.WA1"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t n = std::min<size_t>(size - 2, data[0] | size_t{data[1]} << 8);
  const std::string_view head(reinterpret_cast<const char*>(data) + 2, n);
  const std::string_view channels(reinterpret_cast<const char*>(data) + 2 + n, size - 2 - n);
  if (NamesSystemFiles(head)) return 0;
  ScriptedUi ui;
  ResetAllState();
  service::ResetAll();
  InstallShell();
  InstallMixer();
  if (!InitSampleBase()) __builtin_trap();
  TheSettings.HDDirectory = TheSettings.ImportDirectory = Folder();
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(Folder(), ec)) std::filesystem::remove_all(e.path(), ec);
  const std::string path = Folder() + "FUZZ.HDP";
  WriteWhole(path, head);
  for (const char* name : kChannelFiles) WriteWhole(Folder() + name, channels);
  WriteWhole(UnfinishedEditMarkPath(path), "");

  ProjektInfo* p = OpenProjektByName(path, 0, 1);
  if (p) {
    if (TrackCount(p) < 1 || TrackCount(p) > kMaxTracks || p->pi_Size < 0)
      Finding("a recovered take breaks the reader's promises");
    const std::vector<std::vector<uint8_t>> read = ProjektBytes(p);
    const bool saved = !(p->pi_Flags & PIF_READONLY) && WriteProjekt(p) == 1;
    DeleteEveryProjekt();
    if (saved) {
      if (std::filesystem::exists(UnfinishedEditMarkPath(path))) Finding("the mark outlives a written project file");
      ProjektInfo* again = OpenProjektByName(path, 0, 1);
      if (!again) Finding("a recovered take, saved, does not open again");
      if (ProjektBytes(again) != read) Finding("a recovered take, saved, reads back otherwise");
    }
  }
  DeleteEveryProjekt();
  if (OpenFileCount != 0) Finding("a file stays open");
  ResetAllState();
  return 0;
}
