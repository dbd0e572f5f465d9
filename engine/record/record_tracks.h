#pragma once
// The record settings of a project's tracks as the record dialog and the
// multitrack recording read them: the record mode and storage of the first
// armed track, the mono and RAM flags of the armed tracks, the record device
// of a track, and the names of the record files. ui thread.
#include <cstdint>
#include <string>

struct ProjektInfo;
struct SampleInfo;

// 0 mono, 1 stereo as two tracks, 2 stereo in one track: for a VIP the first
// armed track decides, for a physical project its first track; 0 otherwise.
int GetRecordMode(ProjektInfo* projekt);
// 1 RAM, 0 HD: without a project the "HD" setting; for a VIP the first armed
// track (RAM when none is armed); for a physical project its first track.
int GetRecordStorage(ProjektInfo* projekt);
// The first armed track of a VIP, null when none.
SampleInfo* FirstArmedTrack(ProjektInfo* projekt);
// Sets or clears TRK_RECORDMONO on every armed two-channel track of a VIP.
void SetRecordMonoFlags(ProjektInfo* projekt, int on);
// Sets or clears TRK_RECORDRAM on every armed track of a VIP.
void SetRecordRamFlags(ProjektInfo* projekt, int on);
// The input device (and so the record unit) a track records from.
int32_t GetTrackRecordDevice(const SampleInfo* track);
// The base name of the track's record file, "M" appended when not stereo,
// ".HDP" for MEM_HD in the storage flags, else ".RAP"; no directory. Empty
// for a track that does not exist.
std::string MakeRecordFileName(ProjektInfo* vip, int track, uint32_t storageFlags, int stereo);
// The open physical project of that name, null when none.
ProjektInfo* FindRecordProjektByName(ProjektInfo* vip, int track, uint32_t storageFlags, int stereo);
// The record mode of an owning track of a VIP: 2 for a two-channel track (0
// when it records mono), 1 for a track whose partner is armed too, else 0.
int TrackRecordMode(SampleInfo* track);
// True when the armed track records through its own unit: a two-channel
// track, the left track of a pair, or a track whose partner is not armed.
bool OwnsRecordUnit(SampleInfo* track);
// The record file name of a VIP's first armed track becomes name.
void SetRecordNameOfTrack(ProjektInfo* vip, const std::string& name);
