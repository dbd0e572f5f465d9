// The update rules and guards of the project commands as one table: every
// rule against every kind of project a user meets (empty RAM, RAM with and
// without a selection, read-only RAM, HD, read-only HD, a VIP with no or one
// selected object, a VIP with a selection), with the "grey unavailable
// commands" bit set and clear; the check marks of the range positions, which
// ignore that bit; and the message each guard gives on each project.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/base/list.h"
#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "shell/commands.h"
#include "shell/document.h"
#include "shell/install.h"
#include "shell/view_rows.h"
#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"
#include "view/redraw.h"

namespace {

enum State { kEmptyRam, kRam, kRamRange, kRoRam, kHd, kRoHd, kVip, kVipObject, kVipRange, kStates };
const char* const kStateNames[kStates] = {"empty RAM", "RAM",        "RAM with range",
                                          "read-only RAM", "HD",     "read-only HD",
                                          "VIP",       "VIP with selected object", "VIP with range"};

class UpdateRulesTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    InstallShell();
    ram = ProjektBuilder("R.RAP").Storage(MEM_RAM).Length(1000).Make();
    empty = ProjektBuilder("E.RAP").Storage(MEM_RAM).Length(0).Make();
    vip = ProjektBuilder("V.VIP").Vip(0).Length(10).Make();
    ASSERT_TRUE(ram && empty && vip);
    object = CreatePlayListEntry("test", __LINE__);
    SampleInfo* track = FirstEntry<SampleInfo>(&vip->pi_Tracks.list);
    AddTail(&track->si_Objects.list, object);
    ++track->si_Objects.count;
  }
  void TearDown() override {
    SampleInfo* track = FirstEntry<SampleInfo>(&vip->pi_Tracks.list);
    RemoveNode(object);
    --track->si_Objects.count;
    FreePlayListEntry(object);
    DeleteAllProjekts();
    CoreTest::TearDown();
  }
  // The project of a state. The variants of the RAM project are copies with
  // the storage and flags of the state; the rules read nothing else.
  ProjektInfo* Of(State s) {
    ram->pi_RangeInfo.ri_Left = ram->pi_RangeInfo.ri_Right = 0;
    vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 0;
    object->ple_Flags = s == kVipObject ? PLE_SELECTED : 0;
    copy = *ram;
    copy.pi_RangeInfo.ri_Left = 100;
    copy.pi_RangeInfo.ri_Right = 200;
    switch (s) {
      case kEmptyRam: return empty;
      case kRam: return ram;
      case kRamRange: return &copy;
      case kRoRam: copy.pi_Flags |= PIF_READONLY; return &copy;
      case kHd: copy.pi_Mode = MEM_HD; return &copy;
      case kRoHd: copy.pi_Mode = MEM_HD; copy.pi_Flags |= PIF_READONLY; return &copy;
      case kVip:
      case kVipObject: return vip;
      case kVipRange: vip->pi_RangeInfo.ri_Right = 5; return vip;
      default: return nullptr;
    }
  }

  ProjektInfo* ram = nullptr;
  ProjektInfo* empty = nullptr;
  ProjektInfo* vip = nullptr;
  PlayListEntry* object = nullptr;
  ProjektInfo copy{};
};

using Rule = void (*)(ProjektInfo*, CmdUI&);

// One row per rule; the columns are the states in their order ("1" enabled).
const struct {
  const char* name;
  Rule rule;
  const char* enabled;
} kRules[] = {
    {"UpdatePhysicalWritable", UpdatePhysicalWritable, "011110000"},
    {"UpdateNotReadOnlyHD", UpdateNotReadOnlyHD, "111110111"},
    {"UpdatePhysicalNonEmpty", UpdatePhysicalNonEmpty, "011111000"},
    {"UpdateEffectTarget", UpdateEffectTarget, "001110010"},
    {"UpdateSelectedObjects", UpdateSelectedObjects, "000000010"},
    {"UpdateVirtual", UpdateVirtual, "000000111"},
    {"UpdateVirtualRange", UpdateVirtualRange, "000000001"},
    {"HasRange", [](ProjektInfo* p, CmdUI& ui) { ui.Enable(HasRange(p)); }, "001111001"},
    {"HasWritableRange", [](ProjektInfo* p, CmdUI& ui) { ui.Enable(HasWritableRange(p)); },
     "001010001"},
};

TEST_F(UpdateRulesTest, EachRuleEnablesWhatItsProjectsAllow) {
  TheSettings.Flags |= FLAGS_DISABLE_UNAVAILABLE;
  for (const auto& r : kRules)
    for (int s = 0; s < kStates; ++s) {
      CmdUI ui(1);
      r.rule(Of(State(s)), ui);
      EXPECT_EQ(ui.Enabled(), r.enabled[s] == '1') << r.name << " on " << kStateNames[s];
    }
}

TEST_F(UpdateRulesTest, WithTheBitClearTheRulesLeaveEveryCommandEnabledAndUntouched) {
  TheSettings.Flags &= ~FLAGS_DISABLE_UNAVAILABLE;
  for (const auto& r : kRules) {
    if (r.rule == kRules[7].rule || r.rule == kRules[8].rule) continue;  // plain tests, not rules
    for (int s = 0; s < kStates; ++s) {
      CmdUI ui(1);
      r.rule(Of(State(s)), ui);
      EXPECT_TRUE(ui.Enabled()) << r.name << " on " << kStateNames[s];
      EXPECT_FALSE(ui.Touched()) << r.name << " on " << kStateNames[s];
    }
  }
}

// Through a project window's rows: the VIP-only rule of View > Horizontally >
// Object Border, and the check marks of Range all / Move Cursor to Beginning
// and End, which follow the selection with the bit set or clear.
TEST_F(UpdateRulesTest, RowsEnableByKindAndCheckByPositionWhateverTheBit) {
  for (const bool grey : {true, false}) {
    SCOPED_TRACE(grey ? "bit set" : "bit clear");
    if (grey)
      TheSettings.Flags |= FLAGS_DISABLE_UNAVAILABLE;
    else
      TheSettings.Flags &= ~FLAGS_DISABLE_UNAVAILABLE;
    for (ProjektInfo* p : {ram, vip}) {
      CommandTable table{"document"};
      FillViewRangeCommands(p, table);
      const CommandChain chain{&table};
      EXPECT_EQ(QueryCommand(chain, 32976).Enabled(), !grey || p == vip);
      const struct {
        int32_t left, right;
        int all, start, end;
      } positions[] = {{0, p->pi_Size, 1, 0, 0}, {0, 0, 0, 1, 0}, {p->pi_Size, p->pi_Size, 0, 0, 1},
                       {1, 2, 0, 0, 0}};
      for (const auto& pos : positions) {
        p->pi_RangeInfo.ri_Left = pos.left;
        p->pi_RangeInfo.ri_Right = pos.right;
        EXPECT_EQ(QueryCommand(chain, 32781).Check(), pos.all) << pos.left << "-" << pos.right;
        EXPECT_EQ(QueryCommand(chain, 32782).Check(), pos.start) << pos.left << "-" << pos.right;
        EXPECT_EQ(QueryCommand(chain, 32783).Check(), pos.end) << pos.left << "-" << pos.right;
      }
    }
  }
}

TEST_F(UpdateRulesTest, EachGuardRefusesWithItsMessage) {
  // The message each guard gives per state; 0: it lets the command through.
  const struct {
    const char* name;
    int (*guard)(ProjektInfo*);
    int ids[kStates];
  } guards[] = {
      {"CheckPhysicalProjekt", [](ProjektInfo* p) { return CheckPhysicalProjekt(p) ? 1 : 0; },
       {0, 0, 0, 0, 0, 0, 61254, 61254, 61254}},
      {"CheckVirtualProjekt", [](ProjektInfo* p) { return CheckVirtualProjekt(p) ? 1 : 0; },
       {61255, 61255, 61255, 61255, 61255, 61255, 0, 0, 0}},
      {"CheckPhysicalWritable", CheckPhysicalWritable,
       {0, 0, 0, 61369, 0, 61369, 61254, 61254, 61254}},
      {"CheckWritable", CheckWritable, {0, 0, 0, 61369, 0, 61369, 0, 0, 0}},
  };
  for (const auto& g : guards)
    for (int s = 0; s < kStates; ++s) {
      ui.reset();
      ui = std::make_unique<ScriptedUi>();
      const int result = g.guard(Of(State(s)));
      EXPECT_EQ(result, g.ids[s] ? 0 : 1) << g.name << " on " << kStateNames[s];
      EXPECT_EQ(ui->Ids(), g.ids[s] ? std::vector<int>{g.ids[s]} : std::vector<int>{})
          << g.name << " on " << kStateNames[s];
    }
  // Without a project: the physical guards tell, CheckWritable refuses silently.
  ui.reset();
  ui = std::make_unique<ScriptedUi>();
  EXPECT_EQ(CheckPhysicalWritable(nullptr), 0);
  EXPECT_EQ(CheckWritable(nullptr), 0);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61254});
}

}  // namespace
