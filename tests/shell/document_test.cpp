/*
 * Checks the rules that decide whether a project command may run, and how saving, closing and
 * copying a range begin. The enable rules read the project and one settings bit and leave their
 * result in a CmdUI. The guards return 0 or 1 and report a refusal through the test user
 * interface, whose recorded ids the tests compare. Questions and file dialogs are answered by
 * replies that have to be set before the call.
 */
#include "shell/document.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/base/samplebase.h"
#include "model/store/sample.h"
#include "model/base/settings.h"
#include "res/strings.h"
#include "shell/install.h"
#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"
#include "tests/support/test_folder.h"

namespace {

class DocumentRulesTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    InstallShell();
  }
  void TearDown() override {
    // Projects are deleted while the core that the base fixture set up still stands.
    DeleteAllProjekts();
    CoreTest::TearDown();
  }
  ProjektInfo* Make(int32_t kind, uint32_t mode, int32_t length) {
    ProjektBuilder b(kind == PROJEKT_VIRTUAL ? "R.VIP" : "R.RAP");
    if (kind == PROJEKT_VIRTUAL) b.Vip(0);
    ProjektInfo* p = b.Storage(mode).Length(length).Make();
    EXPECT_NE(p, nullptr);
    return p;
  }
  // One VIP object on the first track, selected or not.
  void AddObject(ProjektInfo* vip, bool selected) {
    // The object goes on the first track with nothing but its selection flag set, which is enough
    // for rules that only count selected objects.
    SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list);
    PlayListEntry* o = CreatePlayListEntry("test", __LINE__);
    o->ple_Flags = selected ? PLE_SELECTED : 0;
    AddTail(&t->si_Objects.list, o);
    // The list and its count are separate, so whoever links or unlinks a node by hand has to
    // change both.
    ++t->si_Objects.count;
  }
  void RemoveObjects(ProjektInfo* vip) {
    SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list);
    // The node is unlinked before it is freed, or the next FirstEntry would hand out freed memory.
    // The loop ends when the list is empty and the entry is null.
    while (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list)) {
      RemoveNode(o);
      --t->si_Objects.count;
      FreePlayListEntry(o);
    }
  }
};

using Rule = void (*)(ProjektInfo*, CmdUI&);

TEST_F(DocumentRulesTest, EnableRulesFollowTheProjectAndTheFlagsBit) {
  ProjektInfo* ram = Make(PROJEKT_PHYSICAL, MEM_RAM, 1000);
  ProjektInfo* empty = Make(PROJEKT_PHYSICAL, MEM_RAM, 0);
  ProjektInfo* vip = Make(PROJEKT_VIRTUAL, 0, 10);
  ASSERT_TRUE(ram && empty && vip);
  // A member-by-member copy that still shares what ram points at. It may only be read, and it is
  // not added to any project list here, so deleting the projects frees the shared parts once.
  ProjektInfo roHd = *ram;  // a read-only HD project for the rules alone
  roHd.pi_Mode = MEM_HD;
  roHd.pi_Flags |= PIF_READONLY;
  ram->pi_RangeInfo.ri_Left = 10;
  ram->pi_RangeInfo.ri_Right = 20;
  // The copy was made before ram got its range, so the range has to be carried over.
  roHd.pi_RangeInfo = ram->pi_RangeInfo;
  AddObject(vip, false);

  // Each row gives the expected enabled state for the five projects. VirtualRange is false
  // throughout because the VIP has no range yet; that case follows further down.
  const struct {
    const char* name;
    Rule rule;
    bool ram, empty, roHd, vipNone, vipSelected;
  } rules[] = {
      {"PhysicalWritable", UpdatePhysicalWritable, true, false, false, false, false},
      {"NotReadOnlyHD", UpdateNotReadOnlyHD, true, true, false, true, true},
      {"PhysicalNonEmpty", UpdatePhysicalNonEmpty, true, false, true, false, false},
      {"EffectTarget", UpdateEffectTarget, true, false, false, false, true},
      {"SelectedObjects", UpdateSelectedObjects, false, false, false, false, true},
      {"Virtual", UpdateVirtual, false, false, false, true, true},
      {"VirtualRange", UpdateVirtualRange, false, false, false, false, false},
  };
  auto state = [](Rule rule, ProjektInfo* p) {
    // A fresh CmdUI for each call keeps one rule's result from leaking into the next.
    CmdUI ui(1);
    rule(p, ui);
    return ui;
  };
  TheSettings.Flags |= FLAGS_DISABLE_UNAVAILABLE;
  for (const auto& r : rules) {
    EXPECT_EQ(state(r.rule, ram).Enabled(), r.ram) << r.name;
    EXPECT_EQ(state(r.rule, empty).Enabled(), r.empty) << r.name;
    EXPECT_EQ(state(r.rule, &roHd).Enabled(), r.roHd) << r.name;
    EXPECT_EQ(state(r.rule, vip).Enabled(), r.vipNone) << r.name;
  }
  // The unselected object is replaced, not joined, so that exactly one object remains and it is
  // selected.
  RemoveObjects(vip);
  AddObject(vip, true);
  EXPECT_EQ(CountSelectedObjects(vip), 1);
  for (const auto& r : rules) EXPECT_EQ(state(r.rule, vip).Enabled(), r.vipSelected) << r.name;
  // The left edge is still 0, so this makes the range 0 to 5.
  vip->pi_RangeInfo.ri_Right = 5;
  EXPECT_TRUE(state(UpdateVirtualRange, vip).Enabled());

  // With the bit clear every rule leaves every command enabled and untouched.
  TheSettings.Flags &= ~FLAGS_DISABLE_UNAVAILABLE;
  for (const auto& r : rules)
    for (ProjektInfo* p : {ram, empty, &roHd, vip, static_cast<ProjektInfo*>(nullptr)}) {
      if (!p && r.rule == UpdateNotReadOnlyHD) continue;  // only used with a project
      CmdUI ui = state(r.rule, p);
      EXPECT_TRUE(ui.Enabled()) << r.name;
      EXPECT_FALSE(ui.Touched()) << r.name;
    }
  RemoveObjects(vip);
}

TEST_F(DocumentRulesTest, GuardsTellTheUser) {
  ProjektInfo* ram = Make(PROJEKT_PHYSICAL, MEM_RAM, 1000);
  ProjektInfo* vip = Make(PROJEKT_VIRTUAL, 0, 10);
  EXPECT_EQ(CheckPhysicalWritable(ram), 1);
  // CheckWritable says nothing without a project, whereas CheckPhysicalWritable reports a null
  // project with the same message as a virtual one.
  EXPECT_EQ(CheckWritable(nullptr), 0);  // silently
  EXPECT_TRUE(ui->Ids().empty());
  EXPECT_EQ(CheckPhysicalWritable(vip), 0);
  EXPECT_EQ(CheckPhysicalWritable(nullptr), 0);
  ram->pi_Flags |= PIF_READONLY;
  EXPECT_EQ(CheckPhysicalWritable(ram), 0);
  EXPECT_EQ(CheckWritable(ram), 0);
  // The VIP and the null project give 61254 each; the read-only project gives 61369 from both
  // guards.
  EXPECT_EQ(ui->Ids(), (std::vector<int>{61254, 61254, 61369, 61369}));
  EXPECT_EQ(HasRange(ram), false);
  ram->pi_RangeInfo.ri_Right = 4;
  EXPECT_TRUE(HasRange(ram));
  // A range of 0 to 4 exists, but the project was made read-only above.
  EXPECT_FALSE(HasWritableRange(ram));
}

TEST_F(DocumentRulesTest, UpdateHDProjektFileByKind) {
  ProjektInfo* ram = Make(PROJEKT_PHYSICAL, MEM_RAM, 100);
  ProjektInfo* vip = Make(PROJEKT_VIRTUAL, 0, 10);
  // A count other than 0 shows that the call for a RAM project reports success without resetting
  // it.
  ram->pi_Changes = 4;
  EXPECT_EQ(UpdateHDProjektFile(ram), 1);  // nothing to write for RAM
  EXPECT_EQ(ram->pi_Changes, 4);
  EXPECT_EQ(UpdateHDProjektFile(vip), 0);
  EXPECT_EQ(UpdateHDProjektFile(nullptr), 0);
  EXPECT_EQ(ShellWriteProjekt(nullptr, SaveAsForm::Plain, VipFileGeneration::Current), 0);
}

// A translated close question with stray "%" (and a project name with some)
// is shown as written: its one "%s" takes the name, nothing is a format.
TEST_F(DocumentRulesTest, CloseQuestionTextIsFilledNotFormatted) {
  const ScopedTempFolder folder("tess_close_lang_");
  const std::string lang = folder.Dir() + "close_lang.txt";
  {
    std::ofstream f(lang);
    // The expected text has the name once, in place of the first %s; the second leaves nothing,
    // and %n and the lone percent sign come through as they are.
    f << "61280\tProject %s%s%n changed, 100% unsaved\n";
  }
  ASSERT_TRUE(LoadResStringFile(lang));
  ProjektBuilder b("a%s%n.RAP");
  ProjektInfo* ram = b.Storage(MEM_RAM).Length(10).Make();
  ASSERT_NE(ram, nullptr);
  // Unsaved changes are what makes closing ask.
  ram->pi_Changes = 1;
  ui->Answer(UiAnswer::Escape);
  const CloseAnswer answer = CanCloseProjekt(ram, nullptr);
  // Done before the checks, since a failed ASSERT leaves the test at once and would skip it.
  LoadResStringFile("");
  EXPECT_EQ(answer, CloseAnswer::RefusedByUser);
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(ui->shown[0].text, "Project a%s%n.RAP%n changed, 100% unsaved");
}

TEST_F(DocumentRulesTest, CopyRangeAsNeedsARangeAndLeavesTheSourceAlone) {
  ProjektInfo* ram = Make(PROJEKT_PHYSICAL, MEM_RAM, 100);
  EXPECT_EQ(CopyRangeAs(ram), 0);  // no range: "No range marked!"
  EXPECT_EQ(ui->Ids().size(), 1u);
  // With a range of 0 to 50 the call gets as far as the file dialog, where no answer means Cancel.
  ram->pi_RangeInfo.ri_Right = 50;
  ui->AnswerFile(std::nullopt);
  EXPECT_EQ(CopyRangeAs(ram), 0);  // cancelled
  EXPECT_EQ(ram->pi_HasFile, 0);
}

}  // namespace
