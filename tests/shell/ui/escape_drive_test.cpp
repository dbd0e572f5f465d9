// The Escape key as a user meets it, from a fresh home with the default
// settings (the start-up VIP, its record dialog, the Tip of the Day or the
// About box): the Escape that closed the box at the start is no key held
// down for ever, and stops nothing that runs later; an Escape pressed while
// a resampling, a time stretch or a pitch shift runs asks "Abort?", and
// Cancel leaves the project as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effects/source_files.h"
#include "engine/record/recordunit.h"
#include "model/base/list.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/projfile/session.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "platform/msg/msg.h"
#include "platform/sys/service.h"
#include "shell/long_action.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "shell/ui/status_bar.h"
#include "spectral/abort_poll.h"
#include "tests/shell/ui/drive_support.h"

namespace {

QPushButton* ButtonOf(QWidget* w, const QString& name) { return w ? w->findChild<QPushButton*>(name) : nullptr; }

std::vector<int16_t> Values(SampleInfo* t, int32_t count) {
  std::vector<int16_t> v(static_cast<size_t>(count));
  VPointer* vp = CreateVPointer(t, 0, VP_READ, 2, "TEST", __LINE__, 0);
  if (!vp) return {};
  ReadSamples(vp, v.data(), count);
  FreeVPointer(vp, "TEST", __LINE__);
  return v;
}

class EscapeDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = std::make_unique<RunningProgram>("escape_drive", ProgramStart::NewUserGreeted);
    ASSERT_TRUE(program->Started());
    ASSERT_FALSE(program->Greeting().empty()) << "a box greets the new user";
    frame = program->App().Frame();
  }
  void TearDown() override { program.reset(); }
  std::unique_ptr<RunningProgram> program;
  CMainFrame* frame = nullptr;
};

TEST_F(EscapeDriveTest, ARecordingAfterTheGreetingWasClosedWithEscapeRunsUntilItsStop) {
  CaptureNullAudioIn(program->Home());
  ASSERT_TRUE(frame->QueryCommandState(32903).Enabled());
  // "Recording OK?" answered Yes whenever it comes, counted.
  int asked = 0;
  QTimer answering;
  QObject::connect(&answering, &QTimer::timeout, [&asked] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) return;
    auto* label = w->findChild<QLabel*>();
    if (!label || label->text() != "Recording OK?") return;
    for (QPushButton* b : w->findChildren<QPushButton*>())
      if (b->text() == "Yes") {
        ++asked;
        QTest::mouseClick(b, Qt::LeftButton);
        return;
      }
  });
  AnswersWhileRunning(&answering, [](const QWidget* w) {
    auto* label = w->findChild<QLabel*>();
    return label && label->text() == "Recording OK?";
  });
  answering.start(5);
  bool recorded = false, ranWhole = false;
  int askedBeforeStop = -1;
  WhenModal("Record Parameter", [&](QWidget* dialog) {
    QTest::mouseClick(ButtonOf(dialog, "c3"), Qt::LeftButton);  // &Record
    recorded = IsRecording == 1;
    for (int t = 0; t < 1000; t += 10) AdvanceSimulatedClockMs(10);
    ranWhole = IsRecording == 1;
    askedBeforeStop = asked;
    if (IsRecording) QTest::mouseClick(ButtonOf(dialog, "c4"), Qt::LeftButton);  // &Stop
    QTest::mouseClick(ButtonOf(dialog, "OK"), Qt::LeftButton);
  });
  ASSERT_TRUE(frame->ExecuteCommand(32903));  // File > Record...
  EXPECT_TRUE(recorded);
  EXPECT_TRUE(ranWhole) << "the recording stopped by itself";
  EXPECT_EQ(askedBeforeStop, 0);
  EXPECT_EQ(asked, 1);
}

// An Escape that closed a window before a spectral pass starts asks nothing
// in it (the pass's own poll, on the real key state).
TEST_F(EscapeDriveTest, AnEarlierEscapeAsksNothingOfTheNextSpectralPass) {
  User user;
  QTest::keyClick(frame, Qt::Key_Escape);  // closing a menu, say
  const bool started = BeginSpectralAction();
  EXPECT_TRUE(SpectralKeepGoing());
  EndSpectralAction(started);
  EXPECT_TRUE(user.questions.empty());
  EXPECT_TRUE(user.unexpected.empty());
}

// Escape during Effects > Resample / Timestretching, in each of its modes
// that runs long (resampling, time stretching, pitch shifting): "Abort?",
// Cancel; the project stays as it was and the message says that nothing
// changed.
TEST_F(EscapeDriveTest, EscapeWhileAResamplingStretchOrPitchShiftRunsAbortsIt) {
  if (!service::IsInstalled("resample dialogs")) GTEST_SKIP() << "the resampling dialogs are not there";
  constexpr int32_t kFrames = 400000;
  const std::string wave = WriteStereoWave16(program->Home().Work() + "take.wav", kFrames, [](int32_t i) {
    const auto v = static_cast<int16_t>(8000 * std::sin(i * 0.06));
    return std::pair{v, static_cast<int16_t>(v / 2)};
  });
  ASSERT_FALSE(wave.empty());
  ProjektInfo* p = OpenProjektByName(wave, 0, 1);
  ASSERT_NE(p, nullptr);
  frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
  QApplication::processEvents();
  const std::vector<int16_t> before = Values(GetTrack(p, 0), kFrames * 2);
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = kFrames;

  // The user presses Escape once the progress has moved a few times.
  struct Progress : QObject {
    int paints = 0;
    bool pressed = false;
    CMainFrame* frame = nullptr;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint && ActionBusy && !pressed && ++paints == 4) {
        pressed = true;
        QTest::keyClick(frame, Qt::Key_Escape);
      }
      return false;
    }
  } progress;
  progress.frame = frame;
  for (QWidget* pane : frame->StatusBar()->findChildren<QWidget*>()) pane->installEventFilter(&progress);

  TheSettings.Flags2 |= kCopyIntoWaveNoteOff;  // the note on a copy into the wave is effects_drive_test's
  const struct {
    const char* name;
    const char* mode;  // the dialog's radio button
  } cases[] = {{"resampling", "171"}, {"time stretching", "174"}, {"pitch shifting", "173"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    progress.paints = 0;
    progress.pressed = false;
    User user;
    user.presses = {"Cancel"};
    user.answer = [&c](QDialog* d) {
      if (d->objectName() != "110") return false;
      d->findChild<QAbstractButton*>(c.mode)->click();
      auto* factor = d->findChild<QLineEdit*>("163");
      factor->setText("1.5");
      emit factor->editingFinished();
      d->findChild<QAbstractButton*>("1")->click();
      return true;
    };
    ASSERT_TRUE(frame->ExecuteCommand(32918));  // Effects > Resample / Timestretching...
    EXPECT_TRUE(progress.pressed);
    EXPECT_EQ(user.questions, std::vector<std::string>{"Abort?"});
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].find("partly"), std::string::npos) << user.messages[0];
    EXPECT_EQ(p->pi_Size, kFrames);
    EXPECT_EQ(Values(GetTrack(p, 0), kFrames * 2), before);
    EXPECT_EQ(ActionBusy, 0);
    EXPECT_TRUE(user.unexpected.empty());
  }
}

}  // namespace
