// The LV2 layer over the tests' bundle: what is listed, what an instance
// offers (controls, presets, latency, state as text), and the probe's
// verdicts, a crash and a refused instance among them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "platform/plugin/lv2host.h"
#include "tests/plugins/plugin_fixture.h"
#include "tests/support/test_folder.h"

using namespace plugin_test;

namespace {

class Lv2HostTest : public ::testing::Test {
 protected:
  void SetUp() override { UseTestBundle(); }
};

TEST_F(Lv2HostTest, ListsTheBundlesPlugInsWithTheirAudioPorts) {
  struct Row {
    const std::string& uri;
    const char* name;
    int ins, outs;
  } rows[] = {{kGain, "Test Gain", 1, 1},         {kStereo, "Test Stereo", 2, 2},
              {kDelay, "Test Delay", 1, 1},       {kStateful, "Test Stateful", 1, 1},
              {kFailinst, "Test Failinst", 1, 1}, {kCrash, "Test Crash", 1, 1}};
  for (const Row& r : rows) {
    const lv2::PlugInInfo* info = lv2::FindPlugIn(r.uri);
    ASSERT_NE(info, nullptr) << r.uri;
    EXPECT_EQ(info->name, r.name);
    EXPECT_EQ(info->audioIns, r.ins) << r.uri;
    EXPECT_EQ(info->audioOuts, r.outs) << r.uri;
  }
  const auto& list = lv2::ListPlugIns();
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                             [](const auto& a, const auto& b) { return a.name < b.name; }));
  EXPECT_EQ(lv2::FindPlugIn("http://tessaroven.test/plugins/none"), nullptr);
}

TEST_F(Lv2HostTest, InstanceControlsPresetsLatencyAndState) {
  std::string error;
  auto gain = lv2::Instance::Make(kGain, 44100, &error);
  ASSERT_TRUE(gain) << error;
  ASSERT_EQ(gain->Controls().size(), 1u);
  const lv2::ControlInfo& c = gain->Controls()[0];
  EXPECT_EQ(c.symbol, "gain");
  EXPECT_EQ(c.min, 0.0f);
  EXPECT_EQ(c.max, 4.0f);
  EXPECT_EQ(gain->Control(0), 1.0f);
  const auto presets = gain->Presets();
  ASSERT_EQ(presets.size(), 1u);
  EXPECT_EQ(presets[0].second, "Half");
  ASSERT_TRUE(gain->ApplyPreset(presets[0].first));
  EXPECT_EQ(gain->Control(0), 0.5f);
  gain->In(0)[0] = 0.75f;
  gain->Run(1);
  EXPECT_EQ(gain->Out(0)[0], 0.375f);

  // The control values travel in the state text.
  gain->SetControl(0, 3.0f);
  auto other = lv2::Instance::Make(kGain, 44100, &error);
  ASSERT_TRUE(other->RestoreState(gain->SaveState()));
  EXPECT_EQ(other->Control(0), 3.0f);

  auto delay = lv2::Instance::Make(kDelay, 44100, &error);
  ASSERT_TRUE(delay);
  EXPECT_EQ(delay->Latency(), 64u);
  EXPECT_TRUE(delay->Controls().empty());
  auto stereo = lv2::Instance::Make(kStereo, 44100, &error);
  ASSERT_EQ(stereo->Controls().size(), 2u);
  EXPECT_TRUE(stereo->Controls()[1].toggled);

  // The plug-in's own state property, not a control, comes back.
  auto a = lv2::Instance::Make(kStateful, 48000, &error);
  ASSERT_TRUE(a) << error;
  a->SetControl(0, 0.5f);
  a->Run(0);
  a->SetControl(0, 0.0f);
  const std::string state = a->SaveState();
  auto b = lv2::Instance::Make(kStateful, 48000, &error);
  ASSERT_TRUE(b->RestoreState(state));
  b->In(0)[0] = 0.5f;
  b->Run(1);
  EXPECT_EQ(b->Out(0)[0], 0.25f);
}

// Unloading a plug-in's code under what it left running ends the program:
// its library stays once an instance has run and gone.
TEST_F(Lv2HostTest, APlugInsLibraryStaysLoadedAfterItsInstanceIsGone) {
  const std::string library = std::string(TESS_TEST_LV2_PATH) + "/tess-test.lv2/tess_test_plugins.so";
  std::string error;
  auto gain = lv2::Instance::Make(kGain, 44100, &error);
  ASSERT_TRUE(gain) << error;
  gain->Run(1);
  gain.reset();
  void* still = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(still, nullptr) << library;
  if (still) dlclose(still);
}

TEST_F(Lv2HostTest, InstanceRefusals) {
  std::string error;
  EXPECT_FALSE(lv2::Instance::Make(kFailinst, 44100, &error));
  EXPECT_EQ(error, "no instance");
  EXPECT_FALSE(lv2::Instance::Make("http://tessaroven.test/plugins/none", 44100, &error));
  EXPECT_EQ(error, "not installed");
}

// A plug-in whose code never returns is refused once its own time is up
// (5 s in the program, counted from when its code starts, not from the
// helper's start-up), and the verdict is kept.
TEST_F(Lv2HostTest, ABlockingPlugInIsRefusedWhenItsTimeIsUp) {
  EXPECT_EQ(lv2::kProbeLimitMs, 5000);
  lv2::ForgetProbeVerdicts();
  EXPECT_EQ(lv2::ProbePlugIn(kBlock, 44100, 200), "hangs: no end within 0.2 s");
  EXPECT_EQ(lv2::ProbePlugIn(kBlock, 44100), "hangs: no end within 0.2 s");
  lv2::ForgetProbeVerdicts();
}

// The caller's wait goes on answering while the plug-in's code runs: the
// waiting hook is called meanwhile, here letting the blocked plug-in go.
TEST_F(Lv2HostTest, TheProbesWaitCallsTheCallerWhileThePlugInRuns) {
  const ScopedTempFolder folder("tess_probe_");
  const std::string release = folder.Dir() + "probe_release";
  setenv("TESS_TEST_RELEASE", release.c_str(), 1);
  lv2::ForgetProbeVerdicts();
  int calls = 0;
  const auto waiting = [&] {
    if (++calls == 20) std::fclose(std::fopen(release.c_str(), "w"));
  };
  EXPECT_EQ(lv2::ProbePlugIn(kBlock, 44100, lv2::kProbeLimitMs, waiting), "");
  EXPECT_GE(calls, 20);
  unsetenv("TESS_TEST_RELEASE");
  lv2::ForgetProbeVerdicts();
}

TEST_F(Lv2HostTest, ProbeVerdictsHoldForTheRun) {
  lv2::ForgetProbeVerdicts();
  struct Row {
    std::string uri;
    std::string verdict;
  } rows[] = {{kGain, ""},
              {kStateful, ""},
              {kDelay, ""},
              {kFailinst, "failed: no instance"},
              {kCrash, "crashed: signal 11"},
              {"http://tessaroven.test/plugins/none", "not installed"}};
  for (const Row& r : rows) EXPECT_EQ(lv2::ProbePlugIn(r.uri, 44100), r.verdict) << r.uri;
  // Asked again, the verdict is the one kept, even with the probe gone.
  setenv("TESSAROVEN_LV2_PROBE", "/nonexistent/probe", 1);
  EXPECT_EQ(lv2::ProbePlugIn(kGain, 44100), "");
  EXPECT_EQ(lv2::ProbePlugIn(kCrash, 44100), "crashed: signal 11");
  lv2::ForgetProbeVerdicts();
  EXPECT_EQ(lv2::ProbePlugIn(kGain, 44100), "failed: no probe program");
  UseTestBundle();
  lv2::ForgetProbeVerdicts();
}

}  // namespace
