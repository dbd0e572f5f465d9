// The real program on its real main window: a video linked to the start's
// VIP shows its frames in the strip above the tracks, and again when the
// saved VIP is opened; a VIP's mix replaces the sound of its video.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/timeconv.h"
#include "model/project/viptypes.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/projfile.h"
#include "model/services/views.h"
#include "model/soundfile/avijobs.h"
#include "model/soundfile/avivideo.h"
#include "model/soundfile/openfile.h"
#include "model/store/sample.h"
#include "shell/app.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"
#include "view/layout.h"
#include "view/ui/draw/draw.h"

namespace {

namespace fs = std::filesystem;

TEST(VideoStripDriveTest, ALinkedVideoShowsItsFramesInTheWindow) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  auto home = std::make_unique<ProgramHome>("video_strip");
  const std::string avi = (home->Dir() / "green.avi").string();
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i color=c=green:size=320x240:rate=25:d=2 "
                         "-c:v mpeg4 -q:v 2 '" + avi + "'").c_str()),
            0);
  StartProgramRun();
  auto app = std::make_unique<CTev4App>();
  const auto recordDialogCloser = CancelStartRecordDialog();
  ASSERT_TRUE(app->InitInstance({"-e"}));
  ProjektInfo* vip = nullptr;
  for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) vip = w->Doc()->Projekt();
  ASSERT_NE(vip, nullptr);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(CMainFrame::WindowOf(vip)->View()));

  // What the AVI / MIDI Link dialog does with a chosen file.
  vip->pi_VideoFlags |= 0x60;
  OpenVideoFile(vip, avi);
  RedrawProjekt(vip);
  QApplication::processEvents();
  ASSERT_NE(CanvasOf(vip), nullptr);
  const QImage& picture = CanvasOf(vip)->Image();
  ViewLayout layout;
  ASSERT_TRUE(LayoutProjektWindow(vip, picture.width(), picture.height(), &layout));
  const ViewRect strip = layout.videoStrip;
  ASSERT_GT(strip.bottom - strip.top, 0) << "the window is too low for a strip";
  const QColor c = picture.pixelColor(strip.left + 10, (strip.top + strip.bottom) / 2);
  EXPECT_GT(c.green(), 100) << c.name().toStdString();
  EXPECT_LT(c.red(), 60) << c.name().toStdString();

  // A project file that names the video opens it again with the project.
  vip->pi_AviFileName = avi;
  const std::string linked = (home->Dir() / "LINKED.VIP").string();
  ASSERT_EQ(SaveProjektFile(vip, linked, 1), 1);
  ProjektInfo* again = OpenDocumentFile(linked);
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again, vip);
  ASSERT_NE(again->pi_Video, nullptr);
  EXPECT_EQ(again->pi_Video->firstVideoStream, 0);
  EXPECT_GE(again->pi_Size, MsToSamples(again, 2000) - 1) << "lengthened to the video";

  for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) w->Doc()->Projekt()->pi_Changes = 0;
  app->Frame()->close();
  app->ExitInstance();
  app.reset();
  EndProgramRun();
}

TEST(VideoStripDriveTest, ReplaceAudioInVideoOfAVipPutsTheVipsMixIntoTheVideo) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  RunningProgram program("video_audio");
  ASSERT_TRUE(program.Started());
  const ProgramHome& home = program.Home();
  // A second of video with silent stereo sound at the VIP's rate.
  const std::string avi = (home.Dir() / "silent.avi").string();
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i color=c=blue:size=160x120:rate=25:d=1 "
                         "-f lavfi -i anullsrc=r=44100:cl=stereo -t 1 -c:v mpeg4 -c:a pcm_s16le '" +
                         avi + "'").c_str()),
            0);
  const std::string wave = WriteStereoWave16(home.Work() + "take.wav", 44100, [](int32_t i) {
    return std::pair{static_cast<int16_t>(1000 + i % 3000), static_cast<int16_t>(-1000 - i % 2000)};
  });
  ASSERT_FALSE(wave.empty());
  ProjektInfo* vip = CreateNewVIP(4, 2);
  ASSERT_NE(vip, nullptr);
  ASSERT_NE(OpenPhysProjektFile(wave, 1, OPEN_SAMPLEFILE, 1, vip), nullptr);
  ASSERT_NE(FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list), nullptr);
  vip->pi_AviFileName = avi;
  // The sound is rendered through a wave in the HD projects' folder.
  TheSettings.HDDirectory = home.Work();

  User user;
  user.answer = [](QDialog*) { return true; };  // the job's progress closes itself
  ReplaceAudioInVideo(vip);
  EXPECT_EQ(user.messages, std::vector<std::string>{});

  const std::string raw = (home.Dir() / "sound.raw").string();
  ASSERT_EQ(std::system(("ffmpeg -v error -y -i '" + avi + "' -map 0:a -f s16le '" + raw + "'").c_str()), 0);
  std::ifstream in(raw, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GE(bytes.size(), 4000u);
  // The take's first frames, as the mix gives them at unity gain.
  const auto sample = [&](size_t i) {
    return static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  };
  int loud = 0;
  for (size_t i = 0; i < 2000; ++i) loud += sample(i) != 0;
  EXPECT_GT(loud, 1900);
  for (CTevMDIChildWnd* w : program.App().Frame()->ProjektWindows()) w->Doc()->Projekt()->pi_Changes = 0;
}

}  // namespace
