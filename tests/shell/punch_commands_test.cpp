// Special > Punch In / Live Input on a project document, against a recording
// area that notes what it is asked: the two modes exclude each other and are
// greyed while anything runs, Punch In Record walks the punch states of a
// running recording, and every item is greyed until the recording area is there.
#include "shell/punch_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/services/recording.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "shell/commands.h"
#include "shell/install.h"
#include "shell/services/punch.h"
#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"

namespace {

struct FakeRecording final : ShellPunch, EngineRecording {
  void SetPunchMarker(ProjektInfo*, int which) override { log.push_back(which ? "out" : "in"); }
  void RemovePunchMarkers(ProjektInfo*) override { log.push_back("remove"); }
  bool IsRecordActive() override { return recording; }
  void StartMultiTrackRecording(ProjektInfo*, int32_t rate, int flag) override {
    log.push_back("start " + std::to_string(rate) + " " + std::to_string(flag));
    recording = true;
  }
  void StopMultiTrackRecording() override { recording = false; }
  std::vector<std::string> log;
  bool recording = false;
};

class PunchCommandsTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    InstallShell();
    vip = ProjektBuilder("P.VIP").Vip(0).Length(1000).Make();
    ram = ProjektBuilder("P.RAP").Length(1000).Make();
    ASSERT_TRUE(vip && ram);
    vip->pi_Rate = 48000;
    FillPunchCommands(vip, vipTable);
    FillPunchCommands(ram, ramTable);
    TheSettings.Flags |= FLAGS_DISABLE_UNAVAILABLE;
    TheSettings.Flags &= ~FLAGS_VIP_RECORD_MODES;
  }
  void TearDown() override {
    DeleteAllProjekts();
    CoreTest::TearDown();
  }
  void InstallRecording() {
    Service<ShellPunch>::Install(&recording);
    Service<EngineRecording>::Install(&recording);
  }
  CmdUI State(CommandTable& t, int id) { return QueryCommand({&t}, id); }
  bool Run(CommandTable& t, int id) { return RouteCommand({&t}, id); }

  FakeRecording recording;
  ProjektInfo* vip = nullptr;
  ProjektInfo* ram = nullptr;
  CommandTable vipTable{"document"}, ramTable{"document"};
};

TEST_F(PunchCommandsTest, GreyedUntilTheRecordingAreaIsThere) {
  for (int id : {33324, 33398, 33326, 33399, 33357, 33396}) {
    EXPECT_FALSE(State(vipTable, id).Enabled()) << id;
    EXPECT_FALSE(Run(vipTable, id)) << id;
  }
  EXPECT_EQ(TheSettings.Flags & FLAGS_VIP_RECORD_MODES, 0u);
  InstallRecording();
  for (int id : {33324, 33398, 33326, 33399, 33357, 33396}) EXPECT_TRUE(State(vipTable, id).Enabled()) << id;
}

TEST_F(PunchCommandsTest, TheTwoModesExcludeEachOtherOnAVip) {
  InstallRecording();
  ASSERT_TRUE(Run(vipTable, 33324));
  EXPECT_EQ(TheSettings.Flags & FLAGS_VIP_RECORD_MODES, FLAGS_VIP_RECORD_PUNCH);
  EXPECT_EQ(State(vipTable, 33324).Check(), 1);
  ASSERT_TRUE(Run(vipTable, 33398));
  EXPECT_EQ(TheSettings.Flags & FLAGS_VIP_RECORD_MODES, FLAGS_VIP_RECORD_REALTIME);
  EXPECT_EQ(State(vipTable, 33324).Check(), 0);
  EXPECT_EQ(State(vipTable, 33398).Check(), 1);
  ASSERT_TRUE(Run(vipTable, 33398));
  EXPECT_EQ(TheSettings.Flags & FLAGS_VIP_RECORD_MODES, 0u);
  // A physical project greys the modes and the markers; while recording the modes are greyed.
  for (int id : {33324, 33398, 33326, 33399, 33357}) EXPECT_FALSE(State(ramTable, id).Enabled()) << id;
  recording.recording = true;
  EXPECT_FALSE(State(vipTable, 33324).Enabled());
  EXPECT_FALSE(State(vipTable, 33398).Enabled());
  EXPECT_TRUE(State(vipTable, 33326).Enabled());
}

TEST_F(PunchCommandsTest, PunchInRecordWalksThePunchStatesOfARunningRecording) {
  InstallRecording();
  // Started by a play command in punch-in mode: state 1.
  recording.recording = true;
  PunchState() = 1;
  TheSettings.Flags |= FLAGS_VIP_RECORD_PUNCH;
  for (int press = 0; press < 3; ++press) ASSERT_TRUE(Run(vipTable, 33396));
  EXPECT_EQ(recording.log, (std::vector<std::string>{"remove", "in", "out", "remove", "in"}));
  EXPECT_EQ(PunchState(), 3);
  EXPECT_EQ(State(vipTable, 33396).Check(), 1);

  // Started by Punch In Record itself: state 2, and further presses do nothing.
  recording.recording = false;
  recording.log.clear();
  TheSettings.Flags &= ~FLAGS_VIP_RECORD_MODES;
  ASSERT_TRUE(Run(vipTable, 33396));
  EXPECT_EQ(recording.log, std::vector<std::string>{"start 48000 1"});
  EXPECT_EQ(PunchState(), 2);
  EXPECT_TRUE(TheSettings.Flags & FLAGS_VIP_RECORD_PUNCH);
  EXPECT_EQ(State(vipTable, 33396).Check(), 1);
  ASSERT_TRUE(Run(vipTable, 33396));
  ASSERT_TRUE(Run(vipTable, 33396));
  EXPECT_EQ(recording.log, std::vector<std::string>{"start 48000 1"});
  EXPECT_EQ(PunchState(), 2);

  // A physical project only switches punch-in mode on.
  TheSettings.Flags &= ~FLAGS_VIP_RECORD_MODES;
  recording.recording = false;
  ASSERT_TRUE(Run(ramTable, 33396));
  EXPECT_TRUE(TheSettings.Flags & FLAGS_VIP_RECORD_PUNCH);
  EXPECT_EQ(recording.log.size(), 1u);
}

}  // namespace
