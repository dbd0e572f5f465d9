#pragma once
// FFmpeg's functions as this library calls them. Its libraries (and the
// hundred-odd libraries they need in turn) are loaded at the first call that
// needs them, not at the start of every process that links a file opener:
// loading them costs a quarter of a second or more, which a program that
// imports a wave file or a test that never meets a video should not pay.
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// X(library, function) for each function called: the library is the one of
// the build's headers, by its major version.
#define TESS_FFMPEG_FUNCTIONS(X)                                             \
  X(avutil, av_log_set_level)                                                \
  X(avutil, av_rescale_q)                                                    \
  X(avutil, av_rescale_rnd)                                                  \
  X(avutil, av_strerror)                                                     \
  X(avutil, av_frame_alloc)                                                  \
  X(avutil, av_frame_free)                                                   \
  X(avutil, av_frame_unref)                                                  \
  X(avutil, av_get_bytes_per_sample)                                         \
  X(avutil, av_sample_fmt_is_planar)                                         \
  X(avutil, av_channel_layout_default)                                       \
  X(avutil, av_channel_layout_copy)                                          \
  X(avutil, av_channel_layout_uninit)                                        \
  X(avformat, avformat_open_input)                                           \
  X(avformat, avformat_find_stream_info)                                     \
  X(avformat, avformat_close_input)                                          \
  X(avformat, av_find_best_stream)                                           \
  X(avformat, av_read_frame)                                                 \
  X(avformat, av_seek_frame)                                                 \
  X(avcodec, avcodec_find_decoder)                                           \
  X(avcodec, avcodec_alloc_context3)                                         \
  X(avcodec, avcodec_free_context)                                           \
  X(avcodec, avcodec_parameters_to_context)                                  \
  X(avcodec, avcodec_open2)                                                  \
  X(avcodec, avcodec_flush_buffers)                                          \
  X(avcodec, avcodec_send_packet)                                            \
  X(avcodec, avcodec_receive_frame)                                          \
  X(avcodec, av_packet_alloc)                                                \
  X(avcodec, av_packet_free)                                                 \
  X(avcodec, av_packet_unref)                                                \
  X(swscale, sws_isSupportedInput)                                           \
  X(swscale, sws_getContext)                                                 \
  X(swscale, sws_scale)                                                      \
  X(swscale, sws_freeContext)                                                \
  X(swresample, swr_alloc_set_opts2)                                         \
  X(swresample, swr_init)                                                    \
  X(swresample, swr_close)                                                   \
  X(swresample, swr_free)                                                    \
  X(swresample, swr_get_out_samples)                                         \
  X(swresample, swr_convert)

struct FfmpegCalls {
#define TESS_FFMPEG_FIELD(library, name) decltype(&::name) name = nullptr;
  TESS_FFMPEG_FUNCTIONS(TESS_FFMPEG_FIELD)
#undef TESS_FFMPEG_FIELD
};

// The functions, the libraries loaded (and FFmpeg's own messages silenced:
// the callers report failures in their own words) by the first call from any
// thread; null when a library or a function cannot be found, and then *why
// (when given) says which, in the loader's words.
const FfmpegCalls* Ffmpeg(std::string* why = nullptr);
// Tests: while set, Ffmpeg() gives this table (a copy of the loaded one with
// calls of the test's own in it, which watch what FFmpeg is handed); null
// goes back to the loaded one.
void SetFfmpegCallsForTests(const FfmpegCalls* calls);
