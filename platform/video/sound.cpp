/*
 * Pulls a file's audio through FFmpeg on demand: Read calls Step until enough resampled frames
 * wait in `pending`, Step moves the decoder on by a frame or a packet, and Convert resamples what
 * came out. State owns the FFmpeg objects and carries the positions between calls, so Read and
 * Seek both change it. Seek jumps only near the wanted time and sets `target`; Step then drops the
 * source frames before it. `target` and `next` count at the source rate, `pending` at the output
 * rate.
 */
#include "platform/video/sound.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/video/ffmpeg_calls.h"

struct VideoSoundDecoder::State {
  // Made only once the libraries are loaded.
  const FfmpegCalls& av = *Ffmpeg();
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* swr = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  int rate = 0;
  int channels = 0;
  int sourceRate = 0;
  // Resampled frames not yet read, from `pendingAt` on.
  std::vector<int16_t> pending;
  size_t pendingAt = 0;
  std::vector<const uint8_t*> planes;
  int64_t target = 0;   // the first source frame wanted after a seek
  int64_t next = 0;     // the source frame the next decoded one starts at
  bool aligned = false; // `next` known from a decoded frame's time
  bool draining = false;
  bool done = false;

  ~State() {
    av.swr_free(&swr);
    av.av_frame_free(&frame);
    av.av_packet_free(&packet);
    av.avcodec_free_context(&codec);
    av.avformat_close_input(&format);
  }

  // Counts whole frames, while `pendingAt` and the vector's size count single values. `channels`
  // must be set by now, or this divides by zero.
  size_t Available() const { return (pending.size() - pendingAt) / static_cast<size_t>(channels); }

  // Resamples `count` source frames of the decoded frame from `first` on
  // (none: the resampler's tail) behind what is pending.
  void Convert(const AVFrame* f, int first, int count) {
    // Erasing only when at least half has been read keeps the moves rare: of 4096 values with 3000
    // read, 1096 move to the front.
    if (pendingAt > 0 && pendingAt * 2 >= pending.size()) {
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(pendingAt));
      pendingAt = 0;
    }
    const uint8_t** in = nullptr;
    if (f) {
      const auto fmt = static_cast<AVSampleFormat>(f->format);
      const int bytes = av.av_get_bytes_per_sample(fmt);
      const bool planar = av.av_sample_fmt_is_planar(fmt) != 0;
      // Planar audio has one pointer per channel, packed audio a single one whose step spans all
      // channels. Skipping 320 frames of 16-bit stereo is 640 bytes in each plane, or 1280 bytes
      // when packed.
      const int planeCount = planar ? f->ch_layout.nb_channels : 1;
      planes.resize(static_cast<size_t>(planeCount));
      for (int p = 0; p < planeCount; ++p)
        planes[static_cast<size_t>(p)] =
            f->extended_data[p] + static_cast<size_t>(first) * bytes * (planar ? 1 : f->ch_layout.nb_channels);
      in = planes.data();
    }
    // An upper bound that also counts what the resampler still holds. `pending` grows by it and is
    // then cut to the frames made, so a failed conversion adds nothing.
    const int room = av.swr_get_out_samples(swr, count);
    if (room <= 0) return;
    const size_t at = pending.size();
    pending.resize(at + static_cast<size_t>(room) * channels);
    uint8_t* out = reinterpret_cast<uint8_t*>(pending.data() + at);
    const int made = av.swr_convert(swr, &out, room, in, count);
    pending.resize(at + static_cast<size_t>(std::max(made, 0)) * channels);
  }

  // One step of decoding: a frame resampled, a packet read, or the end.
  void Step() {
    int got = av.avcodec_receive_frame(codec, frame);
    if (got == 0) {
      // Only the first frame after opening or a seek is placed by its time stamp; later ones
      // follow by adding up sample counts.
      if (!aligned) {
        const int64_t pts = frame->best_effort_timestamp;
        if (pts != AV_NOPTS_VALUE)
          next = av.av_rescale_q(pts, format->streams[stream]->time_base, AVRational{1, sourceRate});
        aligned = true;
      }
      const int n = frame->nb_samples;
      // With target 72000, next 71680 and 1024 samples, 320 are dropped and 704 converted. A frame
      // wholly before the target gives drop == n and is skipped; one past it clamps to 0.
      const int drop = static_cast<int>(std::clamp<int64_t>(target - next, 0, n));
      next += n;
      if (drop < n) Convert(frame, drop, n - drop);
      av.av_frame_unref(frame);
      return;
    }
    if (got == AVERROR_EOF) {
      // The resampler holds back some samples for its filter; they must come out before `done`
      // stops Read.
      Convert(nullptr, 0, 0);
      done = true;
      return;
    }
    if (got != AVERROR(EAGAIN)) {
      done = true;
      return;
    }
    // The decoder wants input, but the end was already sent, so another round would make no
    // progress.
    if (draining) {
      done = true;
      return;
    }
    while (true) {
      if (av.av_read_frame(format, packet) < 0) {
        // A null packet puts the decoder into draining: the following Steps receive the frames it
        // still holds, then AVERROR_EOF.
        av.avcodec_send_packet(codec, nullptr);
        draining = true;
        return;
      }
      const bool ours = packet->stream_index == stream;
      // The decoder has just asked for input, so it can take this packet. Packets of other streams
      // are skipped, but each one read must be unreferenced.
      if (ours) av.avcodec_send_packet(codec, packet);
      av.av_packet_unref(packet);
      if (ours) return;
    }
  }
};

VideoSoundDecoder::VideoSoundDecoder(std::unique_ptr<State> state) : s_(std::move(state)) {}
VideoSoundDecoder::~VideoSoundDecoder() = default;

std::unique_ptr<VideoSoundDecoder> VideoSoundDecoder::Open(const std::string& path, int rate, int channels) {
  if (rate <= 0 || channels <= 0 || channels > 8) return nullptr;
  // Must come before State is made, whose `av` dereferences this pointer. From there on an early
  // return leaves the freeing to ~State.
  if (!Ffmpeg()) return nullptr;
  auto s = std::make_unique<State>();
  const FfmpegCalls& av = s->av;
  if (av.avformat_open_input(&s->format, path.c_str(), nullptr, nullptr) != 0) return nullptr;
  if (av.avformat_find_stream_info(s->format, nullptr) < 0) return nullptr;
  const AVCodec* decoder = nullptr;
  s->stream = av.av_find_best_stream(s->format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (s->stream < 0 || !decoder) return nullptr;
  s->codec = av.avcodec_alloc_context3(decoder);
  if (!s->codec ||
      av.avcodec_parameters_to_context(s->codec, s->format->streams[s->stream]->codecpar) < 0 ||
      av.avcodec_open2(s->codec, decoder, nullptr) < 0 || s->codec->sample_rate <= 0)
    return nullptr;
  // Some codecs give a channel count without an order; the default layout for that count stands
  // in, as the resampler needs a definite one.
  AVChannelLayout in{};
  if (s->codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
    av.av_channel_layout_default(&in, s->codec->ch_layout.nb_channels);
  else if (av.av_channel_layout_copy(&in, &s->codec->ch_layout) < 0)
    return nullptr;
  AVChannelLayout out{};
  av.av_channel_layout_default(&out, channels);
  const int made = av.swr_alloc_set_opts2(&s->swr, &out, AV_SAMPLE_FMT_S16, rate, &in, s->codec->sample_fmt,
                                       s->codec->sample_rate, 0, nullptr);
  av.av_channel_layout_uninit(&in);
  av.av_channel_layout_uninit(&out);
  if (made < 0 || av.swr_init(s->swr) < 0) return nullptr;
  s->packet = av.av_packet_alloc();
  s->frame = av.av_frame_alloc();
  if (!s->packet || !s->frame) return nullptr;
  s->rate = rate;
  s->channels = channels;
  s->sourceRate = s->codec->sample_rate;
  s->pending.reserve(static_cast<size_t>(rate) * channels);
  return std::unique_ptr<VideoSoundDecoder>(new VideoSoundDecoder(std::move(s)));
}

int VideoSoundDecoder::Rate() const { return s_->rate; }
int VideoSoundDecoder::Channels() const { return s_->channels; }

void VideoSoundDecoder::Seek(int64_t ms) {
  State& s = *s_;
  const FfmpegCalls& av = s.av;
  if (ms < 0) ms = 0;
  AVStream* st = s.format->streams[s.stream];
  int64_t ts = av.av_rescale_q(ms, AVRational{1, 1000}, st->time_base);
  if (st->start_time != AV_NOPTS_VALUE) ts += st->start_time;
  // Lands at or before the time, never knowingly after it, so Step can trim up to the exact frame.
  // If that fails, decoding restarts from the first byte.
  if (av.av_seek_frame(s.format, s.stream, ts, AVSEEK_FLAG_BACKWARD) < 0)
    av.av_seek_frame(s.format, s.stream, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE);
  av.avcodec_flush_buffers(s.codec);
  // Closing and initialising again discards samples from before the jump, which would otherwise
  // sound at the new place.
  av.swr_close(s.swr);
  av.swr_init(s.swr);
  s.pending.clear();
  s.pendingAt = 0;
  // In source frames, because Step trims before resampling: 1500 ms at 48000 Hz is 72000. The
  // stream's start is added since decoded time stamps include it.
  s.target = ms * s.sourceRate / 1000;
  if (st->start_time != AV_NOPTS_VALUE)
    s.target += av.av_rescale_q(st->start_time, st->time_base, AVRational{1, s.sourceRate});
  s.next = 0;
  s.aligned = false;
  s.draining = false;
  s.done = false;
}

int VideoSoundDecoder::Read(int16_t* out, int frames) {
  State& s = *s_;
  if (frames <= 0) return 0;
  while (s.Available() < static_cast<size_t>(frames) && !s.done) s.Step();
  // Less than `frames` only if `done` ended the loop. The frames read stay in `pending` until
  // Convert erases them.
  const size_t n = std::min(s.Available(), static_cast<size_t>(frames));
  std::memcpy(out, s.pending.data() + s.pendingAt, n * s.channels * sizeof(int16_t));
  s.pendingAt += n * static_cast<size_t>(s.channels);
  return static_cast<int>(n);
}
