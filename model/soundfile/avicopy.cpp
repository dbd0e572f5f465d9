/*
 * Builds a new RIFF AVI from a source AVI and a PCM wave. CopyAviWithAudioJob owns the three file
 * handles and hands them to a CopyJob, whose Run first opens the inputs and checks their formats,
 * then writes the main header and the stream lists. WalkMovi next goes through the source's "movi"
 * in file order, copying chunks and putting wave data in the place of the old audio, while it
 * gathers index entries and the largest size written. Run ends by writing "idx1" from those
 * entries and by rewriting the main header, whose buffer figures are known only then.
 */
#include "model/soundfile/avicopy.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/base/byteorder.h"
#include "model/soundfile/aviaudio.h"
#include "platform/msg/progress_state.h"

namespace {

constexpr FOURCC kAvi = mmioFOURCC('A', 'V', 'I', ' ');
constexpr FOURCC kHdrl = mmioFOURCC('h', 'd', 'r', 'l');
constexpr FOURCC kAvih = mmioFOURCC('a', 'v', 'i', 'h');
constexpr FOURCC kStrl = mmioFOURCC('s', 't', 'r', 'l');
constexpr FOURCC kStrh = mmioFOURCC('s', 't', 'r', 'h');
constexpr FOURCC kStrf = mmioFOURCC('s', 't', 'r', 'f');
constexpr FOURCC kMovi = mmioFOURCC('m', 'o', 'v', 'i');
constexpr FOURCC kRec = mmioFOURCC('r', 'e', 'c', ' ');
constexpr FOURCC kIdx1 = mmioFOURCC('i', 'd', 'x', '1');
constexpr FOURCC kJunk = mmioFOURCC('J', 'U', 'N', 'K');
constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');
constexpr FOURCC kAuds = mmioFOURCC('a', 'u', 'd', 's');
constexpr uint32_t kHasIndex = 0x10;
// Chunk sizes and index offsets are 32-bit fields in RIFF, so the output has to stay within this
// many bytes.
constexpr int64_t kRiffLimit = int64_t{UINT32_MAX};

// Fields of the 56-byte main header.
constexpr int kAvihMicroSecPerFrame = 0;
constexpr int kAvihMaxBytesPerSec = 4;
constexpr int kAvihFlags = 12;
constexpr int kAvihTotalFrames = 16;
constexpr int kAvihInitialFrames = 20;
constexpr int kAvihStreams = 24;
constexpr int kAvihSuggestedBuffer = 28;

// One 16-byte record of "idx1", widened to 64 bits so that a range test can come before narrowing.
// The data position of a list is that of its type word, so the first chunk in "movi" has the
// offset 4, not 0.
struct IndexEntry {
  FOURCC id;
  uint32_t flags;
  int64_t offset;  // from the data position of "movi" to the chunk's header
  int64_t size;
};

// Closes whatever was opened on each of Run's many early returns. The handles are closed by the
// time the job function returns, so its caller can delete the output.
struct Files {
  HMMIO source = nullptr, wave = nullptr, output = nullptr;
  ~Files() {
    if (source) Close(source);
    if (wave) Close(wave);
    if (output) Close(output);
  }
};

// Chunks are padded to an even length and the pad byte is not part of cksize: data at 100 with a
// size of 5 ends at 106. A seek without the pad would make the next descend read its id one byte
// off.
int64_t End(const MMCKINFO& ck) { return ck.dwDataOffset + ck.cksize + (ck.cksize & 1); }

bool ReadExact(HMMIO file, void* out, int64_t n) { return mmioRead(file, out, n) == n; }

bool WriteExact(HMMIO file, const void* data, int64_t n) { return mmioWrite(file, data, n) == n; }

// The copy of one chunk, a LIST or RIFF with its type and its chunks.
bool CopyChunkTree(HMMIO from, HMMIO to, const MMCKINFO& ck) {
  // The new chunk starts without a size; the ascend at the end fills it in from what was written.
  // For a list the source must stand just behind the type word, where the descend left it, while a
  // plain chunk seeks to its own data.
  MMCKINFO out{};
  out.ckid = ck.ckid;
  if (ck.ckid == FOURCC_LIST || ck.ckid == FOURCC_RIFF) {
    out.fccType = ck.fccType;
    if (mmioCreateChunk(to, &out, ck.ckid == FOURCC_LIST ? MMIO_CREATELIST : MMIO_CREATERIFF))
      return false;
    MMCKINFO inner{};
    while (mmioDescend(from, &inner, &ck, 0) == 0) {
      if (!CopyChunkTree(from, to, inner)) return false;
      // The recursive copy may stop before the pad byte or deep inside a nested list, so the
      // position is set anew before the next descend.
      mmioSeek(from, End(inner), MMIO_SEEK_SET);
    }
  } else {
    if (mmioCreateChunk(to, &out, 0)) return false;
    mmioSeek(from, ck.dwDataOffset, MMIO_SEEK_SET);
    if (!CopyAudioBytes(from, to, ck.cksize)) return false;
  }
  return mmioAscend(to, &out, 0) == 0;
}

// The 64 bytes of a "strh"; fields not set here stay zero. The value at 24 divided by the one at
// 20 is the sample rate: 16-bit stereo at 44100 Hz gives 176400 / 4 = 44100. With 1764 frames per
// video frame, the buffer size at 36 becomes 1764 * 4 = 7056 bytes.
std::vector<uint8_t> MakeAudioStreamHeader(const uint8_t* avih, const AviStreamFormat& wave,
                                           uint32_t length, uint32_t framesPerVideoFrame) {
  std::vector<uint8_t> h(64, 0);
  PutLE32(&h[0], kAuds);
  PutLE32(&h[8], 0x100);
  PutLE16(&h[12], 1);
  PutLE16(&h[14], 1);
  PutLE32(&h[16], GetLE32(avih + kAvihInitialFrames));
  PutLE32(&h[20], wave.BlockAlign());
  PutLE32(&h[24], wave.BlockAlign() * wave.Rate());
  PutLE32(&h[32], length);
  PutLE32(&h[36], framesPerVideoFrame * wave.BlockAlign());
  PutLE32(&h[40], 10000);
  PutLE32(&h[44], wave.BlockAlign());
  return h;
}

// The header has to come before the format, as AVI lays down for a stream list. Each chunk is
// ascended before the next is created, which sets its size and pads an odd one.
bool WriteStreamList(HMMIO to, const std::vector<uint8_t>& strh, const std::vector<uint8_t>& strf) {
  MMCKINFO list{};
  list.fccType = kStrl;
  if (mmioCreateChunk(to, &list, MMIO_CREATELIST)) return false;
  for (auto [id, bytes] : {std::pair{kStrh, &strh}, std::pair{kStrf, &strf}}) {
    MMCKINFO ck{};
    ck.ckid = id;
    if (mmioCreateChunk(to, &ck, 0) || !WriteExact(to, bytes->data(), std::ssize(*bytes)) ||
        mmioAscend(to, &ck, 0))
      return false;
  }
  return mmioAscend(to, &list, 0) == 0;
}

// The source's "idx1", searched from the file's position within the form.
bool ReadAviIndex(HMMIO file, const MMCKINFO& form, std::vector<IndexEntry>* entries) {
  // The position is put back whether or not an index is found. A trailing piece shorter than 16
  // bytes is dropped: 40 bytes give two entries.
  const int64_t at = mmioTell(file);
  MMCKINFO idx{};
  idx.ckid = kIdx1;
  bool ok = mmioDescend(file, &idx, &form, MMIO_FINDCHUNK) == 0;
  if (ok) {
    std::vector<uint8_t> bytes(idx.cksize / 16 * 16);
    ok = ReadExact(file, bytes.data(), std::ssize(bytes));
    for (size_t k = 0; ok && k < bytes.size(); k += 16)
      entries->push_back({GetLE32(&bytes[k]), GetLE32(&bytes[k + 4]), GetLE32(&bytes[k + 8]),
                          GetLE32(&bytes[k + 12])});
  }
  mmioSeek(file, at, MMIO_SEEK_SET);
  if (!ok) entries->clear();
  return ok;
}

// Good for a single Run: the counters and the two indexes start from their initializers and are
// not reset. Run must set the ids, formats, rates and "movi" positions before it calls WalkMovi.
class CopyJob {
 public:
  CopyJob(Files& f, CProgressState& progress) : f_(f), progress_(progress) {}
  int Run(const std::string& source, const std::string& output, const std::string& wave);

 private:
  int WalkMovi(const MMCKINFO& parent);
  bool CopyIndexed(const MMCKINFO& ck);
  bool WriteAudioChunk(int64_t size);
  // Frames of the wave due by the end of video frame k.
  int64_t WaveFramesBy(int64_t k) const { return k * rate_ * period_ / 1'000'000; }
  // Called after each chunk, so a copy that outgrows the 32-bit fields stops at that chunk and not
  // at the end of the file.
  bool Track(int64_t size) {
    largest_ = std::max(largest_, size);
    return mmioTell(f_.output) < kRiffLimit;
  }

  Files& f_;
  CProgressState& progress_;
  AviStreamFormat waveFormat_, oldFormat_;
  FOURCC audioId_ = 0;
  // WaveFramesBy multiplies before it divides, and callers take differences of its results, so
  // rounding never adds up. At 44100 Hz and 33367 µs the frames due are 1471, 2942 and 4414, which
  // makes chunks of 1471, 1471 and 1472 frames.
  int64_t period_ = 0, rate_ = 0;  // µs per video frame, the wave's rate
  int64_t waveLeft_ = 0;
  int64_t recLists_ = 0;           // "rec " lists written
  int64_t oldBytes_ = 0;           // of the old audio stream's chunks met
  int64_t largest_ = 0;
  int64_t sourceMovi_ = 0, outputMovi_ = 0;
  std::vector<IndexEntry> sourceIndex_, outputIndex_;
  size_t searchFrom_ = 0;
  int chunkNumber_ = 0;
  bool replacing_ = false;         // the source has an audio stream
  AviJobProgress* bar_ = nullptr;
};

// The wave is read on from where the last call stopped, so nothing else may move its position
// during the walk. With 3000 bytes left, a size of 7056 writes 3000 from the wave and 4056 of
// silence, and later chunks are silence alone. The output position is taken before the chunk is
// created because the index points at the header.
bool CopyJob::WriteAudioChunk(int64_t size) {
  MMCKINFO ck{};
  ck.ckid = audioId_;
  const int64_t header = mmioTell(f_.output);
  const int64_t fromWave = std::min(size, waveLeft_);
  if (mmioCreateChunk(f_.output, &ck, 0) || !CopyAudioBytes(f_.wave, f_.output, fromWave) ||
      !WriteSilence(f_.output, size - fromWave, waveFormat_) || mmioAscend(f_.output, &ck, 0))
    return false;
  waveLeft_ -= fromWave;
  outputIndex_.push_back({audioId_, 0, header - outputMovi_, size});
  return Track(size);
}

// A chunk copied whole, with the id and flags of the source's index entry at
// its offset (when there is one). The search goes on from the last match.
bool CopyJob::CopyIndexed(const MMCKINFO& ck) {
  // The data position lies 8 bytes behind the chunk's header, past the id and the size: with
  // "movi" at 2000 and data at 2012 the offset is 4.
  const int64_t sourceOffset = ck.dwDataOffset - 8 - sourceMovi_;
  const int64_t header = mmioTell(f_.output);
  if (!CopyChunkTree(f_.source, f_.output, ck)) return false;
  // This relies on the index being in the order of the chunks in the file. A chunk without an
  // entry is still copied but gets none in the new index, and searchFrom_ stays put, so entries
  // for later chunks are not lost.
  size_t k = searchFrom_;
  while (k < sourceIndex_.size() && sourceIndex_[k].offset < sourceOffset) ++k;
  if (k < sourceIndex_.size() && sourceIndex_[k].offset == sourceOffset) {
    outputIndex_.push_back({sourceIndex_[k].id, sourceIndex_[k].flags, header - outputMovi_,
                            int64_t{ck.cksize}});
    searchFrom_ = k + 1;
  }
  return Track(0);
}

// Expects the source just behind the parent's type word and returns an AVIJOB_ code. A "rec " list
// is rebuilt with one audio chunk at its end, a bare audio chunk is replaced where it stands, and
// other chunks are copied.
int CopyJob::WalkMovi(const MMCKINFO& parent) {
  MMCKINFO ck{};
  while (mmioDescend(f_.source, &ck, &parent, 0) == 0) {
    if (ck.ckid == FOURCC_LIST && ck.fccType == kRec) {
      // The list's entry must precede those of its chunks, but its size is known only after the
      // ascend. Its place is kept as a number, since the vector may move its elements as it grows.
      const size_t listEntry = outputIndex_.size();
      const int64_t header = mmioTell(f_.output);
      outputIndex_.push_back({kRec, 1, header - outputMovi_, 0});
      MMCKINFO out{};
      out.fccType = kRec;
      if (mmioCreateChunk(f_.output, &out, MMIO_CREATELIST)) return AVIJOB_WRITE;
      MMCKINFO inner{};
      while (mmioDescend(f_.source, &inner, &ck, 0) == 0) {
        // Old audio is left out here, however many chunks of it the list has, because the list
        // gets a single new one below. "JUNK" is dropped too.
        if (inner.ckid != audioId_ && inner.ckid != kJunk && !CopyIndexed(inner))
          return AVIJOB_WRITE;
        mmioSeek(f_.source, End(inner), MMIO_SEEK_SET);
      }
      // List k's audio ends where the exact time of video frame k + 1 ends.
      const int64_t frames = WaveFramesBy(recLists_ + 1) - WaveFramesBy(recLists_);
      ++recLists_;
      const int64_t bytes = frames * waveFormat_.BlockAlign();
      if (!WriteAudioChunk(bytes) || mmioAscend(f_.output, &out, 0)) return AVIJOB_WRITE;
      outputIndex_[listEntry].size = out.cksize;
      if (!Track(out.cksize)) return AVIJOB_WRITE;
      bar_->Advance(bytes);
      RunAviChunkHook(&chunkNumber_, progress_);
      if (progress_.IsCancelled()) return AVIJOB_CANCELLED;
    } else if (ck.ckid == audioId_ && replacing_) {
      // The new frames of the span this chunk held of the old stream, its
      // bounds counted from the stream's start in whole frames.
      const int64_t oldBps = oldFormat_.BytesPerSecond();
      // Run has refused a byte rate of zero before this division. Taking both bounds from the
      // running total keeps the rounding from adding up: 5000-byte chunks of 176400 bytes per
      // second become 1360 and then 1361 frames at 48000 Hz.
      const int64_t from = oldBytes_ * rate_ / oldBps;
      oldBytes_ += ck.cksize;
      const int64_t to = oldBytes_ * rate_ / oldBps;
      const int64_t bytes = (to - from) * waveFormat_.BlockAlign();
      if (!WriteAudioChunk(bytes)) return AVIJOB_WRITE;
      bar_->Advance(bytes);
      RunAviChunkHook(&chunkNumber_, progress_);
      if (progress_.IsCancelled()) return AVIJOB_CANCELLED;
    } else if (ck.ckid == FOURCC_LIST) {
      // Any other list is not kept as such: its chunks stand at the top.
      if (int r = WalkMovi(ck)) return r;
    } else if (!CopyIndexed(ck)) {
      return AVIJOB_WRITE;
    }
    mmioSeek(f_.source, End(ck), MMIO_SEEK_SET);
  }
  return AVIJOB_DONE;
}

int CopyJob::Run(const std::string& source, const std::string& output, const std::string& wave) {
  std::string name = source;
  f_.source = MyOpenFile(name, MMIO_READ, 0);
  if (!f_.source) return AVIJOB_AVI_OPEN;
  AviHeader h;
  if (ReadAviHeader(f_.source, &h) != AVIJOB_DONE) return AVIJOB_AVI_STRUCTURE;
  const int found = FindAviAudioStream(f_.source, h, &oldFormat_);
  replacing_ = found >= 0;
  // The stream count: the "strl" lists of "hdrl".
  int streams = 0;
  // The added 4 skips the list's type word, so the search starts at the first chunk within "hdrl".
  mmioSeek(f_.source, h.hdrl.dwDataOffset + 4, MMIO_SEEK_SET);
  for (MMCKINFO strl{0, 0, kStrl, 0, 0};
       mmioDescend(f_.source, &strl, &h.hdrl, MMIO_FINDLIST) == 0;
       mmioSeek(f_.source, End(strl), MMIO_SEEK_SET))
    ++streams;
  // A replaced stream keeps its number; a new one takes the next free number. Two streams without
  // audio give n = 2, a count of 3 and the chunk id "02wb".
  const int n = replacing_ ? found : streams;
  const int count = replacing_ ? streams : streams + 1;
  if (replacing_ && (oldFormat_.BlockAlign() == 0 || oldFormat_.BytesPerSecond() == 0 ||
                     oldFormat_.Rate() == 0))
    return AVIJOB_AVI_STRUCTURE;
  // The period is a divisor for the byte rate at the end, and at zero no wave frames would ever
  // fall due.
  period_ = GetLE32(h.avih + kAvihMicroSecPerFrame);
  if (period_ == 0) return AVIJOB_AVI_STRUCTURE;
  audioId_ = AviAudioChunkId(n);

  std::string waveName = wave;
  f_.wave = MyOpenFile(waveName, MMIO_READ, 0);
  if (!f_.wave) return AVIJOB_WAVE_OPEN;
  MMCKINFO waveForm{};
  waveForm.fccType = kWave;
  if (mmioDescend(f_.wave, &waveForm, nullptr, MMIO_FINDRIFF)) return AVIJOB_WAVE_STRUCTURE;
  MMCKINFO fmt{};
  fmt.ckid = kFmt;
  if (mmioDescend(f_.wave, &fmt, &waveForm, MMIO_FINDCHUNK)) return AVIJOB_WAVE_STRUCTURE;
  // The format record is kept whole, as its bytes are written unchanged as the new stream's
  // "strf".
  waveFormat_.bytes.resize(fmt.cksize);
  if (!ReadExact(f_.wave, waveFormat_.bytes.data(), fmt.cksize)) return AVIJOB_WAVE_STRUCTURE;
  if (!IsPcmFormat(waveFormat_)) return AVIJOB_NOT_PCM;
  if (waveFormat_.BlockAlign() == 0 || waveFormat_.Rate() == 0) return AVIJOB_WAVE_STRUCTURE;
  rate_ = waveFormat_.Rate();

  std::string outName = output;
  f_.output = MyOpenFile(outName, MMIO_CREATE | MMIO_WRITE, 1);
  if (!f_.output) return AVIJOB_WRITE;
  MMCKINFO form{}, hdrl{}, avih{};
  form.fccType = kAvi;
  hdrl.fccType = kHdrl;
  avih.ckid = kAvih;
  uint8_t header[56];
  std::memcpy(header, h.avih, 56);
  PutLE32(header + kAvihStreams, static_cast<uint32_t>(count));
  PutLE32(header + kAvihFlags, GetLE32(header + kAvihFlags) | kHasIndex);
  if (mmioCreateChunk(f_.output, &form, MMIO_CREATERIFF) ||
      mmioCreateChunk(f_.output, &hdrl, MMIO_CREATELIST) || mmioCreateChunk(f_.output, &avih, 0))
    return AVIJOB_WRITE;
  // Remembered because this header is written a second time, once the walk has found the largest
  // size.
  const int64_t avihAt = mmioTell(f_.output);
  if (!WriteExact(f_.output, header, 56) || mmioAscend(f_.output, &avih, 0)) return AVIJOB_WRITE;

  const int64_t totalFrames = GetLE32(h.avih + kAvihTotalFrames);
  const int64_t framesPerVideoFrame = rate_ * period_ / 1'000'000;
  // Worked out from the total at once, not from the rounded figure above: 300 video frames of
  // 33367 µs at 44100 Hz make 441445 frames, where 300 * 1471 would give only 441300.
  const int64_t streamLength = WaveFramesBy(totalFrames);
  mmioSeek(f_.source, h.hdrl.dwDataOffset + 4, MMIO_SEEK_SET);
  for (int i = 0; i < count; ++i) {
    MMCKINFO strl{};
    strl.fccType = kStrl;
    // A newly added stream has no list in the source to descend into. It is the last one, so the
    // source and output lists stay in step up to it.
    const bool haveOld = i != n || replacing_;
    if (haveOld && mmioDescend(f_.source, &strl, &h.hdrl, MMIO_FINDLIST)) return AVIJOB_WRITE;
    if (i != n) {
      if (!CopyChunkTree(f_.source, f_.output, strl)) return AVIJOB_WRITE;
    } else if (!WriteStreamList(f_.output,
                                MakeAudioStreamHeader(
                                    h.avih, waveFormat_,
                                    static_cast<uint32_t>(std::min<int64_t>(streamLength, UINT32_MAX)),
                                    static_cast<uint32_t>(framesPerVideoFrame)),
                                waveFormat_.bytes)) {
      return AVIJOB_WRITE;
    }
    if (haveOld) mmioSeek(f_.source, End(strl), MMIO_SEEK_SET);
  }
  if (mmioAscend(f_.output, &hdrl, 0)) return AVIJOB_WRITE;

  mmioSeek(f_.source, End(h.hdrl), MMIO_SEEK_SET);
  // A source that claims an index but has none that reads whole is refused, because CopyIndexed
  // takes ids and flags from it.
  if ((GetLE32(h.avih + kAvihFlags) & kHasIndex) && !ReadAviIndex(f_.source, h.riff, &sourceIndex_))
    return AVIJOB_AVI_STRUCTURE;

  MMCKINFO data{};
  data.ckid = kData;
  if (mmioDescend(f_.wave, &data, &waveForm, MMIO_FINDCHUNK)) return AVIJOB_WAVE_STRUCTURE;
  // A wave cut short counts only the bytes really there: a claimed 1000000 with data at 44 in a
  // file of 500044 bytes gives 500000, and silence fills the rest. The descend has left the wave
  // at its first data byte, where WriteAudioChunk starts reading.
  waveLeft_ = std::min<int64_t>(data.cksize, mmioLength(f_.wave) - data.dwDataOffset);
  mmioSeek(f_.source, End(h.hdrl), MMIO_SEEK_SET);
  MMCKINFO movi{};
  movi.fccType = kMovi;
  if (mmioDescend(f_.source, &movi, &h.riff, MMIO_FINDLIST)) return AVIJOB_AVI_STRUCTURE;
  sourceMovi_ = movi.dwDataOffset;
  MMCKINFO outMovi{};
  outMovi.fccType = kMovi;
  if (mmioCreateChunk(f_.output, &outMovi, MMIO_CREATELIST)) return AVIJOB_WRITE;
  outputMovi_ = outMovi.dwDataOffset;

  // The bar lives on Run's stack, so bar_ is valid only for the walk below.
  AviJobProgress bar(progress_, streamLength * waveFormat_.BlockAlign());
  bar_ = &bar;
  if (int r = WalkMovi(movi)) return r;
  if (mmioAscend(f_.output, &outMovi, 0)) return AVIJOB_WRITE;

  if (!outputIndex_.empty()) {
    MMCKINFO idx{};
    idx.ckid = kIdx1;
    if (mmioCreateChunk(f_.output, &idx, 0)) return AVIJOB_WRITE;
    std::vector<uint8_t> bytes(outputIndex_.size() * 16);
    for (size_t k = 0; k < outputIndex_.size(); ++k) {
      const IndexEntry& e = outputIndex_[k];
      // Tested before the casts below, which would otherwise cut off the high bits without notice.
      if (e.offset > kRiffLimit || e.size > kRiffLimit) return AVIJOB_WRITE;
      PutLE32(&bytes[16 * k], e.id);
      PutLE32(&bytes[16 * k + 4], e.flags);
      PutLE32(&bytes[16 * k + 8], static_cast<uint32_t>(e.offset));
      PutLE32(&bytes[16 * k + 12], static_cast<uint32_t>(e.size));
    }
    if (!WriteExact(f_.output, bytes.data(), std::ssize(bytes)) || mmioAscend(f_.output, &idx, 0))
      return AVIJOB_WRITE;
  }
  PutLE32(header + kAvihSuggestedBuffer, static_cast<uint32_t>(std::min<int64_t>(largest_, UINT32_MAX)));
  // The largest size is taken as the load of one video frame: 7056 bytes at 40000 µs make 176400
  // bytes per second.
  PutLE32(header + kAvihMaxBytesPerSec,
          static_cast<uint32_t>(std::min<int64_t>(largest_ * 1'000'000 / period_, UINT32_MAX)));
  // The position has to return to the end, since the ascend out of the form takes its size from
  // where the file stands.
  const int64_t end = mmioTell(f_.output);
  if (mmioSeek(f_.output, avihAt, MMIO_SEEK_SET) != avihAt || !WriteExact(f_.output, header, 56) ||
      mmioSeek(f_.output, end, MMIO_SEEK_SET) != end)
    return AVIJOB_WRITE;
  // Tested once more because the index was written after the last call of Track.
  if (mmioAscend(f_.output, &form, 0) || mmioTell(f_.output) > kRiffLimit) return AVIJOB_WRITE;
  return AVIJOB_DONE;
}

}  // namespace

int CopyAviWithAudioJob(const std::string& source, const std::string& output,
                        const std::string& wave, CProgressState& progress) {
  Files files;
  CopyJob job(files, progress);
  return job.Run(source, output, wave);
}
