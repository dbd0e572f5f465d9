/*
 * Stores numbers as profile text, switches between built-in and language-file texts, and binds the
 * application's command ids to handlers. The language functions share one loaded flag kept in the
 * shell state; SetLanguage changes it together with the sample base's marker. Opening and
 * importing both feed the recent-file list, which the recent-file commands read back by position.
 */
#include "shell/app.h"

#include <cstdio>
#include <filesystem>

#include "model/projfile/openprojekt.h"
#include "model/soundfile/openfile.h"
#include "model/project/projekt.h"
#include "model/projfile/session.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "platform/file/file.h"
#include "platform/profile/profile.h"
#include "platform/sys/folders.h"
#include "platform/ui/messages.h"
#include "res/strings.h"
#include "shell/playback.h"
#include "shell/services/dialogs.h"
#include "shell/recent_files.h"
#include "shell/state.h"

namespace {

bool& g_languageLoaded = TheShellState.languageLoaded;
// sb_ResourceLibrary only records whether a language file is in use.
char g_languageToken;

// Without a sample base only the flag changes.
void SetLanguage(bool loaded) {
  g_languageLoaded = loaded;
  if (TheSampleBase) TheSampleBase->sb_ResourceLibrary = loaded ? &g_languageToken : nullptr;
}

}  // namespace

void WriteProfileLong(const std::string& section, const std::string& key, long value) {
  WritePrivateProfileString(section, key, std::to_string(value), ProgramProfilePath());
}

long GetProfileLong(const std::string& section, const std::string& key, long defaultValue) {
  const std::string text = GetPrivateProfileString(section, key, std::to_string(defaultValue),
                                                   ProgramProfilePath());
  // sscanf leaves value untouched when the text starts with no number, so the default survives;
  // "12abc" reads as 12.
  long value = defaultValue;
  std::sscanf(text.c_str(), "%ld", &value);
  return value;
}

void WriteProfileDouble(const std::string& section, const std::string& key, double value) {
  WritePrivateProfileString(section, key, FormatProfileDouble(value), ProgramProfilePath());
}

double GetProfileDouble(const std::string& section, const std::string& key, double defaultValue) {
  const std::string text = GetPrivateProfileString(section, key, FormatProfileDouble(defaultValue),
                                                   ProgramProfilePath());
  return ScanProfileDouble(text).value_or(defaultValue);
}

std::string StartupLanguageFile() { return ProgramDataDirectory() + "vavadede.lng"; }
std::string EnglishLanguageFile() { return ProgramDataDirectory() + "eng.lng"; }

int LoadStartupLanguage() {
  std::error_code ec;
  // A missing file returns before SetLanguage, leaving the flag as it was.
  if (!std::filesystem::exists(StartupLanguageFile(), ec)) return 0;
  const bool ok = LoadResStringFile(StartupLanguageFile());
  SetLanguage(ok);
  return ok ? 1 : 0;
}

void FreeResourceLibrary() {
  if (g_languageLoaded) LoadResStringFile("");
  SetLanguage(false);
}

bool ResourceLibraryLoaded() { return g_languageLoaded; }

// Frees first, so when the English file fails to load the flag is already false.
int SwitchResourceLibrary(int on) {
  FreeResourceLibrary();
  if (!on) return 1;
  if (LoadResStringFile(EnglishLanguageFile())) {
    SetLanguage(true);
    return 1;
  }
  MessageBoxText("Language.dll kann nicht geladen werden");
  LoadResStringFile("");
  return 0;
}

ProjektInfo* OpenDocumentFile(const std::string& path) {
  ProjektInfo* p = OpenProjektByNameCall(path, 1, 1);
  // A path that gave no project never enters the list.
  if (p) AddToRecentFileList(path);
  return p;
}

void FillApplicationCommands(CommandTable& t, void (*openDocument)(const std::string&)) {
  t.On(57664, [](int) { RunAboutDialog(); });
  auto import = [](int) {
    std::string directory = TheSettings.ImportDirectory;
    std::string name;
    if (!OpenAviFileDialog(61275, &directory, name, 61433)) return;
    // Copied out of the shared FileDialogPath, so both calls below use the same path even if that
    // variable changes meanwhile.
    const std::string path = FileDialogPath;
    ImportSample(path, TheSettings.ImportDirectory, 1, 1);
    AddToRecentFileList(path);
  };
  t.On(32803, import);
  t.On(32805, import);
  t.On(57648, [](int) { OnFileNew(); });
  t.On(32808, [](int) {
    // Playback stops before the settings dialog opens, whatever the user then does in it.
    EngineStopPlay();
    RunSystemSettings();
  });
  t.Ignore(57602);
  t.On(32975, [](int) { RunMemorySurvey(); });
  t.On(32988, [](int) { SwitchResourceLibrary(1); }, [](CmdUI&) {});
  t.On(32987, [](int) { SwitchResourceLibrary(0); }, [](CmdUI&) {});
  t.OnRange(57616, 57631, [openDocument](int id) {
    const auto& list = RecentFileList();
    // Ids 57616 to 57631 become positions 0 to 15, so 57618 means the third entry; a position past
    // the end does nothing.
    const size_t index = static_cast<size_t>(id - 57616);
    // Passes a copy, since opening may reorder the list that holds the entry.
    if (index < list.size() && openDocument) openDocument(std::string(list[index]));
  });
}
