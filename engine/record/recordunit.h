#pragma once
// The record unit: the recorder's handle on one sound-card input, with its
// queued buffers, the conversion and overview buffers, the target project's
// write positions and the punch window; opening, queueing, starting,
// stopping and closing a unit, and the handling of every filled buffer
// (stored into the record project, or fed to the meters while monitoring).
// ui thread.
#include <cstdint>
#include <string>

#include "engine/kernels.h"
#include "model/project/ranges.h"
#include "platform/audio/wavein.h"
#include "platform/file/file.h"
#include "platform/msg/msg.h"

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct RecordUnit;

constexpr int kRecordUnitCount = kMaxWaveInDevices;
constexpr int kMaxRecordBuffers = 10;
// Every buffer of a unit is allocated with this much to spare.
constexpr int32_t kRecordBufferSpare = 1000;

// Unit states (0 before the first opening; a closed unit keeps 0x400).
constexpr int32_t RU_STATE_SETUP = 0x100;
constexpr int32_t RU_STATE_PRELOADED = 0x200;
constexpr int32_t RU_STATE_RECORDING = 0x300;
constexpr int32_t RU_STATE_STOPPED = 0x400;

// What a queued buffer serves.
constexpr int32_t RU_BUFFER_MONITOR = 1;
constexpr int32_t RU_BUFFER_RECORD = 2;

// Where a punch recording stands.
constexpr int32_t PUNCH_BEFORE = 1;
constexpr int32_t PUNCH_INSIDE = 2;
constexpr int32_t PUNCH_AFTER = 4;

// "Flags" bits that mean playback runs with the recording.
constexpr uint32_t kPlayAlongMask = 0x20C;

// Card-specific driver messages.
constexpr uint32_t kCardPitchMessage = 0x4037;
constexpr uint32_t kCardInputMonitorMessage = 0x403E;

// The longest a recorded track may grow (values) and a wave file (bytes):
// a recording stops as on a full disk before either is passed.
constexpr int64_t kMaxRecordValues = 0x7FFFFFFF;
constexpr int64_t kMaxWaveFileBytes = 0xFFFFFFFFll;

// One device buffer of a unit.
struct RecordInstance {
  WAVEHDR* ri_Header;
  int32_t ri_Purpose;  // RU_BUFFER_MONITOR or RU_BUFFER_RECORD
  HWAVEIN ri_Device;
  char* ri_Data;
  RecordUnit* ri_Unit;
  int16_t ri_Index;
};

struct RecordUnit {
  RecordInstance* ru_Instances[kMaxRecordBuffers];
  WAVEHDR* ru_Headers[kMaxRecordBuffers];
  char* ru_Buffers[kMaxRecordBuffers];
  int32_t ru_BufferBytes;
  int16_t* ru_SplitLeft;
  int16_t* ru_SplitRight;
  int32_t ru_SplitSamples;
  int16_t* ru_PeakBuffer;
  int16_t* ru_PeakBufferRight;
  int32_t ru_PeakCount;
  int16_t* ru_ResampleOut;
  int16_t* ru_ResampleIn;
  int32_t ru_CarryFrames;
  int16_t ru_Carry[6];
  HMMIO ru_FileLeft;
  HMMIO ru_FileRight;
  HMMIO ru_PeakFileLeft;
  HMMIO ru_PeakFileRight;
  int32_t ru_BufferCount;
  int32_t ru_Master;
  int32_t ru_State;
  int32_t ru_Bits;
  int32_t ru_BytesPerSample;
  int32_t ru_DeviceChannels;
  int32_t ru_Rate;
  int32_t ru_Channels;  // 1 (a mono or one interleaved stereo track) or 2 (a stereo input split)
  uint32_t ru_Flags;    // storage flags of the record project
  int32_t ru_SavedLength;
  int32_t ru_SavedSize;
  int32_t ru_Length;    // values of the first track while recording
  int32_t ru_Size;      // project length while recording
  HWAVEIN ru_Handle;
  int32_t ru_Device;
  MsgWindow ru_Callback;
  SampleInfo* ru_Track;
  SampleInfo* ru_TrackRight;
  SampleInfo* ru_Overview;
  SampleInfo* ru_OverviewRight;
  ProjektInfo* ru_Projekt;
  char ru_FileName[260];
  ProjektInfo* ru_Vip;
  int32_t ru_TakeNumber;
  int32_t ru_NextMarkNumber;
  int32_t ru_Queued;
  int32_t ru_VipPosition;
  ProjektInfo* ru_DialogProjekt;
  int64_t ru_WriteBytes;      // byte offset of the next write into each track's data
  int64_t ru_PeakWriteBytes;  // byte offset of the next write into each track's level 1
  int32_t ru_LastDoneCount;
  int32_t ru_MaxDoneCount;
  int32_t ru_Errors;
  int32_t ru_TakeEnd;
  int32_t ru_PeakRemainder;   // values (per track) not yet covered by a level-1 value
  int32_t ru_Index;
  int32_t ru_PeakLeft;
  int32_t ru_PeakRight;
  int32_t ru_RecordedSamples;
  int32_t ru_PunchIn;
  int32_t ru_PunchOut;
  int32_t ru_TakeStart;
  int32_t ru_TakeStop;
  int32_t ru_PunchPosition;
  int32_t ru_PunchBuffers;
  int32_t ru_RangeLeft;
  int32_t ru_RangeRight;
  int32_t ru_PunchState;
  int32_t ru_PunchIns;
  EntryDescriptor ru_TakeRange;
  char* ru_InputRing[kMaxRecordBuffers];
  int32_t ru_RingWrite;
  int32_t ru_RingRead;
  char* ru_RingCurrent;
  int32_t ru_RenderPunchIn;
  int32_t ru_RenderPunchOut;
  // Beyond the unit's own fields: the samples per buffer it was opened with,
  // its own resampler state, the level-1 values still being built (per track:
  // the peak so far and the values it covers), whether a store failed (the
  // recording then ends once), and whether level 1 is written in float.
  int32_t ru_SamplesPerBuffer;
  int32_t ru_MaxFrames;  // the most frames one buffer becomes after conversion
  VarispeedState ru_Vari;
  int32_t ru_PendingPeak[2];
  int32_t ru_PendingValues;
  int32_t ru_StoreFailed;
  int32_t ru_FloatTrack;
  float* ru_FloatBuffer;
  // The buffers with the device in the order they were added (indexes), so
  // that a stop stores what the device still holds in order, and a unit
  // ending its recording drops what comes after.
  int8_t ru_Order[kMaxRecordBuffers];
  int32_t ru_OrderFirst;
  int32_t ru_OrderCount;
  int32_t ru_Ending;
  int32_t ru_SingleRecording;  // unit 0 of a recording started by StartSingleRecording
};

extern RecordUnit (&RecordUnits)[kRecordUnitCount];

// --- the recorder's run-time flags (one copy each)
extern int32_t& IsRecording;         // a recording runs
extern int32_t& IsMonitoring;        // input monitoring runs on unit 0 (or on the record tracks)
extern int32_t& MonitorWanted;       // the user switched monitoring on (kept while the program runs)
extern int32_t& RecordModeFlag;      // the record dialog or dialog 257 is up
extern double& RecordSpeedFactor;    // 1.0, or 44100 / rate with "Resamp."
extern int32_t& KeptTakes;           // takes kept since the record dialog opened
extern int32_t (&TakeColourCounters)[16];
// The record dialog's record file name ("NEW1.HDP" at first) and VIP name
// ("NEW.VIP"), which new record projects and VIPs are given.
extern std::string& RecordName;
extern std::string& RecordVipName;
// The record mark of a project: 1 for a single recording through the record
// dialog, 2 while its record tracks record or monitor.

// Numbers the units and counts the inputs (sb_WaveInDevices) at start.
void InitRecordUnits();
// The name of input device index, null outside the list.
const char* RecordDeviceName(int32_t index);

// --- unit operations (a null unit: 0 and nothing done)
int OpenRecordUnit(RecordUnit* unit, int32_t rate, int32_t bits, uint32_t flags, int32_t channels,
                   int32_t device, MsgWindow callback, int32_t samplesPerBuffer, int32_t bufferCount);
int QueueRecordBuffers(RecordUnit* unit, int32_t purpose);
int AddRecordBuffer(WAVEHDR* header, int32_t bytes, int32_t purpose);
int StartAIU(RecordUnit* unit, int standAlone);
void StopRecordUnit(RecordUnit* unit);
int CloseRecordUnit(RecordUnit* unit);
int AllRecordBuffersBack();
// A returned buffer leaves the unit's order of queued buffers (false: it was
// not in it). For handlers of a unit's buffers other than WimData.
bool TakeReturnedBuffer(RecordUnit* unit, int16_t index);
// The unit of an input device; null for a device outside the listed inputs
// (a record device from a project file may name any number).
RecordUnit* RecordUnitOfDevice(int32_t device);
// The unit of a project: unit 0 for a project marked for a single recording
// (record mark 1), else the master unit among the units of its armed tracks.
RecordUnit* GetRecordUnitOfProjekt(ProjektInfo* projekt);
// Free bytes of the file system that holds path (-1 when the query fails).
int64_t GetDiskFreeBytes(const char* path);
// True when the card took the pitch (16.16 fixed point); no Linux backend
// does.
bool SetCardPitch(RecordUnit* unit, double factor);
void SetCardInputMonitor(RecordUnit* unit, int inside);

// --- filled buffers
// MM_WIM_DATA as the main frame receives it.
void OnWimData(const Message& message);
void WimData(RecordInstance* instance, WAVEHDR* header);
int StoreRecordBuffer(RecordUnit* unit, RecordInstance* instance);
// The punch window of a VIP as its punch markers give it (the auto-crossfade
// half outside each marker, a missing punch-out at the selection's end or
// the VIP's end, a punch-in before the selection moved to its start): false
// without a punch-in marker.
bool PunchMarkerWindow(ProjektInfo* vip, int32_t* in, int32_t* out);
// After a stop: stores, in order, every buffer the device has handed back
// filled but whose message has not been handled (the last by the bytes it
// holds), unless a store failed; later messages of these buffers are dropped.
void StoreReturnedBuffers(RecordUnit* unit);

// A marker made while recording ("E<n>" of an overrun, the record dialog's
// "Mark Cursor"): at its position, though the project reaches it only when
// the take is made. The marker, or null.
PlayListEntry* MarkWhileRecording(ProjektInfo* projekt, int32_t position, const std::string& name);

// Peak magnitude of one channel's extremes (-32768 counts as -32767).
int32_t PeakMagnitude(int16_t max, int16_t min);
