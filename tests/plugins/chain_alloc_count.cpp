// 1,000 buffers of 64 tracks, each with a gain chain, through the mixer's
// track stage once the chains run: not one allocation, counted at the
// process's operator new.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "mixer/chain.h"
#include "model/project/viptypes.h"
#include "tests/plugins/plugin_fixture.h"
#include "tests/support/alloc_count.h"

namespace {

using PlugInAllocTest = PlugInTest;

TEST_F(PlugInAllocTest, ThousandBuffersOfSixtyFourChainedTracksAllocateNothing) {
  ProjektInfo* vip = CreateNewVIP(9, 64);
  ASSERT_NE(vip, nullptr);
  for (SampleInfo* t = GetTrack(vip, 0); t; t = NextEntry(t)) {
    t->si_Mix.mt_PlugInChain = plugins::NewChain(CHAIN_MIXER, CHAINKIND_TRACK, vip, 2);
    ASSERT_TRUE(plugins::AppendPlugIn(t->si_Mix.mt_PlugInChain, plugin_test::kGain));
    plugin_test::SetControl(*t->si_Mix.mt_PlugInChain->pc_PlugIns[0], "gain", 0.5f);
    t->si_Mix.mt_Flags |= MT_PLUGINS;
  }
  plugins::RunAllChains(vip);
  const int frames = 256;
  std::vector<int16_t> track(2 * frames), mono(frames);
  for (int k = 0; k < 2 * frames; k++) track[k] = static_cast<int16_t>((k * 7919) % 20000 - 10000);
  alloc_count::allocations = 0;
  alloc_count::counting = true;
  for (int b = 0; b < 1000; b++)
    for (int t = 0; t < 64; t++) ProcessTrackChain(vip, t, 2, track.data(), mono.data(), frames);
  alloc_count::counting = false;
  EXPECT_EQ(alloc_count::allocations.load(), 0);
  // The chains ran: 64,000 halvings leave nothing.
  EXPECT_EQ(std::count(track.begin(), track.end(), 0), 2 * frames);
  plugins::StopAllChains(vip);
}

}  // namespace
