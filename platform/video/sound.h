#pragma once
// The sound of a video file over FFmpeg: its first audio stream decoded and
// resampled (libswresample) to interleaved 16-bit frames at the rate and
// channel count a play device asks. One owner at a time.
#include <cstdint>
#include <memory>
#include <string>

class VideoSoundDecoder {
 public:
  // The decoder of the file's first audio stream, or null when the file has
  // none or its codec or the resampler cannot be opened.
  static std::unique_ptr<VideoSoundDecoder> Open(const std::string& path, int rate, int channels);
  ~VideoSoundDecoder();
  VideoSoundDecoder(const VideoSoundDecoder&) = delete;
  VideoSoundDecoder& operator=(const VideoSoundDecoder&) = delete;

  int Rate() const;
  int Channels() const;
  // The next Read gives the sound from this time (ms from the file's start,
  // below 0 as 0) on, to the frame.
  void Seek(int64_t ms);
  // Up to `frames` frames into out (frames × Channels() values); fewer only
  // at the end of the sound, 0 past it.
  int Read(int16_t* out, int frames);

 private:
  struct State;
  explicit VideoSoundDecoder(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};
