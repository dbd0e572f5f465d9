// View > Units of Measurement, and the unit a new VIP takes from the option
// word through the model.
#include "shell/units.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/viptypes.h"
#include "model/services/views.h"
#include "shell/commands.h"
#include "shell/install.h"
#include "tests/model/projekt_fixture.h"

namespace {

// What the views were asked to show.
struct ViewCalls final : ModelViews {
  // Calls are kept in order and the tests compare the whole list, so an extra, missing or
  // reordered call fails as well.
  std::vector<std::string> calls;
  void RedrawProjekt(ProjektInfo*) override { calls.push_back("redraw"); }
  void RedrawCursorBar(ProjektInfo*) override { calls.push_back("cursor bar"); }
  void ShowRangeText(ProjektInfo*, int withTimeDisplay) override {
    // The argument becomes part of the entry, so an expected "range text 1" pins the flag passed
    // as well as the call.
    calls.push_back("range text " + std::to_string(withTimeDisplay));
  }
  void UpdateProjektTitle(ProjektInfo*, int) override { calls.push_back("title"); }
  void RedrawChangedSections(ProjektInfo*, int) override { calls.push_back("sections"); }
};

// Keeps the SMPTE frame rate, a global shared by all projects, from leaking between tests: SetUp
// notes it once the shell is installed and TearDown puts it back.
class UnitsTest : public ProjektTest {
 protected:
  void SetUp() override {
    ProjektTest::SetUp();
    InstallShell();
    frameRate = SmpteFrameRate;
  }
  void TearDown() override {
    SmpteFrameRate = frameRate;
    ProjektTest::TearDown();
  }
  int32_t frameRate = 0;
};

TEST_F(UnitsTest, CodesChooseTheUnitAndTheSmpteFramesOnlyForTheSmpteCodes) {
  const struct {
    int code;
    int32_t unit, rate;  // rate 0: left as it was
  } rows[] = {{1, UNIT_SAMPLES, 0}, {2, UNIT_MS, 0},    {3, UNIT_SMPTE, 24}, {4, UNIT_SMPTE, 25},
              {5, UNIT_SMPTE, 30},  {6, UNIT_BARS, 0},  {7, UNIT_CDMSF, 0}};
  ProjektInfo* p = MakePhysical("u", 1, 100);
  ASSERT_NE(p, nullptr);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    // Zero is no rate in the table, so a row expecting 0 proves the code left the rate alone, and
    // a rate set by the row before cannot pass for this one's.
    SmpteFrameRate = 0;
    ShellSetUnitOfMeasurement(p, row.code);
    EXPECT_EQ(p->pi_Unit, row.unit);
    EXPECT_EQ(SmpteFrameRate, row.rate);
  }
}

TEST_F(UnitsTest, AGridIsRedrawnOtherwiseOnlyTheSelectionLineIsRewritten) {
  ViewCalls views;
  Service<ModelViews>::Install(&views);
  ProjektInfo* p = MakePhysical("u", 1, 100);
  ASSERT_NE(p, nullptr);
  // Drops whatever making the project may have recorded, so that only the unit change is judged.
  views.calls.clear();
  p->pi_ShowGrid = 1;
  ShellSetUnitOfMeasurement(p, 2);
  EXPECT_EQ(views.calls, std::vector<std::string>{"redraw"});
  views.calls.clear();
  p->pi_ShowGrid = 0;
  ShellSetUnitOfMeasurement(p, 4);
  EXPECT_EQ(views.calls, std::vector<std::string>{"range text 1"});
}

TEST_F(UnitsTest, OnlyTheItemOfTheShownUnitIsChecked) {
  ProjektInfo* p = MakePhysical("u", 1, 100);
  ProjektInfo* other = MakePhysical("v", 1, 100);
  ASSERT_NE(other, nullptr);
  CommandTable table{"document"}, otherTable{"document"};
  FillUnitCommands(p, table);
  FillUnitCommands(other, otherTable);
  static constexpr int items[] = {32884, 32885, 32886, 32887, 32888, 32889, 33152};
  // Gathers the checked ids in the order of the items; comparing with a one-element list thus also
  // proves that the other six are unchecked.
  auto checked = [](const CommandTable& t) {
    std::vector<int> on;
    for (int id : items)
      if (QueryCommand({&t}, id).Check() == 1) on.push_back(id);
    return on;
  };
  ASSERT_TRUE(RouteCommand({&table}, 33152));
  EXPECT_EQ(checked(table), std::vector<int>{33152});
  // The other project takes 32886 first, then this one takes 32887. The second command changes the
  // shared rate but not the other project's unit, so the other's check mark moves from 32886 to
  // 32887 without a command of its own.
  ASSERT_TRUE(RouteCommand({&otherTable}, 32886));
  ASSERT_TRUE(RouteCommand({&table}, 32887));
  EXPECT_EQ(checked(table), std::vector<int>{32887});
  // The frame rate is everyone's: the other project's SMPTE item follows it.
  EXPECT_EQ(checked(otherTable), std::vector<int>{32887});
}

TEST_F(UnitsTest, NewVIPOptionWord) {
  struct {
    uint32_t flags;
    int32_t unit, grid, fix, snap;
    uint32_t pif;
  } cases[] = {
      {0, UNIT_CDMSF, 0, 0, 0, 0},
      {0x1088, UNIT_SMPTE, 0, 1, 0, 0},
      {0x2 | 0x8, UNIT_MS, 0, 0, 0, 0},
      {0x1 | 0x20 | 0x40 | 0x100 | 0x200 | 0x400, UNIT_BARS, 1, 0, 1, PIF_MONO | PIF_LOCKRECORDED},
      {0x1, UNIT_SAMPLES, 0, 0, 0, 0},
      {0x10, UNIT_SMPTE, 0, 0, 0, 0},
  };
  const int32_t frameRate = SmpteFrameRate;  // the SMPTE units set it
  // Each row gets a fresh VIP, so no setting carries over from the row before. The last row
  // chooses SMPTE, and its rate is the one checked after the loop; a row added behind it may
  // change that result.
  for (auto c : cases) {
    TheSettings.NewVipFlags = c.flags;
    ProjektInfo* vip = CreateNewVIP(6);
    ApplyVIPDefaults(vip);
    EXPECT_EQ(vip->pi_Unit, c.unit) << c.flags;
    EXPECT_EQ(vip->pi_ShowGrid, c.grid) << c.flags;
    EXPECT_EQ(vip->pi_FullHeightRange, c.fix) << c.flags;
    EXPECT_EQ(vip->pi_SnapOn, c.snap) << c.flags;
    // The whole flag word is compared, so a flag the row does not list fails it too.
    EXPECT_EQ(vip->pi_Flags, c.pif) << c.flags;
    // Without a card whose name begins with DS2416 the devices stay.
    EXPECT_EQ(vip->pi_CardMode, VIPCARDS_SINGLE);
    DeleteProjekt(vip);
  }
  EXPECT_EQ(SmpteFrameRate, 30);
  SmpteFrameRate = frameRate;
}

}  // namespace
