// Resampling, time stretching and pitch shifting as a user runs them on the
// real main window: Effects > Resample / Timestretching... in each mode
// (the copy behind the end, its cursor and selection; Preview, an
// unchanged Preview replaying, Play Orig.), Effects > Change Sample Rate...
// into a file the user names (Cancel leaving nothing), Tools > DSP >
// Timestretching in mode 2 and Tools > DSP > DSP 8, run again over the
// copies of an earlier run.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "model/base/samplebase.h"
#include "effects/source_files.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/session.h"
#include "model/store/sample.h"
#include "platform/sys/service.h"
#include "shell/long_action.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "shell/ui/status_bar.h"
#include "tests/shell/ui/drive_support.h"
#include "tests/support/copy_lock.h"

namespace {

void Press(QDialog* d, int id) {
  auto* b = d->findChild<QAbstractButton*>(QString::number(id));
  ASSERT_NE(b, nullptr) << id;
  b->click();
}

// Typing into an edit and leaving it.
void Type(QDialog* d, int id, const char* text) {
  auto* e = d->findChild<QLineEdit*>(QString::number(id));
  ASSERT_NE(e, nullptr) << id;
  e->setText(text);
  emit e->editingFinished();
}

ProjektInfo* Named(const std::string& prefix) {
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
    if (p->pi_Name.rfind(prefix, 0) == 0) return p;
  return nullptr;
}

class ResampleDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = std::make_unique<RunningProgram>("resample_drive");
    ASSERT_TRUE(program->Started());
    if (!service::IsInstalled("resample dialogs")) GTEST_SKIP() << "the resampling dialogs are not there";
    wave = WriteStereoWave16(program->Home().Work() + "take.wav", kFrames, [](int32_t i) {
      const auto v = static_cast<int16_t>(8000 * std::sin(i * 0.06));
      return std::pair{v, static_cast<int16_t>(v / 2)};
    });
    ASSERT_FALSE(wave.empty());
    p = OpenProjektByName(wave, 0, 1);
    ASSERT_NE(p, nullptr);
    program->App().Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
    QApplication::processEvents();
    frame = program->App().Frame();
  }
  // DSP 4 from the menu's command on source.
  bool RunDsp4(ProjektInfo* source) {
    frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(source));
    QApplication::processEvents();
    return frame->ExecuteCommand(1559);
  }
  // The DSP 4 dialog answered with pitch shifting by the factor (read when
  // the dialog comes).
  static std::function<bool(QDialog*)> PitchShiftBy(const char*& factor) {
    return [&factor](QDialog* d) {
      if (d->objectName() != "1559") return false;
      Press(d, 173);
      auto* edit = d->findChild<QLineEdit*>("163");
      edit->setText(factor);
      emit edit->textEdited(factor);
      Press(d, 1);
      return true;
    };
  }
  void CloseCopy(const char* name) {
    ProjektInfo* q = Named(name);
    ASSERT_NE(q, nullptr) << name;
    q->pi_Changes = 0;
    delete CMainFrame::WindowOf(q);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(Named(name), nullptr) << name;
  }
  // Every file of the work folder but the sources, with its bytes.
  std::map<std::string, std::string> CopyFiles() {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(program->Home().Work())) {
      const std::string name = e.path().filename().string();
      if (name.rfind("long", 0) == 0 || name.rfind("take", 0) == 0) continue;
      std::ifstream in(e.path(), std::ios::binary);
      out[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
  }
  static constexpr int32_t kFrames = 20000;
  std::unique_ptr<RunningProgram> program;
  std::string wave;
  ProjektInfo* p = nullptr;
  CMainFrame* frame = nullptr;
};

TEST_F(ResampleDriveTest, EachModeWritesItsCopy) {
  TheSettings.Flags2 |= kCopyIntoWaveNoteOff;  // the note on a copy into the wave is effects_drive_test's
  User user;
  const struct {
    const char* name;
    int radio, algorithm;
    const char* factor;
    int32_t copy;
    const char* cursor;
  } modes[] = {
      {"change rate", 171, 462, "1.5", 15000, "Resam."},
      {"length and pitch", 172, 462, "0.5", 5000, "Resam."},
      {"pitch, smooth", 173, 463, "0.8", 10000, "Pitch."},
      {"length, fast", 174, 462, "1.25", 12500, "Timestr."},
  };
  for (const auto& m : modes) {
    SCOPED_TRACE(m.name);
    const int32_t size = p->pi_Size;
    p->pi_RangeInfo.ri_Left = 5000;
    p->pi_RangeInfo.ri_Right = 15000;
    bool shown = false;
    user.answer = [&](QDialog* d) {
      if (d->objectName() != "110") return false;
      shown = true;
      Press(d, m.radio);
      Press(d, m.algorithm);
      Type(d, 163, m.factor);
      Press(d, 1);
      return true;
    };
    ASSERT_TRUE(frame->QueryCommandState(32918).Enabled());
    ASSERT_TRUE(frame->ExecuteCommand(32918));
    EXPECT_TRUE(shown);
    EXPECT_EQ(p->pi_Size, size + m.copy);
    EXPECT_EQ(p->pi_RangeInfo.ri_Left, size);
    EXPECT_EQ(p->pi_RangeInfo.ri_Right, size + m.copy);
    bool marked = false;
    for (auto* c = FirstEntry<PlayListEntry>(&p->pi_Cursors.list); c; c = NextEntry(c))
      marked |= c->ple_StartSample == size && std::string(c->ple_Name).rfind(m.cursor, 0) == 0;
    EXPECT_TRUE(marked);
  }
  EXPECT_TRUE(user.unexpected.empty());
}

TEST_F(ResampleDriveTest, PreviewReplaysAndPlayOriginal) {
  User user;
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = 10000;
  ProjektInfo* first = nullptr;
  bool replayed = false, original = false;
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "110") return false;
    Press(d, 174);
    Press(d, 463);
    Type(d, 163, "2.0");
    Press(d, 3);
    first = GetPreviewProjekt();
    const bool played = IsPlaying == 1;
    StopPlay();
    // Nothing changed: the same preview plays again.
    Press(d, 3);
    replayed = played && IsPlaying == 1 && GetPreviewProjekt() == first;
    StopPlay();
    Press(d, 465);
    original = IsPlaying == 1;
    StopPlay();
    Press(d, 2);
    return true;
  };
  const int32_t size = p->pi_Size;
  ASSERT_TRUE(frame->ExecuteCommand(32918));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->pi_Size, 20000);
  EXPECT_TRUE(replayed);
  EXPECT_TRUE(original);
  EXPECT_EQ(p->pi_Size, size);
}

TEST_F(ResampleDriveTest, ChangeSampleRateIntoANamedFile) {
  User user;
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "1563") return false;
    Press(d, 2);
    return true;
  };
  const int before = TheSampleBase->sb_Projekts.count;
  ASSERT_TRUE(frame->QueryCommandState(33310).Enabled());
  ASSERT_TRUE(frame->ExecuteCommand(33310));
  EXPECT_EQ(TheSampleBase->sb_Projekts.count, before);
  for (int command : {33310, 1563}) {
    const std::string name = command == 33310 ? "rate48" : "rate22";
    user.answer = [&](QDialog* d) {
      if (d->objectName() != "1563") return false;
      EXPECT_FALSE(d->findChild<QPushButton*>("9")->isEnabled());
      Press(d, command == 33310 ? 477 : 480);
      Press(d, 473);
      Press(d, 1);
      return true;
    };
    user.names.push_back(program->Home().Work() + name);
    // The new project's window took the focus: back to the wave.
    frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
    QApplication::processEvents();
    ASSERT_TRUE(frame->QueryCommandState(command).Enabled());
    ASSERT_TRUE(frame->ExecuteCommand(command));
    ProjektInfo* q = Named(name);
    ASSERT_NE(q, nullptr) << name;
    const int32_t rate = command == 33310 ? 48000 : 22050;
    EXPECT_EQ(GetProjektRate(q), rate);
    EXPECT_EQ(q->pi_Size, static_cast<int32_t>(kFrames * (static_cast<double>(rate) / 44100)));
  }
  EXPECT_TRUE(user.unexpected.empty());
}

// Change Sample Rate onto the name of a closed HD project asks first:
// Cancel leaves every one of its files as it was (and opens nothing),
// Overwrite writes the new rate over it.
TEST_F(ResampleDriveTest, ChangeSampleRateOntoAnExistingProjectAsksFirst) {
  User user;
  int32_t rateButton = 477;  // 48000
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "1563") return false;
    Press(d, rateButton);
    Press(d, 473);
    Press(d, 1);
    return true;
  };
  const std::string work = program->Home().Work();
  // The files of the project named "older" with their bytes.
  const auto files = [&] {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(work))
      if (e.path().filename().string().rfind("older", 0) == 0) {
        std::ifstream in(e.path(), std::ios::binary);
        out[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
      }
    return out;
  };
  user.names.push_back(work + "older");
  ASSERT_TRUE(frame->ExecuteCommand(33310));
  ProjektInfo* older = Named("older");
  ASSERT_NE(older, nullptr);
  older->pi_Changes = 0;
  delete CMainFrame::WindowOf(older);
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(Named("older"), nullptr);
  const std::map<std::string, std::string> written = files();
  ASSERT_GE(written.size(), 2u);  // the project file and its sample file

  struct Case {
    const char* press;
    int32_t button;
    bool replaced;
  } cases[] = {{"Cancel", 480, false}, {"Overwrite", 480, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press);
    rateButton = c.button;
    user.names.push_back(work + "older");
    user.presses.push_back(c.press);
    const size_t asked = user.questions.size();
    frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
    QApplication::processEvents();
    ASSERT_TRUE(frame->ExecuteCommand(33310));
    ASSERT_EQ(user.questions.size(), asked + 1);
    EXPECT_NE(user.questions.back().find("exists already"), std::string::npos) << user.questions.back();
    EXPECT_EQ(files() != written, c.replaced);
    ProjektInfo* q = Named("older");
    EXPECT_EQ(q != nullptr, c.replaced);
    if (q) EXPECT_EQ(GetProjektRate(q), 22050);
  }
  EXPECT_TRUE(user.unexpected.empty());
}

TEST_F(ResampleDriveTest, Dsp4TimestretchingMode2) {
  User user;
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "1559") return false;
    Press(d, 173);
    auto* factor = d->findChild<QLineEdit*>("163");
    factor->setText("1.5");
    emit factor->textEdited("1.5");
    Press(d, 1);
    return true;
  };
  ASSERT_TRUE(frame->QueryCommandState(1559).Enabled());
  ASSERT_TRUE(frame->ExecuteCommand(1559));
  ProjektInfo* stretched = Named("RESAMPLE");
  ProjektInfo* shifted = Named("PITCHSHF");
  ASSERT_TRUE(stretched && shifted);
  EXPECT_EQ(stretched->pi_Size, 30000);
  EXPECT_EQ(GetProjektRate(stretched), 66150);
  EXPECT_EQ(GetProjektRate(shifted), 44100);
  EXPECT_TRUE(user.unexpected.empty());
}

// Tools > DSP > Timestretching (pitch shifting) run again over the copies
// of an earlier run, closed meanwhile: Overwrite and then Cancel at the
// PITCHSHF question, or Overwrite twice and Escape (Abort? Cancel) while it
// runs, leave every file of both copies as it was, and the abort's box says
// that nothing was made or changed; Overwrite twice and a run to its end
// replaces them, and RESAMPLE.WAV opens with the new copy.
TEST_F(ResampleDriveTest, Dsp4OverAnEarlierCopyLeavesItWholeUntilItSucceeds) {
  constexpr int32_t kLong = 200000;
  const std::string work = program->Home().Work();
  const std::string longWave = WriteStereoWave16(work + "long.wav", kLong, [](int32_t i) {
    const auto v = static_cast<int16_t>(8000 * std::sin(i * 0.05));
    return std::pair{v, static_cast<int16_t>(v / 3)};
  });
  ProjektInfo* source = OpenProjektByName(longWave, 0, 1);
  ASSERT_NE(source, nullptr);
  const auto run = [&] { return RunDsp4(source); };
  const auto close = [&](const char* name) { CloseCopy(name); };
  const auto files = [&] { return CopyFiles(); };
  User user;
  const char* factor = "1.5";
  user.answer = PitchShiftBy(factor);
  ASSERT_TRUE(run());
  close("RESAMPLE");
  close("PITCHSHF");
  const std::map<std::string, std::string> earlier = files();
  // A copy of a wave is a wave.
  for (const char* name : {"RESAMPLE.WAV", "PITCHSHF.WAV"}) ASSERT_EQ(earlier.count(name), 1u) << name;

  // The user presses Escape once the progress has moved a few times.
  struct Progress : QObject {
    int paints = 0;
    bool armed = false, pressed = false;
    CMainFrame* frame = nullptr;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint && armed && ActionBusy && !pressed && ++paints == 4) {
        pressed = true;
        QTest::keyClick(frame, Qt::Key_Escape);
      }
      return false;
    }
  } progress;
  progress.frame = frame;
  for (QWidget* pane : frame->StatusBar()->findChildren<QWidget*>()) pane->installEventFilter(&progress);

  factor = "2";
  const struct {
    const char* what;
    std::vector<std::string> presses;
    bool escape;
  } cases[] = {{"Cancel at the second question", {"Overwrite", "Cancel"}, false},
               {"Escape while it runs", {"Overwrite", "Overwrite", "Cancel"}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    user.questions.clear();
    user.messages.clear();
    user.presses.assign(c.presses.begin(), c.presses.end());
    progress.armed = c.escape;
    progress.paints = 0;
    progress.pressed = false;
    ASSERT_TRUE(run());
    EXPECT_EQ(progress.pressed, c.escape);
    ASSERT_GE(user.questions.size(), 2u);
    EXPECT_NE(user.questions[0].find("RESAMPLE."), std::string::npos) << user.questions[0];
    EXPECT_NE(user.questions[1].find("PITCHSHF."), std::string::npos) << user.questions[1];
    if (c.escape) {
      EXPECT_EQ(user.questions.back(), "Abort?");
      ASSERT_EQ(user.messages.size(), 1u);
      EXPECT_NE(user.messages[0].find("aborted"), std::string::npos) << user.messages[0];
      EXPECT_NE(user.messages[0].find("no file was changed"), std::string::npos) << user.messages[0];
    } else {
      EXPECT_TRUE(user.messages.empty());
    }
    EXPECT_EQ(Named("RESAMPLE"), nullptr);
    EXPECT_EQ(Named("PITCHSHF"), nullptr);
    EXPECT_TRUE(files() == earlier);
  }

  progress.armed = false;
  user.presses = {"Overwrite", "Overwrite"};
  ASSERT_TRUE(run());
  ProjektInfo* made = Named("RESAMPLE");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->pi_Size, 2 * kLong);
  close("RESAMPLE");
  close("PITCHSHF");
  for (const auto& [name, bytes] : files()) EXPECT_EQ(name.find('~'), std::string::npos) << name;
  EXPECT_TRUE(files() != earlier);
  ProjektInfo* reopened = OpenProjektByName(work + "RESAMPLE.WAV", 0, 1);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->pi_Size, 2 * kLong);
  EXPECT_TRUE(user.unexpected.empty());
}

// Another running program holds the earlier copy (its lock on the wave, as
// a second copy of this program takes it): DSP 4 says so in one box naming
// the file, before any question or run, and every file stays as it was.
TEST_F(ResampleDriveTest, Dsp4OverACopyAnotherProgramHoldsChangesNothing) {
  const std::string work = program->Home().Work();
  User user;
  const char* factor = "1.5";
  user.answer = PitchShiftBy(factor);
  user.presses = {"Overwrite", "Overwrite"};
  ASSERT_TRUE(RunDsp4(p));
  CloseCopy("RESAMPLE");
  CloseCopy("PITCHSHF");
  const auto earlier = CopyFiles();
  ASSERT_EQ(earlier.count("RESAMPLE.WAV"), 1u);

  int up[2], down[2];
  ASSERT_EQ(::pipe(up), 0);
  ASSERT_EQ(::pipe(down), 0);
  const std::string held = work + "RESAMPLE.WAV";
  const pid_t other = ::fork();
  if (other == 0) {
    // Only system calls between the fork and the end.
    ::close(up[0]);
    ::close(down[1]);
    const char ready = LockAsAnotherCopy(held.c_str()) >= 0 ? 'y' : 'n';
    [[maybe_unused]] ssize_t n = ::write(up[1], &ready, 1);
    char end;
    n = ::read(down[0], &end, 1);
    ::_exit(0);
  }
  ::close(up[1]);
  ::close(down[0]);
  char ready = 'n';
  ASSERT_EQ(::read(up[0], &ready, 1), 1);
  ::close(up[0]);
  EXPECT_EQ(ready, 'y');

  user.questions.clear();
  user.messages.clear();
  user.presses = {"Overwrite", "Overwrite"};
  factor = "2";
  RunDsp4(p);
  ::close(down[1]);
  ::waitpid(other, nullptr, 0);
  EXPECT_TRUE(user.questions.empty());
  ASSERT_EQ(user.messages.size(), 1u);
  EXPECT_NE(user.messages[0].find(held), std::string::npos) << user.messages[0];
  EXPECT_NE(user.messages[0].find("another running copy"), std::string::npos) << user.messages[0];
  EXPECT_EQ(Named("RESAMPLE"), nullptr);
  EXPECT_EQ(Named("PITCHSHF"), nullptr);
  EXPECT_TRUE(CopyFiles() == earlier);
}

}  // namespace
