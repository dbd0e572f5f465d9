// Every menu item and tool-bar button of the real program, with only the
// areas that are built installed: each is greyed, or it runs a handler that
// reaches no default of an area that is not there and leaves a trace, a word
// to the user or a change of what the program holds (a control that is
// enabled and silently does nothing would be a lie to the user).
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QWhatsThis>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "model/base/pools.h"
#include "model/base/samplebase.h"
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
#include "shell/ui/status_bar.h"
#include "tests/shell/ui/drive_support.h"
#include "view/services/track_headers.h"
#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"

namespace {

// A VIP's window with one object selected, or with the same object left
// unselected (where the commands on selected objects refuse).
enum class Scene { NoProject, RamWithRange, VipWithObject, VipNothingSelected };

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

// A running hash (FNV-1a) of the words and texts it is given.
class Fingerprint {
 public:
  template <typename T>
    requires std::is_arithmetic_v<T> || std::is_enum_v<T>
  Fingerprint& operator<<(T v) {
    return Bytes(&v, sizeof v);
  }
  Fingerprint& operator<<(const std::string& s) {
    *this << s.size();
    return Bytes(s.data(), s.size());
  }
  Fingerprint& operator<<(const QString& s) { return *this << s.toStdString(); }
  Fingerprint& operator<<(const QRect& r) { return *this << r.x() << r.y() << r.width() << r.height(); }
  Fingerprint& Text(const char* s, size_t size) { return *this << std::string(s, strnlen(s, size)); }
  uint64_t Value() const { return value_; }

 private:
  Fingerprint& Bytes(const void* data, size_t n) {
    for (size_t i = 0; i < n; ++i) value_ = (value_ ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
    return *this;
  }
  uint64_t value_ = 14695981039346656037ull;
};

void Add(Fingerprint& f, const PlayListEntry& e) {
  f << e.ple_StartSample << e.ple_EndSample << e.ple_Position << e.ple_EndPosition << e.ple_LevelLow
    << e.ple_LevelHigh << e.ple_Hotspot << e.ple_ForeColor << e.ple_BackColor << e.ple_Flags << e.ple_Group
    << e.ple_FadeIn << e.ple_FadeOut << e.ple_Volume << e.ple_TakeTime << e.ple_LoopStart << e.ple_LoopEnd
    << e.ple_FadeCurveState << e.ple_FadeInCurve << e.ple_FadeOutCurve << e.ple_PointFactor << e.ple_OrgTrack
    << e.ple_OrgPosition << reinterpret_cast<uintptr_t>(e.ple_Sample);
  f.Text(e.ple_Name, kPleNameSize).Text(e.ple_ISRC, kPleISRCSize);
}

void Add(Fingerprint& f, CountedList& list) {
  f << list.count;
  for (auto* e = FirstEntry<PlayListEntry>(&list.list); e; e = NextEntry(e)) Add(f, *e);
}

void Add(Fingerprint& f, const ViewSection& v) {
  f << v.vs_MaxValue << v.vs_MinValue << v.vs_StartSample << v.vs_EndSample << v.vs_WaveZoom << v.vs_Active;
}

// What a user could see or keep of a project: its form, its changes and undo
// levels, its marks and selection, its views, its tracks with their objects
// and mixer settings.
void Add(Fingerprint& f, ProjektInfo& p) {
  f << reinterpret_cast<uintptr_t>(&p) << p.pi_Name << p.pi_Directory << p.pi_Size << p.pi_Bits << p.pi_Kind
    << p.pi_Mode << p.pi_Rate << p.pi_Flags << p.pi_UndoList.count << p.pi_UndoPosition << p.pi_UndoPending
    << p.pi_Displays << p.pi_ActiveDisplay << p.pi_DisplayMode << p.pi_ShowGrid << p.pi_FullHeightRange
    << p.pi_BarNumerator << p.pi_BarDenominator << p.pi_Tempo << p.pi_TicksPerBeat << p.pi_SnapOn
    << p.pi_SnapMode << p.pi_Unit << p.ProjektSaved << p.pi_Changes << p.pi_HasFile << p.pi_VideoFlags
    << p.pi_FirstRecordTrack << p.pi_CardMode << p.pi_VIPType << p.pi_MixHeadroom << p.pi_AutoCrossfade
    << p.pi_MixerStartTrack << p.pi_CDFirstTrack << p.pi_CDCatalog << p.pi_CDTitle << p.pi_GridOffset
    << p.pi_PlayOptions << p.pi_AviFileName << p.pi_VideoOffset << p.pi_DitherMode
    << reinterpret_cast<uintptr_t>(p.pi_CurrentRange) << reinterpret_cast<uintptr_t>(p.pi_CurrentCursor)
    << p.pi_MixMaster.mm_Flags << p.pi_MixMaster.mm_GainL << p.pi_MixMaster.mm_GainR << p.pi_MixMaster.mm_Width;
  for (const RangeInfo* r : {&p.pi_RangeInfo, &p.pi_PrevRangeInfo})
    f << r->ri_Left << r->ri_Right << r->ri_Upper << r->ri_Lower << r->ri_StartChannel << r->ri_EndChannel;
  for (int d = 0; d < kDisplays; ++d) f << p.pi_VisibleStartChannels[d] << p.pi_VisibleEndChannels[d];
  for (const ViewMemory* bank : {p.pi_ViewMemS, p.pi_ViewMemZ})
    for (int m = 0; m < kViewMemories; ++m) {
      f << bank[m].vm_DisplayCount;
      for (const ViewMemoryDisplay& d : bank[m].vm_Displays) f << d.vm_Upper << d.vm_Lower << d.vm_Start << d.vm_End;
    }
  for (const ViewSection& v : p.pi_SectionBars) Add(f, v);
  for (const std::string& text : p.pi_InfoTexts) f << text;
  Add(f, p.pi_Ranges);
  Add(f, p.pi_Cursors);
  f << p.pi_Tracks.count;
  for (auto* t = FirstEntry<SampleInfo>(&p.pi_Tracks.list); t; t = NextEntry(t)) {
    f << reinterpret_cast<uintptr_t>(t) << t->si_Length << t->si_Bits << t->si_Rate << t->si_Flags << t->si_Volume
      << t->si_Pan << t->si_TrackFlags << t->si_InputDevice << t->si_OutputDevice << t->si_Mix.mt_Flags
      << t->si_Mix.mt_Gain << t->si_Mix.mt_Pan << t->si_FileText << t->si_RecordFileName;
    f.Text(t->si_Label, sizeof t->si_Label);
    for (const ViewSection& v : t->si_Sections) Add(f, v);
    Add(f, t->si_Objects);
  }
}

// The settings that commands switch without a dialog (a dialog is a word
// to the user already).
void AddSettings(Fingerprint& f) {
  const Settings& s = TheSettings;
  f << s.ScrubbingMode << s.MouseMode << s.MouseModeP << s.ObjectDef1 << s.ObjectDef2 << s.CrossFadeLength
    << s.CrossFadeTime << s.PreViewTime << s.UndoLevels << s.UndoFlags << s.UndoFunctionFlags << s.Flags
    << s.Flags2 << s.ObjectReplaceFlags << s.NewVipFlags << s.Spurenzahl << s.GridType << s.DitherFlags
    << s.SyncFlags << s.SyncSMPTEType << s.RecordName << s.RecordVipName << s.ImportDirectory;
}

// The files in the program's home (what was saved, exported, recorded or
// played on the null device) with their sizes and times.
void AddFiles(Fingerprint& f, const std::filesystem::path& home) {
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(home, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    f << it->path().string();
    if (it->is_regular_file(ec))
      f << static_cast<uint64_t>(it->file_size(ec)) << it->last_write_time(ec).time_since_epoch().count();
  }
}

// The commands that may leave no trace in a scene of the survey, each for a
// reason that makes that right; no other command may join them.
const std::set<int> kRightWithoutATrace = {
    // The view is at its end that way: a fresh window shows the whole short
    // wave, both tracks of the VIP and the full amplitude, so there is nothing
    // further left, right, up or down, nothing more to show, and a VIP of two
    // tracks has no fewer to zoom in to.
    32768, 32769, 32770, 32774, 32775, 32776, 32777, 32778, 32790, 32791, 32792, 32794, 32796, 32797,
    32798, 32799, 32800,
    // Range to Section vertically: the VIP's selection spans both tracks,
    // which are in view.
    32795,
    // Objectborder Left and Right: the whole VIP is in view, so centring it on
    // an object's edge leaves it where it is.
    32976, 32977,
    // Section Length: longer than the project, which is all in view already.
    33145, 33146, 33147, 33148,
    // A choice already made, its item checked: one section, samples as the
    // unit, solid grid lines, VIP display mode 1, the right mouse button's
    // mode, a video strip of 50 pixels, input not from card D, 16-bit
    // precision.
    32787, 32884, 32892, 32946, 33009, 33220, 33231, 33258,
    // A redraw: the picture comes from what the program holds.
    32934,
    // Nothing to stop or play anew (Stop, Restart Play with nothing playing),
    // no long operation to abort, no audio device open to close.
    32958, 33037, 33196, 33205,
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
    // The record dialog counts as what the user was shown.
    user->closeRecordDialog = false;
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
    if (scene == Scene::VipWithObject || scene == Scene::VipNothingSelected) {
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
      o->ple_Flags = scene == Scene::VipWithObject ? PLE_SELECTED : 0;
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

  // What the program holds that a command may change: the projects, the
  // windows, the state of every command (check marks and greying follow
  // modes, clip and undo), the settings switched without a dialog, play and
  // the files in the home.
  uint64_t State() {
    Fingerprint f;
    for (CountedList* list : {&TheSampleBase->sb_Projekts, &TheSampleBase->sb_PLProjekts})
      for (auto* p = FirstEntry<ProjektInfo>(&list->list); p; p = NextEntry(p)) Add(f, *p);
    f << reinterpret_cast<uintptr_t>(CurrentProjekt) << reinterpret_cast<uintptr_t>(TheSampleBase->sb_UndoOwner)
      << reinterpret_cast<uintptr_t>(TheSampleBase->sb_ActivePhysProjekt) << IsPlaying << IsPlaybackRunning();
    AddSettings(f);
    for (int id : itemIds) {
      const CmdUI ui = frame->QueryCommandState(id);
      f << ui.Enabled() << ui.Check();
    }
    for (QMdiSubWindow* w : frame->MdiArea()->subWindowList())
      f << reinterpret_cast<uintptr_t>(w) << w->geometry() << w->windowState().toInt() << w->isVisible();
    f << reinterpret_cast<uintptr_t>(frame->MdiArea()->activeSubWindow());
    for (QToolBar* bar : frame->findChildren<QToolBar*>()) f << bar->isVisible();
    f << frame->StatusBar()->isVisible() << frame->geometry() << frame->windowState().toInt();
    AddFiles(f, home->Dir());
    return f.Value();
  }

  // What the user was shown: the windows that came up, and each status pane's
  // text (as a set, so that a text shown again counts once).
  struct Shown {
    size_t answered = 0;
    std::set<QWidget*> windows;
    std::vector<QString> panes;
    bool helpMode = false;  // the next click names a control instead of running it
  };
  Shown Look() const {
    Shown s{user->seen.size(), {}, {}, QWhatsThis::inWhatsThisMode()};
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) s.windows.insert(w);
    for (int pane = 0; pane < CTevStatusBar::kPanes; ++pane) s.panes.push_back(frame->StatusBar()->PaneText(pane));
    return s;
  }
  // Whether the user was told something between two looks: a window answered
  // or come up, a new text in a status pane.
  static bool Told(const Shown& before, const Shown& after) {
    if (after.answered > before.answered || (after.helpMode && !before.helpMode)) return true;
    for (QWidget* w : after.windows)
      if (!before.windows.count(w)) return true;
    for (size_t pane = 0; pane < after.panes.size(); ++pane)
      if (!after.panes[pane].isEmpty() && after.panes[pane] != before.panes[pane]) return true;
    return false;
  }

  // Runs each enabled control in a fresh program; the ones that reached a
  // default, with what they reached, and those that left no trace.
  std::vector<std::string> Survey(Scene scene, const std::vector<MenuEntry>& menu) {
    return Survey(scene, Controls(menu));
  }
  std::vector<std::string> Survey(Scene scene, const std::vector<int>& ids) {
    std::vector<std::string> silent;
    for (int id : ids) {
      if (kEndsTheRun.count(id)) continue;
      Open(scene);
      if (frame->QueryCommandState(id).Enabled()) {
        QApplication::processEvents();
        const uint64_t state = State();
        const Shown shown = Look();
        if (State() != state) silent.push_back(std::to_string(id) + " the state moves by itself");
        frame->ExecuteCommand(id);
        QApplication::processEvents();
        if (!kRightWithoutATrace.count(id) && State() == state && !Told(shown, Look()))
          silent.push_back(std::to_string(id) + " does nothing and says nothing");
        QWhatsThis::leaveWhatsThisMode();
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
  const std::set<int> itemIds = ItemIds();
  ProjektInfo* source = nullptr;
  CMainFrame* frame = nullptr;
  std::unique_ptr<QtUiServices> services;
  std::unique_ptr<ProgramHome> home;
  std::unique_ptr<User> user;
};

// Each scene's controls, in parts that run side by side: a fresh program for
// each control makes a whole scene too long for one test.
constexpr int kSurveyParts = 8;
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
  for (Scene scene : {Scene::NoProject, Scene::RamWithRange, Scene::VipWithObject, Scene::VipNothingSelected})
    for (int part = 0; part < kSurveyParts; ++part) parts.push_back({scene, part});
  return parts;
}

INSTANTIATE_TEST_SUITE_P(Scenes, CommandSurveyPartTest, ::testing::ValuesIn(SurveyParts()),
                         [](const ::testing::TestParamInfo<SurveyPart>& info) {
                           const char* scene = info.param.scene == Scene::NoProject      ? "WithoutAProjectWindow"
                                               : info.param.scene == Scene::RamWithRange ? "InAPhysicalProjectWindow"
                                               : info.param.scene == Scene::VipWithObject
                                                   ? "InAVipWindow"
                                                   : "InAVipWindowWithNothingSelected";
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
