// The rules of the Resampling dialog (110), Change Sample Rate (1563) and
// DSP 4 (1559) on their records: opening, clamps, conversions into the
// factor, the controls enabled per mode, OK and the preview's memory.
#include "effects/resample_dialog.h"

#include <gtest/gtest.h>

#include "effects/resample.h"
#include "model/base/settings.h"
#include "tests/effects/effect_fixture.h"

class ResampleDialogTest : public EffectTest {
 protected:
  ResampleDialogRecord Open(int32_t selection = 44100, int rate = 44100) {
    ProjektBuilder b("dialog");
    b.Tracks(1).Length(100000).Rate(rate).Folder("/tmp/");
    p = b.Make();
    Select(p, 0, selection);
    ResampleDialogRecord r;
    OpenResampleDialog(r, p);
    return r;
  }
  ProjektInfo* p = nullptr;
};

TEST_F(ResampleDialogTest, OpeningShowsTheOldValuesAndTheFirstChoices) {
  ResampleDialogRecord r = Open(88200);
  EXPECT_EQ(r.text[165], "88200");
  EXPECT_EQ(r.text[167], "44100");
  EXPECT_EQ(r.text[169], "2000");
  EXPECT_EQ(r.mode, 3);
  EXPECT_EQ(r.text[163], "1.1000");
  EXPECT_EQ(r.text[166], "97020");
  EXPECT_EQ(r.text[170], "2200");
  EXPECT_EQ(r.text[176], "1000");
  EXPECT_EQ(r.text[178], "109.091");
  EXPECT_TRUE(r.Checked(462));
  EXPECT_FALSE(r.Checked(466));
  // Mode 3, "Non Smooth/ Fast": the list off, the fade range on, no filter.
  EXPECT_FALSE(r.Enabled(464));
  EXPECT_TRUE(r.Enabled(176));
  EXPECT_FALSE(r.Enabled(466));
  EXPECT_FALSE(r.Enabled(164));
  // The preview's memory is spoiled at each opening.
  SaveResampleSettings();
  ResampleDialogRecord again;
  OpenResampleDialog(again, p);
  EXPECT_EQ(ResampleSettingsUnchanged(), 0);
}

TEST_F(ResampleDialogTest, ControlsEnabledPerMode) {
  ResampleDialogRecord r = Open();
  const struct {
    int mode, algorithm;
    std::vector<int> off, on;
  } rows[] = {
      {0, 1, {164, 166, 170, 177, 178, 462, 463, 464, 175, 176}, {168, 466}},
      {1, 2, {168, 462, 463, 464, 175, 176}, {164, 166, 170, 177, 178, 466}},
      {2, 1, {166, 168, 170, 177, 178, 464}, {164, 462, 463, 175, 176, 466}},
      {2, 2, {166, 168, 170, 177, 178, 175, 176}, {164, 462, 463, 464, 466}},
      {3, 2, {164, 168, 466, 175, 176}, {166, 170, 177, 178, 462, 463, 464}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << row.mode << " algorithm " << row.algorithm);
    SetResampleAlgorithm(r, row.algorithm);
    SetResampleMode(r, row.mode);
    for (int id : row.off) EXPECT_FALSE(r.Enabled(id)) << id;
    for (int id : row.on) EXPECT_TRUE(r.Enabled(id)) << id;
    EXPECT_EQ(TheSettings.ResaAlgorithmus, row.mode);
  }
}

TEST_F(ResampleDialogTest, ConversionsAndClamps) {
  ResampleDialogRecord r = Open(44100);
  const struct {
    const char* name;
    int mode, algorithm, field;
    const char* typed;
    const char* factor;  // 163 after leaving the field
    const char* refreshed;  // 163 after the refresh
  } rows[] = {
      {"rate 48000", 0, 1, 168, "48000", "1.0884", "1.0884"},
      {"half steps 12", 1, 1, 164, "12", "0.5000", "0.5000"},
      {"half steps -12", 2, 1, 164, "-12", "2.0000", "2.0000"},
      {"length", 1, 1, 166, "66150", "1.5000", "1.5000"},
      {"duration", 3, 2, 170, "500", "0.5000", "0.5000"},
      {"bpm new", 3, 2, 178, "60", "2.0000", "2.0000"},
      // A typed factor out of the mode's range stays for OK to refuse.
      {"fast stretch kept", 3, 1, 163, "0.3", "0.3", "0.3"},
      {"smooth stretch kept", 3, 2, 163, "60", "60", "60"},
      {"fast pitch kept", 2, 1, 163, "3", "3", "3"},
      {"resampling kept", 0, 1, 163, "0.01", "0.01", "0.01"},
      {"no number kept", 0, 1, 163, "-2", "-2", "-2"},
      {"length clamped", 0, 1, 166, "4410000", "10.0000", "10.0000"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SetResampleAlgorithm(r, row.algorithm);
    SetResampleMode(r, row.mode);
    r.text[row.field] = row.typed;
    LeaveResampleField(r, row.field);
    EXPECT_EQ(r.text[163], row.factor);
    RefreshResampleDialog(r);
    EXPECT_EQ(r.text[163], row.refreshed);
  }
  // Mode 2 keeps the length; mode 0 rounds the new rate; half steps shown
  // in modes 1 and 2 only.
  SetResampleAlgorithm(r, 2);
  SetResampleMode(r, 2);
  r.text[163] = "1.5";
  RefreshResampleDialog(r);
  EXPECT_EQ(r.text[166], "44100");
  EXPECT_EQ(r.text[164], "-7.02");
  SetResampleMode(r, 0);
  r.text[168] = "48000";
  LeaveResampleField(r, 168);
  RefreshResampleDialog(r);
  EXPECT_EQ(r.text[168], "47998");  // from the four decimals shown
  EXPECT_EQ(r.text[164], "0.00");
  // BPM new 0 restores BPM old and keeps the factor; BPM old typed.
  r.text[178] = "0";
  LeaveResampleField(r, 178);
  EXPECT_EQ(r.text[178], "120.000");
  EXPECT_EQ(r.text[163], "1.0884");
  r.text[177] = "100";
  LeaveResampleField(r, 177);
  EXPECT_EQ(r.text[178], "91.878");
  // Reset: factor 1.
  ResetResampleDialog(r);
  EXPECT_EQ(r.text[163], "1.0000");
  EXPECT_EQ(r.text[166], "44100");
  EXPECT_EQ(r.text[164], "0.00");
}

// A selection longer than 48.7 s at 44.1 kHz: its duration in 64 bits.
TEST_F(ResampleDialogTest, LongSelectionsKeepTheirDuration) {
  ResampleDialogRecord r = Open(3000000);
  EXPECT_EQ(r.text[169], "68027");
  EXPECT_EQ(r.text[170], "74829");
}

// An empty project has no old values to convert from: the factor stays.
TEST_F(ResampleDialogTest, NoOldValuesGiveNoFactor) {
  ResampleDialogRecord r = Open(0);
  EXPECT_EQ(r.text[169], "0");
  for (int id : {166, 170}) {
    r.text[id] = "1000";
    LeaveResampleField(r, id);
    EXPECT_EQ(r.text[163], "1.1000");
  }
  GetResampleFadeLength(r);
  EXPECT_EQ(ui->Ids().back(), 61266);
}

TEST_F(ResampleDialogTest, OkStoresTheChoices) {
  ResampleDialogRecord r = Open(20000);
  SetResampleAlgorithm(r, 2);
  SetResampleSmoothness(r, 4);
  SetResampleMode(r, 2);
  r.text[163] = "0.8";
  r.text[176] = "0";
  int type = 0;
  ASSERT_TRUE(AcceptResampleDialog(r, &type));
  EXPECT_EQ(type, 16);
  EXPECT_EQ(TheSettings.ResaFaktor, 0.8);
  EXPECT_EQ(TheSettings.ResaDelta, 1000);
  EXPECT_EQ(ResampleSettings.rs_Mode, 2);
  EXPECT_FLOAT_EQ(ResampleSettings.rs_Ratio, 1.25f);
  EXPECT_EQ(ResampleSettings.rs_Smoothness, 4);
  GetResampleFadeLength(r);
  EXPECT_EQ(r.text[176], "20000");
  // A factor outside the mode's range (smooth pitch shifting: 0.2..50),
  // a BPM outside 1..1200, or no number: reported, the dialog stays open.
  // Pitch shifting greys the BPM fields: they are not read (time
  // stretching reads them).
  const struct {
    int mode;
    int id;
    const char* bad;
    const char* said;  // null: taken
  } refusals[] = {
      {2, 163, "0.15", "between 0.2 and 50"}, {2, 163, "51", "between 0.2 and 50"}, {2, 163, "-2", "between 0.2 and 50"},
      {2, 163, "abc", "Please enter a number."}, {2, 163, "nan", "Please enter a number."},
      {2, 163, "", "Please enter a number."},
      {3, 177, "0.5", "between 1 and 1200"},  {3, 178, "1201", "between 1 and 1200"}, {3, 177, "nan", "Please enter a number."},
      {3, 178, "", "Please enter a number."},
      {2, 177, "0.5", nullptr}, {2, 178, "1201", nullptr}, {2, 178, "", nullptr},
  };
  for (const auto& [mode, id, bad, said] : refusals) {
    SetResampleMode(r, mode);
    r.text[163] = "0.8";
    const std::string kept = r.text[id];
    r.text[id] = bad;
    ui->shown.clear();
    EXPECT_EQ(AcceptResampleDialog(r, &type), said == nullptr) << mode << " " << id << " " << bad;
    ASSERT_EQ(ui->shown.size(), said ? 1u : 0u);
    if (said) EXPECT_NE(ui->shown[0].text.find(said), std::string::npos) << ui->shown[0].text;
    r.text[id] = kept;
  }
  SetResampleMode(r, 2);
  EXPECT_EQ(TheSettings.ResaFaktor, 0.8);
  // Preview plays no factor OK would refuse: it says so, nothing stored.
  r.text[163] = "-2";
  ui->shown.clear();
  PreviewResample(r);
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_NE(ui->shown[0].text.find("between 0.2 and 50"), std::string::npos) << ui->shown[0].text;
  EXPECT_EQ(TheSettings.ResaFaktor, 0.8);
  r.text[163] = "0.8";
  // Fast pitch shifting runs 0.5..2 only.
  SetResampleAlgorithm(r, 1);
  r.text[163] = "3";
  EXPECT_FALSE(AcceptResampleDialog(r, &type));
  r.text[163] = "0.8";
  SetResampleAlgorithm(r, 2);
  EXPECT_TRUE(AcceptResampleDialog(r, &type));
  EXPECT_EQ(ResampleModeType(0), 17);
  EXPECT_EQ(ResampleModeType(1), 17);
  EXPECT_EQ(ResampleModeType(3), 15);
  EXPECT_EQ(ResampleModeType(7), 1);
}

TEST_F(ResampleDialogTest, ChangeRatePresetsFollowTheRate) {
  ChangeRateDialogRecord r;
  OpenChangeRateDialog(r);
  EXPECT_EQ(r.text[475], "44100");
  EXPECT_TRUE(r.Checked(478));
  EXPECT_TRUE(r.Checked(472));
  EXPECT_FALSE(r.Enabled(9));
  TypeChangeRate(r, "44100");
  EXPECT_EQ(TheResampleState.csrPreset, 3);
  TypeChangeRate(r, "44000");
  EXPECT_EQ(TheResampleState.csrPreset, -3);
  for (int id = 476; id <= 480; ++id) EXPECT_FALSE(r.Checked(id)) << id;
  ChooseChangeRatePreset(r, 4);
  EXPECT_EQ(r.text[475], "22050");
  EXPECT_TRUE(r.Checked(480));
  EXPECT_EQ(TheResampleState.csrPreset, 5);
  ChooseChangeRateQuality(r, 3);
  EXPECT_TRUE(r.Checked(473));
  EXPECT_FALSE(r.Checked(472));
}

TEST_F(ResampleDialogTest, Dsp4Rules) {
  ProjektBuilder b("dsp4");
  b.Tracks(1).Length(44100).Rate(44100).Folder("/tmp/");
  ProjektInfo* q = b.Make();
  TheSettings.ResaFaktor = 2.0;
  TheSettings.ResaAlgorithmus = 0;
  Dsp4DialogRecord r;
  OpenDsp4Dialog(r, q);
  EXPECT_EQ(r.text[163], "2.000000");
  EXPECT_EQ(r.text[166], "88200");
  EXPECT_EQ(r.text[168], "88200");
  EXPECT_EQ(r.text[170], "1000");
  EXPECT_EQ(r.text[329], "3");
  r.text[164] = "12";
  EditDsp4Field(r, 164);
  EXPECT_NEAR(r.factor, 2.0, 1e-6);
  SetDsp4Mode(r, 3);
  EditDsp4Field(r, 164);
  EXPECT_NEAR(r.factor, 0.5, 1e-6);
  r.text[163] = "1.5";
  EditDsp4Field(r, 163);
  EXPECT_EQ(r.text[166], "66150");
  EXPECT_EQ(r.text[168], "44100");
  EXPECT_EQ(r.text[170], "1500");
  r.text[329] = "5";
  EditDsp4Field(r, 329);
  EXPECT_EQ(TheResampleState.dsp4Quality, 5);
  r.text[329] = "9";
  EditDsp4Field(r, 329);
  EXPECT_EQ(TheResampleState.dsp4Quality, 5);
  EXPECT_FALSE(AcceptDsp4Dialog(r));
  r.text[329] = "4";
  r.text[163] = "9";
  EXPECT_FALSE(AcceptDsp4Dialog(r));
  r.text[163] = "1.5";
  r.text[176] = "500";
  ASSERT_TRUE(AcceptDsp4Dialog(r));
  EXPECT_EQ(TheSettings.ResaFaktor, 1.5);
  EXPECT_EQ(TheSettings.ResaDelta, 500);
  EXPECT_EQ(TheSettings.ResaAlgorithmus, 3);
}
