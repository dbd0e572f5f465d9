// The input front of the device layer: handle and header bookkeeping of the
// inputs, shared by the backends. ui thread unless marked.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/audio/backend.h"
#include "platform/audio/wavein.h"

namespace {

// Checks each request against a list of open devices, then passes it to the backend's device
// object. A handle is the object's address, and the list owns the object from a successful open
// until close. A header is prepared, added, handed back by message and then added again or
// unprepared; its flags record which step it is at, and calls out of order are refused. A device
// closes only once its buffers are back, which a reset brings about.
std::vector<std::unique_ptr<WaveInDevice>>& OpenInputs() {
  static std::vector<std::unique_ptr<WaveInDevice>> open;
  return open;
}

// Compares addresses without following h, so a null or already closed handle gives null here
// instead of a read of freed memory.
WaveInDevice* Live(HWAVEIN h) {
  for (auto& d : OpenInputs())
    if (d.get() == h) return h;
  return nullptr;
}

}  // namespace

// ui thread or the backend's posting thread
void WaveInDevice::HandBack(WAVEHDR* header) {
  // The flags change before the message goes out, so whoever receives it finds the header done and
  // free to be added again.
  SetWaveHeaderFlags(header, WHDR_DONE, WHDR_INQUEUE);
  PostMsg(callback(), MM_WIM_DATA, reinterpret_cast<uintptr_t>(this),
          static_cast<int64_t>(reinterpret_cast<intptr_t>(header)));
}

void CloseAllWaveInDevices() {
  for (auto& d : OpenInputs()) {
    // Reset hands the queued buffers back while the device still exists; clearing the list then
    // destroys the devices, even one whose Close failed.
    d->Reset();
    d->Close();
  }
  OpenInputs().clear();
}

bool AnyWaveInOpen() { return !OpenInputs().empty(); }

uint32_t waveInGetNumDevs() {
  return static_cast<uint32_t>(std::clamp(CurrentAudioBackend().InputCount(), 0, kMaxWaveInDevices));
}

MMRESULT waveInGetDevCapsA(int32_t device, WAVEINCAPS* caps) {
  if (!caps) return MMSYSERR_INVALPARAM;
  if (device < 0 || device >= static_cast<int32_t>(waveInGetNumDevs())) return MMSYSERR_BADDEVICEID;
  *caps = WAVEINCAPS{};
  // The struct is cleared first because a backend may only OR its bits into dwFormats.
  return CurrentAudioBackend().InputCaps(device, caps);
}

MMRESULT waveInGetErrorTextA(MMRESULT error, std::string* text) { return waveOutGetErrorTextA(error, text); }

MMRESULT waveInOpen(HWAVEIN* device, int32_t deviceId, const WAVEFORMATEX* format, MsgWindow callback,
                    uintptr_t, uint32_t flags) {
  if (device) *device = nullptr;
  if (flags & ~(WAVE_FORMAT_QUERY | CALLBACK_WINDOW)) return MMSYSERR_INVALFLAG;
  if (deviceId < 0 || deviceId >= static_cast<int32_t>(waveInGetNumDevs())) return MMSYSERR_BADDEVICEID;
  if (MMRESULT r = CheckWaveFormat(format)) return r;
  auto& b = CurrentAudioBackend();
  if (MMRESULT r = b.QueryInputFormat(deviceId, *format)) return r;
  // A query ends before the check on device, so it may pass null there; a real open may not.
  if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
  if (!device) return MMSYSERR_INVALPARAM;
  std::unique_ptr<WaveInDevice> d;
  if (MMRESULT r = b.OpenInput(deviceId, *format, (flags & CALLBACK_WINDOW) ? callback : 0, &d)) return r;
  *device = d.get();
  OpenInputs().push_back(std::move(d));
  return MMSYSERR_NOERROR;
}

MMRESULT waveInMessage(HWAVEIN device, uint32_t, uintptr_t, uintptr_t) {
  return Live(device) ? MMSYSERR_NOTSUPPORTED : MMSYSERR_INVALHANDLE;
}

uint64_t WaveInDroppedFrames(HWAVEIN device) {
  WaveInDevice* d = Live(device);
  return d ? d->DroppedFrames() : 0;
}

MMRESULT DLLwaveInOpen(void*, HWAVEIN* device, int32_t deviceId, const WAVEFORMATEX* format,
                       MsgWindow callback, uintptr_t instance, uint32_t) {
  // The caller's last argument is ignored: this entry opens for real, with window messages.
  return waveInOpen(device, deviceId, format, callback, instance, CALLBACK_WINDOW);
}

MMRESULT DLLwaveInPrepareHeader(void*, HWAVEIN device, WAVEHDR* header, uint32_t) {
  if (!Live(device)) return MMSYSERR_INVALHANDLE;
  if (!header || !header->lpData || !header->dwBufferLength) return MMSYSERR_INVALPARAM;
  SetWaveHeaderFlags(header, WHDR_PREPARED, 0);
  return MMSYSERR_NOERROR;
}

MMRESULT DLLwaveInAddBuffer(void*, HWAVEIN device, WAVEHDR* header, uint32_t) {
  WaveInDevice* d = Live(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!header || !header->lpData) return MMSYSERR_INVALPARAM;
  uint32_t old = WaveHeaderFlags(header);
  if (!(old & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (old & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  // A buffer must hold at least one whole frame, or it would come back finished with nothing
  // recorded. With 4-byte frames, 3 bytes are refused and 6 bytes take one frame.
  if (header->dwBufferLength < d->format().nBlockAlign) return MMSYSERR_INVALPARAM;
  header->dwBytesRecorded = 0;
  // Flag first: a device thread may fill the buffer as soon as it is queued.
  SetWaveHeaderFlags(header, WHDR_INQUEUE, WHDR_DONE);
  MMRESULT r = d->AddBuffer(header);
  // A refused header, for instance when the backend's ring of 64 is full, gets its earlier done
  // state back and is not left marked as queued.
  if (r) SetWaveHeaderFlags(header, old & WHDR_DONE, WHDR_INQUEUE);
  return r;
}

MMRESULT DLLwaveInUnprepareHeader(void*, HWAVEIN device, WAVEHDR* header, uint32_t) {
  if (!Live(device)) return MMSYSERR_INVALHANDLE;
  if (!header) return MMSYSERR_INVALPARAM;
  // The device still writes into a queued buffer, so the caller must get it back before
  // unpreparing and freeing it.
  if (WaveHeaderFlags(header) & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  SetWaveHeaderFlags(header, 0, WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

MMRESULT DLLwaveInStart(void*, HWAVEIN device, int32_t, int32_t) {
  WaveInDevice* d = Live(device);
  return d ? d->Start() : MMSYSERR_INVALHANDLE;
}

MMRESULT DLLwaveInStop(void*, HWAVEIN device) {
  WaveInDevice* d = Live(device);
  // The part-filled buffer is not handed back here: it stays queued, to go on after a start or to
  // be returned by a reset.
  return d ? d->Stop() : MMSYSERR_INVALHANDLE;
}

MMRESULT DLLwaveInReset(void*, HWAVEIN device) {
  WaveInDevice* d = Live(device);
  return d ? d->Reset() : MMSYSERR_INVALHANDLE;
}

MMRESULT DLLwaveInClose(void*, HWAVEIN device) {
  WaveInDevice* d = Live(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (d->HasQueued()) return WAVERR_STILLPLAYING;
  // On failure the device stays in the list and its handle stays valid, so the close can be tried
  // again.
  if (MMRESULT r = d->Close()) return r;
  auto& open = OpenInputs();
  // Live() found d in this list, so the search succeeds. Erasing destroys the device, and d must
  // not be used afterwards.
  open.erase(std::find_if(open.begin(), open.end(), [d](auto& p) { return p.get() == d; }));
  return MMSYSERR_NOERROR;
}

