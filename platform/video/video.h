#pragma once
// Video files over FFmpeg: the length of a file's first video stream. Any
// thread (no state is shared between calls).
#include <cstdint>
#include <string>

// The end of the first video stream (its start plus its length) in whole
// milliseconds, or -1 when the file cannot be opened or has no video stream.
int64_t GetAviVideoLength(const std::string& path);

#include <memory>
#include <vector>

// The streams of a video file in file order, by kind.
enum class VideoStreamKind { Video, Audio, Other };
// The kinds of the file's streams; empty when it cannot be opened or read,
// and then, when asked, why in the words of the system's library ("Invalid
// data found when processing input"; empty for a file read whole).
std::vector<VideoStreamKind> ListVideoFileStreams(const std::string& path,
                                                  std::string* why = nullptr);
// True when a video stream of the file has pictures of no format the
// conversion to RGB knows (a damaged or mislabelled stream): its frames
// cannot be shown.
bool HasVideoOfUnknownPixelFormat(const std::string& path);

// Decodes the frames of one video stream of a file into 32-bit RGB pictures
// (0xFFRRGGBB, rows top to bottom). A frame is reached from the key frame at
// or before it, decoding forward; the decoder keeps the last frame it made,
// so asking for the same frame again, or the next one, decodes little.
class VideoFrameDecoder {
 public:
  // The decoder of the file's stream (index among all its streams), or null
  // when the stream is no video stream or its codec cannot be opened.
  static std::unique_ptr<VideoFrameDecoder> Open(const std::string& path, int stream);
  ~VideoFrameDecoder();
  VideoFrameDecoder(const VideoFrameDecoder&) = delete;
  VideoFrameDecoder& operator=(const VideoFrameDecoder&) = delete;

  int Width() const;
  int Height() const;
  // The number of the frame shown at a time (ms from the file's start).
  int64_t TimeToFrame(int64_t ms) const;
  // The number of the stream's first frame (0 unless it starts late).
  int64_t StartFrame() const;
  // Frame n as Width() × Height() pixels, or the one showing in its place (the
  // frame before it where the stream skips it, the first where the stream's
  // pictures begin after it); null when it cannot be decoded (past the end,
  // damaged). The pixels stay valid until the next call.
  const uint32_t* Frame(int64_t n);

 private:
  struct State;
  explicit VideoFrameDecoder(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};
