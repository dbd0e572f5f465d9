/*
 * Reads and writes the effects' setup files as whole IniFile objects, with one size limit tested
 * before anything is loaded. A load goes through ReadSetupFile and then the typed getters with
 * their fallbacks. A save can start from SetupFileForWrite, so that WriteSetupFile puts back the
 * keys it did not touch.
 */
#include "effects/setup_files.h"

#include <filesystem>
#include <system_error>

#include "platform/ui/messages.h"
#include "res/text.h"

namespace effects {

std::optional<IniFile> ReadSetupFile(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // A size that cannot be had, as for a missing file, is no refusal: f then stays empty.
  if (!ec && size > static_cast<uintmax_t>(kSetupFileLimit)) {
    MessageBoxText(FillText("%s is too large for a setup file.", {TextArg(path)}));
    return std::nullopt;
  }
  IniFile f;
  if (!ec) f.Load(path);
  return f;
}

int32_t SetupLong(const IniFile& f, std::string_view section, std::string_view key, int32_t fallback) {
  const std::optional<std::string> v = f.Get(section, key);
  if (!v) return fallback;
  return ScanProfileLong(*v).value_or(fallback);
}

double SetupDouble(const IniFile& f, std::string_view section, std::string_view key, double fallback) {
  const std::optional<std::string> v = f.Get(section, key);
  if (!v) return fallback;
  return ScanProfileDouble(*v).value_or(fallback);
}

IniFile SetupFileForWrite(const std::string& path) {
  IniFile f;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && size <= static_cast<uintmax_t>(kSetupFileLimit)) f.Load(path);
  return f;
}

bool WriteSetupFile(const std::string& path, const IniFile& f) { return f.Save(path); }

std::string SetupFileName(const std::string& chosen, const char* extension) {
  std::filesystem::path p(chosen);
  // A name such as "a" with "peq" becomes "a.peq"; "a.txt" stays as it is.
  if (!p.has_extension()) p.replace_extension(extension);
  return p.string();
}

}  // namespace effects
