// The program's profile is a text anyone may edit: any bytes must parse, and
// the settings loaded from them stay inside the ranges the program works
// with. The INI layer's text reads back as itself, a key it sets reads back
// (also from the file it saves), and settings loaded, saved and loaded again
// save the same profile.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/corestate.h"
#include "model/state/state.h"
#include "platform/profile/profile.h"
#include "platform/sys/service.h"
#include "shell/install.h"
#include "shell/settings_profile.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace {

const std::string& Folder() { return FuzzFolder("ini"); }

std::string_view Line(std::string_view& rest) {
  const size_t lf = rest.find('\n');
  std::string_view line = rest.substr(0, lf);
  rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
  return line;
}

void CheckIniLayer(std::string_view text) {
  IniFile ini(text);
  const std::string written = ini.Text();
  if (IniFile(written).Text() != written) Finding("an INI text parses to another text");

  // The first three lines name a section, a key and a value to set.
  std::string_view rest = text;
  const std::string section(Line(rest)), key(Line(rest)), value(Line(rest));
  if (ini.Set(section, key, value)) {
    if (ini.Get(section, key) != value) Finding("a key set reads back different");
    if (IniFile(ini.Text()).Get(section, key) != value) Finding("a key set parses back different");
  }
  const std::string path = Folder() + "fuzz.ini";
  if (!ini.Save(path)) Finding("an INI file cannot be saved");
  IniFile loaded;
  if (loaded.Load(path) != IniFile::LoadResult::Loaded || loaded.Text() != ini.Text())
    Finding("a saved INI file loads different");
}

void Start() {
  ResetAllState();
  service::ResetAll();
  InstallShell();
  if (!InitSampleBase()) __builtin_trap();
}

// Loaded and saved; the text the profile then holds.
std::string LoadAndSave() {
  Start();
  FontRecord font;
  LoadSettings("Font", &font);
  const Settings& s = TheSettings;
  if (s.RamBuffer < 20 || s.BufferNumber < 2 || s.BufferNumber > 10 || s.UndoLevels < 1 ||
      s.UndoLevels > 100 || s.MaxBlockNumber < 2 || s.CDPauseInSamples < 0 || s.PreRollSamples < 0 ||
      s.StartPauseSamples < 0 || s.CrossFadeTime < 0 || s.PreViewTime < 1)
    Finding("a setting is loaded outside its range");
  FontRecord copy = font;
  if (SaveSettings("Font", &font, &copy) != 1) Finding("the settings cannot be saved");
  return ReadWhole(ProgramProfilePath());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Folder();
  ScriptedUi ui;
  CheckIniLayer(text);

  const std::string profile = ProgramProfilePath();
  std::filesystem::create_directories(std::filesystem::path(profile).parent_path());
  WriteWhole(profile, text);
  const std::string once = LoadAndSave();
  if (LoadAndSave() != once) Finding("settings saved and loaded again save another profile");
  ResetAllState();
  service::ResetAll();
  return 0;
}
