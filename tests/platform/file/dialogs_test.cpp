/*
 * Checks the calls that ask the user for a file or a folder, and the question put before one file
 * replaces another, with a scripted ui in place of real dialogs. A test queues its answers, makes
 * the call, then compares what the ui recorded with the strings the call changed and with the
 * shared FileDialogPath, DirectoryDialogPath and LastFilterIndex. An answer has to be queued
 * before the call that takes it; a file or folder dialog that finds none ends as cancelled. Two
 * hooks count the closing of devices that goes with a dialog.
 */
#include "platform/file/file.h"

#include <sys/stat.h>

#include "platform/file/file_test_support.h"
#include "platform/ui/messages.h"
#include "res/strings.h"

namespace {

int g_mciCloses = 0;
int g_playUnitCloses = 0;

class FileDialogTest : public FileLayerTest {
 protected:
  // The counters are globals and outlive a test, so they go back to 0 here, before the hooks that
  // raise them are set.
  void SetUp() override {
    FileLayerTest::SetUp();
    g_mciCloses = 0;
    g_playUnitCloses = 0;
    SetCloseMciDeviceHook([] { ++g_mciCloses; });
    SetCloseAllPlayUnitsHook([] { ++g_playUnitCloses; });
  }
};

constexpr int kTitle = 61223;
constexpr int kFilter = 61262;  // "HD-Projects (*.hdp)|*.hdp|All Files (*.*)|*.*||"

TEST_F(FileDialogTest, ChooseFileOk) {
  ASSERT_TRUE(HasResText(kFilter));
  // The filter choice lives in a global between dialogs: 2 is offered to this dialog as the
  // preselected filter, and the 1 the user picks replaces it below.
  LastFilterIndex = 2;
  ui->AnswerFile(FileDialogResult{"/home/u/HDP/song.hdp", 1});
  std::string directory = "/home/u/Start/";
  std::string name = "*.hdp";
  EXPECT_EQ(ChooseFile(kTitle, directory, &name, kFilter), 1);
  ASSERT_EQ(ui->fileRequests.size(), 1u);
  const FileDialogRequest& r = ui->fileRequests[0];
  EXPECT_FALSE(r.save);
  EXPECT_EQ(r.title, std::string(ResText(kTitle)));
  // The start path is the directory joined with the name, so a pattern such as *.hdp may stand in
  // the name buffer before the call.
  EXPECT_EQ(r.initialPath, "/home/u/Start/*.hdp");
  // The resource text ends in "||", which closes the list; the request carries the filter without
  // it.
  EXPECT_EQ(r.filter, "HD-Projects (*.hdp)|*.hdp|All Files (*.*)|*.*");
  EXPECT_EQ(r.filterIndex, 2);
  EXPECT_EQ(directory, "/home/u/HDP/");
  EXPECT_EQ(name, "song.hdp");
  EXPECT_EQ(FileDialogPath, "/home/u/HDP/song.hdp");
  EXPECT_EQ(LastFilterIndex, 1);
  EXPECT_EQ(g_mciCloses, 1);
}

TEST_F(FileDialogTest, ChooseFileCancel) {
  LastFilterIndex = 2;
  FileDialogPath = "/left/over";
  std::string directory = "/home/u/Start/";
  std::string name = "keep.hdp";
  // No answer is queued, so this is a cancel. It still changes two strings: FileDialogPath is
  // emptied, and the directory loses its trailing separator. The name and the filter index stay as
  // they were.
  EXPECT_EQ(ChooseFileFilter(kTitle, directory, &name, "(*.mix)|*.mix|(*.*)|*.*||"), 0);
  EXPECT_EQ(ui->fileRequests.at(0).filter, "(*.mix)|*.mix|(*.*)|*.*");
  EXPECT_EQ(FileDialogPath, "");
  EXPECT_EQ(directory, "/home/u/Start");
  EXPECT_EQ(name, "keep.hdp");
  EXPECT_EQ(LastFilterIndex, 2);
  EXPECT_EQ(g_mciCloses, 1);

  // Without a name buffer, and from the root folder, which keeps its separator.
  std::string root = "/";
  ui->AnswerFile(FileDialogResult{"/x.hdp", 1});
  EXPECT_EQ(ChooseFile(kTitle, root, nullptr, kFilter), 1);
  EXPECT_EQ(ui->fileRequests.at(1).initialPath, "/");
  // Still 2: the cancelled dialog before this one left LastFilterIndex alone.
  EXPECT_EQ(ui->fileRequests.at(1).filterIndex, 2);
  EXPECT_EQ(root, "/");
  EXPECT_EQ(FileDialogPath, "/x.hdp");
}

TEST_F(FileDialogTest, FirstDialogStartsWithTheFirstFilter) {
  std::string directory = "/d";
  EXPECT_EQ(ChooseFile(kTitle, directory, nullptr, kFilter), 0);
  EXPECT_EQ(ui->fileRequests.at(0).filterIndex, 1);
}

TEST_F(FileDialogTest, AviDialog) {
  ui->AnswerFile(FileDialogResult{"/v/clip.avi", 3});
  std::string directory = "/start/";
  std::string name = "old.avi";
  EXPECT_EQ(OpenAviFileDialog(kTitle, &directory, name, kFilter), 1);
  // The video dialog closes the play units, where ChooseFile closes the MCI device; the count
  // rises on a cancel too, so it reaches 2 by the end of this test.
  EXPECT_EQ(g_playUnitCloses, 1);
  const FileDialogRequest& r = ui->fileRequests.at(0);
  EXPECT_EQ(r.initialPath, "/start/old.avi");
  EXPECT_EQ(r.defaultExtension, "AVI");
  EXPECT_EQ(directory, "/v/");
  EXPECT_EQ(name, "clip.avi");
  EXPECT_EQ(FileDialogPath, "/v/clip.avi");
  EXPECT_EQ(LastFilterIndex, 3);

  // Cancel leaves everything; a missing directory buffer is allowed.
  std::string keep = "k.avi";
  EXPECT_EQ(OpenAviFileDialog(kTitle, nullptr, keep, kFilter), 0);
  EXPECT_EQ(keep, "k.avi");
  EXPECT_EQ(LastFilterIndex, 3);
  // Unlike a cancelled ChooseFileFilter, which empties FileDialogPath, a cancelled video dialog
  // keeps the path of the choice before it.
  EXPECT_EQ(FileDialogPath, "/v/clip.avi");
  EXPECT_EQ(g_playUnitCloses, 2);
  EXPECT_EQ(g_mciCloses, 0);
}

// The chooser of the program's open and save-as choices takes a name that
// does not exist yet and asks nothing of its own; the video import still
// wants an existing file.
TEST_F(FileDialogTest, ChoosersTakeANewNameTheVideoDialogAnExistingFile) {
  std::string directory = "/d/";
  std::string name = "new.rap";
  // The results are not looked at: all three dialogs are cancelled, and the test reads only the
  // requests they made.
  ChooseFile(kTitle, directory, &name, kFilter);
  ChooseFileFilter(kTitle, directory, &name, "(*.mix)|*.mix||");
  OpenAviFileDialog(kTitle, &directory, name, kFilter);
  ASSERT_EQ(ui->fileRequests.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    const FileDialogRequest& r = ui->fileRequests[i];
    EXPECT_FALSE(r.save) << i;  // no question before an existing name
    EXPECT_FALSE(r.fileMustExist) << i;
    EXPECT_EQ(r.acceptLabel, "OK") << i;
    EXPECT_EQ(r.defaultExtension, "") << i;
  }
  EXPECT_TRUE(ui->fileRequests[2].fileMustExist);
  EXPECT_EQ(ui->fileRequests[2].defaultExtension, "AVI");
}

TEST_F(FileDialogTest, DirectoryDialog) {
  ui->AnswerDirectory(std::string("/home/u/New folder"));
  CDirectoryDialog dialog("Project save as...", "/home/u/HDP");
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(DirectoryDialogPath, "/home/u/New folder");
  // The one queued answer is used up, so the same dialog object now ends as cancelled, and the
  // path of the first run stays.
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(DirectoryDialogPath, "/home/u/New folder");
}

}  // namespace

namespace {

// A file the user named replaces another only after the question naming it;
// a new name, and the file being saved again, ask nothing.
TEST_F(FileDialogTest, AnExistingOtherFileIsReplacedOnlyWhenTheUserSaysSo) {
  Make("other.wav", "keep");
  Make("own.rap", "mine");
  const struct {
    const char* name;
    std::string path, own;
    // Where this is empty the loop queues nothing and expects no message at all; otherwise the one
    // question shown has to match in kind, text and captions.
    std::optional<UiAnswer> answer;  // none: no question
    bool mayReplace;
  } cases[] = {
      {"new name", Path("new.wav"), "", std::nullopt, true},
      {"own file", Path("own.rap"), Path("own.rap"), std::nullopt, true},
      {"own file by another spelling", Path("own.rap"), dir + "./own.rap", std::nullopt, true},
      {"other file, Overwrite", Path("other.wav"), Path("own.rap"), UiAnswer::Button1, true},
      {"other file, Cancel", Path("other.wav"), "", UiAnswer::Button2, false},
      {"other file, Escape", Path("other.wav"), "", UiAnswer::Escape, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui->shown.clear();
    if (c.answer) ui->Answer(*c.answer);
    // Same-file detection cannot be a plain string compare: dir + "./own.rap" and Path("own.rap")
    // differ as text but name one file, and no question may come up for it.
    EXPECT_EQ(MayReplaceFile(c.path, c.own), c.mayReplace);
    if (!c.answer) {
      EXPECT_TRUE(ui->shown.empty());
      continue;
    }
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].kind, ScriptedUi::Shown::Question);
    EXPECT_EQ(ui->shown[0].text, "The file\n" + c.path + "\nexists already. Replace it?");
    EXPECT_EQ(ui->shown[0].captions, (std::vector<std::string>{"Overwrite", "Cancel"}));
  }
  // MayReplaceFile only asks. Even after the Overwrite answer the old contents are there, and the
  // replacing is left to the caller.
  EXPECT_EQ(Contents("other.wav"), "keep");
}

// A file without a write bit (which does not stop the superuser) is replaced
// only on the answer that names its protection, the file being saved again
// too.
TEST_F(FileDialogTest, AWriteProtectedFileIsReplacedOnlyOnTheAnswerNamingItsProtection) {
  Make("locked.wav", "keep");
  ASSERT_EQ(::chmod(Path("locked.wav").c_str(), 0444), 0);
  const struct {
    const char* name;
    // Empty means that no file is being saved again. The last case names the locked file itself,
    // which without the protection would have passed with no question.
    std::string own;
    UiAnswer answer;
    bool mayReplace;
  } cases[] = {
      {"other file, Replace", "", UiAnswer::Button1, true},
      {"other file, Cancel", "", UiAnswer::Button2, false},
      {"own file, Escape", Path("locked.wav"), UiAnswer::Escape, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui->shown.clear();
    ui->Answer(c.answer);
    // The mode stays 0444 through all the cases, so each of them meets the protected file and
    // shows exactly one question.
    EXPECT_EQ(MayReplaceFile(Path("locked.wav"), c.own), c.mayReplace);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text, "The file\n" + Path("locked.wav") +
                                     "\nexists already and is write-protected. Replace it all the same? "
                                     "The new file is write-protected too.");
    EXPECT_EQ(ui->shown[0].captions, (std::vector<std::string>{"Replace protected file", "Cancel"}));
  }
  EXPECT_EQ(Contents("locked.wav"), "keep");
}

}  // namespace
