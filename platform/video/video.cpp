#include "platform/video/video.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace {

// FFmpeg speaks on stderr of what it meets in a damaged file; the callers
// report a failure in their own words.
void QuietFfmpeg() {
  static const bool done = [] {
    av_log_set_level(AV_LOG_QUIET);
    return true;
  }();
  (void)done;
}

}  // namespace

int64_t GetAviVideoLength(const std::string& path) {
  QuietFfmpeg();
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0) return -1;
  int64_t ms = -1;
  if (avformat_find_stream_info(format, nullptr) >= 0) {
    for (unsigned k = 0; k < format->nb_streams; ++k) {
      const AVStream* s = format->streams[k];
      if (s->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
      int64_t frames = s->nb_frames;
      const int64_t start = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
      if (s->duration != AV_NOPTS_VALUE) {
        ms = av_rescale_q(start + s->duration, s->time_base, AVRational{1, 1000});
      } else if (frames > 0 && s->avg_frame_rate.num > 0) {
        ms = av_rescale_q(frames, av_inv_q(s->avg_frame_rate), AVRational{1, 1000});
      }
      break;
    }
  }
  avformat_close_input(&format);
  return ms;
}
