// The null backend's inputs: each fills its queued buffers in order, at the
// rate asked, on the clock of platform/msg (simulated in tests), with a
// counter stamped with the clock's frame or with a WAV file's frames. A
// buffer is handed back when its last frame is due; frames that find no
// buffer queued are dropped and counted. ui thread.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/audio/null_internal.h"
#include "platform/audio/wavfile.h"

// Simulates a recording device: nothing is written until it is due, then the elapsed span of clock
// frames goes into the head buffer in one go. A scheduled event marks that buffer's end, completes
// it and schedules the next; a stop or reset fills just the part elapsed so far. nextFrame_ marks
// how far captured time is accounted for, and headFilled_ lets a part-filled buffer go on after a
// restart. The counter wraps at 65536 and is inverted beyond channel 0: frame 65537 reads 1 and
// -2.
int16_t NullInputCounterSample(uint64_t frame, int channel) {
  const uint16_t v = static_cast<uint16_t>(frame);
  return static_cast<int16_t>(channel == 0 ? v : static_cast<uint16_t>(~v));
}

namespace {

class NullInDevice : public WaveInDevice {
 public:
  NullInDevice(int32_t id, const WAVEFORMATEX& format, MsgWindow callback)
      : WaveInDevice(id, format, callback) {}
  // The scheduled lambdas capture this, so none may outlive the device.
  ~NullInDevice() override { CancelEvents(); }

  bool LoadSource(const std::string& path) {
    if (path.empty()) return true;
    WavContents wav;
    std::string error;
    if (!ReadWavFile(path, &wav, &error) || wav.format.wBitsPerSample != 16) return false;
    // A nonzero channel count selects the file in Sample(), so a file without samples records
    // silence, not the counter. Its rate is not converted: one file frame serves one device frame.
    fileChannels_ = wav.format.nChannels;
    file_ = WavSamples16(wav);
    return fileChannels_ > 0;
  }

  MMRESULT AddBuffer(WAVEHDR* h) override {
    // Read before the push, which makes the queue non-empty. If nextFrame_ is 800 and the buffer
    // arrives at frame 1000, 200 frames are dropped and it starts with frame 1000.
    const bool wasStarving = running_ && queue_.Empty();
    if (!queue_.Push(h)) return MMSYSERR_NOMEM;
    if (wasStarving) {
      const uint64_t now = ClockFrame();
      if (now > nextFrame_) Drop(now - nextFrame_);
      nextFrame_ = std::max(nextFrame_, now);
      ScheduleHead();
    }
    return MMSYSERR_NOERROR;
  }

  MMRESULT Start() override {
    if (MMRESULT r = NullGlobals().faults.refuseInputStart) return r;
    if (running_) return MMSYSERR_NOERROR;
    running_ = true;
    // Time spent stopped is skipped without counting as dropped. firstFrame_ keeps its first
    // value, so a WAV source is not rewound and moves on during a stop.
    nextFrame_ = ClockFrame();
    if (!started_) {
      started_ = true;
      firstFrame_ = nextFrame_;
    }
    if (!queue_.Empty()) ScheduleHead();
    return MMSYSERR_NOERROR;
  }

  MMRESULT Stop() override {
    if (!running_) return MMSYSERR_NOERROR;
    const uint64_t now = ClockFrame();
    if (WAVEHDR* head = queue_.Front()) {
      // The head stays queued with what it has; room caps the fill when the clock is already past
      // the buffer's end.
      const uint64_t room = FramesOf(head) - headFilled_;
      const uint64_t k = now > nextFrame_ ? std::min<uint64_t>(now - nextFrame_, room) : 0;
      Fill(head, headFilled_, nextFrame_, k);
      headFilled_ += k;
      nextFrame_ += k;
    } else if (now > nextFrame_) {
      Drop(now - nextFrame_);
      nextFrame_ = now;
    }
    if (event_) CancelScheduled(event_);
    event_ = 0;
    running_ = false;
    return MMSYSERR_NOERROR;
  }

  MMRESULT Reset() override {
    // Brings headFilled_ up to date and cancels the head's event, which must not find the queue
    // emptied. Held buffers finished before the queued ones, so they go back first.
    Stop();
    if (lateEvent_) CancelScheduled(lateEvent_);
    lateEvent_ = 0;
    ReleaseHeld();
    bool first = true;
    while (WAVEHDR* h = queue_.Pop()) {
      // Only the head can be part-filled: 100 frames of 4 bytes give 400, the buffers behind it 0.
      h->dwBytesRecorded = first ? static_cast<uint32_t>(headFilled_ * format().nBlockAlign) : 0;
      first = false;
      ++NullGlobals().stats.inputBuffers;
      HandBack(h);
    }
    headFilled_ = 0;
    return MMSYSERR_NOERROR;
  }

  bool HasQueued() override { return !queue_.Empty() || !held_.empty(); }

  MMRESULT Close() override {
    CancelEvents();
    return MMSYSERR_NOERROR;
  }

  uint64_t DroppedFrames() override { return dropped_; }

 private:
  uint64_t ClockFrame() const { return NullFramesIn(MsgClockNowNs(), format().nSamplesPerSec); }
  uint64_t FramesOf(const WAVEHDR* h) const { return h->dwBufferLength / format().nBlockAlign; }

  void Drop(uint64_t frames) {
    dropped_ += frames;
    NullGlobals().stats.droppedFrames += static_cast<int64_t>(frames);
  }

  void CancelEvents() {
    if (event_) CancelScheduled(event_);
    if (lateEvent_) CancelScheduled(lateEvent_);
    event_ = lateEvent_ = 0;
  }

  // count frames from the clock's frame first into the buffer at frame offset.
  void Fill(WAVEHDR* h, uint64_t offset, uint64_t first, uint64_t count) {
    const int channels = format().nChannels;
    auto* out = reinterpret_cast<int16_t*>(h->lpData) + offset * channels;
    for (uint64_t i = 0; i < count; ++i)
      for (int c = 0; c < channels; ++c) *out++ = Sample(first + i, c);
  }

  int16_t Sample(uint64_t frame, int channel) const {
    if (file_.empty() && fileChannels_ == 0) return NullInputCounterSample(frame, channel);
    const uint64_t f = frame - firstFrame_;
    const uint64_t frames = file_.size() / static_cast<size_t>(fileChannels_);
    if (f >= frames) return 0;
    // A channel the file lacks takes its last one, so a mono file fills both channels of a stereo
    // device.
    const int c = channel < fileChannels_ ? channel : fileChannels_ - 1;
    return file_[f * static_cast<size_t>(fileChannels_) + static_cast<size_t>(c)];
  }

  void ScheduleHead() {
    // A 1000-frame buffer with 300 filled and nextFrame_ at 5000 is due at frame 5700.
    const uint64_t due = nextFrame_ + FramesOf(queue_.Front()) - headFilled_;
    event_ = ScheduleAt(NullNsFor(due, format().nSamplesPerSec), [this] { Finish(); });
  }

  void Finish() {
    event_ = 0;
    WAVEHDR* h = queue_.Pop();
    // Filling goes on from nextFrame_, not from the clock, so an event that runs late leaves no
    // gap between buffers.
    const uint64_t rest = FramesOf(h) - headFilled_;
    Fill(h, headFilled_, nextFrame_, rest);
    nextFrame_ += rest;
    headFilled_ = 0;
    h->dwBytesRecorded = static_cast<uint32_t>(FramesOf(h) * format().nBlockAlign);
    auto& g = NullGlobals();
    ++g.stats.inputBuffers;
    // The chosen completion is held until the late event; those finishing meanwhile queue up
    // behind it, which keeps the order.
    if (g.faults.lateInputBuffer > 0 && ++g.inputsFilledSinceFaults == g.faults.lateInputBuffer) {
      held_.push_back(h);
      lateEvent_ = ScheduleAt(MsgClockNowNs() + g.faults.lateInputByMs * 1000000, [this] {
        lateEvent_ = 0;
        ReleaseHeld();
      });
    } else if (!held_.empty()) {
      held_.push_back(h);
    } else {
      HandBack(h);
    }
    if (!queue_.Empty()) ScheduleHead();
  }

  void ReleaseHeld() {
    for (WAVEHDR* h : held_) HandBack(h);
    held_.clear();
  }

  NullHeaderRing queue_;
  std::vector<WAVEHDR*> held_;  // a fault path only
  std::vector<int16_t> file_;
  int fileChannels_ = 0;
  bool running_ = false;
  bool started_ = false;
  uint64_t firstFrame_ = 0;   // the clock's frame at the first start
  uint64_t nextFrame_ = 0;    // the clock's frame the next captured frame has
  uint64_t headFilled_ = 0;   // frames of the head buffer filled before a stop
  uint64_t dropped_ = 0;
  uint64_t event_ = 0;        // the head buffer's end
  uint64_t lateEvent_ = 0;
};

}  // namespace

std::unique_ptr<WaveInDevice> MakeNullInput(int32_t id, const WAVEFORMATEX& format, MsgWindow callback,
                                            MMRESULT* error) {
  auto d = std::make_unique<NullInDevice>(id, format, callback);
  if (!d->LoadSource(NullGlobals().config.inputWavPath)) {
    *error = MMSYSERR_ERROR;
    return nullptr;
  }
  return d;
}
