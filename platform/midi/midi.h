#pragma once
// The MIDI and sync calls the engine makes of the device library: device
// lists, one input for clock or time code, outputs for clock ("Clock Out"),
// time code ("MTC Out") and media ("Media Out"), and the timing work behind
// them: clock and time code sent from the start the sync area names, each
// send carrying the clock time it is due; clock, start, stop and song
// position passed on; time code decoded into one report a frame and a
// "stopped" after four silent frames; the master's speed measured; remote
// codes of MIDI Machine Control passed on as wind, play, stop, record and
// shuttle codes. Everything reaches the callback window as messages on
// platform/msg's queue. Backends: "alsa" (the sequencer) or "null" (loop-back
// pairs on the queue's clock, for tests), chosen by TESSAROVEN_MIDI or the
// setting. ui thread unless said.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/msg/msg.h"

// Messages to the callback window besides MM_MIM_DATA: a time-code frame
// (wParam the SMPTE type 5 = 24, 4 = 25, 3 = 30 drop, 2 = 30; lParam the
// packed label) and the end of time code.
constexpr uint32_t WM_SMPTE_FRAME = 0x5158;
constexpr uint32_t WM_SMPTE_STOPPED = 0x515A;

// MM_MIM_DATA event codes besides the MIDI status bytes (0xF8 with lParam =
// the clock's stamp on the queue's clock, 0xFA, 0xFB, 0xFC, 0xF2 with
// lParam = LSB << 8 | MSB << 16).
constexpr uint32_t MIDI_EVENT_SPEED = 0;  // lParam: the double's bits
constexpr uint32_t MIDI_EVENT_WIND_BACK = 16, MIDI_EVENT_WIND_FORWARD = 18, MIDI_EVENT_STOP = 20,
                   MIDI_EVENT_PLAY = 22, MIDI_EVENT_RECORD = 24;
constexpr uint32_t MIDI_EVENT_SHUTTLE_FORWARD = 30, MIDI_EVENT_SHUTTLE_BACK = 31;

// Output ports of DLLMidiOutOpen.
constexpr int MIDI_PORT_CLOCK = 0, MIDI_PORT_MTC = 1, MIDI_PORT_MEDIA = 2;

// Modes of DLLSetSyncParameters.
constexpr int SYNC_MODE_CLOCK_OUT = 2, SYNC_MODE_MTC_OUT = 4, SYNC_MODE_CLOCK_IN = 16, SYNC_MODE_MTC_IN = 32;

// Device names in device order (the backend's clients and ports).
int midiInGetNumDevs();
int midiOutGetNumDevs();
std::string MidiInDeviceName(int device);
std::string MidiOutDeviceName(int device);

// 0 on success; otherwise MidiLastError() names the device and the reason.
int DLLMidiInOpen(int device, MsgWindow callback);
void DLLMidiInStart();
void DLLMidiInStop();
void DLLMidiInClose();
int DLLMidiOutOpen(int device, int port);
void DLLMidiOutClose(int device, int port);
// A short message (status, data 1, data 2 in the low three bytes), now.
int DLLMidiOutSend(uint32_t message, int port);
// Any bytes (a system-exclusive message too), due at `dueNs` of the
// queue's clock.
int MidiOutSendBytes(int port, const std::vector<uint8_t>& bytes, int64_t dueNs);
void DLLTimerStart(int timer, int resolution);
void DLLTimerStop(int timer, int resolution);
// mode 2: value = tempo; mode 4: value = tempo, count = rate code (0, 2, 4,
// 6 for 24, 25, 30 drop, 30), time = the first label in ms; mode 16: value =
// tempo, count = preload clocks; mode 32: value = offset, count = SMPTE type,
// time = start - offset. velocity: the chase lock's (0 off; -1 keeps it).
void DLLSetSyncParameters(int mode, int rate, double value, int count, int32_t time, int velocity);
void DLLSendRWPStatus(int32_t playWhileRecord);
std::string MidiLastError();

// The clock or time code named by the last mode 2 or 4 call starts at
// `startNs` of the queue's clock: a full frame and the quarter frames at
// start + k / (4 fps), or a clock every 60 / (24 tempo) s. Stop ends it.
void MidiSyncOutputStart(int64_t startNs);
void MidiSyncOutputStop();
bool IsMidiSyncOutputRunning();

// The speed the chase lock measured last (1.0 before any).
double MidiMeasuredSpeed();

enum class MidiBackendKind { Alsa, Null };
// "alsa" or "null"; TESSAROVEN_MIDI, when set, overrides it. Takes effect
// at the next ShutdownMidi.
void SetMidiBackendSetting(const std::string& name);
MidiBackendKind SelectedMidiBackend();
// Closes every port, stops every schedule and drops the backend and the
// null backend's log: the state of a fresh program.
void ShutdownMidi();
