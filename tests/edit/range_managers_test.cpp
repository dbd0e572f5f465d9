// The Range Manager and the Marker / CD Index Manager through their rules:
// what the lists show, typing a name, deleting, the CD boxes and ISRC code,
// New Range / New Marker with the name dialog's answer.
#include "edit/range_managers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "edit/install.h"
#include "model/project/cdmarkers.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/project/viewsection.h"
#include "platform/sys/service.h"
#include "tests/model/projekt_fixture.h"

namespace {

using Strings = std::vector<std::string>;

class RangeManagerTest : public ProjektTest {
 protected:
  void SetUp() override {
    ProjektTest::SetUp();
    InstallEdit();
    p = MakePhysical("MGR.RAP", 1, 441000);
    ASSERT_NE(p, nullptr);
    p->pi_Rate = 44100;
  }
  ProjektInfo* p = nullptr;
};

TEST_F(RangeManagerTest, ShowsTheRangesAndFollowsTypingDeletionAndNewRanges) {
  AddRange(p, 100, 200, "Intro");
  PlayListEntry* verse = AddRange(p, 300, 400, "Verse");
  AddRange(p, 500, 600, "Outro");
  p->pi_CurrentRange = verse;
  CRangeManager m(p);
  m.Show();
  EXPECT_EQ(m.Lines(), (Strings{"Intro", "Verse", "Outro"}));
  EXPECT_EQ(m.SelectedLine(), 1);
  EXPECT_EQ(m.NameField(), "Verse");

  // Writing the field under the guard is not typing.
  m.BeginGuard();
  m.NameTyped("ignored");
  m.EndGuard();
  EXPECT_STREQ(verse->ple_Name, "Verse");

  // Selecting a line makes its range the selection and the current range;
  // the project is not changed by it.
  const int changes = p->pi_Changes;
  m.SelectLine(2);
  EXPECT_EQ(p->pi_Changes, changes);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 500);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 600);
  EXPECT_EQ(m.NameField(), "Outro");
  // The line follows each key typed; the name keeps 29 characters.
  m.NameTyped("C");
  m.NameTyped("Co");
  EXPECT_EQ(m.Lines(), (Strings{"Intro", "Verse", "Co"}));
  EXPECT_EQ(m.SelectedLine(), 2);
  m.NameTyped(std::string(40, 'x'));
  EXPECT_EQ(std::strlen(p->pi_CurrentRange->ple_Name), 29u);

  m.DeleteDefinition();
  EXPECT_EQ(m.Lines(), (Strings{"Intro", "Verse"}));
  EXPECT_EQ(p->pi_Ranges.count, 2);
  EXPECT_EQ(p->pi_CurrentRange, nullptr);
  EXPECT_EQ(m.NameField(), "");
  EXPECT_EQ(m.SelectedLine(), -1);
  // Without a current range neither typing nor deleting does anything.
  m.NameTyped("Nothing");
  m.DeleteDefinition();
  EXPECT_EQ(m.Lines(), (Strings{"Intro", "Verse"}));

  // New Range: Cancel of the name dialog stores nothing; a name stores the
  // selection under it and selects its line.
  p->pi_RangeInfo.ri_Left = 1000;
  p->pi_RangeInfo.ri_Right = 2000;
  EXPECT_FALSE(m.NewRange(nullptr));
  EXPECT_EQ(p->pi_Ranges.count, 2);
  EXPECT_TRUE(m.NewRange("Bridge"));
  EXPECT_EQ(m.Lines(), (Strings{"Intro", "Verse", "Bridge"}));
  EXPECT_EQ(m.SelectedLine(), 2);
  EXPECT_EQ(m.NameField(), "Bridge");
  EXPECT_EQ(p->pi_CurrentRange->ple_StartSample, 1000);
}

TEST_F(RangeManagerTest, WithoutACurrentRangeNoLineIsSelected) {
  AddRange(p, 100, 200, "Intro");
  p->pi_CurrentRange = nullptr;
  CRangeManager m(p);
  m.Show();
  EXPECT_EQ(m.SelectedLine(), -1);
  EXPECT_EQ(m.NameField(), "");
  m.SelectLine(5);  // outside the lines
  EXPECT_EQ(p->pi_CurrentRange, nullptr);
}

TEST_F(RangeManagerTest, MarkerLinesOfAPlainCursorACDTrackAndASubIndex) {
  PlayListEntry* plain = AddCursor(p, 44100, "Plain");
  PlayListEntry* track = AddCursor(p, 88200, "Track");
  track->ple_Flags |= CURSOR_CDTRACK;
  PlayListEntry* sub = AddCursor(p, 132300, "Sub");
  sub->ple_Flags |= CURSOR_CDSUBINDEX;
  model::RenumberCDMarkers(p);
  EXPECT_EQ(CursorLine(p, plain), "\t00:01:00\tPlain");
  EXPECT_EQ(CursorLine(p, track), "T: 1\t00:02:00\tTrack");
  EXPECT_EQ(CursorLine(p, sub), "S: 1  1\t00:03:00\tSub");
  // Both bits: the sub-index label wins.
  track->ple_Flags |= CURSOR_CDSUBINDEX;
  EXPECT_EQ(CursorLine(p, track).substr(0, 2), "S:");
}

TEST_F(RangeManagerTest, DeletingTheOnlyCursorLeavesNoCurrentCursor) {
  PlayListEntry* only = AddCursor(p, 1000, "Only");
  p->pi_CurrentCursor = only;
  CMarkerManager m(p);
  m.Show();
  EXPECT_EQ(m.NameField(), "Only");
  m.DeleteDefinition();
  EXPECT_TRUE(m.Lines().empty());
  EXPECT_EQ(p->pi_CurrentCursor, nullptr);
  EXPECT_EQ(p->pi_Cursors.count, 0);
  EXPECT_EQ(m.NameField(), "");
  EXPECT_EQ(m.SelectedLine(), -1);
}

TEST_F(RangeManagerTest, DeletingACursorInTheMiddleMakesTheNextOneCurrentAndRenumbers) {
  PlayListEntry* a = AddCursor(p, 1000, "A");
  PlayListEntry* b = AddCursor(p, 2000, "B");
  PlayListEntry* c = AddCursor(p, 3000, "C");
  for (PlayListEntry* e : {a, b, c}) e->ple_Flags |= CURSOR_CDTRACK;
  model::RenumberCDMarkers(p);
  CMarkerManager m(p);
  m.Show();
  m.SelectLine(1);
  EXPECT_EQ(p->pi_CurrentCursor, b);
  m.DeleteDefinition();
  EXPECT_EQ(p->pi_CurrentCursor, c);
  EXPECT_EQ(m.SelectedLine(), 1);
  EXPECT_EQ(m.NameField(), "C");
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 3000);
  EXPECT_EQ(m.Lines()[1].substr(0, 4), "T: 2");  // C is track 2 now
}

TEST_F(RangeManagerTest, CDBoxesISRCAndApplyToAll) {
  PlayListEntry* plain = AddCursor(p, 1000, "Plain");
  PlayListEntry* track = AddCursor(p, 2000, "Track");
  track->ple_Flags |= CURSOR_CDTRACK | CURSOR_CDPREEMPHASIS;
  std::strcpy(track->ple_ISRC, "DEABC0100001");
  p->pi_CurrentCursor = nullptr;
  {
    // Without a current cursor the fields show the last cursor.
    CMarkerManager m(p);
    m.Show();
    EXPECT_TRUE(m.Preemphasis());
    EXPECT_FALSE(m.CopyProtection());
    EXPECT_EQ(m.ISRC(), "DEABC0100001");
    EXPECT_EQ(m.SelectedLine(), -1);
  }
  CMarkerManager m(p);
  m.Show();
  m.SelectLine(0);
  EXPECT_FALSE(m.Preemphasis());
  EXPECT_EQ(m.ISRC(), "");
  m.SetCopyProtection(true);
  EXPECT_TRUE(plain->ple_Flags & CURSOR_CDCOPYPROT);
  m.ISRCLeft("ABCDEFGHIJKLMNOPQRS");
  EXPECT_STREQ(plain->ple_ISRC, "ABCDEFGHIJKLMNO");
  // Apply to All: the plain cursor's boxes on every cursor, CD marker or not.
  m.ApplyToAll();
  EXPECT_EQ(track->ple_Flags & (CURSOR_CDCOPYPROT | CURSOR_CDPREEMPHASIS | CURSOR_CDCOPYGEN), CURSOR_CDCOPYPROT);
  EXPECT_TRUE(track->ple_Flags & CURSOR_CDTRACK);
  // The name typed rebuilds the line.
  m.NameTyped("Start");
  EXPECT_EQ(m.Lines()[0], "\t00:00:00\tStart");
}

TEST_F(RangeManagerTest, WithNoCursorTheFieldsAreEmptyAndNewMarkerStoresOne) {
  CMarkerManager m(p);
  m.Show();
  EXPECT_TRUE(m.Lines().empty());
  EXPECT_FALSE(m.CopyProtection() || m.Preemphasis() || m.CopyGeneration());
  EXPECT_EQ(m.ISRC(), "");
  m.SetCopyGeneration(true);  // no cursor: nothing to set
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 4410;
  EXPECT_FALSE(m.NewMarker(nullptr));
  EXPECT_TRUE(m.NewMarker("Mark"));
  ASSERT_EQ(m.Lines().size(), 1u);
  EXPECT_EQ(m.SelectedLine(), 0);
  EXPECT_EQ(p->pi_CurrentCursor->ple_StartSample, 4410);
  EXPECT_FALSE(p->pi_CurrentCursor->ple_Flags & CURSOR_CDCOPYGEN);
  m.DeleteAllMarkers();
  EXPECT_EQ(p->pi_Cursors.count, 0);
  EXPECT_TRUE(m.Lines().empty());
}

TEST_F(RangeManagerTest, PlayOnceAndPlayLoopSetTheCurrentProjectsOptionsAndPlay) {
  CurrentProjekt = nullptr;
  service::ClearDefaultsReached();
  CRangeManager::Play(true);  // no current project: nothing
  EXPECT_TRUE(service::DefaultsReached().empty());
  CurrentProjekt = p;
  p->pi_PlayOptions = 0x41;
  CRangeManager::Play(true);
  EXPECT_EQ(p->pi_PlayOptions, 0x8u);
  EXPECT_EQ(service::DefaultsReached(), (Strings{"engine.TogglePlay"}));
  service::ClearDefaultsReached();
  CRangeManager::Play(false);
  EXPECT_EQ(p->pi_PlayOptions, 0u);
  EXPECT_EQ(service::DefaultsReached(), (Strings{"engine.TogglePlay"}));
}

TEST_F(RangeManagerTest, DoubleClickCentresTheActiveDisplayOnTheCursorOnly) {
  AddCursor(p, 100000, "Far");
  ViewSection* s = TrackSection(GetTrack(p, 0), 0);
  p->pi_ActiveDisplay = 0;
  s->vs_StartSample = 0;
  s->vs_EndSample = 10000;
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 7;
  CMarkerManager m(p);
  m.Show();
  m.DoubleClickLine(3);  // outside the lines
  EXPECT_EQ(s->vs_StartSample, 0);
  m.DoubleClickLine(0);
  EXPECT_EQ(s->vs_StartSample, 95000);
  EXPECT_EQ(s->vs_EndSample, 105000);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 7);
}

}  // namespace
