#pragma once
// The application object's own work that needs no window: the profile
// functions that store numbers as text, the switch between the program's
// texts and a language file, and the application level of the command chain.
// ui thread.
#include <string>

#include "shell/commands.h"

// Numbers in the program's profile, written as "%ld" / "%lf" text.
void WriteProfileLong(const std::string& section, const std::string& key, long value);
long GetProfileLong(const std::string& section, const std::string& key, long defaultValue);
void WriteProfileDouble(const std::string& section, const std::string& key, double value);
double GetProfileDouble(const std::string& section, const std::string& key, double defaultValue);

// The language file loaded at start (it replaces the program's texts when it
// exists) and the one the language command switches to; both in the program's
// data folder.
std::string StartupLanguageFile();
std::string EnglishLanguageFile();
// Loads the start-up language file when there is one; 1 when it was loaded.
int LoadStartupLanguage();
// Frees the loaded language file; on: loads the English one (a message and 0
// when it cannot be loaded, the program's own texts then); off: the program's
// own texts, 1.
int SwitchResourceLibrary(int on);
// Forgets any language file (the program's own texts again).
void FreeResourceLibrary();
bool ResourceLibraryLoaded();

// The application's commands. openDocument opens a path through the
// document's open path (recent files); the dialogs go through services/dialogs.h.
void FillApplicationCommands(CommandTable& table, void (*openDocument)(const std::string&));

// The document's open path: opens a project file by name and adds it to the
// recent-file list when a project came back. Gives the project or null.
struct ProjektInfo;
ProjektInfo* OpenDocumentFile(const std::string& path);

// The opener and the session reader that the open path and the start-up
// call: OpenProjektByName and ReadSession of the project model (tests put
// recorders in their place).
extern ProjektInfo* (*&OpenProjektByNameCall)(const std::string& path, int show, int retry);
extern int (*&ReadSessionCall)(const std::string& path, int openProjekts, int placeMain);
