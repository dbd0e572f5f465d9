// The program's install list: every area the program is built with is
// installed, every interface of an installed area has its implementation,
// every slot left on its default belongs to an area still to be built, and
// the first roads a user takes through the real main window (open a wave
// file, play it on the null device, save it under a new name) reach no
// default of an installed area.
#include "shell/ui/program/install_list.h"

#include <QApplication>
#include <QKeyEvent>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "platform/audio/null_device.h"
#include "platform/audio/wavfile.h"
#include "platform/msg/msg.h"
#include "platform/sys/service.h"
#include "shell/app.h"
#include "shell/playback.h"
#include "shell/ui/main_window.h"
#include "shell/ui/play/play_commands.h"
#include "tests/shell/ui/drive_support.h"
#include "tests/support/core_fixture.h"
#include "view/redraw.h"
#include "view/ui/draw/draw.h"

namespace {

namespace fs = std::filesystem;

// The areas whose Install function the list calls and that install a
// service today. (The views join once InstallView installs one.)
const std::vector<std::string> kBuiltAreas = {"views",        "engine",     "shell",
                                              "edit",         "mixer",      "objects",
                                              "edit dialogs", "range copy", "project operations",
                                              "automation drawing", "vip views", "project window",
                                              "open dialogs",
                                              "video drawing", "progress dialog",
                                              "dither", "info dialogs", "dialogs", "time display",
                                              "projekt size", "project keys", "vip projects",
                                              "external program dialog", "vip play",
                                              "manager dialogs", "name dialogs", "vip editors",
                                              "new vip dialog", "effects", "effect dialogs", "object dragging", "shortcuts",
                                              "sample edit", "silence dialogs", "object editor", "recording",
                                              "vip render", "normalize dialog", "fade dialog", "spectral",
                                              "spectral dialogs", "room dialogs",
                                              // the reverbs' and the echo's dialogs
                                              "reverb dialogs", "echo dialog", "effect tests",
                                              // the equalizers' and the dynamics' dialogs
                                              "equalizer dialogs",
                                              // the time and pitch effects' dialogs
                                              "resample dialogs",
                                              // the transport area's windows
                                              "transport", "oscillograph", "playback caps",
                                              // the mixer window
                                              "mixer window",
                                              // CD mastering
                                              "cd", "cd messages", "cd dialogs", "results window",
                                              // the plug-in host
                                              "plugins", "plugin dialogs",
                                              // MIDI: synchronisation and the sample dump
                                              "sync", "midi",
                                              // messages between programs
                                              "control",
                                              // the mixer's automation, controller map and bouncing
                                              "mixer automation", "controller map", "track bouncing",
                                              // the video link
                                              "video",
                                              // the cursor commands and the take information
                                              "cursors", "take info"};

// The areas nothing installs yet, each with the part of the program that
// builds it. The whole program is built: the list is empty, and a slot that
// an area leaves on its default fails the test below.
const std::vector<std::pair<std::string, std::string>> kNotBuiltYet = {};

class WindowUi : public ScriptedUi {
 public:
  CMainFrame* frame = nullptr;
  bool OpenProjektWindow(ProjektInfo* projekt, bool minimised) override {
    return frame && frame->CreateProjektWindow(projekt, minimised);
  }
};

class InstallListTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    home = std::make_unique<ProgramHome>("install");
    dir = home->Dir();
    CaptureNullAudioIn(*home);
    InstallProgramServices();
    TheSettings.PlayDevice = 0;
    TheSettings.RamBuffer = 1000;
    TheSettings.BufferNumber = 4;
    ui.reset();
    auto windows = std::make_unique<WindowUi>();
    frame = new CMainFrame;
    windows->frame = frame;
    ui = std::move(windows);
    EngineInitPlayListLock();  // as the program's start does
    frame->resize(900, 600);
    frame->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    StopPlay();
    ClosePlayUnits();
    delete frame;  // the windows take their projects with them
    InitPlayUnits();
    ReleaseProgramHooks();
    CoreTest::TearDown();
    home.reset();
  }

  // Half a second of a stereo ramp.
  std::string WriteWave() {
    return WriteStereoWave16((dir / "take.wav").string(), 22050, [](int32_t i) {
      return std::pair{static_cast<int16_t>(i % 30000), static_cast<int16_t>(-(i % 30000))};
    });
  }

  void RunUntilClosed() {
    for (int t = 0; t < 5000 && (IsPlaying || PlayUnits[0].pu_State != 0); t += 10) AdvanceSimulatedClockMs(10);
  }

  CMainFrame* frame = nullptr;
  std::unique_ptr<ProgramHome> home;
  fs::path dir;
};

TEST_F(InstallListTest, EveryBuiltAreaIsInstalledWithAllItsInterfaces) {
  for (const std::string& area : kBuiltAreas) EXPECT_TRUE(service::IsInstalled(area)) << area;
  for (const service::SlotState& s : service::Slots())
    if (service::IsInstalled(s.area)) {
      EXPECT_TRUE(s.installed) << s.area << "/" << s.interfaceName;
    }
}

TEST_F(InstallListTest, EverySlotLeftOnItsDefaultWaitsForAnAreaNotBuiltYet) {
  std::set<std::string> waiting, idle;
  for (const auto& [area, builder] : kNotBuiltYet) waiting.insert(area);
  for (const service::SlotState& s : service::Slots())
    if (!s.installed) {
      idle.insert(s.area);
      EXPECT_TRUE(waiting.count(s.area)) << s.area << "/" << s.interfaceName << " is left on its default";
    }
  for (const auto& [area, builder] : kNotBuiltYet) {
    EXPECT_FALSE(service::IsInstalled(area)) << area << " (" << builder << ") has landed: take it off the list";
    EXPECT_TRUE(idle.count(area)) << area << " has no slot";
  }
}

TEST_F(InstallListTest, OpenPlayAndSaveReachNoDefaultOfAnInstalledArea) {
  const std::string wave = WriteWave();
  ASSERT_FALSE(wave.empty());
  ProjektInfo* p = OpenDocumentFile(wave);
  ASSERT_NE(p, nullptr);
  CTevMDIChildWnd* window = CMainFrame::WindowOf(p);
  ASSERT_NE(window, nullptr);
  // Its window is drawn into its back buffer.
  window->View()->grab();
  ASSERT_NE(CanvasOf(p), nullptr);
  EXPECT_FALSE(CanvasOf(p)->Image().isNull());

  // The space bar of the project's view plays it, the play cursor runs
  // through its picture, and the frame timer closes the device once it has
  // played.
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 0;
  p->pi_PlayOptions = PLAYOPT_ONCE;
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QCoreApplication::sendEvent(window->View(), &space);
  EXPECT_EQ(IsPlaying, 1);
  AdvanceSimulatedClockMs(200);
  EXPECT_GT(CanvasOf(p)->PlayCursor(), 0);
  RunUntilClosed();
  EXPECT_EQ(IsPlaying, 0);
  WavContents heard;
  std::string error;
  ASSERT_TRUE(ReadWavFile(NullAudioCapturePath(0), &heard, &error)) << error;
  EXPECT_GE(WavSamples16(heard).size(), 2u * 22050);
  // The Play button of the Work bar plays it again.
  EXPECT_TRUE(frame->ExecuteCommand(102));
  RunUntilClosed();

  // File > Save As under a new name.
  const std::string copy = (dir / "copy.wav").string();
  FileDialogResult answer;
  answer.path = copy;
  ui->AnswerFile(answer);
  EXPECT_TRUE(frame->ExecuteCommand(57604));
  EXPECT_TRUE(fs::exists(copy));

  for (const std::string& reached : service::DefaultsReached())
    EXPECT_FALSE(service::IsInstalled(reached.substr(0, reached.find('.')))) << reached;
}

}  // namespace
