/*
 * Replaces or extracts the PCM audio of an AVI file, chunk by chunk. Both jobs first read the
 * header lists, find the first audio stream and build its chunk id from the stream number, then
 * walk the "movi" list and the "rec " lists inside it for chunks with that id. Replacing
 * overwrites the chunk data in place from a wave file, while extracting appends it to the open
 * track files of a project. Both share one chunk hook, run before each audio chunk, and report
 * failures as AVIJOB codes. The header must be read before the stream search, which starts from
 * the "hdrl" position found there.
 */
#include "model/soundfile/aviaudio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "model/base/byteorder.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/store/wavelayout.h"
#include "platform/msg/progress_state.h"
#include "platform/ui/messages.h"

namespace {

constexpr FOURCC kAvi = mmioFOURCC('A', 'V', 'I', ' ');
constexpr FOURCC kAvix = mmioFOURCC('A', 'V', 'I', 'X');
constexpr FOURCC kHdrl = mmioFOURCC('h', 'd', 'r', 'l');
constexpr FOURCC kAvih = mmioFOURCC('a', 'v', 'i', 'h');
constexpr FOURCC kStrl = mmioFOURCC('s', 't', 'r', 'l');
constexpr FOURCC kStrh = mmioFOURCC('s', 't', 'r', 'h');
constexpr FOURCC kStrf = mmioFOURCC('s', 't', 'r', 'f');
constexpr FOURCC kAuds = mmioFOURCC('a', 'u', 'd', 's');
constexpr FOURCC kMovi = mmioFOURCC('m', 'o', 'v', 'i');
constexpr FOURCC kRec = mmioFOURCC('r', 'e', 'c', ' ');
constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');

AviChunkHook gChunkHook;

// A field that lies past the end of a short format block reads as 0, so the accessors need no
// length check of their own.
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
  return b.size() >= at + 2 ? static_cast<uint16_t>(GetLE16(b.data() + at)) : 0;
}
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b.size() >= at + 4 ? GetLE32(b.data() + at) : 0;
}

// A short read counts as a failure.
bool ReadExact(HMMIO file, void* out, int64_t n) { return mmioRead(file, out, n) == n; }

// Reads the data of the chunk just descended into, whole.
bool ReadChunkAlloc(HMMIO file, const MMCKINFO& ck, std::vector<uint8_t>* out) {
  out->resize(ck.cksize);
  return ck.cksize == 0 || ReadExact(file, out->data(), ck.cksize);
}

// An "AVIX" form after the first: an OpenDML file, whose later audio these
// jobs would miss.
bool HasAvixPart(HMMIO file, const MMCKINFO& riff) {
  // RIFF chunks are padded to even length, so an odd size moves the next one by a byte: data at 8
  // with size 101 puts it at 8 + 101 + 1 = 110.
  const int64_t next = riff.dwDataOffset + riff.cksize + (riff.cksize & 1);
  uint8_t head[12];
  // Running into the end of the file here is the normal case: there is no second part.
  if (mmioSeek(file, next, MMIO_SEEK_SET) != next || !ReadExact(file, head, 12)) return false;
  return GetLE32(head) == FOURCC_RIFF && GetLE32(head + 8) == kAvix;
}

}  // namespace

uint16_t AviStreamFormat::Tag() const { return Le16(bytes, 0); }
uint16_t AviStreamFormat::Channels() const { return Le16(bytes, 2); }
uint32_t AviStreamFormat::Rate() const { return Le32(bytes, 4); }
uint32_t AviStreamFormat::BytesPerSecond() const { return Le32(bytes, 8); }
uint16_t AviStreamFormat::BlockAlign() const { return Le16(bytes, 12); }
// A 14-byte format block ends before this field, so it gives 0 there.
uint16_t AviStreamFormat::Bits() const { return Le16(bytes, 14); }

// Tag 1 is PCM. 14 bytes reach up to and including the block align; the bits per sample may be
// missing.
bool IsPcmFormat(const AviStreamFormat& f) { return f.bytes.size() >= 14 && f.Tag() == 1; }

// Blocks too short to hold the common fields are unequal even to themselves. The block align is
// not compared.
bool IsSameFormat(const AviStreamFormat& a, const AviStreamFormat& b) {
  return a.bytes.size() >= 14 && b.bytes.size() >= 14 && a.Tag() == b.Tag() &&
         a.Channels() == b.Channels() && a.Bits() == b.Bits() && a.Rate() == b.Rate();
}

int ReadAviHeader(HMMIO file, AviHeader* h) {
  mmioSeek(file, 0, MMIO_SEEK_SET);
  h->riff = MMCKINFO{};
  h->riff.fccType = kAvi;
  if (mmioDescend(file, &h->riff, nullptr, MMIO_FINDRIFF) != 0) return AVIJOB_AVI_STRUCTURE;
  // The test for a second part moves the file, so the place after the form type is kept and
  // restored for the "hdrl" search.
  const int64_t afterForm = mmioTell(file);
  if (HasAvixPart(file, h->riff)) return AVIJOB_AVI_STRUCTURE;
  mmioSeek(file, afterForm, MMIO_SEEK_SET);
  h->hdrl = MMCKINFO{};
  h->hdrl.fccType = kHdrl;
  if (mmioDescend(file, &h->hdrl, &h->riff, MMIO_FINDLIST) != 0) return AVIJOB_AVI_STRUCTURE;
  MMCKINFO avih{};
  avih.ckid = kAvih;
  // The main header is 56 bytes long; a longer chunk is accepted and only its start is kept.
  if (mmioDescend(file, &avih, &h->hdrl, MMIO_FINDCHUNK) != 0 || avih.cksize < 56 ||
      !ReadExact(file, h->avih, 56))
    return AVIJOB_AVI_STRUCTURE;
  return AVIJOB_DONE;
}

// Gives the index of the first audio stream that has a readable "strf", with its format and
// length, or -1. It sets the file position itself, so it does not matter where the header reading
// ended.
int FindAviAudioStream(HMMIO file, const AviHeader& h, AviStreamFormat* format) {
  // The 4 bytes are the list type "hdrl"; after them comes the first chunk inside the list.
  mmioSeek(file, h.hdrl.dwDataOffset + 4, MMIO_SEEK_SET);
  int index = 0;
  for (;;) {
    MMCKINFO strl{};
    strl.fccType = kStrl;
    if (mmioDescend(file, &strl, &h.hdrl, MMIO_FINDLIST) != 0) return -1;
    MMCKINFO strh{};
    strh.ckid = kStrh;
    uint8_t header[64] = {};
    // The first four bytes of "strh" tell the kind of stream. At most 64 bytes are read, which
    // covers the length field at 32; the rest of a longer header is skipped.
    if (mmioDescend(file, &strh, &strl, MMIO_FINDCHUNK) == 0 && strh.cksize >= 56 &&
        ReadExact(file, header, std::min<uint32_t>(strh.cksize, 64)) &&
        GetLE32(header) == kAuds) {
      // Leaves "strh" so that the search for "strf" goes on behind it, within the same stream
      // list.
      mmioAscend(file, &strh, 0);
      MMCKINFO strf{};
      strf.ckid = kStrf;
      std::vector<uint8_t> bytes;
      if (mmioDescend(file, &strf, &strl, MMIO_FINDCHUNK) == 0 &&
          ReadChunkAlloc(file, strf, &bytes)) {
        format->bytes = std::move(bytes);
        format->length = GetLE32(header + 32);  // dwLength
        return index;
      }
    }
    // Goes to the next stream list from the offsets of this one, since the tests above may have
    // stopped anywhere inside it.
    mmioSeek(file, strl.dwDataOffset + strl.cksize + (strl.cksize & 1), MMIO_SEEK_SET);
    // Streams of every kind are counted, because the chunk ids use this number: with video as
    // stream 0, the audio after it is 1.
    ++index;
  }
}

// Stream 1 gives "01wb". The id is compared as a whole, so chunks of other audio streams are
// passed over.
FOURCC AviAudioChunkId(int stream) {
  char text[16];
  std::snprintf(text, sizeof text, "%02dwb", stream);
  return mmioFOURCC(text[0], text[1], text[2], text[3]);
}

// The message comes up only for a readable AVI without an audio stream; a file whose header fails
// gives 0 silently.
int AviHasAudio(HMMIO file) {
  AviHeader h;
  if (ReadAviHeader(file, &h) != AVIJOB_DONE) return 0;
  AviStreamFormat format;
  if (FindAviAudioStream(file, h, &format) >= 0) return 1;
  MessageBoxId(113, MB_OK);
  return 0;
}

// One frame of silence. 8-bit PCM is unsigned, so its middle is 0x80; wider samples are signed and
// rest at 0. Stereo at 8 bits gives 80 80, stereo at 16 bits four zero bytes. Missing bits or
// channels count as one byte or one channel, so the frame is not empty and can be divided by.
std::vector<uint8_t> MakeSilencePattern(const AviStreamFormat& f) {
  const int bytes = f.Bits() == 8 ? 1 : std::max(1, (f.Bits() + 7) / 8);
  std::vector<uint8_t> one(static_cast<size_t>(bytes), f.Bits() == 8 ? 0x80 : 0x00);
  std::vector<uint8_t> frame;
  for (int c = 0; c < std::max<int>(1, f.Channels()); ++c) frame.insert(frame.end(), one.begin(), one.end());
  return frame;
}

bool WriteSilence(HMMIO file, int64_t n, const AviStreamFormat& format) {
  // Called for every audio chunk, mostly with nothing to write: the block is
  // only made for what is written.
  if (n <= 0) return true;
  const std::vector<uint8_t> pattern = MakeSilencePattern(format);
  const int64_t frame = std::ssize(pattern);
  // With 4-byte frames, n = 10 gives 8 bytes of whole frames and 2 left over.
  const int64_t whole = n / frame * frame;
  if (whole > 0) {
    // The block holds whole frames only, so that writing it repeatedly keeps the pattern in step.
    // It is no longer than needed, and at least one frame even if a frame exceeds the block size.
    std::vector<uint8_t> block(static_cast<size_t>(std::min(whole, std::max(frame, kAviBlockBytes / frame * frame))));
    std::memcpy(block.data(), pattern.data(), pattern.size());
    // The filled part is copied behind itself and doubles each time, 4, 8, 16 bytes and so on; the
    // last copy is cut to what is still free.
    for (size_t have = pattern.size(); have < block.size(); have *= 2)
      std::memcpy(block.data() + have, block.data(), std::min(have, block.size() - have));
    for (int64_t done = 0; done < whole;) {
      const int64_t m = std::min<int64_t>(whole - done, std::ssize(block));
      if (mmioWrite(file, block.data(), m) != m) return false;
      done += m;
    }
  }
  // Less than a frame left: zeros.
  const std::vector<uint8_t> rest(static_cast<size_t>(n - whole), 0);
  return rest.empty() || mmioWrite(file, rest.data(), std::ssize(rest)) == std::ssize(rest);
}

bool CopyAudioBytes(HMMIO from, HMMIO to, int64_t n) { return n <= 0 || mmioCopy(from, to, n, kAviBlockBytes) == n; }

// The bar takes 32-bit values, so a larger total is halved until it fits: 6,000,000,000 bytes give
// a shift of 1 and a range of 3,000,000,000. Advance must use the same shift.
AviJobProgress::AviJobProgress(CProgressState& state, int64_t total) : state_(state) {
  while (shift_ < 62 && (total >> shift_) > int64_t{UINT32_MAX}) ++shift_;
  state_.SetRange(0, static_cast<uint32_t>(std::max<int64_t>(total, 0) >> shift_));
}

// Bytes are summed unshifted, so small chunks are not lost to rounding. The position is capped
// because the chunks may hold more than the header's length announced.
void AviJobProgress::Advance(int64_t bytes) {
  done_ += bytes;
  state_.SetPos(static_cast<uint32_t>(std::min<int64_t>(done_ >> shift_, UINT32_MAX)));
}

void SetAviChunkHook(AviChunkHook hook) { gChunkHook = std::move(hook); }

// The hook sees the number before it is raised, so the first chunk is 0. The number goes up
// without a hook too.
void RunAviChunkHook(int* chunk, CProgressState& progress) {
  if (gChunkHook) gChunkHook(*chunk, progress);
  ++*chunk;
}

namespace {

// Closes the files of a job on every path.
struct JobFiles {
  HMMIO avi = nullptr;
  HMMIO wave = nullptr;
  ~JobFiles() {
    if (avi) Close(avi);
    if (wave) Close(wave);
  }
};

// The wave's "fmt " and the position and size of its "data".
int ReadWaveForJob(HMMIO wave, AviStreamFormat* format, MMCKINFO* data) {
  MMCKINFO riff{};
  riff.fccType = kWave;
  if (mmioDescend(wave, &riff, nullptr, MMIO_FINDRIFF) != 0) return AVIJOB_WAVE_STRUCTURE;
  MMCKINFO fmt{};
  fmt.ckid = kFmt;
  if (mmioDescend(wave, &fmt, &riff, MMIO_FINDCHUNK) != 0 ||
      !ReadChunkAlloc(wave, fmt, &format->bytes))
    return AVIJOB_WAVE_STRUCTURE;
  // The search for "data" starts behind "fmt ", and success leaves the file at the first sample
  // byte.
  mmioAscend(wave, &fmt, 0);
  *data = MMCKINFO{};
  data->ckid = kData;
  if (mmioDescend(wave, data, &riff, MMIO_FINDCHUNK) != 0) return AVIJOB_WAVE_STRUCTURE;
  return AVIJOB_DONE;
}

}  // namespace

// Only the bytes inside existing audio chunks are written. Chunk sizes and positions stay as they
// were, so headers and index need no update. After a cancel or a write error the chunks already
// replaced keep the new sound.
int ReplaceAviAudioJob(const AviJobParams& job, CProgressState& progress) {
  JobFiles files;
  std::string aviName = job.aviPath;
  files.avi = MyOpenFile(aviName, MMIO_READWRITE, 0);
  if (!files.avi) return AVIJOB_AVI_OPEN;
  AviHeader h;
  if (ReadAviHeader(files.avi, &h) != AVIJOB_DONE) return AVIJOB_AVI_STRUCTURE;
  AviStreamFormat aviFormat;
  const int stream = FindAviAudioStream(files.avi, h, &aviFormat);
  if (stream < 0) return AVIJOB_NO_AUDIO;
  if (aviFormat.BlockAlign() == 0 || aviFormat.Rate() == 0 || aviFormat.Rate() > kMaxFileRate)
    return AVIJOB_AVI_STRUCTURE;

  std::string waveName = job.secondPath;
  files.wave = MyOpenFile(waveName, MMIO_READ, 0);
  if (!files.wave) return AVIJOB_WAVE_OPEN;
  AviStreamFormat waveFormat;
  MMCKINFO data;
  const int waveResult = ReadWaveForJob(files.wave, &waveFormat, &data);
  // Only a wave without a readable format ends the job here. If just its "data" is missing, the
  // format errors below are reported first.
  if (waveResult == AVIJOB_WAVE_STRUCTURE && waveFormat.bytes.empty()) return waveResult;
  if (!IsPcmFormat(aviFormat)) return AVIJOB_NOT_PCM;
  if (!IsSameFormat(aviFormat, waveFormat)) return AVIJOB_FORMATS_DIFFER;
  if (waveResult != AVIJOB_DONE) return waveResult;
  // A "data" size larger than the file is cut to what is there: 1000 announced with 600 present
  // gives 600, and silence fills the rest.
  int64_t waveLeft = std::min<int64_t>(data.cksize, mmioLength(files.wave) - data.dwDataOffset);

  // The stream search left the file inside "hdrl"; "movi" is searched from the first chunk after
  // the form type.
  mmioSeek(files.avi, h.riff.dwDataOffset + 4, MMIO_SEEK_SET);
  MMCKINFO movi{};
  movi.fccType = kMovi;
  if (mmioDescend(files.avi, &movi, &h.riff, MMIO_FINDLIST) != 0) return AVIJOB_AVI_STRUCTURE;

  AviJobProgress bar(progress, int64_t{aviFormat.BlockAlign()} * aviFormat.length);
  const FOURCC audioId = AviAudioChunkId(stream);
  int chunkNumber = 0;
  bool failed = false;
  // Overwrites one audio chunk from its start; the file is left after it.
  auto replace = [&](const MMCKINFO& ck) {
    // A chunk of 4000 bytes with 1500 left in the wave gets those 1500 and 2500 bytes of silence.
    // Once the wave is used up, every further chunk becomes silence. The wave itself is read
    // straight on from chunk to chunk.
    const int64_t fromWave = std::min<int64_t>(ck.cksize, waveLeft);
    mmioSeek(files.avi, ck.dwDataOffset, MMIO_SEEK_SET);
    if (!CopyAudioBytes(files.wave, files.avi, fromWave) ||
        !WriteSilence(files.avi, ck.cksize - fromWave, aviFormat)) {
      failed = true;
      return;
    }
    waveLeft -= fromWave;
    bar.Advance(ck.cksize);
  };
  // Before each audio chunk: the hook, then the cancel test.
  auto goOn = [&] {
    RunAviChunkHook(&chunkNumber, progress);
    return !progress.IsCancelled();
  };
  MMCKINFO ck{};
  // Without a search flag the descend takes whatever chunk comes next, and it fails at the end of
  // "movi", which ends the loop.
  while (!failed && !progress.IsCancelled() && mmioDescend(files.avi, &ck, &movi, 0) == 0) {
    if (ck.ckid == FOURCC_LIST && ck.fccType == kRec) {
      MMCKINFO inner{};
      while (!failed && mmioDescend(files.avi, &inner, &ck, 0) == 0) {
        if (inner.ckid == audioId) {
          // This leaves only the "rec " list; the outer loop then stops at its own cancel test.
          if (!goOn()) break;
          replace(inner);
        }
        // An absolute seek, because the file may stand at the start of a skipped chunk or at the
        // end of a replaced one.
        mmioSeek(files.avi, inner.dwDataOffset + inner.cksize + (inner.cksize & 1), MMIO_SEEK_SET);
      }
    } else if (ck.ckid == audioId) {
      if (!goOn()) break;
      replace(ck);
    }
    mmioSeek(files.avi, ck.dwDataOffset + ck.cksize + (ck.cksize & 1), MMIO_SEEK_SET);
  }
  // A write error outranks a cancel.
  if (failed) return AVIJOB_WRITE;
  return progress.IsCancelled() ? AVIJOB_CANCELLED : AVIJOB_DONE;
}

namespace {

// The chunk data of one audio chunk into the track files: whole, or each
// frame's first half to the first file and its second to the second, a frame
// cut by the chunk's end carried over to the next chunk.
class AudioSink {
 public:
  AudioSink(HMMIO first, HMMIO second, int frameBytes)
      : first_(first), second_(second), frame_(frameBytes) {}
  bool Take(HMMIO avi, int64_t n) {
    // Without a second file nothing is split, and a frame cut by the chunk's end needs no care:
    // the next chunk's bytes follow directly.
    if (!second_) {
      bytes_ += n;
      return CopyAudioBytes(avi, first_, n);
    }
    const int half = frame_ / 2;
    for (int64_t done = 0; done < n;) {
      const int64_t m = std::min<int64_t>(n - done, kAviBlockBytes);
      // The cut frame from last time goes in front of the new bytes. With 4-byte frames a chunk of
      // 10 gives 2 frames and carries 2 bytes; a following chunk of 6 then makes 8 bytes, again 2
      // whole frames.
      in_.resize(carry_.size() + static_cast<size_t>(m));
      std::copy(carry_.begin(), carry_.end(), in_.begin());
      if (!ReadExact(avi, in_.data() + carry_.size(), m)) return false;
      const size_t frames = in_.size() / frame_;
      left_.resize(frames * half);
      right_.resize(frames * half);
      for (size_t k = 0; k < frames; ++k) {
        // For 16-bit stereo a half is 2 bytes: left sample to the first file, right sample to the
        // second.
        std::copy_n(&in_[k * frame_], half, &left_[k * half]);
        std::copy_n(&in_[k * frame_ + half], half, &right_[k * half]);
      }
      carry_.assign(in_.begin() + static_cast<std::ptrdiff_t>(frames * frame_), in_.end());
      const int64_t out = std::ssize(left_);
      if (out && (mmioWrite(first_, left_.data(), out) != out ||
                  mmioWrite(second_, right_.data(), out) != out))
        return false;
      // Only frames written to both files count; a part still carried when the job ends is left
      // out.
      bytes_ += static_cast<int64_t>(frames) * frame_;
      done += m;
    }
    return true;
  }
  int64_t Bytes() const { return bytes_; }

 private:
  HMMIO first_, second_;
  int frame_;
  int64_t bytes_ = 0;
  std::vector<uint8_t> in_, left_, right_, carry_;
};

// Gives the track's open file, set to the start of its sample data, or null if the project, track
// or file is missing or the seek fails. The file still belongs to the track, so the job must not
// close it.
HMMIO TrackFile(ProjektInfo* p, int n) {
  SampleInfo* t = p ? GetTrack(p, n) : nullptr;
  if (!t || !t->si_Extension || !t->si_Extension->se_File) return nullptr;
  const int64_t at = t->si_Extension->se_DataOffset;
  return mmioSeek(t->si_Extension->se_File, at, MMIO_SEEK_SET) == at ? t->si_Extension->se_File
                                                                     : nullptr;
}

}  // namespace

int ExtractAviAudioJob(AviJobParams& job, CProgressState& progress) {
  // Cleared first, so that a job that returns early reports no frames.
  job.framesCopied = 0;
  std::string name = job.aviPath;
  HMMIO avi = MyOpenFile(name, MMIO_READ, 0);
  if (!avi) return AVIJOB_AVI_OPEN;
  struct Closer {
    HMMIO f;
    ~Closer() { Close(f); }
  } closer{avi};
  AviHeader h;
  if (ReadAviHeader(avi, &h) != AVIJOB_DONE) return AVIJOB_AVI_STRUCTURE;
  AviStreamFormat format;
  const int stream = FindAviAudioStream(avi, h, &format);
  if (stream < 0) return AVIJOB_AVI_STRUCTURE;
  if (!IsPcmFormat(format)) return AVIJOB_NOT_PCM;
  const int frame = format.BlockAlign();
  // A rate past any real one would turn negative as a project's rate.
  if (frame == 0 || format.Rate() == 0 || format.Rate() > kMaxFileRate || (job.split && frame % 2))
    return AVIJOB_AVI_STRUCTURE;
  HMMIO first = TrackFile(job.target, 0);
  HMMIO second = job.split ? TrackFile(job.target, 1) : nullptr;
  if (!first || (job.split && !second)) return AVIJOB_WRITE;

  mmioSeek(avi, h.riff.dwDataOffset + 4, MMIO_SEEK_SET);
  MMCKINFO movi{};
  movi.fccType = mmioFOURCC('m', 'o', 'v', 'i');
  if (mmioDescend(avi, &movi, &h.riff, MMIO_FINDLIST) != 0) return AVIJOB_NO_AUDIO_DATA;
  AviJobProgress bar(progress, int64_t{frame} * format.length);
  AudioSink sink(first, second, frame);
  const FOURCC audioId = AviAudioChunkId(stream);
  const FOURCC rec = mmioFOURCC('r', 'e', 'c', ' ');
  int chunkNumber = 0;
  bool found = false, failed = false;
  // Handles one audio chunk and tells whether to go on. The cancel test follows the hook, so a
  // cancel made during the hook stops the job before this chunk is copied.
  auto take = [&](const MMCKINFO& ck) {
    RunAviChunkHook(&chunkNumber, progress);
    if (progress.IsCancelled()) return false;
    // Set even for an empty chunk: the result then is done with 0 frames, not missing audio data.
    found = true;
    mmioSeek(avi, ck.dwDataOffset, MMIO_SEEK_SET);
    if (!sink.Take(avi, ck.cksize)) {
      failed = true;
      return false;
    }
    bar.Advance(ck.cksize);
    return true;
  };
  MMCKINFO ck{};
  bool going = true;
  while (going && mmioDescend(avi, &ck, &movi, 0) == 0) {
    if (ck.ckid == FOURCC_LIST && ck.fccType == rec) {
      MMCKINFO inner{};
      while (going && mmioDescend(avi, &inner, &ck, 0) == 0) {
        if (inner.ckid == audioId) going = take(inner);
        // Skips to the next chunk from the offsets, also after a failed copy; the loop condition
        // then ends the walk.
        mmioSeek(avi, inner.dwDataOffset + inner.cksize + (inner.cksize & 1), MMIO_SEEK_SET);
      }
    } else if (ck.ckid == audioId) {
      going = take(ck);
    }
    mmioSeek(avi, ck.dwDataOffset + ck.cksize + (ck.cksize & 1), MMIO_SEEK_SET);
  }
  // Set after a cancel or failure as well, so the caller learns how much arrived. Bytes short of a
  // whole frame are dropped by the division: 4003 bytes at 4 per frame are 1000 frames.
  job.framesCopied = sink.Bytes() / frame;
  if (failed) return AVIJOB_WRITE;
  if (progress.IsCancelled()) return AVIJOB_CANCELLED;
  return found ? AVIJOB_DONE : AVIJOB_NO_AUDIO_DATA;
}
