#include "model/project/viptypes.h"

#include "model/base/numbered_name.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/services/engine.h"
#include "model/services/recording.h"
#include "model/services/shell.h"
#include "model/services/views.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/viewsection.h"

namespace {

constexpr uint32_t kTakeLR = MEM_HD | MEM_WAVE;
constexpr uint32_t kTakeStereo = MEM_HD | MEM_WAVE | MEM_STEREO;

bool StereoType(int type) { return (type >= 4 && type <= 7) || type == 9; }
bool PairedPanType(int type) { return (type >= 0 && type <= 3) || type == 8 || type == 10; }

}  // namespace

int InitVIPTypeTable() {
  static constexpr VIPType kRows[kVIPTypes] = {
      {1, 1, 1, MEM_HD | MEM_WAVE | MEM_MONO, 0, 1},
      {2, 2, 2, kTakeLR, 0, 2},
      {4, 2, 2, kTakeLR, 0, 2},
      {8, 2, 2, kTakeLR, 1, 2},
      {1, 2, 1, kTakeStereo, 0, 1},
      {2, 2, 1, kTakeStereo, 0, 1},
      {4, 2, 1, kTakeStereo, 1, 1},
      {8, 2, 1, kTakeStereo, 2, 1},
      {16, 2, 2, kTakeLR, 2, 2},
      {8, 2, 1, kTakeStereo, 2, 1},
      {16, 2, 2, kTakeLR, 2, 2},
  };
  for (int i = 0; i < kVIPTypes; i++) VIPTypeTable[i] = kRows[i];
  return 1;
}

const VIPType* GetVIPType(int type) {
  return type >= 0 && type < kVIPTypes ? &VIPTypeTable[type] : nullptr;
}

int VIPTypeFromIndex(int index) {
  static constexpr int kTypes[10] = {4, 1, 5, 2, 6, 3, 7, 8, 9, 10};
  return index >= 0 && index < 10 ? kTypes[index] : 0;
}

int IsMonoVIPType(int type) { return StereoType(type) ? 1 : 0; }

uint32_t VIPTrackFlags(int type, int n) {
  if (type < 0 || type >= kVIPTypes) return 0;
  if (StereoType(type)) return MEM_RAM | MEM_STEREO;
  return n % 2 == 0 ? (MEM_RAM | MEM_LEFT) : (MEM_RAM | MEM_RIGHT);
}

int32_t VIPTrackPan(int type, int n) {
  if (!PairedPanType(type)) return 0;
  return n % 2 == 0 ? -32768 : 32767;
}

namespace {

// Names that differ only in case are kept apart here too: two windows
// whose titles differ only in case would still be taken for one another.
bool NameOfOpenVip(const std::string& name, const ProjektInfo* besides = nullptr) {
  if (!TheSampleBase) return false;
  for (auto* v = FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list); v; v = NextEntry(v))
    if (v != besides && strcasecmp(v->pi_Name.c_str(), name.c_str()) == 0) return true;
  return false;
}

// The first free name, besides's own name not counted and `taken` counted
// (a VIP about to open under it).
std::string FreeVipNameBesides(const std::string& name, const ProjektInfo* besides, const std::string& taken = {}) {
  const auto used = [&](const std::string& n) {
    return NameOfOpenVip(n, besides) || strcasecmp(n.c_str(), taken.c_str()) == 0;
  };
  if (!used(name)) return name;
  return NextFreeNumberedName(name, used);
}

}  // namespace

std::string FreeVipName(const std::string& name) { return FreeVipNameBesides(name, nullptr); }

void YieldVipName(const std::string& name) {
  if (!TheSampleBase) return;
  for (auto* v = FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list); v; v = NextEntry(v)) {
    if (v->pi_HasFile || strcasecmp(v->pi_Name.c_str(), name.c_str()) != 0) continue;
    const std::string oldPath = v->pi_Directory + v->pi_Name;
    v->pi_Name = FreeVipNameBesides(name, v, name);
    // Nothing of it is on the disk yet: only the names made from its own
    // follow (the record files of its tracks the user did not name).
    const std::string newPath = v->pi_Directory + v->pi_Name;
    int n = 1;
    for (auto* t = FirstEntry<SampleInfo>(&v->pi_Tracks.list); t; t = NextEntry(t), ++n)
      if (t->si_FileText == MakeTrackFileName(oldPath, n, t->si_Flags, 0))
        t->si_FileText = MakeTrackFileName(newPath, n, t->si_Flags, 0);
    UpdateProjektTitle(v, 1);
  }
}

ProjektInfo* CreateNewVIP(int type, int tracks) {
  const VIPType* row = GetVIPType(type);
  if (!row) return nullptr;
  int count = tracks >= 0 ? tracks : row->vt_Tracks;
  NewProjekt request{};
  request.np_Length = 441000;
  request.np_Bits = 16;
  request.np_Mode = MEM_RAM;
  request.np_Tracks = count;
  request.np_FirstRecordTrack = count;
  // A second window named NEW.VIP (one a start-up session opened, and the
  // start's own) cannot be told apart, and a save of one would go over the
  // other's file: the new one takes the first free number.
  request.np_Name = FreeVipName("NEW.VIP");
  request.np_Directory = TheSettings.VipDirectory;
  request.np_Kind = PROJEKT_VIRTUAL;
  request.np_Show = 1;
  request.np_Rate = 44100;
  request.np_VIPType = type;
  ProjektInfo* vip = MakeProjekt(&request);
  if (!vip) return nullptr;
  vip->pi_Displays = 1;
  vip->pi_ActiveDisplay = 0;
  SetDefaultRecordTracks(vip);
  MarkActiveSection(vip);
  ResetViewSections(vip);
  return vip;
}

void SetDefaultRecordTracks(ProjektInfo* vip) {
  if (!vip || vip->pi_Kind != PROJEKT_VIRTUAL) return;
  const VIPType* row = GetVIPType(vip->pi_VIPType);
  int armed = row ? row->vt_ArmedTracks : 1;
  int n = 0;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t && n < armed; t = NextEntry(t), n++)
    t->si_TrackFlags |= TRK_RECORD;
}

void ApplyVIPDefaults(ProjektInfo* vip) {
  if (!vip) return;
  uint32_t f = TheSettings.NewVipFlags;
  if (f & NEWVIP_GRID) vip->pi_ShowGrid = 1;
  if (f & NEWVIP_MONO) vip->pi_Flags |= PIF_MONO;
  vip->pi_FullHeightRange = (f & NEWVIP_FIXVERTICAL) ? 1 : 0;
  if (f & NEWVIP_SNAP) {
    vip->pi_SnapOn = 1;
    vip->pi_SnapMode = 1;
  } else {
    vip->pi_SnapOn = 0;
  }
  if (f & NEWVIP_LOCKRECORDED) vip->pi_Flags |= PIF_LOCKRECORDED;
  // The lowest of the unit bits above samples wins, then samples; none is CD time.
  static constexpr struct {
    uint32_t bit;
    int code;
  } kUnits[] = {{NEWVIP_UNITMS, UNIT_MS},         {NEWVIP_UNITSMPTE24, 3},
                {NEWVIP_UNITSMPTE25, 4},          {NEWVIP_UNITSMPTE30, 5},
                {NEWVIP_UNITBARS, UNIT_BARS},     {NEWVIP_UNITSAMPLES, UNIT_SAMPLES}};
  int code = UNIT_CDMSF;
  for (const auto& u : kUnits)
    if (f & u.bit) {
      code = u.code;
      break;
    }
  SetUnitOfMeasurement(vip, code);
  AssignMultiIODevices(vip);
}

namespace {

// The first device whose name begins with the multi-IO card's prefix, or -1.
int FindMultiIODevice(int count, const char* (*name)(int)) {
  for (int i = 0; i < count; i++) {
    const char* n = name(i);
    if (n && std::strncmp(n, "DS2416", 6) == 0) return i;
  }
  return -1;
}

template <typename Set>
void SpreadDevices(ProjektInfo* vip, int first, int count, Set set) {
  int dev = first;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t && dev < count; t = NextEntry(t)) {
    set(t, dev);
    // A left track and its right partner share a device.
    if (t->si_Flags & (MEM_RIGHT | MEM_STEREO)) dev++;
  }
}

}  // namespace

void AssignMultiIODevices(ProjektInfo* vip) {
  if (!vip || !(TheSettings.NewVipFlags & NEWVIP_MULTIIO) || !TheSampleBase) return;
  int outs = TheSampleBase->sb_WaveOutDevices, ins = TheSampleBase->sb_WaveInDevices;
  int out = FindMultiIODevice(outs, GetWaveOutDeviceName);
  if (out >= 0) {
    SpreadDevices(vip, out, outs, [](SampleInfo* t, int d) { t->si_OutputDevice = d; });
    vip->pi_CardMode = VIPCARDS_MULTI;
  }
  int in = FindMultiIODevice(ins, GetWaveInDeviceName);
  if (in >= 0) SpreadDevices(vip, in, ins, [](SampleInfo* t, int d) { t->si_InputDevice = d; });
}
