#pragma once
// What a media backend does beside the clock media.cpp keeps for every
// device. ui thread.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/media/media.h"

class MediaBackend {
 public:
  virtual ~MediaBackend() = default;
  virtual bool Open(uint32_t device, const std::string& path, std::string* error) = 0;
  // Every command but Open; Close also forgets the device. True with
  // *error set: done, with a failure of a part to report.
  virtual bool Command(uint32_t device, MediaCommand command, int64_t arg, std::string* error) = 0;
  virtual const uint32_t* Picture(uint32_t device, int64_t ms, int* width, int* height) = 0;
};

std::unique_ptr<MediaBackend> MakeNullMediaBackend();
std::unique_ptr<MediaBackend> MakeFfmpegMediaBackend();
