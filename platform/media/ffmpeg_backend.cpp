// The "ffmpeg" media backend: a file's pictures through the frame decoder of
// its first video stream; a standard MIDI file's events sent to the MIDI
// output's "Media Out" port at their times, a little ahead at a time so that
// a stop leaves little queued; a file of sound only opens and keeps its
// clock.
#include <algorithm>
#include <map>
#include <memory>

#include "platform/media/backend.h"
#include "platform/media/smf.h"
#include "platform/midi/midi.h"
#include "platform/msg/msg.h"
#include "platform/video/video.h"

namespace {

constexpr int64_t kMidiPeriodNs = 100'000'000;  // how often events are handed on
constexpr int64_t kMidiAheadUs = 200'000;       // how far ahead they are

struct MidiPlay {
  std::vector<SmfEvent> events;
  size_t next = 0;
  int64_t baseUs = 0;   // the media time play began at
  int64_t startNs = 0;  // the clock time it began
  uint64_t timer = 0;
  bool playing = false;
};

struct Media {
  std::unique_ptr<VideoFrameDecoder> decoder;
  std::unique_ptr<MidiPlay> midi;
};

class FfmpegMediaBackend final : public MediaBackend {
 public:
  ~FfmpegMediaBackend() override {
    for (auto& [id, m] : media_) StopMidi(m);
    if (midiOpen_ > 0) DLLMidiOutClose(midiDevice_, MIDI_PORT_MEDIA);
  }

  bool Open(uint32_t device, const std::string& path, std::string* error) override {
    if (IsStandardMidiFile(path)) return OpenMidi(device, path, error);
    std::string why;
    const std::vector<VideoStreamKind> kinds = ListVideoFileStreams(path, &why);
    if (kinds.empty()) {
      if (error) *error = why.empty() ? "The file cannot be played: " + path : why;
      return false;
    }
    Media& m = media_[device];
    for (size_t i = 0; i < kinds.size() && !m.decoder; ++i)
      if (kinds[i] == VideoStreamKind::Video) m.decoder = VideoFrameDecoder::Open(path, static_cast<int>(i));
    return true;
  }

  bool Command(uint32_t device, MediaCommand command, int64_t arg, std::string* error) override {
    auto it = media_.find(device);
    if (it == media_.end()) {
      if (error) *error = "The specified device is not open or is not recognized.";
      return false;
    }
    Media& m = it->second;
    switch (command) {
      case MediaCommand::Play:
        if (m.midi) PlayMidi(device, *m.midi, arg);
        break;
      case MediaCommand::Stop:
      case MediaCommand::Seek:
        StopMidi(m);
        break;
      case MediaCommand::Close:
        StopMidi(m);
        if (m.midi && --midiOpen_ == 0) DLLMidiOutClose(midiDevice_, MIDI_PORT_MEDIA);
        media_.erase(it);
        break;
      default:
        break;
    }
    return true;
  }

  const uint32_t* Picture(uint32_t device, int64_t ms, int* width, int* height) override {
    auto it = media_.find(device);
    if (it == media_.end() || !it->second.decoder) return nullptr;
    VideoFrameDecoder& d = *it->second.decoder;
    const int64_t frame = std::max(d.TimeToFrame(ms < 0 ? 0 : ms), d.StartFrame());
    const uint32_t* pixels = d.Frame(frame);
    if (!pixels) return nullptr;
    if (width) *width = d.Width();
    if (height) *height = d.Height();
    return pixels;
  }

 private:
  bool OpenMidi(uint32_t device, const std::string& path, std::string* error) {
    auto play = std::make_unique<MidiPlay>();
    if (!ReadStandardMidiFile(path, &play->events, error)) return false;
    if (midiOpen_ == 0) {
      midiDevice_ = MediaMidiOutDevice();
      if (DLLMidiOutOpen(midiDevice_, MIDI_PORT_MEDIA) != 0) {
        if (error) *error = MidiLastError();
        return false;
      }
    }
    ++midiOpen_;
    media_[device].midi = std::move(play);
    return true;
  }

  void PlayMidi(uint32_t device, MidiPlay& play, int64_t ms) {
    if (play.playing) return;
    play.playing = true;
    play.baseUs = ms * 1000;
    play.startNs = MsgClockNowNs();
    play.next = static_cast<size_t>(
        std::lower_bound(play.events.begin(), play.events.end(), play.baseUs,
                         [](const SmfEvent& e, int64_t us) { return e.us < us; }) -
        play.events.begin());
    HandOn(device);
  }

  // The events due before a little ahead of now go to the port, each with
  // its time; then again a period later while any are left.
  void HandOn(uint32_t device) {
    auto it = media_.find(device);
    if (it == media_.end() || !it->second.midi) return;
    MidiPlay& play = *it->second.midi;
    play.timer = 0;
    const int64_t now = MsgClockNowNs();
    const int64_t until = play.baseUs + (now - play.startNs) / 1000 + kMidiAheadUs;
    for (; play.next < play.events.size() && play.events[play.next].us < until; ++play.next) {
      const SmfEvent& e = play.events[play.next];
      MidiOutSendBytes(MIDI_PORT_MEDIA, e.bytes, play.startNs + (e.us - play.baseUs) * 1000);
    }
    if (play.next < play.events.size())
      play.timer = ScheduleAt(now + kMidiPeriodNs, [this, device] { HandOn(device); });
  }

  // What still sounds is silenced: All Notes Off on every channel.
  void StopMidi(Media& m) {
    if (!m.midi || !m.midi->playing) return;
    m.midi->playing = false;
    if (m.midi->timer) CancelScheduled(m.midi->timer);
    m.midi->timer = 0;
    for (uint8_t channel = 0; channel < 16; ++channel)
      MidiOutSendBytes(MIDI_PORT_MEDIA, {static_cast<uint8_t>(0xB0 | channel), 123, 0}, MsgClockNowNs());
  }

  std::map<uint32_t, Media> media_;
  int midiOpen_ = 0;
  int midiDevice_ = 0;
};

}  // namespace

std::unique_ptr<MediaBackend> MakeFfmpegMediaBackend() { return std::make_unique<FfmpegMediaBackend>(); }
