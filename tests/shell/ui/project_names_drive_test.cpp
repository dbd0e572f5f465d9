// Every project keeps its own name, and a session or a VIP reopens exactly
// what was saved, as a new user meets it on the real main window (a fresh
// home, the null audio device): a second new VIP and a VIP opened beside the
// start's own each get a name of their own; the clipboard stays out of a
// session; names that differ only in case are two projects; a wave opened in
// place from a folder the user may not write comes back with its session;
// opening a VIP never rewrites the take project it plays. Each road is saved,
// the program quit and started again, and the files' bytes and the names the
// windows show are compared.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/record/recordunit.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/store/sample.h"
#include "platform/msg/msg.h"
#include "platform/sys/folders.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"
#include "tests/support/other_user.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSaveProject = 57603;
constexpr int kNewVip = 32907;
constexpr int kOpenHD = 32898;
constexpr int kOpenWave = 32983;
constexpr int kOpenVip = 32899;
constexpr int kImportSample = 32803;
constexpr int kCopy = 57634;
constexpr int kRecord = 32903;
constexpr int kLoadSession = 32985;
constexpr int kSaveSession = 32986;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

ProjektInfo* WindowProjekt(CTev4App& app, const std::string& name) {
  for (CTevMDIChildWnd* w : app.Frame()->ProjektWindows())
    if (w->Doc()->Projekt()->pi_Name == name) return w->Doc()->Projekt();
  return nullptr;
}

void Activate(CTev4App& app, ProjektInfo* p) {
  CTevMDIChildWnd* window = CMainFrame::WindowOf(p);
  ASSERT_NE(window, nullptr);
  app.Frame()->MdiArea()->setActiveSubWindow(window);
  QApplication::processEvents();
}

void CloseAllWindows(CTev4App& app) {
  // The VIPs first: a source a VIP plays from stays open.
  for (bool vips : {true, false})
    for (CTevMDIChildWnd* w : app.Frame()->ProjektWindows())
      if ((w->Doc()->Projekt()->pi_Kind == PROJEKT_VIRTUAL) == vips) {
        w->Doc()->Projekt()->pi_Changes = 0;
        w->close();
        QApplication::processEvents();
      }
  ASSERT_TRUE(app.Frame()->ProjektWindows().empty());
}

// The sources the VIP's objects play from.
std::vector<ProjektInfo*> Sources(ProjektInfo* vip) {
  std::vector<ProjektInfo*> out;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) out.push_back(o->ple_Projekt);
  return out;
}

std::string Said(const User& user) { return ::testing::PrintToString(user.seen); }

// The user's File > Load Session... of the session named.
void LoadSession(CTev4App& app, User& user, const std::string& name) {
  user.names = {name};
  ASSERT_TRUE(app.Frame()->ExecuteCommand(kLoadSession));
  QApplication::processEvents();
}

// File > New Multitrack Project (VIP)..., a stereo layout clicked and OK:
// the name its field offered then.
std::string NewVipByTheDialog(CTev4App& app) {
  std::string offered;
  User user;
  user.answer = [&offered](QDialog* d) {
    if (d->windowTitle() != "Setup for new VIP") return false;
    Control<QRadioButton>(d, 150)->click();  // "Stereo"
    offered = Control<QLineEdit>(d, 252)->text().toStdString();
    Control<QPushButton>(d, 1)->click();
    return true;
  };
  EXPECT_TRUE(app.Frame()->ExecuteCommand(kNewVip));
  QApplication::processEvents();
  EXPECT_TRUE(user.unexpected.empty()) << Said(user);
  return offered;
}

// A second new VIP is NEW2.VIP, offered so by the dialog and saved so without
// a refusal; after a restart, a saved NEW.VIP opened beside the start's own
// and a session that names both saved VIPs each open their file in a window
// of its own, the start's untouched VIP making way; no file is written by the
// openings.
TEST(ProjectNamesDriveTest, NewVipsTakeTheFirstFreeNameAndASessionBringsBackEachSavedOne) {
  ProgramHome home("new_vip_names", true);
  std::unique_ptr<CTev4App> app = StartFromTheDesktop();
  ASSERT_EQ(WindowTitles(*app), std::vector<std::string>{"NEW.VIP"});
  ProjektInfo* first = WindowProjekt(*app, "NEW.VIP");
  EXPECT_EQ(NewVipByTheDialog(*app), "NEW2.VIP");
  ASSERT_EQ(Sorted(WindowTitles(*app)), (std::vector<std::string>{"NEW.VIP", "NEW2.VIP"}));
  ProjektInfo* second = WindowProjekt(*app, "NEW2.VIP");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(GetTrack(second, 0)->si_FileText, GetTrack(first, 0)->si_FileText);

  const std::string saved[] = {home.Work() + "NEW2.VIP", home.Work() + "NEW.VIP"};
  for (int i = 0; i < 2; ++i) {
    ProjektInfo* vip = i == 0 ? second : first;
    SCOPED_TRACE(vip->pi_Name);
    User user;
    user.names = {saved[i]};
    ASSERT_NO_FATAL_FAILURE(Activate(*app, vip));
    ASSERT_TRUE(app->Frame()->ExecuteCommand(kSaveProject));
    ASSERT_EQ(user.dialogs.size(), 1u) << Said(user);
    EXPECT_EQ(user.dialogs[0].startName, vip->pi_Name);
    EXPECT_TRUE(user.messages.empty()) << Said(user);
    ASSERT_TRUE(fs::exists(saved[i]));
  }
  {
    User user;
    user.names = {"S.TEV"};
    ASSERT_TRUE(app->Frame()->ExecuteCommand(kSaveSession));
    EXPECT_TRUE(user.messages.empty()) << Said(user);
  }
  const std::string session = DataDirectory() + "S.TEV";
  QuitProgram(app);
  const std::string bytes[] = {Bytes(saved[0]), Bytes(saved[1]), Bytes(session)};

  app = StartFromTheDesktop();
  ProjektInfo* start = WindowProjekt(*app, "NEW.VIP");
  ASSERT_NE(start, nullptr);
  {
    User user;
    user.names = {saved[1]};
    ASSERT_TRUE(app->Frame()->ExecuteCommand(kOpenVip));
    EXPECT_TRUE(user.messages.empty()) << Said(user);
  }
  ASSERT_EQ(Sorted(WindowTitles(*app)), (std::vector<std::string>{"NEW.VIP", "NEW2.VIP"}));
  EXPECT_EQ(start->pi_Name, "NEW2.VIP") << "the untouched new VIP makes way";
  EXPECT_TRUE(WindowProjekt(*app, "NEW.VIP")->pi_HasFile);
  {
    User user;
    ASSERT_NO_FATAL_FAILURE(LoadSession(*app, user, "S.TEV"));
    EXPECT_TRUE(user.messages.empty()) << Said(user);
  }
  EXPECT_EQ(Sorted(WindowTitles(*app)), (std::vector<std::string>{"NEW.VIP", "NEW2.VIP", "NEW3.VIP"}));
  EXPECT_EQ(start->pi_Name, "NEW3.VIP");
  for (const std::string& name : {"NEW.VIP", "NEW2.VIP"}) {
    ProjektInfo* p = WindowProjekt(*app, name);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_EQ(p->pi_Directory + p->pi_Name, home.Work() + name);
  }
  QuitProgram(app);
  EXPECT_EQ(Bytes(saved[0]), bytes[0]);
  EXPECT_EQ(Bytes(saved[1]), bytes[1]);
  EXPECT_EQ(Bytes(session), bytes[2]);
}

// Edit > Copy on a wave, then File > Save Session...: the clipboard is no
// project of the user's: nothing is asked about it, the session names the
// wave's project and not the clipboard, and it loads after a restart.
TEST(ProjectNamesDriveTest, AfterEditCopyTheSessionSavesWithoutTheClipboardAndLoadsAgain) {
  ProgramHome home("copy_session", true);
  std::unique_ptr<CTev4App> app = StartFromTheDesktop();
  ASSERT_NO_FATAL_FAILURE(CloseAllWindows(*app));
  const std::string wave = WriteStereoWave16(home.Work() + "song.wav", 8820, SawFrame);
  {
    User user;
    user.acceptOpenButton = true;
    user.names = {wave};
    ASSERT_TRUE(app->Frame()->ExecuteCommand(kOpenWave));
    EXPECT_TRUE(user.messages.empty()) << Said(user);
  }
  ProjektInfo* song = WindowProjekt(*app, "song.HDP");
  ASSERT_NE(song, nullptr) << ::testing::PrintToString(WindowTitles(*app));
  ASSERT_NO_FATAL_FAILURE(Activate(*app, song));
  song->pi_RangeInfo.ri_Left = 100;
  song->pi_RangeInfo.ri_Right = 4000;
  app->Frame()->UpdateCommandUI();
  ASSERT_TRUE(app->Frame()->ExecuteCommand(kCopy));
  QApplication::processEvents();
  ProjektInfo* clip = nullptr;
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
    if (p->pi_Name == "Clip") clip = p;
  ASSERT_NE(clip, nullptr) << "Edit > Copy made the clipboard";

  const std::string session = DataDirectory() + "S.TEV";
  {
    User user;
    user.names = {"S.TEV"};
    ASSERT_TRUE(app->Frame()->ExecuteCommand(kSaveSession));
    EXPECT_TRUE(user.questions.empty()) << Said(user);
    EXPECT_TRUE(user.messages.empty()) << Said(user);
    EXPECT_EQ(user.dialogs.size(), 1u) << Said(user);
  }
  const std::string lines = Bytes(session);
  EXPECT_NE(lines.find(song->pi_Directory + "song."), std::string::npos) << lines;
  EXPECT_EQ(lines.find("Clip"), std::string::npos) << lines;
  QuitProgram(app);
  const std::string waveBytes = Bytes(wave);

  app = StartFromTheDesktop();
  ASSERT_NO_FATAL_FAILURE(CloseAllWindows(*app));
  {
    User user;
    ASSERT_NO_FATAL_FAILURE(LoadSession(*app, user, "S.TEV"));
    EXPECT_TRUE(user.messages.empty()) << Said(user);
  }
  EXPECT_EQ(WindowTitles(*app), std::vector<std::string>{"song.HDP"});
  QuitProgram(app);
  EXPECT_EQ(Bytes(session), lines);
  EXPECT_EQ(Bytes(wave), waveBytes);
}

// RESAMPLE.HDP and Resample.HDP in one folder, the VIP playing Resample.HDP
// saved: after a restart, with RESAMPLE.HDP open first, the VIP opens on
// Resample.HDP without a word of change; Save Session keeps that source in
// the VIP and names both projects, and loading it after another restart
// opens both, neither project file written.
TEST(ProjectNamesDriveTest, NamesThatDifferOnlyInCaseAreTwoProjectsForVipsAndSessions) {
  ProgramHome home("case_names", true);
  std::unique_ptr<CTev4App> app = StartFromTheDesktop();
  const std::string upper = home.Work() + "RESAMPLE.HDP", mixed = home.Work() + "Resample.HDP";
  const struct {
    std::string wave, project;
    int32_t frames;
  } imports[] = {{"long.wav", upper, 4410}, {"short.wav", mixed, 2205}};
  ProjektInfo* start = WindowProjekt(*app, "NEW.VIP");
  ASSERT_NE(start, nullptr);
  for (const auto& i : imports) {
    User user;
    user.failOnUnexpected = false;
    user.acceptOpenButton = true;
    user.names = {WriteStereoWave16(home.Work() + i.wave, i.frames, SawFrame), i.project};
    user.presses = {"HD-Project"};
    ASSERT_TRUE(app->Frame()->ExecuteCommand(kImportSample));
    ProjektInfo* p = WindowProjekt(*app, fs::path(i.project).filename().string());
    ASSERT_NE(p, nullptr) << Said(user);
    ASSERT_EQ(p->pi_Size, i.frames);
    p->pi_Changes = 0;
    CMainFrame::WindowOf(p)->close();
    QApplication::processEvents();
  }
  ASSERT_TRUE(fs::exists(upper) && fs::exists(mixed));
  const std::string vipPath = home.Work() + "R.VIP";
  {
    User user;
    user.failOnUnexpected = false;
    ASSERT_NO_FATAL_FAILURE(Activate(*app, start));
    user.names = {mixed};
    ASSERT_TRUE(app->Frame()->ExecuteCommand(kOpenHD));  // into the VIP
    ASSERT_FALSE(Sources(start).empty()) << Said(user);
    ASSERT_NO_FATAL_FAILURE(Activate(*app, start));
    user.names = {vipPath};
    ASSERT_TRUE(app->Frame()->ExecuteCommand(kSaveProject));
    ASSERT_TRUE(fs::exists(vipPath)) << Said(user);
  }
  QuitProgram(app);
  const std::string projektBytes[] = {Bytes(upper), Bytes(mixed)};
  ASSERT_NE(Bytes(vipPath).find(mixed), std::string::npos);

  app = StartFromTheDesktop();
  ASSERT_NO_FATAL_FAILURE(CloseAllWindows(*app));
  {
    User user;
    user.failOnUnexpected = false;
    user.names = {upper};
    ASSERT_TRUE(app->Frame()->ExecuteCommand(kOpenHD));
    ASSERT_NE(WindowProjekt(*app, "RESAMPLE.HDP"), nullptr) << Said(user);
    user.names = {vipPath};
    ASSERT_TRUE(app->Frame()->ExecuteCommand(kOpenVip));
    EXPECT_TRUE(user.messages.empty()) << Said(user);
  }
  ProjektInfo* vip = WindowProjekt(*app, "R.VIP");
  ASSERT_NE(vip, nullptr);
  std::vector<ProjektInfo*> sources = Sources(vip);
  ASSERT_FALSE(sources.empty());
  for (ProjektInfo* source : sources) {
    EXPECT_EQ(source->pi_Name, "Resample.HDP");
    EXPECT_EQ(source->pi_Size, 2205);
  }
  const std::string session = DataDirectory() + "S.TEV";
  {
    User user;
    user.names = {"S.TEV"};
    ASSERT_TRUE(app->Frame()->ExecuteCommand(kSaveSession));
    EXPECT_TRUE(user.messages.empty()) << Said(user);
  }
  // Saved again, the VIP still names its own source.
  EXPECT_NE(Bytes(vipPath).find(mixed), std::string::npos);
  EXPECT_EQ(Bytes(vipPath).find(upper), std::string::npos);
  const std::string lines = Bytes(session);
  for (const std::string& path : {upper, mixed, vipPath}) EXPECT_NE(lines.find(path), std::string::npos) << lines;
  QuitProgram(app);

  app = StartFromTheDesktop();
  ASSERT_NO_FATAL_FAILURE(CloseAllWindows(*app));
  {
    User user;
    user.failOnUnexpected = false;
    ASSERT_NO_FATAL_FAILURE(LoadSession(*app, user, "S.TEV"));
    EXPECT_TRUE(user.messages.empty()) << Said(user);
  }
  EXPECT_EQ(Sorted(WindowTitles(*app)), (std::vector<std::string>{"R.VIP", "RESAMPLE.HDP", "Resample.HDP"}));
  vip = WindowProjekt(*app, "R.VIP");
  ASSERT_NE(vip, nullptr);
  sources = Sources(vip);
  ASSERT_FALSE(sources.empty());
  for (ProjektInfo* source : sources) EXPECT_EQ(source, WindowProjekt(*app, "Resample.HDP"));
  QuitProgram(app);
  EXPECT_EQ(Bytes(upper), projektBytes[0]);
  EXPECT_EQ(Bytes(mixed), projektBytes[1]);
}

// A wave opened in place from a folder of mode 0555 (read-only, said once):
// the session saved with it names the wave, which reopens it after a restart
// without a box, and nothing is written into the folder.
TEST(ProjectNamesDriveTest, AReadOnlyWaveInASessionComesBackFromItsWave) {
  RUN_AS_UNPRIVILEGED_USER([] {
    ProgramHome home("readonly_wave_session", true);
    std::unique_ptr<CTev4App> app = StartFromTheDesktop();
    ASSERT_NO_FATAL_FAILURE(CloseAllWindows(*app));
    const std::string folder = home.Work() + "ro/";
    fs::create_directories(folder);
    const std::string wave = WriteStereoWave16(folder + "ro16.wav", 4410, SawFrame);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    {
      User user;
      user.acceptOpenButton = true;
      user.names = {wave};
      ASSERT_TRUE(app->Frame()->ExecuteCommand(kOpenWave));
      ASSERT_EQ(user.messages.size(), 1u) << Said(user);
      EXPECT_NE(user.messages[0].find("read-only"), std::string::npos) << user.messages[0];
    }
    ASSERT_EQ(WindowTitles(*app), std::vector<std::string>{"ro16.HDP"});
    const std::string session = DataDirectory() + "S.TEV";
    {
      User user;
      user.names = {"S.TEV"};
      ASSERT_TRUE(app->Frame()->ExecuteCommand(kSaveSession));
      EXPECT_TRUE(user.messages.empty()) << Said(user);
      EXPECT_TRUE(user.questions.empty()) << Said(user);
    }
    const std::string lines = Bytes(session);
    EXPECT_NE(lines.find("\"" + wave + "\""), std::string::npos) << lines;
    QuitProgram(app);

    app = StartFromTheDesktop();
    ASSERT_NO_FATAL_FAILURE(CloseAllWindows(*app));
    {
      User user;
      ASSERT_NO_FATAL_FAILURE(LoadSession(*app, user, "S.TEV"));
      // Only the read-only notice of the wave, as at its first opening.
      ASSERT_EQ(user.messages.size(), 1u) << Said(user);
      EXPECT_NE(user.messages[0].find("read-only"), std::string::npos) << user.messages[0];
    }
    EXPECT_EQ(WindowTitles(*app), std::vector<std::string>{"ro16.HDP"});
    QuitProgram(app);
    EXPECT_EQ(Bytes(session), lines);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"ro16.wav"});
    ::chmod(folder.c_str(), 0755);
  });
}

// A take recorded into the start's VIP, the VIP saved as D11.VIP (the take
// becomes D111.HDP with its range and marker "Take1"): after a restart,
// opening D11.VIP and quitting leaves D111.HDP byte for byte, and the take
// project opened on its own still has its range and marker.
TEST(ProjectNamesDriveTest, OpeningAVipNeverRewritesTheTakeProjectItPlays) {
  ProgramHome home("take_marks", true);
  std::unique_ptr<CTev4App> app = StartFromTheDesktop();
  CaptureNullAudioIn(home);
  TheSettings.HDDirectory = home.Work();
  TheSettings.RecordBuffer = 4410;
  TheSettings.Flags |= FLAGS_CREATE_VIP_OBJECT;
  TheSettings.Flags &= ~(FLAGS_RECORD_FLOAT | FLAGS_RECORD_RESAMPLE);
  ProjektInfo* vip = WindowProjekt(*app, "NEW.VIP");
  ASSERT_NE(vip, nullptr);
  ASSERT_NO_FATAL_FAILURE(Activate(*app, vip));
  bool kept = false;
  WhenModal("Record Parameter", [&](QWidget* dialog) {
    QTest::mouseClick(dialog->findChild<QPushButton*>("c3"), Qt::LeftButton);  // &Record
    for (int t = 0; t < 300; t += 10) AdvanceSimulatedClockMs(10);
    AnswerSoon("Yes", &kept);  // "Recording OK?"
    QTest::mouseClick(dialog->findChild<QPushButton*>("c4"), Qt::LeftButton);  // &Stop
    QTest::mouseClick(dialog->findChild<QPushButton*>("OK"), Qt::LeftButton);
  });
  ASSERT_TRUE(app->Frame()->ExecuteCommand(kRecord));
  QApplication::processEvents();
  ASSERT_TRUE(kept);
  ASSERT_EQ(Sources(vip).size(), 1u) << ::testing::PrintToString(WindowTitles(*app));
  {
    User user;
    user.failOnUnexpected = false;
    user.names = {home.Work() + "D11.VIP"};
    ASSERT_NO_FATAL_FAILURE(Activate(*app, vip));
    ASSERT_TRUE(app->Frame()->ExecuteCommand(kSaveProject));
    ASSERT_TRUE(fs::exists(home.Work() + "D11.VIP")) << Said(user);
  }
  QuitProgram(app);
  const std::string take = home.Work() + "D111.HDP";
  ASSERT_TRUE(fs::exists(take));
  const auto before = Bytes(take);

  app = StartFromTheDesktop();
  ASSERT_NO_FATAL_FAILURE(CloseAllWindows(*app));
  {
    User user;
    user.failOnUnexpected = false;
    user.names = {home.Work() + "D11.VIP"};
    ASSERT_TRUE(app->Frame()->ExecuteCommand(kOpenVip));
    EXPECT_TRUE(user.messages.empty()) << Said(user);
  }
  ProjektInfo* opened = WindowProjekt(*app, "D11.VIP");
  ASSERT_NE(opened, nullptr);
  // The VIP plays the take project with its marks, not the wave opened afresh.
  for (ProjektInfo* source : Sources(opened)) {
    EXPECT_EQ(source->pi_Directory + source->pi_Name, take);
    EXPECT_NE(FindRangeByName(source, "Take1"), nullptr);
  }
  QuitProgram(app);
  EXPECT_EQ(Bytes(take), before);

  app = StartFromTheDesktop();
  ASSERT_NO_FATAL_FAILURE(CloseAllWindows(*app));
  {
    User user;
    user.failOnUnexpected = false;
    user.names = {take};
    ASSERT_TRUE(app->Frame()->ExecuteCommand(kOpenHD));
  }
  ProjektInfo* p = WindowProjekt(*app, "D111.HDP");
  ASSERT_NE(p, nullptr);
  EXPECT_NE(FindRangeByName(p, "Take1"), nullptr);
  EXPECT_EQ(p->pi_Cursors.count, 1);
  QuitProgram(app);
}

}  // namespace
