#pragma once
// The plug-in host on a fresh core with the tests' own LV2 bundle on
// LV2_PATH, the probe program beside it, and dialogs that do what a test
// tells them (the effect's dialog appends plug-ins to the offline chain).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "mixer/install.h"
#include "tests/effects/effect_fixture.h"
#include "platform/plugin/lv2host.h"
#include "plugins/chain.h"
#include "plugins/host.h"
#include "plugins/install.h"
#include "plugins/services/dialogs.h"

namespace plugin_test {

inline const std::string kGain = "http://tessaroven.test/plugins/gain";
inline const std::string kStereo = "http://tessaroven.test/plugins/stereo";
inline const std::string kDelay = "http://tessaroven.test/plugins/delay";
inline const std::string kStateful = "http://tessaroven.test/plugins/stateful";
inline const std::string kFailinst = "http://tessaroven.test/plugins/failinst";
inline const std::string kCrash = "http://tessaroven.test/plugins/crash";
inline const std::string kBlock = "http://tessaroven.test/plugins/block";  // its run never returns
inline const std::string kSpread = "http://tessaroven.test/plugins/spread";  // 1 in, 2 out

// Before the first plug-in is looked at: the list is read once a process.
inline void UseTestBundle() {
  setenv("LV2_PATH", TESS_TEST_LV2_PATH, 1);
  setenv("TESSAROVEN_LV2_PROBE", TESS_LV2_PROBE, 1);
}

struct FakeDialogs final : PlugInDialogs {
  std::function<int(ProjektInfo*)> run;
  int runs = 0;
  std::vector<PlugInChain**> opened;
  int closed = 0;
  int RunPlugInDialog(ProjektInfo* p) override {
    runs++;
    return run ? run(p) : 1;
  }
  void OpenPlugInWindow(PlugInChain** slot) override { opened.push_back(slot); }
  void ClosePlugInWindows(PlugInChain*) override { closed++; }
};

// The value a 16-bit sample comes back as after a plain gain.
inline int16_t Gained(int16_t x, float gain) {
  const float r = std::nearbyint(x * (1.0f / 32768.0f) * gain * 32768.0f);
  return static_cast<int16_t>(std::fmax(-32768.0f, std::fmin(32767.0f, r)));
}

// Sets the entry's control of that symbol on every instance.
inline void SetControl(PlugInEntry& e, const std::string& symbol, float value) {
  for (auto& inst : e.pie_Instance)
    if (inst)
      for (size_t i = 0; i < inst->Controls().size(); i++)
        if (inst->Controls()[i].symbol == symbol) inst->SetControl(i, value);
}

}  // namespace plugin_test

// The effects, the mixer and the plug-in host installed, the dialogs faked.
class PlugInTest : public EffectTest {
 protected:
  void SetUp() override {
    plugin_test::UseTestBundle();
    EffectTest::SetUp();
    InstallMixer();
    InstallPlugins();
    Service<PlugInDialogs>::Install(&dialogs);
  }
  // Texts of the boxes shown, joined.
  std::string Shown() const {
    std::string all;
    for (const auto& s : ui->shown) all += s.text + "|";
    return all;
  }
  // The dialog of the effect appends these plug-ins (with control settings)
  // to the offline chain and answers OK.
  void DialogAppends(std::vector<std::pair<std::string, std::vector<std::pair<std::string, float>>>> plugIns) {
    dialogs.run = [plugIns](ProjektInfo*) {
      PlugInChain* chain = plugins::OfflinePlugInChain();
      for (const auto& [uri, controls] : plugIns) {
        if (!plugins::AppendPlugIn(chain, uri)) return 0;
        for (const auto& [symbol, value] : controls) plugin_test::SetControl(*chain->pc_PlugIns.back(), symbol, value);
      }
      return 1;
    };
  }
  plugin_test::FakeDialogs dialogs;
};
