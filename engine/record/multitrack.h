#pragma once
// Recording into the record tracks of a VIP: one record unit per input
// device, owned by the armed track that records through it (a left/right
// pair records one stereo input into its two tracks), started together,
// ended with one question for all units; the same units show the inputs in
// the track meters ("Multi Monitor") or, in the real-time input mode, feed
// the VIP's playback instead of storing. ui thread.
#include <cstdint>

struct ProjektInfo;
struct RecordUnit;
struct SampleInfo;

// 1 when a track is armed, else message 324 and 0.
int CheckRecordTracks(ProjektInfo* vip);
// 1 when every track has two channels and no armed track records mono, else
// message 400 and 0.
int CheckRealtimeInput(ProjektInfo* vip);
// 1 when every owning track records from an input of its own that exists;
// else the message names the tracks (or the device) and 0 comes back, before
// any unit is opened.
int CheckTrackInputs(ProjektInfo* vip);

// The unit of a track's record device, null outside the inputs.
RecordUnit* TrackRecordUnit(const SampleInfo* track);

// Unit group operations over the owning tracks, in track order; the first
// failure gives 0 (units opened so far stay open for the caller to close).
int OpenTrackRecordUnits(ProjektInfo* vip, int32_t rate, int32_t samplesPerBuffer, int32_t bufferCount);
int PrepareTrackRecordTargets(ProjektInfo* vip);
int QueueTrackRecordUnits(ProjektInfo* vip, int32_t purpose);
int StartTrackRecordUnits(ProjektInfo* vip, int standAlone);
void StopTrackRecordUnits(ProjektInfo* vip);
void CloseTrackRecordUnits(ProjektInfo* vip);
// One question for all units (none in the real-time mode, none for a punch
// recording that never punched in), then every owning unit makes or discards
// its take.
void FinishTrackRecordings(ProjektInfo* vip);

// Starts recording the armed tracks; unless noDialog, dialog 257 runs until
// the recording ends.
// (In the recorder's namespace: the engine reaches it through a service
// wrapper of the same name.)
namespace record {
void StartMultiTrackRecording(ProjektInfo* vip, int32_t rate, int noDialog);
}  // namespace record
// Stops and ends a multitrack recording of vip: every owning unit stopped,
// what the devices still hold stored, the question asked, the takes made,
// the units closed. Gives 1 when the units closed.
int StopMultiTrackRecording(ProjektInfo* vip);
// The units of the current multitrack VIP, prepared for an external start.
void StartSyncedMultiTrackRecording();
// Presses Stop of an open dialog 257 (the external stop).
void CloseMultiRecordDialog();
// The current multitrack VIP (null when none).
ProjektInfo* MultiTrackVip();
// "Multi Monitor": the inputs of the armed tracks shown in their header
// meters while dialog 1685 is up.
void StartMultiMonitor(ProjektInfo* vip, int32_t rate);
void StopMultiMonitor(ProjektInfo* vip);
// Forgets the record projects and VIPs of the units that were closed.
void ForgetClosedRecordTargets();
// The peaks of a unit's buffer into the header meters of its track (and the
// partner's); the master unit then draws the armed tracks' meters.
void ShowTrackInputPeaks(RecordUnit* unit, int32_t left, int32_t right);
// The recorder's stop of a multitrack recording (Escape, the right button, a
// failed store): as the Stop of dialog 257.
void StopMultiTrackFromEngine(ProjektInfo* vip);

// The windows of dialogs 257 and 1685, installed by engine/ui: each runs
// modally until closed and then calls its end (StopMultiTrackRecording,
// StopMultiMonitor) itself. Without them the recording runs without dialog.
struct MultiRecordDialogHooks {
  void (*runRecord)(ProjektInfo* vip) = nullptr;
  void (*pressStop)() = nullptr;
  void (*showRecordTime)(const char* text) = nullptr;
  void (*runMonitor)(ProjektInfo* vip) = nullptr;
};
void SetMultiRecordDialogHooks(const MultiRecordDialogHooks& hooks);
void ShowMultiRecordTime(const char* text);
