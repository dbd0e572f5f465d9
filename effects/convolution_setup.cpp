#include "effects/convolution_setup.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "model/base/list.h"
#include "model/base/samplebase.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/projfile/session.h"
#include "platform/profile/profile.h"

namespace effects {

namespace {

constexpr const char* kRoomSection = "Reverb";
constexpr const char* kConvolutionSection = "Convolution";

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}
bool IsBlank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }
bool IsReserved(const std::string& name) { return SameName(name, "Preview") || SameName(name, "Undo"); }
bool IsRap(const std::string& name) {
  return name.size() >= 4 && SameName(name.substr(0, 4), "rev_");
}

// Db, Orig, Late, Early, Length, HighDamp, LowDamp per preset.
struct RoomPreset {
  int button, preset, db, orig, late, early, length, high, low;
};
constexpr RoomPreset kRoomPresets[] = {
    {316, 2, -5, 50, 40, 80, 40, 100, 100}, {317, 3, 5, 50, 0, 100, 5, 75, 75},
    {318, 4, 15, 0, 40, 70, 90, 75, 75},    {325, 5, 0, 50, 100, 100, 100, 100, 100},
    {327, 6, -8, 50, 90, 50, 100, 0, 0},    {328, 7, -5, 50, 45, 90, 100, 100, 100},
};

// Level, dry share, then the hall values of 251, 303, 304, 254, 258.
struct ConvolutionPreset {
  int button, preset, db, orig, hall[5];
};
constexpr ConvolutionPreset kConvolutionPresets[] = {
    {316, 2, -5, 60, {40, 80, 80, 10, 10}}, {317, 3, -5, 55, {10, 95, 20, 0, 30}},
    {318, 4, 0, 0, {95, 80, 90, 50, 0}},    {325, 5, -5, 50, {100, 100, 100, 0, 0}},
    {327, 6, -8, 70, {90, 50, 100, 0, 0}},  {328, 7, -5, 65, {95, 30, 100, 10, 10}},
};

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::clamp(v, lo, hi); }

}  // namespace

RoomSimSettings HeldRoomSimSettings(RoomSimSettings s) {
  s.rsm_Db = static_cast<int16_t>(Clamp(s.rsm_Db, -40, 20));
  s.rsm_Orig = Clamp(s.rsm_Orig, 0, 100);
  s.rsm_Late = Clamp(s.rsm_Late, 0, 100);
  s.rsm_HighDamp = Clamp(s.rsm_HighDamp, 0, 100);
  s.rsm_LowDamp = Clamp(s.rsm_LowDamp, 0, 100);
  s.rsm_Length = Clamp(s.rsm_Length, 5, 100);
  s.rsm_Early = Clamp(s.rsm_Early, 0, 100);
  s.rsm_DrawMode = Clamp(s.rsm_DrawMode, 1, 2);
  s.rsm_Quality = Clamp(s.rsm_Quality, 1, 3);
  return s;
}

bool ApplyRoomSimPreset(int buttonId, RoomSimSettings& s) {
  for (const RoomPreset& p : kRoomPresets) {
    if (p.button != buttonId) continue;
    s.rsm_Db = static_cast<int16_t>(p.db);
    s.rsm_Orig = p.orig;
    s.rsm_Late = p.late;
    s.rsm_Early = p.early;
    s.rsm_Length = p.length;
    s.rsm_HighDamp = p.high;
    s.rsm_LowDamp = p.low;
    s.rsm_Preset = MatchRoomSimPreset(s);
    return true;
  }
  return false;
}

int MatchRoomSimPreset(const RoomSimSettings& s) {
  for (const RoomPreset& p : kRoomPresets)
    if (p.preset != 6 && s.rsm_Db == p.db && s.rsm_Orig == p.orig && s.rsm_Late == p.late &&
        s.rsm_Early == p.early && s.rsm_Length == p.length && s.rsm_HighDamp == p.high && s.rsm_LowDamp == p.low)
      return p.preset;
  return 0;
}

int RoomSimPresetButton(int preset) {
  for (const RoomPreset& p : kRoomPresets)
    if (p.preset == preset) return p.button;
  return 0;
}

int SaveRoomSimSetup(const std::string& path, const RoomSimSettings& s) {
  const std::pair<const char*, int32_t> keys[] = {
      {"db", s.rsm_Db},           {"orig", s.rsm_Orig},          {"diffusdamp", s.rsm_Late},
      {"highfreqdamp", s.rsm_HighDamp}, {"lowfreqdamp", s.rsm_LowDamp}, {"lenght", s.rsm_Length},
      {"frefl", s.rsm_Early},     {"dBlinvslog", s.rsm_DrawMode}, {"Quality", s.rsm_Quality}};
  int ok = 1;
  for (const auto& [key, value] : keys) ok &= WritePrivateProfileString(kRoomSection, key, FormatProfileLong(value), path);
  return ok;
}

RoomSimSettings LoadRoomSimSetup(const std::string& path) {
  RoomSimSettings s;
  const auto get = [&](const char* key, int32_t def) { return GetPrivateProfileInt(kRoomSection, key, def, path); };
  s.rsm_Db = static_cast<int16_t>(Clamp(get("db", -5), -40, 20));
  s.rsm_Orig = get("orig", 50);
  s.rsm_Late = get("diffusdamp", 100);
  s.rsm_HighDamp = get("highfreqdamp", 100);
  s.rsm_LowDamp = get("lowfreqdamp", 100);
  s.rsm_Length = get("lenght", 100);
  s.rsm_Early = get("frefl", 100);
  s.rsm_DrawMode = get("dBlinvslog", 1);
  s.rsm_Quality = get("Quality", 1);
  s = HeldRoomSimSettings(s);
  s.rsm_Preset = MatchRoomSimPreset(s);
  return s;
}

ConvolutionSettings HeldConvolutionSettings(ConvolutionSettings s) {
  s.cv_Db = static_cast<int16_t>(Clamp(s.cv_Db, -40, 20));
  s.cv_Orig = Clamp(s.cv_Orig, 0, 100);
  for (int i = 0; i < 5; ++i) s.hall[i] = Clamp(s.hall[i], i == 2 ? 20 : 0, 100);
  return s;
}

bool ApplyConvolutionPreset(int buttonId, ConvolutionSettings& s) {
  for (const ConvolutionPreset& p : kConvolutionPresets) {
    if (p.button != buttonId) continue;
    s.cv_Db = static_cast<int16_t>(p.db);
    s.cv_Orig = p.orig;
    std::copy_n(p.hall, 5, s.hall);
    s.cv_Preset = MatchConvolutionPreset(s);
    return true;
  }
  return false;
}

int MatchConvolutionPreset(const ConvolutionSettings& s) {
  for (const ConvolutionPreset& p : kConvolutionPresets)
    if (p.preset != 6 && s.cv_Db == p.db && s.cv_Orig == p.orig && std::equal(p.hall, p.hall + 5, s.hall))
      return p.preset;
  return 0;
}

int ConvolutionPresetButton(int preset) {
  for (const ConvolutionPreset& p : kConvolutionPresets)
    if (p.preset == preset) return p.button;
  return 0;
}

int SaveConvolutionSetup(const std::string& path, const ConvolutionSettings& s) {
  int ok = WritePrivateProfileString(kConvolutionSection, "db", FormatProfileLong(s.cv_Db), path);
  ok &= WritePrivateProfileString(kConvolutionSection, "orig", FormatProfileLong(s.cv_Orig), path);
  return ok;
}

ConvolutionSettings LoadConvolutionSetup(const std::string& path, ConvolutionSettings base) {
  base.cv_Db = static_cast<int16_t>(Clamp(GetPrivateProfileInt(kConvolutionSection, "db", -10, path), -40, 20));
  base.cv_Orig = GetPrivateProfileInt(kConvolutionSection, "orig", 50, path);
  base = HeldConvolutionSettings(base);
  base.cv_Preset = MatchConvolutionPreset(base);
  return base;
}

std::vector<std::string> ImpulseEntries(ProjektInfo* projekt, const std::string& last, bool rapLast) {
  const auto offered = [&](const ProjektInfo* p) {
    return p != projekt && p->pi_Kind == PROJEKT_PHYSICAL && !IsReserved(p->pi_Name) &&
           !(projekt && SameName(p->pi_Name, projekt->pi_Name));
  };
  ProjektInfo* first = IsBlank(last) ? nullptr : FindProjekt(last.c_str(), 1);
  if (first && !offered(first)) first = nullptr;
  std::vector<std::string> entries{first ? std::string(first->pi_Name) : std::string(" ")};
  for (int pass = 0; pass < (rapLast ? 2 : 1); ++pass)
    for (ProjektInfo* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
      if (p != first && offered(p) && (!rapLast || IsRap(p->pi_Name) == (pass == 1)))
        entries.push_back(p->pi_Name);
  return entries;
}

ProjektInfo* ImpulseOfEntry(const std::string& entry) {
  if (IsBlank(entry) || IsReserved(entry)) return nullptr;
  ProjektInfo* p = FindProjekt(entry.c_str(), 1);
  return p && p->pi_Kind == PROJEKT_PHYSICAL ? p : nullptr;
}

void OpenRoomImpulses(const std::string& dataFolder) {
  for (int n = 1; n <= 50; ++n) {
    const std::string name = "rev_" + std::to_string(n) + ".rap";
    if (FindProjekt(name.c_str(), 1)) continue;
    const std::string path = dataFolder + "RAP/" + name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    OpenProjektByName(path, 1, 0);
  }
}

}  // namespace effects
