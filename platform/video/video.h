#pragma once
// Video files over FFmpeg: the length of a file's first video stream. Any
// thread (no state is shared between calls).
#include <cstdint>
#include <string>

// The end of the first video stream (its start plus its length) in whole
// milliseconds, or -1 when the file cannot be opened or has no video stream.
int64_t GetAviVideoLength(const std::string& path);
