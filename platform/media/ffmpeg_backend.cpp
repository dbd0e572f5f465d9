// The "ffmpeg" media backend: a file's pictures through the frame decoder of
// its first video stream; a file without pictures (sound, MIDI) opens and
// keeps its clock only.
#include <algorithm>
#include <map>
#include <memory>

#include "platform/media/backend.h"
#include "platform/video/video.h"

namespace {

class FfmpegMediaBackend final : public MediaBackend {
 public:
  bool Open(uint32_t device, const std::string& path, std::string* error) override {
    std::string why;
    const std::vector<VideoStreamKind> kinds = ListVideoFileStreams(path, &why);
    if (kinds.empty()) {
      if (error) *error = why.empty() ? "The file cannot be played: " + path : why;
      return false;
    }
    std::unique_ptr<VideoFrameDecoder>& decoder = decoders_[device];
    for (size_t i = 0; i < kinds.size() && !decoder; ++i)
      if (kinds[i] == VideoStreamKind::Video) decoder = VideoFrameDecoder::Open(path, static_cast<int>(i));
    return true;
  }
  bool Command(uint32_t device, MediaCommand command, int64_t, std::string* error) override {
    if (!decoders_.count(device)) {
      if (error) *error = "The specified device is not open or is not recognized.";
      return false;
    }
    if (command == MediaCommand::Close) decoders_.erase(device);
    return true;
  }
  const uint32_t* Picture(uint32_t device, int64_t ms, int* width, int* height) override {
    auto it = decoders_.find(device);
    if (it == decoders_.end() || !it->second) return nullptr;
    VideoFrameDecoder& d = *it->second;
    const int64_t frame = std::max(d.TimeToFrame(ms < 0 ? 0 : ms), d.StartFrame());
    const uint32_t* pixels = d.Frame(frame);
    if (!pixels) return nullptr;
    if (width) *width = d.Width();
    if (height) *height = d.Height();
    return pixels;
  }

 private:
  std::map<uint32_t, std::unique_ptr<VideoFrameDecoder>> decoders_;
};

}  // namespace

std::unique_ptr<MediaBackend> MakeFfmpegMediaBackend() { return std::make_unique<FfmpegMediaBackend>(); }
