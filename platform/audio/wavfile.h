#pragma once
// The null device's capture files: a small RIFF WAVE (PCM) writer that
// appends what the device played, and a reader for them. Fields are written
// and read one at a time, little-endian. ui thread.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

class WavCaptureWriter {
 public:
  WavCaptureWriter() = default;
  ~WavCaptureWriter() { Close(); }
  WavCaptureWriter(const WavCaptureWriter&) = delete;
  WavCaptureWriter& operator=(const WavCaptureWriter&) = delete;

  // Creates (or truncates) the file and writes a header for an empty file.
  bool Open(const std::string& path, const WAVEFORMATEX& format);
  bool IsOpen() const { return file_ != nullptr; }
  // Appends whole frames of sample data held in memory order (packed 3-byte
  // samples as little-endian already); a partial frame at the end is dropped.
  void Append(const char* data, uint64_t bytes);
  void AppendSilence(uint64_t frames);
  uint64_t FramesWritten() const { return format_.nBlockAlign ? dataBytes_ / format_.nBlockAlign : 0; }
  // Writes the final sizes and closes; false when a write failed on the way.
  bool Close();

 private:
  void Put(const uint8_t* bytes, size_t n);
  FILE* file_ = nullptr;
  WAVEFORMATEX format_{};
  uint64_t dataBytes_ = 0;
  bool failed_ = false;
  uint8_t staging_[4096];
};

struct WavContents {
  WAVEFORMATEX format;
  std::vector<uint8_t> data;  // the data chunk as stored
};

// Reads a PCM RIFF WAVE file; every chunk length is checked against what
// remains. False with the reason in error when it is not one.
bool ReadWavFile(const std::string& path, WavContents* out, std::string* error);
bool ParseWav(const uint8_t* bytes, size_t size, WavContents* out, std::string* error);
// The 16-bit samples of a capture (interleaved as stored).
std::vector<int16_t> WavSamples16(const WavContents& wav);
