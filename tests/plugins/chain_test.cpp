// Chains over 16-bit buffers as the mixer hands them: the fits of a
// plug-in's ports to the chain's channels, the exact results of the gain
// and stereo plug-ins, an empty chain, refusals with their one message, and
// a rebuild for a new rate that keeps every setting.
#include <gtest/gtest.h>

#include <vector>

#include "plugins/chain.h"
#include "tests/plugins/plugin_fixture.h"

using namespace plugin_test;

namespace {

using ChainTest = PlugInTest;

// A mono chain takes nothing but one port in and one out. A stereo chain takes 2/2 as it is, 1/1
// with one instance for each channel, and 1/2 as mono in and a pair out. In the refused rows the
// fit is a filler, as it is compared just when ok is true.
TEST(ChainFit, PortsAgainstChannels) {
  struct Row {
    int channels, ins, outs;
    bool ok;
    PlugInFit fit;
  } rows[] = {
      {1, 1, 1, true, PlugInFit::Same},       {1, 2, 2, false, PlugInFit::Same},
      {1, 1, 2, false, PlugInFit::Same},      {2, 2, 2, true, PlugInFit::Same},
      {2, 1, 1, true, PlugInFit::PerChannel}, {2, 1, 2, true, PlugInFit::MonoToPair},
      {2, 2, 1, false, PlugInFit::Same},
  };
  for (const Row& r : rows) {
    PlugInFit fit = PlugInFit::Same;
    EXPECT_EQ(plugins::FitPlugIn(r.channels, r.ins, r.outs, &fit), r.ok) << r.channels << r.ins << r.outs;
    if (r.ok) {
      EXPECT_EQ(fit, r.fit);
    }
  }
}

// Steps of 7919 modulo 65536 from -32768 scatter the values over the 16-bit range: -32768, -24849,
// -16930 and so on. The product is an int, so a count above some 271,000 would overflow it.
std::vector<int16_t> Ramp(int values) {
  std::vector<int16_t> v(static_cast<size_t>(values));
  for (int i = 0; i < values; i++) v[static_cast<size_t>(i)] = static_cast<int16_t>((i * 7919) % 65536 - 32768);
  return v;
}

TEST_F(ChainTest, StereoBufferThroughGainAndStereoEqualsPlainReference) {
  PlugInChain* chain = plugins::NewChain(CHAIN_MIXER, CHAINKIND_MASTER, nullptr, 2);
  ASSERT_TRUE(plugins::AppendPlugIn(chain, kGain));  // one instance a channel
  SetControl(*chain->pc_PlugIns[0], "gain", 1.5f);
  ASSERT_TRUE(plugins::AppendPlugIn(chain, kStereo));
  SetControl(*chain->pc_PlugIns[1], "mix", 0.25f);
  SetControl(*chain->pc_PlugIns[1], "swap", 1.0f);
  // Longer than an instance's block: the chain runs it in pieces.
  const int frames = 9000;
  std::vector<int16_t> buffer = Ramp(2 * frames), in = buffer;
  // The length is in bytes: 9000 frames of two channels of two bytes, 36,000.
  plugins::ProcessChainBuffer16(buffer.data(), frames * 4, chain);
  int wrong = 0;
  for (int i = 0; i < frames; i++) {
    const float l = in[2 * i] / 32768.0f * 1.5f, r = in[2 * i + 1] / 32768.0f * 1.5f;
    // Nothing is clipped between the two plug-ins. With l from 30000 and r from -30000 the gain
    // gives 1.373 and -1.373, and a is 1.03, which saturates to 32767; clipping after the gain
    // would have left 0.75.
    const float a = l + 0.25f * r, b = r + 0.25f * l;
    auto q = [](float v) { return static_cast<int16_t>(std::fmax(-32768.0f, std::fmin(32767.0f, std::nearbyint(v * 32768.0f)))); };
    wrong += buffer[2 * i] != q(b) || buffer[2 * i + 1] != q(a);
  }
  EXPECT_EQ(wrong, 0);
  plugins::FreeChain(chain);
}

TEST_F(ChainTest, MonoPlugInOnAPairSaturationNaNAndEmptyChains) {
  PlugInChain* chain = plugins::NewChain(CHAIN_MIXER, CHAINKIND_AUX, nullptr, 2);
  ASSERT_TRUE(plugins::AppendPlugIn(chain, kSpread));
  EXPECT_EQ(chain->pc_PlugIns[0]->pie_Fit, PlugInFit::MonoToPair);
  // The pair is averaged into the one input, and the right output is its inverse: 1000 and 3000
  // give 2000 and -2000. Two of -32768 invert to 32768, which no 16-bit value holds, so the right
  // ends at 32767.
  std::vector<int16_t> pair = {1000, 3000, -32768, -32768, 32767, 32767};
  plugins::ProcessChainBuffer16(pair.data(), 3 * 4, chain);
  EXPECT_EQ(pair, (std::vector<int16_t>{2000, -2000, -32768, 32767, 32767, -32767}));
  plugins::FreeChain(chain);

  // Beyond full scale saturates; a NaN comes back as silence.
  struct Row {
    // At a gain of 4, 8191 gives 32764 and -8192 gives exactly -32768, both still in range, while
    // 8192 gives 32768 and saturates.
    float gain;
    int channels;
    std::vector<int16_t> in, out;
  } rows[] = {
      {4.0f, 2, {20000, -20000, 100, -100, 8191, -8192, 8192, 1}, {32767, -32768, 400, -400, 32764, -32768, 32767, 4}},
      {4.0f, 1, {20000, -20000, 100, -100, 8191, -8192, 8192, 1, 3}, {32767, -32768, 400, -400, 32764, -32768, 32767, 4, 12}},
      {NAN, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Row& r : rows) {
    PlugInChain* gain = plugins::NewChain(CHAIN_MIXER, CHAINKIND_TRACK, nullptr, r.channels);
    ASSERT_TRUE(plugins::AppendPlugIn(gain, kGain));
    SetControl(*gain->pc_PlugIns[0], "gain", r.gain);
    std::vector<int16_t> b = r.in;
    plugins::ProcessChainBuffer16(b.data(), static_cast<int32_t>(b.size() * 2), gain);
    EXPECT_EQ(b, r.out) << r.gain << " " << r.channels;
    plugins::FreeChain(gain);
  }

  PlugInChain* empty = plugins::NewChain(CHAIN_MIXER, CHAINKIND_TRACK, nullptr, 1);
  std::vector<int16_t> buffer = Ramp(512), in = buffer;
  plugins::ProcessChainBuffer16(buffer.data(), 512 * 2, empty);
  EXPECT_EQ(buffer, in);
  plugins::FreeChain(empty);
}

TEST_F(ChainTest, RefusedPlugInsLeaveTheChainWithOneMessage) {
  struct Row {
    std::string uri;
    int channels;
    const char* reason;
  } rows[] = {{kCrash, 2, "crashed: signal 11"},
              {kFailinst, 1, "no instance"},
              {kStereo, 1, "media type conflict"},
              {"http://tessaroven.test/plugins/none", 2, "not installed"}};
  for (const Row& r : rows) {
    ui->shown.clear();
    PlugInChain* chain = plugins::NewChain(CHAIN_MIXER, CHAINKIND_TRACK, nullptr, r.channels);
    // The gain goes in first, so a size of 1 afterwards shows both that the refused plug-in is not
    // left behind and that the one before it survives.
    ASSERT_TRUE(plugins::AppendPlugIn(chain, kGain));
    EXPECT_FALSE(plugins::AppendPlugIn(chain, r.uri)) << r.uri;
    EXPECT_EQ(chain->pc_PlugIns.size(), 1u);
    ASSERT_EQ(ui->shown.size(), 1u) << r.uri;
    const std::string& text = ui->shown[0].text;
    EXPECT_NE(text.find(r.uri), std::string::npos) << text;
    EXPECT_NE(text.find(r.reason), std::string::npos) << text;
    plugins::FreeChain(chain);
  }
}

TEST_F(ChainTest, RebuildOnlyForANewRateOrChannelCountKeepingSettings) {
  PlugInChain* chain = plugins::NewChain(CHAIN_MIXER, CHAINKIND_TRACK, nullptr, 1);
  ASSERT_TRUE(plugins::AppendPlugIn(chain, kStateful));
  ASSERT_TRUE(plugins::AppendPlugIn(chain, kGain));
  SetControl(*chain->pc_PlugIns[0], "set", 0.5f);
  std::vector<float> one(1, 0.5f);
  float* ch[1] = {one.data()};
  plugins::RunChain(chain, ch, 1);
  // The run above latched 0.5 as the plug-in's scale. With the control back at 0 no later run can
  // latch it again, so after a rebuild the scale can come from the saved state alone.
  SetControl(*chain->pc_PlugIns[0], "set", 0.0f);
  SetControl(*chain->pc_PlugIns[1], "gain", 2.0f);
  // Kept for its address alone; the second rebuild may free the instance, so it must not be
  // followed after that.
  lv2::Instance* before = chain->pc_PlugIns[1]->pie_Instance[0].get();
  plugins::RebuildChainIfNeeded(chain, chain->pc_Rate, 1);
  EXPECT_EQ(chain->pc_PlugIns[1]->pie_Instance[0].get(), before);  // nothing changed: nothing made
  plugins::RebuildChainIfNeeded(chain, 96000, 2);
  ASSERT_EQ(chain->pc_PlugIns.size(), 2u);
  EXPECT_EQ(chain->pc_PlugIns[1]->pie_Fit, PlugInFit::PerChannel);
  std::vector<float> l(1, 0.5f), r(1, -0.25f);
  float* pair[2] = {l.data(), r.data()};
  plugins::RunChain(chain, pair, 1);
  EXPECT_EQ(l[0], 0.5f);     // 0.5 x 0.5 (state) x 2 (gain)
  // -0.25 x 0.5 x 2: the second channel's instance got the state too. Had it started at its
  // default scale of 1, this would be -0.5.
  EXPECT_EQ(r[0], -0.25f);
  plugins::FreeChain(chain);
}

}  // namespace
