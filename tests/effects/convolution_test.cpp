// The convolution and the room simulation against plain double code of the
// same sums; their sizes, layouts, refusals, level units, abort and an HD
// project larger than the page cache.
#include "effects/convolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "effects/block_convolution.h"
#include "effects/room_sim.h"
#include "model/base/samplebase.h"
#include "model/project/projekt.h"
#include "tests/effects/effect_fixture.h"

namespace {

using namespace effect_test;

// A pattern of 16-bit values, different at every position.
Values Noise(int32_t n, int seed, int full = 20000) {
  Values v(static_cast<size_t>(n));
  uint32_t s = 12345u + static_cast<uint32_t>(seed) * 7919u;
  for (auto& x : v) {
    // The unsigned arithmetic wraps at 32 bits by definition, so a seed gives the same values on
    // every run.
    s = s * 1664525u + 1013904223u;
    // The low 8 bits of such a generator repeat quickly and are dropped. The remainder lies in 0
    // to 2 x full, so the result lies in -full to full; for 20000 that is 40001 possible values.
    x = static_cast<int>((s >> 8) % (2u * full + 1)) - full;
  }
  return v;
}

// What the store keeps of a computed value on a 16-bit track.
int Store16(double v) {
  const float f = static_cast<float>(v);
  if (f > 32767.0f) return 32767;
  if (f < -32768.0f) return -32768;
  // The fraction is cut towards zero, not rounded: 2.7 gives 2 and -2.7 gives -2.
  return static_cast<int>(std::trunc(f));
}

// y = scale x (x * h) + dry x over the span (the tail past it dropped).
Values PlainConvolve(const Values& x, const std::vector<double>& h, double scale, double dry) {
  Values y(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    double sum = 0;
    // j stops at i, so nothing from before the span enters the sum: the first output is x[0] *
    // h[0] alone. A project's samples ahead of the span must therefore have no effect on the
    // result.
    for (size_t j = 0; j <= i && j < h.size(); ++j) sum += x[i - j] * h[j];
    y[i] = Store16(scale * sum + dry * x[i]);
  }
  return y;
}

// One step is allowed by default because the store truncates: 4.9999 and 5.0001 differ by almost
// nothing yet are kept as 4 and 5. Only the worst position is reported, so a shifted or scaled
// result gives one message and not thousands. A size mismatch leaves this helper before anything
// is indexed, but the calling test goes on.
void ExpectNear(const Values& got, const Values& want, int tolerance = 1) {
  ASSERT_EQ(got.size(), want.size());
  int worst = 0;
  size_t at = 0;
  for (size_t i = 0; i < got.size(); ++i)
    if (std::abs(got[i] - want[i]) > worst) worst = std::abs(got[i] - want[i]), at = i;
  EXPECT_LE(worst, tolerance) << "at " << at << ": " << got[at] << " vs " << want[at];
}

// Every other value of an interleaved run, from the offset.
Values Channel(const Values& v, int stride, int offset) {
  Values out;
  for (size_t i = static_cast<size_t>(offset); i < v.size(); i += static_cast<size_t>(stride)) out.push_back(v[i]);
  return out;
}

class ConvolutionTest : public EffectTest {
 protected:
  ProjektInfo* Impulse(const std::string& name, const Values& v, bool stereo = false, int bits = 16) {
    // v holds interleaved values, so a stereo impulse has half as many frames as values.
    ProjektInfo* p = Make(name, 1, static_cast<int32_t>(v.size() / (stereo ? 2 : 1)), stereo, bits);
    sample_values::Fill(GetTrack(p, 0), v);
    return p;
  }
  ProjektInfo* Target(const std::string& name, int32_t frames, bool stereo = false, int tracks = 1, bool hd = false) {
    ProjektInfo* p = Make(name, tracks, frames, stereo, 16, hd);
    int t = 0;
    // Each track gets its own seed, so a result written to the wrong track cannot pass for the
    // right one.
    for (SampleInfo* s = GetTrack(p, 0); s; s = NextEntry(s), ++t)
      sample_values::Fill(s, Noise(s->si_Length, 100 + t));
    return p;
  }
  static std::vector<double> AsDouble(const Values& v, double unit = 1.0) {
    std::vector<double> h;
    for (int x : v) h.push_back(x * unit);
    return h;
  }
};

TEST_F(ConvolutionTest, SizesFollowTheImpulseLength) {
  // The block is a power of two that holds the impulse, and the transform is twice the block,
  // which leaves room for a block's tail: 1000 gives 1024 and 2048.
  EXPECT_EQ(ConvolutionSizesFor(1000).block, 1024);
  EXPECT_EQ(ConvolutionSizesFor(1000).fft, 2048);
  EXPECT_EQ(ConvolutionSizesFor(1048572).block, 1048576);
  EXPECT_EQ(ConvolutionSizesFor(1048572).fft, 2097152);
  // 524289 is one more than 2 to the 19th, so the block has to go up to the next power, 1048576.
  EXPECT_EQ(ConvolutionSizesFor(524289).fft, 2097152);
  // Past the longest impulse the sizes stop growing.
  EXPECT_EQ(ConvolutionSizesFor(2000000).fft, 2097152);
  EXPECT_EQ(ConvolutionSizesFor(1).block, 2);

  const RoomSimSizes high = RoomSimSizesFor(1000, 50, 2);
  // Half of 1000 comes to 499, not 500, because the factor for one per cent lies slightly below
  // 0.01 and the product is cut to a whole number. The early part, 99, is a fifth of 499, cut in
  // the same way.
  EXPECT_EQ(high.used, 499);
  EXPECT_EQ(high.early, 99);
  EXPECT_EQ(high.block, 512);
  EXPECT_EQ(high.fft, 1024);
  EXPECT_EQ(high.points, 499);
  // Normal quality works on pairs of samples: 499 frames give 249 points, and the transform halves
  // with them.
  const RoomSimSizes normal = RoomSimSizesFor(1000, 50, 1);
  EXPECT_EQ(normal.fft, 512);
  EXPECT_EQ(normal.points, 249);
  EXPECT_EQ(RoomSimSizesFor(600000, 100, 2).used, kMaxRoomImpulse - 1);  // the hundredth below 0.01
}

TEST_F(ConvolutionTest, EqualsDirectConvolutionOverTheSpan) {
  ProjektInfo* p = Target("TARGET.RAP", 5000);
  const Values before = Read(GetTrack(p, 0));
  const Values h = Noise(1000, 3, 30000);
  ProjektInfo* imp = Impulse("IMP.RAP", h);
  for (int db : {-10, 6}) {
    // The effect overwrites the track, so each level must start from the same input again.
    sample_values::Fill(GetTrack(p, 0), before);
    TheConvolutionSettings().cv_Db = static_cast<int16_t>(db);
    TheConvolutionSettings().cv_Orig = 30;
    // The end is exclusive: frame 4320 is the last one processed and 4321 must stay as it was.
    ASSERT_EQ(ConvolveProjekt(p, imp, 700, 4321), 1);
    const Values after = Read(GetTrack(p, 0));
    const Values x(before.begin() + 700, before.begin() + 4321);
    // The scale is 2e-6 times the level as an amplitude factor: +6 dB gives about 3.99e-6 and -10
    // dB about 6.3e-7. The dry share of 30 is in per cent, hence 0.3.
    const Values want = PlainConvolve(x, AsDouble(h), 2e-6 * std::pow(10.0, db * 0.05), 0.3);
    ExpectNear(Values(after.begin() + 700, after.begin() + 4321), want);
    // Outside the span nothing changes; its last frame is written too.
    EXPECT_EQ(Values(after.begin(), after.begin() + 700), Values(before.begin(), before.begin() + 700));
    EXPECT_EQ(Values(after.begin() + 4321, after.end()), Values(before.begin() + 4321, before.end()));
  }
}

// sox's fir with the coefficients 2e-6 G h gives the same output, its own
// shifted by (N - 1) / 2 samples earlier. Skipped where sox is not there.
TEST_F(ConvolutionTest, EqualsSoxFir) {
  if (std::system("sox --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
  const int32_t n = 4000;
  ProjektInfo* p = Target("TARGET.RAP", n);
  const Values x = Read(GetTrack(p, 0));
  const Values h = Noise(301, 6, 30000);
  ProjektInfo* imp = Impulse("IMP.RAP", h);
  TheConvolutionSettings().cv_Db = 6;
  // A fir filter has no dry path, so the dry share must be zero for the two outputs to be
  // comparable.
  TheConvolutionSettings().cv_Orig = 0;
  ASSERT_EQ(ConvolveProjekt(p, imp, 0, n), 1);
  const Values y = Read(GetTrack(p, 0));

  const std::string in = TempDir() + "in.raw", out = TempDir() + "out.raw", coefs = TempDir() + "coefs.txt";
  {
    // The inner block closes both streams on leaving, so sox finds complete files.
    std::ofstream raw(in, std::ios::binary);
    for (int v : x) {
      const int16_t s = static_cast<int16_t>(v);
      raw.write(reinterpret_cast<const char*>(&s), 2);
    }
    std::ofstream c(coefs);
    // 17 significant digits carry a double through text without loss.
    c.precision(17);
    for (int v : h) c << 2e-6 * std::pow(10.0, 6 * 0.05) * v << "\n";
  }
  const std::string raw = " -t raw -r 44100 -e signed -b 16 -c 1 ";
  // -D turns off sox's dither, whose added noise would disturb a comparison to within one step.
  ASSERT_EQ(std::system(("sox -D" + raw + in + raw + out + " fir " + coefs + " 2>/dev/null").c_str()), 0);
  std::ifstream got(out, std::ios::binary);
  Values sox;
  for (int16_t s; got.read(reinterpret_cast<char*>(&s), 2);) sox.push_back(s);
  // For 301 coefficients the shift is 150: sox's first sample matches y[150], and 3850 of the 4000
  // samples can be compared.
  const size_t shift = (h.size() - 1) / 2;
  ASSERT_GE(sox.size() + shift, y.size());
  ExpectNear(Values(y.begin() + shift, y.end()), Values(sox.begin(), sox.begin() + (y.size() - shift)));
}

TEST_F(ConvolutionTest, LongImpulseUsesTheLongTransform) {
  // Values at the end of a 1048572-frame impulse must not wrap into the
  // start of the output, as they would with too short a transform.
  Values h(kMaxConvolutionImpulse, 0);
  h[0] = 10000;
  // With a transform of only 1048576 points, the last impulse value at 1048571 and input frame
  // 1499 would meet at 1050070, which wraps round to output 1494. The loud tail would thus spoil
  // most of the 1500 frames.
  for (size_t i = h.size() - 600; i < h.size(); ++i) h[i] = 32767;
  ProjektInfo* imp = Impulse("LONG.RAP", h);
  ProjektInfo* p = Target("TARGET.RAP", 1500);
  const Values x = Read(GetTrack(p, 0));
  TheConvolutionSettings().cv_Db = 20;
  TheConvolutionSettings().cv_Orig = 0;
  ASSERT_EQ(ConvolveProjekt(p, imp, 0, 1500), 1);
  // Within 1500 frames only h[0] is reached, so the expected output is the input times 10000 x
  // 2e-5, a fifth of it.
  ExpectNear(Read(GetTrack(p, 0)), PlainConvolve(x, {10000.0}, 2e-5, 0.0));
}

TEST_F(ConvolutionTest, LevelsAndDryShare) {
  ProjektInfo* p = Target("TARGET.RAP", 3000);
  const Values x = Read(GetTrack(p, 0));
  // A silent impulse with the whole unprocessed share: unchanged.
  ProjektInfo* silent = Impulse("SILENT.RAP", Values(100, 0));
  TheConvolutionSettings().cv_Orig = 100;
  ASSERT_EQ(ConvolveProjekt(p, silent, 0, 3000), 1);
  EXPECT_EQ(Read(GetTrack(p, 0)), x);

  // +20 dB and one full-scale sample: about -3.7 dB.
  Values one(50, 0);
  one[0] = 32767;
  ProjektInfo* spike = Impulse("SPIKE.RAP", one);
  TheConvolutionSettings().cv_Orig = 0;
  TheConvolutionSettings().cv_Db = 20;
  // 32767 x 2e-5 is 0.655, and 20 log10 of that is -3.67 dB.
  ASSERT_EQ(ConvolveProjekt(p, spike, 0, 3000), 1);
  const Values y = Read(GetTrack(p, 0));
  double ex = 0, ey = 0;
  for (size_t i = 0; i < x.size(); ++i) ex += double(x[i]) * x[i], ey += double(y[i]) * y[i];
  // Levels are compared through the energy of the whole run; the small margin takes up what
  // truncation removes from each sample.
  EXPECT_NEAR(10 * std::log10(ey / ex), -3.67, 0.05);

  // An 8-bit impulse gives a 16-bit one's level.
  sample_values::Fill(GetTrack(p, 0), x);
  Values one8(50, 0);
  // 127 must weigh as much as 32767. A plain factor of 256 would make it 32512, and an input of
  // 20000 would come out about 102 steps too low, far outside the one step allowed.
  one8[0] = 127;
  ProjektInfo* spike8 = Impulse("SPIKE8.RAP", one8, false, 8);
  ASSERT_EQ(ConvolveProjekt(p, spike8, 0, 3000), 1);
  ExpectNear(Read(GetTrack(p, 0)), y);
}

TEST_F(ConvolutionTest, LayoutsPairChannelsAndRefuseTheRest) {
  struct Case {
    int tracks;
    bool stereo;
    int impTracks;
    bool impStereo;
    size_t pairs;
  };
  // Where a layout is accepted, the number of pairs equals the target's channels: one for a mono
  // track, two for two mono tracks or one stereo track. A single impulse channel serves both. Zero
  // stands for a refusal, as for three tracks or two stereo ones.
  const Case cases[] = {{1, false, 1, false, 1}, {1, false, 2, false, 1}, {1, false, 1, true, 1},
                        {2, false, 2, false, 2}, {2, false, 1, false, 2}, {2, false, 1, true, 2},
                        {1, true, 1, true, 2},   {1, true, 1, false, 2},  {1, true, 2, false, 2},
                        {3, false, 1, false, 0}, {2, true, 2, false, 0}};
  for (const Case& c : cases) {
    ProjektInfo* p = Make("T.RAP", c.tracks, 10, c.stereo);
    ProjektInfo* i = Make("I.RAP", c.impTracks, 10, c.impStereo);
    EXPECT_EQ(effects::ConvolutionPairs(p, i).size(), c.pairs) << c.tracks << c.stereo << c.impTracks;
    // Both projects are closed in each round because the next one makes them again under the same
    // names.
    CloseProjektWindow(p);
    CloseProjektWindow(i);
  }
  // A refused layout changes nothing and says why.
  ProjektInfo* p = Target("THREE.RAP", 100, false, 3);
  const Values before = Read(GetTrack(p, 2));
  ProjektInfo* imp = Impulse("IMP.RAP", Noise(10, 1));
  ui->shown.clear();
  EXPECT_EQ(ConvolveProjekt(p, imp, 0, 100), 0);
  EXPECT_EQ(RoomSimProcess(p, imp, 0, 100), 0);
  // Each of the two effects must give its own single message; the count is asserted first, because
  // the entry is indexed next.
  ASSERT_EQ(ui->shown.size(), 2u);
  EXPECT_EQ(ui->shown[0].text, effects::kLayoutRefused);
  EXPECT_EQ(Read(GetTrack(p, 2)), before);
}

TEST_F(ConvolutionTest, StereoTargetWithMonoImpulse) {
  ProjektInfo* p = Target("STEREO.RAP", 2000, true);
  const Values before = Read(GetTrack(p, 0));
  const Values h = Noise(300, 9, 30000);
  ProjektInfo* imp = Impulse("IMP.RAP", h);
  TheConvolutionSettings().cv_Db = 0;
  TheConvolutionSettings().cv_Orig = 20;
  // The bounds count frames, not interleaved values, so after splitting the same 100 and 1900
  // apply to each channel.
  ASSERT_EQ(ConvolveProjekt(p, imp, 100, 1900), 1);
  const Values after = Read(GetTrack(p, 0));
  for (int ch = 0; ch < 2; ++ch) {
    const Values x = Channel(before, 2, ch);
    const Values y = Channel(after, 2, ch);
    ExpectNear(Values(y.begin() + 100, y.begin() + 1900),
               PlainConvolve(Values(x.begin() + 100, x.begin() + 1900), AsDouble(h), 2e-6, 0.2));
    // These are the neighbours just outside the span on either side; an offset mistaken by one
    // frame or one channel would change them.
    EXPECT_EQ(y[99], x[99]);
    EXPECT_EQ(y[1900], x[1900]);
  }
}

TEST_F(ConvolutionTest, EmptyImpulseIsRefused) {
  ProjektInfo* p = Target("TARGET.RAP", 100);
  ProjektInfo* empty = Make("EMPTY.RAP", 1, 0);
  ui->shown.clear();
  EXPECT_EQ(ConvolveProjekt(p, empty, 0, 100), 0);
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(ui->shown[0].id, 210);
  // A room cut of 5 % of 10 frames uses nothing.
  ProjektInfo* tiny = Impulse("TINY.RAP", Noise(10, 2));
  // 5 % of 10 frames is half a frame, which is cut to 0. The room answers with 208, the message
  // the dialog test expects for a blank choice, while an empty impulse in the convolution gives
  // 210.
  TheRoomSimSettings().rsm_Length = 5;
  EXPECT_EQ(RoomSimProcess(p, tiny, 0, 100), 0);
  ASSERT_EQ(ui->shown.size(), 2u);
  EXPECT_EQ(ui->shown[1].id, 208);
}

// --- room simulation ---------------------------------------------------------

// The room's steps in plain double code: the impulse cut, halved for
// "normal", shaped, its spectrum damped, convolved and written back.
Values PlainRoom(const Values& x, const Values& s, const RoomSimSettings& r) {
  const bool high = r.rsm_Quality == 2;
  // The sizes, the envelope and the damping weights come from the tested code itself, so this
  // reference proves only how they are combined; their own values are checked in separate tests.
  // RoomEnvelope takes its early and late levels from TheRoomSimSettings(), not from r, so the two
  // must agree when this is called.
  const RoomSimSizes z = RoomSimSizesFor(static_cast<int32_t>(s.size()), r.rsm_Length, high ? 2 : 1);
  const double g = std::pow(10.0, r.rsm_Db * 0.05);
  std::vector<double> h(static_cast<size_t>(z.points));
  for (int32_t j = 0; j < z.points; ++j)
    h[j] = (high ? s[j] : (s[2 * j] + s[2 * j + 1]) * 0.5) * g * RoomEnvelope(z.points, j, z.early, z.used);
  // The impulse as the blocks see it: circular over F points, its spectrum
  // weighted when damped.
  const int32_t F = z.fft, B = F / 2;
  std::vector<double> hc(F, 0);
  std::copy(h.begin(), h.end(), hc.begin());
  const std::vector<float> w = RoomDampingWeights(F, r.rsm_LowDamp, r.rsm_HighDamp);
  // No weights means no damping, and the impulse stays as cut, padded with zeros.
  if (!w.empty()) {
    std::vector<double> re(F, 0), im(F, 0);
    // The impulse is real, so the bins from 0 to F/2 describe the whole spectrum.
    for (int32_t k = 0; k <= F / 2; ++k)
      for (size_t j = 0; j < h.size(); ++j) {
        const double a = -2 * M_PI * double(k) * double(j) / F;
        re[k] += h[j] * std::cos(a), im[k] += h[j] * std::sin(a);
      }
    for (int32_t n = 0; n < F; ++n) {
      // Bins 0 and F/2 have no mirrored partner and count once, while those between count twice.
      // At F/2 the cosine is +1 for even n and -1 for odd n.
      double v = re[0] * w[0] + re[F / 2] * w[F / 2] * (n % 2 ? -1 : 1);
      for (int32_t k = 1; k < F / 2; ++k) {
        const double a = 2 * M_PI * double(k) * double(n) / F;
        v += 2 * w[k] * (re[k] * std::cos(a) - im[k] * std::sin(a));
      }
      hc[n] = v / F;
    }
  }
  const double dry = r.rsm_Orig * 0.01;
  std::vector<double> pts;
  if (high) {
    pts.assign(x.begin(), x.end());
  } else {
    // Normal quality averages neighbouring samples; with an odd count the last one stands alone,
    // so 2251 samples give 1126 points.
    for (size_t k = 0; 2 * k < x.size(); ++k)
      pts.push_back(2 * k + 1 < x.size() ? (x[2 * k] + x[2 * k + 1]) * 0.5 : x[2 * k]);
  }
  // Blocks of B points, each convolved circularly over F points and added.
  std::vector<double> y(pts.size() + F, 0);
  // Weighting the spectrum can spread the impulse over all F points, so its end wraps within each
  // block. The reference must therefore cut blocks of the same B points; one long direct sum would
  // differ. A block starts below pts.size() and writes F points, so the extra F entries in y are
  // enough.
  for (size_t b = 0; b < pts.size(); b += B)
    for (int32_t j = 0; j < B && b + j < pts.size(); ++j)
      for (int32_t n = 0; n < F; ++n) y[b + n] += 2e-6 * pts[b + j] * hc[(n - j + F) % F];
  if (high) {
    Values out(x.size());
    for (size_t i = 0; i < x.size(); ++i) out[i] = Store16(y[i] + dry * x[i]);
    return out;
  }
  Values out(x.size());
  // Each half-rate point yields two samples: the odd one takes twice y[k], the even one y[k - 1] +
  // y[k], which is twice the value midway between them. The doubling makes up for a sum with half
  // as many products. The dry share is taken from the full-rate input, so it keeps its detail.
  for (size_t k = 0; k < pts.size(); ++k) {
    out[2 * k] = Store16((k ? y[k - 1] : 0) + y[k] + dry * x[2 * k]);
    if (2 * k + 1 < x.size()) out[2 * k + 1] = Store16(2 * y[k] + dry * x[2 * k + 1]);
  }
  return out;
}

TEST_F(ConvolutionTest, RoomEnvelopeAndDampingRows) {
  // This is a reference to the shared settings, so the changes below reach RoomEnvelope, which has
  // no parameter for them.
  RoomSimSettings& r = TheRoomSimSettings();
  r.rsm_Early = 100;
  r.rsm_Late = 100;
  for (int k : {0, 50, 99, 100, 500, 999}) EXPECT_DOUBLE_EQ(RoomEnvelope(1000, k, 99, 499), 1.0);
  r.rsm_Early = 50;
  r.rsm_Late = 0;
  // d = 1000 x 99 / 499 = 198
  EXPECT_NEAR(RoomEnvelope(1000, 0, 99, 499), std::pow(0.5, 6.0), 1e-12);
  EXPECT_DOUBLE_EQ(RoomEnvelope(1000, 198, 99, 499), 1.0);
  // The exponent falls evenly from 6 at the first point to 0 at d = 198, so halfway, at 99, it is
  // 3. The base is the early level, 50 % giving 0.5.
  EXPECT_NEAR(RoomEnvelope(1000, 99, 99, 499), std::pow(0.5, 3.0), 1e-12);
  // After d the exponent climbs from 0 back to 6 at the end. With a late level of 0 the base is
  // still 0.15, so the tail fades strongly but does not reach zero.
  EXPECT_NEAR(RoomEnvelope(1000, 1000, 99, 499), std::pow(0.15, 6.0), 1e-12);
  // No early span: the late part from the first point, no division by 0.
  EXPECT_DOUBLE_EQ(RoomEnvelope(8, 0, 0, 8), 1.0);
  // Point 4 of 8 is halfway through the late part, hence the exponent 3.
  EXPECT_NEAR(RoomEnvelope(8, 4, 0, 8), std::pow(0.15, 3.0), 1e-12);

  EXPECT_TRUE(RoomDampingWeights(1024, 100, 100).empty());
  const std::vector<float> low = RoomDampingWeights(1024, 0, 100);
  // A transform of 1024 points has 1024 / 2 + 1 = 513 bins to weight.
  ASSERT_EQ(low.size(), 513u);
  // The factor is a float widened to double; writing 1.0 / 30 here would give a slightly different
  // number, which the power of 450 enlarges. c is about 96.67.
  const double c = 2900 * double(0.033333335f);
  EXPECT_FLOAT_EQ(low[512], 1.0f);
  EXPECT_FLOAT_EQ(low[256], float(std::pow(1 - (100 - c) * 0.01 * 0.5 * 256 / 1024, 450)));
  // Low damping leaves the top bin at 1 and weakens downwards, to about 0.15 at bin 256 and 0.023
  // at bin 0.
  EXPECT_FLOAT_EQ(low[0], float(std::pow(1 - (100 - c) * 0.01 * 0.5 * 512 / 1024, 450)));
  const std::vector<float> both = RoomDampingWeights(1024, 100, 0);
  EXPECT_FLOAT_EQ(both[0], 1.0f);
  EXPECT_FLOAT_EQ(both[256], float(std::pow(1 - 0.25 * 0.5, 16)));
  // High damping runs the other way: 1 at bin 0, about 0.12 in the middle and 0.75 to the 16th,
  // about 0.01, at the top.
  EXPECT_FLOAT_EQ(both[512], float(std::pow(1 - 0.5 * 0.5, 16)));
}

TEST_F(ConvolutionTest, RoomQualitiesEqualPlainCode) {
  const Values s = Noise(1000, 5, 30000);
  ProjektInfo* imp = Impulse("REV.RAP", s);
  // From 250 to 2501 there are 2251 samples, an odd count, so the normal quality also meets a last
  // point without a partner.
  ProjektInfo* p = Target("TARGET.RAP", 2501);
  const Values before = Read(GetTrack(p, 0));
  struct Case {
    int quality, length, early, late, low, high, orig, db;
  };
  // The first three cases have both damping values at 100 and run without weights; the last two,
  // at 30 and 60, go through the weighted spectrum in both qualities.
  const Case cases[] = {{2, 50, 60, 30, 100, 100, 40, 0},
                        {1, 50, 60, 30, 100, 100, 40, 3},
                        {3, 100, 100, 100, 100, 100, 0, -5},
                        {2, 20, 80, 50, 30, 60, 50, 0},
                        {1, 20, 80, 50, 30, 60, 50, 0}};
  for (const Case& c : cases) {
    sample_values::Fill(GetTrack(p, 0), before);
    RoomSimSettings& r = TheRoomSimSettings();
    r.rsm_Quality = c.quality;
    r.rsm_Length = c.length;
    r.rsm_Early = c.early;
    r.rsm_Late = c.late;
    r.rsm_LowDamp = c.low;
    r.rsm_HighDamp = c.high;
    r.rsm_Orig = c.orig;
    r.rsm_Db = static_cast<int16_t>(c.db);
    ASSERT_EQ(RoomSimProcess(p, imp, 250, 2501), 1);
    const Values after = Read(GetTrack(p, 0));
    RoomSimSettings asRun = r;
    if (asRun.rsm_Quality == 3) asRun.rsm_Quality = 1;  // "low" runs as "normal"
    // The trace names the failing case: 1020 is quality 1 with a length of 20.
    SCOPED_TRACE(c.quality * 1000 + c.length);
    ExpectNear(Values(after.begin() + 250, after.end()),
               PlainRoom(Values(before.begin() + 250, before.end()), s, asRun));
    EXPECT_EQ(Values(after.begin(), after.begin() + 250), Values(before.begin(), before.begin() + 250));
  }
}

TEST_F(ConvolutionTest, AbortReturnsZero) {
  ProjektInfo* p = Target("TARGET.RAP", 20000);
  ProjektInfo* imp = Impulse("IMP.RAP", Noise(64, 1));
  // The abort is set before the call, so the work must stop by itself and return 0.
  ContinueAction = 0;
  EXPECT_EQ(effects::ConvolveChannel({GetTrack(p, 0), 1, 0}, 0, 20000, [] {
              // b keeps only a pointer to the spectrum, so the vector is static in order to
              // outlive the lambda.
              static std::vector<float> s = effects::ImpulseSpectrum(std::vector<float>(64, 1.0f), 128);
              effects::BlockConvolution b;
              b.spectrum = &s;
              b.fftLength = 128;
              return b;
            }(), 0),
            0);
  // The flag is global; left at 0 it would stop the effects in the tests that follow.
  ContinueAction = 1;
  (void)imp;
}

TEST_F(ConvolutionTest, HdProjectLargerThanTheCacheEqualsItsRamCopy) {
  const int32_t limit = TheSampleBase->sb_PageLimit;
  // Stereo 16-bit: a page holds 8192 frames; half again as many pages as
  // the cache keeps.
  const int32_t frames = 8192 * (limit + limit / 2 + 1);
  const Values in = Noise(2 * frames, 8);
  const Values h = Noise(2 * 2000, 4, 30000);
  Values result[2];
  for (bool hd : {false, true}) {
    ProjektBuilder b(hd ? "Big.HDP" : "Big.RAP");
    b.Length(frames).Folder(hd ? TempDir() : "/tmp/");
    if (hd) b.Hd();  // before the layout: it sets the storage word whole
    b.Stereo();
    ProjektInfo* p = b.Make();
    ASSERT_TRUE(p);
    // Both storage kinds start from the same input, so any difference in the results comes from
    // the storage.
    sample_values::Fill(GetTrack(p, 0), in);
    ProjektInfo* imp = Impulse(hd ? "IMP.HDP" : "IMP.RAP", h, true);
    TheConvolutionSettings().cv_Orig = 50;
    ASSERT_EQ(ConvolveProjekt(p, imp, 1000, frames - 10), 1);
    TheRoomSimSettings().rsm_Quality = 1;
    // The room runs on the convolution's output, so an error in either effect reaches the final
    // comparison.
    ASSERT_EQ(RoomSimProcess(p, imp, 5, frames), 1);
    // Even after both effects the number of cached pages must be back within the limit.
    EXPECT_LE(TheSampleBase->sb_Pages.count, limit);
    // false and true serve as the indexes 0 and 1: the RAM result first, the HD result second.
    result[hd] = Read(GetTrack(p, 0));
    DeleteAllProjekts();
  }
  // Without this check two untouched tracks would compare equal and pass.
  EXPECT_NE(result[0], in);
  // No tolerance here: both runs do the same arithmetic, so where the samples are stored must not
  // change a single value.
  ExpectNear(result[1], result[0], 0);
}

}  // namespace
