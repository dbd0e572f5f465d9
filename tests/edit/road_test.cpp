// The user's road through a VIP, headless, every step a command routed along
// the VIP's command chain: three recordings placed by opening them into the
// VIP, split, trim, a move by Cut and Insert Objects, Cut and Paste of a
// range, Delete Track(s), a split with automatic crossfades, Group; after
// each step the objects are as expected and whole; Undo back to the placed
// recordings and Redo give every state again; saved and opened again, equal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit/commands.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/projfile.h"
#include "model/project/undo.h"
#include "shell/install.h"
#include "tests/edit/edit_fixture.h"
#include "tests/model/soundfile_tools.h"

namespace {

using namespace soundfile_test;

class RoadTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    if (!HaveTool("sox")) GTEST_SKIP() << "sox is not installed";
    InstallShell();
    TheSettings.UndoLevels = 30;
  }
  // Every track's objects with their source start and group.
  std::vector<Strings> Objects(ProjektInfo* v) {
    std::vector<Strings> out;
    for (auto* t = GetTrack(v, 0); t; t = NextEntry(t)) {
      Strings s;
      for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
        s.push_back(std::string(o->ple_Projekt ? o->ple_Projekt->pi_Name : "?") + "@" +
                    std::to_string(o->ple_Position) + "-" + std::to_string(o->ple_EndPosition) + "/" +
                    std::to_string(o->ple_StartSample) + (o->ple_FadeIn ? " in" + std::to_string(o->ple_FadeIn) : "") +
                    (o->ple_FadeOut ? " out" + std::to_string(o->ple_FadeOut) : "") +
                    (o->ple_Group ? " g" + std::to_string(o->ple_Group) : ""));
      out.push_back(s);
    }
    return out;
  }
  bool Run(int id) { return RouteCommand(chain, id); }

  soundfile_test::TempDir dir;
  CommandTable table{"document"};
  CommandChain chain;
};

TEST_F(RoadTest, ThroughTheVipsCommandChain) {
  // Three recordings, placed on tracks 0, 1 and 2 at 0, 0 and 2000.
  for (const char* name : {"ONE", "TWO", "THREE"})
    ASSERT_TRUE(RunTool("sox -D -n -r 44100 -b 16 -c 1 " + (dir / (std::string(name) + ".wav")) +
                        " synth 0.25 sine 300"));
  vip->pi_Directory = dir.path().string() + "/";
  const struct {
    const char* name;
    int32_t at;
    int track;
  } placed[] = {{"ONE", 0, 0}, {"TWO", 0, 1}, {"THREE", 2000, 2}};
  for (const auto& p : placed) {
    Select(p.at, p.at + 1, p.track, p.track);
    ASSERT_NE(OpenPhysProjektFile(dir / (std::string(p.name) + ".wav"), 1, OPEN_SAMPLEFILE, 1, vip), nullptr);
  }
  edit::FillEditCommands(vip, table);
  chain = {&table};
  std::vector<std::vector<Strings>> states{Objects(vip)};
  ASSERT_EQ(states[0], (std::vector<Strings>{{"ONE.HDP@0-11025/0"}, {"TWO.HDP@0-11025/0"},
                                             {"THREE.HDP@2000-13025/0"}, {}}));
  EXPECT_EQ(CheckObjectInvariants(), "");

  // Each step: the selection it starts from, its commands, what it leaves.
  const struct {
    const char* name;
    int32_t left, right;
    int first, last;
    std::vector<int> commands;
    std::vector<Strings> expected;
  } steps[] = {
      {"split (t) at 5000", 5000, 5000, 0, 3, {32940, 32942},
       {{"ONE.HDP@0-5000/0", "ONE.HDP@5000-11025/5000"}, {"TWO.HDP@0-5000/0", "TWO.HDP@5000-11025/5000"},
        {"THREE.HDP@2000-5000/0", "THREE.HDP@5000-13025/3000"}, {}}},
      {"trim (Ctrl+T) the right pieces to 6000..9000", 6000, 9000, 0, 3, {32940, 33235},
       {{"ONE.HDP@0-5000/0", "ONE.HDP@6000-9000/6000"}, {"TWO.HDP@0-5000/0", "TWO.HDP@6000-9000/6000"},
        {"THREE.HDP@2000-5000/0", "THREE.HDP@6000-9000/4000"}, {}}},
      {"cut objects and insert them later: a move", 20000, 20000, 0, 3, {32811, 32814},
       {{"ONE.HDP@0-5000/0", "ONE.HDP@20000-23000/6000"}, {"TWO.HDP@0-5000/0", "TWO.HDP@20000-23000/6000"},
        {"THREE.HDP@2000-5000/0", "THREE.HDP@20000-23000/4000"}, {}}},
      {"cut 1000..2000 of tracks 0..1", 1000, 2000, 0, 1, {57635},
       {{"ONE.HDP@0-1000/0", "ONE.HDP@1000-4000/2000", "ONE.HDP@19000-22000/6000"},
        {"TWO.HDP@0-1000/0", "TWO.HDP@1000-4000/2000", "TWO.HDP@19000-22000/6000"},
        {"THREE.HDP@2000-5000/0", "THREE.HDP@20000-23000/4000"}, {}}},
      {"paste it back at 1000", 1000, 1000, 0, 1, {57637},
       {{"ONE.HDP@0-1000/0", "ONE.HDP@1000-2000/1000", "ONE.HDP@2000-5000/2000", "ONE.HDP@20000-23000/6000"},
        {"TWO.HDP@0-1000/0", "TWO.HDP@1000-2000/1000", "TWO.HDP@2000-5000/2000", "TWO.HDP@20000-23000/6000"},
        {"THREE.HDP@2000-5000/0", "THREE.HDP@20000-23000/4000"}, {}}},
      {"delete track 3", 0, 0, 3, 3, {33284},
       {{"ONE.HDP@0-1000/0", "ONE.HDP@1000-2000/1000", "ONE.HDP@2000-5000/2000", "ONE.HDP@20000-23000/6000"},
        {"TWO.HDP@0-1000/0", "TWO.HDP@1000-2000/1000", "TWO.HDP@2000-5000/2000", "TWO.HDP@20000-23000/6000"},
        {"THREE.HDP@2000-5000/0", "THREE.HDP@20000-23000/4000"}, {}}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    Select(s.left, s.right, s.first, s.last);
    for (int id : s.commands) ASSERT_TRUE(Run(id)) << id;
    states.push_back(Objects(vip));
    std::vector<Strings> got = states.back();
    // Groups and fades are looked at in their own steps.
    for (auto& track : got)
      for (auto& o : track) o = o.substr(0, o.find(' '));
    EXPECT_EQ(got, s.expected);
    EXPECT_EQ(CheckObjectInvariants(), "");
  }
  // A split with automatic crossfades at 3000 on track 2 (its right piece has
  // only 1000 samples of source before it), then Group.
  vip->pi_AutoCrossfade = 1;
  Select(3000, 3000, 2, 2);
  ASSERT_TRUE(Run(32940));
  ASSERT_TRUE(Run(32942));
  states.push_back(Objects(vip));
  EXPECT_EQ(states.back()[2][0], "THREE.HDP@2000-3771/0 out1543");
  EXPECT_EQ(states.back()[2][1], "THREE.HDP@2500-5000/500 in1000");
  Select(0, 100000, 0, 3);
  ASSERT_TRUE(Run(32940));
  ASSERT_TRUE(Run(32812));
  states.push_back(Objects(vip));
  for (const auto& track : states.back())
    for (const auto& o : track) EXPECT_NE(o.find(" g1"), std::string::npos) << o;
  EXPECT_EQ(CheckObjectInvariants(), "");

  // Undo to the placed recordings, state by state, then Redo forward again.
  // Selecting (32940) makes a level of its own: each state is checked where
  // a step ended.
  std::vector<std::vector<Strings>> seen{Objects(vip)};
  while (seen.back() != states.front() && vip->pi_UndoPosition + 1 < vip->pi_UndoList.count) {
    ASSERT_TRUE(Run(32968));
    seen.push_back(Objects(vip));
  }
  ASSERT_EQ(seen.back(), states.front());
  for (const auto& state : states)
    EXPECT_NE(std::find(seen.begin(), seen.end(), state), seen.end());
  while (vip->pi_UndoPosition > 0) ASSERT_TRUE(Run(32969));
  EXPECT_EQ(Objects(vip), states.back());
  EXPECT_EQ(CheckObjectInvariants(), "");

  // Saved and opened again: the same objects.
  ASSERT_EQ(SaveVIP(vip), 1);
  const std::string path = vip->pi_Directory + vip->pi_Name;
  const std::vector<Strings> saved = Objects(vip);
  CloseProjektWindow(vip);
  vip = OpenVIPFile(path, 1);
  ASSERT_NE(vip, nullptr);
  EXPECT_EQ(Objects(vip), saved);
}

}  // namespace
