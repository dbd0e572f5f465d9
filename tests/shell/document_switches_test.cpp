// The switches and colours of a project document: multiple cards with the
// project's header button, automatic crossfades, the processor-load display,
// the mouse modes and video heights with their check marks, and colours that
// repaint only when they changed.
#include "shell/document_switches.h"
#include "shell/setup_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "shell/commands.h"
#include "shell/install.h"
#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"
#include "engine/dither.h"
#include "view/layout.h"
#include "view/redraw.h"

namespace {

// Records full window repaints and header button redraws in the order they come; the other draw
// calls are ignored, so a test neither sees nor depends on them.
struct CountingPainter final : ViewPainter {
  void RedrawProjekt(ProjektInfo*) override {}
  void RedrawTrack(ProjektInfo*, SampleInfo*) override {}
  void RedrawSectionSpan(ProjektInfo*, SampleInfo*, ViewSection*, int32_t, int32_t) override {}
  void RedrawCursorBar(ProjektInfo*) override {}
  void RedrawChangedSections(ProjektInfo*, int) override {}
  void DrawScrollBars(ProjektInfo*) override {}
  void DrawSectionScrollBar(ProjektInfo*, int, bool) override {}
  void ShowStatusLine(ProjektInfo*, const std::string&, bool) override {}
  void SetTitle(ProjektInfo*, const std::string&) override {}
  void RedrawProjektWindow(ProjektInfo* p) override { windows.push_back(p); }
  void DrawVideoStrip(ProjektInfo*, int, int32_t, int32_t) override {}
  // Keeps the button's address, so a test can tell which project's button was redrawn.
  void RedrawHeaderButton(ProjektInfo*, const HeaderButton& b) override { buttons.push_back(&b); }
  std::vector<ProjektInfo*> windows;
  std::vector<const HeaderButton*> buttons;
};

// Holds one physical and one virtual project, each with a command table filled for it. The same
// command id can therefore be run or queried against either kind by choosing the table.
class DocumentSwitchesTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    InstallShell();
    SetViewPainter(&painter);
    ram = ProjektBuilder("S.RAP").Length(100).Make();
    vip = ProjektBuilder("S.VIP").Vip(0).Length(100).Make();
    ASSERT_TRUE(ram && vip);
    FillDocumentSwitches(vip, vipTable);
    FillDocumentSwitches(ram, ramTable);
    // Items are greyed only while this bit is set; without it the checks for disabled items would
    // fail.
    TheSettings.Flags |= FLAGS_DISABLE_UNAVAILABLE;
  }
  void TearDown() override {
    // The painter is a member of this fixture, so the global pointer to it has to go before the
    // fixture does.
    SetViewPainter(nullptr);
    DeleteAllProjekts();
    CoreTest::TearDown();
  }
  // The route holds just the given table, so no other table can answer the id.
  bool Run(CommandTable& t, int id) { return RouteCommand({&t}, id); }
  CmdUI State(CommandTable& t, int id) { return QueryCommand({&t}, id); }

  CountingPainter painter;
  ProjektInfo* ram = nullptr;
  ProjektInfo* vip = nullptr;
  CommandTable vipTable{"document"}, ramTable{"document"};
};

TEST_F(DocumentSwitchesTest, MultipleCardsSwitchesTheVipsPlaybackAndItsButton) {
  ASSERT_EQ(vip->pi_CardMode, VIPCARDS_SINGLE);
  // With all 16 bits set beforehand, the test can see exactly which ones the switch clears.
  vip->pi_MixMaster.mm_Flags = 0xFFFF;
  EXPECT_EQ(State(vipTable, 33001).Check(), 0);
  ASSERT_TRUE(Run(vipTable, 33001));
  EXPECT_EQ(vip->pi_CardMode, VIPCARDS_MULTI);
  EXPECT_TRUE(vip->pi_MultiCardButton.hb_Flags & HB_PRESSED);
  // 0xFFFF without 0x0600 is 0xF9FF: two bits are cleared and the others stay.
  EXPECT_EQ(vip->pi_MixMaster.mm_Flags, 0xF9FFu);
  EXPECT_EQ(State(vipTable, 33001).Check(), 1);
  ASSERT_TRUE(Run(vipTable, 33001));
  EXPECT_EQ(vip->pi_CardMode, VIPCARDS_SINGLE);
  EXPECT_FALSE(vip->pi_MultiCardButton.hb_Flags & HB_PRESSED);
  // Each of the two switches redraws the button once, on the way in and on the way out.
  EXPECT_EQ(painter.buttons, (std::vector<const HeaderButton*>{&vip->pi_MultiCardButton,
                                                               &vip->pi_MultiCardButton}));
  // Greyed for a physical project, and nothing happens there when chosen anyway.
  EXPECT_FALSE(State(ramTable, 33001).Enabled());
  const int32_t mode = ram->pi_CardMode;
  // Called directly, past the greyed menu item, to show that the function itself refuses a
  // physical project.
  ToggleMultipleCards(ram);
  EXPECT_EQ(ram->pi_CardMode, mode);
}

TEST_F(DocumentSwitchesTest, AutoCrossfadeTogglesAndTheOnOffCommandsCheck) {
  // Starts from off, so the toggle 33050 has to give 1; 33051 then sets 0 and 33049 sets 1
  // whatever the value was.
  vip->pi_AutoCrossfade = 0;
  ASSERT_TRUE(Run(vipTable, 33050));
  EXPECT_EQ(vip->pi_AutoCrossfade, 1);
  EXPECT_EQ(State(vipTable, 33049).Check(), 1);
  EXPECT_EQ(State(vipTable, 33051).Check(), 0);
  ASSERT_TRUE(Run(vipTable, 33051));
  EXPECT_EQ(vip->pi_AutoCrossfade, 0);
  EXPECT_EQ(State(vipTable, 33050).Check(), 0);
  ASSERT_TRUE(Run(vipTable, 33049));
  EXPECT_EQ(vip->pi_AutoCrossfade, 1);
  EXPECT_FALSE(State(ramTable, 33050).Enabled());
  // With the bit clear even an item that does not fit the project stays enabled.
  TheSettings.Flags &= ~FLAGS_DISABLE_UNAVAILABLE;
  EXPECT_TRUE(State(ramTable, 33050).Enabled());
}

TEST_F(DocumentSwitchesTest, ModeItemsSetTheirValueAndCheckOnlyTheirOwn) {
  // The values do not follow the ids: among the grid styles 32896 sets 3 and 32895 sets 4. A
  // handler that computed the value from the id would fail here.
  const struct {
    int id;
    int32_t* setting;
    int32_t value;
  } items[] = {{33009, &TheSettings.MouseMode, 0},   {33010, &TheSettings.MouseMode, 1},
               {33011, &TheSettings.MouseMode, 2},   {33012, &TheSettings.MouseMode, 4},
               {33013, &TheSettings.MouseMode, 6},   {33137, &TheSettings.MouseMode, 32},
               {33139, &TheSettings.MouseMode, 64},  {33307, &TheSettings.MouseMode, 256},
               {33299, &TheSettings.MouseMode, 512}, {33138, &TheSettings.MouseModeP, 1},
               {33135, &TheSettings.MouseModeP, 8},  {33136, &TheSettings.MouseModeP, 16},
               {33219, &VideoStripHeight, 25},       {33220, &VideoStripHeight, 50},
               {33221, &VideoStripHeight, 100},      {33222, &VideoStripHeight, 200},
               {32892, &TheSettings.GridType, 0},    {32893, &TheSettings.GridType, 1},
               {32894, &TheSettings.GridType, 2},    {32896, &TheSettings.GridType, 3},
               {32895, &TheSettings.GridType, 4}};
  for (const auto& item : items) {
    ASSERT_TRUE(Run(ramTable, item.id)) << item.id;
    EXPECT_EQ(*item.setting, item.value) << item.id;
    // Rows that point at the same variable form one group, in which just the chosen item may be
    // checked. Groups are told apart by address, not value: 33010 and 33138 both set 1, but in
    // MouseMode and MouseModeP.
    for (const auto& other : items)
      if (other.setting == item.setting) {
        EXPECT_EQ(State(ramTable, other.id).Check(), other.id == item.id ? 1 : 0) << item.id << "/" << other.id;
      }
  }
  // The video heights and grid styles repaint every project window, physical ones first.
  ASSERT_GE(painter.windows.size(), 2u);
  // Only the first repaint is looked at here; it adds one entry for each of the two projects.
  EXPECT_EQ(painter.windows[0], ram);
  EXPECT_EQ(painter.windows[1], vip);

  const uint32_t flags = TheSettings.Flags;
  ASSERT_TRUE(Run(ramTable, 33274));
  // Comparing the whole word shows that the command flips its own bit and leaves the other flags
  // alone.
  EXPECT_EQ(TheSettings.Flags, flags ^ FLAGS_CPU_LOAD);
  EXPECT_EQ(State(ramTable, 33274).Check(), (TheSettings.Flags & FLAGS_CPU_LOAD) ? 1 : 0);
}

TEST_F(DocumentSwitchesTest, ColoursChangeOnOkAndTheWindowColourRepaintsOnlyWhenChanged) {
  TheSettings.Window = 0x123456;
  // Confirming the present colour is no change, so the window list has to stay empty after the
  // command.
  ui->AnswerColor(0x123456);  // the same colour confirmed
  ASSERT_TRUE(Run(ramTable, 33002));
  EXPECT_TRUE(painter.windows.empty());
  ui->AnswerColor(0x00FF00);
  ASSERT_TRUE(Run(ramTable, 33002));
  EXPECT_EQ(TheSettings.Window, 0x00FF00u);
  // One repaint for each of the two project windows, all of it from the second, changed answer.
  EXPECT_EQ(painter.windows.size(), 2u);
  // No answer stands for Cancel, after which the grid colour still has the value it had before.
  ui->AnswerColor(std::nullopt);  // Cancel
  ASSERT_TRUE(Run(ramTable, 32995));
  EXPECT_EQ(TheSettings.OsciGridColor, 0xC0C0C0u);
  ui->AnswerColor(0x203040);
  ASSERT_TRUE(Run(ramTable, 32996));
  EXPECT_EQ(TheSettings.OsciBackColor, 0x203040u);
  ui->AnswerColor(0x0000FF);
  ASSERT_TRUE(Run(ramTable, 32997));
  EXPECT_EQ(TheSettings.OsciWaveColor, 0x0000FFu);
  ui->AnswerColor(0x0000FE);
  ASSERT_TRUE(Run(ramTable, 33143));
  EXPECT_EQ(TheSettings.TimeWindowFont, 0x0000FEu);
  ui->AnswerColor(0x00FE00);
  ASSERT_TRUE(Run(ramTable, 33142));
  EXPECT_EQ(TheSettings.TimeWindowBack, 0x00FE00u);
  // Each dialog opens with the colour in force at that moment. 0x123456 comes twice because the
  // first answer changed nothing, and 12632256 is 0xC0C0C0 in decimal.
  EXPECT_EQ(ui->colourRequests,
            (std::vector<uint32_t>{0x123456, 0x123456, 0xC0C0C0, 0, 0xFF00, 0, 12632256}));
}

TEST_F(DocumentSwitchesTest, TheMixerStartsAtTheSelectionsFirstTrackWithinTheTracks) {
  // The start is held to the track count less 8, and to 0 at least. With 20 tracks the last start
  // is 12, so a selection from track 15 gives 12 while one from track 3 keeps 3; with 5 tracks
  // just 0 is left.
  const struct {
    int tracks, from, first;
  } cases[] = {{5, 2, 0}, {20, 15, 12}, {20, 3, 3}, {20, 12, 12}, {8, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.tracks) + " tracks from " + std::to_string(c.from));
    ProjektInfo* v = ProjektBuilder("M.VIP").Vip(0).Tracks(c.tracks).Length(100).Make();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(TrackCount(v), c.tracks);
    CommandTable table{"document"};
    FillDocumentSwitches(v, table);
    // No expected start is -1, so the item cannot be greyed for starting there already, and a
    // write without a selection would show.
    v->pi_MixerStartTrack = -1;
    v->pi_RangeInfo.ri_StartChannel = c.from;
    // Greyed without a selection, and nothing happens when run anyway.
    EXPECT_FALSE(State(table, 33293).Enabled());
    ChangeMixerStartChannel(v);
    EXPECT_EQ(v->pi_MixerStartTrack, -1);
    // A right edge beyond the left one makes a selection, which enables the item.
    v->pi_RangeInfo.ri_Left = 10;
    v->pi_RangeInfo.ri_Right = 20;
    ASSERT_TRUE(Run(table, 33293));
    EXPECT_EQ(v->pi_MixerStartTrack, c.first);
    // Greyed while the mixer starts there already.
    EXPECT_FALSE(State(table, 33293).Enabled());
  }
  // A range from 0 to 50 does not help a physical project: the item stays greyed.
  ram->pi_RangeInfo.ri_Right = 50;
  EXPECT_FALSE(State(ramTable, 33293).Enabled());
}

TEST_F(DocumentSwitchesTest, InternalPrecisionChecksItsWord) {
  CommandTable setup{"document"};
  // These commands take no project; they act on the global InternalPrecision.
  FillSetupCommands(setup);
  ASSERT_TRUE(Run(setup, 33259));
  // Id 33259 stands for 2 and 33258 for 1, and the check mark follows the value.
  EXPECT_EQ(InternalPrecision, 2);
  EXPECT_EQ(State(setup, 33259).Check(), 1);
  EXPECT_EQ(State(setup, 33258).Check(), 0);
  ASSERT_TRUE(Run(setup, 33258));
  EXPECT_EQ(InternalPrecision, 1);
  // The dithering options are greyed until their dialog is there.
  EXPECT_FALSE(State(setup, 33261).Enabled());
}

TEST_F(DocumentSwitchesTest, NewVipTypeItemsSetTheOutputMode) {
  // Unlike the toggle 33001, these two items each set a fixed mode: 33291 multiple cards, 33290
  // single.
  ASSERT_TRUE(Run(vipTable, 33291));
  EXPECT_EQ(vip->pi_CardMode, VIPCARDS_MULTI);
  // The mode the VIP has is greyed, and a physical project has none.
  EXPECT_FALSE(State(vipTable, 33291).Enabled());
  EXPECT_TRUE(State(vipTable, 33290).Enabled());
  EXPECT_FALSE(State(ramTable, 33290).Enabled());
  ASSERT_TRUE(Run(vipTable, 33290));
  EXPECT_EQ(vip->pi_CardMode, VIPCARDS_SINGLE);
}

}  // namespace
