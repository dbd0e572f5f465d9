// Controller maps are INI files the user may take from anyone: any bytes read
// as a map give zero-terminated names of at most 43 characters (a file's
// first blank-delimited word), and the table saved to a fresh file and read
// back is the same table.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "mixer/controller_map.h"
#include "model/state/state.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace {

const std::string& Folder() { return FuzzFolder("controller_map"); }

std::string Names() {
  std::string all;
  for (const ControllerEntry& e : ControllerTable) {
    all.append(e.ctl_Name, strnlen(e.ctl_Name, sizeof e.ctl_Name));
    all += '\n';
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ScriptedUi ui;
  ResetAllState();
  ResetControllerNames();
  const std::string path = Folder() + "FUZZ.CTL";
  WriteWhole(path, bytes);
  mixer::LoadControllerMap(path.c_str());
  for (const ControllerEntry& e : ControllerTable)
    if (strnlen(e.ctl_Name, sizeof e.ctl_Name) > 43) Finding("a controller name without its zero within 43 characters");
  // Saved and read back, a map read from a file stays the same map (the
  // program's own names lose their padding on the first round).
  auto round = [](const std::string& file) {
    std::remove(file.c_str());
    if (!SaveControllerMap(ControllerTable.data(), ControllerCount, file)) Finding("a map read cannot be saved");
    ResetControllerNames();
    mixer::LoadControllerMap(file.c_str());
    return Names();
  };
  const std::string first = round(Folder() + "A.CTL");
  const std::string second = round(Folder() + "B.CTL");
  if (first != second) FindingDiff("a map saved and read back names differently", Lines(first), Lines(second));
  ResetAllState();
  return 0;
}
