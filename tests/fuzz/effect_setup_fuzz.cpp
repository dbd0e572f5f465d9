// Echo setup files (".ech") are texts the user may take from anyone: any
// bytes must give values inside the dialog's ranges, which written to a
// fresh file read back equal, and a diagram that stays inside its box.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "effects/echo_setup.h"
#include "model/state/state.h"
#include "platform/sys/service.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace {

const std::string& Folder() { return FuzzFolder("effect_setup"); }

bool Same(const EchoSetup& a, const EchoSetup& b) {
  return a.delayMs == b.delayMs && a.decayPercent == b.decayPercent && a.mode == b.mode;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ScriptedUi ui;
  ResetAllState();
  service::ResetAll();
  const std::string path = Folder() + "FUZZ.ECH";
  WriteWhole(path, bytes);
  for (bool withRecord : {false, true}) {
    const EchoSetup s = LoadEchoSetup(path, withRecord);
    if (s.delayMs < 0 || s.delayMs > kEchoDelayMax) Finding("a delay the dialog refuses");
    if (s.decayPercent < 0 || s.decayPercent > kEchoDecayMax) Finding("a decay the dialog refuses");
    if (s.mode < 0 || s.mode > 3 || (!withRecord && s.mode != kEchoModeFeedback)) Finding("a mode not offered");
    const std::string copy = Folder() + "COPY.ECH";
    std::filesystem::remove(copy);
    if (!SaveEchoSetup(copy, s)) Finding("settings read cannot be written");
    if (!Same(LoadEchoSetup(copy, withRecord), s)) Finding("settings written read back different");
    for (const EchoLine& l : EchoDiagram(s.delayMs, s.decayPercent, s.mode))
      if (l.x < 40 || l.x >= 440 || l.height < 0 || l.height > 100) Finding("a diagram line outside its box");
  }
  return 0;
}
