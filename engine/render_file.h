#pragma once
// Offline rendering: the same units and renderers that feed the sound cards,
// run without a device in play-once mode as fast as the machine allows,
// into a RIFF WAVE file or block by block for a reader that pulls bytes. A
// file and the stream carry the unit's channels as 16-bit samples (a
// one-channel VIP or a one-track project gives mono). ui thread.
#include <cstdint>
#include <string>

#include "platform/file/file.h"

struct ProjektInfo;

// The project's output from 0 to min(length, maximum) as a RIFF WAVE file.
// The file appears only when complete: it is written to a temporary that
// replaces the target at the end, so that a failed render or a full disk
// leaves an old file as it was and no partial one. 1 on success; 0 after the
// failure was reported.
// (In the engine's namespace: the model reaches it through a service wrapper
// of the same name.)
namespace engine {
int RenderProjektToWaveFile(ProjektInfo* projekt, const std::string& name, int32_t maximum);
}  // namespace engine
// The render loop writing into an open file at its position: 1, or 0 when a
// render failed or a write came out short (reported).
int RenderToFile(ProjektInfo* projekt, HMMIO file, const std::string& name, int32_t maximum);

// The pull stream: blocks of 64000 frames rendered one ahead of the reader.
// Start gives 0 when nothing can be rendered. Read copies n bytes into
// destination (null: skips them; the first skip after the start is
// ignored) and gives n, or 0 when a render failed; past the end the bytes
// are silence. End restores the buffer setting and closes the unit.
constexpr int32_t kStreamBlockFrames = 64000;
int StartRenderStream(ProjektInfo* projekt);
int64_t ReadRenderStream(void* destination, int64_t n);
int EndRenderStream();

// A render into a file runs: a WAVE file, a bounce, the pull stream, or a
// job that holds a scope (a CD write, from its first to its last copy). The
// play units are the render's then: what comes from outside to play, stop,
// locate or load (a peer's control message, a remote's code) must wait.
bool FileRenderRunning();
class FileRenderScope {
 public:
  FileRenderScope();
  ~FileRenderScope();
  FileRenderScope(const FileRenderScope&) = delete;
  FileRenderScope& operator=(const FileRenderScope&) = delete;
};

// The largest magnitude of count samples and previous.
int32_t PeakOfSamples(const int16_t* samples, int32_t count, int32_t previous);
// count / 2 interleaved frames into two mono buffers.
void SplitStereo(const int16_t* stereo, int16_t* left, int16_t* right, int32_t count);
