// Every menu item and tool-bar button of the real program, with only the
// areas that are built installed: each is greyed, or it runs a handler that
// reaches no default of an area that is not there (a control that is enabled
// and silently does nothing would be a lie to the user).
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <map>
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
#include "shell/ui/program/install_list.h"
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
    "recording.IsRecording", "recording.OrderPunchMarkers", "transport.ShowPlayRate",
    "sync.SyncStartOutput", "time display.RefreshTimeDisplay", "transport.ShowTransportPlayState",
    "video.HasVideoLink", "video.PrepareVideoForPlay", "video drawing.DrawVideoFrames",
    "vip play.IsInternalAuxUnit", "mixer window.RebuildMixerWindow", "plugins.StopAllChains",
    "sync.SyncStopClockOutput", "time display.UpdateTimeDisplay",
    "control.CmSendProjektPosition", "control.CmSendFileLoad",
};

// The commands that no menu, button or key lists, which a project window
// still carries out: the crossfade dialog's buttons and the editors, the
// lists of recent files and windows, the new VIP's kinds, the object pop-up's
// own, the time display's and the controller map's, the outside recording
// hardware's.
const std::vector<int> kWithoutAnItem = {
    149, 150, 151, 152, 153, 157, 32831, 32945, 32987, 32988, 33018, 33020, 33039, 33043, 33044, 33045,
    33047, 33049, 33051, 33052, 33130, 33132, 33133, 33161, 33200, 33201, 33202, 33218, 33224, 33238,
    33239, 33240, 33242, 33243, 33244, 33245, 33246, 33247, 33248, 33249, 33250, 33251, 33252, 33253,
    33254, 33255, 33256, 33287, 33292, 33312, 33313, 33314, 33315, 33316, 33317, 33318, 33320, 33327,
    33328, 33329, 33330, 33331, 33332, 33333, 33347, 33348, 33349, 33350, 33351, 33352, 33353, 33354,
    33355, 33356, 57601, 57602,
};

// Every id a user reaches in the program's own tables: the menus (with a
// VIP's pop-up menus), the tool bars and the key table.
std::set<int> ItemIds() {
  std::set<int> ids;
  for (const std::vector<MenuEntry>* menu :
       {&MainFrameMenu(), &ProjektMenu(), &PopupMenu("POPUPMENUV"), &PopupMenu("POPUP_VIDEO")})
    for (const MenuEntry& e : *menu)
      if (e.id) ids.insert(e.id);
  for (const ToolBarDef& bar : ToolBars())
    for (int id : bar.buttons)
      if (id) ids.insert(id);
  for (const AccelEntry& a : DefaultAccelerators()) ids.insert(a.cmd);
  return ids;
}

// The commands the program leaves doing nothing, greyed for good as item,
// button and key.
const std::set<int> kNothingByDesign = {
    33268, 33270,  // File > Export Sample > AIFF... and Import AVI...: forms never there
    33006,         // the second Effects > Convolution... (the first one convolves)
    33173,         // CD > Make CD (use original files)
    33149,         // CD > Load Wave in VIP
    33294,         // CD > Fast File System
    59396,         // View > Realtimebar: no bar behind it
    33342,         // Window > ADAT Bar: no bar behind it, trimmed from the menu
    33015,         // Ctrl+Shift+Delete: a key of no command
    32945,         // the snap switch's check mark alone
    33130, 33287, 33018, 33020, 33039, 33292,  // items no window of this program has
    149, 150, 151, 152, 153, 157,               // VIP kinds the new-VIP dialog does not offer
    // The outside recording hardware's items.
    33218, 33224, 33242, 33243, 33244, 33245, 33246, 33247, 33248, 33249, 33250, 33251, 33252, 33253,
    33254, 33255, 33256, 33313, 33314, 33315, 33316, 33317, 33318, 33327, 33328, 33329, 33330, 33331,
    33332, 33333, 33347, 33348, 33349, 33350, 33351, 33352, 33353, 33354,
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
        // Asked before Close: only a running program has its areas installed.
        for (const std::string& reached : service::DefaultsReached())
          if (!kAlongTheWay.count(reached) || service::IsInstalled(reached.substr(0, reached.find('.'))))
            silent.push_back(std::to_string(id) + " " + reached);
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

// Each scene's controls, in parts that run side by side: a fresh program for
// each control makes a whole scene too long for one test.
constexpr int kSurveyParts = 4;
struct SurveyPart {
  Scene scene;
  int part;
};

class CommandSurveyPartTest : public CommandSurveyTest, public ::testing::WithParamInterface<SurveyPart> {};

TEST_P(CommandSurveyPartTest, EveryEnabledControlDoesItsWork) {
  const SurveyPart p = GetParam();
  const std::vector<int> all = Controls(p.scene == Scene::NoProject ? MainFrameMenu() : ProjektMenu());
  std::vector<int> mine;
  for (size_t i = static_cast<size_t>(p.part); i < all.size(); i += kSurveyParts) mine.push_back(all[i]);
  for (const std::string& s : Survey(p.scene, mine)) ADD_FAILURE() << s;
}

std::vector<SurveyPart> SurveyParts() {
  std::vector<SurveyPart> parts;
  for (Scene scene : {Scene::NoProject, Scene::RamWithRange, Scene::VipWithObject})
    for (int part = 0; part < kSurveyParts; ++part) parts.push_back({scene, part});
  return parts;
}

INSTANTIATE_TEST_SUITE_P(Scenes, CommandSurveyPartTest, ::testing::ValuesIn(SurveyParts()),
                         [](const ::testing::TestParamInfo<SurveyPart>& info) {
                           const char* scene = info.param.scene == Scene::NoProject      ? "WithoutAProjectWindow"
                                               : info.param.scene == Scene::RamWithRange ? "InAPhysicalProjectWindow"
                                                                                         : "InAVipWindow";
                           return std::string(scene) + "Part" + std::to_string(info.param.part + 1) + "of" +
                                  std::to_string(kSurveyParts);
                         });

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

// The commands still greyed because no handler reaches their work yet, with
// the area that will do it. The whole program is built: the list is empty,
// and a command that no handler reaches fails the test below.
const std::map<int, std::string> kWaitingFor = {};

TEST_F(CommandSurveyTest, EveryProjektCommandIsReachedOrWaitsForAnAreaNotInstalled) {
  const std::set<int> items = ItemIds();
  for (int id : kWithoutAnItem) EXPECT_FALSE(items.count(id)) << id << " has an item: take it off the list";
  std::set<int> all = items;
  all.insert(kWithoutAnItem.begin(), kWithoutAnItem.end());
  // Reached: some level of a project window's chain handles the id and its
  // area is there (in a physical project's window or a VIP's).
  // The areas are asked while the program runs with everything its start
  // installs: afterwards every slot is back on its default.
  std::set<int> reached, enabled;
  std::set<std::string> installed;
  for (Scene scene : {Scene::RamWithRange, Scene::VipWithObject}) {
    Open(scene);
    ASSERT_TRUE(service::IsInstalled("views"));
    for (int id : all) {
      if (CommandOwner(frame->Chain(), id) && CommandAreaReady(id)) reached.insert(id);
      if (frame->QueryCommandState(id).Enabled()) enabled.insert(id);
    }
    for (const auto& [id, area] : kWaitingFor)
      if (service::IsInstalled(area)) installed.insert(area);
    Close();
  }
  std::string greyed;
  for (int id : all) {
    const auto waiting = kWaitingFor.find(id);
    if (kNothingByDesign.count(id)) {
      EXPECT_FALSE(enabled.count(id)) << id << " does nothing by design and is not greyed";
      EXPECT_FALSE(reached.count(id)) << id << " is reached: take it off the list of those doing nothing";
      greyed += std::to_string(id) + " nothing by design\n";
    } else if (reached.count(id)) {
      EXPECT_EQ(waiting, kWaitingFor.end()) << id << " is reached: take it off the waiting list";
    } else if (waiting == kWaitingFor.end()) {
      const char* area = CommandArea(id);
      ADD_FAILURE() << id << " is reached by no handler and waits for no area ("
                    << (area ? (*area ? area : "nothing by design") : "no area row") << ")";
    } else {
      EXPECT_FALSE(installed.count(waiting->second)) << id << " waits for " << waiting->second
                                                          << ", which is installed";
      greyed += std::to_string(id) + " waits for " + waiting->second + "\n";
    }
  }
  RecordProperty("greyed", greyed);
}

TEST(CommandRows, NoGroupListsAnIdTwice) { EXPECT_EQ(DuplicateCommandRows(), std::vector<std::string>{}); }

}  // namespace
