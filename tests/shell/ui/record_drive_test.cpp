// Recording as a user does it on the real main window: File > Record...
// opens the "Record Parameter" dialog, "Record" records from the null input,
// "Stop" asks "Recording OK?", Yes keeps the take, OK closes the dialog; in
// the live input mode the armed track's input is heard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/playunit.h"
#include "engine/record/multitrack.h"
#include "engine/services/recording.h"
#include "engine/record/recordunit.h"
#include "model/base/list.h"
#include "model/store/sample.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "platform/audio/null_device.h"
#include "platform/audio/wavfile.h"
#include "platform/msg/msg.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

// The lookup goes by object name through all of w's descendants; a null w or an unknown name gives
// null.
QPushButton* ButtonOf(QWidget* w, const QString& name) { return w ? w->findChild<QPushButton*>(name) : nullptr; }

// Every test here drives a complete running program. Dialogs are modal, so a test first registers
// what to do in the dialog, then issues the command that opens it and blocks until it is closed.
class RecordDriveTest : public ::testing::Test {
 protected:
  // A failed assertion here ends the setup and gtest skips the test body, so the tests can rely on
  // a started program.
  void SetUp() override {
    program = std::make_unique<RunningProgram>("record_drive");
    ASSERT_TRUE(program->Started());
    CaptureNullAudioIn(program->Home());
    TheSettings.HDDirectory = program->Home().Work();
    TheSettings.RecordBuffer = 4410;
    // Cleared for every test; the multitrack test sets FLAGS_CREATE_VIP_OBJECT again because it
    // counts the objects that recording leaves on the tracks.
    TheSettings.Flags &= ~(FLAGS_CREATE_VIP_OBJECT | FLAGS_RECORD_FLOAT | FLAGS_RECORD_RESAMPLE);
    TheSettings.RecordHD = 0;
  }
  // Harmless after a test that has already ended its program itself: resetting an empty pointer
  // does nothing.
  void TearDown() override { program.reset(); }
  // Held by pointer so that a test can end the program and start another one halfway through.
  std::unique_ptr<RunningProgram> program;
};

TEST_F(RecordDriveTest, FileRecordOpensTheDialogAndRecordsATake) {
  CMainFrame* frame = program->App().Frame();
  ASSERT_TRUE(frame->QueryCommandState(32903).Enabled()) << "the recording area is installed";
  // These locals are filled in by the handler while the dialog is up and checked after the command
  // has returned, so they must live outside the lambda.
  bool sawDialog = false, answered = false;
  std::string title, diskTime;
  ProjektInfo* recorded = nullptr;
  // Registered before the command below, which does not return until the handler has closed the
  // dialog with OK.
  WhenModal("Record Parameter", [&](QWidget* dialog) {
    sawDialog = dialog->objectName() == "RecordParameterDialog";
    title = dialog->windowTitle().toStdString();
    auto* hd = dialog->findChild<QRadioButton*>("c120");
    ASSERT_NE(hd, nullptr);
    EXPECT_TRUE(hd->isChecked());
    if (auto* disk = dialog->findChild<QLabel*>("c225")) diskTime = disk->text().toStdString();
    QTest::mouseClick(ButtonOf(dialog, "c3"), Qt::LeftButton);  // &Record
    EXPECT_EQ(IsRecording, 1);
    // 50 steps of 10 ms let half a second of simulated time pass, enough for a take that is not
    // empty.
    for (int t = 0; t < 500; t += 10) AdvanceSimulatedClockMs(10);
    auto* time = dialog->findChild<QLabel*>("c146");
    EXPECT_TRUE(time && !time->text().isEmpty()) << "the record time runs";
    // Picked up while unit 0 is still recording; the checks after the dialog look at the take
    // through this pointer.
    recorded = RecordUnits[0].ru_Projekt;
    // Has to be armed before the click: Stop brings up its question inside the click, which comes
    // back once the box is answered.
    AnswerSoon("Yes", &answered);
    QTest::mouseClick(ButtonOf(dialog, "c4"), Qt::LeftButton);  // &Stop
    EXPECT_EQ(IsRecording, 0);
    QTest::mouseClick(ButtonOf(dialog, "OK"), Qt::LeftButton);
  });
  ASSERT_TRUE(frame->ExecuteCommand(32903));  // File > Record...
  EXPECT_TRUE(sawDialog);
  EXPECT_EQ(title, "Record Parameter");
  EXPECT_FALSE(diskTime.empty());
  EXPECT_TRUE(answered) << "Stop asked \"Recording OK?\"";
  ASSERT_NE(recorded, nullptr);
  // The take must outlast the dialog: still in the program's project list, with audio in it and
  // its range marked.
  EXPECT_TRUE(IsProjektListed(recorded));
  EXPECT_GT(recorded->pi_Size, 0);
  EXPECT_NE(FindRangeByName(recorded, "Take1"), nullptr);
  EXPECT_EQ(RecordModeFlag, 0);
}

// Record, quit, start, record again: the record name starts at "NEW1.HDP"
// again, and the second session's take goes to NEW2 beside the first take,
// whose files stay byte for byte.
TEST_F(RecordDriveTest, ATakeOfANewSessionKeepsTheFirstSessionsTake) {
  // Kept apart from the program's home so that two sessions can share the folder; the process id
  // separates test runs going on side by side.
  const std::filesystem::path takes =
      std::filesystem::temp_directory_path() / ("tess_takes_" + std::to_string(::getpid()));
  std::filesystem::remove_all(takes);
  std::filesystem::create_directories(takes);
  // Records one take of 300 ms and returns its project name, or an empty string if unit 0 had no
  // project. The directory is set on each call because the second session starts with its own
  // settings.
  const auto recordATake = [&] {
    TheSettings.HDDirectory = takes.string() + "/";
    ProjektInfo* recorded = nullptr;
    bool answered = false;
    WhenModal("Record Parameter", [&](QWidget* dialog) {
      QTest::mouseClick(ButtonOf(dialog, "c3"), Qt::LeftButton);  // &Record
      for (int t = 0; t < 300; t += 10) AdvanceSimulatedClockMs(10);
      recorded = RecordUnits[0].ru_Projekt;
      AnswerSoon("Yes", &answered);
      QTest::mouseClick(ButtonOf(dialog, "c4"), Qt::LeftButton);  // &Stop
      QTest::mouseClick(ButtonOf(dialog, "OK"), Qt::LeftButton);
    });
    EXPECT_TRUE(program->App().Frame()->ExecuteCommand(32903));  // File > Record...
    EXPECT_TRUE(answered);
    return recorded ? recorded->pi_Name : std::string();
  };
  // Maps file name to content, so comparing two results checks names, number of files and every
  // byte. The dot belongs to the prefix: "NEW1." does not match a file such as "NEW10.HDP".
  const auto filesOf = [&](const std::string& stem) {
    std::map<std::string, std::vector<char>> files;
    for (const auto& e : std::filesystem::directory_iterator(takes)) {
      const std::string name = e.path().filename().string();
      if (name.rfind(stem + ".", 0) != 0) continue;
      std::ifstream in(e.path(), std::ios::binary);
      files[name] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    return files;
  };
  EXPECT_EQ(recordATake(), "NEW1.HDP");
  // The first session ends before its files are read, so the snapshot holds what it finally left
  // on disk.
  program.reset();  // quit
  const auto first = filesOf("NEW1");
  ASSERT_GE(first.size(), 2u) << "the project file and its channel files";
  // SetUp does not run again for this second program, so the input capture and the record settings
  // are repeated by hand.
  program = std::make_unique<RunningProgram>("record_drive_again");  // start
  ASSERT_TRUE(program->Started());
  CaptureNullAudioIn(program->Home());
  TheSettings.RecordBuffer = 4410;
  TheSettings.Flags &= ~(FLAGS_CREATE_VIP_OBJECT | FLAGS_RECORD_FLOAT | FLAGS_RECORD_RESAMPLE);
  TheSettings.RecordHD = 0;
  EXPECT_EQ(RecordName, "NEW1.HDP");
  EXPECT_EQ(recordATake(), "NEW2.HDP");
  EXPECT_EQ(filesOf("NEW1"), first);
  EXPECT_FALSE(filesOf("NEW2").empty());
  // Ended before the folder goes, so no running program still uses the files being removed.
  program.reset();
  std::filesystem::remove_all(takes);
}

// A VIP's armed tracks record under dialog 257 until its Stop; Multi
// Monitor runs under dialog 1685 until its Stop.
TEST_F(RecordDriveTest, MultitrackDialogsRunUntilTheirStop) {
  NewProjekt request{};
  request.np_Kind = PROJEKT_VIRTUAL;
  request.np_VIPType = 2;
  request.np_Tracks = 4;
  request.np_Bits = 16;
  request.np_Rate = 44100;
  request.np_Show = 1;
  request.np_Name = "TAKES.VIP";
  request.np_Directory = program->Home().Work();
  ProjektInfo* vip = MakeProjekt(&request);
  ASSERT_NE(vip, nullptr);
  int i = 0;
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t), i++) {
    t->si_TrackFlags &= ~TRK_RECORD;
    // Two tracks share a device: tracks 0 and 1 get device 0, tracks 2 and 3 get device 1. Arming
    // tracks 0 and 2 below therefore records from two devices at once.
    t->si_InputDevice = i / 2;
    t->si_RecordFileName = "TAKE" + std::to_string(i) + ".HDP";
  }
  GetTrack(vip, 0)->si_TrackFlags |= TRK_RECORD;
  GetTrack(vip, 2)->si_TrackFlags |= TRK_RECORD;
  TheSettings.Flags |= FLAGS_CREATE_VIP_OBJECT;
  bool answered = false, saw257 = false;
  std::string time;
  // StartMultiTrackRecording blocks in this dialog, so the handler has to be in place before the
  // call; the same holds for the monitor further down.
  WhenModal("Record from multiple Sources", [&](QWidget* dialog) {
    saw257 = true;
    for (int t = 0; t < 300; t += 10) AdvanceSimulatedClockMs(10);
    if (auto* l = dialog ? dialog->findChild<QLabel*>("c146") : nullptr) time = l->text().toStdString();
    AnswerSoon("Yes", &answered);
    QTest::mouseClick(ButtonOf(dialog, "Stop"), Qt::LeftButton);
  });
  StartMultiTrackRecording(vip, 44100, 0);
  EXPECT_TRUE(saw257);
  EXPECT_FALSE(time.empty()) << "the master unit's record time";
  EXPECT_TRUE(answered);
  EXPECT_EQ(IsRecording, 0);
  EXPECT_EQ(RecordModeFlag, 0);
  // One take gives one object on each armed track.
  EXPECT_EQ(GetTrack(vip, 0)->si_Objects.count, 1);
  EXPECT_EQ(GetTrack(vip, 2)->si_Objects.count, 1);

  bool saw1685 = false;
  int32_t level = 0;
  WhenModal("Monitor from multiple Sources", [&](QWidget* dialog) {
    saw1685 = true;
    for (int t = 0; t < 200; t += 10) AdvanceSimulatedClockMs(10);
    // Read before Stop is pressed, while the input still feeds the meter.
    level = GetTrack(vip, 0)->si_Meter.lm_RecordLeft;
    QTest::mouseClick(ButtonOf(dialog, "Stop"), Qt::LeftButton);
  });
  StartMultiMonitor(vip, 44100);
  EXPECT_TRUE(saw1685);
  EXPECT_GT(level, 0);
  EXPECT_EQ(IsMonitoring, 0);
  // Checked after both runs: neither the recording nor the monitoring may leave a unit with an
  // open handle.
  for (const RecordUnit& u : RecordUnits) EXPECT_EQ(u.ru_Handle, nullptr);
}

// Special > Punch In / Live Input > Live Input Mode active, then a
// multitrack recording from "Record from multiple Sources": the armed (and
// unmuted) track's input is heard on the play device, a ring of output
// buffers late; nothing is recorded.
TEST_F(RecordDriveTest, LiveInputModePlaysTheArmedTracksInput) {
  // With four buffers the output ring holds 4 * 4410 = 17640 frames, 0.4 s at 44100 Hz; the delay
  // check at the end counts on this product.
  TheSettings.StudioBuffer = 4410;
  TheSettings.BufferNumber = 4;
  TheSettings.PlayDevice = 0;
  TheSettings.Flags &= ~FLAGS_RECORD_PRELOAD;
  NewProjekt request{};
  request.np_Kind = PROJEKT_VIRTUAL;
  request.np_VIPType = 6;
  request.np_Tracks = 2;
  request.np_Bits = 16;
  request.np_Rate = 44100;
  request.np_Show = 1;
  request.np_Name = "LIVE.VIP";
  request.np_Directory = program->Home().Work();
  ProjektInfo* vip = MakeProjekt(&request);
  ASSERT_NE(vip, nullptr);
  // The captured output is compared with the input for exact equality, so the mix must not change
  // the level.
  vip->pi_MixHeadroom = 0;
  vip->pi_Size = 10 * 44100;  // room to play through
  int i = 0;
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t), i++) {
    t->si_TrackFlags &= ~(TRK_RECORD | TRK_MUTE);
    t->si_InputDevice = i;
    t->si_RecordFileName = "LIVE" + std::to_string(i) + ".HDP";
  }
  // Track 1 stays unarmed on its own device, so its input must not mix into the samples compared
  // below.
  GetTrack(vip, 0)->si_TrackFlags |= TRK_RECORD;
  ActivateProjektWindow(vip);
  QApplication::processEvents();
  ASSERT_TRUE(program->App().Frame()->ExecuteCommand(33398));  // Live Input Mode active
  // Without this flag the run would not be in live mode and the checks below would mean nothing,
  // so the test stops here.
  ASSERT_TRUE(TheSettings.Flags & FLAGS_VIP_RECORD_REALTIME);
  bool saw257 = false;
  WhenModal("Record from multiple Sources", [&](QWidget* dialog) {
    saw257 = true;
    // 1.5 s are 66150 frames. The ring's 17640 and the 22050 compared at the end need 39690, so
    // the capture has room to spare.
    for (int t = 0; t < 1500; t += 10) AdvanceSimulatedClockMs(10);
    QTest::mouseClick(ButtonOf(dialog, "Stop"), Qt::LeftButton);
  });
  // Any other window on the way fails the test.
  User user;
  // Returning true marks the recording dialog as expected; the handler above is what actually
  // presses its Stop.
  user.answer = [](QDialog* d) { return d->windowTitle() == "Record from multiple Sources"; };
  StartMultiTrackRecording(vip, 44100, 0);
  EXPECT_TRUE(saw257);
  EXPECT_EQ(IsRecording, 0);
  EXPECT_EQ(GetTrack(vip, 0)->si_Objects.count, 0) << "nothing recorded";
  // The play device is closed before its capture file is read.
  ClosePlayUnits();
  WavContents wav;
  std::string error;
  ASSERT_TRUE(ReadWavFile(NullAudioCapturePath(0), &wav, &error)) << error;
  const std::vector<int16_t> out = WavSamples16(wav);
  // Samples are interleaved left and right, so two of them make a frame.
  const auto frames = static_cast<int32_t>(out.size() / 2);
  // Counts the leading frames that are silent on both channels; the bound is tested first, so an
  // entirely silent capture ends at frames.
  int32_t first = 0;
  while (first < frames && out[2 * first] == 0 && out[2 * first + 1] == 0) ++first;
  EXPECT_EQ(first, TheSettings.BufferNumber * TheSettings.StudioBuffer) << "the output ring played before";
  // Keeps the comparison loop inside the captured data, since it reads 22050 frames from first on.
  ASSERT_GT(frames, first + 5 * 4410);
  // The input's stamps run on frame by frame: no buffer lost or repeated.
  const auto stamp = static_cast<uint16_t>(out[2 * first]);
  // The left sample of the first audible frame serves as the starting count, since the input's own
  // start is not known here. Taken as unsigned, a sample of -1 counts as 65535, and the 64-bit sum
  // then goes on to 65536 instead of wrapping. A stamp of 100 expects frame 103 at k = 3.
  for (int32_t k = 0; k < 5 * 4410; ++k) {
    const uint64_t f = static_cast<uint64_t>(stamp) + static_cast<uint64_t>(k);
    ASSERT_EQ(out[2 * (first + k)], NullInputCounterSample(f, 0)) << k;
    ASSERT_EQ(out[2 * (first + k) + 1], NullInputCounterSample(f, 1)) << k;
  }
}

}  // namespace
