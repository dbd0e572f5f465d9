// Every menu item and tool-bar button of the real program, with only the
// areas that are built installed: each is greyed, or it runs a handler that
// reaches no default of an area that is not there (a control that is enabled
// and silently does nothing would be a lie to the user).
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "platform/sys/service.h"
#include "res/menus.h"
#include "shell/app.h"
#include "shell/command_rows.h"
#include "shell/commands.h"
#include "shell/services/dialogs.h"
#include "shell/playback.h"
#include "shell/ui/install_list.h"
#include "shell/tev4doc.h"
#include "shell/ui/main_window.h"
#include "shell/ui/qt_services.h"
#include "tests/shell/ui/drive_support.h"
#include "view/services/track_headers.h"
#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"

namespace {

enum class Scene { NoProject, RamWithRange, VipWithObject };

// Commands that end the run itself are left out of the survey: what they do
// is the shell's own and tested where the close order is.
const std::set<int> kEndsTheRun = {57665, 32980, 33020};

// What a command calls along its real work into areas not built yet
// (notifications, displays and questions whose neutral answer is right while
// the area is missing): the command did its work without them.
const std::set<std::string> kAlongTheWay = {
    "control.ClearRemoteStart", "control.CmSendFileName", "control.CmSendPreload",
    "control.CmSendStart", "control.IsTooSoonAfterRemoteStart", "mixer automation.ResetAutomationSendState",
    "mixer automation.SendAutomationValues", "mixer window.RepaintMixerMeters", "plugins.RunAllChains",
    "recording.IsRecording", "recording.OrderPunchMarkers", "recording.ShowPlayRate",
    "sync.SyncStartOutput", "time display.RefreshTimeDisplay", "transport.ShowTransportPlayState",
    "video.HasVideoLink", "video.PrepareVideoForPlay", "video drawing.DrawVideoFrames",
    "vip play.IsInternalAuxUnit", "mixer window.RebuildMixerWindow", "plugins.StopAllChains",
    "sync.SyncStopClockOutput", "time display.UpdateTimeDisplay",
    "control.CmSendProjektPosition", "control.CmSendFileLoad",
};

// The system dialogs as an owner that has arrived would install them.
struct FakeDialogs final : ShellDialogs {
  std::vector<std::string> ran;
  bool TipShowsAtStart() override { return false; }
  void RunTipOfTheDay() override { ran.push_back("tip"); }
  void RunAboutDialog() override { ran.push_back("about"); }
  void RunSystemInformation() override { ran.push_back("information"); }
  void RunMemorySurvey() override { ran.push_back("memory"); }
  void RunSystemSettings() override { ran.push_back("settings"); }
};

class CommandSurveyTest : public CoreTest {
 protected:
  // Each control runs in a fresh program of its own (Open, Close).
  void SetUp() override {}
  void TearDown() override { Close(); }

  void Open(Scene scene) {
    CoreTest::SetUp();
    home = std::make_unique<ProgramHome>("survey");
    CaptureNullAudioIn(*home);
    InstallProgramServices();
    user = std::make_unique<User>();
    user->failOnUnexpected = false;
    frame = new CMainFrame;
    services = std::make_unique<QtUiServices>(frame);
    SetUiServices(services.get());
    FillApplicationCommands(app, nullptr);
    frame->SetApplicationCommands(&app);
    EngineInitPlayListLock();
    frame->resize(900, 600);
    frame->show();
    QApplication::processEvents();
    if (scene != Scene::NoProject) {
      const std::string wave = WriteStereoWave16((home->Dir() / "take.wav").string(), 4410, [](int32_t i) {
        return std::pair{static_cast<int16_t>(i * 7), static_cast<int16_t>(-i * 7)};
      });
      ProjektInfo* p = OpenDocumentFile(wave);
      ASSERT_NE(p, nullptr);
      p->pi_RangeInfo.ri_Left = 100;
      p->pi_RangeInfo.ri_Right = 2000;
      source = p;
    }
    if (scene == Scene::VipWithObject) {
      ProjektInfo* p = ProjektBuilder("SURVEY.VIP").Vip(2).Tracks(2).Length(50000).Rate(44100)
                           .Folder(home->Work()).Make();
      ASSERT_NE(p, nullptr);
      p->pi_RangeInfo.ri_Left = 100;
      p->pi_RangeInfo.ri_Right = 2000;
      // One selected object playing the wave.
      PlayListEntry* o = CreatePlayListEntry("SURVEY", __LINE__);
      o->ple_Projekt = source;
      o->ple_Sample = LockSample(GetTrack(source, 0));
      o->ple_StartSample = 0;
      o->ple_EndSample = 4000;
      o->ple_Position = 0;
      o->ple_EndPosition = 4000;
      o->ple_Flags = PLE_SELECTED;
      InsertObjectSorted(o, GetTrack(p, 0));
    }
    service::ClearDefaultsReached();
  }

  void Close() {
    if (!frame) return;
    StopPlay();
    // The VIP goes before the project its objects play.
    for (CTevMDIChildWnd* w : frame->ProjektWindows())
      if (w->Doc()->Projekt() && w->Doc()->Projekt()->pi_Kind == PROJEKT_VIRTUAL) delete w;
    delete frame;
    frame = nullptr;
    SetUiServices(ui.get());
    services.reset();
    user.reset();
    source = nullptr;
    ClosePlayUnits();
    InitPlayUnits();
    ReleaseProgramHooks();
    CoreTest::TearDown();
    home.reset();
  }

  // The ids of one menu and of every button.
  static std::vector<int> Controls(const std::vector<MenuEntry>& menu) {
    std::set<int> ids;
    for (const MenuEntry& e : menu) ids.insert(e.id);
    for (const ToolBarDef& bar : ToolBars())
      for (int id : bar.buttons)
        if (id) ids.insert(id);
    return {ids.begin(), ids.end()};
  }

  // Runs each enabled control in a fresh program; the ones that reached a
  // default, with what they reached.
  std::vector<std::string> Survey(Scene scene, const std::vector<MenuEntry>& menu) {
    return Survey(scene, Controls(menu));
  }
  std::vector<std::string> Survey(Scene scene, const std::vector<int>& ids) {
    std::vector<std::string> silent;
    for (int id : ids) {
      if (kEndsTheRun.count(id)) continue;
      Open(scene);
      if (frame->QueryCommandState(id).Enabled()) {
        frame->ExecuteCommand(id);
        QApplication::processEvents();
        for (const std::string& reached : service::DefaultsReached())
          if (!kAlongTheWay.count(reached)) silent.push_back(std::to_string(id) + " " + reached);
      }
      Close();
    }
    return silent;
  }

  CommandTable app{"application"};
  ProjektInfo* source = nullptr;
  CMainFrame* frame = nullptr;
  std::unique_ptr<QtUiServices> services;
  std::unique_ptr<ProgramHome> home;
  std::unique_ptr<User> user;
};

TEST_F(CommandSurveyTest, WithoutAProjectWindowEveryEnabledControlDoesItsWork) {
  for (const std::string& s : Survey(Scene::NoProject, MainFrameMenu())) ADD_FAILURE() << s;
}

TEST_F(CommandSurveyTest, InAPhysicalProjectWindowEveryEnabledControlDoesItsWork) {
  for (const std::string& s : Survey(Scene::RamWithRange, ProjektMenu())) ADD_FAILURE() << s;
}

TEST_F(CommandSurveyTest, InAVipWindowEveryEnabledControlDoesItsWork) {
  for (const std::string& s : Survey(Scene::VipWithObject, ProjektMenu())) ADD_FAILURE() << s;
}

// The crossfade commands that no menu lists (the dialog's buttons and the
// editor reach the same work) do it when run in a VIP's window.
TEST_F(CommandSurveyTest, InAVipWindowTheCrossfadeCommandsWithoutAnItemDoTheirWork) {
  for (const std::string& s : Survey(Scene::VipWithObject, std::vector<int>{33043, 33044, 33045, 33052}))
    ADD_FAILURE() << s;
}

TEST_F(CommandSurveyTest, ItemsOfAMissingAreaAreGreyedByMenuButtonAndKeyUntilItsOwnerInstalls) {
  Open(Scene::NoProject);
  // The program installs the system dialogs: take their area out again.
  Service<ShellDialogs>::Install(nullptr);
  Service<ViewTrackDialogs>::Install(nullptr);
  ASSERT_FALSE(service::IsInstalled("dialogs"));
  QAction* settings = nullptr;
  for (QAction* top : frame->menuBar()->actions())
    if (top->menu())
      for (QAction* a : top->menu()->actions())
        if (a->data().toInt() == 32808) settings = a;
  ASSERT_NE(settings, nullptr);
  const auto shownEnabled = [&] {
    emit qobject_cast<QMenu*>(settings->parent())->aboutToShow();
    return settings->isEnabled();
  };
  EXPECT_FALSE(shownEnabled());
  // Y is Setup > System...: the key does nothing either, and reaches no default.
  QTest::keyClick(frame, Qt::Key_Y);
  EXPECT_TRUE(service::DefaultsReached().empty());
  // Also with "Flags" asking to leave unavailable items enabled.
  TheSettings.Flags &= ~FLAGS_DISABLE_UNAVAILABLE;
  EXPECT_FALSE(frame->QueryCommandState(32808).Enabled());
  EXPECT_FALSE(frame->QueryCommandState(33268).Enabled());  // nothing by design

  FakeDialogs dialogs;
  Service<ShellDialogs>::Install(&dialogs);
  EXPECT_TRUE(shownEnabled());
  QTest::keyClick(frame, Qt::Key_Y);
  EXPECT_EQ(dialogs.ran, std::vector<std::string>{"settings"});
  EXPECT_TRUE(frame->ExecuteCommand(57664));
  EXPECT_EQ(dialogs.ran.back(), "about");
  EXPECT_FALSE(frame->QueryCommandState(33268).Enabled());
}

TEST(CommandRows, NoGroupListsAnIdTwice) { EXPECT_EQ(DuplicateCommandRows(), std::vector<std::string>{}); }

}  // namespace
