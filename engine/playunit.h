#pragma once
// The play unit: the engine's handle on one sound-card output, with its ring
// of buffers, its scratch buffers and its resampler states, and the record
// that ties each device buffer to its unit. ui thread.
#include <cstdint>

#include "engine/kernels.h"
#include "platform/audio/audio.h"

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
