#pragma once
// Media devices: a file opened as an element, then positioned, cued, played
// and stopped by commands in the manner of the system's media control; each
// command says whether it failed and why. The media clock runs in
// milliseconds from the position last sought while a device plays, on
// platform/msg's clock (simulated in tests). Backends by TESSAROVEN_MEDIA:
// "ffmpeg" (the default: pictures of the file's first video stream, its
// first audio stream on the play device unless set off; a
// standard MIDI file's events sent to a MIDI output at their times) and
// "null" (null_media.h). ui thread.
#include <cstdint>
#include <string>

enum class MediaCommand { Open, Window, Status, SetAudioOff, SetTimeFormatMs, Seek, Cue, Play, Stop, Close };
// The command's name as the messages show it: "MCI_OPEN", "MCI_WINDOW",
// "MCI_STATUS", "MCI_SET" (both settings), "MCI_SEEK", "MCI_CUE", "MCI_PLAY",
// "MCI_STOP", "MCI_CLOSE".
const char* MediaCommandName(MediaCommand command);

// Opens the file as a new device: its id (above 0), or 0 with *error set.
uint32_t MediaOpen(const std::string& path, std::string* error);
// A command to an open device; `arg` is the position of Seek (ms). False with
// *error set when the device refuses it or is not open. Close forgets the id
// even when the backend reports a failure. A video whose sound cannot be
// played plays its pictures: Play gives false with the sound's reason, and
// the device plays.
bool MediaSend(uint32_t device, MediaCommand command, int64_t arg, std::string* error);
// The media clock of an open device (ms), -1 for an id that is not open.
int64_t MediaPosition(uint32_t device);
bool MediaIsPlaying(uint32_t device);
// The picture of the device at its media clock (0xFFRRGGBB, rows top to
// bottom, valid until the next call), or null when the file shows none.
const uint32_t* MediaPicture(uint32_t device, int* width, int* height);
// The MIDI output a MIDI file plays on (its "Media Out" port), taken at the
// file's open.
void SetMediaMidiOutDevice(int device);
int& MediaMidiOutDevice();
// The audio output a file's sound plays on and the rate it is resampled to,
// taken at the file's open (a rate of 0 or less: 44100 Hz).
void SetMediaPlayDevice(int device, int rate);
int MediaPlayDevice();
int MediaPlayRate();
// Every open device is closed; the next open chooses the backend afresh.
void ShutdownMedia();
