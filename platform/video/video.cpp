#include "platform/video/video.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/video/ffmpeg_calls.h"

namespace {

// The scaler's vector code stores whole vectors: it writes past the end of a
// line of width x 4 bytes (up to a vector's width beyond the last line) and
// expects lines that start aligned. It converts into a picture of its own
// liking, which is then copied out line by line.
constexpr size_t kScaleAlign = 64;

struct AlignedFree {
  void operator()(uint8_t* p) const { ::operator delete(p, std::align_val_t{kScaleAlign}); }
};

}  // namespace

int64_t GetAviVideoLength(const std::string& path) {
  const FfmpegCalls* loaded = Ffmpeg();
  if (!loaded) return -1;
  const FfmpegCalls& av = *loaded;
  AVFormatContext* format = nullptr;
  if (av.avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0) return -1;
  int64_t ms = -1;
  if (av.avformat_find_stream_info(format, nullptr) >= 0) {
    for (unsigned k = 0; k < format->nb_streams; ++k) {
      const AVStream* s = format->streams[k];
      if (s->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
      int64_t frames = s->nb_frames;
      const int64_t start = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
      if (s->duration != AV_NOPTS_VALUE) {
        ms = av.av_rescale_q(start + s->duration, s->time_base, AVRational{1, 1000});
      } else if (frames > 0 && s->avg_frame_rate.num > 0) {
        ms = av.av_rescale_q(frames, av_inv_q(s->avg_frame_rate), AVRational{1, 1000});
      }
      break;
    }
  }
  av.avformat_close_input(&format);
  return ms;
}

std::vector<VideoStreamKind> ListVideoFileStreams(const std::string& path, std::string* why) {
  std::vector<VideoStreamKind> kinds;
  if (why) why->clear();
  const FfmpegCalls* loaded = Ffmpeg(why);
  if (!loaded) return kinds;
  const FfmpegCalls& av = *loaded;
  const auto say = [why, &av](int error) {
    if (!why) return;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av.av_strerror(error, text, sizeof text);
    *why = text;
  };
  AVFormatContext* format = nullptr;
  if (const int error = av.avformat_open_input(&format, path.c_str(), nullptr, nullptr); error != 0) {
    say(error);
    return kinds;
  }
  if (const int error = av.avformat_find_stream_info(format, nullptr); error < 0) {
    say(error);
  } else {
    for (unsigned k = 0; k < format->nb_streams; ++k) {
      const auto type = format->streams[k]->codecpar->codec_type;
      kinds.push_back(type == AVMEDIA_TYPE_VIDEO   ? VideoStreamKind::Video
                      : type == AVMEDIA_TYPE_AUDIO ? VideoStreamKind::Audio
                                                   : VideoStreamKind::Other);
    }
  }
  av.avformat_close_input(&format);
  return kinds;
}

bool HasVideoOfUnknownPixelFormat(const std::string& path) {
  const FfmpegCalls* loaded = Ffmpeg();
  if (!loaded) return false;
  const FfmpegCalls& av = *loaded;
  AVFormatContext* format = nullptr;
  if (av.avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0) return false;
  bool unknown = false;
  if (av.avformat_find_stream_info(format, nullptr) >= 0) {
    for (unsigned k = 0; k < format->nb_streams; ++k) {
      const AVCodecParameters* c = format->streams[k]->codecpar;
      if (c->codec_type != AVMEDIA_TYPE_VIDEO) continue;
      const auto pixels = static_cast<AVPixelFormat>(c->format);
      if (pixels == AV_PIX_FMT_NONE || !av.sws_isSupportedInput(pixels)) unknown = true;
    }
  }
  av.avformat_close_input(&format);
  return unknown;
}

struct VideoFrameDecoder::State {
  // Made only once the libraries are loaded.
  const FfmpegCalls& av = *Ffmpeg();
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scale = nullptr;
  // The pictures the conversion was made for: the stream's first, whatever
  // the decoder meets later.
  AVPixelFormat pictures = AV_PIX_FMT_NONE;
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  // What the scaler writes into: lines of `scaledStride` bytes, aligned, and
  // a line and a vector more than the picture at its end.
  std::unique_ptr<uint8_t, AlignedFree> scaled;
  int scaledStride = 0;
  int64_t held = -1;   // the frame number the pixels show, -1 for none
  int64_t shownFor = -1;  // a frame asked for that the pixels stand in for
  int64_t ticksPerFrame = 1;  // in the stream's time base
  int64_t start = 0;          // the stream's first time stamp

  ~State() {
    av.sws_freeContext(scale);
    av.av_packet_free(&packet);
    av.av_frame_free(&frame);
    av.avcodec_free_context(&codec);
    av.avformat_close_input(&format);
  }
  int64_t NumberOf(int64_t pts) const {
    return pts == AV_NOPTS_VALUE ? -1 : (pts - start + ticksPerFrame / 2) / ticksPerFrame;
  }
  bool Keep() {
    // A frame unlike the stream's first (another size or picture format) is
    // not run through a conversion made for other pictures.
    if (!scale || frame->format != pictures || frame->width != width || frame->height != height)
      return false;
    // The scaler reads four planes and strides whatever the picture format;
    // one plane of packed pixels is written.
    uint8_t* planes[4] = {scaled.get(), nullptr, nullptr, nullptr};
    const int strides[4] = {scaledStride, 0, 0, 0};
    av.sws_scale(scale, frame->data, frame->linesize, 0, height, planes, strides);
    const size_t line = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
      std::memcpy(pixels.data() + static_cast<size_t>(y) * width, scaled.get() + static_cast<size_t>(y) * scaledStride,
                  line);
    return true;
  }
};

VideoFrameDecoder::VideoFrameDecoder(std::unique_ptr<State> state) : s_(std::move(state)) {}
VideoFrameDecoder::~VideoFrameDecoder() = default;

std::unique_ptr<VideoFrameDecoder> VideoFrameDecoder::Open(const std::string& path, int stream) {
  if (!Ffmpeg()) return nullptr;
  auto s = std::make_unique<State>();
  const FfmpegCalls& av = s->av;
  if (av.avformat_open_input(&s->format, path.c_str(), nullptr, nullptr) != 0) return nullptr;
  if (av.avformat_find_stream_info(s->format, nullptr) < 0 || stream < 0 ||
      stream >= static_cast<int>(s->format->nb_streams))
    return nullptr;
  s->stream = s->format->streams[stream];
  if (s->stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) return nullptr;
  const AVCodec* codec = av.avcodec_find_decoder(s->stream->codecpar->codec_id);
  if (!codec) return nullptr;
  s->codec = av.avcodec_alloc_context3(codec);
  if (!s->codec || av.avcodec_parameters_to_context(s->codec, s->stream->codecpar) < 0 ||
      av.avcodec_open2(s->codec, codec, nullptr) < 0 || s->codec->width <= 0 || s->codec->height <= 0)
    return nullptr;
  for (unsigned k = 0; k < s->format->nb_streams; ++k)
    if (static_cast<int>(k) != stream) s->format->streams[k]->discard = AVDISCARD_ALL;
  s->frame = av.av_frame_alloc();
  s->packet = av.av_packet_alloc();
  const AVRational rate = s->stream->avg_frame_rate.num > 0 ? s->stream->avg_frame_rate
                                                            : s->stream->r_frame_rate;
  if (!s->frame || !s->packet || rate.num <= 0) return nullptr;
  s->ticksPerFrame = std::max<int64_t>(1, av.av_rescale_q(1, av_inv_q(rate), s->stream->time_base));
  s->start = s->stream->start_time == AV_NOPTS_VALUE ? 0 : s->stream->start_time;
  s->pictures = s->codec->pix_fmt;
  s->width = s->codec->width;
  s->height = s->codec->height;
  // Pictures of no known format cannot be converted at all.
  if (s->pictures == AV_PIX_FMT_NONE || !av.sws_isSupportedInput(s->pictures)) return nullptr;
  s->scale = av.sws_getContext(s->width, s->height, s->pictures, s->width, s->height, AV_PIX_FMT_BGRA,
                            SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!s->scale) return nullptr;
  // A picture too large to address in the scaler's int strides is not drawn.
  const int64_t stride = (int64_t{s->width} * 4 + kScaleAlign - 1) / kScaleAlign * kScaleAlign;
  if (stride > INT32_MAX) return nullptr;
  s->scaledStride = static_cast<int>(stride);
  const size_t scaledBytes = static_cast<size_t>(stride) * (static_cast<size_t>(s->height) + 1) + kScaleAlign;
  s->scaled.reset(static_cast<uint8_t*>(::operator new(scaledBytes, std::align_val_t{kScaleAlign}, std::nothrow)));
  if (!s->scaled) return nullptr;
  s->pixels.assign(static_cast<size_t>(s->width) * s->height, 0);
  return std::unique_ptr<VideoFrameDecoder>(new VideoFrameDecoder(std::move(s)));
}

int VideoFrameDecoder::Width() const { return s_->width; }
int VideoFrameDecoder::Height() const { return s_->height; }

int64_t VideoFrameDecoder::TimeToFrame(int64_t ms) const {
  // The frame showing at that time: rounded down, never to the next one.
  const AVRational tb = s_->stream->time_base;
  const int64_t ticks = s_->av.av_rescale_rnd(ms, tb.den, int64_t{1000} * tb.num, AV_ROUND_DOWN);
  return ticks / s_->ticksPerFrame;
}

int64_t VideoFrameDecoder::StartFrame() const { return s_->start / s_->ticksPerFrame; }

const uint32_t* VideoFrameDecoder::Frame(int64_t n) {
  State& s = *s_;
  const FfmpegCalls& av = s.av;
  if (n < 0) return nullptr;
  // Asked again for a frame another picture stands in for: the same answer,
  // not a new seek that may land elsewhere.
  if (n == s.held || (s.held >= 0 && n == s.shownFor)) return s.pixels.data();
  // Forward from what is decoded when the frame lies just ahead; otherwise
  // from the key frame at or before it.
  if (s.held < 0 || n < s.held || n > s.held + 12) {
    const int64_t target = s.start + n * s.ticksPerFrame;
    if (av.av_seek_frame(s.format, s.stream->index, target, AVSEEK_FLAG_BACKWARD) < 0) return nullptr;
    av.avcodec_flush_buffers(s.codec);
    s.held = -1;
  }
  s.shownFor = -1;
  bool draining = false;
  for (;;) {
    int r = av.avcodec_receive_frame(s.codec, s.frame);
    if (r == 0) {
      const int64_t at = s.NumberOf(s.frame->best_effort_timestamp);
      // Before the first picture there is (a stream whose B-frames put its
      // first picture a frame or two after its start), that picture shows;
      // where the stream skips a frame, the one before it goes on showing.
      if (at >= 0 && (at <= n || s.held < 0)) {
        if (!s.Keep()) return nullptr;
        s.held = at;
      }
      av.av_frame_unref(s.frame);
      if (at >= n) {
        if (s.held < 0) return nullptr;
        s.shownFor = n;
        return s.pixels.data();
      }
      continue;
    }
    if (r == AVERROR_EOF) return nullptr;
    if (draining) return nullptr;
    r = av.av_read_frame(s.format, s.packet);
    if (r < 0) {
      draining = true;
      av.avcodec_send_packet(s.codec, nullptr);
      continue;
    }
    if (s.packet->stream_index == s.stream->index) av.avcodec_send_packet(s.codec, s.packet);
    av.av_packet_unref(s.packet);
  }
}
