/*
 * Drives PlayParameterRules, the logic behind the play parameter controls, without a window. Each
 * edit goes in through an On... handler, and the tests check that the other fields, the project's
 * rate and the engine's PlaySpeed follow. The factor ties these values together: slider,
 * halftones, internal rate and output tempo are all derived from it, while PlaySpeed takes it only
 * with varipitch on. One rules object usually serves a whole test, so each step starts from the
 * state the last one left.
 */
#include "engine/transport/play_parameters.h"

#include <cmath>

#include "tests/engine/transport/transport_fixture.h"

namespace {

using PlayParametersTest = TransportTest;

TEST_F(PlayParametersTest, OpeningShowsTheProjectAndTheSettings) {
  {
    // With no current project the rules fall back to these values; the block ends before a project
    // is made.
    PlayParameterRules none;
    EXPECT_EQ(none.rate(), 22050);
    EXPECT_EQ(none.sourceTempo(), 100.0);
    EXPECT_EQ(none.outputTempo(), 100.0);
    EXPECT_EQ(none.rateButton(), 3);
  }
  ProjektInfo* p = Current(1000, 0, 1000, 100);
  p->pi_Rate = 44100;
  p->pi_Tempo = 120.0;
  TheSettings.PlayDevice = 0;
  PlayParameterRules r;
  // The slider shows trunc(factor * 250) + 500, so normal speed stands at 750 and 0 in the middle
  // at 500.
  EXPECT_EQ(r.variSlider(), 750);
  EXPECT_EQ(r.factor(), 1.0);
  // The rate slider begins at 6000 Hz and moves in steps of 2 Hz, so 44100 stands at 19050.
  EXPECT_EQ(r.rateSlider(), (44100 - 6000) / 2);
  EXPECT_EQ(r.rateButton(), 1);
  EXPECT_EQ(r.Field(PP_RATE_FIELD), "44100");
  EXPECT_EQ(r.Field(PP_PITCH), "1.000000");
  EXPECT_EQ(r.Field(PP_HALFTONES), "0");
  EXPECT_EQ(r.Field(PP_INTRATE), "44100");
  EXPECT_EQ(r.Field(PP_BPM_ORIG), "120.000000");
  EXPECT_EQ(r.Field(PP_BPM_OUT), "120.000000");
}

TEST_F(PlayParametersTest, VaripitchControls) {
  ProjektInfo* p = Current(1000, 0, 1000, 100);
  p->pi_Rate = 44100;
  p->pi_Tempo = 120.0;
  TheSettings.Flags |= FLAGS_VARIPITCH;
  PlayParameterRules r;
  r.OnVaripitchSlider(750);
  // Above the middle 499.5 is taken off, below it 500.5. The extra half step survives the
  // truncation on the way back: 1.002 * 250 is 250.5, which gives position 750 again.
  EXPECT_DOUBLE_EQ(r.factor(), (750 - 499.5) * 0.004);
  EXPECT_EQ(r.Field(PP_PITCH), "1.002000");
  EXPECT_EQ(PlaySpeed, r.factor());
  r.OnVaripitchSlider(250);
  EXPECT_DOUBLE_EQ(r.factor(), (250 - 500.5) * 0.004);
  struct Row {
    int field;
    const char* text;
    double factor;
    int32_t halftones;
  };
  const std::vector<Row> rows = {
      {PP_HALFTONES, "12", 2.0, 12},
      {PP_HALFTONES, "-12", std::pow(0.9438743076563968, 12), -12},
      {PP_HALFTONES, "0", 1.0, 0},
      {PP_PITCH, "-1.5", -1.5, 7},
      {PP_PITCH, "3", 2.0, 12},
      {PP_INTRATE, "22050", 0.5, -12},
      {PP_BPM_OUT, "180", 1.5, 7},
      {PP_BPM_ORIG, "90", 2.0, 12},  // output 180 over 90
      {PP_BPM_ORIG, "0", 2.0, 12},   // taken as 1.0: 360 / 1 held at 2
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // The original tempo is judged against the output tempo, so that is fixed first: 180 over 120
    // gives 1.5, and typing 90 then gives 2.0.
    if (row.field == PP_BPM_ORIG) r.OnBpmOutField("180");
    switch (row.field) {
      case PP_HALFTONES: r.OnHalftonesField(row.text); break;
      case PP_PITCH: r.OnPitchField(row.text); break;
      case PP_INTRATE: r.OnIntRateField(row.text); break;
      case PP_BPM_OUT: r.OnBpmOutField(row.text); break;
      case PP_BPM_ORIG: r.OnBpmOrigField(row.text); break;
    }
    EXPECT_NEAR(r.factor(), row.factor, 1e-12);
    EXPECT_EQ(r.halftones(), row.halftones);
    EXPECT_EQ(r.variSlider(), static_cast<int32_t>(std::trunc(r.factor() * 250)) + 500);
    // The added half hertz absorbs the rounding of the halftone ratio: 44100 * 0.49999997 would
    // truncate to 22049, while 44100.5 gives 22050.
    EXPECT_EQ(r.internalRate(), static_cast<int32_t>(std::trunc(44100.5 * r.factor())));
    EXPECT_EQ(r.outputTempo(), r.sourceTempo() * r.factor());
    EXPECT_EQ(PlaySpeed, r.factor());
  }
  EXPECT_EQ(r.sourceTempo(), 1.0);
  EXPECT_NEAR(std::pow(0.9438743076563968, 12), 0.49999997, 1e-8);
  // Off: the engine plays at 1.0, the factor stays shown; on again restores it.
  r.OnPitchField("1.5");
  r.OnVaripitchActive(false);
  EXPECT_EQ(PlaySpeed, 1.0);
  EXPECT_EQ(r.factor(), 1.5);
  EXPECT_FALSE(TheSettings.Flags & FLAGS_VARIPITCH);
  r.OnVaripitchSlider(800);
  EXPECT_EQ(PlaySpeed, 1.0);
  // The slider moved the factor while varipitch was off, so 1.5 is typed again before switching
  // on.
  r.OnPitchField("1.5");
  r.OnVaripitchActive(true);
  EXPECT_EQ(PlaySpeed, 1.5);
  // A factor that is no number keeps the last one: typed, or an output tempo over a tempo of 0.
  r.OnPitchField("nan");
  EXPECT_EQ(r.factor(), 1.5);
  r.OnPitchField("abc");
  EXPECT_EQ(r.factor(), 1.5);
  p->pi_Tempo = 0;
  PlayParameterRules zeroTempo;
  zeroTempo.OnPitchField("1.25");
  // 0 over a tempo of 0 is not a number, so the 1.25 typed before must remain.
  zeroTempo.OnBpmOutField("0");
  EXPECT_EQ(zeroTempo.factor(), 1.25);
  EXPECT_FALSE(std::isnan(PlaySpeed));
}

TEST_F(PlayParametersTest, RatesReachTheProject) {
  ProjektInfo* p = Current(1000, 0, 1000, 100);
  p->pi_Rate = 44100;
  p->pi_Tempo = 120.0;
  TheSettings.Flags |= FLAGS_VARIPITCH;
  PlayParameterRules r;
  // A factor other than 1.0 going in, so the checks below show that a rate button resets it.
  r.OnPitchField("1.5");
  for (int i = 0; i < 5; ++i) {
    r.OnRateButton(i);
    EXPECT_EQ(p->pi_Rate, kPlayRates[i]);
    EXPECT_EQ(r.rateButton(), i);
    EXPECT_EQ(r.rateSlider(), (kPlayRates[i] - 6000) / 2);
    EXPECT_EQ(r.Field(PP_RATE_FIELD), std::to_string(kPlayRates[i]));
    EXPECT_EQ(r.factor(), 1.0);
    EXPECT_EQ(PlaySpeed, 1.0);
  }
  for (int32_t v : {0, 1, 19050, 21000}) {
    r.OnRateSlider(v);
    EXPECT_EQ(p->pi_Rate, 6000 + 2 * v);
    EXPECT_EQ(r.Field(PP_RATE_FIELD), std::to_string(6000 + 2 * v));
    // A button is lit only when the rate equals one of the presets; -1 means none is.
    EXPECT_EQ(r.rateButton(), v == 19050 ? 1 : v == 21000 ? 0 : -1);
  }
  // Typed with snap on (grid shown, snap definition, a tempo): one beat.
  p->pi_SnapOn = 1;
  p->pi_ShowGrid = 1;
  p->pi_SnapMode = 3;
  p->pi_GridOffset = 77;
  r.OnRateField("48000");
  EXPECT_EQ(p->pi_Rate, 48000);
  EXPECT_EQ(r.rateButton(), 0);
  // 48000 * 60 / 120 samples make one beat; the grid offset of 77 is cleared along with it.
  EXPECT_EQ(p->pi_SamplesPerBeat, 24000.0);
  EXPECT_EQ(p->pi_GridOffset, 0);
  // A rate of 0 or below, or no number, is shown but never reaches the project.
  for (const char* bad : {"0", "-44100", "x", "nan", ""}) {
    r.OnRateField(bad);
    EXPECT_EQ(r.Field(PP_RATE_FIELD), bad);
    EXPECT_EQ(p->pi_Rate, 48000) << bad;
  }
  // A project window activated: its rate shown and written, the factor kept.
  r.OnPitchField("1.5");
  ProjektInfo* q = MakeRamp(2, 1000);
  q->pi_Rate = 32000;
  r.ShowPlayRate(q);
  EXPECT_EQ(r.rateButton(), 2);
  // Unlike a rate button, showing another project leaves the factor alone.
  EXPECT_EQ(r.factor(), 1.5);
  EXPECT_EQ(PlaySpeed, 1.5);
  EXPECT_EQ(r.internalRate(), static_cast<int32_t>(32000.5 * 1.5));
  q->pi_Rate = 12345;
  r.ShowPlayRate(q);
  EXPECT_EQ(r.rateButton(), -1);
  EXPECT_EQ(r.Field(PP_RATE_FIELD), "12345");
  // Steps of 2 Hz cannot hold an odd rate: the slider stands at 3172, while the field keeps the
  // exact 12345.
  EXPECT_EQ(r.rateSlider(), (12345 - 6000) / 2);
  EXPECT_EQ(r.factor(), 1.5);
}

TEST_F(PlayParametersTest, PlayPlayLoopAndStop) {
  ProjektInfo* p = Current(100000, 0, 1000, 100);
  Select(p, 0, 10000);
  PlayParameterRules r;
  p->pi_PlayOptions = PLAYOPT_REVERSE;
  r.OnPlay();
  EXPECT_TRUE(IsPlaying);
  // Play replaces the options outright, so the reverse flag is gone; a second press stops.
  EXPECT_EQ(p->pi_PlayOptions, PLAYOPT_ONCE);
  r.OnPlay();
  EXPECT_FALSE(IsPlaying);
  RunUntilClosed();
  p->pi_PlayOptions = PLAYOPT_ONCE | PLAYOPT_INTO_RANGE | PLAYOPT_REVERSE;
  r.OnPlayLoop();
  EXPECT_TRUE(IsPlaying);
  // Loop play clears the flags that would end or confine the loop.
  EXPECT_EQ(p->pi_PlayOptions & (PLAYOPT_ONCE | PLAYOPT_INTO_RANGE), 0u);
  r.OnStop();
  EXPECT_FALSE(IsPlaying);
  RunUntilClosed();
  // A space-bar toggle pending: the press only ends it.
  SpaceToggleState = 2;
  r.OnPlay();
  EXPECT_FALSE(IsPlaying);
  EXPECT_EQ(SpaceToggleState, 0);
  // A VIP in multi-track record mode records.
  p->pi_Kind = PROJEKT_VIRTUAL;
  TheSettings.Flags |= FLAGS_VIP_RECORD_REALTIME;
  r.OnPlay();
  EXPECT_EQ(multi.starts, 1);
  // Put back so that the fixture tears down an ordinary project.
  p->pi_Kind = PROJEKT_PHYSICAL;
}

TEST_F(PlayParametersTest, SwitchesWriteTheSettings) {
  PlayParameterRules r;
  r.OnAutoscroll(true);
  r.OnAutoscrollPage(true);
  EXPECT_EQ(TheSettings.Flags & (FLAGS_AUTOSCROLL | FLAGS_AUTOSCROLL_PAGE), FLAGS_AUTOSCROLL | FLAGS_AUTOSCROLL_PAGE);
  r.OnAutoscroll(false);
  r.OnAutoscrollPage(false);
  EXPECT_EQ(TheSettings.Flags & (FLAGS_AUTOSCROLL | FLAGS_AUTOSCROLL_PAGE), 0u);
  r.OnScrubbing(0);
  EXPECT_EQ(TheSettings.ScrubbingMode, 0);
  r.OnDevice(1);
  EXPECT_EQ(TheSettings.PlayDevice, 1);
}

}  // namespace
