/*
 * Keeps a clock for each open media device and passes commands on to one shared backend, which is
 * created on first use. MediaOpen hands out the id that the other calls look up, and MediaSend
 * moves the clock only after the backend has accepted the command. Position and picture are both
 * worked out from that clock, so the backend is told the time instead of keeping it. The output
 * settings at the end are read by the backend when a file opens.
 */
#include "platform/media/media.h"

#include <cstdlib>
#include <map>
#include <memory>

#include "platform/media/backend.h"
#include "platform/msg/msg.h"

namespace {

struct Device {
  int64_t baseMs = 0;   // the media clock when it last stood still
  int64_t startNs = 0;  // the clock time play began at
  bool playing = false;
};

struct Media {
  std::unique_ptr<MediaBackend> backend;
  std::map<uint32_t, Device> devices;
  uint32_t nextId = 1;
};

Media& M() {
  static Media m;
  return m;
}

MediaBackend& Backend() {
  Media& m = M();
  // An unset variable or a value other than "null" gives the ffmpeg backend. The choice holds
  // until ShutdownMedia drops the backend.
  if (!m.backend) {
    const char* env = std::getenv("TESSAROVEN_MEDIA");
    const std::string name = env ? env : "";
    m.backend = name == "null" ? MakeNullMediaBackend() : MakeFfmpegMediaBackend();
  }
  return *m.backend;
}

// Nothing ticks: the time is computed on demand. With baseMs 2000 and play begun 1,500,000,000 ns
// ago it gives 2000 + 1500 = 3500.
int64_t ClockOf(const Device& d) {
  if (!d.playing) return d.baseMs;
  return d.baseMs + (MsgClockNowNs() - d.startNs) / 1000000;
}

}  // namespace

const char* MediaCommandName(MediaCommand command) {
  switch (command) {
    case MediaCommand::Open: return "MCI_OPEN";
    case MediaCommand::Window: return "MCI_WINDOW";
    case MediaCommand::Status: return "MCI_STATUS";
    case MediaCommand::SetAudioOff:
    case MediaCommand::SetTimeFormatMs: return "MCI_SET";
    case MediaCommand::Seek: return "MCI_SEEK";
    case MediaCommand::Cue: return "MCI_CUE";
    case MediaCommand::Play: return "MCI_PLAY";
    case MediaCommand::Stop: return "MCI_STOP";
    case MediaCommand::Close: return "MCI_CLOSE";
  }
  return "MCI";
}

uint32_t MediaOpen(const std::string& path, std::string* error) {
  Media& m = M();
  // The id is used up even when the open fails, and ShutdownMedia does not reset the count, so an
  // old id does not come to mean a newer device.
  const uint32_t id = m.nextId++;
  std::string why;
  if (!Backend().Open(id, path, &why)) {
    if (error) *error = why;
    return 0;
  }
  m.devices[id] = Device{};
  return id;
}

bool MediaSend(uint32_t device, MediaCommand command, int64_t arg, std::string* error) {
  Media& m = M();
  auto it = m.devices.find(device);
  if (it == m.devices.end() || command == MediaCommand::Open) {
    if (error) *error = "The specified device is not open or is not recognized.";
    return false;
  }
  Device& d = it->second;
  std::string why;
  // Play starts from the clock where it stands.
  if (command == MediaCommand::Play) arg = ClockOf(d);
  const bool ok = Backend().Command(device, command, arg, &why);
  // Done with a part failing (a video played without its sound): the clock
  // runs, and the failure is still told.
  const bool whole = ok && why.empty();
  // Erasing ends the life of d, so nothing after this branch may touch it.
  if (command == MediaCommand::Close) {
    m.devices.erase(it);
  } else if (ok) {
    switch (command) {
      case MediaCommand::Seek:
        d.baseMs = arg < 0 ? 0 : arg;
        d.playing = false;
        break;
      case MediaCommand::Play:
        // A Play while already playing must keep startNs; a new one would throw the clock back to
        // baseMs.
        if (!d.playing) {
          d.startNs = MsgClockNowNs();
          d.playing = true;
        }
        break;
      case MediaCommand::Stop:
        // The clock has to be read before playing is cleared, since ClockOf gives the old baseMs
        // for a device that stands still.
        d.baseMs = ClockOf(d);
        d.playing = false;
        break;
      default:
        break;
    }
  }
  if (!whole && error) *error = why;
  return whole;
}

int64_t MediaPosition(uint32_t device) {
  auto it = M().devices.find(device);
  return it == M().devices.end() ? -1 : ClockOf(it->second);
}

bool MediaIsPlaying(uint32_t device) {
  auto it = M().devices.find(device);
  return it != M().devices.end() && it->second.playing;
}

const uint32_t* MediaPicture(uint32_t device, int* width, int* height) {
  auto it = M().devices.find(device);
  if (it == M().devices.end()) return nullptr;
  return Backend().Picture(device, ClockOf(it->second), width, height);
}

void SetMediaMidiOutDevice(int device) { MediaMidiOutDevice() = device; }

int& MediaMidiOutDevice() {
  static int device = 0;
  return device;
}

namespace {
struct PlayOutput {
  int device = 0;
  int rate = 44100;
};
PlayOutput& Output() {
  static PlayOutput output;
  return output;
}
}  // namespace

void SetMediaPlayDevice(int device, int rate) {
  Output().device = device;
  Output().rate = rate > 0 ? rate : 44100;
}
int MediaPlayDevice() { return Output().device; }
int MediaPlayRate() { return Output().rate; }

void ShutdownMedia() {
  Media& m = M();
  // Without a backend there is nothing to close, and calling Backend() here would create one just
  // to destroy it. The devices stay in the map during the loop and are cleared afterwards.
  if (m.backend)
    for (auto& [id, d] : m.devices) m.backend->Command(id, MediaCommand::Close, 0, nullptr);
  m.devices.clear();
  m.backend.reset();
}
