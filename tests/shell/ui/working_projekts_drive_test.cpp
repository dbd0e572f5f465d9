// The clip a user copies to, met in its own window: its files lie in the
// running copy's hidden working folder beside the project it came from, but
// what the user sees of it, and where its dialogs start, is that project's
// folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

#include <filesystem>
#include <string>
#include <vector>

#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "shell/project_info.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

namespace fs = std::filesystem;

class WorkingProjektsDriveTest : public ProgramDriveTest {
 protected:
  WorkingProjektsDriveTest() : ProgramDriveTest("working_projekts") {}

  void Run(const std::vector<QString>& path) { RunMenuCommand(*app->Frame(), path); }
};

// Edit > Copy, then File > Save Project as... in the Clip's window: the file
// dialog starts in the folder of the project the clip came from, the copy is
// saved there under the name typed, and Project Information of the Clip
// names that folder, not the hidden one.
TEST_F(WorkingProjektsDriveTest, TheClipsSaveAsAndInformationNameTheFolderOfItsSource) {
  const std::string work = program->Home().Work();
  ProjektInfo* song = Open("song.wav", 8000, SawFrame);
  ASSERT_NE(song, nullptr);
  ASSERT_EQ(song->pi_Directory, work);
  Activate(song);
  song->pi_RangeInfo.ri_Left = 1000;
  song->pi_RangeInfo.ri_Right = 3000;
  ASSERT_NO_FATAL_FAILURE(Run({"Edit", "Copy"}));
  ProjektInfo* clip = GetClipProjekt(PROJEKT_PHYSICAL);
  ASSERT_NE(clip, nullptr);
  ASSERT_NE(clip->pi_Directory, work) << "the clip's files lie in the working folder";

  std::string shown;
  for (const DialogField& f : PhysInfoFields(clip))
    if (f.id == 253) shown = f.text;
  EXPECT_EQ(shown, work) << "Project Information shows a hidden folder";

  User user;
  user.names = {"keep.HDP"};
  app->Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(clip));
  QApplication::processEvents();
  ASSERT_NO_FATAL_FAILURE(Run({"File", "Save Project as..."}));
  ASSERT_EQ(user.dialogs.size(), 1u);
  EXPECT_TRUE(fs::equivalent(user.dialogs[0].folder, work)) << user.dialogs[0].folder;
  EXPECT_TRUE(fs::exists(work + "keep.HDP")) << "saved beside the source, where the user looks for it";
  for (const auto& e : fs::directory_iterator(work))
    if (e.is_directory()) EXPECT_FALSE(fs::exists(e.path() / "keep.HDP")) << e.path();
}

}  // namespace
