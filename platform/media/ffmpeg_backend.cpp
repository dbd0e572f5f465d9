// The "ffmpeg" media backend: a file's pictures through the frame decoder of
// its first video stream; its first audio stream, resampled to the play
// device's rate, queued on the play device from where play begins (unless
// the sound is set off); a standard MIDI file's events sent to the MIDI
// output's "Media Out" port at their times, a little ahead at a time so that
// a stop leaves little queued; a file of sound only opens and keeps its
// clock.
#include <algorithm>
#include <map>
#include <memory>

#include "platform/audio/audio.h"
#include "platform/media/backend.h"
#include "platform/media/smf.h"
#include "platform/midi/midi.h"
#include "platform/msg/msg.h"
#include "platform/video/sound.h"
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

constexpr int kSoundBuffers = 4;
constexpr int kSoundChannels = 2;
constexpr int kSoundBuffersPerSecond = 20;  // 50 ms each

// The file's sound on the play device: a ring of buffers refilled as the
// device hands them back. The device is open only while the sound plays.
struct Sound {
  std::unique_ptr<VideoSoundDecoder> decoder;
  bool off = false;
  HWAVEOUT out = nullptr;
  MsgWindow window = 0;  // a fresh one per play: a stop's late returns find none
  int frames = 0;        // per buffer
  std::vector<int16_t> data;
  WAVEHDR headers[kSoundBuffers] = {};
  bool ended = false;
};

struct Media {
  std::unique_ptr<VideoFrameDecoder> decoder;
  std::unique_ptr<MidiPlay> midi;
  std::unique_ptr<Sound> sound;
};

class FfmpegMediaBackend final : public MediaBackend {
 public:
  ~FfmpegMediaBackend() override {
    for (auto& [id, m] : media_) {
      StopMidi(m);
      StopSound(m);
    }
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
    if (std::find(kinds.begin(), kinds.end(), VideoStreamKind::Audio) != kinds.end()) {
      auto sound = std::make_unique<Sound>();
      sound->decoder = VideoSoundDecoder::Open(path, MediaPlayRate(), kSoundChannels);
      if (sound->decoder) {
        sound->frames = std::max(1, MediaPlayRate() / kSoundBuffersPerSecond);
        sound->data.assign(static_cast<size_t>(sound->frames) * kSoundChannels * kSoundBuffers, 0);
        m.sound = std::move(sound);
      }
    }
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
        if (m.sound && !PlaySound(*m.sound, arg, error)) {
          // A play device another program holds (or the project's own,
          // where it takes one stream only) must not keep the pictures
          // from running: they play on, and the sound's failure is told.
          if (!m.decoder) return false;
          if (error) *error = "The video's sound cannot be played: " + *error;
        }
        break;
      case MediaCommand::Stop:
      case MediaCommand::Seek:
        StopMidi(m);
        StopSound(m);
        break;
      case MediaCommand::SetAudioOff:
        if (m.sound) m.sound->off = true;
        StopSound(m);
        break;
      case MediaCommand::Close:
        StopMidi(m);
        StopSound(m);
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

  // Opens the play device and queues the sound from ms on; an open the device
  // refuses fails the play with the device's reason.
  bool PlaySound(Sound& sound, int64_t ms, std::string* error) {
    if (sound.off || sound.out) return true;
    WAVEFORMATEX format;
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = kSoundChannels;
    format.nSamplesPerSec = static_cast<uint32_t>(sound.decoder->Rate());
    format.wBitsPerSample = 16;
    format.nBlockAlign = kSoundChannels * 2;
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    Sound* s = &sound;
    sound.window = RegisterMsgWindow([this, s](const Message& msg) {
      if (msg.msg == MM_WOM_DONE) Refill(*s, reinterpret_cast<WAVEHDR*>(msg.lParam));
    });
    const MMRESULT opened =
        DLLwaveOutOpen(nullptr, &sound.out, MediaPlayDevice(), &format, sound.window, 0, CALLBACK_WINDOW);
    if (opened != MMSYSERR_NOERROR) {
      sound.out = nullptr;
      UnregisterMsgWindow(sound.window);
      sound.window = 0;
      if (error) waveOutGetErrorTextA(opened, error);
      return false;
    }
    sound.decoder->Seek(ms);
    sound.ended = false;
    for (int i = 0; i < kSoundBuffers; ++i) {
      WAVEHDR& h = sound.headers[i];
      h = WAVEHDR{};
      h.lpData = reinterpret_cast<char*>(sound.data.data() + static_cast<size_t>(i) * sound.frames * kSoundChannels);
      h.dwBufferLength = static_cast<uint32_t>(sound.frames) * kSoundChannels * 2;
      DLLwaveOutPrepareHeader(nullptr, sound.out, &h, sizeof(WAVEHDR));
    }
    for (int i = 0; i < kSoundBuffers && !sound.ended; ++i) Queue(sound, sound.headers[i]);
    return true;
  }

  // The next piece of sound into a buffer handed back, and on to the device.
  void Queue(Sound& sound, WAVEHDR& h) {
    const int n = sound.decoder->Read(reinterpret_cast<int16_t*>(h.lpData), sound.frames);
    if (n < sound.frames) sound.ended = true;
    if (n == 0) return;
    h.dwBufferLength = static_cast<uint32_t>(n) * kSoundChannels * 2;
    DLLwaveOutWrite(nullptr, sound.out, &h, sizeof(WAVEHDR));
  }

  void Refill(Sound& sound, WAVEHDR* h) {
    if (!sound.out || sound.ended || h < sound.headers || h >= sound.headers + kSoundBuffers) return;
    Queue(sound, *h);
  }

  void StopSound(Media& m) {
    if (!m.sound || !m.sound->out) return;
    Sound& sound = *m.sound;
    UnregisterMsgWindow(sound.window);
    sound.window = 0;
    DLLwaveOutReset(nullptr, sound.out);
    for (WAVEHDR& h : sound.headers) DLLwaveOutUnprepareHeader(nullptr, sound.out, &h, sizeof(WAVEHDR));
    DLLwaveOutClose(nullptr, sound.out);
    sound.out = nullptr;
  }

  std::map<uint32_t, Media> media_;
  int midiOpen_ = 0;
  int midiDevice_ = 0;
};

}  // namespace

std::unique_ptr<MediaBackend> MakeFfmpegMediaBackend() { return std::make_unique<FfmpegMediaBackend>(); }
