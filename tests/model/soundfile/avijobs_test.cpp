/*
 * These tests drive the AVI jobs from the level of a command: parameters or a project go in, and a
 * result, a message or a file comes out. Where a project is given, its track is turned into audio
 * for the video named in the project, and the sound is read back from the AVI to compare samples.
 * The project commands return 0 in every case tried here, so success and refusal are told apart by
 * the files and by the messages recorded in the test's user interface.
 */
#include "model/soundfile/avijobs.h"

#include <gtest/gtest.h>

#include "model/base/byteorder.h"
#include "model/base/settings.h"
#include "model/services/avijobs.h"
#include "platform/msg/progress_state.h"
#include "platform/video/video.h"
#include "tests/model/avi_tools.h"

namespace {

using namespace soundfile_test;
namespace fs = std::filesystem;

class AviJobs : public AviTest {
 protected:
  std::string Avi(const std::string& audio) {
    const std::string path = TempDir() + "video.avi";
    return RunTool("ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25:d=2 -f lavfi -i "
                   "sine=f=440:d=2 " + audio + " -c:v mpeg4 -g 12 -shortest '" + path + "'")
               ? path
               : "";
  }
  std::string Wave(const std::string& options) {
    const std::string path = TempDir() + "mix.wav";
    return RunTool("ffmpeg -v error -y -f lavfi -i sine=f=1000:d=1 " + options + " '" + path + "'")
               ? path
               : "";
  }
};

TEST_F(AviJobs, TheVideoLengthComesFromItsFirstVideoStream) {
  const std::string avi = Avi("-c:a pcm_s16le -ar 22050 -ac 1");
  // 50 frames at 25 a second, in milliseconds. A missing file and a file without video both give
  // -1.
  EXPECT_EQ(GetAviVideoLength(avi), 2000);
  EXPECT_EQ(GetAviVideoLength(TempDir() + "none.avi"), -1);
  const std::string wave = Wave("-c:a pcm_s16le");
  EXPECT_EQ(GetAviVideoLength(wave), -1);
}

TEST_F(AviJobs, JobsRunOnTheWorkerAndReportTheirResult) {
  const std::string avi = Avi("-c:a mp2 -ar 44100 -ac 2");
  const std::string wave = Wave("-c:a pcm_s16le -ar 44100 -ac 2");
  const auto before = ReadAll(avi);
  // For a replacement the second path is the wave and the third stays empty. For a copy the second
  // path is the output and the third the wave.
  AviJobParams replace{AVIJOB_REPLACE, avi, wave, "", nullptr, nullptr};
  ui->shown.clear();
  EXPECT_EQ(RunAviJob(&replace, 111), AVIJOB_NOT_PCM);
  EXPECT_EQ(ui->Ids(), std::vector<int>{297});
  EXPECT_TRUE(ReadAll(avi) == before);

  // A cancel at the third chunk of a copy leaves no output.
  const std::string out = TempDir() + "copy.avi";
  AviJobParams copy{AVIJOB_COPY, avi, out, wave, nullptr, nullptr};
  int calls = 0;
  SetAviChunkHook([&](int chunk, CProgressState& state) {
    ++calls;
    // Chunk numbers start at 0, so number 2 is the third call. The count of 3 below shows that no
    // chunk was begun after the cancel.
    if (chunk == 2) state.Cancel();
  });
  ui->shown.clear();
  EXPECT_EQ(RunAviJob(&copy, 110), AVIJOB_CANCELLED);
  EXPECT_EQ(calls, 3);
  // A cancel is reported through the result alone, without a message, unlike the refusal above.
  EXPECT_TRUE(ui->shown.empty());
  EXPECT_FALSE(fs::exists(out));
  SetAviChunkHook(nullptr);
  // The same parameters run to the end this time, so the earlier cancel must not carry over into a
  // new run.
  EXPECT_EQ(RunAviJob(&copy, 110), AVIJOB_DONE);
  EXPECT_TRUE(fs::exists(out));
  EXPECT_EQ(OpenFileCount, 0);
}

TEST_F(AviJobs, ReplaceAudioPutsAOneTrackProjectIntoAMonoAvi) {
  const std::string avi = Avi("-c:a pcm_s16le -ar 22050 -ac 1");
  ProjektInfo* p =
      ProjektBuilder("mix.HDP").Tracks(1).Length(30000).Rate(22050).Bits(16).Folder(TempDir()).Make();
  ASSERT_NE(p, nullptr);
  // Keeps the sample values put into the track, to be compared with what the AVI holds afterwards.
  const auto values = FillTrack(GetTrack(p, 0), 700);
  const auto size = fs::file_size(avi);

  // Without a video name the command stops at a message and still returns 0.
  p->pi_AviFileName.clear();
  ui->shown.clear();
  EXPECT_EQ(ReplaceAudioInVideo(p), 0);
  EXPECT_EQ(ui->Ids(), std::vector<int>{298});

  p->pi_AviFileName = avi;
  EXPECT_EQ(ReplaceAudioInVideo(p), 0);
  EXPECT_EQ(fs::file_size(avi), size);
  const auto audio = AudioOf(avi);
  // The track has 30000 samples and the video's audio 44100, so the last 14100 must be silence.
  auto got = DecodeSamples(audio.data(), std::ssize(audio), 2, false, false);
  ASSERT_EQ(got.size(), 44100u);  // two seconds of the video's
  EXPECT_TRUE(std::equal(values.begin(), values.end(), got.begin()));
  EXPECT_TRUE(std::all_of(got.begin() + 30000, got.end(), [](int32_t v) { return v == 0; }));
  // The intermediate wave must be gone once the command has returned.
  EXPECT_FALSE(fs::exists(TempDir() + "TempAviWave.wav"));
}

TEST_F(AviJobs, AVirtualProjectNeedsItsRenderer) {
  const std::string avi = Avi("-c:a pcm_s16le -ar 22050 -ac 1");
  const auto before = ReadAll(avi);
  ProjektInfo* vip = ProjektBuilder("mix.VIP").Vip(1).Tracks(2).Length(1000).Folder(TempDir()).Make();
  ASSERT_NE(vip, nullptr);
  vip->pi_AviFileName = avi;
  ui->shown.clear();
  EXPECT_EQ(ReplaceAudioInVideo(vip), 0);
  EXPECT_EQ(ui->CountText("cannot be rendered"), 1);
  EXPECT_TRUE(ReadAll(avi) == before);
  // The name is offered without an extension, and the file looked for below is the one the command
  // would make from it.
  ui->AnswerFile(FileDialogResult{TempDir() + "copy"});
  EXPECT_EQ(ReplaceAudioInVideoCopy(vip), 0);
  EXPECT_FALSE(fs::exists(TempDir() + "copy.AVI"));
}

TEST_F(AviJobs, TheCopyCommandNamesItsOutput) {
  const std::string avi = Avi("-c:a pcm_s16le -ar 22050 -ac 1");
  ProjektInfo* p =
      ProjektBuilder("mix.HDP").Tracks(1).Length(22050).Rate(22050).Bits(16).Folder(TempDir()).Make();
  ASSERT_NE(p, nullptr);
  FillTrack(GetTrack(p, 0), 700);
  p->pi_AviFileName = avi;
  // An empty answer stands for a dialog closed without a choice, and the command then returns 0 as
  // well.
  ui->AnswerFile(std::nullopt);
  EXPECT_EQ(ReplaceAudioInVideoCopy(p), 0);
  ui->AnswerFile(FileDialogResult{TempDir() + "copy"});
  EXPECT_EQ(ReplaceAudioInVideoCopy(p), 0);
  EXPECT_TRUE(fs::exists(TempDir() + "copy.AVI"));
  // The project lasts one second but the copy keeps the video's two: 44100 samples of 2 bytes.
  EXPECT_EQ(AudioOf(TempDir() + "copy.AVI").size(), 2u * 44100);
  EXPECT_FALSE(fs::exists(TempDir() + "TempAviWave.wav"));
}

}  // namespace
