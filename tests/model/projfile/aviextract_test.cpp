#include "model/projfile/aviextract.h"

#include <gtest/gtest.h>

#include "model/base/byteorder.h"
#include "model/base/settings.h"
#include "model/soundfile/aviaudio.h"
#include "platform/msg/progress_state.h"
#include "tests/model/avi_tools.h"

namespace {

using namespace soundfile_test;
namespace fs = std::filesystem;

class AviExtract : public AviTest {
 protected:
  std::string Avi(const std::string& audio) {
    const std::string path = TempDir() + "clip.avi";
    return RunTool("ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25:d=2 -f lavfi -i "
                   "sine=f=440:d=2 -f lavfi -i sine=f=660:d=2 -filter_complex amerge " + audio +
                   " -c:v mpeg4 -g 12 -shortest '" + path + "'")
               ? path
               : "";
  }
  ProjektInfo* Vip(bool stereo) {
    ProjektBuilder b("film.VIP");
    b.Vip(stereo ? 6 : 1).Tracks(stereo ? 1 : 2).Length(1000).Folder(TempDir());
    if (stereo) b.Stereo();
    return b.Make();
  }
  ProjektInfo* Extracted() {
    for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
      if (p->pi_Kind == PROJEKT_PHYSICAL) return p;
    return nullptr;
  }
  std::set<std::string> Files() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(TempDir())) names.insert(e.path().filename());
    return names;
  }
};

TEST_F(AviExtract, TheAudioGoesIntoANewProjectAndTheVip) {
  struct Row {
    const char* what;
    const char* audio;
    bool stereoVip;
    int tracks;
    int bytes;
  };
  const Row rows[] = {
      {"16-bit stereo split", "-c:a pcm_s16le -ar 22050 -ac 2", false, 2, 2},
      {"8-bit stereo split", "-c:a pcm_u8 -ar 22050 -ac 2", false, 2, 1},
      {"16-bit stereo interleaved", "-c:a pcm_s16le -ar 44100 -ac 2", true, 1, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string avi = Avi(row.audio);
    ASSERT_FALSE(avi.empty());
    const auto pcm = AudioOf(avi);
    ProjektInfo* vip = Vip(row.stereoVip);
    ASSERT_NE(vip, nullptr);
    ui->AnswerFile(FileDialogResult{TempDir() + "sound"});
    EXPECT_EQ(ExtractAudioFromVideo(vip, avi), 1);
    ProjektInfo* p = Extracted();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pi_Name, "sound.HDP");
    ASSERT_EQ(TrackCount(p), row.tracks);
    const int64_t frames = std::ssize(pcm) / (2 * row.bytes);
    EXPECT_EQ(p->pi_Size, frames);
    const auto all = DecodeSamples(pcm.data(), std::ssize(pcm), row.bytes, false, row.bytes == 1);
    if (row.tracks == 2) {
      std::vector<int32_t> left, right;
      for (size_t k = 0; k + 1 < all.size(); k += 2) {
        left.push_back(all[k]);
        right.push_back(all[k + 1]);
      }
      EXPECT_TRUE(TrackValues(GetTrack(p, 0)) == left);
      EXPECT_TRUE(TrackValues(GetTrack(p, 1)) == right);
    } else {
      EXPECT_TRUE(TrackValues(GetTrack(p, 0)) == all);
    }
    EXPECT_GT(GetTrack(vip, 0)->si_Objects.count, 0);
    EXPECT_EQ(vip->pi_Rate, p->pi_Rate);
    DeleteAllProjekts();
    for (const auto& f : Files()) fs::remove(TempDir() + f);
  }
}

TEST_F(AviExtract, AStreamLengthThatLiesGivesWayToTheFramesFound) {
  const std::string avi = Avi("-c:a pcm_s16le -ar 22050 -ac 2");
  const auto pcm = AudioOf(avi);
  auto bytes = ReadAll(avi);
  // The audio stream header's length: a tenth of the truth.
  for (size_t k = 12; k + 48 < bytes.size(); ++k)
    if (GetLE32(&bytes[k]) == mmioFOURCC('s', 't', 'r', 'h') &&
        GetLE32(&bytes[k + 8]) == mmioFOURCC('a', 'u', 'd', 's'))
      PutLE32(&bytes[k + 8 + 32], GetLE32(&bytes[k + 8 + 32]) / 10);
  WriteAll(avi, bytes);
  ProjektInfo* vip = Vip(false);
  ui->AnswerFile(FileDialogResult{TempDir() + "sound"});
  EXPECT_EQ(ExtractAudioFromVideo(vip, avi), 1);
  ProjektInfo* p = Extracted();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pi_Size, std::ssize(pcm) / 4);
}

TEST_F(AviExtract, AFailedOrCancelledExtractionLeavesNothing) {
  const std::string avi = Avi("-c:a pcm_s16le -ar 22050 -ac 2");
  ProjektInfo* vip = Vip(false);
  const auto before = Files();
  SetAviChunkHook([](int chunk, CProgressState& state) {
    if (chunk == 4) state.Cancel();
  });
  ui->AnswerFile(FileDialogResult{TempDir() + "sound"});
  EXPECT_EQ(ExtractAudioFromVideo(vip, avi), 1);
  EXPECT_EQ(Extracted(), nullptr);
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(GetTrack(vip, 0)->si_Objects.count, 0);
  EXPECT_EQ(OpenFileCount, 0);

  // A job whose AVI cannot be opened any more ends with 1 and copies nothing.
  CProgressState state;
  AviJobParams job;
  job.type = AVIJOB_EXTRACT;
  job.aviPath = TempDir() + "gone.avi";
  EXPECT_EQ(ExtractAviAudioJob(job, state), AVIJOB_AVI_OPEN);
  EXPECT_EQ(job.framesCopied, 0);
}

TEST_F(AviExtract, RefusalsBeforeAnyFile) {
  ProjektInfo* vip = Vip(false);
  ui->shown.clear();
  EXPECT_EQ(ExtractAudioFromVideo(vip, ""), 0);
  const std::string silent = TempDir() + "silent.avi";
  ASSERT_TRUE(RunTool("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10:d=1 -c:v mpeg4 '" +
                      silent + "'"));
  EXPECT_EQ(ExtractAudioFromVideo(vip, silent), 0);
  EXPECT_EQ(ui->Ids(), (std::vector<int>{298, 113}));
  EXPECT_TRUE(ui->fileRequests.empty());
  const std::string avi = Avi("-c:a pcm_s16le -ar 22050 -ac 2");
  ui->AnswerFile(std::nullopt);
  EXPECT_EQ(ExtractAudioFromVideo(vip, avi), 0);
  EXPECT_EQ(Extracted(), nullptr);
}

TEST(ObjectColour, FromTheLettersOfTheName) {
  // "abc": 0, 1, 2 by 8 (three letters) on 50 each; "Film1": 5, 8, 11, 12, 28
  // by 6, green past 255.
  EXPECT_EQ(ColorFromFileName("/x/abc.avi"), 50u | 58u << 8 | 66u << 16);
  EXPECT_EQ(ColorFromFileName("/x/Film1.HDP"),
            (50u + 5 * 6 + 12 * 6) | 255u << 8 | (50u + 11 * 6) << 16);
  EXPECT_EQ(ColorFromFileName("zzzzzzzzzzzz"), 255u | 255u << 8 | 255u << 16);
}

}  // namespace
