// The user's files as the real program on its real main window meets them,
// from a fresh home with the default settings: a file the user made
// read-only stays read-only and unchanged until the user lifts that in
// Project Information, and a wave opened in place never replaces the HD
// project of the same name beside it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMdiArea>
#include <QMenuBar>
#include <QTest>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "platform/file/instrument_modes.h"
#include "platform/file/file.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kFrames = 22050;

class FileSafetyDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::make_unique<ProgramHome>("file_safety");
    user.failOnUnexpected = false;
    user.acceptOpenButton = true;
    StartProgramRun();
    // The default settings open the new VIP for recording; its dialog is
    // the user's to cancel.
    app = std::make_unique<CTev4App>();
    ASSERT_TRUE(app->InitInstance({"-e"}));
  }

  void TearDown() override {
    if (app) {
      for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) w->Doc()->Projekt()->pi_Changes = 0;
      app->Frame()->close();
      app->ExitInstance();
      app.reset();
    }
    EndProgramRun();
    home.reset();
  }

  // The menu item of that path ("File", "Open Project", "Wave"), as the user finds it.
  QAction* MenuCommand(const std::vector<QString>& path) {
    QList<QAction*> actions = app->Frame()->menuBar()->actions();
    QAction* found = nullptr;
    for (const QString& name : path) {
      found = nullptr;
      for (QAction* a : actions)
        if (a->text().section('\t', 0, 0).remove('&') == name) found = a;
      if (!found) return nullptr;
      if (found->menu()) actions = found->menu()->actions();
    }
    return found;
  }

  void Run(const std::vector<QString>& path) {
    app->Frame()->UpdateCommandUI();
    QAction* a = MenuCommand(path);
    ASSERT_NE(a, nullptr) << path.back().toStdString();
    a->trigger();
    QApplication::processEvents();
  }

  ProjektInfo* Physical(const std::string& name) {
    for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows())
      if (w->Doc()->Projekt()->pi_Name == name) return w->Doc()->Projekt();
    return nullptr;
  }

  // The project's window made the active one, as a click on it does.
  void Activate(ProjektInfo* p) {
    app->Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
    QApplication::processEvents();
    ASSERT_EQ(CurrentProjekt, p);
  }

  void Close(ProjektInfo* p) {
    p->pi_Changes = 0;
    CMainFrame::WindowOf(p)->close();
    QApplication::processEvents();
  }

  std::string Wave(const std::string& name) {
    return WriteStereoWave16(home->Work() + name, kFrames, [](int32_t i) {
      return std::pair{static_cast<int16_t>(i % 3000 - 1500), static_cast<int16_t>(1000 - i % 2000)};
    });
  }

  // Opens an imported HD project's name for the wave, as Import Sample offers it.
  ProjektInfo* ImportAsHD(const std::string& wave, const std::string& name) {
    user.names = {wave, home->Work() + name};
    user.presses = {"HD-Project"};
    Run({"File", "Import Sample..."});
    return Physical(name);
  }

  std::unique_ptr<ProgramHome> home;
  std::unique_ptr<CTev4App> app;
  User user;
};

mode_t Mode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether the program would write the file: the write permission bits it
// goes by, for the superuser as for everyone else.
bool Writable(const std::string& path) { return (Mode(path) & 0222) != 0; }

// A wave of mode 0444 opened in place: read-only, Edit > Amplitude * 2 does
// nothing to it, and its mode and bytes are the same after its window
// closed. Unticking "Read only" in Project Information is the one way to
// make it writable; then the edit goes through.
TEST_F(FileSafetyDriveTest, AReadOnlyWaveStaysReadOnlyAndUnchangedUntilProjectInfoLiftsIt) {
  const std::string wave = Wave("song.wav");
  ASSERT_FALSE(wave.empty());
  ASSERT_EQ(::chmod(wave.c_str(), 0444), 0);
  const std::string before = Bytes(wave);

  user.names = {wave};
  Run({"File", "Open Project", "Wave"});
  ProjektInfo* p = Physical("song.HDP");
  ASSERT_NE(p, nullptr);
  ASSERT_NO_FATAL_FAILURE(Activate(p));
  EXPECT_EQ(Mode(wave), 0444);
  EXPECT_TRUE(p->pi_Flags & PIF_READONLY);
  user.messages.clear();
  Run({"Edit", "Amplitude * 2"});
  EXPECT_EQ(Mode(wave), 0444);
  EXPECT_TRUE(Bytes(wave) == before);

  // Project Information, "Read only" unticked: the user's word.
  bool unticked = false;
  user.answer = [&unticked](QDialog* d) {
    if (d->windowTitle() != "Project Information") return false;
    QCheckBox* box = nullptr;
    for (QCheckBox* b : d->findChildren<QCheckBox*>())
      if (b->text() == "Read only") box = b;
    if (!box || !box->isVisible() || !box->isChecked()) return false;
    box->click();
    unticked = true;
    for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
      if (b->text() == "OK") b->click();
    return true;
  };
  Run({"File", "Properties", "Project Information..."});
  user.answer = nullptr;
  EXPECT_TRUE(unticked) << ::testing::PrintToString(user.seen);
  EXPECT_FALSE(p->pi_Flags & PIF_READONLY);
  EXPECT_TRUE(Writable(wave));
  Run({"Edit", "Amplitude * 2"});
  Close(p);
  EXPECT_FALSE(Bytes(wave) == before);
}

// An HD project whose files are all 0444 opens read-only and leaves every
// file as it was.
TEST_F(FileSafetyDriveTest, AnHdProjectOfReadOnlyFilesOpensReadOnlyAndKeepsItsFiles) {
  const std::string wave = Wave("take.wav");
  ProjektInfo* imported = ImportAsHD(wave, "take.HDP");
  ASSERT_NE(imported, nullptr);
  Close(imported);
  ASSERT_EQ(Physical("take.HDP"), nullptr);
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(home->Work()))
    if (e.path().stem() == "take" && e.path().extension() != ".wav") files.push_back(e.path().string());
  ASSERT_GE(files.size(), 3u);  // the project file and its channel files
  std::vector<std::string> before;
  for (const std::string& f : files) {
    ASSERT_EQ(::chmod(f.c_str(), 0444), 0);
    before.push_back(Bytes(f));
  }

  user.names = {home->Work() + "take.HDP"};
  Run({"File", "Open Project", "HD"});
  ProjektInfo* p = Physical("take.HDP");
  ASSERT_NE(p, nullptr);
  ASSERT_NO_FATAL_FAILURE(Activate(p));
  EXPECT_TRUE(p->pi_Flags & PIF_READONLY);
  Run({"Edit", "Amplitude * 2"});
  Close(p);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    EXPECT_EQ(Mode(files[i]), 0444);
    EXPECT_TRUE(Bytes(files[i]) == before[i]);
  }
}

// The wave that an HD project of the same name was imported from, opened in
// place: the project's file is not replaced, and the user is told why the
// wave is read-only. A wave without such a neighbour opens as before.
TEST_F(FileSafetyDriveTest, AWaveOpenedInPlaceNeverReplacesTheHdProjectOfItsName) {
  const std::string wave = Wave("song.wav");
  ProjektInfo* imported = ImportAsHD(wave, "song.HDP");
  ASSERT_NE(imported, nullptr);
  ASSERT_NO_FATAL_FAILURE(Activate(imported));
  Run({"Edit", "Amplitude * 2"});
  Run({"File", "Save Project"});
  Close(imported);
  const std::string projekt = home->Work() + "song.HDP";
  const std::string saved = Bytes(projekt);
  ASSERT_FALSE(saved.empty());

  user.messages.clear();
  user.names = {wave};
  Run({"File", "Open Project", "Wave"});
  ProjektInfo* p = Physical("song.HDP");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(GetTrack(p, 0)->si_Extension->se_Path, wave);
  EXPECT_TRUE(p->pi_Flags & PIF_READONLY);
  ASSERT_EQ(user.messages.size(), 1u);
  EXPECT_NE(user.messages[0].find("read-only"), std::string::npos) << user.messages[0];
  Close(p);
  EXPECT_TRUE(Bytes(projekt) == saved);

  // A wave with no project of its name beside it opens writable, unasked.
  const std::string other = Wave("other.wav");
  user.messages.clear();
  user.names = {other};
  Run({"File", "Open Project", "Wave"});
  ProjektInfo* q = Physical("other.HDP");
  ASSERT_NE(q, nullptr);
  EXPECT_FALSE(q->pi_Flags & PIF_READONLY);
  EXPECT_TRUE(user.messages.empty()) << user.messages.front();
}

std::map<std::string, std::string> FolderBytes(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) out[e.path().string()] = Bytes(e.path().string());
  return out;
}

// A place the user may read but not write, for both reasons the system gives
// (the file layer's hook stands in, so the test runs the same for the
// superuser and without mounting): a file system mounted read-only, and
// files of another user. An HD project there opens read-only like a wave
// there; on both the commands that would change the data (Amplitude * 2,
// Normalize File) are greyed, and nothing there is written or made.
TEST_F(FileSafetyDriveTest, AnHdProjectAndAWaveWhereNothingMayBeWrittenOpenReadOnly) {
  CMainFrame* f = app->Frame();
  for (const int error : {EROFS, EACCES}) {
    SCOPED_TRACE(std::strerror(error));
    const std::string tag = error == EROFS ? "rofs" : "acces";
    const std::string wave = Wave(tag + ".wav");
    ProjektInfo* imported = ImportAsHD(wave, tag + "hd.HDP");
    ASSERT_NE(imported, nullptr);
    Close(imported);
    const auto before = FolderBytes(home->Work());

    FileInstrumentation denied;
    denied.denyWritesUnder = home->Work();
    denied.recordWrites = true;
    SetDeniedWriteError(error);
    SetFileInstrumentation(&denied);
    struct Off {
      ~Off() {
        SetFileInstrumentation(nullptr);
        SetDeniedWriteError(0);
      }
    } off;

    const struct {
      std::vector<QString> command;
      std::string path;
      std::string name;
    } opens[] = {{{"File", "Open Project", "HD"}, home->Work() + tag + "hd.HDP", tag + "hd.HDP"},
                 {{"File", "Open Project", "Wave"}, wave, tag + ".HDP"}};
    for (const auto& open : opens) {
      SCOPED_TRACE(open.path);
      user.messages.clear();
      user.names = {open.path};
      Run(open.command);
      ProjektInfo* p = Physical(open.name);
      ASSERT_NE(p, nullptr) << (user.messages.empty() ? "" : user.messages.front());
      EXPECT_TRUE(user.messages.empty()) << user.messages.front();
      ASSERT_NO_FATAL_FAILURE(Activate(p));
      EXPECT_TRUE(p->pi_Flags & PIF_READONLY);
      p->pi_RangeInfo.ri_Left = 100;
      p->pi_RangeInfo.ri_Right = kFrames - 100;
      f->UpdateCommandUI();
      EXPECT_FALSE(f->QueryCommandState(32869).Enabled()) << "Amplitude * 2";
      EXPECT_FALSE(f->QueryCommandState(32873).Enabled()) << "Normalize File";
      Close(p);
    }
    for (const FileWriteEvent& w : denied.writes) EXPECT_NE(w.path.rfind(home->Work(), 0), 0u) << w.path;
    EXPECT_TRUE(FolderBytes(home->Work()) == before);
  }
}

}  // namespace
