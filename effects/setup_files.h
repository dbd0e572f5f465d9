#pragma once
// The effects' INI setup files as their dialogs load and save them: a file
// read whole once (a file larger than any setup file is refused and the
// user told), keys read as their dialogs read them, and a file written
// whole through a synced temporary. ui thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/profile/profile.h"

namespace effects {

constexpr int64_t kSetupFileLimit = 64 * 1024;

// The file's keys; a missing file reads as an empty one (every key takes its
// default). Nothing (after the message) for a file over kSetupFileLimit.
std::optional<IniFile> ReadSetupFile(const std::string& path);
// "%ld" as the profile reads it; the default when the key is missing or holds
// no number.
int32_t SetupLong(const IniFile& f, std::string_view section, std::string_view key, int32_t fallback);
// A real number; the default when missing, not a number or not finite.
double SetupDouble(const IniFile& f, std::string_view section, std::string_view key, double fallback);
// The file as it is (its other keys kept by the write), empty when missing
// or too large.
IniFile SetupFileForWrite(const std::string& path);
bool WriteSetupFile(const std::string& path, const IniFile& f);
// The chosen name with the extension when it has none.
std::string SetupFileName(const std::string& chosen, const char* extension);

}  // namespace effects
