/*
 * Tests what becomes of a project when its window is closed or it is saved, with scripted answers
 * in place of the user's. Answers are queued before the call that asks for them, and the
 * questions, messages and file requests shown are compared afterwards. Whether a close went
 * through is read from its result and from the projects left in the shared sample base. Fakes
 * stand in for playback and copying and log the calls.
 */
#include <QApplication>
#include <QMdiArea>
#include <filesystem>

#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "res/text.h"
#include "shell/document.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/ui_fixture.h"

namespace {

class DocumentsTest : public FrameTest {
 protected:
  // Open projects are kept in two lists, so both are added up.
  int OpenCount() { return TheSampleBase->sb_Projekts.count + TheSampleBase->sb_PLProjekts.count; }
  bool Close(ProjektInfo* p) { return CMainFrame::WindowOf(p)->close(); }
  // Only queues the answer for the next file dialog, so it has to come before the save or close
  // that opens one.
  void AnswerSaveAs(const std::string& path) {
    FileDialogResult r;
    r.path = path;
    ui->AnswerFile(r);
  }
};

TEST_F(DocumentsTest, ClosingAChangedRamProjectAsks) {
  const struct {
    const char* what;
    UiAnswer answer;
    const char* saveTo;  // the folder chosen in Save As (one that is missing fails)
    bool closes;
  } cases[] = {
      {"Don't save", UiAnswer::Button3, nullptr, true},
      {"Cancel", UiAnswer::Button2, nullptr, false},
      {"Escape", UiAnswer::Escape, nullptr, false},
      {"Save, written", UiAnswer::Button1, "/projects/", true},
      {"Save, write failed", UiAnswer::Button1, "/missing/folder/", false},
  };
  for (const auto& c : cases) {
    // Each case needs an empty sample base at its start, because the count below is expected to be
    // exactly 0 or 1.
    ProjektInfo* p = MakeTestProjekt("SONG.RAP");
    ASSERT_NE(p, nullptr);
    p->pi_Changes = 3;
    // The record of what was shown grows from case to case; clearing it makes front() this case's
    // question.
    ui->shown.clear();
    ui->Answer(c.answer);
    // Only the two Save cases reach the file dialog, so the others queue no path. The name is
    // given as SAVED, and the file looked for at the end is SAVED.RAP.
    if (c.saveTo) AnswerSaveAs(tempDir + c.saveTo + "SAVED");
    EXPECT_EQ(Close(p), c.closes) << c.what;
    EXPECT_EQ(OpenCount(), c.closes ? 0 : 1) << c.what;
    ASSERT_FALSE(ui->shown.empty());
    const auto& q = ui->shown.front();
    EXPECT_EQ(q.text, "Project \nSONG.RAP\nwas changed and not saved!\nSave project now?");
    // The captions stand in the order Button1, Button2, Button3, so Button3 is the one that
    // discards the changes.
    EXPECT_EQ(q.captions,
              (std::vector<std::string>{"Save project", "Cancel", "Don\xC2\xB4t save"}));
    if (!c.closes) {
      // A refused close leaves the project as it was.
      EXPECT_EQ(p->pi_Name, "SONG.RAP") << c.what;
      EXPECT_EQ(p->pi_HasFile, 0) << c.what;
      // With no changes left the second close asks nothing, and the next case starts without an
      // open project.
      p->pi_Changes = 0;
      ASSERT_TRUE(Close(p));
    }
  }
  EXPECT_TRUE(std::filesystem::exists(tempDir + "/projects/SAVED.RAP"));
}

TEST_F(DocumentsTest, ClosingWithoutAQuestion) {
  // Unchanged, and the special names, close at once.
  for (const char* name : {"PLAIN.RAP", "Clip", "Undo", "Preview", "VirtClip"}) {
    ProjektInfo* p = MakeTestProjekt(name);
    // The special names get 5 changes, which shows that the name alone is enough to skip the
    // question; PLAIN.RAP skips it because it has none.
    p->pi_Changes = std::string(name) == "PLAIN.RAP" ? 0 : 5;
    EXPECT_TRUE(Close(p)) << name;
  }
  EXPECT_TRUE(ui->shown.empty());
  EXPECT_EQ(OpenCount(), 0);
}

TEST_F(DocumentsTest, AnHDProjectIsWrittenBeforeItsWindowCloses) {
  ProjektInfo* p = MakeTestProjekt("TAKE.HDP", true);
  ASSERT_NE(p, nullptr);
  p->pi_Changes = 2;
  const std::string dir = p->pi_Directory;
  const std::string file = dir + p->pi_Name;
  // Removed first, so that finding the file at the end proves the close wrote it.
  std::filesystem::remove(file);
  // Its project file cannot be written: the user is told why and asked;
  // Escape keeps the window.
  p->pi_Directory = tempDir + "/missing/";
  EXPECT_FALSE(Close(p));
  EXPECT_EQ(OpenCount(), 1);
  ASSERT_EQ(ui->shown.size(), 2u);
  // The order matters: the box with the reason comes first, then the question that names the full
  // path.
  EXPECT_EQ(ui->shown[0].kind, ScriptedUi::Shown::Box);
  EXPECT_EQ(ui->shown[1].kind, ScriptedUi::Shown::Question);
  EXPECT_EQ(ui->shown[1].text, FillResText(62443, {p->pi_Directory + p->pi_Name}));
  // With the directory put back the same close can write the file, and the window goes.
  p->pi_Directory = dir;
  EXPECT_TRUE(Close(p));
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(DocumentsTest, PlayingOrUsedProjectsStay) {
  ProjektInfo* p = MakeTestProjekt("A.RAP");
  // Closing during playback stops the playback but still refuses the close.
  fakes.playing = true;
  EXPECT_FALSE(Close(p));
  EXPECT_EQ(fakes.Count("StopPlay"), 1);
  EXPECT_FALSE(fakes.playing);
  // An object of a VIP plays from its track.
  SampleInfo* track = FirstEntry<SampleInfo>(&p->pi_Tracks.list);
  ASSERT_NE(track, nullptr);
  // While a track has users the close is refused and the window is minimised instead. The count
  // must be back at 0 before the project can go.
  track->si_Users = 1;
  EXPECT_FALSE(Close(p));
  EXPECT_TRUE(CMainFrame::WindowOf(p)->isMinimized());
  track->si_Users = 0;
  EXPECT_TRUE(Close(p));
}

TEST_F(DocumentsTest, SpecialProjectsOpenMinimised) {
  ProjektInfo* clip = MakeTestProjekt("Clip", false, false);
  ProjektInfo* song = MakeTestProjekt("SONG.RAP");
  EXPECT_TRUE(CMainFrame::WindowOf(clip)->isMinimized());
  EXPECT_FALSE(CMainFrame::WindowOf(song)->isMinimized());
  EXPECT_EQ(frame->ProjektWindows().size(), 2u);
}

TEST_F(DocumentsTest, SaveAsOfAnHDProjectMakesACopy) {
  ProjektInfo* p = MakeTestProjekt("ORIG.HDP", true);
  ASSERT_NE(p, nullptr);
  const std::string dir = p->pi_Directory;
  AnswerSaveAs(tempDir + "/projects/COPY");
  EXPECT_EQ(SaveProjektAs(p, 0), 1);
  // The extension .HDP is added to the chosen name. The open project keeps its own name, directory
  // and file state, since only a copy was made.
  EXPECT_EQ(fakes.Count("CopyProjektToFile ORIG.HDP " + tempDir + "/projects/COPY.HDP"), 1);
  EXPECT_EQ(p->pi_Name, "ORIG.HDP");
  EXPECT_EQ(p->pi_Directory, dir);
  EXPECT_EQ(p->pi_HasFile, 0);
  // A failed copy is a failed save.
  fakes.copyResult = 0;
  AnswerSaveAs(tempDir + "/projects/COPY2");
  EXPECT_EQ(SaveProjektAs(p, 0), 0);
}

TEST_F(DocumentsTest, SaveWritesInPlaceOrAsks) {
  ProjektInfo* p = MakeTestProjekt("NEW.RAP");
  // A project made from scratch asks for a name.
  ui->AnswerFile(std::nullopt);
  EXPECT_EQ(SaveOrSaveAs(p), 0);
  EXPECT_EQ(ui->fileRequests.size(), 1u);
  AnswerSaveAs(tempDir + "/projects/NAMED.rap");
  EXPECT_EQ(SaveOrSaveAs(p), 1);
  EXPECT_EQ(p->pi_Name, "NAMED.rap");
  EXPECT_EQ(p->pi_HasFile, 1);
  EXPECT_EQ(p->pi_Changes, 0);
  const std::string file = tempDir + "/projects/NAMED.rap";
  EXPECT_TRUE(std::filesystem::exists(file));
  // Now it has a file: Save writes in place without a dialog.
  std::filesystem::remove(file);
  EXPECT_EQ(SaveOrSaveAs(p), 1);
  EXPECT_EQ(ui->fileRequests.size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(DocumentsTest, SaveAsOntoAnotherOpenProjectIsRefused) {
  ProjektInfo* a = MakeTestProjekt("A.RAP");
  ProjektInfo* b = MakeTestProjekt("B.RAP");
  // The path chosen for project a is that of b, which is still open.
  AnswerSaveAs(b->pi_Directory + b->pi_Name);
  // Cleared after both projects are made, so the empty log below speaks for the refused save
  // alone.
  fakes.log.clear();
  EXPECT_EQ(SaveProjektAs(a, 0), 0);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61990});
  EXPECT_EQ(a->pi_Name, "A.RAP");
  EXPECT_TRUE(fakes.log.empty());
}

TEST_F(DocumentsTest, GuardsAndRulesOnAReadOnlyRamProject) {
  ProjektInfo* p = MakeTestProjekt("RO.RAP");
  p->pi_Flags |= PIF_READONLY;
  TheSettings.Flags |= FLAGS_DISABLE_UNAVAILABLE;
  CmdUI state(32804);
  UpdatePhysicalWritable(p, state);
  EXPECT_TRUE(state.Enabled());  // a read-only RAM project keeps the command
  // The command stays enabled for this project, so the refusal comes when it is run: the check
  // returns 0 and shows message 61369.
  EXPECT_EQ(CheckPhysicalWritable(p), 0);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61369});
  // A read-only HD project greys it.
  ProjektInfo* hd = MakeTestProjekt("RO.HDP", true);
  hd->pi_Flags |= PIF_READONLY;
  CmdUI hdState(32804);
  UpdatePhysicalWritable(hd, hdState);
  EXPECT_FALSE(hdState.Enabled());
  hd->pi_Flags &= ~PIF_READONLY;  // lets its window close without a write problem
}

}  // namespace
