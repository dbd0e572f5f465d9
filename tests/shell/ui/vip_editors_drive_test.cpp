// The VIP object editors in the real program with its Qt services: File >
// New VIP through "Setup for new VIP" filled by the user, then an object of
// it given a crossfade through Edit > Crossfade and a fade-out curve through
// the Object Editor, each answered in its window as it comes up; Undo and
// Redo step over both.
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "engine/playcontrol.h"
#include "model/base/pools.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/undo.h"
#include "model/store/sample.h"
#include "shell/app.h"
#include "shell/playback.h"
#include "shell/ui/install_list.h"
#include "shell/ui/main_window.h"
#include "shell/ui/qt_services.h"
#include "tests/shell/ui/drive_support.h"
#include "tests/support/core_fixture.h"

namespace {

// The user at a window of the given name: does what the test says once it
// comes up modally (polled, so the command's modal loop is running).
class AtWindow {
 public:
  AtWindow(const char* name, std::function<void(QWidget*)> act) : name_(name), act_(std::move(act)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || w->objectName() != name_ || done_) return;
      done_ = true;
      act_(w);
    });
    timer_.start();
  }
  bool Done() const { return done_; }

 private:
  QString name_;
  std::function<void(QWidget*)> act_;
  QTimer timer_;
  bool done_ = false;
};

template <typename T>
T* Find(QWidget* w, int id) {
  T* c = w->findChild<T*>(QString::number(id));
  EXPECT_NE(c, nullptr) << id;
  return c;
}

class VipEditorsDriveTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    home = std::make_unique<ProgramHome>("vip_editors_drive");
    CaptureNullAudioIn(*home);
    InstallProgramServices();
    frame = new CMainFrame;
    services = std::make_unique<QtUiServices>(frame);
    SetUiServices(services.get());
    EngineInitPlayListLock();
    frame->resize(1000, 700);
    frame->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    delete frame;
    SetUiServices(ui.get());
    services.reset();
    ReleaseProgramHooks();
    CoreTest::TearDown();
    home.reset();
  }
  CMainFrame* frame = nullptr;
  std::unique_ptr<QtUiServices> services;
  std::unique_ptr<ProgramHome> home;
};

TEST_F(VipEditorsDriveTest, NewVipThroughItsDialogThenACrossfadeAndAFadeCurveThroughTheEditors) {
  TheSettings.VipDirectory = home->Work();
  {
    AtWindow user("127", [](QWidget* w) {
      Find<QRadioButton>(w, 156)->click();  // "4 Tracks" of stereo tracks
      Find<QLineEdit>(w, 252)->setText("Song");
      Find<QPushButton>(w, 1)->click();
    });
    ASSERT_TRUE(frame->ExecuteCommand(32907));
    EXPECT_TRUE(user.Done());
  }
  ProjektInfo* vip = FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list);
  ASSERT_NE(vip, nullptr);
  EXPECT_EQ(vip->pi_Name, "Song.VIP");
  EXPECT_EQ(vip->pi_Tracks.count, 4);
  EXPECT_EQ(vip->pi_VIPType, 6);
  CTevMDIChildWnd* window = CMainFrame::WindowOf(vip);
  ASSERT_NE(window, nullptr);

  // Two pieces of a stereo wave side by side on the first track, both selected.
  const std::string wave = WriteStereoWave16((home->Dir() / "tone.wav").string(), 88200, [](int32_t i) {
    return std::pair{static_cast<int16_t>(i % 3000), static_cast<int16_t>(i % 2000)};
  });
  ProjektInfo* source = OpenDocumentFile(wave);
  ASSERT_NE(source, nullptr);
  PlayListEntry* pieces[2];
  for (int i = 0; i < 2; ++i) {
    PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
    o->ple_Projekt = source;
    o->ple_Sample = LockSample(GetTrack(source, 0));
    o->ple_StartSample = 44100 * i;
    o->ple_EndSample = 44100 * (i + 1);
    o->ple_Position = 44100 * i;
    o->ple_EndPosition = 44100 * (i + 1);
    o->ple_Flags = PLE_SELECTED;
    std::snprintf(o->ple_Name, sizeof o->ple_Name, "piece%d", i);
    InsertObjectSorted(o, GetTrack(vip, 0));
    pieces[i] = o;
  }
  CreateUndoProjekt(vip);  // as placing them through a command does
  window->mdiArea()->setActiveSubWindow(window);
  QApplication::processEvents();
  const int levels = vip->pi_UndoList.count;
  TheSettings.CrossFadeTime = 100;
  {
    AtWindow user("1543", [](QWidget* w) {
      Find<QPushButton>(w, 151)->click();  // fade-out "Log."
      Find<QPushButton>(w, 1)->click();    // "Crossfade on"
    });
    ASSERT_TRUE(frame->ExecuteCommand(32921));
    EXPECT_TRUE(user.Done());
  }
  EXPECT_EQ(pieces[1]->ple_FadeIn, 4410);
  EXPECT_TRUE(pieces[1]->ple_Flags & PLE_CROSSFADE);
  EXPECT_EQ(pieces[1]->ple_FadeOutCurve, -100);
  EXPECT_EQ(vip->pi_Changes, 1);
  EXPECT_EQ(vip->pi_UndoList.count, levels + 1);
  {
    AtWindow user("1556", [](QWidget* w) {
      Find<QPushButton>(w, 147)->click();  // fade-out "Exp."
      Find<QPushButton>(w, 1)->click();
    });
    ASSERT_TRUE(frame->ExecuteCommand(32973));
    EXPECT_TRUE(user.Done());
  }
  EXPECT_EQ(pieces[0]->ple_FadeOutCurve, 100);
  EXPECT_EQ(vip->pi_Changes, 2);
  EXPECT_EQ(vip->pi_UndoList.count, levels + 2);
  // Undo steps back over the curve, then over the crossfade; Redo brings them.
  ASSERT_TRUE(frame->ExecuteCommand(32968));
  PlayListEntry* first = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ple_FadeOutCurve, -100);
  ASSERT_TRUE(frame->ExecuteCommand(32968));
  first = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  EXPECT_EQ(NextEntry(first)->ple_FadeIn, 0);
  ASSERT_TRUE(frame->ExecuteCommand(32969));
  ASSERT_TRUE(frame->ExecuteCommand(32969));
  first = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  EXPECT_EQ(first->ple_FadeOutCurve, 100);
  EXPECT_EQ(NextEntry(first)->ple_FadeIn, 4410);
}

}  // namespace
