/*
 * Runs the commands that create, open, arrange and store into projects, with scripted objects
 * answering in place of dialogs. SetUp calls the base fixture first and then installs those
 * objects as services, so a command reaches them as it would the real dialog. A test sets an
 * answer, runs the command, and checks both what the dialog was handed and what changed in the
 * project or in TheSettings. An answer that is left unset stands for Cancel.
 */
#include "view/open_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "model/project/viptypes.h"
#include "tests/view/view_fixture.h"
#include "view/services/new_vip_dialog.h"

namespace {

// The dialog as a test fills it; what it was shown is kept.
struct ScriptedNewVip final : ViewNewVipDialog {
  // False plays Cancel; the record is still kept in `shown`.
  bool ok = true;
  NewVipDialogRecord shown;
  std::function<void(NewVipDialogRecord&)> edit;
  // Copies the record before `edit` changes it, so `shown` holds what the command offered and not
  // the test's answer. Each run overwrites the copy.
  bool RunNewVipDialog(NewVipDialogRecord& r) override {
    shown = r;
    if (edit) edit(r);
    return ok;
  }
};

class NewVipTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    Service<ViewNewVipDialog>::Install(&dialog);
    // Gives the tests a folder of their own, whatever VIP directory the settings held before.
    TheSettings.VipDirectory = TempDir();
  }
  ScriptedNewVip dialog;
};

TEST_F(NewVipTest, TheDialogShowsTheSettingsAndOkWritesTheOptionWord) {
  TheSettings.NewVipFlags = 0x40 | 0x1000 | 0x8;  // grid, multi I/O, start mode 3
  dialog.edit = [](NewVipDialogRecord& r) {
    r.options[0] = false;  // no grid
    r.options[2] = true;   // snap
    r.startMode = 1;
    r.type = 4;
    r.name = "MINE";
  };
  // `edit` runs inside this call, so the assertions on `shown` below see the record from before
  // the changes and those on `vip` see the result.
  ProjektInfo* vip = NewVirtualProjekt();
  ASSERT_NE(vip, nullptr);
  EXPECT_TRUE(dialog.shown.options[0]);
  EXPECT_TRUE(dialog.shown.options[5]);
  EXPECT_FALSE(dialog.shown.options[1]);
  EXPECT_EQ(dialog.shown.startMode, 3);
  // The word is 0x1102: start mode 1 is bit 1, snap is 0x100, and 0x1000 survives because option 5
  // was left alone. The old mode's 0x8 and the grid's 0x40 must be gone, so new bits may not
  // simply be or-ed into the old word.
  EXPECT_EQ(TheSettings.NewVipFlags, (1u << 1) | 0x100u | 0x1000u);
  // The name was typed without an extension; the command adds it.
  EXPECT_EQ(vip->pi_Name, "MINE.VIP");
  EXPECT_EQ(vip->pi_VIPType, 4);
  // Every track plays: none starts muted.
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t)) EXPECT_FALSE(t->si_TrackFlags & TRK_MUTE);
  // Counting tracks from 0, this is one past the last one.
  EXPECT_EQ(vip->pi_FirstRecordTrack, TrackCount(vip));
  EXPECT_EQ(vip->pi_UndoList.count, 1);
  // The type chosen comes back next time, with its default name.
  dialog.edit = nullptr;
  // With no edit and ok false, the second run serves only to look at the record offered.
  dialog.ok = false;
  EXPECT_EQ(NewVirtualProjekt(), nullptr);
  EXPECT_EQ(dialog.shown.type, 4);
  // The typed name is not remembered, only the type. The open VIP is called MINE.VIP, so the
  // default name is still free and carries no number.
  EXPECT_EQ(dialog.shown.name, IsMonoVIPType(4) ? "NEW.VIP" : "NEW_LR.VIP");
}

TEST_F(NewVipTest, DefaultNamesByTypeAndACustomTrackCount) {
  // Type 9 takes its track count from the dialog; 0 and 4 take theirs from the type's row,
  // although the edit asks for 5 each time.
  for (int type : {0, 4, 9}) {
    dialog.edit = [type](NewVipDialogRecord& r) {
      r.type = type;
      r.tracks = 5;
    };
    ProjektInfo* vip = NewVirtualProjekt();
    ASSERT_NE(vip, nullptr) << type;
    const VIPType* row = GetVIPType(type);
    EXPECT_EQ(TrackCount(vip), type == 9 ? 5 : row->vt_Tracks) << type;
    // The type's default name, or its first free one while a VIP of the
    // name is open.
    const std::string first = IsMonoVIPType(type) ? "NEW.VIP" : "NEW_LR.VIP";
    dialog.ok = false;
    // Runs while `vip` is still open, so that its name can clash with the default. The edit still
    // runs, but after the offered name was copied.
    NewVirtualProjekt();
    // If `vip` took NEW.VIP, the next offer is NEW2.VIP; if it got another name, NEW.VIP is free
    // and is offered again.
    EXPECT_EQ(dialog.shown.name, vip->pi_Name != first ? first : IsMonoVIPType(type) ? "NEW2.VIP" : "NEW_LR2.VIP")
        << type;
    dialog.ok = true;
    // Closed before the next type, so that names are not numbered because of this VIP.
    DeleteProjekt(vip);
  }
}

}  // namespace

#include "model/project/ranges.h"
#include "view/services/view_dialogs.h"
#include "view/view_commands.h"

namespace {

// An empty `name` is Cancel. The prompt's id is kept in either case, which shows that the question
// was asked.
struct ScriptedDialogs final : ViewDialogs {
  std::optional<std::string> name;
  int askedFor = 0;
  std::optional<std::string> AskEntryName(int id) override {
    askedFor = id;
    return name;
  }
};

class ViewDialogCommandsTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    Service<ViewDialogs>::Install(&dialogs);
  }
  ScriptedDialogs dialogs;
};

TEST_F(ViewDialogCommandsTest, ColoursAndFontsAreKeptOnlyWhenChosen) {
  TheSettings.Grid = 0x111111;
  ChooseViewColor(2);  // Cancel
  EXPECT_EQ(TheSettings.Grid, 0x111111u);
  ui->AnswerColor(0x00FF00);
  // The answer is set now, so the same call that changed nothing above writes the colour. Index 2
  // is the grid and index 0 the background.
  ChooseViewColor(2);
  EXPECT_EQ(TheSettings.Grid, 0x00FF00u);
  ui->AnswerColor(0x00FF00);
  ChooseViewColor(0);
  EXPECT_EQ(TheSettings.BackGround, 0x00FF00u);
  EXPECT_EQ(ui->colourRequests.front(), 0x111111u) << "the dialog starts at the colour";

  // The font record follows a chosen font only; the dialog starts at the
  // record and holds sizes to 11 points.
  DisplayFont.FaceName = "Before";
  DisplayFont.Height = -13;
  DisplayFont.Weight = 700;
  ChooseViewFont();
  EXPECT_EQ(DisplayFont.FaceName, "Before");
  // The cancelled dialog counts as a request too, so what it started from can be checked.
  ASSERT_EQ(ui->fontRequests.size(), 1u);
  EXPECT_EQ(ui->fontRequests[0].face, "Before");
  // The record holds the height as a negative number, the dialog gets it as a positive one: -13
  // becomes 13.
  EXPECT_EQ(ui->fontRequests[0].pixelHeight, 13);
  EXPECT_EQ(ui->fontRequests[0].weight, 700);
  UiFont f;
  f.face = std::string(40, 'M');
  f.pointSize = 9;  // 12 pixels at 96 per inch
  f.italic = true;
  ui->AnswerFont(f);
  ChooseViewFont();
  // The face name is cut to 31 characters, here from 40.
  EXPECT_EQ(DisplayFont.FaceName, std::string(31, 'M'));
  // 9 points × 96 / 72 = 12 pixels, stored negative again.
  EXPECT_EQ(DisplayFont.Height, -12);
  // The answer sets no weight, and the record's earlier 700 must not linger.
  EXPECT_EQ(DisplayFont.Weight, 400);
  EXPECT_EQ(DisplayFont.Italic, 1);
}

TEST_F(ViewDialogCommandsTest, OtherStoresUnderTheNameGivenAndCancelStoresNothing) {
  ProjektInfo* p = MakePhysical("OTHER.RAP", 1, 10000);
  ASSERT_TRUE(p);
  // Both ends at the same sample make a cursor position, not a range.
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 1234;
  StoreCursorOther(p);
  EXPECT_EQ(dialogs.askedFor, 119);
  // `name` is still empty here, so the prompt was cancelled.
  EXPECT_EQ(p->pi_Cursors.count, 0);
  dialogs.name = "Verse";
  StoreCursorOther(p);
  ASSERT_NE(FindCursorByName(p, "Verse"), nullptr);
  EXPECT_EQ(FindCursorByName(p, "Verse")->ple_StartSample, 1234);
  // The selection now spans 1234..5000, which gives the range command something to store.
  p->pi_RangeInfo.ri_Right = 5000;
  dialogs.name = "Chorus";
  StoreRangeOther(p);
  EXPECT_EQ(dialogs.askedFor, 120);
  EXPECT_NE(FindRangeByName(p, "Chorus"), nullptr);
}

}  // namespace

namespace {

// Needs no services beyond those of the base fixture.
class SectionsTest : public ViewTest {};

TEST_F(SectionsTest, DisplaysComeWithTheSpansBeforeThem) {
  ProjektInfo* p = MakePhysical("SECT.RAP", 1, 100000);
  ASSERT_TRUE(p);
  SampleInfo* t = GetTrack(p, 0);
  p->pi_Displays = 1;
  t->si_Sections[0].vs_StartSample = 1000;
  t->si_Sections[0].vs_EndSample = 9000;
  // Display numbers here are counts, while si_Sections counts from 0: going to 2 fills section 1
  // from section 0.
  ShowSections(p, 2);
  EXPECT_EQ(p->pi_Displays, 2);
  EXPECT_EQ(t->si_Sections[1].vs_StartSample, 1000);
  EXPECT_EQ(t->si_Sections[1].vs_EndSample, 9000);
  // Makes section 1 differ from section 0, so the 3000 expected in section 2 can only have come
  // from its neighbour; the first section would give 1000.
  t->si_Sections[1].vs_StartSample = 3000;
  ShowSections(p, 3);
  EXPECT_EQ(p->pi_Displays, 3);
  EXPECT_EQ(t->si_Sections[2].vs_StartSample, 3000);  // from display 2
  // The third display is active and then disappears, so the active index has to fall back to 0,
  // one that is still shown.
  p->pi_ActiveDisplay = 2;
  ShowSections(p, 1);
  EXPECT_EQ(p->pi_Displays, 1);
  EXPECT_EQ(p->pi_ActiveDisplay, 0);
  ToggleShowGrid(p);
  EXPECT_EQ(p->pi_ShowGrid, 1);
  p->pi_PrevRangeInfo = p->pi_RangeInfo;
  p->pi_PrevRangeInfo.ri_Left = 10;
  p->pi_PrevRangeInfo.ri_Right = 20;
  RecallLastRange(p);
  // If a recall merely swapped the two records, the second one would bring the starting range
  // back.
  RecallLastRange(p);  // the same range again: the record before is kept
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 10);
  EXPECT_EQ(p->pi_PrevRangeInfo.ri_Left, 10);
}

}  // namespace

#include "model/projfile/projfile.h"
#include "model/services/control.h"
#include "platform/file/file.h"
#include "view/services/comment.h"

namespace {

// The comment dialog and the control peers as the open commands reach them.
struct CommentAndPeers final : ViewComment, ModelControl {
  std::vector<std::string> shown;  // the names of the projects whose comment showed
  std::vector<std::string> told;   // the paths the peers heard of
  void EditProjektComment(ProjektInfo* p) override { shown.push_back(p->pi_Name); }
  // Positions are dropped; the tests look only at file loads.
  void CmSendProjektPosition(ProjektInfo*) override {}
  void CmSendFileLoad(const std::string& path) override { told.push_back(path); }
};

class OpenCommandsTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    // One object serves both services, each through its own base class.
    Service<ViewComment>::Install(&seen);
    Service<ModelControl>::Install(&seen);
  }
  // A project saved with its "Show on start" flag as asked, then closed.
  std::string Saved(ProjektInfo* p, bool showComment) {
    // A project that could not be made and one that could not be saved both give an empty path, so
    // the caller needs a single check.
    if (!p) return "";
    if (showComment) p->pi_Flags |= PIF_SHOWCOMMENT;
    // Built before DeleteProjekt, after which `p` may not be read.
    const std::string path = TempDir() + p->pi_Name;
    const int saved = SaveProjekt(p);
    DeleteProjekt(p);
    return saved ? path : "";
  }
  CommentAndPeers seen;
};

TEST_F(OpenCommandsTest, AProjectSavedWithShowOnStartShowsItsCommentOnceOpen) {
  struct Case {
    const char* name;
    bool flag;
  };
  for (const Case& c : {Case{"SHOWN.RAP", true}, Case{"QUIET.RAP", false}, Case{"SHOWN.VIP", true},
                        Case{"QUIET.VIP", false}}) {
    SCOPED_TRACE(c.name);
    const bool vip = std::string(c.name).find(".VIP") != std::string::npos;
    ProjektInfo* made = vip ? ProjektBuilder(c.name).Vip(9).Tracks(2).Length(1000).Folder(TempDir()).Make()
                            : ProjektBuilder(c.name).Tracks(1).Length(1000).Folder(TempDir()).Make();
    const std::string path = Saved(made, c.flag);
    ASSERT_FALSE(path.empty());
    // Cleared after the save and just before opening, so only calls made by the opening are
    // compared.
    seen.shown.clear();
    seen.told.clear();
    ui->AnswerFile(FileDialogResult{path});
    if (vip) OpenProjektVIPFile();
    else OpenProjektRAMInto(nullptr);
    // VIPs and physical projects sit in separate lists. The saved project was deleted, so the
    // first entry is the one just opened.
    ProjektInfo* opened = FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list);
    if (!vip) opened = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->pi_Name, c.name);
    EXPECT_EQ(seen.shown, c.flag ? std::vector<std::string>{c.name} : std::vector<std::string>{});
    // Only a VIP's opening is told to the peers, before it opens.
    EXPECT_EQ(seen.told, vip ? std::vector<std::string>{path} : std::vector<std::string>{});
    // Without this the next case of the same kind could find this project at the head of the list.
    DeleteProjekt(opened);
  }
  // Cancel opens nothing and shows nothing.
  seen.shown.clear();
  seen.told.clear();
  ui->AnswerFile(std::nullopt);
  OpenProjektVIPFile();
  ui->AnswerFile(std::nullopt);
  OpenProjektHDInto(nullptr);
  EXPECT_TRUE(seen.shown.empty());
  EXPECT_TRUE(seen.told.empty());
}

}  // namespace
