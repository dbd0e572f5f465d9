#include "model/soundfile/mpegfile.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "model/base/byteorder.h"
#include "model/base/prim.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/soundfile/filetype.h"
#include "model/soundfile/openfile.h"
#include "model/soundfile/wavchunks.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "model/store/wavelayout.h"
#include "platform/file/file.h"
#include "platform/mpeg/mpeg.h"
#include "platform/riff/riff.h"
#include "platform/ui/filled_messages.h"
#include "platform/ui/messages.h"
#include "res/text.h"

namespace {

constexpr int kTextMonoOrStereoOnly = 325;
constexpr int kMsgLeftRightPair = 62820;
constexpr int kTextHdProjectName = 61271;
constexpr int kTextMpegFilter = 61432;
constexpr int kMsgRateChanges = 62341;
constexpr int kWorkBytes = 128;


// ---------------------------------------------------------------------------
// Export.

// The file the encoder's output goes to while it runs, and the system's
// reason of the first write it did not take (0 while all went).
HMMIO gMpegOut = nullptr;
int gMpegWriteError = 0;

int MpegWriteCallback(const void* bytes, uint32_t* length) {
  const uint32_t asked = *length;
  errno = 0;
  const int64_t n = gMpegOut ? mmioWrite(gMpegOut, bytes, asked) : -1;
  *length = n > 0 ? static_cast<uint32_t>(n) : 0;
  if (*length == asked) return 0;
  if (!gMpegWriteError) gMpegWriteError = errno ? errno : EIO;
  return kMpegShortTransfer;
}

bool IsMpegRate(int32_t rate) { return MaseConfigWord(rate, 2) != 0; }

// Fills the block with the next frames of the track, zeros past its end;
// 8-bit values come in widened to 16 bits.
void FillBlock(VPointer* vp, bool eightBit, int64_t valuesLeft, std::vector<int16_t>& block,
               std::vector<int8_t>& narrow) {
  const int32_t n = static_cast<int32_t>(std::min<int64_t>(valuesLeft, std::ssize(block)));
  if (n > 0) {
    if (eightBit) {
      ReadSamples(vp, narrow.data(), n);
      for (int32_t k = 0; k < n; ++k) block[k] = static_cast<int16_t>(narrow[k] * 256);
    } else {
      ReadSamples(vp, block.data(), n);
    }
  }
  std::fill(block.begin() + std::max(n, 0), block.end(), int16_t{0});
}

// Runs the encoder over the track into the open file: true when the stream
// was finished whole. A write the file did not take is left to the caller
// to tell, its reason in *writeError; other failures are told here.
bool EncodeTrack(ProjektInfo* projekt, HMMIO file, int* writeError) {
  SampleInfo* track = GetTrack(projekt, 0);
  const int channels = track->si_Channels == 2 ? 2 : 1;
  const bool eightBit = track->si_Bits == 8;
  const uint32_t config = MaseConfigWord(projekt->pi_Rate, channels);
  const uint8_t mode[kMaseModeBytes] = {1, 0, 0, 0,
                                        channels == 2 ? kMaseModeStereo : kMaseModeMono, 0};
  uint32_t frames = 0;
  gMpegOut = file;
  gMpegWriteError = 0;
  bool ok = mase_init(MpegWriteCallback, &config, mode, &frames, 0) == 0 && frames > 0;
  if (!ok) {
    gMpegOut = nullptr;
    *writeError = gMpegWriteError;
    if (!gMpegWriteError) MessageBoxText("nMASE encoder reports an error occurred");
    return false;
  }
  std::vector<int16_t> block(static_cast<size_t>(frames) * channels);
  std::vector<int8_t> narrow(eightBit ? block.size() : 0);
  std::vector<uint8_t> work(kWorkBytes);
  const MaseSettings settings{&config, mode};
  const MaseInputBlock input{channels, static_cast<int32_t>(frames), block.data()};
  MaseOutput output{0, work.data()};

  const int64_t values = int64_t{projekt->pi_Size} * channels;
  VPointer* vp = eightBit ? CreateBytePointer(track, 0, VP_READ, __FILE__, __LINE__, 0)
                          : CreateShortPointer(track, 0, VP_READ, __FILE__, __LINE__, 0);
  if (vp) {
    StartPointerProgress(vp, 0, static_cast<int32_t>(std::min<int64_t>(values, INT32_MAX)),
                         61276);
    int64_t done = 0;
    // Even an empty track gives one block: a stream of one frame of silence.
    do {
      FillBlock(vp, eightBit, values - done, block, narrow);
      if (mase_encode(&settings, &input, &output) != 0) {
        if (!gMpegWriteError) MessageBoxText("nMASE encoder reports an error occurred");
        ok = false;
        break;
      }
      done += std::ssize(block);
    } while (done < values);
    EndPointerProgress();
    FreeShortPointer(vp, __FILE__, __LINE__);
  } else {
    ok = false;
  }
  // The encoder's last frames go out before the file is closed.
  if (mase_close() != 0) {
    if (ok && !gMpegWriteError) MessageBoxText("ERROR: in mase_close");
    ok = false;
  }
  gMpegOut = nullptr;
  *writeError = gMpegWriteError;
  return ok && !gMpegWriteError;
}

}  // namespace

int ExportMPEG(ProjektInfo* projekt) {
  SampleInfo* first = projekt ? GetTrack(projekt, 0) : nullptr;
  if (!first) return 0;
  if (first->si_Bits != 8 && first->si_Bits != 16) {
    MessageBoxId(61219, MB_OK);
    return 0;
  }
  // A VIP has no one track that is its sound: only a one-track physical
  // project is coded.
  if (projekt->pi_Kind != PROJEKT_PHYSICAL || TrackCount(projekt) > 1) {
    // Stereo kept as two mono tracks (L & R) has a way to a stream: say it.
    const bool leftRight = projekt->pi_Kind == PROJEKT_PHYSICAL && TrackCount(projekt) == 2 &&
                           first->si_Channels == 1 && GetTrack(projekt, 1)->si_Channels == 1;
    MessageBoxId(leftRight ? kMsgLeftRightPair : kTextMonoOrStereoOnly, MB_OK);
    return 0;
  }
  std::string name = projekt->pi_Name;
  SetExtMPG(name, true);
  std::string folder = TheSettings.ImportDirectory;
  if (!ChooseFile(61276, folder, &name, kTextMpegFilter)) return 0;
  std::string target = FileDialogPath;
  SetExtMPG(target, false);
  if (!MayReplaceFile(target)) return 0;
  return WriteMpegFile(projekt, target);
}

int WriteMpegFile(ProjektInfo* projekt, const std::string& path) {
  SampleInfo* first = projekt ? GetTrack(projekt, 0) : nullptr;
  if (!first) return 0;
  if (!IsMpegRate(projekt->pi_Rate)) {
    MessageBoxText("Falsche SampleRate");
    return 0;
  }
  if (first->si_Bits != 8 && first->si_Bits != 16) {
    MessageBoxId(61219, MB_OK);
    return 0;
  }
  std::error_code ec;
  const bool existed = std::filesystem::exists(path, ec);
  int writeError = 0;
  const int done = WriteExportFile(path, projekt, [&](MioFile* file) {
    return EncodeTrack(projekt, file, &writeError) ? 1 : 0;
  });
  // Written beside the file first: what the name held before is still there.
  if (writeError) ShowWriteFailed(path, writeError, existed);
  return done;
}

// ---------------------------------------------------------------------------
// Import.

namespace {

// The decoder's input while it runs: the stream's bytes of the open file.
struct MpegInput {
  HMMIO file = nullptr;
  int64_t end = 0;  // file position after the stream's last byte
};
MpegInput gMpegIn;

int MpegReadCallback(void* buffer, uint32_t* length) {
  const uint32_t asked = *length;
  int64_t n = 0;
  if (gMpegIn.file) {
    const int64_t left = std::max<int64_t>(0, gMpegIn.end - mmioTell(gMpegIn.file));
    const int64_t want = std::min<int64_t>(asked, left);
    n = want > 0 ? mmioRead(gMpegIn.file, buffer, want) : 0;
  }
  *length = n > 0 ? static_cast<uint32_t>(n) : 0;
  return *length == asked ? 0 : kMpegShortTransfer;
}

// Places the file at the stream's first byte and sets its end: the "data"
// of a RIFF "WAVE", else the whole file. False (after a message) for a RIFF
// without data.
bool FindStream(HMMIO file, const std::string& path, int64_t size, MpegInput* in) {
  in->file = file;
  in->end = size;
  uint8_t head[12] = {};
  mmioSeek(file, 0, MMIO_SEEK_SET);
  if (mmioRead(file, head, 12) == 12 && GetFourCC(head) == FourCC("RIFF") &&
      GetFourCC(head + 8) == FourCC("WAVE")) {
    WaveLayout w;
    ReadWaveLayout(
        size,
        [&](int64_t at, void* out, int64_t n) {
          return mmioSeek(file, at, MMIO_SEEK_SET) == at && mmioRead(file, out, n) == n;
        },
        &w);
    if (w.dataOffset == 0) {
      MessageBoxId(61391, MB_OK);
      return false;
    }
    in->end = std::min<int64_t>(size, w.dataOffset + int64_t{w.dataDeclared});
    mmioSeek(file, w.dataOffset, MMIO_SEEK_SET);
    return true;
  }
  (void)path;
  mmioSeek(file, 0, MMIO_SEEK_SET);
  return true;
}

// Decodes up to the first frame that gives samples; skips what does not
// decode. False at the end of the stream.
bool DecodeFirstFrame(uint32_t* state, MasdOutputBlock* out, MasdAux* aux) {
  for (;;) {
    const int r = masd_decode(state, out, aux);
    if (r == kMasdFrameDecoded) return true;
    if (r == kMasdEnd || r == kMasdNotStarted) return false;
  }
}

bool OpenByAnotherProjekt(const std::string& path) {
  if (!TheSampleBase) return false;
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
    if (IsProjektFile(p, path)) return true;
  return false;
}

// Asks before an existing file is replaced: true to go on.
bool MayReplace(const std::string& path) { return MayReplaceFile(path); }

// The decoded frames gathered into runs before they are written: one write
// per run instead of one per frame of a few kilobytes, and each run's
// writeback started as soon as it is written, so that the disk works while
// the decoding goes on and the sync that ends the import finds little left.
class RunWriter {
 public:
  static constexpr int64_t kRunBytes = int64_t{1} << 20;
  RunWriter(HMMIO file, const std::string& path) : file_(file), path_(path) { run_.reserve(kRunBytes); }
  // False after a failed write (its message shown).
  bool Add(const void* bytes, int64_t n) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    run_.insert(run_.end(), b, b + n);
    return static_cast<int64_t>(run_.size()) < kRunBytes || Flush();
  }
  bool Flush() {
    if (run_.empty()) return true;
    const int64_t at = mmioTell(file_), n = static_cast<int64_t>(run_.size());
    const bool whole = CheckedWrite(file_, run_.data(), n, path_, 1) == n;
    run_.clear();
    if (whole) mmioStartWriteback(file_, at, n);
    return whole;
  }

 private:
  HMMIO file_;
  const std::string& path_;
  std::vector<uint8_t> run_;
};

// Writes the wave: the first frame already decoded, then the rest of the
// stream (of the file source). True when the wave is whole; a stream that
// changes its rate is refused (named) and leaves no wave.
bool WriteDecodedWave(HMMIO file, const std::string& path, const std::string& source,
                      uint32_t* state, MasdOutputBlock* out, MasdAux* aux, int64_t estimate) {
  const int channels = out->channels;
  const int32_t rate = masd_getSampleRate();
  MMCKINFO riff{};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  if (int e = mmioCreateChunk(file, &riff, MMIO_CREATERIFF)) return MioError(e) && false;
  std::vector<uint8_t> fmt(16);
  PutLE16(&fmt[0], 1);
  PutLE16(&fmt[2], static_cast<uint32_t>(channels));
  PutLE32(&fmt[4], static_cast<uint32_t>(rate));
  PutLE32(&fmt[8], static_cast<uint32_t>(rate) * 2 * channels);
  PutLE16(&fmt[12], static_cast<uint32_t>(2 * channels));
  PutLE16(&fmt[14], 16);
  MMCKINFO format{};
  format.ckid = mmioFOURCC('f', 'm', 't', ' ');
  if (int e = mmioCreateChunk(file, &format, 0)) return MioError(e) && false;
  if (CheckedWrite(file, fmt.data(), std::ssize(fmt), path, 1) != std::ssize(fmt)) return false;
  if (int e = AscendFixSize(file, &format, 0)) return MioError(e) && false;
  MMCKINFO data{};
  data.ckid = mmioFOURCC('d', 'a', 't', 'a');
  if (int e = mmioCreateChunk(file, &data, 0)) return MioError(e) && false;

  const int32_t range = static_cast<int32_t>(std::min<int64_t>(estimate + 1, INT32_MAX));
  StartProgress(0, range, 61319);
  bool ok = true;
  int64_t written = 0, frames = 0;
  RunWriter writer(file, path);
  int r = kMasdFrameDecoded;
  while (r != kMasdEnd) {
    if (r == kMasdFrameDecoded) {
      // The wave has one rate: frames of another would play at the wrong
      // speed, so such a stream is refused rather than imported wrong.
      if (masd_getFrameSampleRate() != rate) {
        MessageBoxIdWith(kMsgRateChanges, {source, rate, masd_getFrameSampleRate()});
        ok = false;
        break;
      }
      const int64_t bytes = int64_t{out->samplesPerChannel} * channels * 2;
      if (written + bytes > kMaxDataBytes) {
        ShowDataTooLong(path, written + bytes);
        ok = false;
        break;
      }
      if (!writer.Add(out->pcm, bytes)) {
        ok = false;
        break;
      }
      written += bytes;
      SetProgress(static_cast<int32_t>(std::min<int64_t>(++frames, range)));
    } else if (r == kMasdNotStarted) {
      ok = false;
      break;
    }
    // A frame that does not decode is stepped over: the decoder finds the
    // next one.
    r = masd_decode(state, out, aux);
  }
  if (ok) ok = writer.Flush();
  EndProgress();
  if (!ok) return false;
  if (int e = AscendFixSize(file, &data, 0)) return MioError(e) && false;
  if (int e = AscendFixSize(file, &riff, 0)) return MioError(e) && false;
  return true;
}

}  // namespace

ProjektInfo* ImportMpegFile(const std::string& path) {
  std::string name = path;
  HMMIO input = MyOpenFile(name, MMIO_READ, 0);
  if (!input) {
    MessageBoxText("\nUnable to open file:  Exitting.\n");
    return nullptr;
  }
  const int64_t size = mmioLength(input);
  if (!FindStream(input, name, size, &gMpegIn)) {
    gMpegIn = MpegInput{};
    Close(input);
    return nullptr;
  }
  const int64_t streamBytes = gMpegIn.end - mmioTell(input);

  std::vector<int16_t> pcm(kMasdPcmBytes / 2);
  std::vector<uint8_t> work(kWorkBytes);
  uint32_t state = 0;
  MasdOutputBlock out{0, 0, pcm.data()};
  MasdAux aux{0, work.data()};
  std::string wave;
  bool done = false;
  if (masd_init(1, 0x8D, MpegReadCallback) == 0) {
    if (!DecodeFirstFrame(&state, &out, &aux)) {
      MessageBoxId(61316, MB_OK);
    } else {
      const int64_t estimate =
          static_cast<int64_t>(static_cast<double>(streamBytes) / masd_getFrameSize(&state));
      // The new HD project is named after the file it comes from.
      CurrentFileName = GetPathFileName(path);
      SetExtHDP(CurrentFileName, true);
      std::string folder = TheSettings.HDDirectory;
      if (ChooseFile(kTextHdProjectName, folder, &CurrentFileName, 61262)) {
        std::string chosen = FileDialogPath;
        SetExtHDP(chosen, true);
        NewProjekt request{};
        request.np_Name = GetPathFileName(chosen);
        request.np_Directory = GetPathDir(chosen);
        wave = chosen;
        SetExtWAV(wave, true);
        if (FindProjektByPath(&request)) {
          MessageBoxId(61235, MB_OK);
        } else if (OpenByAnotherProjekt(wave)) {
          MessageBoxText("The file\n" + wave +
                         "\nholds data of an open project and cannot be overwritten.");
        } else if (MayReplace(wave) && MayReplace(chosen)) {
          // An existing wave stays whole until the new one is.
          FileReplacement replacement;
          if (HMMIO file = BeginFileReplacement(wave, TempNaming::HiddenPart, &replacement, 1)) {
            const bool whole = WriteDecodedWave(file, wave, path, &state, &out, &aux, estimate);
            done = EndFileReplacement(&replacement, whole) != 0;
          }
        }
      }
    }
  }
  masd_close();
  gMpegIn = MpegInput{};
  Close(input);
  if (!done) return nullptr;
  // An overview file left by an earlier wave of this name would be trusted
  // when its length fits, showing that wave's picture for this one.
  std::string staleOverview;
  RemoveFileExact(MakeOverviewFileNameFromPath(wave, 0, staleOverview), 0);
  std::string opened = wave;
  HMMIO file = MyOpenFile(opened, MMIO_READWRITE, 1);
  if (!file) return nullptr;
  if (GetFileType(file, opened) != FT_WAVE) return RefuseToOpen(file);
  return OpenSampleFileAsProjekt(file, 1, OPEN_SAMPLEFILE, opened);
}
