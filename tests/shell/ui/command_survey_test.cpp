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

// Every command of a project window's menus, keys and buttons: a single id,
// or a first id and To(last) for the ids between.
constexpr int To(int last) { return -last; }
const std::vector<int> kProjektCommands = {
    // File and Edit menus
    32903, 33217, 33289, 32984, 33503, 33203, 32908, 33003, 33004, 33269, 33236, 33268, 33270, 33019, 33000,
    33001, 33007, 32970, 33311, 33274, 32992, 33233, 33002, 32996, 32995, 32997, 33143, 33142, 33141, 33009,
    33010, 33011, 33012, 33013, 33137, 33139, 33307, 33299, 33138, 33135, 33136, 33219, 33220, 33221, 33222,
    57634, 57635, 32804, 33296, 33297, 32806, 32807, 32921, 32922, 32929, 57637, 33077, 32968, 32969, 33046,
    32951, 32952, 32869, 32868, 32993, 33273, 33050, 33049, 33051, 33283, 33320, 33321, 33284, 33285, 33286,
    33288, 33262, 33263, 33241,
    // View, Range and Object menus
    32768, 32769, 32770, 32771, 32772, 32773, 32774, 32775, 32776, 32777, 32778, 32978, 32979, 32976, 32977,
    32784, 32785, 33145, 33146, 33147, 33148, 32797, 32798, 32795, 32793, 32791, 32790, 32792, 32794, 32796,
    32799, 32800, 33181, 33182, 32787, 32788, 32789, 32881, 33048, 32944, 33047, 32945, 32934, 32892, 32893,
    32894, 32896, 32895, 32884, 32885, 32886, 32887, 32888, 32889, 33152, 32781, 32782, 32783, 33024, 33025,
    32779, 32780, 33067, 33068, 33176, 33177, 33178, 33179, 32877, 32879, 32878, 32880, 33078,
    33162, To(33170), 33161, 32831, 33026, To(33031), 33036, 33033, 33034, 33035, 33063, 33070, 33072, 33073,
    33074, 33075, 33076, 33041, 32812, 32813, 32910, 32933, 32810, 32811, 32819, 32864, 32939, 33023, 32814,
    32973, 32818, 32815, 32817, 33061, 32911, 32940, 32942, 32941, 33144, 33235, 33395, 33397, 32994, 33209,
    32809, 33110, To(33129), 33131, 33130, 33132, 33133,
    // Effects, Tools, Special and Setup menus
    32873, 33266, 32918, 32998, 33005, 33053, 33309, 33276, 33277, 33260, 226, 33197, 33257, 33368, 33280,
    33006, 32871, 32919, 32920, 32872, 32936, 32870, 33264, 33265, 32867, 32967, 33234, 33279, 33310, 32960,
    32981, 33394, 33017, 1559, 1562, 1563, 1564, 1565, 32914, 32912, 32913, 33058, 32915, 32916, 33195, 33204,
    33205, 33014, 33037, 33022, 33212, 33213, 33214, 33215, 33216, 33324, 33398, 33326, 33399, 33357, 33396,
    33258, 33259, 33261, 33228, 33200, 33201, 33202, 33355, 33356,
    // CD, Window and Help menus, the object pop-up, new VIP types, the commands without an item
    33150, 33151, 33160, 33155, 33157, 33156, 33159, 33174, 33172, 33267, 33183, 33171, 33173, 33153, 33154,
    33149, 33294, 33196, 33377, 33378, 33381, 33382, 32954, 33140, 33158, 33271, 33275, 33060, 33040, 33237,
    33057, 33295, 33298, 33299, 33300, 33301, 33290, 33291, 33293, 33043, 33044, 33045, 33052, 33238, 32987,
    32988, 33239, 33240, 33312, 57601, 57602, 33015, 33287, 33018, 33020, 33039, 33292, 149, To(153), 157,
    33218, 33224, 33242, To(33256), 33313, To(33318), 33327, To(33333), 33347, To(33354),
};

// The commands still greyed because no handler reaches their work yet, with
// the area that will do it. The whole program is built: the list is empty,
// and a command that no handler reaches fails the test below.
const std::map<int, std::string> kWaitingFor = {};

TEST_F(CommandSurveyTest, EveryProjektCommandIsReachedOrWaitsForAnAreaNotInstalled) {
  std::vector<int> ids;
  for (size_t i = 0; i < kProjektCommands.size(); ++i)
    if (kProjektCommands[i] < 0)
      for (int id = ids.back() + 1; id <= -kProjektCommands[i]; ++id) ids.push_back(id);
    else
      ids.push_back(kProjektCommands[i]);
  // Reached: some level of a project window's chain handles the id and its
  // area is there (in a physical project's window or a VIP's).
  // The areas are asked while the program runs with everything its start
  // installs: afterwards every slot is back on its default.
  std::set<int> reached;
  std::set<std::string> installed;
  for (Scene scene : {Scene::RamWithRange, Scene::VipWithObject}) {
    Open(scene);
    ASSERT_TRUE(service::IsInstalled("views"));
    for (int id : ids)
      if (CommandOwner(frame->Chain(), id) && CommandAreaReady(id)) reached.insert(id);
    for (const auto& [id, area] : kWaitingFor)
      if (service::IsInstalled(area)) installed.insert(area);
    Close();
  }
  std::string greyed;
  for (int id : ids) {
    const auto waiting = kWaitingFor.find(id);
    const char* area = CommandArea(id);
    if (reached.count(id)) {
      EXPECT_EQ(waiting, kWaitingFor.end()) << id << " is reached: take it off the waiting list";
    } else if (area && !*area) {
      EXPECT_EQ(waiting, kWaitingFor.end()) << id << " does nothing by design";
      greyed += std::to_string(id) + " nothing by design\n";
    } else if (waiting == kWaitingFor.end()) {
      ADD_FAILURE() << id << " is greyed and waits for no area (" << (area ? area : "no area row") << ")";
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
