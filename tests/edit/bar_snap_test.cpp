// The rules of the Bar Definitions and Snap definition dialogs.
#include "edit/bar_snap.h"

#include <gtest/gtest.h>

#include "tests/edit/edit_fixture.h"

namespace {

// At 44100 Hz a beat lasts 44100 * 60 / bpm samples, so the fixed rate keeps the expected grid
// steps round. The tempo of 100 differs from those the tests set.
class BarSnapTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    source->pi_Rate = 44100;
    source->pi_Tempo = 100.0;
  }
};

TEST_F(BarSnapTest, BarDefinitionsTakeFourNumbersAndRefuseWhatTheBarArithmeticCannotDivideBy) {
  source->pi_Tempo = 133.3333333333333;
  const BarFields opened = BarFieldsOf(source);
  // The field shows 15 digits, so the last 3 of the tempo is dropped.
  EXPECT_EQ(opened.bpm, "133.333333333333");
  // Each row has one bad field among good ones, with the field the prompt must point at and its
  // text.
  const struct {
    BarFields fields;
    int field;
    std::string prompt;
  } refused[] = {
      {{"x", "4", "120", "96"}, kBarNumeratorField, kPromptInteger},
      {{"3", "4.5", "120", "96"}, kBarDenominatorField, kPromptInteger},
      {{"3", "4", "fast", "96"}, kBarBpmField, kPromptNumber},
      {{"0", "4", "120", "96"}, kBarNumeratorField, "Please enter an integer between 1 and 2147483647."},
      {{"3", "4", "120", "-1"}, kBarPpqField, "Please enter an integer between 1 and 2147483647."},
      {{"3", "4", "0", "96"}, kBarBpmField, "Please enter a number greater than 0."},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.prompt);
    const auto prompt = ApplyBarFields(source, r.fields);
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->field, r.field);
    EXPECT_EQ(prompt->prompt, r.prompt);
    // Most rows carry a valid numerator of 3. That it is still 4 shows that nothing is applied
    // when a later field is refused.
    EXPECT_EQ(source->pi_BarNumerator, 4);
  }
  // No prompt returned means the fields were taken. Spaces around a number do not matter.
  EXPECT_FALSE(ApplyBarFields(source, {" 3 ", "8", "97.5", "480"}));
  EXPECT_EQ(source->pi_BarNumerator, 3);
  EXPECT_EQ(source->pi_BarDenominator, 8);
  EXPECT_EQ(source->pi_Tempo, 97.5);
  EXPECT_EQ(source->pi_TicksPerBeat, 480);
}

TEST_F(BarSnapTest, FixedBarSnapTakesABeatAsItsStepAndIgnoresTempiOfOneOrLess) {
  SnapDefinition d(source);
  d.ChooseFixedBar("120");
  EXPECT_EQ(d.Radio(), 2);
  // 44100 * 60 / 120 = 22050 samples per beat.
  EXPECT_EQ(source->pi_SamplesPerBeat, 22050.0);
  EXPECT_EQ(source->pi_GridOffset, 0);
  EXPECT_EQ(source->pi_Tempo, 120.0);
  // A tempo of exactly 1 is ignored like smaller ones and like text that is no number; the grid,
  // the project's tempo and the dialog's own value all stay at the last good one.
  for (const char* text : {"1", "0.5", "", "abc"}) {
    d.ChooseFixedBar(text);
    EXPECT_EQ(source->pi_SamplesPerBeat, 22050.0) << text;
    EXPECT_EQ(source->pi_Tempo, 120.0) << text;
    EXPECT_EQ(d.Bpm(), 120.0) << text;
  }
}

TEST_F(BarSnapTest, GridsFromTheSelection) {
  // A beat length of 0 stands for no grid, and the modes that need one stay disabled until a range
  // supplies it.
  source->pi_SamplesPerBeat = 0;  // no grid
  SnapDefinition d(source);
  EXPECT_FALSE(d.GridModesEnabled());
  EXPECT_FALSE(d.ObjectEnabled());
  d.ChooseRange();
  EXPECT_EQ(d.Radio(), 0);
  EXPECT_EQ(ui->Ids(), std::vector<int>{61299});
  EXPECT_FALSE(d.GetRangeEnabled());
  EXPECT_EQ(d.GetRangeGrid(), 0);
  EXPECT_FALSE(d.GetFreeBarRange("4"));
  // The ids add up over the test: 61299 for choosing range snap without a grid, then 61266 from
  // each of the two calls on an empty selection.
  EXPECT_EQ(ui->Ids(), (std::vector<int>{61299, 61266, 61266}));

  source->pi_RangeInfo.ri_Left = 30000;
  source->pi_RangeInfo.ri_Right = 40000;
  // The selection's length, 40000 - 30000, becomes the step. The tempo is not touched, unlike with
  // the free bar below.
  EXPECT_EQ(d.GetRangeGrid(), 1);
  EXPECT_EQ(source->pi_SamplesPerBeat, 10000.0);
  EXPECT_EQ(source->pi_GridOffset, 0);
  EXPECT_EQ(source->pi_Tempo, 100.0);
  EXPECT_TRUE(d.GridModesEnabled());

  source->pi_RangeInfo.ri_Left = 10000;
  source->pi_RangeInfo.ri_Right = 98200;
  // 88200 selected samples over 4 beats make 22050 each, and 44100 * 60 / 22050 gives 120 bpm. The
  // grid starts at the left edge of the selection, hence the offset of 10000.
  EXPECT_EQ(d.GetFreeBarRange("4"), "120.000000");
  EXPECT_EQ(source->pi_SamplesPerBeat, 22050.0);
  EXPECT_EQ(source->pi_Tempo, 120.0);
  EXPECT_EQ(source->pi_GridOffset, 10000);
  // Fewer than one beat gives no beat length: refused.
  EXPECT_FALSE(d.GetFreeBarRange("0"));
  EXPECT_EQ(ui->shown.back().text, "Please enter an integer between 1 and 32.");
  EXPECT_EQ(source->pi_SamplesPerBeat, 22050.0);
}

TEST_F(BarSnapTest, ClosingSetsTheSwitchTheModeAndTheTempo) {
  source->pi_SnapMode = 3;
  {
    SnapDefinition d(source);
    // Snap mode 3 in the project opens as radio 2; the free bar chosen below is stored as mode 4.
    EXPECT_EQ(d.Radio(), 2);
    d.ChooseFixedBar("90");
    d.ChooseFreeBar();
    // 0.5 is too low to be accepted, so the 90 from the fixed bar remains, with its 44100 * 60 /
    // 90 = 29400 samples per beat.
    d.BpmChanged("0.5");
    d.SnapOff();
  }
  // Snap off keeps the grid and the mode chosen; the tempo is the last accepted.
  EXPECT_EQ(source->pi_SnapOn, 0);
  EXPECT_EQ(source->pi_SnapMode, 4);
  EXPECT_EQ(source->pi_Tempo, 90.0);
  EXPECT_EQ(source->pi_SamplesPerBeat, 29400.0);
  SnapDefinition d(source);
  const struct {
    std::string beats, bpm;
    int field;
    std::string prompt;
  } refused[] = {{"0", "90", kSnapBeatsField, "Please enter an integer between 1 and 32."},
                 {"33", "90", kSnapBeatsField, "Please enter an integer between 1 and 32."},
                 {"four", "90", kSnapBeatsField, kPromptInteger},
                 {"4", "ninety", kSnapBpmField, kPromptNumber}};
  for (const auto& r : refused) {
    // SnapOn returns a prompt when it refuses and nothing when it accepts. A refusal must leave
    // the switch off, which the loop checks for each row.
    const auto prompt = d.SnapOn(r.beats, r.bpm);
    ASSERT_TRUE(prompt) << r.prompt;
    EXPECT_EQ(prompt->field, r.field);
    EXPECT_EQ(prompt->prompt, r.prompt);
    EXPECT_EQ(source->pi_SnapOn, 0);
  }
  EXPECT_FALSE(d.SnapOn("4", "91.5"));
  EXPECT_EQ(source->pi_SnapOn, 1);
  EXPECT_EQ(source->pi_Tempo, 91.5);
  // Turning snap on takes the new tempo but keeps the free bar mode chosen in the first dialog.
  EXPECT_EQ(source->pi_SnapMode, 4);
}

}  // namespace
