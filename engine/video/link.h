#pragma once
// A project's link to a media file and the stand-alone link (a null project
// stands for it): the device opened on the file, positioned where the
// project's selection starts, started and stopped with the audio, moved
// with the cursor. Every failing media command shows 61393 with its name and
// the device's reason; the audio goes on regardless. ui thread.
#include <cstdint>
#include <string>

struct ProjektInfo;

namespace video {

// Link flag bits.
constexpr uint32_t kLinkOn = 0x1;         // "Play always"
constexpr uint32_t kLinkReload = 0x2;     // "Load always new"
constexpr uint32_t kLinkOpen = 0x4;       // the device is open
constexpr uint32_t kLinkInFrame = 0x8;    // a video shows in a window inside the main frame
constexpr uint32_t kLinkNoSound = 0x10;   // a video's own sound off
constexpr uint32_t kLinkTrack = 0x20;     // the project window shows the video track
constexpr uint32_t kLinkFrames = 0x40;    // the video track shows its frames

// The fields of one link, the project's or the stand-alone one.
struct Link {
  std::string* path;
  uint32_t* flags;
  int32_t* offset;  // samples: the position of the media's time 0
  double* fx;
  uint32_t* device;
};
Link LinkOf(ProjektInfo* projekt);

bool IsAviFileName(const std::string& path);
// Opens the device on path: for a video also its window (inside the main
// frame with kLinkInFrame), its sound off with kLinkNoSound, times in ms.
// When the open fails and another link has the same file open, that one is
// closed and the open tried once more. 0 on success (the caller sets
// kLinkOpen), else 1.
int OpenVideoDevice(const std::string& path, ProjektInfo* projekt);
// Positions (ms + 1) and cues the media.
void SeekVideo(ProjektInfo* projekt, int64_t ms);
void PlayVideo(ProjektInfo* projekt);
void StopVideo(ProjektInfo* projekt);
// Closes the device, clears its id and kLinkOpen, and its window goes.
void MciCloseVideo(ProjektInfo* projekt);
// Closes when kLinkOpen is set.
void CloseVideoDevice(ProjektInfo* projekt);
// After playback or a recording: stopped, and closed with kLinkReload;
// kept open, a project's media shows the picture at its cursor.
void StopVideoAfterPlay(ProjektInfo* projekt);

// Before playback: with kLinkOn, the media opened when needed and cued at
// the selection's start scaled by FX (a start at or past the end counts as
// 0), plus the offset.
void PrepareVideoForPlay(ProjektInfo* projekt);
// Before a recording without a project: the stand-alone link cued at
// position + its offset.
void PrepareStandaloneVideo(int32_t rate, int32_t position);
// The view moved the cursor: with kLinkOn, the media moves to the
// selection's start plus the offset (FX not applied) when open. The time, ms.
int64_t GetVideoPosition(ProjektInfo* projekt);
// The stand-alone link's settings into a project (its play options 8) and
// back; the open bit stays with the link it belongs to.
void CopyVideoLinkToProjekt(ProjektInfo* projekt);
void CopyVideoLinkFromProjekt(ProjektInfo* projekt);

// The ms of a sample position of the link (times before 0 give 0).
int64_t LinkMs(double position, int32_t rate);

// The window side: shows a device's pictures (inside the main frame or as a
// window of its own) and takes the window away.
struct MediaWindowHooks {
  void (*show)(uint32_t device, bool inFrame, const std::string& title) = nullptr;
  void (*close)(uint32_t device) = nullptr;
};
void SetMediaWindowHooks(MediaWindowHooks hooks);

}  // namespace video
