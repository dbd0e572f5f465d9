#include "spectral/declip_setup.h"

#include <cmath>
#include <optional>

#include "platform/profile/profile.h"

namespace spectral {

namespace {
constexpr const char* kSection = "Declipping";
}  // namespace

DeclipSettings HeldDeclipSettings(DeclipSettings s) {
  if (s.minClipped < 0 || s.minClipped > 30) s.minClipped = 2;
  // More than 18 would overflow the steady buffer.
  if (s.steady <= 0 || s.steady > kSteadyBufferSize - 1) s.steady = 1;
  if (!(s.levelDB >= -100.0f && s.levelDB <= 100.0f)) s.levelDB = -0.1f;
  s.flags &= kDeclipAdjustLevel;
  return s;
}

int SaveDeclipSetup(const std::string& path, const DeclipSettings& s) {
  int ok = WritePrivateProfileString(kSection, "Samples", FormatProfileLong(s.minClipped), path);
  ok &= WritePrivateProfileString(kSection, "dB", FormatProfileDouble(s.levelDB), path);
  ok &= WritePrivateProfileString(kSection, "Smooth", FormatProfileLong(s.steady), path);
  ok &= WritePrivateProfileString(kSection, "Flags", FormatProfileLong(s.flags), path);
  return ok;
}

DeclipSettings LoadDeclipSetup(const std::string& path) {
  DeclipSettings s;
  s.minClipped = GetPrivateProfileInt(kSection, "Samples", 3, path);
  const std::optional<double> dB = ScanProfileDouble(GetPrivateProfileString(kSection, "dB", "-0.1", path));
  // Checked as a double: a huge value must not turn into an infinite float first.
  // Held to the six decimals the file is written with: a level with more
  // would be saved as another one, and the setup would change by a round trip.
  s.levelDB = dB && *dB >= -100.0 && *dB <= 100.0 ? static_cast<float>(std::round(*dB * 1e6) / 1e6) : -0.1f;
  s.steady = GetPrivateProfileInt(kSection, "Smooth", 1, path);
  s.flags = GetPrivateProfileInt(kSection, "Flags", 1, path);
  return HeldDeclipSettings(s);
}

}  // namespace spectral
