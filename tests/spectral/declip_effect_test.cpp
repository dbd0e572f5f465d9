// Declipping through the effects' dispatcher, as Effects > Declipping...
// runs it: in place over the undo copy or into a copy, the run stopped by
// Escape or the abort command within a page and the span then as it was, and
// the dialog's rules on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/dispatcher.h"
#include "effects/effect_types.h"
#include "effects/install.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "model/store/vpointer.h"
#include "shell/long_action.h"
#include "spectral/declip.h"
#include "spectral/declip_dialog.h"
#include "spectral/install.h"
#include "spectral/services/dialogs.h"
#include "tests/model/projekt_fixture.h"

namespace {

using spectral::TheDeclipState;

// si_Length counts single values, not frames: a stereo track of 20000 frames gives 40000, left and
// right by turns.
std::vector<int16_t> Values(SampleInfo* t) {
  std::vector<int16_t> v(static_cast<size_t>(t->si_Length));
  VPointer* vp = CreateVPointer(t, 0, VP_READ, 2, "TEST", __LINE__, 0);
  ReadSamples(vp, v.data(), t->si_Length);
  FreeVPointer(vp, "TEST", __LINE__);
  return v;
}

void Fill(SampleInfo* t, const std::vector<int16_t>& v) {
  VPointer* vp = CreateVPointer(t, 0, VP_READ | VP_WRITE, 2, "TEST", __LINE__, 0);
  WriteSamples(vp, v.data(), static_cast<int32_t>(v.size()));
  FreeVPointer(vp, "TEST", __LINE__);
}

// Clipped bells over a floor, one every 1000 values.
std::vector<int16_t> Peaks(int32_t length) {
  std::vector<int16_t> v(static_cast<size_t>(length));
  for (int32_t k = 0; k < length; ++k) {
    // d runs from -500 to 499 in each stretch of 1000. At d = 0 the bell reaches 36000 and is cut
    // to 32767; far out it lies at -10000. In an interleaved track left gets the even d and right
    // the odd ones, so at -3 dB (about 23197) left has 5 values above the threshold and right 6,
    // both over the minimum of 3.
    const double d = (k % 1000) - 500.0;
    v[k] = static_cast<int16_t>(std::min(46000.0 * std::exp(-(d / 10) * (d / 10)) - 10000.0, 32767.0));
  }
  return v;
}

// The dialog as a user answers it: OK with the Create Copy box as asked.
struct OkDialog final : SpectralDialogs {
  bool createCopy = false;
  int shown = 0;
  bool RunDeclipDialog(spectral::DeclipDialog& rules) override {
    ++shown;
    rules.createCopy = createCopy;
    return true;
  }
  bool RunFFTFilterDialog(spectral::FFTFilterDialog&) override { return false; }
  bool RunSubtractionDialog(spectral::SubtractionDialog&) override { return false; }
  bool RunNoiseReductionDialog(spectral::NoiseReductionDialog&) override { return false; }
};

// The abort command arrives at the run's first look at the keys.
class AbortingUi : public ScriptedUi {
 public:
  // Waiting for ActionBusy keeps a look at Escape outside a run from using up the single abort.
  // The base's answer is passed on as it is, so the stop comes from OnAbortAction and not from a
  // key.
  bool IsKeyDown(int key) override {
    if (key == VK_ESCAPE && ActionBusy && !aborted_) {
      aborted_ = true;
      OnAbortAction();
    }
    return ScriptedUi::IsKeyDown(key);
  }

 private:
  bool aborted_ = false;
};

class DeclipEffectTest : public ProjektTest {
 protected:
  void SetUp() override {
    ProjektTest::SetUp();
    InstallEffects();
    InstallSpectral();
    Service<SpectralDialogs>::Install(&dialog);
    // Minimum 3 values, threshold -3 dB, steady 1. Flags 0 leaves out the pass that lowers the
    // whole span, so only the redrawn runs differ from the input.
    TheDeclipState.settings = {3, -3.0f, 1, 0};
  }
  ProjektInfo* Make(bool hd, int32_t frames) {
    ProjektBuilder b(hd ? "E.HDP" : "E.RAP");
    b.Stereo().Length(frames);
    if (hd) b.Hd().Stereo().Folder(TempDir());
    ProjektInfo* p = b.Make();
    if (!p) return nullptr;
    Fill(GetTrack(p, 0), Peaks(2 * frames));
    p->pi_RangeInfo.ri_Left = 0;
    p->pi_RangeInfo.ri_Right = frames;
    return p;
  }
  OkDialog dialog;
};

TEST_F(DeclipEffectTest, TheRowIsThereOnlyWithItsDialog) {
  EXPECT_NE(FindEffectRow(FX_DECLIP), nullptr);
  // ResetAll takes the dialog out again. The two installs are repeated as in SetUp, so the row is
  // missing for want of the dialog and not of its registration.
  service::ResetAll();
  InstallEffects();
  InstallSpectral();
  EXPECT_EQ(FindEffectRow(FX_DECLIP), nullptr);
}

TEST_F(DeclipEffectTest, InPlaceOrIntoACopy) {
  const int32_t frames = 20000;
  for (bool copy : {false, true}) {
    SCOPED_TRACE(copy);
    dialog.createCopy = copy;
    TheSettings.UndoFlags |= UNDO_RAM;
    ProjektInfo* p = Make(false, frames);
    ASSERT_NE(p, nullptr);
    const std::vector<int16_t> before = Values(GetTrack(p, 0));
    ASSERT_EQ(ApplyEffect(p, FX_DECLIP), 1);
    EXPECT_EQ(GetCreateCopyBit(FX_DECLIP), copy);
    // A bell every 500 frames on either channel.
    EXPECT_EQ(TheDeclipState.repairs, 2 * frames / 500);
    EXPECT_EQ(ui->LastStatus(2), "Clippings: " + std::to_string(2 * frames / 500));
    const std::vector<int16_t> after = Values(GetTrack(p, 0));
    if (copy) {
      // The project doubles to 40000 frames: the original stays in front, the repaired copy
      // follows it, and the selection moves to the copy's start.
      ASSERT_EQ(p->pi_Size, 2 * frames);
      EXPECT_EQ(std::vector<int16_t>(after.begin(), after.begin() + 2 * frames), before);
      EXPECT_NE(std::vector<int16_t>(after.begin() + 2 * frames, after.end()), before);
      EXPECT_EQ(p->pi_RangeInfo.ri_Left, frames);
    } else {
      EXPECT_EQ(p->pi_Size, frames);
      EXPECT_NE(after, before);
    }
    DeleteAllProjekts();
  }
}

TEST_F(DeclipEffectTest, AStoppedRunLeavesTheSpanAsItWas) {
  // Several pages of a stereo track: a page holds 8192 frames.
  const int32_t frames = 5 * kBlockSize / 4;
  struct Road {
    const char* what;
    bool hd;
    bool copy;
    bool abortCommand;
  };
  // Four of the eight combinations, chosen so that each pairing of stop, storage and destination
  // occurs once.
  for (const Road& r : {Road{"Escape, in place", false, false, false}, Road{"abort command, in place, HD", true, false, true},
                        Road{"Escape, into a copy, HD", true, true, false}, Road{"abort command, into a copy", false, true, true}}) {
    SCOPED_TRACE(r.what);
    if (r.abortCommand) {
      // Reset first, so that the old Ui is destroyed before the new one is constructed; a bare
      // assignment would do it the other way round.
      ui.reset();
      ui = std::make_unique<AbortingUi>();
    } else {
      // The third road still has the AbortingUi of the second. Its abort is spent, so it answers
      // here like a plain ScriptedUi.
      ui->AnswerKeys({VK_ESCAPE});
    }
    ui->Answer(UiAnswer::Button2);  // "Abort?": Cancel
    dialog.createCopy = r.copy;
    TheSettings.UndoFlags |= UNDO_RAM | UNDO_HD;
    ProjektInfo* p = Make(r.hd, frames);
    ASSERT_NE(p, nullptr);
    const std::vector<int16_t> before = Values(GetTrack(p, 0));
    EXPECT_EQ(ApplyEffect(p, FX_DECLIP), 0);
    EXPECT_EQ(ActionBusy, 0);
    // It stopped after its first page (8192 frames, a bell every 500 on
    // either channel).
    EXPECT_LE(TheDeclipState.repairs, 2 * (kBlockSize / 4 / 500 + 1));
    // Some runs were redrawn before the stop, so the equal values below show that changes were
    // taken back, not that none were made.
    EXPECT_GT(TheDeclipState.repairs, 0);
    EXPECT_EQ(p->pi_Size, frames);
    EXPECT_EQ(Values(GetTrack(p, 0)), before);
    // rfind from position 0 matches only at the start of the text: the count must not be left in
    // the status after a stop.
    EXPECT_NE(ui->LastStatus(2).rfind("Clippings", 0), 0u);
    DeleteAllProjekts();
  }
}

TEST_F(DeclipEffectTest, TheDialogsRulesHoldWhatIsTyped) {
  ProjektInfo* p = Make(false, 1000);
  ASSERT_NE(p, nullptr);
  spectral::DeclipDialog d(p);
  TheDeclipState.previewValid = 1;
  struct Row {
    int control;
    const char* typed;
    bool rewrite;
    int32_t minClipped, steady;
  };
  TheDeclipState.settings = {3, -0.1f, 1, 1};
  // The rows build on each other: the 0 left by the empty field 323 stays through the rows for
  // 326. A number out of range asks for a rewrite and sets a fallback, 2 for 323 and 1 for 326. An
  // empty field, or 0 in 326, changes the setting without a rewrite.
  for (const Row& r : {Row{323, "7", false, 7, 1}, Row{323, "31", true, 2, 1}, Row{323, "-1", true, 2, 1},
                       Row{323, "", false, 0, 1}, Row{326, "18", false, 0, 18}, Row{326, "19", true, 0, 1},
                       Row{326, "0", false, 0, 1}, Row{326, "", false, 0, 1}, Row{326, "99999999999999", true, 0, 1}}) {
    SCOPED_TRACE(std::to_string(r.control) + " " + r.typed);
    const bool rewrite = r.control == 323 ? d.MinClippedChanged(r.typed) : d.SteadyChanged(r.typed);
    EXPECT_EQ(rewrite, r.rewrite);
    EXPECT_EQ(TheDeclipState.settings.minClipped, r.minClipped);
    EXPECT_EQ(TheDeclipState.settings.steady, r.steady);
    EXPECT_EQ(TheDeclipState.previewValid, 0);
  }
  // 324: held to -100..100, the selection showing the level, floored.
  EXPECT_FALSE(d.LevelEdited("-0.1"));
  EXPECT_EQ(d.LevelText(), "-0.100000");
  EXPECT_EQ(p->pi_RangeInfo.ri_Upper, 32391);  // 32767 x 10^-0.005 = 32391.9
  EXPECT_EQ(p->pi_RangeInfo.ri_Lower, -32391);
  EXPECT_TRUE(d.LevelEdited("101"));
  EXPECT_FLOAT_EQ(TheDeclipState.settings.levelDB, -0.1f);
  EXPECT_FALSE(d.LevelEdited("6"));
  EXPECT_EQ(p->pi_RangeInfo.ri_Upper, 32767);  // above full scale: full scale
  // 173: from the selection's height; a flat one gives the lowest level.
  p->pi_RangeInfo.ri_Upper = 100;
  // The bound further from zero decides: 16384 against 100, so about -6.02 dB.
  p->pi_RangeInfo.ri_Lower = -16384;
  EXPECT_TRUE(d.LevelFromRange());
  EXPECT_NEAR(TheDeclipState.settings.levelDB, 20 * std::log10(16384.0 / 32767), 1e-4);
  p->pi_RangeInfo.ri_Upper = p->pi_RangeInfo.ri_Lower = 0;
  EXPECT_TRUE(d.LevelFromRange());
  EXPECT_FLOAT_EQ(TheDeclipState.settings.levelDB, -100.0f);
  p->pi_RangeInfo.ri_Right = p->pi_RangeInfo.ri_Left;
  EXPECT_FALSE(d.LevelFromRange());
  // The one message of the whole test comes from the empty selection; the values turned down above
  // raised none.
  EXPECT_EQ(ui->Ids(), (std::vector<int>{61266}));
  d.AdjustChanged(false);
  EXPECT_EQ(TheDeclipState.settings.flags, 0);
}

}  // namespace
