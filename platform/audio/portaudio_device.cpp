// The PortAudio backend: one stream per open output or input device. An
// output stream's callback (device callback thread) only copies from the
// queued buffers in order and marks each finished one done; a posting thread
// per device hands the finished buffers to the ui thread's queue, so the
// callback takes no lock and allocates nothing. Everything else here is ui
// thread.
#include <portaudio.h>
#include <semaphore.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/audio/backend.h"
#include "platform/audio/sound_system_log.h"

namespace {

// Single producer, single consumer; lock-free.
class SpscRing {
 public:
  bool Push(WAVEHDR* h) {
    size_t w = write_.load(std::memory_order_relaxed);
    if (w - read_.load(std::memory_order_acquire) == items_.size()) return false;
    items_[w % items_.size()] = h;
    write_.store(w + 1, std::memory_order_release);
    return true;
  }
  WAVEHDR* Pop() {
    size_t r = read_.load(std::memory_order_relaxed);
    if (r == write_.load(std::memory_order_acquire)) return nullptr;
    WAVEHDR* h = items_[r % items_.size()];
    read_.store(r + 1, std::memory_order_release);
    return h;
  }

 private:
  std::array<WAVEHDR*, 64> items_{};
  std::atomic<size_t> write_{0};
  std::atomic<size_t> read_{0};
};

PaSampleFormat SampleFormatOf(uint16_t bits) {
  switch (bits) {
    case 8: return paUInt8;
    case 16: return paInt16;
    case 24: return paInt24;
    default: return paInt32;
  }
}

// A stream's parameters for a format on a device, one way.
PaStreamParameters StreamParameters(PaDeviceIndex pa, const WAVEFORMATEX& format, bool input) {
  PaStreamParameters params{};
  params.device = pa;
  params.channelCount = format.nChannels;
  params.sampleFormat = SampleFormatOf(format.wBitsPerSample);
  const PaDeviceInfo* info = Pa_GetDeviceInfo(pa);
  params.suggestedLatency = input ? info->defaultLowInputLatency : info->defaultLowOutputLatency;
  return params;
}

MMRESULT ErrorOf(PaError e) {
  switch (e) {
    case paDeviceUnavailable: return MMSYSERR_ALLOCATED;
    case paInvalidChannelCount:
    case paInvalidSampleRate:
    case paSampleFormatNotSupported:
    case paBadIODeviceCombination: return WAVERR_BADFORMAT;
    case paInsufficientMemory: return MMSYSERR_NOMEM;
    case paInvalidDevice: return MMSYSERR_BADDEVICEID;
    default: return MMSYSERR_ERROR;
  }
}

// What an output and an input stream share: the stream, the queue of
// buffers the ui thread hands the callback, the ring of those the callback
// is done with, and the posting thread that hands them back as doneMessage.
// Device is WaveOutDevice or WaveInDevice; the callback and the queue's
// bookkeeping that differ stay in the classes below.
template <class Device, uint32_t doneMessage>
class PaStreamDevice : public Device {
 public:
  PaStreamDevice(int32_t id, const WAVEFORMATEX& format, MsgWindow callback) : Device(id, format, callback) {
    sem_init(&wake_, 0, 0);
  }
  ~PaStreamDevice() override {
    Shut();
    sem_destroy(&wake_);
  }

  bool HasQueued() override { return queued_ != returned_.load(std::memory_order_acquire); }

  MMRESULT Close() override {
    PaError e = Pa_AbortStream(stream_);
    if (e != paNoError && e != paStreamIsStopped) return ErrorOf(e);
    Pa_CloseStream(stream_);
    stream_ = nullptr;
    StopPoster();
    return MMSYSERR_NOERROR;
  }

 protected:
  // Opens the stream one way (input or output) and starts the posting thread;
  // self is what the callback is given.
  PaError OpenStream(PaDeviceIndex pa, bool input, PaStreamCallback* callback, void* self) {
    const PaStreamParameters params = StreamParameters(pa, this->format(), input);
    PaError e = Pa_OpenStream(&stream_, input ? &params : nullptr, input ? nullptr : &params,
                              this->format().nSamplesPerSec, paFramesPerBufferUnspecified, paClipOff, callback, self);
    if (e != paNoError) {
      stream_ = nullptr;
      return e;
    }
    poster_ = std::thread([this] { PostDone(); });
    return paNoError;
  }

  // The stream stopped and closed, the posting thread ended. A device's own
  // destructor calls it first: the callback must not run into a device
  // that is half destroyed.
  void Shut() {
    if (stream_) {
      Pa_AbortStream(stream_);
      Pa_CloseStream(stream_);
      stream_ = nullptr;
    }
    StopPoster();
  }

  // ui thread: a buffer for the callback.
  MMRESULT Queue(WAVEHDR* h) {
    if (!pending_.Push(h)) return MMSYSERR_NOMEM;
    ++queued_;
    return MMSYSERR_NOERROR;
  }

  // device callback: the current buffer is done with.
  void Finish() {
    SetWaveHeaderFlags(current_, WHDR_DONE, WHDR_INQUEUE);
    done_.Push(current_);  // never full: it holds no more than were queued
    doneCount_.fetch_add(1, std::memory_order_release);
    sem_post(&wake_);
    current_ = nullptr;
  }

  void WaitPosted() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    uint64_t target = doneCount_.load(std::memory_order_acquire);
    while (returned_.load(std::memory_order_acquire) - returnedByUi_ < target &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }

  void HandBackFromUi(WAVEHDR* h) {
    this->HandBack(h);
    ++returnedByUi_;
    returned_.fetch_add(1, std::memory_order_release);
  }

  PaStream* stream_ = nullptr;
  SpscRing pending_;  // ui thread -> callback
  // Callback only (the ui thread touches them while the stream is stopped).
  WAVEHDR* current_ = nullptr;
  uint32_t offset_ = 0;

 private:
  // The posting thread.
  void PostDone() {
    for (;;) {
      while (sem_wait(&wake_) != 0) {
      }
      while (WAVEHDR* h = done_.Pop()) {
        PostMsg(this->callback(), doneMessage, reinterpret_cast<uintptr_t>(static_cast<Device*>(this)),
                static_cast<int64_t>(reinterpret_cast<intptr_t>(h)));
        returned_.fetch_add(1, std::memory_order_release);
      }
      if (quit_.load(std::memory_order_acquire)) return;
    }
  }

  void StopPoster() {
    if (!poster_.joinable()) return;
    quit_.store(true, std::memory_order_release);
    sem_post(&wake_);
    poster_.join();
  }

  SpscRing done_;  // callback -> posting thread
  sem_t wake_;
  std::thread poster_;
  std::atomic<bool> quit_{false};
  std::atomic<uint64_t> doneCount_{0};
  std::atomic<uint64_t> returned_{0};
  uint64_t queued_ = 0;        // ui thread
  uint64_t returnedByUi_ = 0;  // ui thread: handed back by Reset
};

class PaOutDevice : public PaStreamDevice<WaveOutDevice, MM_WOM_DONE> {
 public:
  PaOutDevice(int32_t id, const WAVEFORMATEX& format, MsgWindow callback) : PaStreamDevice(id, format, callback) {
    silence_ = format.wBitsPerSample == 8 ? 0x80 : 0;
  }
  ~PaOutDevice() override { Shut(); }

  PaError Open(PaDeviceIndex pa) {
    PaError e = OpenStream(pa, false, &PaOutDevice::Callback, this);
    return e != paNoError ? e : Pa_StartStream(stream_);
  }

  MMRESULT Write(WAVEHDR* h) override { return Queue(h); }
  MMRESULT Pause() override {
    paused_.store(true, std::memory_order_release);
    return MMSYSERR_NOERROR;
  }
  MMRESULT Restart() override {
    paused_.store(false, std::memory_order_release);
    return MMSYSERR_NOERROR;
  }

  MMRESULT Reset() override {
    // With the callback stopped the queue belongs to this thread; what the
    // callback finished is posted first, so buffers come back in order.
    Pa_AbortStream(stream_);
    WaitPosted();
    if (current_) HandBackFromUi(current_);
    current_ = nullptr;
    offset_ = 0;
    while (WAVEHDR* h = pending_.Pop()) HandBackFromUi(h);
    position_.store(0, std::memory_order_relaxed);
    starved_ = false;
    hasPlayed_ = false;
    PaError e = Pa_StartStream(stream_);
    return e == paNoError ? MMSYSERR_NOERROR : ErrorOf(e);
  }

  uint64_t PositionFrames() override { return position_.load(std::memory_order_acquire); }
  uint64_t Underruns() override { return underruns_.load(std::memory_order_relaxed); }

 private:
  static int Callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                      PaStreamCallbackFlags, void* self) {
    static_cast<PaOutDevice*>(self)->Render(static_cast<char*>(output), frames);
    return paContinue;
  }

  // device callback
  void Render(char* out, unsigned long frames) {
    const uint32_t align = format().nBlockAlign;
    size_t need = frames * align;
    if (paused_.load(std::memory_order_acquire)) {
      std::memset(out, silence_, need);
      return;
    }
    while (need > 0) {
      if (!current_) {
        current_ = pending_.Pop();
        if (!current_) {
          std::memset(out, silence_, need);
          if (hasPlayed_) starved_ = true;
          return;
        }
        offset_ = 0;
        if (starved_) {
          underruns_.fetch_add(1, std::memory_order_relaxed);
          starved_ = false;
        }
      }
      const uint32_t usable = current_->dwBufferLength - current_->dwBufferLength % align;
      size_t n = usable - offset_;
      if (n > need) n = need;
      std::memcpy(out, current_->lpData + offset_, n);
      out += n;
      need -= n;
      offset_ += static_cast<uint32_t>(n);
      position_.fetch_add(n / align, std::memory_order_release);
      if (offset_ >= usable) {
        Finish();
        hasPlayed_ = true;
      }
    }
  }

  std::atomic<bool> paused_{false};
  std::atomic<uint64_t> position_{0};
  std::atomic<uint64_t> underruns_{0};
  int silence_ = 0;
  // Callback only (the ui thread touches them while the stream is stopped).
  bool starved_ = false;
  bool hasPlayed_ = false;
};

// One input stream per open device. The callback (device callback thread)
// only copies into the queued buffers in order and marks each full one done;
// the posting thread hands them to the ui thread's queue. Frames that find no
// buffer queued are counted and dropped. Everything else here is ui thread.
class PaInDevice : public PaStreamDevice<WaveInDevice, MM_WIM_DATA> {
 public:
  PaInDevice(int32_t id, const WAVEFORMATEX& format, MsgWindow callback) : PaStreamDevice(id, format, callback) {}
  ~PaInDevice() override { Shut(); }

  PaError Open(PaDeviceIndex pa) { return OpenStream(pa, true, &PaInDevice::Callback, this); }

  MMRESULT AddBuffer(WAVEHDR* h) override { return Queue(h); }

  MMRESULT Start() override {
    if (Pa_IsStreamActive(stream_) == 1) return MMSYSERR_NOERROR;
    PaError e = Pa_StartStream(stream_);
    return e == paNoError ? MMSYSERR_NOERROR : ErrorOf(e);
  }

  MMRESULT Stop() override {
    // Waits for the callback to end: the buffer being filled stays queued.
    if (Pa_IsStreamStopped(stream_) == 0) Pa_StopStream(stream_);
    return MMSYSERR_NOERROR;
  }

  MMRESULT Reset() override {
    // With the callback stopped the queue belongs to this thread; what the
    // callback filled is posted first, so buffers come back in order.
    if (Pa_IsStreamStopped(stream_) == 0) Pa_AbortStream(stream_);
    WaitPosted();
    if (current_) {
      current_->dwBytesRecorded = offset_;
      HandBackFromUi(current_);
    }
    current_ = nullptr;
    offset_ = 0;
    while (WAVEHDR* h = pending_.Pop()) {
      h->dwBytesRecorded = 0;
      HandBackFromUi(h);
    }
    return MMSYSERR_NOERROR;
  }

  uint64_t DroppedFrames() override { return dropped_.load(std::memory_order_relaxed); }

 private:
  static int Callback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                      PaStreamCallbackFlags, void* self) {
    static_cast<PaInDevice*>(self)->Capture(static_cast<const char*>(input), frames);
    return paContinue;
  }

  // device callback
  void Capture(const char* in, unsigned long frames) {
    const uint32_t align = format().nBlockAlign;
    size_t left = frames * align;
    while (left > 0) {
      if (!current_) {
        current_ = pending_.Pop();
        if (!current_) {
          dropped_.fetch_add(left / align, std::memory_order_relaxed);
          return;
        }
        offset_ = 0;
      }
      const uint32_t usable = current_->dwBufferLength - current_->dwBufferLength % align;
      size_t n = usable - offset_;
      if (n > left) n = left;
      if (in) std::memcpy(current_->lpData + offset_, in, n);
      else std::memset(current_->lpData + offset_, 0, n);
      if (in) in += n;
      left -= n;
      offset_ += static_cast<uint32_t>(n);
      if (offset_ >= usable) {
        current_->dwBytesRecorded = offset_;
        Finish();
      }
    }
  }

  std::atomic<uint64_t> dropped_{0};
};

class PaBackend : public AudioBackend {
 public:
  PaBackend() {
    RouteSoundSystemDiagnostics();
    PaError e = Pa_Initialize();
    if (e != paNoError) {
      Remember(MMSYSERR_NODRIVER, e);
      return;
    }
    initialised_ = true;
    // The system's default output is device 0, so that the start value of
    // the play device setting plays where the desktop plays.
    const PaDeviceIndex preferred = Pa_GetDefaultOutputDevice();
    if (preferred != paNoDevice) outputs_.push_back(preferred);
    for (PaDeviceIndex i = 0, n = Pa_GetDeviceCount(); i < n && outputs_.size() < kMaxWaveOutDevices; ++i) {
      const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
      if (i != preferred && info && info->maxOutputChannels > 0) outputs_.push_back(i);
    }
    // The inputs likewise, the system's default first.
    const PaDeviceIndex input = Pa_GetDefaultInputDevice();
    if (input != paNoDevice) inputs_.push_back(input);
    for (PaDeviceIndex i = 0, n = Pa_GetDeviceCount(); i < n && inputs_.size() < kMaxWaveInDevices; ++i) {
      const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
      if (i != input && info && info->maxInputChannels > 0) inputs_.push_back(i);
    }
  }
  ~PaBackend() override {
    if (initialised_) Pa_Terminate();
  }

  int OutputCount() override { return static_cast<int>(outputs_.size()); }

  MMRESULT OutputCaps(int32_t device, WAVEOUTCAPS* caps) override {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(outputs_[device]);
    if (!info) return MMSYSERR_BADDEVICEID;
    caps->szPname = info->name ? info->name : "";
    caps->wChannels = static_cast<uint16_t>(info->maxOutputChannels > 0xFFFF ? 0xFFFF : info->maxOutputChannels);
    caps->dwSupport = WAVECAPS_POSITION_IS_SAMPLE;
    return MMSYSERR_NOERROR;
  }

  MMRESULT QueryFormat(int32_t device, const WAVEFORMATEX& format) override {
    return Query(outputs_[device], format, false);
  }

  MMRESULT Open(int32_t device, const WAVEFORMATEX& format, MsgWindow callback,
                std::unique_ptr<WaveOutDevice>* out) override {
    return OpenOn<PaOutDevice>(outputs_[device], device, format, callback, out);
  }

  int InputCount() override { return static_cast<int>(inputs_.size()); }

  MMRESULT InputCaps(int32_t device, WAVEINCAPS* caps) override {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(inputs_[device]);
    if (!info) return MMSYSERR_BADDEVICEID;
    caps->szPname = info->name ? info->name : "";
    caps->wChannels = static_cast<uint16_t>(info->maxInputChannels > 0xFFFF ? 0xFFFF : info->maxInputChannels);
    // The format bits: 11, 22 and 44.1 kHz, 8 and 16 bits, mono and stereo.
    uint32_t bit = 1;
    for (double rate : {11025.0, 22050.0, 44100.0})
      for (int bits : {8, 16})
        for (int channels : {1, 2}) {
          PaStreamParameters in{};
          in.device = inputs_[device];
          in.channelCount = channels;
          in.sampleFormat = SampleFormatOf(static_cast<uint16_t>(bits));
          in.suggestedLatency = info->defaultLowInputLatency;
          if (channels <= info->maxInputChannels && Pa_IsFormatSupported(&in, nullptr, rate) == paFormatIsSupported)
            caps->dwFormats |= bit;
          bit <<= 1;
        }
    return MMSYSERR_NOERROR;
  }

  MMRESULT QueryInputFormat(int32_t device, const WAVEFORMATEX& format) override {
    return Query(inputs_[device], format, true);
  }

  MMRESULT OpenInput(int32_t device, const WAVEFORMATEX& format, MsgWindow callback,
                     std::unique_ptr<WaveInDevice>* out) override {
    return OpenOn<PaInDevice>(inputs_[device], device, format, callback, out);
  }

  std::string ErrorDetail(MMRESULT error) override { return error == lastCode_ ? lastText_ : std::string(); }

 private:
  template <class Device, class Base>
  MMRESULT OpenOn(PaDeviceIndex pa, int32_t device, const WAVEFORMATEX& format, MsgWindow callback,
                  std::unique_ptr<Base>* out) {
    auto d = std::make_unique<Device>(device, format, callback);
    if (PaError e = d->Open(pa); e != paNoError) return Remember(ErrorOf(e), e);
    *out = std::move(d);
    return MMSYSERR_NOERROR;
  }

  MMRESULT Query(PaDeviceIndex pa, const WAVEFORMATEX& format, bool input) {
    const PaStreamParameters params = StreamParameters(pa, format, input);
    PaError e = Pa_IsFormatSupported(input ? &params : nullptr, input ? nullptr : &params, format.nSamplesPerSec);
    if (e == paFormatIsSupported) return MMSYSERR_NOERROR;
    return Remember(e == paDeviceUnavailable ? MMSYSERR_ALLOCATED : WAVERR_BADFORMAT, e);
  }

  MMRESULT Remember(MMRESULT code, PaError e) {
    lastCode_ = code;
    lastText_ = Pa_GetErrorText(e);
    if (e == paUnanticipatedHostError) {
      const PaHostErrorInfo* host = Pa_GetLastHostErrorInfo();
      if (host && host->errorText && *host->errorText) lastText_ += std::string(": ") + host->errorText;
    }
    return code;
  }

  bool initialised_ = false;
  std::vector<PaDeviceIndex> outputs_;
  std::vector<PaDeviceIndex> inputs_;
  MMRESULT lastCode_ = MMSYSERR_NOERROR;
  std::string lastText_;
};

}  // namespace

std::unique_ptr<AudioBackend> MakePortAudioBackend() { return std::make_unique<PaBackend>(); }
