#pragma once
// The audio output devices as the engine calls them: the device library's
// DLLwaveOut... functions and the system-level waveOut... queries (device
// count, capabilities, format query, error texts, position). Every call
// returns 0 for success, else one of the error codes below.
//
// Two backends serve the same calls: PortAudio (the sound cards) and "null"
// (a device on the clock of platform/msg that writes what it played into a
// WAV file). A finished buffer is handed back as MM_WOM_DONE to the callback
// window given at open (wParam the device handle, lParam the WAVEHDR), never
// by a call into the caller's code from a device thread.
//
// Every function here is ui thread unless it says otherwise.
#include <cstdint>
#include <string>

#include "platform/msg/msg.h"

using MMRESULT = uint32_t;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_BADERRNUM = 9;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

constexpr uint32_t MM_WOM_OPEN = 0x03BB;
constexpr uint32_t MM_WOM_CLOSE = 0x03BC;
// MM_WOM_DONE comes from platform/msg/msg.h.

constexpr uint16_t WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX {
  uint16_t wFormatTag = 0;
  uint16_t nChannels = 0;
  uint32_t nSamplesPerSec = 0;
  uint32_t nAvgBytesPerSec = 0;
  uint16_t nBlockAlign = 0;
  uint16_t wBitsPerSample = 0;
  uint16_t cbSize = 0;
};

// Flag bits of a buffer header. WHDR_DONE is set by the device (on its own
// thread with PortAudio) when it hands the buffer back; read it through
// IsWaveHeaderDone.
constexpr uint32_t WHDR_DONE = 0x1;
constexpr uint32_t WHDR_PREPARED = 0x2;
constexpr uint32_t WHDR_BEGINLOOP = 0x4;
constexpr uint32_t WHDR_ENDLOOP = 0x8;
constexpr uint32_t WHDR_INQUEUE = 0x10;

struct WAVEHDR {
  char* lpData;
  uint32_t dwBufferLength;   // bytes; a partial frame at the end is not played
  uint32_t dwBytesRecorded;
  uintptr_t dwUser;          // the caller's word (the engine's WaveInstance)
  uint32_t dwFlags;          // WHDR_*
  uint32_t dwLoops;
  WAVEHDR* lpNext;
  uintptr_t reserved;
};

// any thread. The flag word as the device left it (an atomic read: the
// PortAudio backend sets WHDR_DONE on its callback thread).
uint32_t WaveHeaderFlags(const WAVEHDR* header);
inline bool IsWaveHeaderDone(const WAVEHDR* header) { return (WaveHeaderFlags(header) & WHDR_DONE) != 0; }
inline bool IsWaveHeaderPrepared(const WAVEHDR* header) {
  return (WaveHeaderFlags(header) & WHDR_PREPARED) != 0;
}

// Flags of waveOutOpen / DLLwaveOutOpen.
constexpr uint32_t WAVE_FORMAT_QUERY = 0x1;
constexpr uint32_t CALLBACK_WINDOW = 0x10000;

// An open output device.
class WaveOutDevice;
using HWAVEOUT = WaveOutDevice*;

// The device list holds output devices only, at most this many (the engine's
// unit table keeps two more slots for its internal units).
constexpr int kMaxWaveOutDevices = 32;

struct WAVEOUTCAPS {
  uint16_t wMid = 0;
  uint16_t wPid = 0;
  uint32_t vDriverVersion = 0;
  std::string szPname;     // the device's name as the user knows it
  uint32_t dwFormats = 0;
  uint16_t wChannels = 0;  // most channels it plays
  uint32_t dwSupport = 0;  // WAVECAPS_* the device offers (pitch never)
};
constexpr uint32_t WAVECAPS_PITCH = 0x1;
constexpr uint32_t WAVECAPS_PLAYBACKRATE = 0x2;
constexpr uint32_t WAVECAPS_VOLUME = 0x4;
constexpr uint32_t WAVECAPS_POSITION_IS_SAMPLE = 0x20;

constexpr uint32_t TIME_MS = 0x1;
constexpr uint32_t TIME_SAMPLES = 0x2;
constexpr uint32_t TIME_BYTES = 0x4;
struct MMTIME {
  uint32_t wType = TIME_SAMPLES;  // asked for; the device may answer in another unit
  uint64_t ms = 0;
  uint64_t sample = 0;           // frames
  uint64_t cb = 0;               // bytes
};

// System-level calls.
uint32_t waveOutGetNumDevs();
MMRESULT waveOutGetDevCapsA(int32_t device, WAVEOUTCAPS* caps);
// The reason text of an error code (the backend's own words for its last
// failure of that code are appended); MMSYSERR_BADERRNUM for an unknown code.
MMRESULT waveOutGetErrorTextA(MMRESULT error, std::string* text);
// With WAVE_FORMAT_QUERY only asks whether the device takes the format and
// opens nothing (device may then be null); otherwise like DLLwaveOutOpen.
MMRESULT waveOutOpen(HWAVEOUT* device, int32_t deviceId, const WAVEFORMATEX* format,
                     MsgWindow callback, uintptr_t instance, uint32_t flags);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, uint32_t size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, uint32_t size);
// Frames (or bytes, when the device answers so) played since open or the
// last reset.
MMRESULT waveOutGetPosition(HWAVEOUT device, MMTIME* time, uint32_t size);
// Hardware pitch is not offered by any backend: MMSYSERR_NOTSUPPORTED.
MMRESULT waveOutSetPitch(HWAVEOUT device, uint32_t pitch);
MMRESULT waveOutGetPitch(HWAVEOUT device, uint32_t* pitch);
// Card-specific messages: MMSYSERR_NOTSUPPORTED.
MMRESULT waveOutMessage(HWAVEOUT device, uint32_t msg, uintptr_t param1, uintptr_t param2);
// Times the device ran dry while playing and had to fill silence before the
// next buffer came (0 for a handle that is not open).
uint64_t WaveOutUnderruns(HWAVEOUT device);

// The device library's calls. unit is the caller's play unit, passed through
// unread. The header size argument is accepted as the callers pass it.
MMRESULT DLLwaveOutOpen(void* unit, HWAVEOUT* device, int32_t deviceId, const WAVEFORMATEX* format,
                        MsgWindow callback, uintptr_t instance, uint32_t flags);
MMRESULT DLLwaveOutPrepareHeader(void* unit, HWAVEOUT device, WAVEHDR* header, uint32_t size);
MMRESULT DLLwaveOutUnprepareHeader(void* unit, HWAVEOUT device, WAVEHDR* header, uint32_t size);
// Queues a prepared buffer behind those already queued.
MMRESULT DLLwaveOutWrite(void* unit, HWAVEOUT device, WAVEHDR* header, uint32_t size);
// Holds output (also before the first write) until DLLwaveOutRestart.
MMRESULT DLLwaveOutPause(void* unit, HWAVEOUT device);
MMRESULT DLLwaveOutRestart(void* unit, HWAVEOUT device);
// Stops at once and hands every queued buffer back (MM_WOM_DONE, done bit
// set), in queue order; the position returns to 0.
MMRESULT DLLwaveOutReset(void* unit, HWAVEOUT device);
// WAVERR_STILLPLAYING while buffers are queued; the handle is dead after
// success.
MMRESULT DLLwaveOutClose(void* unit, HWAVEOUT device);

// Which backend serves the calls.
enum class AudioBackendKind { PortAudio, Null };
// The "null" or "portaudio" choice of the settings; the environment variable
// TESSAROVEN_AUDIO, when set, overrides it. Takes effect when no device is
// open (otherwise at the next ShutdownAudio).
void SetAudioBackendSetting(const std::string& name);
// The backend the next call will use (environment, then setting, then
// PortAudio).
AudioBackendKind SelectedAudioBackend();
const char* AudioBackendName(AudioBackendKind kind);
// Closes every open device (resetting it first) and releases the backend;
// the next call selects a backend afresh. At program exit and in tests.
void ShutdownAudio();
// any thread. Where the PortAudio backend keeps what ALSA and JACK report
// while it probes and opens devices, instead of the terminal: "audio.log" in
// the program's data folder, started afresh by each process.
std::string AudioLogPath();
