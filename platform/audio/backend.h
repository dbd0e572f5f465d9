#pragma once
// Inside platform/audio: what each backend provides behind the calls of
// audio.h. The front (waveout.cpp) checks handles, headers and formats and
// keeps the header flags; a backend only moves audio and hands buffers back.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/audio.h"
#include "platform/audio/wavein.h"

// What an open device, output or input, keeps of its opening.
class WaveDevice {
 public:
  WaveDevice(int32_t id, const WAVEFORMATEX& format, MsgWindow callback)
      : deviceId_(id), format_(format), callback_(callback) {}
  virtual ~WaveDevice() = default;
  WaveDevice(const WaveDevice&) = delete;
  WaveDevice& operator=(const WaveDevice&) = delete;

  int32_t deviceId() const { return deviceId_; }
  const WAVEFORMATEX& format() const { return format_; }
  MsgWindow callback() const { return callback_; }

 private:
  int32_t deviceId_;
  WAVEFORMATEX format_;
  MsgWindow callback_;
};

class WaveOutDevice : public WaveDevice {
 public:
  using WaveDevice::WaveDevice;

  // ui thread. The header is prepared, not queued, and already flagged
  // WHDR_INQUEUE without WHDR_DONE.
  virtual MMRESULT Write(WAVEHDR* header) = 0;
  virtual MMRESULT Pause() = 0;
  virtual MMRESULT Restart() = 0;
  virtual MMRESULT Reset() = 0;
  // ui thread. True while a written buffer has not been handed back yet.
  virtual bool HasQueued() = 0;
  // ui thread. Last call before deletion; a refusal keeps the device open.
  virtual MMRESULT Close() = 0;
  virtual uint64_t PositionFrames() = 0;
  virtual bool AnswersPositionInBytes() const { return false; }
  virtual uint64_t Underruns() = 0;

  uint32_t FramesOf(const WAVEHDR* header) const { return header->dwBufferLength / format().nBlockAlign; }

 protected:
  // ui thread or the backend's posting thread. Marks the buffer done and
  // posts MM_WOM_DONE to the callback window.
  void HandBack(WAVEHDR* header);
};

class WaveInDevice : public WaveDevice {
 public:
  using WaveDevice::WaveDevice;

  // ui thread. The header is prepared, flagged WHDR_INQUEUE without WHDR_DONE,
  // its dwBytesRecorded 0.
  virtual MMRESULT AddBuffer(WAVEHDR* header) = 0;
  virtual MMRESULT Start() = 0;
  virtual MMRESULT Stop() = 0;
  // Stops and hands every queued buffer back in order.
  virtual MMRESULT Reset() = 0;
  // ui thread. True while an added buffer has not been handed back yet.
  virtual bool HasQueued() = 0;
  // ui thread. Last call before deletion; a refusal keeps the device open.
  virtual MMRESULT Close() = 0;
  // any thread.
  virtual uint64_t DroppedFrames() = 0;

 protected:
  // ui thread or the backend's posting thread. Marks the buffer done and
  // posts MM_WIM_DATA to the callback window.
  void HandBack(WAVEHDR* header);
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual int OutputCount() = 0;
  virtual MMRESULT OutputCaps(int32_t device, WAVEOUTCAPS* caps) = 0;
  // The format has passed the generic checks (PCM, block align, rate).
  virtual MMRESULT QueryFormat(int32_t device, const WAVEFORMATEX& format) = 0;
  virtual MMRESULT Open(int32_t device, const WAVEFORMATEX& format, MsgWindow callback,
                        std::unique_ptr<WaveOutDevice>* out) = 0;
  // The input side: the same four steps on the input list.
  virtual int InputCount() { return 0; }
  virtual MMRESULT InputCaps(int32_t device, WAVEINCAPS* caps) {
    (void)device, (void)caps;
    return MMSYSERR_BADDEVICEID;
  }
  virtual MMRESULT QueryInputFormat(int32_t device, const WAVEFORMATEX& format) {
    (void)device, (void)format;
    return MMSYSERR_BADDEVICEID;
  }
  virtual MMRESULT OpenInput(int32_t device, const WAVEFORMATEX& format, MsgWindow callback,
                             std::unique_ptr<WaveInDevice>* out) {
    (void)device, (void)format, (void)callback, (void)out;
    return MMSYSERR_BADDEVICEID;
  }
  // The backend's own words for its last failure with this code, or empty.
  virtual std::string ErrorDetail(MMRESULT error) { (void)error; return {}; }
};

std::unique_ptr<AudioBackend> MakeNullAudioBackend();
std::unique_ptr<AudioBackend> MakePortAudioBackend();

// Flag-word updates shared with a device thread.
void SetWaveHeaderFlags(WAVEHDR* header, uint32_t set, uint32_t clear);

// The backend that serves the calls (chosen at the first call after a
// shutdown), shared by the output and the input front.
AudioBackend& CurrentAudioBackend();
// The generic checks of a format (PCM, block align, rate, bytes per second).
MMRESULT CheckWaveFormat(const WAVEFORMATEX* format);
// The input front's part of ShutdownAudio and of the backend choice.
void CloseAllWaveInDevices();
bool AnyWaveInOpen();
