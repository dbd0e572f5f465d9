#include "model/soundfile/mpegfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

#include "model/base/settings.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/session.h"
#include "model/soundfile/filetype.h"
#include "model/soundfile/openfile.h"
#include "platform/file/file.h"
#include "tests/model/soundproject_tools.h"
#include "tests/support/small_disk.h"

namespace {

using namespace soundfile_test;
namespace fs = std::filesystem;

// Values of a 1 kHz sine at the rate, both channels alike but for a small
// phase shift, in the track's width.
void FillSine(SampleInfo* track, int32_t rate, int channels) {
  const int bps = track->si_BytesPerSample;
  std::vector<uint8_t> bytes(static_cast<size_t>(track->si_Length) * bps);
  for (int32_t i = 0; i < track->si_Length; ++i) {
    const int32_t frame = i / channels;
    const double s = std::sin(2 * M_PI * 1000.0 * frame / rate + 0.3 * (i % channels));
    if (bps == 1) {
      bytes[i] = static_cast<uint8_t>(static_cast<int8_t>(std::lround(s * 100)));
    } else {
      const auto v = static_cast<int16_t>(std::lround(s * 16000));
      bytes[2 * i] = static_cast<uint8_t>(v);
      bytes[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
    }
  }
  VPointer* vp = CreateVPointer(track, 0, VP_WRITE, bps, "TEST", __LINE__, 0);
  WriteSamples(vp, bytes.data(), track->si_Length);
  FreeVPointer(vp, "TEST", __LINE__);
}

std::vector<int32_t> S16(const std::vector<uint8_t>& bytes) {
  return DecodeSamples(bytes.data(), std::ssize(bytes), 2, false, false);
}

// The signal-to-noise ratio of b against a over the middle of the signal, b
// shifted by the lag (up to maxLag values, in steps of the channel count) that
// fits a window at the middle's start best. A lag chosen on the window alone
// can only give a ratio at most that of the best lag over the whole middle,
// at a small part of the cost of trying every lag over all of it.
double AlignedSnr(const std::vector<int32_t>& a, const std::vector<int32_t>& b, int channels,
                  int maxLag = 4000) {
  const int64_t from = 2048, to = std::min<int64_t>(std::ssize(a), std::ssize(b) - maxLag) - 2048;
  if (to <= from) return -1e9;
  auto snr = [&](int lag, int64_t end) {
    double signal = 0, noise = 0;
    for (int64_t i = from; i < end; ++i) {
      const double d = static_cast<double>(b[i + lag]) - a[i];
      signal += static_cast<double>(a[i]) * a[i];
      noise += d * d;
    }
    return 10 * std::log10(signal / std::max(noise, 1e-9));
  };
  const int64_t window = std::min<int64_t>(to, from + 4096);
  int bestLag = 0;
  double best = -1e9;
  for (int lag = 0; lag <= maxLag; lag += channels)
    if (const double r = snr(lag, window); r > best) {
      best = r;
      bestLag = lag;
    }
  return snr(bestLag, to);
}

std::vector<int32_t> FfmpegDecode(const std::string& path, const std::string& raw) {
  if (!RunTool("ffmpeg -v error -y -i '" + path + "' -f s16le -c:a pcm_s16le '" + raw + "'"))
    return {};
  return S16(ReadAll(raw));
}

class MpegFile : public ProjektTest {
 protected:
  void SetUp() override {
    ProjektTest::SetUp();
    TheSettings.HDDirectory = TempDir();
    TheSettings.ImportDirectory = TempDir();
    if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  }
  ProjektInfo* Sine(int32_t rate, int channels, int bits, int32_t frames) {
    ProjektBuilder b("sine.HDP");
    b.Tracks(1).Length(frames).Rate(rate).Bits(bits).Folder(TempDir());
    if (channels == 2) b.Stereo();
    ProjektInfo* p = b.Make();
    if (p) FillSine(GetTrack(p, 0), rate, channels);
    return p;
  }
  // The values of the track as 16-bit values (8-bit ones widened).
  static std::vector<int32_t> Values16(SampleInfo* t) {
    std::vector<int32_t> v = TrackValues(t);
    if (t->si_BytesPerSample == 1)
      for (auto& x : v) x *= 256;
    return v;
  }
  // Makes an MPEG file of that many coded frames with ffmpeg from a sine.
  std::string Make(const std::string& name, const std::string& codec, int rate, int channels,
                   int frames, const std::string& extra = "") {
    const std::string path = TempDir() + name;
    const bool ok = RunTool("ffmpeg -v error -y -f lavfi -i sine=f=1000:r=" + std::to_string(rate) +
                            " -af aresample=" + std::to_string(rate) + " -ac " +
                            std::to_string(channels) + " -frames:a " + std::to_string(frames) +
                            " -c:a " + codec + " " + extra + " '" + path + "'");
    return ok ? path : "";
  }
};

TEST_F(MpegFile, ExportsLayerIIAtEveryRateMonoAndStereo) {
  struct Written {
    int32_t rate;
    int channels;
    std::string path;
    std::vector<int32_t> values;
  };
  std::vector<Written> written;
  for (int32_t rate : {16000, 22050, 24000, 32000, 44100, 48000}) {
    for (int channels : {1, 2}) {
      SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels");
      ProjektInfo* p = Sine(rate, channels, 16, rate);
      ASSERT_NE(p, nullptr);
      const std::string name = "out" + std::to_string(rate) + "_" + std::to_string(channels) + ".mpg";
      const std::string out = TempDir() + name;
      ASSERT_EQ(WriteMpegFile(p, out), 1);
      const auto bytes = ReadAll(out);
      ASSERT_GE(bytes.size(), 4u);
      // No CRC; MPEG-1 at the full rates, MPEG-2 at the half rates.
      EXPECT_EQ(bytes[0], 0xFF);
      EXPECT_EQ(bytes[1], rate >= 32000 ? 0xFD : 0xF5);
      EXPECT_FALSE(fs::exists(TempDir() + "." + name + ".part"));
      written.push_back({rate, channels, out, Values16(GetTrack(p, 0))});
      DeleteAllProjekts();
    }
  }
  // One run of ffmpeg reads every file back: starting it costs far more than
  // decoding a second of sound.
  std::string command = "ffmpeg -hide_banner -nostats -y";
  for (const Written& w : written) command += " -f mp3 -i '" + w.path + "'";
  for (size_t k = 0; k < written.size(); ++k)
    command += " -map " + std::to_string(k) + ":a -f s16le -c:a pcm_s16le '" + written[k].path + ".raw'";
  const std::string log = Capture(command + " 2>&1");
  for (size_t k = 0; k < written.size(); ++k) {
    const Written& w = written[k];
    SCOPED_TRACE(std::to_string(w.rate) + " Hz, " + std::to_string(w.channels) + " channels");
    EXPECT_NE(log.find("Stream #" + std::to_string(k) + ":0: Audio: mp2, " + std::to_string(w.rate) +
                       " Hz, " + (w.channels == 1 ? "mono" : "stereo") + ","),
              std::string::npos)
        << log;
    EXPECT_GT(AlignedSnr(w.values, S16(ReadAll(w.path + ".raw")), w.channels), 25.0);
  }
}

TEST_F(MpegFile, EightBitTracksAreCodedWidened) {
  ProjektInfo* p = Sine(44100, 2, 8, 22050);
  ASSERT_NE(p, nullptr);
  const std::string out = TempDir() + "eight.mpg";
  ASSERT_EQ(WriteMpegFile(p, out), 1);
  EXPECT_GT(AlignedSnr(Values16(GetTrack(p, 0)), FfmpegDecode(out, TempDir() + "e.raw"), 2),
            25.0);
}

TEST_F(MpegFile, ATrackShorterThanOneBlockGivesOneBlockOfItThenSilence) {
  ProjektInfo* p = Sine(48000, 1, 16, 300);
  ASSERT_NE(p, nullptr);
  const std::string out = TempDir() + "short.mpg";
  ASSERT_EQ(WriteMpegFile(p, out), 1);
  // One block of 1152 frames, one coded frame (too short for ffmpeg to take:
  // read back by the import), of which only the first 300 frames carry sound.
  ui->AnswerFile(FileDialogResult{TempDir() + "back"});
  ProjektInfo* back = ImportSample(out, TempDir(), 1, 1);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->pi_Size, 1152);
  const auto decoded = TrackValues(GetTrack(back, 0));
  // The coder's delay (under 600 frames) moves the sound, not its length.
  int64_t loud = 0, loudTail = 0;
  for (size_t i = 0; i < decoded.size(); ++i) {
    loud += std::abs(decoded[i]) > 800;
    loudTail += i >= 900 && std::abs(decoded[i]) > 800;
  }
  EXPECT_GT(loud, 250);
  EXPECT_LT(loud, 320);
  EXPECT_EQ(loudTail, 0);
}

TEST_F(MpegFile, RefusalsLeaveNoFile) {
  struct Row {
    const char* what;
    int32_t rate;
    int bits;
    int tracks;
    bool vip;
    int messageId;          // 0: a direct text
    const char* text;
  };
  const Row rows[] = {
      {"11025 Hz", 11025, 16, 1, false, 0, "Falsche SampleRate"},
      {"two mono tracks (L & R): the way to one stereo track named", 44100, 16, 2, false, 62820, nullptr},
      {"three tracks", 44100, 16, 3, false, 325, nullptr},
      {"a VIP", 44100, 16, 1, true, 325, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ProjektBuilder b("refused.HDP");
    b.Tracks(row.tracks).Length(5000).Rate(row.rate).Bits(row.bits).Folder(TempDir());
    if (row.vip) b.Vip(1);
    ProjektInfo* p = b.Make();
    ASSERT_NE(p, nullptr);
    ui->shown.clear();
    ui->AnswerFile(FileDialogResult{TempDir() + "refused.mpg"});
    EXPECT_EQ(ExportMPEG(p), 0);
    if (row.messageId) EXPECT_EQ(ui->Ids(), std::vector<int>{row.messageId});
    else EXPECT_EQ(ui->CountText(row.text), 1);
    EXPECT_FALSE(fs::exists(TempDir() + "refused.mpg"));
    EXPECT_FALSE(fs::exists(TempDir() + "refused.MPG"));
    DeleteAllProjekts();
  }
}

TEST_F(MpegFile, TheFileDialogNamesTheFileAndCancelWritesNothing) {
  ProjektInfo* p = Sine(44100, 1, 16, 2000);
  ASSERT_NE(p, nullptr);
  ui->AnswerFile(std::nullopt);
  EXPECT_EQ(ExportMPEG(p), 0);
  ui->AnswerFile(FileDialogResult{TempDir() + "named"});
  EXPECT_EQ(ExportMPEG(p), 1);
  ASSERT_EQ(ui->fileRequests.size(), 2u);
  EXPECT_TRUE(fs::exists(TempDir() + "named.MPG"));
  EXPECT_EQ(fs::directory_iterator(TempDir())->path().extension(), ".MPG");
}

// Export Sample > MPEG... and Wave... onto a file that exists: Cancel on the
// question naming it leaves it byte for byte, Overwrite replaces it.
TEST_F(MpegFile, AnExportOntoAnExistingFileAsksFirst) {
  ProjektInfo* p = Sine(44100, 1, 16, 2000);
  ASSERT_NE(p, nullptr);
  const std::vector<uint8_t> mine{'m', 'i', 'n', 'e'};
  const struct {
    const char* name;
    int (*run)(ProjektInfo*);
    std::string file;
  } exports[] = {
      {"MPEG", ExportMPEG, "old.MPG"},
      {"Wave", [](ProjektInfo* q) { return ExportWave(q, nullptr); }, "old.WAV"},
  };
  for (const auto& e : exports) {
    for (const bool overwrite : {false, true}) {
      SCOPED_TRACE(std::string(e.name) + (overwrite ? " overwrite" : " cancel"));
      const std::string path = TempDir() + e.file;
      WriteAll(path, mine);
      ui->shown.clear();
      ui->AnswerFile(FileDialogResult{path});
      ui->Answer(overwrite ? UiAnswer::Button1 : UiAnswer::Button2);
      e.run(p);
      ASSERT_EQ(ui->shown.size(), 1u);
      EXPECT_EQ(ui->shown[0].text, "The file\n" + path + "\nexists already. Replace it?");
      EXPECT_EQ(ReadAll(path) == mine, !overwrite);
    }
  }
}

// A disk that fills while the export runs fails it with one box that names
// the file, the system's reason and what is left under the name: the file
// that was there, whole, or nothing; no temporary stays. The simulated disk
// fills one byte before the end (the encoder's last frame comes out short);
// the real one is a small file system filled up, where the machine allows.
TEST_F(MpegFile, AFullDiskFailsTheExportAndSaysWhatIsLeft) {
  ProjektInfo* p = Sine(44100, 2, 16, 40000);
  ASSERT_NE(p, nullptr);
  const auto whole = [&] {
    const std::string probe = TempDir() + "probe.mpg";
    EXPECT_EQ(WriteMpegFile(p, probe), 1);
    return ReadAll(probe);
  }();
  ASSERT_GT(whole.size(), 8192u);
  std::string noRealDisk;  // why the real disk's cases were left out
  for (const bool real : {false, true})
    for (const bool old : {true, false}) {
      SCOPED_TRACE(std::string(real ? "real" : "simulated") + (old ? ", over an old file" : ", a new file"));
      std::unique_ptr<SmallDisk> disk;
      std::string dir = TempDir();
      if (real) {
        disk = std::make_unique<SmallDisk>(TempDir() + "small", 256 << 10);
        if (!disk->Mounted()) {
          noRealDisk = disk->Why();
          continue;
        }
        dir = disk->Dir();
      }
      const std::string out = dir + "full.mpg";
      const std::string mine = "an older export";
      fs::remove(out);
      if (old) std::ofstream(out, std::ios::binary) << mine;
      FileInstrumentation inst;
      inst.failWritesAfterBytes = static_cast<int64_t>(whole.size()) - 1;
      inst.failPathSuffix = ".part";
      if (real)
        ASSERT_TRUE(disk->FillLeaving(4096));
      else
        SetFileInstrumentation(&inst);
      ui->shown.clear();
      EXPECT_EQ(WriteMpegFile(p, out), 0);
      SetFileInstrumentation(nullptr);
      ASSERT_EQ(ui->shown.size(), 1u);
      EXPECT_EQ(ui->shown[0].text, "The file\n" + out + "\ncould not be written: No space left on device.\n" +
                                       (old ? "The file that was there before is kept as it was."
                                            : "Nothing was written under that name."));
      EXPECT_EQ(fs::exists(out), old);
      if (old) EXPECT_EQ(ReadAll(out), std::vector<uint8_t>(mine.begin(), mine.end()));
      EXPECT_FALSE(fs::exists(dir + ".full.mpg.part"));
      EXPECT_EQ(OpenFileCount, 0);
    }
  // The simulated disk's cases ran; the skip names what the real one lacks.
  if (!noRealDisk.empty()) GTEST_SKIP() << "the real small disk: " << noRealDisk;
}

TEST_F(MpegFile, AnExportOntoTheProjectsOwnWaveIsRefused) {
  const std::string wave = TempDir() + "own.wav";
  ASSERT_TRUE(RunTool("ffmpeg -v error -y -f lavfi -i sine=f=1000:r=44100 -t 0.2 -c:a pcm_s16le '" +
                      wave + "'"));
  const auto before = ReadAll(wave);
  ProjektInfo* p = OpenPhysProjektFile(wave, 1, OPEN_SAMPLEFILE, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(WriteMpegFile(p, wave), 0);
  EXPECT_EQ(ReadAll(wave), before);
}

struct ImportRow {
  const char* what;
  const char* name;
  const char* codec;
  int rate;
  int channels;
  const char* extra;
  bool detected;
};

TEST_F(MpegFile, ImportsEveryFrameAtTheStreamsRate) {
  if (!HaveTool("sndfile-info")) GTEST_SKIP() << "sndfile-info is not installed";
  const ImportRow rows[] = {
      {"Layer II 22050 mono", "a.mp2", "mp2", 22050, 1, "-f mp2", false},
      {"Layer II 44100 stereo", "b.mp2", "mp2", 44100, 2, "-f mp2", true},
      {"Layer III 44100 stereo", "c.mp3", "libmp3lame", 44100, 2,
       "-b:a 320k -write_xing 0 -id3v2_version 0 -f mp3", false},
      {"Layer II in a RIFF WAVE", "d.wav", "mp2", 44100, 2, "-f wav", true},
  };
  const int frames = 20;
  // One run of ffmpeg makes every file and one reads them back: starting it
  // costs far more than coding twenty frames.
  std::string make = "ffmpeg -v error -y";
  for (const ImportRow& row : rows) make += " -f lavfi -i sine=f=1000:d=2:r=" + std::to_string(row.rate);
  std::string decode = "ffmpeg -v error -y";
  for (size_t k = 0; k < std::size(rows); ++k) {
    const ImportRow& row = rows[k];
    make += " -map " + std::to_string(k) + ":a -af aresample=" + std::to_string(row.rate) + " -ac " +
            std::to_string(row.channels) + " -frames:a " + std::to_string(frames) + " -c:a " + row.codec +
            " " + row.extra + " '" + TempDir() + row.name + "'";
    decode += " -i '" + TempDir() + row.name + "'";
  }
  for (size_t k = 0; k < std::size(rows); ++k)
    decode += " -map " + std::to_string(k) + ":a -f s16le -c:a pcm_s16le '" + TempDir() + rows[k].name + ".raw'";
  ASSERT_TRUE(RunTool(make));
  ASSERT_TRUE(RunTool(decode));
  for (const ImportRow& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string in = TempDir() + row.name;
    // Every frame decodes to 1152 sample frames: the reference holds all the
    // file's frames.
    const auto reference = S16(ReadAll(in + ".raw"));
    ASSERT_EQ(reference.size(), static_cast<size_t>(frames * 1152 * row.channels));
    fs::remove(in + ".raw");
    ui->AnswerFile(FileDialogResult{TempDir() + "imported"});
    // The rows marked detected come by the Import command, the others straight
    // to the MPEG import.
    ProjektInfo* p = row.detected ? ImportSample(in, TempDir(), 1, 1) : ImportMpegFile(in);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pi_Size, frames * 1152);
    EXPECT_EQ(p->pi_Rate, row.rate);
    const std::string wave = TempDir() + "imported.WAV";
    const std::string info = Capture("sndfile-info '" + wave + "'");
    EXPECT_NE(info.find("Sample Rate : " + std::to_string(row.rate)), std::string::npos) << info;
    EXPECT_NE(info.find("Frames      : " + std::to_string(frames * 1152)), std::string::npos) << info;
    EXPECT_NE(info.find("Channels    : " + std::to_string(row.channels)), std::string::npos) << info;
    EXPECT_GE(AlignedSnr(reference, TrackValues(GetTrack(p, 0)), row.channels, 2 * 1152), 60.0);
    DeleteAllProjekts();
    fs::remove(wave);
  }
}

// The largest magnitude of a track's values, and of its overview's level 1.
int32_t Peak(const std::vector<int32_t>& values) {
  int32_t peak = 0;
  for (int32_t v : values) peak = std::max(peak, std::abs(v));
  return peak;
}

TEST_F(MpegFile, ALongImportIsWholeAndAReplacedWaveGetsItsOwnOverview) {
  // 600 frames: the decoded wave (2.8 MB) is written in three runs.
  const int frames = 600;
  const std::string quiet = Make("quiet.mp2", "mp2", 44100, 2, frames, "-f mp2");
  const std::string loud = Make("loud.mp2", "mp2", 44100, 2, frames, "-af volume=6 -f mp2");
  ASSERT_FALSE(quiet.empty());
  ASSERT_FALSE(loud.empty());
  const auto reference = FfmpegDecode(loud, TempDir() + "loud.raw");
  ASSERT_EQ(reference.size(), static_cast<size_t>(frames * 1152 * 2));
  // The disk fills during the second run: the message, and no wave.
  FileInstrumentation inst;
  inst.failWritesAfterBytes = 3 << 19;
  inst.failPathSuffix = ".part";
  SetFileInstrumentation(&inst);
  ui->AnswerFile(FileDialogResult{TempDir() + "take"});
  ui->shown.clear();
  EXPECT_EQ(ImportMpegFile(quiet), nullptr);
  SetFileInstrumentation(nullptr);
  EXPECT_EQ(ui->CountText("Write error in File"), 1);
  EXPECT_FALSE(fs::exists(TempDir() + "take.WAV"));
  EXPECT_FALSE(fs::exists(TempDir() + ".take.WAV.part"));
  EXPECT_EQ(OpenFileCount, 0);

  ui->AnswerFile(FileDialogResult{TempDir() + "take"});
  ProjektInfo* first = ImportMpegFile(quiet);
  ASSERT_NE(first, nullptr);
  const int32_t quietPeak = Peak(TrackValues(GetTrack(first, 0)->si_Overview));
  DeleteAllProjekts();
  ASSERT_TRUE(fs::exists(TempDir() + "take.H0"));

  // The louder take into the same name, replacing the wave.
  ui->AnswerFile(FileDialogResult{TempDir() + "take"});
  ui->Answer(UiAnswer::Button1);
  ProjektInfo* p = ImportMpegFile(loud);
  ASSERT_NE(p, nullptr);
  SampleInfo* t = GetTrack(p, 0);
  EXPECT_EQ(p->pi_Size, frames * 1152);
  const std::vector<int32_t> values = TrackValues(t);
  EXPECT_GE(AlignedSnr(reference, values, 2, 2 * 1152), 60.0);
  const int32_t peak = Peak(values), overviewPeak = Peak(TrackValues(t->si_Overview));
  EXPECT_GT(peak, 4 * quietPeak);
  EXPECT_EQ(overviewPeak, peak) << "the overview is that of the wave it belongs to";
}

TEST_F(MpegFile, AStreamBeginningFFFDIsDetectedAsMpeg) {
  const std::string in = Make("e.mpg", "mp2", 48000, 1, 4, "-f mp2");
  ASSERT_FALSE(in.empty());
  const auto bytes = ReadAll(in);
  ASSERT_EQ(bytes[1], 0xFD);
  std::string name = in;
  HMMIO file = MyOpenFile(name, MMIO_READ, 1);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(GetFileType(file, name), FT_MPEG);
  Close(file);
}

// MPEG files as encoders write them (an ID3v2 tag, a VBR header frame,
// MPEG-2 rates) open by File > Open with ffmpeg's samples.
TEST_F(MpegFile, FilesOfOtherEncodersOpenByFileOpen) {
  const struct {
    const char* name;
    const char* codec;
    int rate;
    int channels;
    const char* extra;
  } rows[] = {
      {"cbr.mp3", "libmp3lame", 44100, 2, "-b:a 192k -metadata title=tagged -write_id3v1 1 -f mp3"},
      {"vbr.mp3", "libmp3lame", 22050, 1, "-q:a 2 -metadata artist=someone -f mp3"},
      {"lsf.mp2", "mp2", 24000, 2, "-f mp2"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string in = Make(row.name, row.codec, row.rate, row.channels, 40, row.extra);
    ASSERT_FALSE(in.empty());
    const auto reference = FfmpegDecode(in, TempDir() + "ref.raw");
    ASSERT_FALSE(reference.empty());
    ui->AnswerFile(FileDialogResult{TempDir() + "opened"});
    ui->shown.clear();
    ProjektInfo* p = OpenProjektByName(in, 1, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(ui->shown.empty());
    EXPECT_EQ(p->pi_Rate, row.rate);
    EXPECT_EQ(GetTrack(p, 0)->si_Channels, row.channels);
    EXPECT_NEAR(double(p->pi_Size) * row.channels, double(reference.size()), 2.0 * 1152 * row.channels);
    EXPECT_GE(AlignedSnr(reference, TrackValues(GetTrack(p, 0)), row.channels, 2 * 1152 * row.channels), 60.0);
    DeleteAllProjekts();
    fs::remove(TempDir() + "opened.WAV");
  }
}

TEST_F(MpegFile, CancelAndRefusalsCloseEverythingAndLeaveNoWave) {
  const std::string in = Make("f.mp2", "mp2", 44100, 2, 10, "-f mp2");
  ASSERT_FALSE(in.empty());
  // Cancel of the file dialog.
  ui->AnswerFile(std::nullopt);
  EXPECT_EQ(ImportSample(in, TempDir(), 1, 1), nullptr);
  EXPECT_EQ(OpenFileCount, 0);
  EXPECT_FALSE(fs::exists(TempDir() + "f.WAV"));

  // An existing wave of that name: asked about, and Cancel keeps it.
  const std::string wave = TempDir() + "kept.WAV";
  WriteAll(wave, {1, 2, 3});
  ui->AnswerFile(FileDialogResult{TempDir() + "kept"});
  ui->Answer(UiAnswer::Button2);
  ui->shown.clear();
  EXPECT_EQ(ImportSample(in, TempDir(), 1, 1), nullptr);
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(ui->shown[0].kind, ScriptedUi::Shown::Question);
  EXPECT_EQ(ui->CountText("exists already. Replace it?"), 1);
  EXPECT_EQ(ReadAll(wave), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(OpenFileCount, 0);

  // Overwrite replaces it.
  ui->AnswerFile(FileDialogResult{TempDir() + "kept"});
  ui->Answer(UiAnswer::Button1);
  ProjektInfo* p = ImportSample(in, TempDir(), 1, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pi_Size, 10 * 1152);

  // The project of that name is open now: its files are left alone.
  const int32_t openFiles = OpenFileCount;
  const auto held = ReadAll(wave);
  ui->AnswerFile(FileDialogResult{TempDir() + "kept"});
  ui->shown.clear();
  EXPECT_EQ(ImportSample(in, TempDir(), 1, 1), nullptr);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61235});
  EXPECT_EQ(OpenFileCount, openFiles);
  EXPECT_EQ(ReadAll(wave), held);
}

TEST_F(MpegFile, DataBeforeTheFirstFrameIsSteppedOver) {
  const std::string in = Make("g.mp2", "mp2", 44100, 2, 12, "-f mp2");
  ASSERT_FALSE(in.empty());
  auto bytes = ReadAll(in);
  std::vector<uint8_t> junk(3000);
  for (size_t k = 0; k < junk.size(); ++k) junk[k] = static_cast<uint8_t>(k * 37 + 11);
  bytes.insert(bytes.begin(), junk.begin(), junk.end());
  WriteAll(in, bytes);
  ui->AnswerFile(FileDialogResult{TempDir() + "after"});
  ProjektInfo* p = ImportMpegFile(in);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pi_Size, 12 * 1152);
}

TEST_F(MpegFile, DataThatDecodesToNothingIsRefused) {
  const std::string in = TempDir() + "noise.mpg";
  std::vector<uint8_t> junk(5000, 0x11);
  junk[0] = 0xFF;
  junk[1] = 0xFD;
  WriteAll(in, junk);
  ui->shown.clear();
  EXPECT_EQ(ImportSample(in, TempDir(), 1, 1), nullptr);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61316});
  EXPECT_TRUE(ui->fileRequests.empty());
  EXPECT_EQ(OpenFileCount, 0);
}


TEST_F(MpegFile, AStreamThatChangesItsRateIsRefusedNamedAndLeavesNoWave) {
  // Layer II frames at 44100 Hz followed by frames at 48000 Hz, and the other
  // way round; a stream of one rate after them shows the decoder is whole again.
  const std::string a = Make("r1.mp2", "mp2", 44100, 2, 6, "-f mp2");
  const std::string b = Make("r2.mp2", "mp2", 48000, 2, 6, "-f mp2");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  const struct {
    const char* name;
    std::string first, second;
    int32_t from, to;
  } rows[] = {{"mixed1.mp2", a, b, 44100, 48000}, {"mixed2.mp2", b, a, 48000, 44100}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<uint8_t> bytes = ReadAll(row.first);
    const std::vector<uint8_t> tail = ReadAll(row.second);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    const std::string in = TempDir() + row.name;
    WriteAll(in, bytes);
    ui->AnswerFile(FileDialogResult{TempDir() + "mixed"});
    ui->shown.clear();
    EXPECT_EQ(ImportMpegFile(in), nullptr);
    EXPECT_EQ(ui->Ids(), std::vector<int>{62341});
    EXPECT_EQ(ui->CountText(in), 1) << "the message names the file";
    EXPECT_EQ(ui->CountText(std::to_string(row.from) + " Hz to " + std::to_string(row.to) + " Hz"), 1);
    EXPECT_FALSE(fs::exists(TempDir() + "mixed.WAV"));
    EXPECT_EQ(OpenFileCount, 0);
  }
  ui->AnswerFile(FileDialogResult{TempDir() + "single"});
  ProjektInfo* p = ImportMpegFile(a);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pi_Rate, 44100);
}

}  // namespace
