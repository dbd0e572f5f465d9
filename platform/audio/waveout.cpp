// The front of the device layer: handle and header bookkeeping shared by the
// backends, the backend choice, the error texts. ui thread unless marked.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/backend.h"

namespace {

// The state the output calls share: the backend, made when first needed, and the list that owns
// the open output devices. An HWAVEOUT is a bare pointer to an object in that list, so removing
// the entry kills the handle. Members are destroyed in reverse order, so devices go before the
// backend that opened them.
struct Front {
  std::unique_ptr<AudioBackend> backend;
  AudioBackendKind kind = AudioBackendKind::PortAudio;
  std::string setting;
  std::vector<std::unique_ptr<WaveOutDevice>> open;
};

Front& F() {
  static Front f;
  return f;
}

}  // namespace

// The choice is made once and kept: a changed setting or environment takes effect only after
// backend has been reset, by SetAudioBackendSetting or ShutdownAudio.
AudioBackend& CurrentAudioBackend() {
  auto& f = F();
  if (!f.backend) {
    f.kind = SelectedAudioBackend();
    f.backend = f.kind == AudioBackendKind::Null ? MakeNullAudioBackend() : MakePortAudioBackend();
  }
  return *f.backend;
}

namespace {

AudioBackend& Backend() { return CurrentAudioBackend(); }

// Compares addresses without following h, so a null or closed handle gives null rather than a read
// through a dead pointer.
WaveOutDevice* Live(HWAVEOUT h) {
  for (auto& d : F().open)
    if (d.get() == h) return h;
  return nullptr;
}

}  // namespace

// The derived fields have to agree with the basic ones. For 16-bit stereo at 44100 Hz nBlockAlign
// must be 2 * 16 / 8 = 4 and nAvgBytesPerSec 44100 * 4 = 176400. The range checks come first, so
// the largest product, 384000 * 32, stays well inside 32 bits.
MMRESULT CheckWaveFormat(const WAVEFORMATEX* f) {
  if (!f) return MMSYSERR_INVALPARAM;
  if (f->wFormatTag != WAVE_FORMAT_PCM) return WAVERR_BADFORMAT;
  if (f->nChannels < 1 || f->nChannels > 8) return WAVERR_BADFORMAT;
  uint16_t bits = f->wBitsPerSample;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return WAVERR_BADFORMAT;
  if (f->nBlockAlign != f->nChannels * bits / 8) return WAVERR_BADFORMAT;
  if (f->nSamplesPerSec < 1000 || f->nSamplesPerSec > 384000) return WAVERR_BADFORMAT;
  if (f->nAvgBytesPerSec != f->nSamplesPerSec * f->nBlockAlign) return WAVERR_BADFORMAT;
  return MMSYSERR_NOERROR;
}

namespace {

MMRESULT CheckFormat(const WAVEFORMATEX* f) { return CheckWaveFormat(f); }

struct ErrorText {
  MMRESULT code;
  const char* text;
};
constexpr ErrorText kErrorTexts[] = {
    {MMSYSERR_NOERROR, "No error."},
    {MMSYSERR_ERROR, "Unspecified error."},
    {MMSYSERR_BADDEVICEID, "The device number is out of range."},
    {MMSYSERR_NOTENABLED, "The driver failed to enable."},
    {MMSYSERR_ALLOCATED, "The device is already in use by another program."},
    {MMSYSERR_INVALHANDLE, "The device handle is not valid."},
    {MMSYSERR_NODRIVER, "No audio driver is available."},
    {MMSYSERR_NOMEM, "Not enough memory for the request."},
    {MMSYSERR_NOTSUPPORTED, "The device does not support this function."},
    {MMSYSERR_BADERRNUM, "The error number is out of range."},
    {MMSYSERR_INVALFLAG, "A flag is not valid."},
    {MMSYSERR_INVALPARAM, "A parameter is not valid."},
    {WAVERR_BADFORMAT, "The device cannot play this sample format."},
    {WAVERR_STILLPLAYING, "Buffers are still queued on the device."},
    {WAVERR_UNPREPARED, "The buffer header was not prepared."},
};

}  // namespace

// any thread
uint32_t WaveHeaderFlags(const WAVEHDR* header) {
  // atomic_ref needs a non-const object, hence the cast. Acquire pairs with the release half of
  // the exchange in SetWaveHeaderFlags: who sees the done bit also sees what was written before it
  // was set.
  return std::atomic_ref<uint32_t>(const_cast<WAVEHDR*>(header)->dwFlags).load(std::memory_order_acquire);
}

// ui thread or the backend's posting thread
void SetWaveHeaderFlags(WAVEHDR* header, uint32_t set, uint32_t clear) {
  std::atomic_ref<uint32_t> flags(header->dwFlags);
  uint32_t old = flags.load(std::memory_order_relaxed);
  // Both changes land in one exchange, so no reader sees a buffer that is neither queued nor done
  // in between. A failed exchange reloads old, and the new value is worked out again from it.
  while (!flags.compare_exchange_weak(old, (old & ~clear) | set, std::memory_order_acq_rel)) {
  }
}

// ui thread or the backend's posting thread
void WaveOutDevice::HandBack(WAVEHDR* header) {
  // Flags before the message: the window may handle MM_WOM_DONE at once and must find the buffer
  // done and out of the queue.
  SetWaveHeaderFlags(header, WHDR_DONE, WHDR_INQUEUE);
  PostMsg(callback(), MM_WOM_DONE, reinterpret_cast<uintptr_t>(this),
          static_cast<int64_t>(reinterpret_cast<intptr_t>(header)));
}

uint32_t waveOutGetNumDevs() { return static_cast<uint32_t>(std::clamp(Backend().OutputCount(), 0, kMaxWaveOutDevices)); }

MMRESULT waveOutGetDevCapsA(int32_t device, WAVEOUTCAPS* caps) {
  if (!caps) return MMSYSERR_INVALPARAM;
  if (device < 0 || device >= static_cast<int32_t>(waveOutGetNumDevs())) return MMSYSERR_BADDEVICEID;
  *caps = WAVEOUTCAPS{};
  return Backend().OutputCaps(device, caps);
}

MMRESULT waveOutGetErrorTextA(MMRESULT error, std::string* text) {
  if (!text) return MMSYSERR_INVALPARAM;
  for (const auto& e : kErrorTexts)
    if (e.code == error) {
      *text = e.text;
      // Looks at the backend directly instead of through Backend(), so asking for a text does not
      // create one.
      if (F().backend) {
        std::string detail = F().backend->ErrorDetail(error);
        if (!detail.empty()) *text += " (" + detail + ")";
      }
      return MMSYSERR_NOERROR;
    }
  *text = "Unknown error " + std::to_string(error) + ".";
  return MMSYSERR_BADERRNUM;
}

MMRESULT waveOutOpen(HWAVEOUT* device, int32_t deviceId, const WAVEFORMATEX* format, MsgWindow callback,
                     uintptr_t instance, uint32_t flags) {
  (void)instance;
  // Cleared before the first check, so a failure leaves the caller a null handle.
  if (device) *device = nullptr;
  if (flags & ~(WAVE_FORMAT_QUERY | CALLBACK_WINDOW)) return MMSYSERR_INVALFLAG;
  if (deviceId < 0 || deviceId >= static_cast<int32_t>(waveOutGetNumDevs())) return MMSYSERR_BADDEVICEID;
  if (MMRESULT r = CheckFormat(format)) return r;
  auto& b = Backend();
  if (MMRESULT r = b.QueryFormat(deviceId, *format)) return r;
  // A query ends here, after the same checks a real open passes; that is why a null device is
  // refused only below.
  if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
  if (!device) return MMSYSERR_INVALPARAM;
  std::unique_ptr<WaveOutDevice> d;
  // Without CALLBACK_WINDOW the device gets 0 as its window, whatever callback holds. The list
  // then takes ownership and the caller gets the bare pointer.
  if (MMRESULT r = b.Open(deviceId, *format, (flags & CALLBACK_WINDOW) ? callback : 0, &d)) return r;
  *device = d.get();
  F().open.push_back(std::move(d));
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, uint32_t) {
  if (!Live(device)) return MMSYSERR_INVALHANDLE;
  if (!header || (header->dwBufferLength && !header->lpData)) return MMSYSERR_INVALPARAM;
  SetWaveHeaderFlags(header, WHDR_PREPARED, 0);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, uint32_t) {
  if (!Live(device)) return MMSYSERR_INVALHANDLE;
  if (!header) return MMSYSERR_INVALPARAM;
  if (WaveHeaderFlags(header) & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  SetWaveHeaderFlags(header, 0, WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT device, MMTIME* time, uint32_t) {
  WaveOutDevice* d = Live(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!time) return MMSYSERR_INVALPARAM;
  uint64_t frames = d->PositionFrames();
  const WAVEFORMATEX& f = d->format();
  // The answer may come in another unit than asked, so the caller has to read wType back. For
  // 44100 frames of 16-bit stereo at 44100 Hz cb is 176400, ms 1000 and sample 44100.
  if (d->AnswersPositionInBytes() || time->wType == TIME_BYTES) {
    time->wType = TIME_BYTES;
    time->cb = frames * f.nBlockAlign;
  } else if (time->wType == TIME_MS) {
    time->ms = frames * 1000 / f.nSamplesPerSec;
  } else {
    time->wType = TIME_SAMPLES;
    time->sample = frames;
  }
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetPitch(HWAVEOUT device, uint32_t) {
  return Live(device) ? MMSYSERR_NOTSUPPORTED : MMSYSERR_INVALHANDLE;
}
MMRESULT waveOutGetPitch(HWAVEOUT device, uint32_t*) {
  return Live(device) ? MMSYSERR_NOTSUPPORTED : MMSYSERR_INVALHANDLE;
}
MMRESULT waveOutMessage(HWAVEOUT device, uint32_t, uintptr_t, uintptr_t) {
  return Live(device) ? MMSYSERR_NOTSUPPORTED : MMSYSERR_INVALHANDLE;
}

uint64_t WaveOutUnderruns(HWAVEOUT device) {
  WaveOutDevice* d = Live(device);
  return d ? d->Underruns() : 0;
}

MMRESULT DLLwaveOutOpen(void*, HWAVEOUT* device, int32_t deviceId, const WAVEFORMATEX* format,
                        MsgWindow callback, uintptr_t instance, uint32_t flags) {
  return waveOutOpen(device, deviceId, format, callback, instance, flags);
}

MMRESULT DLLwaveOutPrepareHeader(void*, HWAVEOUT device, WAVEHDR* header, uint32_t size) {
  return waveOutPrepareHeader(device, header, size);
}

MMRESULT DLLwaveOutUnprepareHeader(void*, HWAVEOUT device, WAVEHDR* header, uint32_t size) {
  return waveOutUnprepareHeader(device, header, size);
}

MMRESULT DLLwaveOutWrite(void*, HWAVEOUT device, WAVEHDR* header, uint32_t) {
  WaveOutDevice* d = Live(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!header || (header->dwBufferLength && !header->lpData)) return MMSYSERR_INVALPARAM;
  uint32_t old = WaveHeaderFlags(header);
  if (!(old & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (old & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  // Flag first: a device thread may finish the buffer as soon as it is queued.
  SetWaveHeaderFlags(header, WHDR_INQUEUE, WHDR_DONE);
  MMRESULT r = d->Write(header);
  // A refused buffer goes back to how it came: out of the queue, and done again only if it was
  // done before.
  if (r) SetWaveHeaderFlags(header, old & WHDR_DONE, WHDR_INQUEUE);
  return r;
}

MMRESULT DLLwaveOutPause(void*, HWAVEOUT device) {
  WaveOutDevice* d = Live(device);
  return d ? d->Pause() : MMSYSERR_INVALHANDLE;
}

MMRESULT DLLwaveOutRestart(void*, HWAVEOUT device) {
  WaveOutDevice* d = Live(device);
  return d ? d->Restart() : MMSYSERR_INVALHANDLE;
}

MMRESULT DLLwaveOutReset(void*, HWAVEOUT device) {
  WaveOutDevice* d = Live(device);
  return d ? d->Reset() : MMSYSERR_INVALHANDLE;
}

MMRESULT DLLwaveOutClose(void*, HWAVEOUT device) {
  WaveOutDevice* d = Live(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  // Refused while buffers are queued. A failed Close below also leaves the device in the list, and
  // its handle stays valid.
  if (d->HasQueued()) return WAVERR_STILLPLAYING;
  if (MMRESULT r = d->Close()) return r;
  auto& open = F().open;
  open.erase(std::find_if(open.begin(), open.end(), [d](auto& p) { return p.get() == d; }));
  return MMSYSERR_NOERROR;
}

void SetAudioBackendSetting(const std::string& name) {
  auto& f = F();
  f.setting = name;
  // With a device open in either direction the backend stays, since open devices depend on it; the
  // name is stored all the same.
  if (f.open.empty() && !AnyWaveInOpen()) f.backend.reset();
}

// A non-empty TESSAROVEN_AUDIO wins over the stored setting. Case is ignored, and a name other
// than "null", an empty or misspelt one included, gives PortAudio.
AudioBackendKind SelectedAudioBackend() {
  std::string name;
  if (const char* env = std::getenv("TESSAROVEN_AUDIO"); env && *env)
    name = env;
  else
    name = F().setting;
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "null" ? AudioBackendKind::Null : AudioBackendKind::PortAudio;
}

const char* AudioBackendName(AudioBackendKind kind) {
  return kind == AudioBackendKind::Null ? "null" : "portaudio";
}

// Devices go before the backend they run on. An output is reset before Close because it may still
// hold queued buffers, and the results are ignored as the devices are destroyed anyway. A later
// call that needs a backend makes a new one.
void ShutdownAudio() {
  CloseAllWaveInDevices();
  auto& f = F();
  for (auto& d : f.open) {
    d->Reset();
    d->Close();
  }
  f.open.clear();
  f.backend.reset();
}
