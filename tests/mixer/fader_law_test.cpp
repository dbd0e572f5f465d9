/*
 * Checks how fader positions, volume words and gains turn into one another, how pan words become
 * knob values, and which updates reach the mixer window. Tests write si_Volume or si_Pan on a
 * track, copy it to the strip, then read si_Mix and the calls recorded in window. A word does not
 * always lead back to the position it came from, so the strip keeps mt_FaderPos and mt_Pan of its
 * own, and tests set these before a copy to have them kept or derived.
 */
#include "mixer/fader_law.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mixer/services/window.h"
#include "mixer/strips.h"
#include "tests/mixer/mixer_fixture.h"
#include "tests/support/scripted_ui.h"

namespace {

// Records each control update as a pair of strip and value, in call order. The lists grow across
// calls, so a test clears them before the copy it measures.
struct ShownControls final : MixerWindowView {
  int open = 1;
  std::vector<std::pair<int, int>> faders, knobs;
  int IsMixerWindowOpen() override { return open; }
  void RebuildMixerWindow() override {}
  void ShowStripFader(int strip, int position) override { faders.push_back({strip, position}); }
  void ShowStripPanKnob(int strip, int value) override { knobs.push_back({strip, value}); }
};

class FaderLawTest : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    Service<MixerWindowView>::Install(&window);
  }
  ShownControls window;
};

TEST_F(FaderLawTest, PositionsGiveTheirLevelsAndComeBackWithinTheLawsSteps) {
  // The law climbs 1 dB a position up to 62 and 0.3 dB a position from 63, so 63 is a little
  // quieter than 62. The way back is coarser: 50 returns as 49 and 64 as 67.
  const struct {
    int position;
    float db;
    int back;
  } rows[] = {{0, -70, 0},  {50, -20, 49}, {62, -8, 61}, {63, -8.1f, 61}, {64, -7.8f, 67}, {70, -6, 72},
              {80, -3, 81}, {89, -0.3f, 90}, {90, 0, 90},  {100, 3, 99},    {110, 6, 108}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.position);
    EXPECT_NEAR(FaderLevelDb(row.position), row.db, 1e-4);
    const int32_t word = FaderToVolume(row.position);
    EXPECT_EQ(word, static_cast<int32_t>(std::trunc(std::pow(10.0, row.db * 0.05) * 65535)) - 32768);
    EXPECT_EQ(VolumeToFader(word), row.back);
  }
  // 6 dB is about 1.995 times full scale, word 97991, so a volume word needs more than 16 bits.
  EXPECT_GT(FaderToVolume(110), 32767);
}

TEST_F(FaderLawTest, WordsGiveTheirPositionsAndGains) {
  // The gain is (word + 32768) / 65536, so word 0 gives 0.5. From -32768 down that would be zero
  // or less, and the gain stays at -90 dB instead.
  const struct {
    int32_t word;
    int position;
    double gain;
  } rows[] = {
      {32767, 90, 65535.0 / 65536},
      {0, 72, 0.5},
      {-32768, 0, std::pow(10.0, -4.5)},
      {-40000, 0, std::pow(10.0, -4.5)},
  };
  ProjektInfo* vip = Vip();
  SampleInfo* t = GetTrack(vip, 0);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.word);
    EXPECT_EQ(VolumeToFader(row.word), row.position);
    t->si_Volume = row.word;
    t->si_Mix.mt_FaderPos = -1;  // no position of its own
    mixer::SetMixVolumeFromTrack(vip, t, 0);
    EXPECT_EQ(t->si_Mix.mt_FaderPos, row.position);
    EXPECT_NEAR(t->si_Mix.mt_Gain, row.gain, row.gain * 1e-3);
  }
  // The switch at -8 dB: exactly -8 gives 67, just below 61.
  const double eight = std::pow(10.0, -8 / 20.0) * 65536 - 32768;
  // eight is about -6677.65, so the words tried are -6677 and -6679. The latter is also the word
  // of position 62, which is why 62 comes back as 61.
  EXPECT_EQ(VolumeToFader(static_cast<int32_t>(std::ceil(eight))), 67);
  EXPECT_EQ(VolumeToFader(static_cast<int32_t>(std::floor(eight)) - 1), 61);
}

TEST_F(FaderLawTest, PanKnobAndCurveValues) {
  EXPECT_EQ(PanPercentToValue(0), 32768);
  EXPECT_EQ(PanPercentToValue(100), 0);
  EXPECT_EQ(PanPercentToValue(200), -32768);
  EXPECT_EQ(PanValueToPercent(32768), 0);
  EXPECT_EQ(PanValueToPercent(0), 100);
  EXPECT_EQ(PanValueToPercent(-32768), 200);
  ProjektInfo* vip = Vip();
  SampleInfo* t = GetTrack(vip, 0);
  // With 32767 as full scale, -16384 gives a pan of 0.49998, and a hundred times that, cut to a
  // whole number, is knob 49.
  for (const auto& [word, pan, knob] : {std::tuple{32767, 2.0f, 200}, {0, 1.0f, 100}, {-32767, 0.0f, 0}, {-16384, 0.5f, 49}}) {
    SCOPED_TRACE(word);
    t->si_Pan = word;
    // A pan outside 0 to 2 matches no word, so the copy has to derive it from si_Pan.
    t->si_Mix.mt_Pan = -3;
    window.knobs.clear();
    mixer::SetMixPanFromTrack(vip, t, 0);
    EXPECT_NEAR(t->si_Mix.mt_Pan, pan, 1e-4);
    EXPECT_EQ(window.knobs, (std::vector<std::pair<int, int>>{{0, knob}}));
  }
}

TEST_F(FaderLawTest, PositionsAndPansSetWithTheirWordsStayThroughEveryCopy) {
  ProjektInfo* vip = Vip();
  SampleInfo* t = GetTrack(vip, 2);
  for (int position = 0; position <= 110; position++) {
    // Position and word go in as a matching pair. The word of position 50 alone would read back as
    // 49, so the copy has to leave a position that agrees with its word as it is.
    t->si_Mix.mt_FaderPos = static_cast<float>(position);
    t->si_Volume = FaderToVolume(position);
    for (int round = 0; round < 5; round++) {
      window.faders.clear();
      mixer::SetMixVolumeFromTrack(vip, t, 2);
      ASSERT_EQ(t->si_Mix.mt_FaderPos, position) << round;
      ASSERT_EQ(window.faders, (std::vector<std::pair<int, int>>{{2, position}}));
    }
  }
  for (int knob = 0; knob <= 200; knob++) {
    t->si_Mix.mt_Pan = knob * 0.01f;
    t->si_Pan = PanKnobToWord(knob);
    for (int round = 0; round < 5; round++) {
      window.knobs.clear();
      mixer::SetMixPanFromTrack(vip, t, 2);
      ASSERT_EQ(t->si_Mix.mt_Pan, knob * 0.01f) << round;
      ASSERT_EQ(window.knobs, (std::vector<std::pair<int, int>>{{2, knob}}));
    }
  }
}

TEST_F(FaderLawTest, AClosedMixerOrAStripOutOfViewTouchesNoControl) {
  ProjektInfo* vip = CreateNewVIP(3, 12);
  ASSERT_NE(vip, nullptr);
  vip->pi_MixerStartTrack = 2;
  GetTrack(vip, 1)->si_Volume = 0;
  GetTrack(vip, 10)->si_Volume = 0;
  GetTrack(vip, 5)->si_Volume = 0;
  // Tracks 1 and 10 lie just outside the visible range, yet their strips must still take the new
  // position; the view limits only the control updates.
  SetMixFromTracks(vip);
  EXPECT_EQ(GetTrack(vip, 1)->si_Mix.mt_FaderPos, 72);
  EXPECT_EQ(GetTrack(vip, 10)->si_Mix.mt_FaderPos, 72);
  // Strips 0..7 show tracks 2..9.
  EXPECT_EQ(window.faders.size(), 8u);
  EXPECT_EQ(window.faders[3], (std::pair<int, int>{3, 72}));
  window.faders.clear();
  window.knobs.clear();
  window.open = 0;
  GetTrack(vip, 5)->si_Volume = 32767;
  SetMixFromTracks(vip);
  EXPECT_EQ(GetTrack(vip, 5)->si_Mix.mt_FaderPos, 90);
  EXPECT_TRUE(window.faders.empty());
  EXPECT_TRUE(window.knobs.empty());
  SetMixFromTracks(nullptr);
}

TEST_F(FaderLawTest, AnIndexOutsideTheTracksIsAnInternalError) {
  // Created before the lookups so that it receives their messages. Indices 8 and -1 bring one each
  // and the valid index 7 none, hence two.
  ScriptedUi ui;
  ProjektInfo* vip = Vip();
  EXPECT_EQ(GetMixTrackPtr(vip, 8), nullptr);
  EXPECT_EQ(GetMixTrackPtr(vip, -1), nullptr);
  EXPECT_EQ(GetMixTrackPtr(vip, 7), &GetTrack(vip, 7)->si_Mix);
  ASSERT_EQ(ui.shown.size(), 2u);
  EXPECT_NE(ui.shown[0].text.find("GetMixTrackPtr fails!"), std::string::npos);
  EXPECT_NE(ui.shown[0].text.find("Mixer"), std::string::npos);
}

}  // namespace
