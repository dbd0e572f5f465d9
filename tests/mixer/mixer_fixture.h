#pragma once
// A fresh core with the mixer installed, as the program has it, and VIPs to
// put automation on.
#include <string>
#include <vector>

#include "mixer/install.h"
#include "model/base/pools.h"
#include "model/project/projekt.h"
#include "model/project/viptypes.h"
#include "model/store/sample.h"
#include "tests/model/projekt_fixture.h"

class MixerTest : public ProjektTest {
 protected:
  void SetUp() override {
    ProjektTest::SetUp();
    InstallMixer();
  }
  // A VIP of eight tracks (type 3).
  ProjektInfo* Vip() {
    ProjektInfo* vip = CreateNewVIP(3);
    EXPECT_NE(vip, nullptr);
    return vip;
  }
  // The points of a curve as "position=value" words.
  static std::vector<std::string> CurvePoints(SampleInfo* track, int n) {
    std::vector<std::string> out;
    for (auto* pt = FirstEntry<PlayListEntry>(&track->si_Automation[n].as_Points.list); pt; pt = NextEntry(pt))
      out.push_back(std::to_string(pt->ple_Position) + "=" + std::to_string(pt->ple_LevelHigh));
    return out;
  }
};

using Points = std::vector<std::string>;
