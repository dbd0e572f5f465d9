// The null backend. Everything here runs on the ui thread: writes come from
// the engine, completions are events scheduled on the platform/msg clock.
#include "platform/audio/null_device.h"

#include <array>
#include <cstdlib>

#include "platform/audio/backend.h"
#include "platform/audio/null_internal.h"
#include "platform/audio/wavfile.h"

namespace {

using Globals = NullShared;

Globals& G() { return NullGlobals(); }

// Plays by arithmetic on the clock: Write queues a buffer, ScheduleHead sets an event for the
// moment the head buffer ends, and Finish captures it, hands it back and schedules the next.
// event_ is nonzero just while the head plays; otherwise the position is played_ + headDone_.
class NullOutDevice : public WaveOutDevice {
 public:
  NullOutDevice(int32_t id, const WAVEFORMATEX& format, MsgWindow callback, bool bytes)
      : WaveOutDevice(id, format, callback), positionInBytes_(bytes) {}
  // The scheduled callbacks hold this, so events still pending must be cancelled before the object
  // goes.
  ~NullOutDevice() override {
    Release();
    CancelEvent();
    for (auto& l : late_)
      if (l.event) CancelScheduled(l.event);
  }

  // An empty path means no capture and counts as success.
  bool OpenCapture(const std::string& path) { return path.empty() || capture_.Open(path, format()); }

  // The lowest instance number not held by another open output of the
  // device, held until closed: it names the capture.
  int HoldInstance() {
    std::set<int>& held = G().openOutputs[deviceId()];
    // With 1 and 3 held, the new output gets 2.
    instance_ = 1;
    while (held.count(instance_)) ++instance_;
    held.insert(instance_);
    return instance_;
  }
  void Release() {
    // Close and the destructor both come here; the second call finds 0 and does nothing.
    if (instance_ == 0) return;
    G().openOutputs[deviceId()].erase(instance_);
    instance_ = 0;
  }

  MMRESULT Write(WAVEHDR* h) override {
    auto& g = G();
    const auto& f = g.faults;
    // The counters are shared by all null outputs. With writesBeforeRefusal 2 and refusedWrites 1,
    // two writes pass, the third is refused, and the fourth passes because refusalsDone has
    // reached 1.
    if (f.writesBeforeRefusal >= 0 && g.acceptedSinceFaults >= f.writesBeforeRefusal &&
        (f.refusedWrites < 0 || g.refusalsDone < f.refusedWrites)) {
      ++g.refusalsDone;
      ++g.stats.refusedWrites;
      return f.writeError;
    }
    // Must be read before the push: a buffer queued behind another is scheduled by Finish, and
    // scheduling it here would replace the head's running event.
    bool wasIdle = queue_.Empty();
    if (!queue_.Push(h)) return MMSYSERR_NOMEM;
    ++g.acceptedSinceFaults;
    ++g.stats.writes;
    if (wasIdle && !paused_) {
      int64_t now = MsgClockNowNs();
      EndStarving(now);
      anchorNs_ = now;
      anchorFrames_ = played_ + headDone_;
      ScheduleHead();
    }
    return MMSYSERR_NOERROR;
  }

  MMRESULT Pause() override {
    if (paused_) return MMSYSERR_NOERROR;
    int64_t now = MsgClockNowNs();
    if (event_) {
      // Keeps how far the head had played, so that Restart goes on from there. It must be worked
      // out before the event is cancelled and while the old anchor still holds.
      headDone_ = PositionAt(now) - played_;
      CancelEvent();
    }
    // Silence up to the pause is captured and counted; the paused time itself is not.
    EndStarving(now);
    paused_ = true;
    return MMSYSERR_NOERROR;
  }

  MMRESULT Restart() override {
    if (!paused_) return MMSYSERR_NOERROR;
    paused_ = false;
    int64_t now = MsgClockNowNs();
    if (!queue_.Empty()) {
      anchorNs_ = now;
      anchorFrames_ = played_ + headDone_;
      ScheduleHead();
    } else if (hasPlayed_) {
      starving_ = true;
      starvedSinceNs_ = now;
    }
    return MMSYSERR_NOERROR;
  }

  MMRESULT Reset() override {
    int64_t now = MsgClockNowNs();
    if (WAVEHDR* head = queue_.Front()) {
      // Only the part of the head already played reaches the capture. This comes before
      // CancelEvent, which zeroes event_ and with it the sign that the head was playing.
      uint64_t part = event_ ? PositionAt(now) - played_ : headDone_;
      capture_.Append(head->lpData, part * format().nBlockAlign);
    }
    CancelEvent();
    // Late buffers finished before those still queued, so they go back first to keep the queue
    // order.
    for (auto& l : late_) {
      CancelScheduled(l.event);
      HandBack(l.header);
    }
    late_.clear();
    while (WAVEHDR* h = queue_.Pop()) HandBack(h);
    // paused_ is left as it was: a device reset while paused holds new writes until Restart. A dry
    // stretch still open is dropped, neither captured nor counted.
    played_ = 0;
    headDone_ = 0;
    starving_ = false;
    hasPlayed_ = false;
    return MMSYSERR_NOERROR;
  }

  // A late buffer has left queue_ but is not yet back with its caller, so it still counts.
  bool HasQueued() override { return !queue_.Empty() || !late_.empty(); }

  MMRESULT Close() override {
    // A refused close returns before anything is released, so the device stays usable.
    if (G().faults.refuseClose) return G().faults.refuseClose;
    CancelEvent();
    capture_.Close();
    Release();
    return MMSYSERR_NOERROR;
  }

  uint64_t PositionFrames() override {
    return event_ ? PositionAt(MsgClockNowNs()) : played_ + headDone_;
  }
  bool AnswersPositionInBytes() const override { return positionInBytes_; }
  uint64_t Underruns() override { return underruns_; }

 private:
  struct Late {
    WAVEHDR* header;
    uint64_t event;
  };

  // Position while the head buffer plays (an event is scheduled).
  uint64_t PositionAt(int64_t now) const {
    uint64_t pos = anchorFrames_ + NullFramesIn(now - anchorNs_, format().nSamplesPerSec);
    // The cap keeps the position inside the head buffer when the clock has passed its end but
    // Finish has not run yet.
    uint64_t end = played_ + FramesOf(queue_.Front());
    return pos < end ? pos : end;
  }

  void ScheduleHead() {
    uint64_t endFrames = played_ + FramesOf(queue_.Front());
    // Measured from the anchor, not from now, so rounding does not add up over a run of buffers.
    // At 48000 Hz, two buffers of 4800 frames from anchor frame 0 end 100 ms and 200 ms after the
    // anchor. After a pause 1200 frames into the first, the new anchor leaves 3600 frames, or 75
    // ms.
    int64_t due = anchorNs_ + NullNsFor(endFrames - anchorFrames_, format().nSamplesPerSec);
    event_ = ScheduleAt(due, [this] { Finish(); });
  }

  void CancelEvent() {
    if (event_) CancelScheduled(event_);
    event_ = 0;
  }

  // The device ran dry at starvedSinceNs_ and played silence until now.
  void EndStarving(int64_t now) {
    if (!starving_) return;
    starving_ = false;
    uint64_t gap = NullFramesIn(now - starvedSinceNs_, format().nSamplesPerSec);
    // A gap shorter than one frame is no underrun: the next buffer came in time.
    if (gap == 0) return;
    capture_.AppendSilence(gap);
    ++underruns_;
    G().stats.underruns++;
    G().stats.silenceFrames += static_cast<int64_t>(gap);
  }

  void Finish() {
    // The event has fired, so its id is dropped first; ScheduleHead sets a new one if another
    // buffer waits.
    event_ = 0;
    auto& g = G();
    WAVEHDR* h = queue_.Pop();
    uint64_t frames = FramesOf(h);
    capture_.Append(h->lpData, frames * format().nBlockAlign);
    played_ += frames;
    headDone_ = 0;
    hasPlayed_ = true;
    g.stats.buffersPlayed++;
    g.stats.framesPlayed += static_cast<int64_t>(frames);
    int64_t now = MsgClockNowNs();
    const bool counted = g.faults.lateDevice < 0 || g.faults.lateDevice == deviceId();
    // The count moves only while a late fault is set and the device matches. Equality picks a
    // single buffer: with lateBuffer 3, the third is held and the fourth goes back at once.
    // lateByMs becomes nanoseconds, so 5 gives 5000000.
    if (g.faults.lateBuffer > 0 && counted && ++g.finishedSinceFaults == g.faults.lateBuffer) {
      uint64_t id = ScheduleAt(now + g.faults.lateByMs * 1000000, [this, h] { HandBackLate(h); });
      late_.push_back({h, id});
    } else {
      HandBack(h);
    }
    if (!queue_.Empty()) {
      ScheduleHead();
    } else {
      // The dry stretch begins here and is settled by the next Write or Pause, once its length is
      // known.
      starving_ = true;
      starvedSinceNs_ = now;
    }
  }

  void HandBackLate(WAVEHDR* h) {
    for (size_t i = 0; i < late_.size(); ++i)
      if (late_[i].header == h) {
        // Removed before it is handed back, so a later Reset cannot return the same buffer twice.
        late_.erase(late_.begin() + static_cast<long>(i));
        break;
      }
    HandBack(h);
  }

  bool positionInBytes_;
  int instance_ = 0;  // among the open outputs of its device (0: none held)
  NullHeaderRing queue_;
  std::vector<Late> late_;  // a fault path only
  WavCaptureWriter capture_;
  bool paused_ = false;
  bool hasPlayed_ = false;
  bool starving_ = false;
  int64_t starvedSinceNs_ = 0;
  uint64_t played_ = 0;    // frames of the buffers finished since open or reset
  uint64_t headDone_ = 0;  // frames of the head buffer played before a pause
  int64_t anchorNs_ = 0;   // while playing: at anchorNs_ the position was anchorFrames_
  uint64_t anchorFrames_ = 0;
  uint64_t event_ = 0;     // the scheduled end of the head buffer
  uint64_t underruns_ = 0;
};

// Reads the shared configuration and faults at each call, so a change shows at once in the device
// lists and refusals. positionInBytes is copied into a device at open and stays fixed for it.
class NullBackend : public AudioBackend {
 public:
  int OutputCount() override {
    int n = G().config.outputDevices;
    // Clamped to the range 0 to kMaxWaveOutDevices: -1 lists none, 40 lists 32.
    return n < 0 ? 0 : n > kMaxWaveOutDevices ? kMaxWaveOutDevices : n;
  }
  MMRESULT OutputCaps(int32_t device, WAVEOUTCAPS* caps) override {
    caps->szPname = "Null Output " + std::to_string(device + 1);
    caps->wChannels = 2;
    caps->dwSupport = WAVECAPS_POSITION_IS_SAMPLE;
    caps->dwFormats = 0;
    return MMSYSERR_NOERROR;
  }
  MMRESULT QueryFormat(int32_t, const WAVEFORMATEX& format) override {
    if (G().faults.refuseQuery) return G().faults.refuseQuery;
    return format.nChannels <= 2 ? MMSYSERR_NOERROR : WAVERR_BADFORMAT;
  }
  MMRESULT Open(int32_t device, const WAVEFORMATEX& format, MsgWindow callback,
                std::unique_ptr<WaveOutDevice>* out) override {
    if (G().faults.refuseOpen) return G().faults.refuseOpen;
    auto d = std::make_unique<NullOutDevice>(device, format, callback, G().config.positionInBytes);
    // The instance is held first because it names the file. If the capture cannot be opened, d is
    // destroyed on return and its destructor frees the number.
    if (!d->OpenCapture(NullAudioCapturePath(device, d->HoldInstance()))) return MMSYSERR_ERROR;
    *out = std::move(d);
    return MMSYSERR_NOERROR;
  }

  int InputCount() override {
    int n = G().config.inputDevices;
    return n < 0 ? 0 : n > kMaxWaveInDevices ? kMaxWaveInDevices : n;
  }
  MMRESULT InputCaps(int32_t device, WAVEINCAPS* caps) override {
    caps->szPname = "Null Input " + std::to_string(device + 1);
    caps->wChannels = 2;
    caps->vDriverVersion = 0x0100;
    caps->dwFormats = 0xFFF;
    return MMSYSERR_NOERROR;
  }
  MMRESULT QueryInputFormat(int32_t, const WAVEFORMATEX& format) override {
    if (G().faults.refuseInputQuery) return G().faults.refuseInputQuery;
    return format.nChannels <= 2 ? MMSYSERR_NOERROR : WAVERR_BADFORMAT;
  }
  MMRESULT OpenInput(int32_t device, const WAVEFORMATEX& format, MsgWindow callback,
                     std::unique_ptr<WaveInDevice>* out) override {
    if (G().faults.refuseInputOpen) return G().faults.refuseInputOpen;
    MMRESULT error = MMSYSERR_NOERROR;
    *out = MakeNullInput(device, format, callback, &error);
    return *out ? MMSYSERR_NOERROR : error;
  }
};

}  // namespace

std::unique_ptr<AudioBackend> MakeNullAudioBackend() { return std::make_unique<NullBackend>(); }

void SetNullAudioConfig(const NullAudioConfig& config) { G().config = config; }
const NullAudioConfig& GetNullAudioConfig() { return G().config; }

void SetNullAudioFaults(const NullAudioFaults& faults) {
  auto& g = G();
  // The counters restart with the new faults, while the statistics run on.
  g.faults = faults;
  g.acceptedSinceFaults = 0;
  g.refusalsDone = 0;
  g.finishedSinceFaults = 0;
  g.inputsFilledSinceFaults = 0;
}

NullAudioStats GetNullAudioStats() { return G().stats; }

void ResetNullAudio() { G() = Globals{}; }

NullShared& NullGlobals() {
  // Never destroyed: a device still open at exit (held by the device layer's
  // own static front, made before this) releases its instance into it while
  // the process's statics are destroyed.
  static NullShared* const g = new NullShared;
  return *g;
}

std::string NullAudioCapturePath(int32_t device, int instance) {
  std::string dir = G().config.captureDirectory;
  // The configured folder wins over the environment variable. For device 0 in "/tmp/cap", instance
  // 1 gives "/tmp/cap/nullout0.wav" and instance 2 "/tmp/cap/nullout0-2.wav".
  if (dir.empty())
    if (const char* env = std::getenv("TESSAROVEN_AUDIO_CAPTURE")) dir = env;
  if (dir.empty()) return {};
  if (dir.back() != '/') dir += '/';
  return dir + "nullout" + std::to_string(device) + (instance > 1 ? "-" + std::to_string(instance) : "") + ".wav";
}
