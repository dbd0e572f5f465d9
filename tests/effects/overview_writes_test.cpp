// Whatever writes sample data leaves the overview of what it wrote true: each
// effect, in place and into a copy, each edit and each conversion, on RAM
// and HD projects, making the level rise and fall. The overview levels are
// compared with levels computed here from the data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "edit/sample_commands.h"
#include "effects/amplimod.h"
#include "effects/dynamics.h"
#include "effects/eq.h"
#include "effects/normalize.h"
#include "model/soundfile/convert.h"
#include "model/store/vpointer.h"
#include "tests/effects/effect_fixture.h"

namespace {

// The values of a sample as floats, whatever its width.
std::vector<float> AllValues(SampleInfo* s) {
  std::vector<float> out(static_cast<size_t>(s->si_Length));
  if (out.empty()) return out;
  VPointer* vp = CreateSamplePointer(s, 0, VP_READ, "TEST", __LINE__, 0);
  for (float& v : out) v = ReadSample(vp);
  FreeSamplePointer(vp, "TEST", __LINE__);
  return out;
}

// One peak per 128 values: the largest magnitude, an integer sample's held
// to its largest value (its most negative one has no positive twin).
std::vector<float> PeaksOfValues(const std::vector<float>& v, const SampleInfo* s) {
  const float cap = s->si_BytesPerSample == 4 ? std::numeric_limits<float>::max() : static_cast<float>(s->si_Max);
  std::vector<float> out;
  for (size_t at = 0; at < v.size(); at += OVERVIEW_FACTOR) {
    float peak = 0;
    for (size_t i = at; i < std::min(v.size(), at + OVERVIEW_FACTOR); ++i) peak = std::max(peak, std::min(std::abs(v[i]), cap));
    out.push_back(peak);
  }
  return out;
}

// Every track's two levels against those computed from its data; the
// failures named by the case.
void ExpectTrueOverview(ProjektInfo* p, const std::string& what) {
  ASSERT_NE(p, nullptr) << what;
  int i = 0;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t), ++i) {
    SampleInfo* level1 = t->si_Overview;
    ASSERT_NE(level1, nullptr) << what;
    ASSERT_NE(level1->si_Overview, nullptr) << what;
    const std::vector<float> one = PeaksOfValues(AllValues(t), t);
    EXPECT_EQ(AllValues(level1), one) << what << ", level 1 of track " << i;
    EXPECT_EQ(AllValues(level1->si_Overview), PeaksOfValues(one, level1)) << what << ", level 2 of track " << i;
  }
}

// A row's processors with a dialog that only sets the effect up.
void ReplaceDialog(int type, EffectStep dialog) {
  EffectRow row = *FindEffectRow(type);
  row.dialog = std::move(dialog);
  SetEffectRow(type, std::move(row));
}

// Normalize to a percentage of full scale, from the peak of the selection.
EffectStep NormalizeDialog(double percent) {
  return [percent](EffectCall& c) {
    TheSettings.NormFaktor = static_cast<float>(percent);
    NormalizePeak = GetRangePeak(c.projekt, c.left, c.right);
    return 1;
  };
}

EffectStep EqDialog(double decibels) {
  return [decibels](EffectCall&) {
    TheEQEngine = EQEngine{};
    TheEQEngine.volumeFactor = static_cast<float>(std::pow(10.0, decibels / 20));
    return 1;
  };
}

}  // namespace

class OverviewWritesTest : public EffectTest {};

TEST_F(OverviewWritesTest, EveryWriteLeavesTheOverviewOfItsSpanTrue) {
  ProjektInfo* modulator = Make("MOD.RAP", 1, 64);
  ASSERT_NE(modulator, nullptr);
  sample_values::Fill(GetTrack(modulator, 0), effect_test::Values(64, 8192));  // a quarter
  ReplaceDialog(FX_AMPLIMOD, [modulator](EffectCall& c) {
    c.object = modulator;
    return 1;
  });
  ReplaceDialog(FX_DYNAMICS, [](EffectCall&) {
    CurrentDynamicsParams = &TheDynamicsParams();
    SetDynamicsPreset(*CurrentDynamicsParams, DYN_COMPRESSOR);
    ClampDynamicsParams(*CurrentDynamicsParams);
    CurrentDynamicsParams->dp_FirstBlock = 1;
    CurrentDynamicsParams->dp_Bypass = 0;
    return 1;
  });
  struct Case {
    const char* what;
    std::function<ProjektInfo*(ProjektInfo*)> run;  // the project written
    bool onHd = true;  // also on an HD project (a second "Convert" would meet the first one's files)
  };
  auto effect = [](int type, bool copy, EffectStep dialog) {
    return [=](ProjektInfo* p) -> ProjektInfo* {
      if (dialog) ReplaceDialog(type, dialog);
      SetCreateCopyBit(type, copy);
      return ApplyEffect(p, type) ? p : nullptr;
    };
  };
  const Case cases[] = {
      {"Parametric EQ -12 dB in place", effect(FX_PARAEQ, false, EqDialog(-12))},
      {"Parametric EQ +6 dB in place", effect(FX_PARAEQ, false, EqDialog(6))},
      {"Parametric EQ -12 dB into a copy", effect(FX_PARAEQ, true, EqDialog(-12))},
      {"Graphic EQ -6 dB into a copy", effect(FX_GRAFEQ, true, EqDialog(-6))},
      {"Graphic EQ +6 dB in place", effect(FX_GRAFEQ, false, EqDialog(6))},
      {"Normalize to 100 % in place", effect(FX_NORMALIZE, false, NormalizeDialog(100))},
      {"Normalize to 25 % in place", effect(FX_NORMALIZE, false, NormalizeDialog(25))},
      {"Normalize to 25 % into a copy", effect(FX_NORMALIZE, true, NormalizeDialog(25))},
      {"Compressor in place", effect(FX_DYNAMICS, false, nullptr)},
      {"Compressor into a copy", effect(FX_DYNAMICS, true, nullptr)},
      {"Amplitude modulation in place", effect(FX_AMPLIMOD, false, nullptr)},
      {"Amplitude modulation into a copy", effect(FX_AMPLIMOD, true, nullptr)},
      {"Amplitude / 2", [](ProjektInfo* p) { return ScaleAmplitudeByTwo(p, -1) ? p : nullptr; }},
      {"Amplitude * 2", [](ProjektInfo* p) { return ScaleAmplitudeByTwo(p, 1) ? p : nullptr; }},
      {"Reverse", [](ProjektInfo* p) { return ReverseRange(p) ? p : nullptr; }},
      {"Halve the sample data", [](ProjektInfo* p) { return HalveProjektData(p) ? p : nullptr; }},
      {"Convert to 24 bits", [](ProjektInfo* p) { return SetBitResolution(p, 1); }},
      {"Convert to 24 bits and back", [](ProjektInfo* p) {
         ProjektInfo* floats = SetBitResolution(p, 1);
         if (floats) floats->pi_RangeInfo = p->pi_RangeInfo;
         return floats ? SetBitResolution(floats, 0) : nullptr;
       },
       false},
  };
  // Loud in the middle, quiet around it, over several blocks; the selection
  // starts and ends inside groups of 128 values.
  const int32_t frames = 3 * kBlockSize / 2 + 700;
  int n = 0;
  for (bool hd : {false, true})
    for (const Case& c : cases) {
      if (hd && !c.onHd) continue;
      const std::string what = std::string(c.what) + (hd ? " (HD)" : " (RAM)");
      ProjektInfo* p = Make("OV" + std::to_string(n++) + (hd ? ".HDP" : ".RAP"), 1, frames, true, 16, hd);
      ASSERT_NE(p, nullptr) << what;
      effect_test::Values v(static_cast<size_t>(frames) * 2);
      for (size_t i = 0; i < v.size(); ++i) {
        const bool loud = i > v.size() / 3 && i < 2 * v.size() / 3;
        v[i] = static_cast<int>(std::lround(std::sin(static_cast<double>(i) * 0.07) * (loud ? 16384 : 3000)));
      }
      sample_values::Fill(GetTrack(p, 0), v);
      ExpectTrueOverview(p, what + ", before");
      Select(p, 1000, frames - 3001);
      ProjektInfo* written = c.run(p);
      ExpectTrueOverview(written, what);
    }
}
