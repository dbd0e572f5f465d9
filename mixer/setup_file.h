#pragma once
// Mixer setup files (".mix", INI text): the master section of the mixer
// window, the current master record and four sections per track of the
// mixer's project, numbered from 1 in track-list order. A file is read once
// and written once (a temporary, synced, renamed over it); sections and keys
// it does not write are kept. A file that cannot be read as text (missing
// for a load, unreadable, holding a NUL byte or over 4 MiB) changes nothing
// and says so. ui thread.
#include <string>
#include <string_view>

#include "model/store/mixrecords.h"
#include "platform/profile/profile.h"

// A setup's keys as read (IniFile::Values) and as they are to be written.
using MixSetupValues = std::unordered_map<std::string, std::string>;
using MixSetupEntries = std::vector<IniFile::Entry>;

// The largest setup file read.
constexpr size_t kMixSetupMaxBytes = 4u << 20;

// One section each, as listed in the file's format; values read are held to
// the ranges the controls and the channel dialogs give.
void ReadMixEQ(const MixSetupValues& ini, std::string_view section, EQBand eq[3]);
void ReadMixDynamics(const MixSetupValues& ini, std::string_view section, DynamicsRecord* dynamics);
// Also sets the echo line up again (freed at decay 0).
void ReadMixEcho(const MixSetupValues& ini, std::string_view section, EchoRecord* echo);
void WriteMixEQ(MixSetupEntries& ini, std::string_view section, const EQBand eq[3]);
void WriteMixDynamics(MixSetupEntries& ini, std::string_view section, const DynamicsRecord& dynamics);
void WriteMixEcho(MixSetupEntries& ini, std::string_view section, const EchoRecord& echo);

// The mixer's state into the text (the open window's master controls, else
// the master record's values) and the text's settings into the mixer.
void StoreMixSetup(IniFile& ini);
void StoreMixSetupEntries(MixSetupEntries& entries);
void ApplyMixSetup(const IniFile& ini);

// The file's text, or false after the message that says why (missing only
// counts when it must exist).
bool ReadMixSetupText(const std::string& path, bool mustExist, std::string* text);
// Saves to or loads from a path; false (and a message) when nothing was
// done. A path without an extension gets ".mix" when saved.
bool SaveMixSetupTo(std::string path);
bool LoadMixSetupFrom(const std::string& path);
// The buttons "Save Setup..." and "Load Setup...": the file dialog first.
void SaveMixSetup();
void LoadMixSetup();
