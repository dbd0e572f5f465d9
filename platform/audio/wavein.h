#pragma once
// The audio input devices as the recorder calls them: the device library's
// DLLwaveIn... calls and the system-level waveIn... queries, beside the output
// side of audio.h and on the same backend. Every call returns 0 for success,
// else one of the error codes of audio.h.
//
// A filled buffer is handed back as MM_WIM_DATA to the callback window given
// at open (wParam the device handle, lParam the WAVEHDR), with the done bit
// set and dwBytesRecorded telling how much of it holds data; buffers come
// back in the order they were added. Frames that arrive while no buffer is
// queued are dropped and counted (WaveInDroppedFrames).
//
// Every function here is ui thread unless it says otherwise.
#include <cstdint>
#include <string>

#include "platform/audio/audio.h"

// An open input device.
class WaveInDevice;
using HWAVEIN = WaveInDevice*;

// The input list: at most this many devices, the system's default first.
constexpr int kMaxWaveInDevices = 32;

// Format bits of a device's capabilities (dwFormats): 11, 22 and 44.1 kHz,
// each as 8-bit mono, 8-bit stereo, 16-bit mono, 16-bit stereo.
constexpr uint32_t WAVE_FORMAT_1M08 = 0x1;
constexpr uint32_t WAVE_FORMAT_1S08 = 0x2;
constexpr uint32_t WAVE_FORMAT_1M16 = 0x4;
constexpr uint32_t WAVE_FORMAT_1S16 = 0x8;
constexpr uint32_t WAVE_FORMAT_2M08 = 0x10;
constexpr uint32_t WAVE_FORMAT_2S08 = 0x20;
constexpr uint32_t WAVE_FORMAT_2M16 = 0x40;
constexpr uint32_t WAVE_FORMAT_2S16 = 0x80;
constexpr uint32_t WAVE_FORMAT_4M08 = 0x100;
constexpr uint32_t WAVE_FORMAT_4S08 = 0x200;
constexpr uint32_t WAVE_FORMAT_4M16 = 0x400;
constexpr uint32_t WAVE_FORMAT_4S16 = 0x800;

struct WAVEINCAPS {
  uint16_t wMid = 0;
  uint16_t wPid = 0;
  uint32_t vDriverVersion = 0;  // major in the high byte, minor in the low byte
  std::string szPname;          // the device's name as the user knows it
  uint32_t dwFormats = 0;       // WAVE_FORMAT_1M08 ...
  uint16_t wChannels = 0;       // most channels it records
};

uint32_t waveInGetNumDevs();
MMRESULT waveInGetDevCapsA(int32_t device, WAVEINCAPS* caps);
// The reason text of an error code, as waveOutGetErrorTextA.
MMRESULT waveInGetErrorTextA(MMRESULT error, std::string* text);
// With WAVE_FORMAT_QUERY only asks whether the device records the format and
// opens nothing (device may then be null); otherwise like DLLwaveInOpen.
MMRESULT waveInOpen(HWAVEIN* device, int32_t deviceId, const WAVEFORMATEX* format, MsgWindow callback,
                    uintptr_t instance, uint32_t flags);
// Card-specific driver messages: MMSYSERR_NOTSUPPORTED on every backend.
MMRESULT waveInMessage(HWAVEIN device, uint32_t msg, uintptr_t param1, uintptr_t param2);
// any thread. Frames the device had to drop because no buffer was queued
// (0 for a handle that is not open).
uint64_t WaveInDroppedFrames(HWAVEIN device);

// The device library's calls. unit is the caller's record unit, passed
// through unread; the header size is accepted as the callers pass it.
// flags of DLLwaveInOpen: the caller's play-while-record bits, unread.
MMRESULT DLLwaveInOpen(void* unit, HWAVEIN* device, int32_t deviceId, const WAVEFORMATEX* format,
                       MsgWindow callback, uintptr_t instance, uint32_t flags);
MMRESULT DLLwaveInPrepareHeader(void* unit, HWAVEIN device, WAVEHDR* header, uint32_t size);
// Queues a prepared buffer behind those already queued; its dwBytesRecorded
// starts at 0.
MMRESULT DLLwaveInAddBuffer(void* unit, HWAVEIN device, WAVEHDR* header, uint32_t size);
MMRESULT DLLwaveInUnprepareHeader(void* unit, HWAVEIN device, WAVEHDR* header, uint32_t size);
// Starts the input; standAlone and synced are the caller's start mode, unread.
MMRESULT DLLwaveInStart(void* unit, HWAVEIN device, int32_t standAlone, int32_t synced);
// Stops taking frames; the buffer being filled stays queued.
MMRESULT DLLwaveInStop(void* unit, HWAVEIN device);
// Stops and hands every queued buffer back in order (MM_WIM_DATA, done bit
// set), the partly filled one with the bytes it holds, the others empty.
MMRESULT DLLwaveInReset(void* unit, HWAVEIN device);
// WAVERR_STILLPLAYING while buffers are queued; the handle is dead after
// success.
MMRESULT DLLwaveInClose(void* unit, HWAVEIN device);
