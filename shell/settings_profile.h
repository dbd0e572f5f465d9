#pragma once
// Loading the settings from the program's profile at start-up and writing the
// changed ones back at shut-down. A key missing from the profile keeps its
// default; at shut-down a key is written only when its value differs from the
// value it had right after loading, so the profile holds only what was ever
// changed, and an edit made to the file while the program runs survives
// unless the program changed the same setting. ui thread.
#include <string>

#include "model/base/settings.h"

// The bounds a loaded font record is held to: the height in pixels either
// way, the weight from 0 (the default) to the heaviest.
constexpr int32_t kMaxFontHeight = 512;
constexpr int32_t kMaxFontWeight = 1000;

// Fills TheSettings (and the font record from the font section) from
// ProgramProfilePath(), puts "MaxBlockNumber" into the page cache's limit,
// and takes the snapshot SaveSettings compares with. Runs after
// InitSampleBase. A missing or unreadable profile gives every default.
void LoadSettings(const std::string& fontSection, FontRecord* font);

// Makes the project folders of the settings that are still the program's own
// (~/Tessaroven/VIP/ and its siblings), where new projects, their tables of
// contents and the file dialogs start, and the session folder when it is the
// program's own data folder; a folder that cannot be made is named with the
// reason. Folders the user chose are left as they are.
void MakeDefaultProjectFolders();

// Writes the window rectangles and "ScrubbingMode", the font keys that differ
// from fontCopy, and every other key whose value differs from the snapshot,
// into the profile as it is on disk now; then fontCopy becomes the font.
// 1 on success; 0 (after telling the user) when the profile could not be
// written.
int SaveSettings(const std::string& fontSection, FontRecord* font, FontRecord* fontCopy);

// Whether a tool window is open, asked by SaveSettings to keep the "Flags"
// bits FLAGS_TIMEDISPLAY_OPEN, FLAGS_TRANSPORT_OPEN and FLAGS_MIXER_OPEN. A
// query may first store its window's rectangle into the settings. Each
// window's code installs its query; without one (or with null) the window
// counts as closed.
using ToolWindowOpenQuery = bool (*)();
void SetTimeDisplayOpenQuery(ToolWindowOpenQuery query);
void SetTransportOpenQuery(ToolWindowOpenQuery query);
void SetMixerOpenQuery(ToolWindowOpenQuery query);
