#include <sys/stat.h>

#include <QApplication>
#include <algorithm>
#include <QMdiArea>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "model/project/projekt.h"
#include "model/projfile/projfile.h"
#include "model/base/samplebase.h"
#include "model/project/corestate.h"
#include "model/projfile/session.h"
#include "model/base/settings.h"
#include "platform/profile/profile.h"
#include "platform/sys/folders.h"
#include "shell/app.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "shell/ui/user_font.h"
#include "shell/settings_profile.h"
#include "tests/shell/ui/ui_fixture.h"

namespace fs = std::filesystem;

namespace {

// Section -> keys of an INI file.
std::map<std::string, std::set<std::string>> ReadIni(const std::string& path) {
  std::map<std::string, std::set<std::string>> ini;
  std::ifstream in(path);
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line.front() == '[') {
      section = line.substr(1, line.find(']') - 1);
      ini[section];
    } else if (auto eq = line.find('='); eq != std::string::npos) {
      ini[section].insert(line.substr(0, eq));
    }
  }
  return ini;
}

class StartupTest : public ShellUiTest {
 protected:
  std::string companion;  // the companion program the last run started
  // Runs a whole start and shut-down; the frame closes between them.
  std::vector<std::string> RunProgram(const std::vector<std::string>& args,
                                      std::vector<std::string>* windows = nullptr,
                                      std::function<void(CTev4App&)> inspect = {}) {
    fakes.log.clear();
    CTev4App app;
    EXPECT_TRUE(app.InitInstance(args));
    companion = app.StartedCompanion();
    if (windows)
      for (CTevMDIChildWnd* w : app.Frame()->ProjektWindows())
        windows->push_back(w->windowTitle().toStdString());
    if (inspect) inspect(app);
    EXPECT_TRUE(app.Frame()->close());
    app.ExitInstance();
    return fakes.log;
  }
};

std::vector<std::string> Without(std::vector<std::string> log, const std::string& prefix) {
  std::vector<std::string> out;
  for (auto& e : log)
    if (e.rfind(prefix, 0) != 0) out.push_back(e);
  return out;
}

TEST_F(StartupTest, SessionProjectsOpenInOrderAndShutDownWritesOnlyItsKeys) {
  EnsureDirectory(DataDirectory());
  std::ofstream(DataDirectory() + "STARTUP.TEV") << "session\n";
  fakes.sessionProjekts = {"ONE.RAP", "TWO.RAP"};
  std::vector<std::string> windows;
  const std::vector<std::string> log = Without(RunProgram({}, &windows), "StopPlay");
  const std::vector<std::string> expected = {
      "AVIFileInit", "ReadShortcuts", "LoadControllerMap", "RegisterCmMessages",
      "ReadSession 01", "ReadSession 10", "session opens ONE.RAP", "session opens TWO.RAP",
      "InitPlayListLock", "RunAboutDialog",
      // "Flags" opens a new VIP with the record dialog by default
      "RunRecordParameterDialog on a VIP", "MakeDitherTable",
      // shut-down: the frame's close, then the application's exit
      "StoreTimeDisplayPos 1", "IsTransportOpen 1", "IsMixerOpen 1", "AVIFileExit",
      // the settings ask the tool windows whether they are open
      "CmSendClose", "StoreTimeDisplayPos 0", "IsTransportOpen 0", "IsMixerOpen 0", "CloseMidiSyncPorts"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(windows, (std::vector<std::string>{"ONE.RAP", "TWO.RAP", "NEW.VIP"}));

  // Only the keys that are always written, the bar state and the main
  // window's placement reach the profile; nothing changed, nothing else.
  const auto ini = ReadIni(ProgramProfilePath());
  std::set<std::string> sections;
  for (const auto& [name, keys] : ini) sections.insert(name);
  EXPECT_EQ(sections, (std::set<std::string>{"Factors", "General", "Windows"}));
  EXPECT_EQ(ini.at("General"), std::set<std::string>{"BarState"});
  for (const std::string& key : ini.at("Factors"))
    EXPECT_TRUE(key.find("Window") != std::string::npos || key == "ScrubbingMode") << key;
  EXPECT_EQ(ini.at("Windows").count("MainLeftEdge"), 1u);
  EXPECT_EQ(ini.at("Windows").size(), 9u);
}

// The start-up session read by the real session reader: two project files,
// the main window's line and a placement for each project window.
TEST_F(StartupTest, StartupSessionOpensItsProjectsInOrderWhereTheyWere) {
  {
    // The two project files, written by a program run without windows.
    ScriptedUi headless;
    ASSERT_EQ(InitSampleBase(), 1);
    for (const char* name : {"ONE.RAP", "TWO.RAP"}) {
      ProjektInfo* p = MakeTestProjekt(name);
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(SaveProjekt(p), 1) << name;
      DeleteProjekt(p);
    }
    FreeSampleBase();
  }
  const std::string dir = tempDir + "/projects/";
  // The main window's outer corner and inner size, on the 800 x 800 screen.
  const WindowPlacement mainWp{-1, -1, -1, -1, 20, 780, 30, 630, 0, 1};
  const WindowPlacement oneWp{-1, -1, -1, -1, 10, 410, 20, 220, 0, 1};
  const WindowPlacement twoWp{-1, -1, -1, -1, 100, 600, 230, 480, 0, 1};
  EnsureDirectory(DataDirectory());
  std::ofstream(DataDirectory() + "STARTUP.TEV")
      << FormatSessionLine("MainWindow", false, &mainWp)
      << FormatSessionLine(dir + "ONE.RAP", true, &oneWp)
      << FormatSessionLine(dir + "TWO.RAP", true, &twoWp);
  // A main-window placement in the profile that the session's line overrides.
  for (const auto& [key, value] : {std::pair<const char*, int>{"MainLeftEdge", 300},
                                   {"MainTopEdge", 300}, {"MainRightEdge", 500},
                                   {"MainBottomEdge", 450}, {"MainShowCmd", 1}})
    WritePrivateProfileInt("Windows", key, value, ProgramProfilePath());
  WritePrivateProfileString("Factors", "Flags",
                            std::to_string(FLAGS_DEFAULT & ~FLAGS_START_VIP_RECORD),
                            ProgramProfilePath());

  OpenProjektByNameCall = &OpenProjektByName;
  // The real reader, with what it left behind written into the event log.
  ReadSessionCall = [](const std::string& path, int openProjekts, int placeMain) {
    const int read = static_cast<int (*)(const std::string&, int, int)>(&ReadSession)(
        path, openProjekts, placeMain);
    std::string entry = "ReadSession " + std::to_string(openProjekts) +
                        std::to_string(placeMain) + " windows:";
    for (CTevMDIChildWnd* w : TheMainFrame->ProjektWindows())
      entry += " " + w->windowTitle().toStdString();
    fakes.log.push_back(entry);
    return read;
  };
  // Any box the start shows would wait for a user: nothing answers one here,
  // so the window tests' guard (tests/support/modal_guard.h) fails the test
  // as it shows and closes it.

  std::vector<std::string> windows;
  const std::vector<std::string> log =
      Without(RunProgram({}, &windows, [&](CTev4App& app) {
                CMainFrame* frame = app.Frame();
                EXPECT_TRUE(frame->isVisible());
                EXPECT_EQ(frame->frameGeometry().topLeft(), QPoint(20, 30));
                EXPECT_EQ(frame->size(), QSize(760, 600));
                const auto children = frame->ProjektWindows();
                ASSERT_EQ(children.size(), 2u);
                // Opened minimised by the reader, then placed by their lines.
                EXPECT_EQ(children[0]->geometry(), QRect(10, 20, 400, 200));
                EXPECT_EQ(children[1]->geometry(), QRect(100, 230, 500, 250));
                for (CTevMDIChildWnd* w : children) EXPECT_FALSE(w->isMinimized());
                // The placement a session would keep now is the one it gave.
                WindowPlacement now = *Ui().GetWindowPlacement(children[1]->Doc()->Projekt());
                EXPECT_EQ(now, twoWp);
              }),
              "StopPlay");
  const std::vector<std::string> expected = {
      "AVIFileInit", "ReadShortcuts", "LoadControllerMap", "RegisterCmMessages",
      "ReadSession 01 windows:", "ReadSession 10 windows: ONE.RAP TWO.RAP",
      "InitPlayListLock", "RunAboutDialog", "MakeDitherTable",
      "StoreTimeDisplayPos 1", "IsTransportOpen 1", "IsMixerOpen 1", "AVIFileExit",
      // the settings ask the tool windows whether they are open
      "CmSendClose", "StoreTimeDisplayPos 0", "IsTransportOpen 0", "IsMixerOpen 0", "CloseMidiSyncPorts"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(windows, (std::vector<std::string>{"ONE.RAP", "TWO.RAP"}));
}

TEST_F(StartupTest, CommandLines) {
  const std::string file = tempDir + "/projects/song.vip";
  std::ofstream(file) << "x";
  const std::string minusX = fs::absolute("-x").string();
  const struct {
    std::vector<std::string> args;
    bool tip;
    std::vector<std::string> shown;  // opens and dialogs, in order
  } cases[] = {
      {{}, false, {"RunAboutDialog"}},
      {{}, true, {"RunTipOfTheDay"}},
      {{"-e"}, true, {}},
      {{"-edit", file}, false, {}},
      {{"/E"}, false, {}},
      {{"/etc/passwd"}, false, {"open /etc/passwd"}},
      {{"-x", file}, false, {"open " + minusX, "open " + file}},
      {{file, "/etc/passwd"}, false, {"open " + file, "open /etc/passwd"}},
  };
  for (const auto& c : cases) {
    fakes.tipAtStart = c.tip;
    std::vector<std::string> shown;
    for (const std::string& e : RunProgram(c.args))
      if (e.rfind("open ", 0) == 0 || e == "RunAboutDialog" || e == "RunTipOfTheDay")
        shown.push_back(e);
    EXPECT_EQ(shown, c.shown) << (c.args.empty() ? "(empty)" : c.args[0]);
  }
}

TEST_F(StartupTest, FilesOpenBeforeTheStartWindowsOfTheFlags) {
  WritePrivateProfileString("Factors", "Flags",
                            std::to_string(FLAGS_DEFAULT | FLAGS_START_VIP_RECORD | FLAGS_MIXER_OPEN),
                            ProgramProfilePath());
  const std::string file = tempDir + "/projects/a.hdp";
  std::vector<std::string> order;
  for (const std::string& e : RunProgram({file}))
    if (e.rfind("open", 0) == 0 || e.rfind("Create", 0) == 0 || e.rfind("Run", 0) == 0 ||
        e.rfind("Toggle", 0) == 0 || e.rfind("OpenT", 0) == 0)
      order.push_back(e);
  EXPECT_EQ(order, (std::vector<std::string>{"open " + file, "RunRecordParameterDialog on a VIP",
                                             "ToggleMixerWindow"}));
}

TEST_F(StartupTest, TheCompanionStartsOnlyWithoutPeersAndWhenItIsThere) {
  // Not there (the test's own folder has none): nothing starts.
  RunProgram({"-e"});
  EXPECT_TRUE(companion.empty());
  // A stand-in that records that it ran.
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const fs::path script = self.parent_path() / "dskmixer";
  const std::string marker = tempDir + "/companion-ran";
  // The marker appears whole (a rename), so a poll never reads it half written.
  std::ofstream(script) << "#!/bin/sh\necho \"$0 $#\" > '" << marker << ".part' && mv '"
                        << marker << ".part' '" << marker << "'\n";
  fs::permissions(script, fs::perms::owner_all);
  fakes.peers = 1;  // another program answered: no companion
  RunProgram({"-e"});
  EXPECT_TRUE(companion.empty());
  fakes.peers = 0;
  RunProgram({"-e"});
  EXPECT_EQ(companion, script.string());
  for (int i = 0; i < 3000 && !fs::exists(marker); ++i) QTest::qWait(10);
  std::string line;
  std::getline(std::ifstream(marker), line);
  EXPECT_EQ(line, script.string() + " 0");
  fs::remove(script);
}

TEST_F(StartupTest, WithoutAStartupSessionTheProfilesMainPlacementIsUsed) {
  // The outer corner (the title bar's) and the inner size.
  for (const auto& [key, value] : {std::pair<const char*, int>{"MainLeftEdge", 60},
                                   {"MainTopEdge", 80}, {"MainRightEdge", 760},
                                   {"MainBottomEdge", 730}, {"MainShowCmd", 1}})
    WritePrivateProfileInt("Windows", key, value, ProgramProfilePath());
  RunProgram({"-e"}, nullptr, [](CTev4App& app) {
    EXPECT_TRUE(app.Frame()->isVisible());
    EXPECT_EQ(app.Frame()->frameGeometry().topLeft(), QPoint(60, 80));
    EXPECT_EQ(app.Frame()->size(), QSize(700, 650));
    // Moved by the user, it is found there at the next start.
    app.Frame()->move(120, 90);
    app.Frame()->resize(640, 600);
  });
  RunProgram({"-e"}, nullptr, [](CTev4App& app) {
    EXPECT_EQ(app.Frame()->frameGeometry().topLeft(), QPoint(120, 90));
    EXPECT_EQ(app.Frame()->size(), QSize(640, 600));
  });
}

// A start-up session that is a named pipe is no session: the program starts
// without waiting for a writer and reads none.
TEST_F(StartupTest, AStartupSessionThatIsAPipeIsPassedOver) {
  EnsureDirectory(DataDirectory());
  ASSERT_EQ(mkfifo((DataDirectory() + "STARTUP.TEV").c_str(), 0600), 0);
  const std::vector<std::string> log = RunProgram({"-e"}, nullptr, [](CTev4App& app) {
    EXPECT_TRUE(app.Frame()->isVisible());
  });
  for (const std::string& entry : log) EXPECT_EQ(entry.rfind("ReadSession", 0), std::string::npos) << entry;
}

// Font settings written by hand beyond any size start the program with the
// largest font.
TEST_F(StartupTest, AFontHeightBeyondAnySizeStartsWithTheLargest) {
  for (const char* height : {"-2147483648", "2147483647"}) {
    SCOPED_TRACE(height);
    WritePrivateProfileString("Font", "Height", height, ProgramProfilePath());
    WritePrivateProfileString("Font", "Weight", "99999", ProgramProfilePath());
    RunProgram({"-e"}, nullptr, [](CTev4App&) {
      const std::optional<QFont> font = UserQFont();
      ASSERT_TRUE(font.has_value());
      EXPECT_EQ(font->pixelSize(), kMaxFontHeight);
      EXPECT_EQ(font->weight(), QFont::Black);
    });
  }
}

TEST_F(StartupTest, AMixerOpenAtShutDownOpensAtTheNextStart) {
  fakes.mixerOpen = true;
  RunProgram({"-e"});
  const long flags = std::stol(
      GetPrivateProfileString("Factors", "Flags", "0", ProgramProfilePath()));
  EXPECT_NE(flags & FLAGS_MIXER_OPEN, 0);
  EXPECT_EQ(flags & FLAGS_TRANSPORT_OPEN, 0);
  fakes.mixerOpen = false;
  EXPECT_EQ(fakes.Count("ToggleMixerWindow"), 0);
  const std::vector<std::string> log = RunProgram({"-e"});
  EXPECT_EQ(std::count(log.begin(), log.end(), "ToggleMixerWindow"), 1);
}

TEST_F(StartupTest, AReadOnlyProfileIsMadeWritable) {
  const std::string profile = ProgramProfilePath();
  EnsureDirectory(ConfigDirectory());
  std::ofstream(profile) << "[Factors]\n";
  fs::permissions(profile, fs::perms::owner_read | fs::perms::group_read);
  RunProgram({"-e"});
  EXPECT_NE(fs::status(profile).permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(StartupTest, ScreenshotOfTwoProjects) {
  EnsureDirectory(DataDirectory());
  std::ofstream(DataDirectory() + "STARTUP.TEV") << "session\n";
  fakes.sessionProjekts = {"FIRST.RAP", "SECOND.VIP"};
  WritePrivateProfileString("Factors", "Flags",
                            std::to_string(FLAGS_DEFAULT & ~FLAGS_START_VIP_RECORD),
                            ProgramProfilePath());
  const QString path = QString(TESS_TEST_OUTPUT_DIR) + "/shell_main_window.png";
  std::vector<std::string> windows;
  RunProgram({"-e"}, &windows, [&](CTev4App& app) {
    CMainFrame* frame = app.Frame();
    frame->resize(1000, 700);
    frame->OnTile();
    QApplication::processEvents();
    const QImage shot = frame->grab().toImage();
    ASSERT_TRUE(shot.save(path));
    // Each project window shows, side by side after the Tile: its rectangle
    // lies in the picture, apart from the other, and its middle is not the
    // grey of the empty MDI area.
    const auto children = frame->ProjektWindows();
    ASSERT_EQ(children.size(), 2u);
    const QColor mdiGrey(0x80, 0x80, 0x80);
    QRect rects[2];
    for (int i = 0; i < 2; ++i) {
      CTevMDIChildWnd* w = children[i];
      rects[i] = QRect(w->mapTo(frame, QPoint(0, 0)), w->size());
      EXPECT_TRUE(shot.rect().contains(rects[i])) << i;
      EXPECT_GT(rects[i].height(), 100) << i;
      EXPECT_NE(QColor(shot.pixel(rects[i].center())), mdiGrey) << i;
      const QPoint view = w->View()->mapTo(frame, w->View()->rect().center());
      EXPECT_NE(QColor(shot.pixel(view)), mdiGrey) << i;
      EXPECT_FALSE(w->windowTitle().isEmpty());
    }
    EXPECT_FALSE(rects[0].intersects(rects[1]));
  });
  EXPECT_EQ(windows, (std::vector<std::string>{"FIRST.RAP", "SECOND.VIP"}));
  EXPECT_FALSE(QImage(path).isNull());
}

}  // namespace
