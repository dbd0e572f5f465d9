#pragma once
// The "Track Info" dialog without its window: the record OK writes back
// (name, link, surround, record mono, record RAM, monitoring) and the actions
// that change the track at once and stay after Cancel (devices, "All
// Tracks", "Record Mono", "Record RAM", the record file name).
// shell/ui/track_info_dialog.h shows it. ui thread.
#include <cstdint>
#include <string>
#include <vector>

struct ProjektInfo;
struct SampleInfo;

// A track name holds at most this many characters (its record's field).
constexpr int kTrackNameChars = 31;
// The record file name edit gives at most this many characters.
constexpr int kRecordFileEditChars = 19;

struct TrackInfoRecord {
  ProjektInfo* projekt = nullptr;
  SampleInfo* track = nullptr;
  std::string name;          // edit 243
  int32_t linked = 0;        // check 248
  int32_t surround = 0;      // check 249
  int32_t recordMono = 0;    // check 251
  int32_t recordRam = 0;     // check 252
  int32_t monitoring = 0;    // check 634: "Flags2" 0x1
};

TrackInfoRecord FillTrackInfo(ProjektInfo* projekt, SampleInfo* track);
// OK: name (cut to 31 characters), the flags, the link on the track and its
// partner, monitoring; then the project's window is redrawn.
void ApplyTrackInfo(const TrackInfoRecord& r);

// The device lists, in device order, as the audio layer names them: the
// outputs for "Play Device:", the inputs for "Record Device:". A device
// that does not answer keeps its place with an empty name, so an index
// still means the same device.
std::vector<std::string> PlayDeviceNames();
std::vector<std::string> RecordDeviceNames();

// "Record Mono" shows only for a track of two channels.
bool TrackShowsRecordMono(const SampleInfo* track);
// The device lists' choices: the track and its partner take the index.
void SetTrackPlayDevice(SampleInfo* track, int index);
void SetTrackRecordDevice(SampleInfo* track, int index);
// "All Tracks": every track of the project takes this track's device.
void AllTracksPlayDevice(ProjektInfo* projekt, const SampleInfo* track);
void AllTracksRecordDevice(ProjektInfo* projekt, const SampleInfo* track);
// "Record RAM" clicked: the flag, and the record file name's extension
// ".RAP" or ".HDP"; gives the name to show.
std::string SetTrackRecordRam(SampleInfo* track, bool ram);
// "Record Mono" clicked.
void SetTrackRecordMono(SampleInfo* track, bool mono);
// The record file name edit lost the focus: its first 19 characters, the
// extension by "Record RAM", name and extension only; gives the name to show.
std::string TakeRecordFileName(SampleInfo* track, const std::string& editText);
