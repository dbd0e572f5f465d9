/*
 * Builds and tears down the surroundings of each window test. The base fixture points the XDG
 * variables and HOME into a fresh temporary folder, resets the process-wide state, then swaps two
 * open calls for fakes. The frame fixture runs on top of it and joins a scripted UI to a real main
 * frame through a shared pointer. Teardown goes the other way: frame, UI, real calls, state,
 * folder.
 */
#include "tests/shell/ui/ui_fixture.h"
#include "tests/shell/ui/qt_settings_folder.h"

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "model/base/samplebase.h"
#include "model/base/start_flags.h"
#include "model/project/corestate.h"
#include "model/projfile/session.h"
#include "shell/app.h"
#include "model/base/settings.h"
#include "model/state/state.h"
#include "platform/msg/msg.h"
#include "platform/sys/service.h"
#include "shell/install.h"
#include "shell/recent_files.h"
#include "shell/ui/main_window.h"
#include "shell/ui/status_bar.h"
#include "view/install.h"

namespace fs = std::filesystem;

void ShellUiTest::SetUp() {
  KeepQtSettingsForTheProcess();
  std::string pattern = (fs::temp_directory_path() / "tess_shell_ui_XXXXXX").string();
  // mkdtemp replaces the X's in the string's own buffer, so pattern holds the real folder name
  // afterwards.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  tempDir = pattern;
  for (const char* sub : {"config", "data", "runtime", "home", "projects"})
    fs::create_directories(tempDir + "/" + sub);
  fs::permissions(tempDir + "/runtime", fs::perms::owner_all);  // as a runtime folder must be
  setenv("XDG_CONFIG_HOME", (tempDir + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (tempDir + "/data").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (tempDir + "/runtime").c_str(), 1);
  setenv("HOME", (tempDir + "/home").c_str(), 1);
  ResetMessageQueue();
  ResetAllState();
  ForceStartFlags(TheSettings);  // as the program's start leaves them
  service::ResetAll();
  InstallShell();
  InstallView();
  ClearRecentFileList();
  InstallFakes();
  fakes.Clear();
  fakes.projektDir = tempDir + "/projects/";
  OpenProjektByNameCall = &FakeOpenProjektByName;
  ReadSessionCall = &FakeReadSession;
}

void ShellUiTest::TearDown() {
  // These pointers outlive the fixture, so the real functions go back in before another test runs
  // in the same process.
  OpenProjektByNameCall = &OpenProjektByName;
  ReadSessionCall = &ReadSession;
  ResetAllState();
  service::ResetAll();
  ResetMessageQueue();
  // A thread of the program still ending (its link's socket, a settings
  // file written by rename) may put a file into the folder while it is
  // removed, and the folder then stays: removed again until it is gone.
  std::error_code ec;
  // Gives up after 100 tries; the error_code overloads report a failed removal through ec instead
  // of throwing out of the teardown.
  for (int tries = 0; tries < 100 && fs::exists(tempDir, ec); ++tries) {
    fs::remove_all(tempDir, ec);
    if (fs::exists(tempDir, ec)) std::this_thread::yield();
  }
}

bool FrameUi::OpenProjektWindow(ProjektInfo* projekt, bool minimised) {
  // Without a frame the answer is false, as it is until FrameTest::SetUp hands its frame over.
  return frame && frame->CreateProjektWindow(projekt, minimised);
}

bool FrameUi::CloseProjektWindow(ProjektInfo* projekt) {
  CTevMDIChildWnd* w = CMainFrame::WindowOf(projekt);
  if (!w) return false;
  w->close();
  return true;
}

void FrameUi::ShowStatusText(int pane, const std::string& text) {
  // The scripted base gets the text even when there is no frame to show it.
  ScriptedUi::ShowStatusText(pane, text);
  if (frame) frame->StatusBar()->ShowStatusText(pane, QString::fromStdString(text));
}

void FrameTest::SetUp() {
  ShellUiTest::SetUp();
  ui = std::make_unique<FrameUi>();
  ASSERT_EQ(InitSampleBase(), 1);
  ForceStartFlags(TheSettings);  // as the program's start leaves them
  frame = new CMainFrame;
  ui->frame = frame;
  frame->resize(900, 600);
  frame->show();
  // Delivers the pending resize and show events before the test body starts.
  QApplication::processEvents();
}

void FrameTest::TearDown() {
  delete frame;
  frame = nullptr;
  ui.reset();
  ShellUiTest::TearDown();
}
