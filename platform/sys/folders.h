#pragma once
// Where the program keeps its files on Linux. Every folder path ends in "/".
// Any thread (reads the environment only).
#include <string>

// The user's home folder (HOME, else the password database, else "/").
std::string HomeDirectory();
// The profile's folder: $XDG_CONFIG_HOME/tessaroven/ (~/.config/tessaroven/).
std::string ConfigDirectory();
// Files the program writes (presets, session files, "STARTUP.TEV"):
// $XDG_DATA_HOME/tessaroven/ (~/.local/share/tessaroven/).
std::string DataDirectory();
// What the program may drop and make again (FFTW's wisdom):
// $XDG_CACHE_HOME/tessaroven/ (~/.cache/tessaroven/).
std::string CacheDirectory();
// Files the program ships and only reads: TESSAROVEN_DATA_DIR when set, else
// the installed share folder, else the source tree's res/ folder.
std::string ProgramDataDirectory();
// The user's project folders: ~/Tessaroven/<kind>/ ("HDP", "RAP", "VIP").
std::string UserProjectDirectory(const std::string& kind);
// Makes a folder and its parents; true when it exists afterwards.
bool EnsureDirectory(const std::string& path);
