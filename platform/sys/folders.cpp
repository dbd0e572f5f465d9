/*
 * Builds folder paths from environment variables, with fallbacks below the home folder or, for
 * shipped files, in the installation and the source tree. Env treats a variable that is set but
 * empty as unset, and WithSlash closes a base so that the next part can simply be appended. The
 * path functions create nothing; EnsureDirectory does that.
 */
#include "platform/sys/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

std::string WithSlash(std::string p) {
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::string();
}

}  // namespace

std::string HomeDirectory() {
  std::string home = Env("HOME");
  if (home.empty()) {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  return WithSlash(home.empty() ? "/" : home);
}

std::string ConfigDirectory() {
  std::string base = Env("XDG_CONFIG_HOME");
  if (base.empty()) base = HomeDirectory() + ".config";
  return WithSlash(base) + "tessaroven/";
}

std::string DataDirectory() {
  std::string base = Env("XDG_DATA_HOME");
  if (base.empty()) base = HomeDirectory() + ".local/share";
  return WithSlash(base) + "tessaroven/";
}

std::string CacheDirectory() {
  std::string base = Env("XDG_CACHE_HOME");
  if (base.empty()) base = HomeDirectory() + ".cache";
  return WithSlash(base) + "tessaroven/";
}

std::string ProgramDataDirectory() {
  std::string dir = Env("TESSAROVEN_DATA_DIR");
  // The override is taken without a look at the disk; only the installed folder must exist to be
  // chosen.
  if (!dir.empty()) return WithSlash(dir);
  std::error_code ec;
  const std::string installed = TESS_INSTALL_DATADIR "/tessaroven/";
  if (std::filesystem::is_directory(installed, ec)) return installed;
  return WithSlash(TESS_SOURCE_RESDIR);
}

std::string UserProjectDirectory(const std::string& kind) {
  return HomeDirectory() + "Tessaroven/" + kind + "/";
}

bool EnsureDirectory(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // Asked afresh because create_directories also gives false for a folder that already existed.
  return std::filesystem::is_directory(path, ec);
}
