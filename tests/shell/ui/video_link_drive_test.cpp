// The video link as a user reaches it on the real main window: MIDI/Video
// Link... picks a video with "?", OK shows its frames in the VIP's strip and
// playback shows them in the media window inside the frame; the record
// dialog's "Media..." links the stand-alone media, which a recording starts;
// the dialog's copy and replacement put the project's sound to the video.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <iterator>
#include <fstream>

#include "engine/playunit.h"
#include "engine/record/recordunit.h"
#include "engine/ui/video_dialogs.h"
#include "engine/video/state.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/projfile/openprojekt.h"
#include "model/soundfile/avivideo.h"
#include "platform/media/media.h"
#include "platform/media/null_media.h"
#include "platform/msg/msg.h"
#include "platform/sys/service.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "shell/ui/progress_dialog.h"
#include "tests/shell/ui/drive_support.h"
#include "tests/support/projekt_builder.h"
#include "view/layout.h"
#include "view/ui/draw/draw.h"

namespace {

void Press(QWidget* d, const QString& name) {
  auto* b = d->findChild<QPushButton*>(name);
  ASSERT_NE(b, nullptr) << name.toStdString();
  b->click();
}

void ClickOk(QDialog* d) { d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); }

bool Greenish(const QColor& c) { return c.green() > 100 && c.red() < 60 && c.blue() < 60; }

TEST(VideoLinkDriveTest, LinkPicksAVideoItsStripShowsAndPlaybackShowsItInTheFrame) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  unsetenv("TESSAROVEN_MEDIA");
  RunningProgram program("video_link");
  ASSERT_TRUE(program.Started());
  if (!service::IsInstalled("video")) GTEST_SKIP() << "the video link is not there";
  ShutdownMedia();
  CMainFrame* f = program.App().Frame();
  const std::string avi = program.Home().Work() + "green.avi";
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i color=c=green:size=160x120:rate=25:d=2 "
                         "-c:v mpeg4 -q:v 2 '" + avi + "'").c_str()),
            0);
  ProjektInfo* vip = ProjektBuilder("LINK.VIP").Vip(9).Tracks(2).Length(44100).Rate(44100)
                         .Folder(program.Home().Work()).Make();
  ASSERT_NE(vip, nullptr);
  f->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(vip));
  QApplication::processEvents();
  ASSERT_TRUE(f->QueryCommandState(32972).Enabled());

  User user;
  user.acceptOpenButton = true;  // the open dialog's button says "Open"
  DialogSteps steps;
  steps.Drive(user, "135");
  bool playAlwaysWasOff = false;
  steps.steps.push_back([&](QDialog* d) {
    playAlwaysWasOff = !d->findChild<QCheckBox*>("184")->isEnabled();
    user.names.push_back(avi);
    Press(d, "154");  // "?"
  });
  QString shownPath;
  steps.steps.push_back([&](QDialog* d) {
    shownPath = d->findChild<QLineEdit*>("123")->text();
    EXPECT_TRUE(d->findChild<QCheckBox*>("184")->isChecked());
    d->findChild<QCheckBox*>("191")->click();  // Show Video Track
    ClickOk(d);
  });
  ASSERT_TRUE(f->ExecuteCommand(32972));
  EXPECT_TRUE(steps.steps.empty());
  EXPECT_TRUE(playAlwaysWasOff);
  ASSERT_EQ(user.dialogs.size(), 1u);
  EXPECT_EQ(user.dialogs[0].title, "Media filename... ");
  EXPECT_EQ(shownPath.toStdString(), avi);
  EXPECT_EQ(vip->pi_AviFileName, avi);
  EXPECT_EQ(vip->pi_VideoFlags & 0x21u, 0x21u);
  ASSERT_NE(vip->pi_Video, nullptr);
  EXPECT_EQ(vip->pi_Video->firstVideoStream, 0);

  QApplication::processEvents();
  ASSERT_NE(CanvasOf(vip), nullptr);
  const QImage& picture = CanvasOf(vip)->Image();
  ViewLayout layout;
  ASSERT_TRUE(LayoutProjektWindow(vip, picture.width(), picture.height(), &layout));
  const ViewRect strip = layout.videoStrip;
  ASSERT_GT(strip.bottom - strip.top, 0) << "no strip";
  EXPECT_TRUE(Greenish(picture.pixelColor(strip.left + 10, (strip.top + strip.bottom) / 2)));

  // Playback opens the media in a window inside the frame (bit 0x8 is on
  // for a new project), at the video's size, where its picture shows.
  vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 0;
  ASSERT_TRUE(f->ExecuteCommand(102));  // Play Once
  ASSERT_NE(vip->pi_MciDevice, 0u);
  EXPECT_TRUE(MediaIsPlaying(vip->pi_MciDevice));
  auto* window = qobject_cast<QMdiSubWindow*>(MediaWindowOf(vip->pi_MciDevice));
  ASSERT_NE(window, nullptr) << "not inside the frame";
  EXPECT_EQ(window->mdiArea(), f->MdiArea());
  ASSERT_NE(window->widget(), nullptr);
  EXPECT_EQ(window->widget()->size(), QSize(160, 120)) << "opened at the video's size";
  const QImage shown = MediaWindowPicture(vip->pi_MciDevice);
  ASSERT_FALSE(shown.isNull());
  EXPECT_TRUE(Greenish(shown.pixelColor(80, 60)));
  EXPECT_EQ(f->MdiArea()->activeSubWindow(), CMainFrame::WindowOf(vip)) << "the project keeps the focus";
  ASSERT_TRUE(f->ExecuteCommand(32958));  // Stop
  EXPECT_FALSE(MediaIsPlaying(vip->pi_MciDevice));

  // The user closes the pictures' window; the next play shows it again.
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  ASSERT_EQ(MediaWindowOf(vip->pi_MciDevice), nullptr);
  ASSERT_TRUE(f->ExecuteCommand(102));  // Play Once
  auto* again = qobject_cast<QMdiSubWindow*>(MediaWindowOf(vip->pi_MciDevice));
  ASSERT_NE(again, nullptr) << "not shown again";
  EXPECT_TRUE(again->isVisible());
  EXPECT_TRUE(Greenish(MediaWindowPicture(vip->pi_MciDevice).pixelColor(80, 60)));
  ASSERT_TRUE(f->ExecuteCommand(32958));  // Stop
  EXPECT_TRUE(user.unexpected.empty());
  vip->pi_Changes = 0;
}

// Stopped after playing from 0.5 s, the media shows the picture at the
// cursor again: its last command seeks there (ms + 1), not the frame the play
// left it at.
TEST(VideoLinkDriveTest, StopShowsThePictureAtTheCursor) {
  setenv("TESSAROVEN_MEDIA", "null", 1);
  RunningProgram program("video_stop");
  ASSERT_TRUE(program.Started());
  if (!service::IsInstalled("video")) GTEST_SKIP() << "the video link is not there";
  ShutdownMedia();
  CaptureNullAudioIn(program.Home());
  const std::string avi = program.Home().Work() + "clip.avi";
  std::ofstream(avi) << "RIFF";
  ProjektInfo* vip = ProjektBuilder("STOP.VIP").Vip(9).Tracks(2).Length(4 * 44100).Rate(44100)
                         .Folder(program.Home().Work()).Make();
  ASSERT_NE(vip, nullptr);
  vip->pi_AviFileName = avi;
  vip->pi_VideoFlags |= 0x1;  // Play always
  CMainFrame* f = program.App().Frame();
  f->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(vip));
  QApplication::processEvents();
  vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 22050;
  ASSERT_TRUE(f->ExecuteCommand(102));  // Play Once
  ASSERT_NE(vip->pi_MciDevice, 0u);
  if (IsSimulatedClock()) AdvanceSimulatedClockMs(300);
  ASSERT_TRUE(f->ExecuteCommand(32958));  // Stop
  const auto& log = NullMediaLog();
  ASSERT_GE(log.size(), 2u);
  size_t stop = log.size();
  for (size_t i = 0; i < log.size(); ++i)
    if (log[i].name == "MCI_STOP") stop = i;
  ASSERT_LT(stop, log.size()) << "never stopped";
  bool seekAfter = false;
  for (size_t i = stop + 1; i < log.size(); ++i)
    if (log[i].name == "MCI_SEEK") seekAfter = log[i].arg == 501;
  EXPECT_TRUE(seekAfter);
  vip->pi_Changes = 0;
  unsetenv("TESSAROVEN_MEDIA");
}

TEST(VideoLinkDriveTest, RecordDialogsMediaLinksTheStandaloneMediaThatARecordingStarts) {
  setenv("TESSAROVEN_MEDIA", "null", 1);
  RunningProgram program("video_record");
  ASSERT_TRUE(program.Started());
  if (!service::IsInstalled("video")) GTEST_SKIP() << "the video link is not there";
  ShutdownMedia();
  CaptureNullAudioIn(program.Home());
  TheSettings.HDDirectory = program.Home().Work();
  TheSettings.RecordBuffer = 4410;
  TheSettings.Flags &= ~(FLAGS_CREATE_VIP_OBJECT | FLAGS_RECORD_FLOAT | FLAGS_RECORD_RESAMPLE | 0x20C);
  TheSettings.RecordHD = 0;
  const std::string mid = program.Home().Work() + "score.mid";
  std::FILE* file = std::fopen(mid.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("MThd", file);
  std::fclose(file);

  CMainFrame* f = program.App().Frame();
  bool linked = false, answered = false;
  std::vector<std::string> whileRecording;
  ProjektInfo* recorded = nullptr;
  WhenModal("Record Parameter", [&](QWidget* dialog) {
    WhenModal("AVI / MIDI Link", [&](QWidget* link) {
      auto* path = link->findChild<QLineEdit*>("123");
      path->setText(QString::fromStdString(mid));
      emit path->textEdited(path->text());
      link->findChild<QCheckBox*>("184")->click();
      linked = link->findChild<QCheckBox*>("184")->isChecked();
      ClickOk(static_cast<QDialog*>(link));
    });
    Press(dialog, "c185");  // Media...
    EXPECT_EQ(TheVideoState.standalone.path, mid);
    QTest::mouseClick(dialog->findChild<QPushButton*>("c3"), Qt::LeftButton);  // &Record
    EXPECT_EQ(IsRecording, 1);
    for (const auto& c : NullMediaLog()) whileRecording.push_back(c.name);
    for (int t = 0; t < 300; t += 10) AdvanceSimulatedClockMs(10);
    recorded = RecordUnits[0].ru_Projekt;
    QTimer::singleShot(20, [&answered, answering = std::make_shared<ModalAnswerer>()] {
      if (QWidget* w = QApplication::activeModalWidget())
        for (QPushButton* b : w->findChildren<QPushButton*>())
          if (b->text() == "Yes") {
            answered = true;
            b->click();
          }
    });
    QTest::mouseClick(dialog->findChild<QPushButton*>("c4"), Qt::LeftButton);  // &Stop
    QTest::mouseClick(dialog->findChild<QPushButton*>("OK"), Qt::LeftButton);
  });
  ASSERT_TRUE(f->ExecuteCommand(32903));  // File > Record...
  EXPECT_TRUE(linked);
  EXPECT_TRUE(answered);
  EXPECT_EQ(whileRecording, (std::vector<std::string>{"MCI_OPEN", "MCI_SET", "MCI_SEEK", "MCI_CUE", "MCI_PLAY"}));
  ASSERT_FALSE(NullMediaLog().empty());
  EXPECT_EQ(NullMediaLog().back().name, "MCI_CLOSE") << "the end of the recording lets the media go";
  EXPECT_EQ(TheVideoState.standalone.device, 0u);
  ASSERT_NE(recorded, nullptr);
  EXPECT_EQ(recorded->pi_AviFileName, mid) << "the take's project keeps the link";
  EXPECT_TRUE(recorded->pi_VideoFlags & 0x1);
  unsetenv("TESSAROVEN_MEDIA");
}

// The samples of a file, from ffmpeg: the video stream's packets hashed, or
// the audio decoded to 16-bit little-endian.
std::string FfmpegOut(const std::string& avi, const std::string& args, const std::string& out) {
  if (std::system(("ffmpeg -v error -y -i '" + avi + "' " + args + " '" + out + "'").c_str()) != 0) return {};
  std::ifstream in(out, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "Create AVI/Audio Copy" of the link dialog writes a new AVI under the name
// the user types: the linked video's stream as it was, the project's sound
// in place of the video's own, the linked file untouched. Both this and the
// replacement pass the sound through a wave in the HD projects' folder,
// which a new user does not have yet.
TEST(VideoLinkDriveTest, CopyAndReplaceCarryTheProjectsSoundAndKeepTheVideo) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  RunningProgram program("video_copy");
  ASSERT_TRUE(program.Started());
  CMainFrame* f = program.App().Frame();
  const std::string work = program.Home().Work();
  const std::string avi = work + "clip.avi";
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25:d=2 -f lavfi -i "
                         "sine=f=440:d=2:r=44100 -ac 2 -c:v mpeg4 -c:a pcm_s16le '" + avi + "'").c_str()),
            0);
  const std::string before = FfmpegOut(avi, "-map 0 -c copy -f md5", work + "before.md5");
  auto frame = [](int32_t i) {
    return std::pair<int16_t, int16_t>{static_cast<int16_t>(i % 1000 * 7), static_cast<int16_t>(-(i % 333) * 11)};
  };
  constexpr int32_t kFrames = 2 * 44100;
  const std::string wave = WriteStereoWave16(work + "take.wav", kFrames, frame);
  ASSERT_FALSE(wave.empty());
  ProjektInfo* p = OpenPhysProjektFile(wave, 1, OPEN_SAMPLEFILE, 1);
  ASSERT_NE(p, nullptr);
  f->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
  QApplication::processEvents();
  ASSERT_TRUE(f->QueryCommandState(32972).Enabled());

  User user;
  user.acceptOpenButton = true;
  DialogSteps steps;
  user.answer = [&](QDialog* d) {
    if (qobject_cast<CProgressDlg*>(d)) return true;  // the copy runs while it shows
    if (d->objectName() != "135") return false;
    steps.dialog = d;
    return true;
  };
  const std::string copy = work + "with sound";
  steps.steps.push_back([&](QDialog* d) {
    user.names.push_back(avi);
    Press(d, "154");  // "?"
  });
  steps.steps.push_back([&](QDialog* d) { ClickOk(d); });
  ASSERT_TRUE(f->ExecuteCommand(32972));
  ASSERT_EQ(p->pi_AviFileName, avi);
  // The copy is made of the linked video, in the dialog opened again.
  steps.steps.push_back([&](QDialog* d) {
    user.names.push_back(copy);
    Press(d, "194");  // "Create AVI/Audio Copy"
  });
  steps.steps.push_back([&](QDialog* d) { ClickOk(d); });
  ASSERT_TRUE(f->ExecuteCommand(32972));
  EXPECT_TRUE(steps.steps.empty());
  EXPECT_TRUE(user.unexpected.empty());
  EXPECT_TRUE(user.messages.empty()) << user.messages.front();
  ASSERT_EQ(user.dialogs.size(), 2u);

  const std::string written = copy + ".AVI";
  ASSERT_TRUE(std::filesystem::exists(written));
  EXPECT_EQ(FfmpegOut(avi, "-map 0 -c copy -f md5", work + "after.md5"), before) << "the linked file changed";
  EXPECT_EQ(FfmpegOut(written, "-map 0:v -c copy -f md5", work + "copy_video.md5"),
            FfmpegOut(avi, "-map 0:v -c copy -f md5", work + "video.md5"));
  auto expectTheProjectsSound = [&](const std::string& file) {
    const std::string sound = FfmpegOut(file, "-map 0:a -f s16le -c:a pcm_s16le", work + "sound.raw");
    ASSERT_EQ(sound.size(), size_t{4} * kFrames);
    for (int32_t i = 0; i < kFrames; ++i) {
      const auto [l, r] = frame(i);
      int16_t got[2];
      std::memcpy(got, sound.data() + 4 * i, 4);
      ASSERT_EQ(got[0], l) << "frame " << i;
      ASSERT_EQ(got[1], r) << "frame " << i;
    }
  };
  expectTheProjectsSound(written);

  // "Replace Audio in existing AVI" puts the same sound into the linked file
  // itself, its video and its size kept.
  const std::string video = FfmpegOut(avi, "-map 0:v -c copy -f md5", work + "video.md5");
  const auto size = std::filesystem::file_size(avi);
  steps.steps.push_back([&](QDialog* d) { Press(d, "193"); });
  steps.steps.push_back([&](QDialog* d) { ClickOk(d); });
  ASSERT_TRUE(f->ExecuteCommand(32972));
  EXPECT_TRUE(steps.steps.empty());
  EXPECT_TRUE(user.unexpected.empty());
  EXPECT_TRUE(user.messages.empty()) << user.messages.front();
  EXPECT_EQ(std::filesystem::file_size(avi), size);
  EXPECT_EQ(FfmpegOut(avi, "-map 0:v -c copy -f md5", work + "video_after.md5"), video);
  expectTheProjectsSound(avi);
  p->pi_Changes = 0;
}

}  // namespace
