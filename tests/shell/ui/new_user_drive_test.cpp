// A new user's first session, every road of the menus once: the program
// started from the desktop in a fresh home (no profile, no folders, the
// default settings: the tip of the day, then NEW.VIP with its record
// dialog), a wave imported, an edit, an effect, a take recorded into NEW.VIP,
// the mixer, a bounce, the unsaved NEW.VIP burned to the image CD drive and
// that disc read back. Every dialog is answered through its widgets; the
// test makes none of the program's folders.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cd/recorder.h"
#include "edit/take_manager.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "engine/vip/bounce.h"
#include "mixer/ui/mixer_window.h"
#include "model/base/settings.h"
#include "model/project/cdmarkers.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "platform/audio/null_device.h"
#include "platform/cd/image.h"
#include "platform/cd/reader.h"
#include "platform/msg/msg.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

namespace fs = std::filesystem;

template <class T>
T* Child(QWidget* d, const QString& name) {
  return d->findChild<T*>(name);
}

int Objects(ProjektInfo* p) {
  int n = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) ++n;
  return n;
}

int Peak(ProjektInfo* p) {
  int peak = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) {
    std::vector<int16_t> v(static_cast<size_t>(p->pi_Size) * std::max(1, int{t->si_Channels}));
    VPointer* vp = CreateVPointer(t, 0, VP_READ, 2, "TEST", __LINE__, 0);
    ReadSamples(vp, v.data(), static_cast<int32_t>(v.size()));
    FreeVPointer(vp, "TEST", __LINE__);
    for (int16_t x : v) peak = std::max(peak, std::abs(int{x}));
  }
  return peak;
}

PlayListEntry* FirstObject(ProjektInfo* p) {
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t))
    if (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list)) return o;
  return nullptr;
}

// The interleaved values of a project's first track from frame from on.
std::vector<int16_t> Values(ProjektInfo* p, int32_t from, int32_t frames) {
  SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list);
  std::vector<int16_t> v(static_cast<size_t>(frames) * std::max(1, int{t->si_Channels}));
  VPointer* vp = CreateVPointer(t, from, VP_READ, 2, "TEST", __LINE__, 0);
  ReadSamples(vp, v.data(), static_cast<int32_t>(v.size()));
  FreeVPointer(vp, "TEST", __LINE__);
  return v;
}

void Click(QWidget* d, const char* name) {
  auto* b = Child<QPushButton>(d, name);
  if (!b) {
    ADD_FAILURE() << "no button " << name << " in " << d->objectName().toStdString();
    return;
  }
  QTest::mouseClick(b, Qt::LeftButton);
}

// A save dialog whose button says "Save": the name typed into its name box
// and that button pressed.
void SaveAs(QFileDialog* files, const char* typed) {
  auto* name = files->findChild<QLineEdit*>("fileNameEdit");
  auto* buttons = files->findChild<QDialogButtonBox*>("buttonBox");
  name->clear();
  QTest::keyClicks(name, typed);
  for (QAbstractButton* b : buttons->buttons())
    if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) b->click();
}

// The menu item of the main menu, as the user picks it.
QAction* MenuItem(CMainFrame* frame, const QString& menu, const QString& item) {
  for (QAction* top : frame->menuBar()->actions())
    if (top->text().remove('&') == menu && top->menu())
      for (QAction* a : top->menu()->actions())
        if (a->text().remove('&').section('\t', 0, 0) == item) return a;
  return nullptr;
}

TEST(NewUserDriveTest, EveryRoadOnceFromAFreshHome) {
  User user;
  user.failOnUnexpected = false;
  user.acceptOpenButton = true;  // the import dialog's
  user.presses = {"&Close"};  // the tip of the day
  RunningProgram program("new_user", ProgramStart::NewUser);
  ASSERT_TRUE(program.Started());
  CMainFrame* frame = program.App().Frame();
  const std::string home = (program.Home().Dir() / "home").string();
  const std::string work = program.Home().Work();
  EXPECT_EQ(user.questions.size(), 1u) << ::testing::PrintToString(user.seen);

  // NEW.VIP is open with the default settings, its folder and the other
  // project folders made by the program.
  ProjektInfo* vip = nullptr;
  for (CTevMDIChildWnd* w : frame->ProjektWindows())
    if (w->Doc()->Projekt()->pi_Name == std::string("NEW.VIP")) vip = w->Doc()->Projekt();
  ASSERT_NE(vip, nullptr);
  EXPECT_EQ(vip->pi_Directory, home + "/Tessaroven/VIP/");
  for (const char* kind : {"VIP", "HDP", "RAP"}) EXPECT_TRUE(fs::is_directory(home + "/Tessaroven/" + kind)) << kind;
  CaptureNullAudioIn(program.Home());

  // File > Import Sample...: a wave as an HD project, named in the folder
  // the dialog shows (the program's).
  const int32_t frames = 3 * 44100;
  const std::string wave = WriteStereoWave16(work + "tone.wav", frames, [](int32_t i) {
    return std::pair{static_cast<int16_t>((i % 200) * 100 - 10000), static_cast<int16_t>(5000 - (i % 100) * 100)};
  });
  user.names = {wave, "take.HDP"};
  user.presses = {"HD-Project"};
  QAction* import = MenuItem(frame, "File", "Import Sample...");
  ASSERT_NE(import, nullptr);
  import->trigger();
  ProjektInfo* take = nullptr;
  for (CTevMDIChildWnd* w : frame->ProjektWindows())
    if (w->Doc()->Projekt()->pi_Kind == PROJEKT_PHYSICAL) take = w->Doc()->Projekt();
  ASSERT_NE(take, nullptr) << ::testing::PrintToString(user.seen);
  EXPECT_TRUE(fs::exists(home + "/Tessaroven/HDP/take.HDP"));
  ASSERT_EQ(take->pi_Size, frames);

  // Edit > Cut of its first second, then Effects > Normalize to 50 %.
  frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(take));
  QApplication::processEvents();
  take->pi_RangeInfo.ri_Left = 0;
  take->pi_RangeInfo.ri_Right = 44100;
  ASSERT_TRUE(frame->ExecuteCommand(57635));
  EXPECT_EQ(take->pi_Size, frames - 44100);
  take->pi_RangeInfo.ri_Left = 0;
  take->pi_RangeInfo.ri_Right = take->pi_Size;
  user.answer = [](QDialog* d) {
    if (d->objectName() != "105") return false;
    auto* percent = Child<QLineEdit>(d, "127");
    percent->setFocus();
    percent->selectAll();
    QTest::keyClicks(percent, "50");
    emit percent->editingFinished();
    Click(d, "1");
    return true;
  };
  ASSERT_TRUE(frame->ExecuteCommand(32873));
  EXPECT_NEAR(Peak(take), 16383, 1);

  // File > Record... into NEW.VIP: 6 s from the null input, kept.
  frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(vip));
  QApplication::processEvents();
  user.closeRecordDialog = false;
  DialogSteps steps;
  steps.Drive(user, "RecordParameterDialog");
  steps.steps.push_back([](QDialog* d) {
    Click(d, "c3");  // Record
    for (int t = 0; t < 6000; t += 10) AdvanceSimulatedClockMs(10);
  });
  user.presses = {"Yes"};  // Recording OK?
  steps.steps.push_back([](QDialog* d) { Click(d, "c4"); });
  steps.steps.push_back([](QDialog* d) { Click(d, "OK"); });
  ASSERT_TRUE(frame->ExecuteCommand(32903));
  EXPECT_TRUE(steps.steps.empty());
  user.closeRecordDialog = true;
  ASSERT_EQ(Objects(vip), 1) << ::testing::PrintToString(user.seen);

  // Tools > Mixer on NEW.VIP, then Tools > Track Bouncing... into the
  // program's HD folder.
  ASSERT_TRUE(frame->ExecuteCommand(33271));
  QApplication::processEvents();
  EXPECT_NE(MixerWindow(), nullptr);
  user.answer = [](QDialog* d) {
    if (auto* files = qobject_cast<QFileDialog*>(d)) {
      SaveAs(files, "mix.hdp");
      return true;
    }
    if (d->objectName() != "129") return false;
    Child<QRadioButton>(d, "tb_Range1")->setChecked(true);  // the whole VIP
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text().remove('&') == "OK") {
        QTest::mouseClick(b, Qt::LeftButton);
        return true;
      }
    ADD_FAILURE() << "no OK in 129";
    d->reject();
    return true;
  };
  LastBounceFilePath.clear();
  ASSERT_TRUE(frame->ExecuteCommand(32960));
  ASSERT_FALSE(LastBounceFilePath.empty()) << ::testing::PrintToString(user.seen);
  EXPECT_EQ(fs::path(LastBounceFilePath).parent_path(), fs::path(home + "/Tessaroven/HDP"));
  frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(vip));
  QApplication::processEvents();

  // Tools > CD > Make CD... of the unsaved NEW.VIP on the fly, to the image
  // recorder: the table of contents goes beside it, into its folder.
  setenv("TESSAROVEN_CD", "image", 1);
  setenv("TESSAROVEN_CD_IMAGES", (program.Home().Dir() / "images").c_str(), 1);
  ResetCdImage();
  ResetCdDeviceList();
  ASSERT_TRUE(frame->ExecuteCommand(33156));  // Set Track Indices on Object Edges
  user.answer = [](QDialog* d) {
    if (d->objectName() == "199") {
      Child<QRadioButton>(d, "297")->setChecked(true);  // on the fly
      Child<QRadioButton>(d, "327")->setChecked(true);
      Child<QCheckBox>(d, "318")->setChecked(false);
    } else if (d->objectName() == "107") {
      Child<QLineEdit>(d, "1043")->setText("1");
    } else {
      return false;
    }
    d->accept();
    return true;
  };
  const size_t said = user.messages.size();
  ASSERT_TRUE(frame->ExecuteCommand(33183));
  ASSERT_EQ(CdImageLastDisc(), 1) << ::testing::PrintToString(user.messages);
  EXPECT_TRUE(fs::exists(home + "/Tessaroven/VIP/NEW.TCX"));
  for (size_t k = said; k < user.messages.size(); ++k)
    EXPECT_EQ(user.messages[k].find("Cannot open"), std::string::npos) << user.messages[k];

  // File > Load Audio CD Track(s)...: that disc read back into NEW.VIP.
  setenv("TESSAROVEN_CD_DISC", CdImagePath(1, "cue").c_str(), 1);
  ResetCdReader();
  int listSteps = 0, trackSteps = 0;
  user.answer = [&](QDialog* d) {
    // The copy's name, typed into the name box of its save dialog.
    if (auto* files = qobject_cast<QFileDialog*>(d)) {
      SaveAs(files, "cd.wav");
      return true;
    }
    auto later = [d](const char* id) {
      if (auto* b = Child<QPushButton>(d, id)) QTimer::singleShot(0, b, [b] { b->click(); });
    };
    if (d->objectName() == "1671") {
      later(listSteps++ == 0 ? "1002" : "1");  // Track List, then OK
      return true;
    }
    if (d->objectName() == "1672") {
      if (trackSteps++ == 0) {
        Child<QPushButton>(d, "1033")->click();  // Select all
        later("1030");                           // Copy
      } else {
        later("1");
      }
      return true;
    }
    return false;
  };
  ASSERT_TRUE(frame->ExecuteCommand(33236));
  EXPECT_GT(Objects(vip), 1) << ::testing::PrintToString(user.seen);
  // In the folder the dialog showed (the name's case is another matter).
  EXPECT_TRUE(fs::exists(home + "/Tessaroven/HDP/cd.wav") || fs::exists(home + "/Tessaroven/HDP/cd.WAV"))
      << ::testing::PrintToString(user.seen);
  unsetenv("TESSAROVEN_CD_DISC");
  unsetenv("TESSAROVEN_CD");
  unsetenv("TESSAROVEN_CD_IMAGES");
  ResetCdImage();
  EXPECT_TRUE(user.unexpected.empty()) << ::testing::PrintToString(user.unexpected);
}


// The record dialog of the start-up NEW.VIP (stereo tracks) opened a second
// time with R shows the VIP's mode, and its take is recorded without asking
// about another Mono-/Stereo-Mode; nothing of the first take is lost.
TEST(NewUserDriveTest, RecordParameterOpenedAgainShowsTheVipsMode) {
  User user;
  user.failOnUnexpected = false;
  user.presses = {"&Close"};  // the tip of the day
  RunningProgram program("new_user_record", ProgramStart::NewUser);
  ASSERT_TRUE(program.Started());
  CMainFrame* frame = program.App().Frame();
  ProjektInfo* vip = nullptr;
  for (CTevMDIChildWnd* w : frame->ProjektWindows())
    if (w->Doc()->Projekt()->pi_Name == std::string("NEW.VIP")) vip = w->Doc()->Projekt();
  ASSERT_NE(vip, nullptr);
  ASSERT_TRUE(GetTrack(vip, 0)->si_Flags & MEM_STEREO);
  CaptureNullAudioIn(program.Home());
  frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(vip));
  QApplication::processEvents();
  user.closeRecordDialog = false;
  ProjektInfo* takes = nullptr;  // the record project
  std::vector<int16_t> firstTake;
  int32_t frames = 0;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    DialogSteps steps;
    steps.Drive(user, "RecordParameterDialog");
    bool stereoShown = false, monoShown = true;
    steps.steps.push_back([&](QDialog* d) {
      stereoShown = Child<QRadioButton>(d, "c118")->isChecked();
      monoShown = Child<QRadioButton>(d, "c108")->isChecked();
      Click(d, "c3");  // Record
      for (int t = 0; t < 1000; t += 10) AdvanceSimulatedClockMs(10);
    });
    user.presses = {"Yes"};  // Recording OK?
    steps.steps.push_back([](QDialog* d) { Click(d, "c4"); });
    steps.steps.push_back([](QDialog* d) { Click(d, "OK"); });
    const size_t asked = user.questions.size();
    if (round == 0) {
      ASSERT_TRUE(frame->ExecuteCommand(32903));  // File > Record...
    } else {
      CTevMDIChildWnd* w = CMainFrame::WindowOf(vip);
      w->View()->setFocus();
      QTest::keyClick(w->View(), Qt::Key_R);
    }
    EXPECT_TRUE(steps.steps.empty());
    EXPECT_TRUE(stereoShown);
    EXPECT_FALSE(monoShown);
    ASSERT_EQ(user.questions.size(), asked + 1) << ::testing::PrintToString(user.questions);
    EXPECT_NE(user.questions.back().find("Recording OK"), std::string::npos) << user.questions.back();
    EXPECT_GE(Objects(vip), 1) << ::testing::PrintToString(user.seen);
    if (round == 0) {
      PlayListEntry* o = FirstObject(vip);
      ASSERT_NE(o, nullptr);
      takes = o->ple_Projekt;
      frames = takes->pi_Size;
      ASSERT_GT(frames, 0);
      firstTake = Values(takes, 0, frames);
    }
  }
  user.closeRecordDialog = true;

  // The second take, recorded from the same selection start, goes over the
  // first on its track; the first stays a take of the record project, its
  // audio untouched, and the Take Manager offers it for that object.
  ASSERT_EQ(Objects(vip), 1);
  PlayListEntry* o = FirstObject(vip);
  EXPECT_STREQ(o->ple_Name, "Take2");
  EXPECT_EQ(o->ple_Position, vip->pi_RangeInfo.ri_Left);
  ASSERT_EQ(o->ple_Projekt, takes);
  EXPECT_EQ(takes->pi_Size, 2 * frames);
  PlayListEntry* take1 = nullptr;
  for (auto* r = FirstEntry<PlayListEntry>(&takes->pi_Ranges.list); r; r = NextEntry(r))
    if (std::string(r->ple_Name) == "Take1") take1 = r;
  ASSERT_NE(take1, nullptr);
  EXPECT_TRUE(take1->ple_Flags & PLE_TAKE);
  EXPECT_TRUE(SameOriginalTrack(o, take1));
  EXPECT_TRUE(TakeCoversObject(o, take1));
  EXPECT_EQ(take1->ple_EndSample - take1->ple_StartSample, frames);
  EXPECT_TRUE(Values(takes, take1->ple_StartSample, frames) == firstTake);
  EXPECT_FALSE(Values(takes, o->ple_StartSample, frames) == firstTake);
}
}  // namespace
