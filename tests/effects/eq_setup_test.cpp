// The equalizer dialogs' rules without a window: fader laws, the edits'
// limits, the three setups, the ".peq" / ".geq" files (keys in order as an
// INI reader sees them, round trips, bad values, the size limit), the
// dynamics plot's curve, the spectrum slices.
#include "effects/eq_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

#include "effects/dynamics.h"
#include "effects/eq.h"
#include "tests/effects/effect_fixture.h"

namespace {

using EQSetupTest = EffectTest;

TEST_F(EQSetupTest, FaderLawsAndEditLimits) {
  struct Row {
    double hz;
    int fader;
  };
  for (const Row& r : {Row{10, 0}, Row{100, 100}, Row{1000, 200}, Row{16000, 320}, Row{26000, 341}})
    EXPECT_EQ(FreqToFader(r.hz), r.fader) << r.hz;
  EXPECT_EQ(FaderToFreq(200), 1011u);  // 10^(2.005 + 1)
  EXPECT_EQ(QToFader(1.0), 100);
  EXPECT_EQ(QToFader(10.0), 200);
  EXPECT_NEAR(FaderToQ(100), std::pow(10.0, 0.005), 1e-6);
  EXPECT_EQ(LevelToFader(-6.5), 135);
  EXPECT_FLOAT_EQ(FaderToLevel(260), 6.0f);
  // Whatever an edit holds while it is typed puts its fader somewhere: no
  // number at the bottom, nothing past the int range.
  const double nan = std::nan(""), inf = HUGE_VAL;
  for (int (*law)(double) : {&FreqToFader, &QToFader, &LevelToFader}) {
    EXPECT_EQ(law(nan), 0);
    EXPECT_EQ(law(inf), 1000000);
  }
  EXPECT_EQ(LevelToFader(-inf), -1000000);
  EXPECT_EQ(EQVolumeToFader(-20), 0);
  EXPECT_EQ(EQFaderToVolume(40), 20);
  EXPECT_EQ(ParaEQFreqFromEdit(0), 10u);
  EXPECT_EQ(ParaEQQFromEdit(20), 10.0f);
  EXPECT_EQ(ParaEQQFromEdit(0.01), 0.1f);
  ParaEQSettings s;
  EXPECT_TRUE(ParaEQInRange(s));
  s.level[1] = 31;
  EXPECT_FALSE(ParaEQInRange(s));
  GrafEQSettings g;
  g.volume = 21;
  EXPECT_FALSE(GrafEQInRange(g));
  // Every frequency and Q is held too (a negative band frequency came
  // through, and a Q of no number).
  g.volume = 0;
  EXPECT_TRUE(GrafEQInRange(g));
  for (auto change : std::vector<std::function<void(GrafEQSettings&)>>{
           [](GrafEQSettings& x) { x.freq[2] = -100; }, [](GrafEQSettings& x) { x.freq[4] = 26001; },
           [](GrafEQSettings& x) { x.q[0] = 0; }, [](GrafEQSettings& x) { x.q[1] = NAN; },
           [](GrafEQSettings& x) { x.level[3] = NAN; }}) {
    GrafEQSettings bad;
    change(bad);
    EXPECT_FALSE(GrafEQInRange(bad));
  }
  s.level[1] = 0;
  s.freq[0] = 5;
  EXPECT_FALSE(ParaEQInRange(s));
  EXPECT_EQ(RatioToFader(DYN_LIMITER, 10), 45);
  EXPECT_EQ(RatioToFader(DYN_COMPRESSOR, 2), 10);
  EXPECT_NEAR(FaderToRatio(DYN_COMPRESSOR, 10), 2.0, 1e-4);
}

TEST_F(EQSetupTest, SetupsFillWhenEmptyAndSurviveTheDialog) {
  ParaEQSettings first;
  first.level[0] = 4;
  OpenEQSetups(first, true);
  for (const EQSetupSlot& slot : TheEQSetupSlots().slot) EXPECT_EQ(slot.level[0], 4.0f);
  first.level[0] = 9;
  ChooseEQSetup(first, 2);  // setup 1 keeps 9, setup 3 still holds 4
  EXPECT_EQ(first.level[0], 4.0f);
  StoreEQSetup(first);
  // Opened again (a new dialog with its defaults): the current setup's values.
  ParaEQSettings again;
  OpenEQSetups(again, true);
  EXPECT_EQ(again.level[0], 4.0f);
  ChooseEQSetup(again, 0);
  EXPECT_EQ(again.level[0], 9.0f);
}

TEST_F(EQSetupTest, FilesReadAsAnIniReaderSeesThemAndHoldBadValues) {
  const std::string peq = TempDir() + "/a.peq", geq = TempDir() + "/a.geq";
  ParaEQSettings s;
  s.freq[0] = 250;
  s.q[0] = 2.5f;
  s.level[0] = -7.5f;
  s.volume = 3;
  ASSERT_TRUE(SaveParaEQSetup(peq, s));
  GrafEQSettings g;
  g.level[4] = 11.25;
  g.q[2] = 20;
  ASSERT_TRUE(SaveGrafEQSetup(geq, g));
  // Python's configparser: the keys in writing order and their forms.
  const std::string script = TempDir() + "/read.py";
  {
    std::ofstream py(script);
    py << "import configparser,sys\n"
          "for f in sys.argv[1:]:\n"
          " c=configparser.ConfigParser(); c.optionxform=str; c.read(f)\n"
          " for s in c.sections():\n  print(s, ','.join(k+'='+v for k,v in c[s].items()))\n";
  }
  const auto run = [&](const std::string& file) {
    FILE* p = popen(("python3 " + script + " " + file).c_str(), "r");
    std::string out;
    char buf[512];
    while (p && fgets(buf, sizeof buf, p)) out += buf;
    if (p) pclose(p);
    return out;
  };
  // One interpreter for both files: the first line is the ".peq".
  const std::string both = run(peq + " " + geq);
  const std::string para = both.substr(0, both.find('\n') + 1);
  EXPECT_EQ(para,
            "Para-EQ Freq_1=250,Q_1=2.500000,Level_1=-7.500000,Freq_2=1000,Q_2=1.000000,Level_2=0.000000,"
            "Freq_3=16000,Q_3=1.000000,Level_3=0.000000,Volume=3\n");
  EXPECT_NE(both.find("Graf-EQ Freq_1=100,Q_1=1.000000,Level_1=0.000000,Freq_2=300"), std::string::npos);
  EXPECT_NE(both.find("Q_3=20.000000"), std::string::npos);
  ParaEQSettings back;
  ASSERT_TRUE(LoadParaEQSetup(peq, back));
  EXPECT_EQ(back.freq[0], 250u);
  EXPECT_EQ(back.q[0], 2.5f);
  EXPECT_EQ(back.level[0], -7.5f);
  EXPECT_EQ(back.volume, 3);
  GrafEQSettings gback;
  ASSERT_TRUE(LoadGrafEQSetup(geq, gback));
  EXPECT_EQ(gback.level[4], 11.25);
  EXPECT_EQ(gback.q[2], 20.0);
  // Bad values held; a missing Freq_3 is 15000 (a new dialog's is 16000).
  {
    std::ofstream f(peq);
    f << "[Para-EQ]\nFreq_1=0\nQ_1=-3\nLevel_1=99\nFreq_2=90000\nQ_2=nan\nLevel_2=inf\nVolume=-77\n";
  }
  ASSERT_TRUE(LoadParaEQSetup(peq, back));
  EXPECT_EQ(back.freq[0], 10u);
  EXPECT_EQ(back.q[0], 0.1f);
  EXPECT_EQ(back.level[0], 30.0f);
  EXPECT_EQ(back.freq[1], 26000u);
  EXPECT_EQ(back.q[1], 1.0f);
  EXPECT_EQ(back.level[1], 0.0f);
  EXPECT_EQ(back.freq[2], 15000u);
  EXPECT_EQ(back.volume, -30);
  {
    std::ofstream f(geq);
    f << "[Graf-EQ]\nQ_1=0\nLevel_1=-50\nVolume=40\n" << std::string(70000, '#') << "\n";
  }
  EXPECT_FALSE(LoadGrafEQSetup(geq, gback));
  EXPECT_EQ(ui->CountText(" is too large for a setup file."), 1);
  {
    std::ofstream f(geq);
    f << "[Graf-EQ]\nQ_1=0\nLevel_1=-50\nVolume=40\n";
  }
  ASSERT_TRUE(LoadGrafEQSetup(geq, gback));
  EXPECT_EQ(gback.q[0], 1.0);
  EXPECT_EQ(gback.level[0], -20.0);
  EXPECT_EQ(gback.volume, 20);
  EXPECT_EQ(gback.freq[4], 15000);
}

// The drawn curve is the gain law a steady tone meets, column by column:
// the output level in pixels (2.5 per dB down from the top) of each input
// level, the law written out here: below the knee k2 the gain k3; above it
// the straight line onto (1, 1), for the limiters the rise over the
// threshold divided by the ratio (times the Limiter 100%'s make-up); a
// closed gate at the bottom.
TEST_F(EQSetupTest, TheDrawnCurveIsTheLawThatProcesses) {
  struct Case {
    int type, threshold;
    float ratio;
    int gate;
  };
  const Case cases[] = {{DYN_COMPRESSOR, -20, 4, -100}, {DYN_EXPANDER, -10, 4, -100}, {DYN_LIMITER, -12, 10, -100},
                        {DYN_LIMITER, -6, 4, -100},      {DYN_LIMITER100, -6, 100, -100}, {DYN_GATE, 0, 1, -40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    DynamicsParams p;
    SetDynamicsPreset(p, c.type);
    p.dp_Threshold = static_cast<int16_t>(c.threshold);
    p.dp_Ratio = c.ratio;
    p.dp_Gate = static_cast<int16_t>(c.gate);
    const double tau = std::trunc(std::pow(10.0, c.threshold / 20.0) * 32767) / 32767, r = c.ratio;
    double k1 = 1, k2 = 1, k3 = 1;
    if (c.type == DYN_COMPRESSOR) k1 = tau, k2 = tau / r, k3 = r;
    if (c.type == DYN_EXPANDER) k1 = tau / r, k2 = tau, k3 = 1 / r;
    if (c.type == DYN_LIMITER || c.type == DYN_LIMITER100) k1 = k2 = tau;
    const double slope = (1 - k1) / (1.00001 - k2), makeUp = std::pow(10.0, -(c.threshold + 2) / 20.0);
    PlotPoint pts[kDynamicsCurvePoints];
    ASSERT_EQ(DynamicsCurve(p, pts, 16), 0);
    ASSERT_EQ(DynamicsCurve(p, pts, kDynamicsCurvePoints), kDynamicsCurvePoints);
    for (int x = 0; x <= 200; ++x) {
      const double in = std::pow(10.0, (x - 200) / 50.0);
      double out = in <= k2                                                       ? in * k3
                   : c.type == DYN_LIMITER || c.type == DYN_LIMITER100 ? (in - k2) / ((1 - k2) * r) + k2
                                                                       : in * slope + 1 - slope;
      if (c.type == DYN_LIMITER100) out *= makeUp;
      if (std::pow(10.0, c.gate / 20.0) > in) out = 0;
      const double y = out > 0 ? std::clamp(-50 * std::log10(out), 0.0, 200.0) : 200.0;
      ASSERT_EQ(pts[x].x, x);
      ASSERT_NEAR(pts[x].y, y, 0.51) << "column " << x;
    }
  }
  // The figures of a compressor at -20 dB, 4:1: -20, -10 and -6 dB in come
  // out at -15.4, -8.7 and -5.4 dB; -40 dB, below the knee, is raised by 4.
  DynamicsParams p;
  SetDynamicsPreset(p, DYN_COMPRESSOR);
  p.dp_Threshold = -20;
  p.dp_Ratio = 4;
  PlotPoint pts[kDynamicsCurvePoints];
  DynamicsCurve(p, pts, kDynamicsCurvePoints);
  EXPECT_EQ(pts[150].y, 39);
  EXPECT_EQ(pts[175].y, 22);
  EXPECT_EQ(pts[185].y, 13);
  EXPECT_EQ(pts[100].y, 70);
}

TEST_F(EQSetupTest, SpectrumSlicesReadSilencePastTheEnd) {
  ProjektInfo* p = Make("Spec.RAP", 1, 700);
  SampleInfo* t = GetTrack(p, 0);
  effect_test::Values v(700);
  for (int i = 0; i < 700; ++i) v[i] = static_cast<int>(10000 * std::sin(2 * M_PI * 32 * i / 512.0));
  sample_values::Fill(t, v);
  Select(p, 0, 700);
  TheEQEngine = EQEngine{};
  // Slice 0 of 1 reads 0..511: bin 32 holds the sine.
  std::vector<double> m = EQSpectrumSlice(p, 0, 1);
  EXPECT_NEAR(m[32], 5000, 50);
  EXPECT_EQ(m[0], 0);
  // Past the end: the slice starts at 600 and reads 100 values, then silence.
  Select(p, 600, 1200);
  m = EQSpectrumSlice(p, 0, 1);
  EXPECT_LT(m[32], 2000);
  // Twenty slices of a longer selection each read their own 512.
  Select(p, 0, 700);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(EQSpectrumSlice(p, i, 20).size(), 256u);
}

}  // namespace
