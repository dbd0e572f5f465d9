#pragma once
// The play unit: the engine's handle on one sound-card output, with its ring
// of buffers, its scratch buffers and its resampler states, and the record
// that ties each device buffer to its unit; set-up, preload, start, refill,
// stop and close of a unit, and the play clock. ui thread.
#include <cstdint>

#include "engine/kernels.h"
#include "model/services/engine.h"  // GetWaveOutDeviceName, ReleaseProjektPlayUnits
#include "platform/audio/audio.h"
#include "platform/msg/msg.h"

struct ProjektInfo;
struct WaveInstance;

constexpr int kMaxPlayBuffers = 10;
constexpr int kPlayUnitCount = kMaxWaveOutDevices + 2;  // the output devices and two internal AUX units

// Unit states (0 closed).
constexpr int32_t PU_STATE_SETUP = 0x100;
constexpr int32_t PU_STATE_PRELOADED = 0x200;
constexpr int32_t PU_STATE_PLAYING = 0x300;
constexpr int32_t PU_STATE_STOPPED = 0x400;
constexpr int32_t PU_STATE_HALTED = 0x500;

// Source modes: what fills the buffers.
constexpr int32_t PU_PROJEKT = 1;
constexpr int32_t PU_TEST_PARAEQ = 3;
constexpr int32_t PU_TEST_GRAFEQ = 5;
constexpr int32_t PU_TEST_DYNAMICS = 7;
constexpr int32_t PU_TEST_FFTFILTER = 30;
constexpr int32_t PU_TEST_DSP7 = 31;
constexpr int32_t PU_TEST_NOISERED = 32;
constexpr int32_t PU_TEST_PLUGIN = 37;

// Sample formats the readers deliver.
constexpr int32_t PU_FORMAT_16 = 0;
constexpr int32_t PU_FORMAT_24 = 4;  // packed 3-byte samples

struct PlayUnit {
  WaveInstance* pu_WaveInstances[kMaxPlayBuffers];
  WAVEHDR* pu_WaveHeaders[kMaxPlayBuffers];
  int16_t* pu_Buffers[kMaxPlayBuffers];
  int32_t pu_BufferBytes;
  void* pu_MixScratch;
  int32_t pu_MixScratchBytes;
  int16_t* pu_VarispeedBuffer;
  int16_t* pu_ChannelBuffers[2];
  int32_t pu_ChannelBufferBytes[2];
  int32_t pu_BufferCount;
  int32_t pu_SamplesPerBuffer;
  int32_t pu_SourceSamples;
  int32_t pu_State;
  int32_t pu_Bits;
  int32_t pu_BytesPerSample;
  int32_t pu_Channels;
  int32_t pu_Rate;
  int32_t pu_TrackCount;
  uint32_t pu_StorageFlags;
  HWAVEOUT pu_WaveOut;
  int32_t pu_Device;
  MsgWindow pu_CallbackWnd;
  ProjektInfo* pu_Projekt;
  int32_t pu_Queued;
  int32_t pu_FirstTrack;
  int32_t pu_EndTrack;
  int32_t pu_RenderPos;
  int32_t pu_WindowStart;
  int32_t pu_WindowEnd;
  int32_t pu_FillOffset;
  int32_t pu_RingIndex;
  int32_t pu_DrawnPos;
  int32_t pu_PlayPos;
  int32_t pu_SourceMode;
  int32_t pu_Master;
  int32_t pu_ShownFree;
  int32_t pu_MaxFree;
  int32_t pu_Underruns;
  int32_t pu_Index;
  VarispeedState pu_Vari16;
  VarispeedState pu_Vari24;
  uint32_t pu_ReturnTime;
  uint32_t pu_RefillTime;
  int32_t pu_BufferMs;
  int32_t pu_LoadCount;
  int32_t pu_LoadMs;
  float pu_Load;
  int32_t pu_SampleFormat;
  ProjektInfo* pu_MixTarget;
  int64_t pu_SampleCount;
  int16_t* pu_IntScratch;
  int32_t pu_IntScratchBytes;
  uint8_t* pu_ReadBuffer;      // HD reads land here first (allocated at set-up)
  int64_t pu_ReadBufferBytes;
  int32_t pu_Unity;           // a render for a file or a disc: no output volume shift
  // A render unit's own window [0, pu_RenderEnd) (0: a play unit). It plays
  // that once, forwards, at speed 1, with pu_RenderOptions as its play
  // options: what the user does to the project's range, cursor, play
  // options or the transport meanwhile never reaches a file or a disc.
  int32_t pu_RenderEnd;
  uint32_t pu_RenderOptions;
  int32_t pu_CloseRefused;     // the device refused to close and the user was told
};

struct WaveInstance {
  WAVEHDR* wi_Header;
  int32_t wi_EndPos;
  int32_t wi_Last;
  HWAVEOUT wi_WaveOut;
  int16_t* wi_Data;
  PlayUnit* wi_Unit;
  int16_t wi_Index;
  double wi_Frames;
  int32_t wi_State;  // 0 new, 1 written to the device, 2 returned
};

// The play engine's part of the global application record: the play clock
// and the scratch buffers that every unit borrows. The scratch buffers are
// owned here, not by a unit: they are freed once, when the last unit that
// borrows them closes.
struct PlayBase {
  int64_t sb_OutClock;        // output frames handed to the master device
  int64_t sb_OutClockBefore;
  int32_t sb_OutClockMs;
  uint32_t sb_AnchorTime;     // system ms at which the clock stood at sb_AnchorMs
  int32_t sb_AnchorMs;
  int64_t sb_DevicePos;
  int64_t sb_LastDevicePos;
  uint32_t sb_LastDeviceTime;
  int32_t sb_PlayRate;
  int64_t sb_DisplayPos;
  int32_t sb_DisplayMs;
  void* sb_MixScratch;
  int16_t* sb_IntScratch;
  int16_t* sb_ChannelBuffers[2];
  int64_t sb_MixScratchBytes;     // bytes allocated behind each pointer
  int64_t sb_IntScratchBytes;
  int64_t sb_ChannelBufferBytes[2];
};
extern PlayBase& ThePlayBase;

extern PlayUnit (&PlayUnits)[kPlayUnitCount];

// Engine globals.
extern int32_t& IsPlaying;        // 1 from StartAOU until EndPlay
extern int32_t& StopRequest;      // no further buffer is rendered
// 1 while a VIP renders without a device (a file, the stream, a bounce):
// no window drains meter entries then, so none are made.
extern int32_t& OfflineRender;
extern double& PlaySpeed;         // 1.0 normal; negative plays backwards
extern int32_t& ScrubActive;
extern int32_t& ScrubMouseSample;
extern int32_t& JogSpeedActive;
extern int32_t& SpaceToggleState;  // 0 idle, 1 after preload, 2 stopped by the space poll
extern int32_t& SpaceReleased;

// Limits of the buffer settings (the System dialog's ranges).
constexpr int32_t kMinBufferNumber = 2;
constexpr int32_t kMinSamplesPerBuffer = 20;
constexpr int32_t kMaxRamBuffer = 65536;
constexpr int32_t kMaxSamplesPerBuffer = 262144;
// The buffer count and the samples per buffer the settings ask for, held
// within what the rings and buffers can take.
int32_t PlayBufferCount();
int32_t RamBufferSamples();
int32_t TestBufferSamples();
int32_t StudioBufferSamples();
int32_t RealtimeBufferSamples();

// Numbers the units, counts the output devices and hooks the units into the
// file layer's CloseAllPlayUnits. At start-up, after InitSampleBase.
void InitPlayUnits();
// The name of an output device as counted by InitPlayUnits; null when there
// is no such device. (The model's GetWaveOutDeviceName, as ModelEngine.)
const char* EngineGetWaveOutDeviceName(int index);
// The units of the system: the output devices' and the two internal ones.
int IsTouchedUnit(int index);

int SetupProjektPlayUnit(PlayUnit* unit, ProjektInfo* projekt, int32_t device, MsgWindow callbackWnd);
int SetupPlayUnit(PlayUnit* unit, int32_t device, MsgWindow callbackWnd, int32_t channels,
                  int32_t bufferCount, int32_t samplesPerBuffer, int32_t rate, int32_t sourceMode,
                  ProjektInfo* projekt);
int OpenPlayDevice(PlayUnit* unit);
int AllocPlayBuffers(PlayUnit* unit);
// Clears the load counters; gives the duration of one buffer in ms.
double ResetLoadStats(PlayUnit* unit);
// Fills and queues every buffer with the device paused; with fill 0 only
// the device is paused and the unit made ready (the caller queues its
// buffers, as the units refilled together are preloaded).
int PreloadPlayUnit(PlayUnit* unit, int fill = 1);
int StartAOU(PlayUnit* unit);
int SendOneBuffer(WAVEHDR* header);
// One returned buffer. A header that belongs to no open unit (its unit was
// closed since) is dropped.
void WomData(uint64_t wParam, WAVEHDR* header);
// The same, as the frame's queue window received it (MM_WOM_DONE).
void WomData(const Message& m);
void StopPlayUnit(PlayUnit* unit);
void StopPlayUnitKeepPosition(PlayUnit* unit);
void StopProjektPlayUnits(ProjektInfo* projekt);
// Gives the ms waited.
int32_t StopPlayUnitsAndWait(ProjektInfo* projekt);
// Closing a closed unit does nothing. A device that refuses to close keeps
// the unit open; the refusal is reported once, not at every retry.
void ClosePlayUnit(PlayUnit* unit);
// The engine's CloseAllPlayUnits (platform/file's CloseAllPlayUnits reaches it
// through the hook InitPlayUnits installs): a play that still runs is
// stopped first as StopPlay stops it; then it waits at most 2000 ms, pumping
// messages, for the queues to empty, and closes every unit. Gives the number
// of units closed.
int ClosePlayUnits();
// Stops and closes every unit that plays the project (it is about to go).
// (The model's ReleaseProjektPlayUnits, as ModelEngine.)
void EngineReleaseProjektPlayUnits(ProjektInfo* projekt);
int ArePlayQueuesEmpty();
// The frame timer's question: no unit is set up, preloaded or playing, and no
// stopped unit has buffers out.
bool ArePlayUnitsIdle();
// The play clock in samples.
int64_t GetPlayClock();
// The unit of a header, when the header is a live buffer of an open unit.
PlayUnit* FindUnitOfHeader(const WAVEHDR* header);
