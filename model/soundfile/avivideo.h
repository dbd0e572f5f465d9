#pragma once
// The video linked to a project: up to two streams of the file, a frame
// decoder for each video stream, the project lengthened to the video; and
// the layout of the strip of frames above the first track (Qt-free: the
// window code paints what it gives). ui thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/video.h"

struct ProjektInfo;
struct ViewSection;

constexpr int kMaxVideoStreams = 2;

struct ProjektVideo {
  int count = 0;  // open streams, 0..2
  VideoStreamKind kinds[kMaxVideoStreams] = {VideoStreamKind::Other, VideoStreamKind::Other};
  std::unique_ptr<VideoFrameDecoder> frames[kMaxVideoStreams];
  int firstVideoStream = -1;  // the first with a decoder
  int64_t lastFrame = -1;     // the frame number computed last
};

// (Re)opens the project's video: "LoadError" when the file cannot be opened
// or gives no stream; "Too many Streams!" past two (the first two stay); a
// video of pictures of no known format is refused with a message naming it.
void OpenVideoFile(ProjektInfo* projekt, const std::string& path);
// Adds the file's streams after those open; lengthens the project to the
// video.
void AddVideoStreams(ProjektInfo* projekt, const std::string& path);
void CloseVideoFrames(ProjektInfo* projekt);
void CloseVideoStreams(ProjektInfo* projekt);

// One picture of the strip: its columns and the frame it shows (-1: none,
// drawn dark grey).
struct VideoPicture {
  int stream;
  int32_t left, right;
  int64_t frame;
};
// The pictures of the strip from left to right (pixels) of the given
// height: for every video stream with a decoder, pictures as wide as a frame
// scaled to the height (plus one), as many as fit whole; the frame under
// each picture's left column in the section, or at the fixed sample
// position when it is not -1.
std::vector<VideoPicture> LayVideoStrip(ProjektInfo* projekt, const ViewSection& section,
                                        int32_t fixedPosition, int32_t left, int32_t right,
                                        int32_t height);
