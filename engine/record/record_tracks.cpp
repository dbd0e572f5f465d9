/*
 * Derives the record mode, storage, unit ownership and file name from a project's track flags, and
 * writes the mono and RAM choices back into those flags. Most answers for a VIP start at its first
 * armed track, found by walking the track list from track 0.
 */
#include "engine/record/record_tracks.h"

#include <filesystem>

#include "model/base/list.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/store/sample.h"

namespace {

// Accepts null, so the results of NextEntry and GetLinkedTrack can be tested directly.
bool Armed(const SampleInfo* t) { return t && (t->si_TrackFlags & TRK_RECORD); }
// Reads through the pointer without a test, so null must be ruled out first.
bool TwoChannels(const SampleInfo* t) { return t->si_Channels == 2 || (t->si_Flags & MEM_STEREO); }

}  // namespace

SampleInfo* FirstArmedTrack(ProjektInfo* p) {
  if (!p || p->pi_Kind != PROJEKT_VIRTUAL) return nullptr;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t))
    if (Armed(t)) return t;
  return nullptr;
}

int GetRecordMode(ProjektInfo* p) {
  if (!p) return 0;
  if (p->pi_Kind == PROJEKT_VIRTUAL) {
    SampleInfo* t = FirstArmedTrack(p);
    if (!t) return 0;
    if (TwoChannels(t)) return (t->si_TrackFlags & TRK_RECORDMONO) ? 0 : 2;
    if (t->si_Flags & MEM_MONO) return 0;
    // A linked track counts as a pair without a look at its partner. An unlinked one needs the
    // next track armed too; at the end of the list that is null and gives mono.
    if (t->si_TrackFlags & TRK_LINKED) return 1;
    return Armed(NextEntry(t)) ? 1 : 0;
  }
  if (p->pi_Kind == PROJEKT_PHYSICAL) {
    SampleInfo* t = GetTrack(p, 0);
    if (!t) return 0;
    if (t->si_Flags & MEM_STEREO) return 2;
    if (t->si_Flags & MEM_MONO) return 0;
    return 1;
  }
  return 0;
}

int GetRecordStorage(ProjektInfo* p) {
  if (!p) return TheSettings.RecordHD ? 1 : 0;
  if (p->pi_Kind == PROJEKT_VIRTUAL) {
    SampleInfo* t = FirstArmedTrack(p);
    // The condition groups as (!t || flag) ? 1 : 0, so a VIP with no armed track gives 1.
    return !t || (t->si_TrackFlags & TRK_RECORDRAM) ? 1 : 0;
  }
  SampleInfo* t = GetTrack(p, 0);
  return t && (t->si_Flags & MEM_RAM) ? 1 : 0;
}

void SetRecordMonoFlags(ProjektInfo* p, int on) {
  if (!p || p->pi_Kind != PROJEKT_VIRTUAL) return;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
    if (!Armed(t) || !TwoChannels(t)) continue;
    if (on) t->si_TrackFlags |= TRK_RECORDMONO;
    else t->si_TrackFlags &= ~TRK_RECORDMONO;
  }
}

void SetRecordRamFlags(ProjektInfo* p, int on) {
  if (!p || p->pi_Kind != PROJEKT_VIRTUAL) return;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
    if (!Armed(t)) continue;
    if (on) t->si_TrackFlags |= TRK_RECORDRAM;
    else t->si_TrackFlags &= ~TRK_RECORDRAM;
  }
}

int32_t GetTrackRecordDevice(const SampleInfo* t) { return t ? t->si_InputDevice : 0; }

std::string MakeRecordFileName(ProjektInfo* vip, int track, uint32_t storageFlags, int stereo) {
  SampleInfo* t = vip ? GetTrack(vip, track) : nullptr;
  if (!t) return {};
  // stem() drops the directory and the last extension: "takes/Song.wav" recorded mono to hard disk
  // becomes "SongM.HDP".
  std::string name = std::filesystem::path(RecordFileNameOf(t)).stem().string();
  if (!stereo) name += "M";
  return name + ((storageFlags & MEM_HD) ? ".HDP" : ".RAP");
}

ProjektInfo* FindRecordProjektByName(ProjektInfo* vip, int track, uint32_t storageFlags, int stereo) {
  const std::string name = MakeRecordFileName(vip, track, storageFlags, stereo);
  return name.empty() ? nullptr : FindProjekt(name.c_str(), 0x1);
}

int TrackRecordMode(SampleInfo* t) {
  if (TwoChannels(t)) return (t->si_TrackFlags & TRK_RECORDMONO) ? 0 : 2;
  SampleInfo* partner = GetLinkedTrack(t);
  return Armed(partner) ? 1 : 0;
}

bool OwnsRecordUnit(SampleInfo* t) {
  if (!Armed(t)) return false;
  if (TwoChannels(t) || (t->si_Flags & MEM_LEFT)) return true;
  // Of an armed left and right pair only the left track owns the unit, so the pair is not opened
  // twice.
  return !Armed(GetLinkedTrack(t));
}

void SetRecordNameOfTrack(ProjektInfo* vip, const std::string& name) {
  if (SampleInfo* t = FirstArmedTrack(vip)) t->si_RecordFileName = name;
}
