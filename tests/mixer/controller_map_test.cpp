// The controller table, its names in the settings and the automation
// settings dialog's rules.
#include "mixer/controller_map.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mixer/automation_play.h"
#include "mixer/services/control.h"
#include "platform/profile/profile.h"
#include "shell/services/controller_map.h"
#include "tests/mixer/mixer_fixture.h"

namespace {

namespace fs = std::filesystem;

// Keeps the messages to the peers in the order they were sent. A sync message becomes its number
// and value, so receive off followed by send on reads "211 0", "212 1", and a test can compare the
// whole sequence at once.
struct SyncLog final : MixerControlMessages {
  std::vector<std::string> log;
  void CmSendTime(int32_t) override { log.push_back("time"); }
  void CmSendParameter(int32_t, int32_t, int32_t) override { log.push_back("parameter"); }
  void CmSendSync(uint32_t sub, int32_t value) override {
    log.push_back(std::to_string(sub) + " " + std::to_string(value));
  }
};

// The length is bounded by the field, so a name that fills it without a terminator does not run on
// into the next field.
std::string Name(int row) {
  const char* n = ControllerTable[row].ctl_Name;
  return std::string(n, strnlen(n, sizeof ControllerTable[row].ctl_Name));
}
// Strips blanks only. The tab in the name of row 718 is part of what the table holds and has to
// survive the comparison.
std::string Trimmed(int row) {
  std::string n = Name(row);
  while (!n.empty() && n.back() == ' ') n.pop_back();
  return n;
}

class ControllerMapTest : public MixerTest {
 protected:
  // Moves the user's configuration directory into the test's temporary one, so that the tests that
  // save names do not write into a real profile. The old value is copied into a string first,
  // because setenv may invalidate the pointer getenv returned.
  void SetUp() override {
    MixerTest::SetUp();
    Service<MixerControlMessages>::Install(&sync);
    const char* old = std::getenv("XDG_CONFIG_HOME");
    oldConfig = old ? old : "";
    hadConfig = old != nullptr;
    config = TempDir() + "config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  }
  void TearDown() override {
    // A variable that was not set must be removed again. Setting it to an empty string would leave
    // the environment different from how the test found it.
    if (hadConfig) setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    MixerTest::TearDown();
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The directories are made first, since an output stream does not create them. The stream is a
  // temporary, so the file is closed at the end of the statement and can be read back at once.
  static void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
  }
  SyncLog sync;
  std::string config, oldConfig;
  bool hadConfig = false;
};

TEST_F(ControllerMapTest, TheTableHoldsTheConsolesParametersWithFiftyAutomatableOnes) {
  std::vector<int32_t> ids;
  // Positions count only the controllers on offer, and -1 marks the end of them. Position 23, for
  // instance, is id 16002, which sits in table row 100.
  for (int32_t n = 0; ControllerIdAt(n) != -1; n++) ids.push_back(ControllerIdAt(n));
  EXPECT_EQ(ids, (std::vector<int32_t>{1000,  3000,  3002,  3003,  4000,  4002,  4003,  5000,  5002,  5003,
                                       6000,  6002,  6003,  14000, 14005, 14007, 15000, 15001, 15005, 15006,
                                       15007, 16000, 16001, 16002, 16005, 16007, 16008, 17000, 17001, 17002,
                                       17005, 17007, 17008, 20000, 27000, 28000, 37000, 37001, 38000, 38001,
                                       39000, 39001, 40000, 40001, 41000, 41001, 42000, 42001, 43000, 43001}));
  // Samples from the table by row. Ids need not be unique, as rows 9 and 10 both carry 9, and rows
  // without a curve colour are the ones not open to automation.
  const struct {
    int row;
    const char* name;
    int32_t id;
    uint32_t colour;
  } rows[] = {
      {0, "All", 0, 0},
      {9, "OneCue", 9, 0},
      {10, "UnitQuery", 9, 0},
      {12, "DAmpLevel", 1000, 0x4080FF},
      {18, "EQF1Level1", 3000, 0xFF0000},
      {19, "EQF1Level2", 0, 0},
      {100, "CompRatio", 16002, 0x800080},
      {132, "DelayTime", 20000, 0xFF8000},
      {163, "PegelMainLevel", 27000, 0x4080FF},
      {166, "PanpPanBal", 28000, 0x4080FF},
      {493, "Solo4", 0, 0},
      {522, "SoloVorhLinksMerk", 0, 0},
      {599, "Aux7LevelR", 43001, 0x4080FF},
      {640, "Aux10PrAfLMaster,", 0, 0},
      {717, "Aux16PanBalKey", 0, 0},
      {718, "Name\t", 0, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(Trimmed(r.row), r.name);
    EXPECT_EQ(ControllerTable[r.row].ctl_Id, r.id);
    EXPECT_EQ(ControllerTable[r.row].ctl_Color, r.colour);
    // Colour and flag must agree: a row with a colour is automatable, one with colour 0 is not.
    EXPECT_EQ(ControllerTable[r.row].ctl_Automatable, r.colour ? 1 : 0);
  }
  EXPECT_EQ(Name(12), "DAmpLevel       ");  // blank-padded to 16
  // At 17 characters this name is longer than the 16 others are padded to, so it has no blanks
  // behind it.
  EXPECT_EQ(Name(522), "SoloVorhLinksMerk");
  EXPECT_EQ(ControllerPosition(3001), -1);
  // The row search answers 0 for an unknown id, which is also the row of "All". Only the position
  // search, with its -1, tells a miss apart.
  EXPECT_EQ(FindControllerRow(3001), 0);
  EXPECT_EQ(ControllerCurveColor(3001), 0u);
  EXPECT_EQ(ControllerPosition(9), -1);  // OneCue and UnitQuery are not offered
  EXPECT_EQ(ControllerPosition(16002), 23);
  EXPECT_EQ(FindControllerRow(43001), 599);
  EXPECT_EQ(ControllerIdAt(-1), -1);
}

TEST_F(ControllerMapTest, StoredNamesAreReadBelowControllerNumbersOnly) {
  const std::string profile = ProgramProfilePath();
  const struct {
    const char* numbers;
    bool used;
  } rows[] = {{"12", false}, {"5000", true}, {"-1", false}, {"600", true}};
  // The stored number is a limit that the row must lie below. With "12", row 12 is just outside
  // and keeps its built-in name; with "600", row 599 is the last one read. A number beyond the
  // table is accepted, a negative one reads nothing.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.numbers);
    // Names from the round before would otherwise remain. After "5000" the "-1" round would still
    // show "Input Gain" although it read nothing.
    ResetControllerNames();
    Write(profile, std::string("[Controllers]\nControllerNumbers=") + row.numbers + "\nCtrl012=Input Gain\nCtrl599=\"Aux 7 R   \"\n");
    LoadControllerMap(nullptr);  // the shell's call at start
    EXPECT_EQ(Name(12), row.used ? "Input Gain" : "DAmpLevel       ");
    // The quotes in the file are dropped but guard the three trailing blanks.
    EXPECT_EQ(Name(599), row.used ? "Aux 7 R   " : "Aux7LevelR      ");
  }
  // From another INI file only the first word counts; long names are cut.
  const std::string other = TempDir() + "map.ini";
  Write(other, "[Controllers]\nControllerNumbers=719\nCtrl012=Gain In\nCtrl018=" + std::string(60, 'x') + "\n");
  mixer::LoadControllerMap(other.c_str());
  EXPECT_EQ(Name(12), "Gain");
  EXPECT_EQ(Name(18), std::string(43, 'x'));
}

TEST_F(ControllerMapTest, SavingWritesTheCountAndTheFiftyNamesAndKeepsTheRestOfTheProfile) {
  const std::string profile = ProgramProfilePath();
  Write(profile, "[General]\nKeep=1\n[Controllers]\nCtrl013=stale\n");
  ASSERT_TRUE(SaveControllerMap(ControllerTable.data(), ControllerCount, {}));
  IniFile ini(Read(profile));
  EXPECT_EQ(ini.Get("General", "Keep"), "1");
  EXPECT_EQ(ini.Get("Controllers", "ControllerNumbers"), "719");
  EXPECT_EQ(ini.Get("Controllers", "Ctrl012"), "DAmpLevel       ");
  EXPECT_EQ(ini.Get("Controllers", "Ctrl599"), "Aux7LevelR      ");
  EXPECT_EQ(ini.Get("Controllers", "Ctrl013"), "stale");  // not ours to remove
  int keys = 0;
  std::istringstream lines(Read(profile));
  // The key ControllerNumbers begins with "Cont" and is not counted. The 51 are the fifty names
  // written plus the stale Ctrl013 that was there before.
  for (std::string l; std::getline(lines, l);) keys += l.rfind("Ctrl", 0) == 0 ? 1 : 0;
  EXPECT_EQ(keys, 51);
  // Read back, the names are what was written, blanks and all.
  ResetControllerNames();
  LoadControllerMap(nullptr);
  EXPECT_EQ(Name(12), "DAmpLevel       ");
}

// Combo n of the dialog stands for curve n + 2, as curves 0 and 1 are volume and pan. Selection 0
// therefore belongs to si_Automation[2] and selection 2 to si_Automation[4].
TEST_F(ControllerMapTest, TheSettingsDialogMapsCurvesToControllersAndTellsThePeersReceiveFirst) {
  ProjektInfo* vip = Vip();
  SampleInfo* t = GetTrack(vip, 0);
  t->si_Automation[4].as_ParamId = 10;  // no row carries it
  // Bit 0x100 is none the dialog edits. It is set here to see that it outlives the rewriting of
  // the shown and active flags.
  t->si_Automation[2].as_Flags = AS_SHOWN | 0x100;
  AutomationSettings d;
  d.Open(t);
  ASSERT_EQ(d.items.size(), 50u);
  EXPECT_EQ(d.selection[0], ControllerPosition(3000));
  EXPECT_EQ(d.selection[2], -1);  // combo 614
  EXPECT_EQ(d.selection[5], ControllerPosition(16002));
  EXPECT_TRUE(d.visible[0]);
  EXPECT_FALSE(d.active[0]);
  EXPECT_TRUE(d.send);
  EXPECT_FALSE(d.receive);

  // A name typed over "CompRatio" in the first combo.
  d.SelectionChanged(0, ControllerPosition(16002));
  d.EditChanged(0, "Ratio Vocals");
  EXPECT_EQ(d.items[23], "Ratio Vocals");
  // The rename reaches the table while the dialog is still open, before Ok. Only the 12 characters
  // typed are compared.
  EXPECT_EQ(Name(100).substr(0, 12), "Ratio Vocals");
  // No combo selection: typing renames nothing.
  d.EditChanged(2, "Nothing");
  d.active[0] = true;
  d.visible[0] = false;
  d.receive = false;
  d.send = true;
  d.Ok(vip, t);
  EXPECT_EQ(t->si_Automation[2].as_ParamId, 16002);
  EXPECT_EQ(t->si_Automation[2].as_Flags, AS_ACTIVE | 0x100u);
  // Without a selection the curve gets -1, so the id 10 that matched no row is not kept.
  EXPECT_EQ(t->si_Automation[4].as_ParamId, -1);
  EXPECT_EQ(IniFile(Read(ProgramProfilePath())).Get("Controllers", "Ctrl100"), "Ratio Vocals");
  EXPECT_EQ(sync.log, (std::vector<std::string>{"211 0", "212 1"}));
  EXPECT_EQ(AutomationLinkFlags, AUTOLINK_SEND);

  // Cancel: the names typed go back, nothing else changes.
  AutomationSettings again;
  again.Open(t);
  // This combo now stands on the ratio controller, so typing renames row 100 again. Cancel must
  // return to the name held when the dialog opened, not to the built-in "CompRatio".
  again.EditChanged(0, "Scratch");
  again.Cancel();
  EXPECT_EQ(Name(100).substr(0, 12), "Ratio Vocals");
  EXPECT_EQ(sync.log.size(), 2u);
}

TEST_F(ControllerMapTest, CommandsToggleTheSwitchesAndTellThePeers) {
  // Sending is on at the start, so the first toggle clears it. Each toggle reports only the switch
  // it changed: 212 for send, 211 for receive.
  ToggleShellAutomationLink(AUTOLINK_SEND);  // 33355
  EXPECT_EQ(ShellAutomationLinkFlags(), 0u);
  ToggleShellAutomationLink(AUTOLINK_RECEIVE);  // 33356
  EXPECT_EQ(ShellAutomationLinkFlags(), AUTOLINK_RECEIVE);
  EXPECT_EQ(sync.log, (std::vector<std::string>{"212 0", "211 1"}));
}

}  // namespace
