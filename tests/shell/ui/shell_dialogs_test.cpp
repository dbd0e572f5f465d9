/*
 * Drives the shell's modal dialogs the way a user would and checks what they leave behind in the
 * settings, the tracks, the projects and the comment file. A test first puts known values into the
 * shared globals or a built project, then registers a script, then calls the function that opens
 * the dialog. The script runs while the dialog is up, finds controls by numeric id, types and
 * clicks, and has to close the dialog itself so that the opening call returns. The checks after
 * that call show what was stored on OK, on Cancel or at once.
 */
#include "engine/dither.h"
#include "shell/ui/shell_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/viptypes.h"
#include "model/store/sample.h"
#include "shell/dither.h"
#include "shell/services/info_dialogs.h"
#include "tests/shell/ui/ui_fixture.h"
#include "tests/support/projekt_builder.h"

namespace {

// Adds the real shell dialogs and the dither code to the frame fixture, along with helpers for
// scripting a dialog and typing into it.
class ShellDialogsTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    InstallShellDialogs();
    InstallDither();
  }
  // Runs what the dialog's script does once the dialog shows.
  template <typename D>
  static void Script(std::function<void(D&)> fn) {
    // The function is captured by value because it runs later, when the dialog opens, after Script
    // has returned. The reference cast throws if a dialog of another type appears, so a script
    // can't act on the wrong one.
    SetModalScript([fn](QDialog& d) { fn(dynamic_cast<D&>(d)); });
  }
  // Sends real key clicks instead of setting the text, so length limits apply as they do for a
  // user. The field is cleared first, since the clicks would otherwise add to the old content.
  static void Type(QLineEdit* e, const QString& text) {
    e->clear();
    QTest::keyClicks(e, text);
  }
};

TEST_F(ShellDialogsTest, DitherShowsTheStoredValuesAtEveryExposeAndOkRemakesTheTable) {
  TheSettings.DitherFlags = 1;
  TheSettings.DitherBits = 0.5f;
  Script<CDitherDlg>([](CDitherDlg& d) {
    EXPECT_EQ(d.Ctl<QLineEdit>(102)->text(), "0.50");
    EXPECT_TRUE(d.Ctl<QRadioButton>(324)->isChecked());
    Type(d.Ctl<QLineEdit>(102), "12.345678901");
    EXPECT_EQ(d.Ctl<QLineEdit>(102)->text(), "12.345678");  // nine characters
    d.Ctl<QRadioButton>(327)->click();
    ExposeDialog(d);  // a repaint puts the stored values back
    EXPECT_EQ(d.Ctl<QLineEdit>(102)->text(), "0.50");
    EXPECT_TRUE(d.Ctl<QRadioButton>(324)->isChecked());
    // Text that is no usable number ends up stored as 0, as the check on DitherBits after the
    // dialog shows. Radio button 325 stands for flag value 2, as 324 does for 1.
    Type(d.Ctl<QLineEdit>(102), "nan");
    d.Ctl<QRadioButton>(325)->click();
    d.Press(kIdOk);
  });
  RunDitherDialog();
  EXPECT_EQ(TheSettings.DitherFlags, 2u);
  EXPECT_EQ(TheSettings.DitherBits, 0.0f);
  float hi = 0;
  // The peak of the remade table has to lie above 100 and at most at 128, which shows that OK
  // filled it for the newly chosen kind.
  for (float v : DitherTable) hi = std::max(hi, std::fabs(v));
  EXPECT_GT(hi, 100.0f);
  EXPECT_LE(hi, 128.0f);
}

TEST_F(ShellDialogsTest, SystemDialogKeepsItselfOpenOnABadNumberAndStepsActAtOnce) {
  TheSettings.BufferNumber = 6;
  TheSettings.RamBuffer = 40000;
  TheSettings.RecordBuffer = 8000;
  // Box 265 shows the inverse of this flag: with the flag clear it starts ticked, and unticking it
  // below sets the flag.
  TheSettings.Flags &= ~FLAGS_NO_SPACE_POLL;
  bool stayed = false;
  Script<CSystemDlg>([&](CSystemDlg& d) {
    EXPECT_TRUE(d.Ctl<QCheckBox>(265)->isChecked());
    d.Press(124);  // "+" on 40000: only values up to 32768 double
    EXPECT_EQ(d.Ctl<QLineEdit>(114)->text(), "40000");
    d.Press(133);  // "-" on the record buffer: halved, live at once
    EXPECT_EQ(d.Ctl<QLineEdit>(120)->text(), "4000");
    // 10 lies outside the accepted 2 to 9, so OK must raise the message and leave the dialog open.
    // The visibility is noted here because the dialog is gone by the time the outer checks run.
    Type(d.Ctl<QLineEdit>(122), "10");
    d.Press(kIdOk);
    stayed = d.isVisible();
    Type(d.Ctl<QLineEdit>(140), "123457");  // the real-time buffer takes any integer
    Type(d.Ctl<QLineEdit>(122), "4");
    d.Ctl<QCheckBox>(265)->click();
    d.Press(kIdOk);
  });
  ShowSystemDialog();
  EXPECT_TRUE(stayed);
  ASSERT_FALSE(ui->shown.empty());
  EXPECT_EQ(ui->shown[0].text, "Please enter an integer between 2 and 9.");
  EXPECT_EQ(TheSettings.BufferNumber, 4);
  EXPECT_EQ(TheSettings.RealtimeBuffer, 123457);
  EXPECT_EQ(TheSettings.RecordBuffer, 4000);
  EXPECT_TRUE(TheSettings.Flags & FLAGS_NO_SPACE_POLL);
  // Cancel after a step keeps the stepped value.
  Script<CSystemDlg>([](CSystemDlg& d) {
    // The earlier run left 4000; one more step halves it to 2000, and rejecting the dialog doesn't
    // bring 4000 back.
    d.Press(133);
    d.reject();
  });
  ShowSystemDialog();
  EXPECT_EQ(TheSettings.RecordBuffer, 2000);
}

// Each kind of project has its switch in a group of its own, ticked from
// its bit; OK writes each bit back from its box.
TEST_F(ShellDialogsTest, UndoOptionsOfferEachKindInItsGroup) {
  // All three kinds start switched on. Clicking 175 and 178 turns two of them off, so only the bit
  // of box 176, UNDO_HD, is left after OK.
  TheSettings.UndoFlags = 7;
  Script<CUndoOptionsDlg>([](CUndoOptionsDlg& d) {
    const struct {
      const char* group;
      const char* title;
      int box;
    } groups[] = {{"virtual", "Virtual", 175}, {"hd", "HD-Projects", 176}, {"ram", "RAM-Projects", 178}};
    for (const auto& g : groups) {
      SCOPED_TRACE(g.title);
      auto* group = d.findChild<QGroupBox*>(g.group);
      ASSERT_NE(group, nullptr);
      EXPECT_EQ(group->title(), g.title);
      EXPECT_TRUE(group->isVisible());
      EXPECT_TRUE(group->isAncestorOf(d.Ctl<QCheckBox>(g.box)));
      EXPECT_TRUE(d.Ctl<QCheckBox>(g.box)->isVisible());
      EXPECT_TRUE(d.Ctl<QCheckBox>(g.box)->isChecked());
    }
    EXPECT_TRUE(d.findChild<QGroupBox*>("virtual")->isAncestorOf(d.Ctl<QLineEdit>(177)));
    d.Ctl<QCheckBox>(175)->click();
    d.Ctl<QCheckBox>(178)->click();
    // Zero levels are refused and the dialog stays up; 25 is then accepted by the second OK.
    Type(d.Ctl<QLineEdit>(177), "0");
    d.Press(kIdOk);
    ASSERT_TRUE(d.isVisible());
    Type(d.Ctl<QLineEdit>(177), "25");
    d.Press(kIdOk);
  });
  RunUndoOptionsDialog();
  EXPECT_EQ(TheSettings.UndoFlags, static_cast<uint32_t>(UNDO_HD));
  EXPECT_EQ(TheSettings.UndoLevels, 25);
}

// The dialog writes in the user's font; without one chosen it keeps its own.
TEST_F(ShellDialogsTest, UndoOptionsWriteInTheUserFontOnlyWhenOneIsChosen) {
  // Height 0 means no font was chosen, even though the other fields are filled in. Heights -15 and
  // 15 must both give a font 15 pixels high, so the sign makes no difference to the size.
  const struct {
    int32_t height;
    bool own;
  } cases[] = {{0, false}, {-15, true}, {15, true}};
  for (const auto& c : cases) {
    DisplayFont = FontRecord{};
    DisplayFont.Height = c.height;
    DisplayFont.Weight = 700;
    DisplayFont.Italic = 1;
    DisplayFont.FaceName = "DejaVu Sans Mono";
    QFont shown;
    Script<CUndoOptionsDlg>([&shown](CUndoOptionsDlg& d) {
      shown = d.Ctl<QLineEdit>(177)->font();
      d.Press(kIdCancel);
    });
    RunUndoOptionsDialog();
    if (c.own) {
      EXPECT_EQ(QFontInfo(shown).family(), "DejaVu Sans Mono") << c.height;
      EXPECT_EQ(shown.pixelSize(), 15);
      EXPECT_TRUE(shown.bold());
      EXPECT_TRUE(shown.italic());
    } else {
      EXPECT_EQ(shown, QLineEdit().font());
    }
  }
  // The font is a global, so it is reset to keep the last case from reaching later tests.
  DisplayFont = FontRecord{};
}

TEST_F(ShellDialogsTest, DiagnosticDialogsShowTheirFieldsAndHideTasksAndResources) {
  for (bool survey : {true, false}) {
    SetModalScript([survey](QDialog& q) {
      auto& d = dynamic_cast<SmallDialog&>(q);
      EXPECT_EQ(d.windowTitle(), survey ? "Memory Survey" : "System Information");
      EXPECT_FALSE(d.Ctl<QLabel>(217)->text().isEmpty());
      EXPECT_FALSE(d.Ctl<QLabel>(224)->isVisible());
      EXPECT_FALSE(d.Ctl<QLabel>(225)->isVisible());
      auto* drives = d.Ctl<QListWidget>(226);
      ASSERT_GE(drives->count(), 1);
      EXPECT_TRUE(drives->item(0)->text().startsWith("/: "));
      if (!survey) { EXPECT_EQ(d.Ctl<QLabel>(223)->text().size(), 24); }
      d.Press(kIdOk);
    });
    if (survey) {
      ShowMemorySurvey();
    } else {
      ShowSystemInformation();
    }
  }
}

TEST_F(ShellDialogsTest, TrackInfoKeepsImmediateChangesOnCancelAndCutsTheName) {
  ProjektInfo* p = ProjektBuilder("TI.RAP").Tracks(2).Make();
  ASSERT_NE(p, nullptr);
  SampleInfo* t = GetTrack(p, 0);
  t->si_Channels = 1;
  t->si_InputDevice = 1;
  Script<CTrackInfoDlg>([](CTrackInfoDlg& d) {
    // The record devices as the audio layer names them, the track's chosen.
    auto* rec = d.Ctl<QComboBox>(447);
    QStringList inputs;
    for (int i = 0; i < rec->count(); ++i) inputs << rec->itemText(i);
    QStringList expected;
    for (const std::string& name : RecordDeviceNames()) expected << QString::fromStdString(name);
    EXPECT_EQ(inputs, expected);
    // Index 1 can be selected only when at least two devices are listed, so a machine with fewer
    // skips this check.
    if (rec->count() > 1) { EXPECT_EQ(rec->currentIndex(), 1); }
    EXPECT_FALSE(d.Ctl<QCheckBox>(251)->isVisible());  // a mono track
    EXPECT_FALSE(d.Ctl<QPushButton>(610)->isEnabled());
    Type(d.Ctl<QLineEdit>(243), QString(40, 'n'));
    EXPECT_EQ(d.Ctl<QLineEdit>(243)->text().size(), 31);
    d.Ctl<QCheckBox>(252)->click();  // Record RAM
    auto* file = d.Ctl<QLineEdit>(123);
    file->setFocus();
    Type(file, "/rec/take12.wav");
    // Moving the focus away is what turns the typed path into a plain project name:
    // "/rec/take12.wav" loses its folder, and its extension becomes ".RAP".
    d.Ctl<QLineEdit>(243)->setFocus();  // focus leaves the file name
    EXPECT_EQ(file->text(), "take12.RAP");
    d.Ctl<QCheckBox>(249)->click();
    d.reject();
  });
  EditTrackInfo(p, t);
  EXPECT_EQ(t->si_RecordFileName, "take12.RAP");
  EXPECT_TRUE(t->si_TrackFlags & TRK_RECORDRAM);
  EXPECT_FALSE(t->si_TrackFlags & TRK_SURROUND);  // taken only on OK
  // Cancel leaves the label alone, while the file name and the RAM switch were already written to
  // the track. The second run repeats the typing with OK, and the label then holds 31 of the 40
  // characters.
  EXPECT_NE(std::string(t->si_Label), std::string(31, 'n'));
  Script<CTrackInfoDlg>([](CTrackInfoDlg& d) {
    Type(d.Ctl<QLineEdit>(243), QString(40, 'n'));
    d.Press(kIdOk);
  });
  EditTrackInfo(p, t);
  EXPECT_EQ(std::string(t->si_Label), std::string(31, 'n'));
}

TEST_F(ShellDialogsTest, CommentEscapeCutsOkWritesOnlyATypedText) {
  const std::string dir = tempDir + "/projects/";
  ProjektInfo* p = ProjektBuilder("Song.RAP").Folder(dir).Make();
  ASSERT_NE(p, nullptr);
  const std::string file = dir + "Song.ASC";
  Script<CProjektCommentDlg>([](CProjektCommentDlg& d) {
    EXPECT_EQ(d.windowTitle(), "Comment text for Song.RAP");
    d.Press(kIdOk);
  });
  EditProjektComment(p);
  EXPECT_FALSE(std::filesystem::exists(file));
  Script<CProjektCommentDlg>([](CProjektCommentDlg& d) {
    QTest::keyClicks(d.Edit(), "one");
    QTest::keyClick(d.Edit(), Qt::Key_Return);
    QTest::keyClicks(d.Edit(), "two");
    d.Edit()->selectAll();
    QTest::keyClick(&d, Qt::Key_Escape);  // Escape is the Cut button
    ASSERT_TRUE(d.isVisible());
    EXPECT_EQ(d.Edit()->toPlainText(), "");
    // Pasting brings both lines back, which shows that Escape put the text on the clipboard and
    // didn't merely delete it.
    d.Edit()->paste();
    d.Press(kIdOk);
  });
  EditProjektComment(p);
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // Line ends are written as CR LF and the text is closed by a zero byte: 3 + 2 + 3 + 1 = 9 bytes.
  // The explicit length is needed because the string would otherwise stop before the zero.
  EXPECT_EQ(bytes, std::string("one\r\ntwo\0", 9));
  // An expose puts the file's text back over what was typed since.
  Script<CProjektCommentDlg>([](CProjektCommentDlg& d) {
    EXPECT_EQ(d.Edit()->toPlainText(), "one\ntwo");
    QTest::keyClicks(d.Edit(), "more");
    ExposeDialog(d);
    EXPECT_EQ(d.Edit()->toPlainText(), "one\ntwo");
    d.Press(kIdOk);
  });
  EditProjektComment(p);
}

TEST_F(ShellDialogsTest, VipInformationListsSourcesCountsObjectsAndKeepsStepAndLock) {
  // The VIP first: the windows close in the order they opened, the VIP
  // before the projects it plays.
  ProjektInfo* vip = CreateNewVIP(4, 1);
  ProjektInfo* b = ProjektBuilder("B.RAP").Folder("/tmp/b/").Make();
  ProjektInfo* a = ProjektBuilder("A.RAP").Folder("/tmp/a/").Make();
  ASSERT_TRUE(a && b && vip);
  // B goes in before A, yet the dialog must list A's path first. Each source gets one object on
  // track 0, which gives the object count of 2.
  for (ProjektInfo* src : {b, a}) {
    PlayListEntry* o = CreatePlayListEntry("test", __LINE__);
    o->ple_Projekt = src;
    o->ple_Sample = LockSample(GetTrack(src, 0));
    InsertObjectSorted(o, GetTrack(vip, 0));
  }
  Script<CVipInfoDlg>([](CVipInfoDlg& d) {
    auto* list = d.Ctl<QListWidget>(260);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "/tmp/a/A.RAP");
    EXPECT_EQ(d.Ctl<QLabel>(258)->text(), "2");
    EXPECT_FALSE(d.Ctl<QCheckBox>(280)->isVisible());
    d.Ctl<QRadioButton>(153)->click();
    d.Ctl<QCheckBox>(284)->click();
    d.Press(kIdOk);
  });
  EditProjektInfo(vip);
  EXPECT_EQ(vip->pi_MixHeadroom, 3);
  EXPECT_TRUE(vip->pi_Flags & PIF_LOCKRECORDED);
}

}  // namespace
