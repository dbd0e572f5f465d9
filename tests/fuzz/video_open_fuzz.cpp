// A project links a video file the user chose: any bytes given as the video
// must be opened, measured and drawn from without leaving the file or ending
// the program. Each video stream that opens gives frames of its own size; a
// frame asked for twice comes out the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/video/video.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const std::string& Folder() { return FuzzFolder("video_open"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = Folder() + "FUZZ.AVI";
  WriteWhole(path, bytes);

  const std::vector<VideoStreamKind> kinds = ListVideoFileStreams(path);
  const bool unknown = HasVideoOfUnknownPixelFormat(path);
  if (GetAviVideoLength(path) < -1) Finding("a length below -1");
  for (size_t k = 0; k < kinds.size() && k < 4; ++k) {
    auto decoder = VideoFrameDecoder::Open(path, static_cast<int>(k));
    if (!decoder) continue;
    if (kinds[k] != VideoStreamKind::Video) Finding("a stream that is no video opens");
    if (unknown && kinds.size() == 1) Finding("pictures of no known format open");
    const int width = decoder->Width(), height = decoder->Height();
    if (width <= 0 || height <= 0) Finding("a decoder of frames without size");
    const int64_t start = decoder->StartFrame();
    for (int64_t n : {start, start + 1, int64_t{0}, decoder->TimeToFrame(1000), start}) {
      const uint32_t* frame = decoder->Frame(n);
      if (!frame) continue;
      const std::vector<uint32_t> first(frame, frame + static_cast<size_t>(width) * height);
      const uint32_t* again = decoder->Frame(n);
      if (!again || !std::equal(first.begin(), first.end(), again))
        Finding("a frame asked for twice comes out different");
    }
  }
  return 0;
}
