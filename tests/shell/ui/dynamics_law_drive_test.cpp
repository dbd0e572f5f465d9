// The dynamics effect as a user runs it on the real main window, judged by
// its gain law written out here on its own: a stereo 1 kHz tone in steps of
// -40, -20, -10, -6, -3, -1 and -30 dBFS, one second each, goes in place
// through the Compressor (threshold -20 dB, ratio 4, attack 50 ms, release
// 500 ms), the Limiter (-6 dB, ratio 4) and the Limiter 100% (-6 dB): every
// value within one step of the law, none clipped, a release never lifting
// the louder block before the quieter one comes; and the curve the dialog
// draws reads the levels the processing gives. A drum loop's hits through the
// Limiter 100% follow the same law, transients and all.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/dynamics.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

constexpr int kCompressor = 33053, kRate = 44100, kStepFrames = kRate;
constexpr double kSteps[] = {-40, -20, -10, -6, -3, -1, -30};
constexpr int kStepCount = 7;

int16_t Tone(int32_t i) {
  const double amplitude = std::round(32767 * std::pow(10.0, kSteps[std::min(i / kStepFrames, kStepCount - 1)] / 20));
  return static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * 1000.0 * i / kRate)));
}

struct Setting {
  const char* name;
  const char* button;  // the type's button
  int type, threshold;
  double ratio;  // 0: the type's own
  int attack, release;
};

// The gain law: the threshold as a level, the knee k2 below which the gain
// is k3, the straight line above it onto (1, 1) (the limiters: the rise over
// the threshold divided by the ratio), the make-up that takes the Limiter
// 100%'s threshold to -2 dB.
struct Law {
  int type;
  double k1, k2, k3, slope, ratio, makeUp;
  explicit Law(const Setting& s) : type(s.type), ratio(s.type == DYN_LIMITER100 ? 100.0 : s.ratio) {
    const double tau = std::trunc(std::pow(10.0, s.threshold / 20.0) * 32767) / 32767;
    if (type == DYN_COMPRESSOR) k1 = tau, k2 = tau / ratio, k3 = ratio;
    else k1 = tau, k2 = tau, k3 = 1;
    slope = (1 - k1) / (1.00001 - k2);
    makeUp = std::pow(10.0, -(s.threshold + 2) / 20.0);
  }
  double Gain(double peak) const {
    const double x = peak / 32767;
    double g = x <= k2                                                ? k3
               : type == DYN_LIMITER || type == DYN_LIMITER100 ? ((x - k2) / ((1 - k2) * ratio) + k2) / x
                                                               : (x * slope + (1 - slope)) / x;
    return type == DYN_LIMITER100 ? g * makeUp : g;
  }
};

// The block run over interleaved values: blocks of the shorter of attack and
// release; the gain of the first block from its own peak; then each block
// moves the gain in a straight line towards the law of the block after it,
// over the attack when that one is louder, else over the release, and a
// release goes no higher than the gain of the block being processed. The
// values as the store keeps them (cut towards zero, held to 16 bits);
// *clipped counts those the law puts past full scale.
std::vector<int> Expected(const std::vector<int16_t>& in, const Setting& s, int* clipped) {
  const Law law(s);
  const double a = s.attack * 2 * kRate * 0.001, h = s.release * 2 * kRate * 0.001;
  const int64_t w = std::max<int64_t>(1, static_cast<int64_t>(std::min(a, h)));
  const int64_t n = static_cast<int64_t>(in.size());
  const auto peakOf = [&](int64_t from, int64_t count) {
    double p = 0;
    for (int64_t i = from; i < from + count; ++i) p = std::max(p, std::abs(static_cast<double>(in[i])));
    return p;
  };
  std::vector<int> out(in.size());
  double peak = peakOf(0, std::min(w, n));
  double gain = law.Gain(peak), current = gain, step = 0;
  double last = std::trunc(peak);
  bool releasing = false;
  *clipped = 0;
  for (int64_t at = 0; at < n; at += w) {
    double next = current;
    if (at + w < n) {
      peak = peakOf(at + w, std::min(w, n - at - w));
      next = law.Gain(peak);
      releasing = !(last < peak);
      step = (next - gain) / (releasing ? h : a);
      last = std::trunc(peak);
    }
    const double ceiling = releasing && step > 0 ? std::max(current, gain) : HUGE_VAL;
    for (int64_t i = at; i < std::min(at + w, n); ++i) {
      const double y = in[i] * gain;
      *clipped += y > 32767 || y < -32768;
      out[i] = static_cast<int>(std::trunc(std::clamp(y, -32768.0, 32767.0)));
      gain = std::min(gain + step, ceiling);
    }
    current = next;
  }
  return out;
}

double Db(double v) { return 20 * std::log10(v / 32767); }

// The peak of one step's last half second, where the gain has settled.
double SettledPeak(const std::vector<int16_t>& v, int step) {
  int peak = 0;
  for (int64_t i = 2 * (step * kStepFrames + kStepFrames / 2); i < 2 * (step + 1) * kStepFrames; ++i)
    peak = std::max(peak, std::abs(int{v[i]}));
  return peak;
}

class DynamicsLawDriveTest : public ProgramDriveTest {
 protected:
  DynamicsLawDriveTest() : ProgramDriveTest("dynamics_law_drive") {}
  User user;
};

TEST_F(DynamicsLawDriveTest, TheSteppedToneFollowsTheLawAndTheDrawnCurve) {
  const Setting settings[] = {
      {"Compressor -20 dB, 4:1, 50/500 ms", "265", DYN_COMPRESSOR, -20, 4, 50, 500},
      {"Limiter -6 dB, 4:1", "266", DYN_LIMITER, -6, 4, 20, 100},
      {"Limiter 100% -6 dB", "267", DYN_LIMITER100, -6, 0, 20, 100},
  };
  constexpr int32_t kFrames = kStepCount * kStepFrames;
  for (const Setting& s : settings) {
    SCOPED_TRACE(s.name);
    ProjektInfo* p = Open(std::string("tone") + s.button + ".wav", kFrames,
                          [](int32_t i) { return std::pair{Tone(i), Tone(i)}; });
    ASSERT_NE(p, nullptr);
    ASSERT_NO_FATAL_FAILURE(Activate(p));
    p->pi_RangeInfo.ri_Left = 0;
    p->pi_RangeInfo.ri_Right = kFrames;
    const std::vector<int16_t> in = StereoFrames(p, 0, kFrames);
    bool answered = false;
    user.answer = [&](QDialog* d) {
      if (d->objectName() != "169") return false;
      d->findChild<QRadioButton*>(s.button)->click();
      d->findChild<QLineEdit*>("271")->setText(QString::number(s.threshold));
      if (s.ratio > 0) d->findChild<QLineEdit*>("274")->setText(QString::number(s.ratio));
      d->findChild<QLineEdit*>("283")->setText(QString::number(s.attack));
      d->findChild<QLineEdit*>("286")->setText(QString::number(s.release));
      d->findChild<QCheckBox*>("302")->setChecked(false);
      answered = true;
      QTimer::singleShot(0, d, [d] { d->findChild<QAbstractButton*>("1")->click(); });
      return true;
    };
    ASSERT_TRUE(app->Frame()->QueryCommandState(kCompressor).Enabled());
    ASSERT_TRUE(app->Frame()->ExecuteCommand(kCompressor));
    ASSERT_TRUE(answered);
    ASSERT_EQ(p->pi_Size, kFrames);
    const std::vector<int16_t> out = StereoFrames(p, 0, kFrames);

    int lawClipped = 0;
    const std::vector<int> expected = Expected(in, s, &lawClipped);
    EXPECT_EQ(lawClipped, 0);
    int worst = 0, atFullScale = 0;
    int64_t worstAt = 0;
    for (size_t i = 0; i < out.size(); ++i) {
      const int d = std::abs(out[i] - expected[i]);
      if (d > worst) worst = d, worstAt = static_cast<int64_t>(i);
      atFullScale += out[i] >= 32767 || out[i] <= -32767;
    }
    EXPECT_LE(worst, 1) << "at value " << worstAt << ": " << out[worstAt] << " for " << expected[worstAt];
    EXPECT_EQ(atFullScale, 0);

    // The drawn curve at each rising step's level (a pixel column where it
    // falls on one) reads what the step settled at, within a pixel (0.4 dB);
    // the last step's release has not come to rest within its second.
    PlotPoint curve[kDynamicsCurvePoints];
    ASSERT_EQ(DynamicsCurve(TheDynamicsParams(), curve, kDynamicsCurvePoints), kDynamicsCurvePoints);
    for (int step = 0; step + 1 < kStepCount; ++step) {
      const double column = 200 + 2.5 * kSteps[step];
      if (column != std::floor(column)) continue;
      const double settled = -2.5 * Db(SettledPeak(out, step));
      EXPECT_NEAR(curve[static_cast<int>(column)].y, settled, 1.0) << kSteps[step] << " dBFS";
    }
  }
  EXPECT_TRUE(user.unexpected.empty()) << ::testing::PrintToString(user.unexpected);
}

// A drum loop (a hit every quarter second: a full-scale click and a decaying
// tone beneath it, silence between) through the Limiter 100% at -6 dB: every
// value within one step of the law, which takes the threshold to -2 dB and
// so puts the hits' bodies above -6 dBFS by design, but no peak past the
// law's own ceiling and none clipped.
TEST_F(DynamicsLawDriveTest, ADrumLoopThroughTheLimiter100FollowsTheLaw) {
  constexpr int32_t kFrames = 4 * kRate, kBeat = kRate / 4;
  const auto drum = [](int32_t i) {
    const int32_t t = i % kBeat;
    const double body = 30000 * std::exp(-t / 2000.0) * std::sin(2 * M_PI * 90.0 * t / kRate);
    const double click = t < 40 ? (t % 2 ? -32000.0 : 32000.0) : 0.0;
    const auto v = static_cast<int16_t>(std::clamp(std::lround(body + click), -32768L, 32767L));
    return std::pair{v, v};
  };
  ProjektInfo* p = Open("drum.wav", kFrames, drum);
  ASSERT_NE(p, nullptr);
  ASSERT_NO_FATAL_FAILURE(Activate(p));
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = kFrames;
  const std::vector<int16_t> in = StereoFrames(p, 0, kFrames);
  const Setting s{"Limiter 100% -6 dB", "267", DYN_LIMITER100, -6, 0, 20, 100};
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "169") return false;
    d->findChild<QRadioButton*>(s.button)->click();
    d->findChild<QLineEdit*>("271")->setText(QString::number(s.threshold));
    d->findChild<QLineEdit*>("283")->setText(QString::number(s.attack));
    d->findChild<QLineEdit*>("286")->setText(QString::number(s.release));
    d->findChild<QCheckBox*>("302")->setChecked(false);
    QTimer::singleShot(0, d, [d] { d->findChild<QAbstractButton*>("1")->click(); });
    return true;
  };
  ASSERT_TRUE(app->Frame()->ExecuteCommand(kCompressor));
  const std::vector<int16_t> out = StereoFrames(p, 0, kFrames);
  int lawClipped = 0;
  const std::vector<int> expected = Expected(in, s, &lawClipped);
  EXPECT_EQ(lawClipped, 0);
  int worst = 0, above = 0, lawAbove = 0, peak = 0;
  const double minus6 = 32767 * std::pow(10.0, -6 / 20.0);
  for (size_t i = 0; i < out.size(); ++i) {
    worst = std::max(worst, std::abs(out[i] - expected[i]));
    above += std::abs(out[i]) > minus6;
    lawAbove += std::abs(expected[i]) > minus6;
    peak = std::max(peak, std::abs(int{out[i]}));
  }
  EXPECT_LE(worst, 1);
  EXPECT_NEAR(above, lawAbove, lawAbove / 100 + 2);
  // The law's ceiling: full scale in gives the threshold plus a hundredth of
  // the rest, lifted to -2 dB.
  const Law law(s);
  EXPECT_LE(peak, std::ceil(32767 * law.Gain(32767)) + 1) << Db(peak) << " dBFS";
  EXPECT_TRUE(user.unexpected.empty()) << ::testing::PrintToString(user.unexpected);
}

}  // namespace
