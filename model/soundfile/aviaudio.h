#pragma once
// The audio of AVI files, read and written directly as RIFF: the header and
// the audio stream's format, the chunks of the audio stream, silence, and the
// job that overwrites an AVI's audio in place with a wave's. The jobs run on
// a worker thread while the user-interface thread waits in the progress
// dialog; they touch only their own files and report through the progress
// state.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/file/file.h"
#include "platform/riff/riff.h"

class CProgressState;
struct ProjektInfo;

// Job results.
constexpr int AVIJOB_DONE = 0;
constexpr int AVIJOB_AVI_OPEN = 1;        // the AVI cannot be opened
constexpr int AVIJOB_AVI_STRUCTURE = 2;   // no "AVI " form, "hdrl", "avih", "movi"; an "AVIX" part
constexpr int AVIJOB_WAVE_OPEN = 3;
constexpr int AVIJOB_WAVE_STRUCTURE = 4;  // no "WAVE" form, "fmt " or "data"
constexpr int AVIJOB_WRITE = 5;
constexpr int AVIJOB_NO_AUDIO = 6;
constexpr int AVIJOB_NOT_PCM = 7;
constexpr int AVIJOB_CANCELLED = 8;
constexpr int AVIJOB_FORMATS_DIFFER = 9;
constexpr int AVIJOB_NO_AUDIO_DATA = 10;

// Job types.
constexpr int AVIJOB_EXTRACT = 1;
constexpr int AVIJOB_REPLACE = 2;
constexpr int AVIJOB_COPY = 3;

struct AviJobParams {
  int32_t type = 0;
  std::string aviPath;
  std::string secondPath;  // job 1: the new project's file; 2: the wave; 3: the new AVI
  std::string wavePath;    // job 3
  ProjektInfo* target = nullptr;  // job 1
  ProjektInfo* vip = nullptr;     // job 1
  // Job 1 with a project of two tracks from stereo audio: split into them.
  bool split = false;
  // Written by job 1 for its caller: the frames it copied.
  int64_t framesCopied = 0;
};

// The format record of an audio stream or wave ("strf" or "fmt " bytes) and,
// for a stream, its length in samples.
struct AviStreamFormat {
  std::vector<uint8_t> bytes;
  int64_t length = 0;
  uint16_t Tag() const;
  uint16_t Channels() const;
  uint32_t Rate() const;
  uint32_t BytesPerSecond() const;
  uint16_t BlockAlign() const;
  uint16_t Bits() const;
};
bool IsPcmFormat(const AviStreamFormat& f);
bool IsSameFormat(const AviStreamFormat& a, const AviStreamFormat& b);

// Blocks of file data move at most this many bytes at a time.
constexpr int64_t kAviBlockBytes = 65520;

// The "AVI " form and its "hdrl" list with the 56-byte main header.
struct AviHeader {
  MMCKINFO riff;
  MMCKINFO hdrl;
  uint8_t avih[56] = {};
};
// Reads the header from the file's start: AVIJOB_DONE, or
// AVIJOB_AVI_STRUCTURE (also for a file that goes on in an "AVIX" form).
int ReadAviHeader(HMMIO file, AviHeader* header);
// The first "auds" stream whose "strf" reads whole: its index (from 0) with
// its format and length, or -1.
int FindAviAudioStream(HMMIO file, const AviHeader& header, AviStreamFormat* format);
// The id of stream n's audio chunks, "nnwb".
FOURCC AviAudioChunkId(int stream);
// 1 when the open AVI has an audio stream; 113 is shown when its header reads
// but it has none.
int AviHasAudio(HMMIO file);

// One silent frame of the format: 0x80 per 8-bit sample, zeros otherwise.
std::vector<uint8_t> MakeSilencePattern(const AviStreamFormat& format);
// Writes n bytes of silence at the file's position: false on a short write.
bool WriteSilence(HMMIO file, int64_t n, const AviStreamFormat& format);
// Copies n bytes from one file's position to the other's: false when a read
// or write falls short.
bool CopyAudioBytes(HMMIO from, HMMIO to, int64_t n);

// Job 2: overwrites the audio chunks of the AVI (aviPath) in place with the
// wave's data (secondPath), silence past its end. A cancel stops before the
// next audio chunk.
int ReplaceAviAudioJob(const AviJobParams& job, CProgressState& progress);

// Job 1: copies the audio chunks of the AVI (aviPath) into the target
// project's open track files from their data offsets, split by channel when
// asked; the copied frames go into job.framesCopied. The project itself is
// the caller's (ui thread), before and after.
int ExtractAviAudioJob(AviJobParams& job, CProgressState& progress);

// Progress of a job over a 64-bit amount, scaled into the state's range.
class AviJobProgress {
 public:
  AviJobProgress(CProgressState& state, int64_t total);
  void Advance(int64_t bytes);

 private:
  CProgressState& state_;
  int shift_ = 0;
  int64_t done_ = 0;
};

// A test's look at the jobs' chunk loops: called on the worker with the
// running number of the audio chunk (from 0) and the job's progress state
// at each cancel test. Null: none.
using AviChunkHook = std::function<void(int chunk, CProgressState& progress)>;
void SetAviChunkHook(AviChunkHook hook);
// Calls the hook (when set) with the next running number.
void RunAviChunkHook(int* chunk, CProgressState& progress);
