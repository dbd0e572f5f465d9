// Amplitude modulation: the processor against plain per-sample code over
// widths, layouts, targets and modulator loops; the refusals; the
// modulator list and the runner's choice; the abort; an HD project larger
// than the page cache.
#include "effects/amplimod.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "effects/services/dialogs.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/store/vpointer.h"
#include "shell/long_action.h"
#include "tests/model/projekt_fixture.h"
#include "tests/support/aborting_ui.h"

namespace {

using Values = std::vector<double>;

// Positions here and in Read count single values, not frames, so a stereo caller multiplies a
// frame position by its two channels.
void Fill(SampleInfo* t, const Values& v, int32_t at = 0) {
  VPointer* vp = CreateVPointer(t, at, VP_WRITE, t->si_BytesPerSample, "TEST", __LINE__, 0);
  for (double x : v) WriteSample(vp, static_cast<float>(x));
  FreeVPointer(vp, "TEST", __LINE__);
}

// A negative n reads on to the track's end. A length of zero returns before any pointer is made,
// which lets the tests ask for the part before frame 0 or behind the last frame and compare it
// with an empty list.
Values Read(SampleInfo* t, int32_t at = 0, int32_t n = -1) {
  if (n < 0) n = t->si_Length - at;
  Values out;
  if (n == 0) return out;
  VPointer* vp = CreateVPointer(t, at, VP_READ, t->si_BytesPerSample, "TEST", __LINE__, 0);
  for (int32_t i = 0; i < n; ++i) out.push_back(ReadSample(vp));
  FreeVPointer(vp, "TEST", __LINE__);
  return out;
}

// A pattern of values of a track's scale, different at every position.
Values Pattern(int n, double full, int seed) {
  Values v(n);
  // The second factor runs from 0.4 to 1.0, so no value exceeds full. Truncation leaves whole
  // numbers, which a 16-bit track holds without loss; otherwise the expected values would differ
  // from what was stored.
  for (int i = 0; i < n; ++i) v[i] = std::trunc(full * std::sin(0.37 * i + seed) * (0.4 + 0.6 * ((i * 7 + seed) % 11) / 10.0));
  return v;
}

// The effect as plain code: each value times (m + M) / (2 M), the
// modulator read from its start and looped, stored as WriteSample stores.
Values Plain(const Values& in, const Values& mod, double full, int bytes) {
  Values out;
  for (size_t k = 0; k < in.size(); ++k) {
    // With full 32767, a modulator value of 32767 gives gain 1, 0 gives 1/2, and -32768 gives
    // -1/65534. The index k counts interleaved values, so in stereo left and right take successive
    // modulator values rather than sharing one per frame.
    const double gain = (mod[k % mod.size()] + full) / (2 * full);
    // The product is rounded to float before it is truncated. Truncating the double instead could
    // give one less where the rounding reaches a whole number.
    float v = static_cast<float>(gain * in[k]);
    // Only two-byte tracks are limited and cut towards zero; wider ones keep fractions and values
    // beyond full scale.
    if (bytes == 2) v = v > 32767.0f ? 32767.0f : v < -32768.0f ? -32768.0f : std::trunc(v);
    out.push_back(v);
  }
  return out;
}

// Stands in for the user. A test sets answer to play what is entered and confirmed; with none set,
// the dialog returns false as Cancel does.
struct FakeDialogs final : EffectAmpliModDialogs {
  std::function<bool(AmpliModDialogRecord&)> answer;
  int calls = 0;
  AmpliModDialogRecord seen;
  bool RunAmpliMod(AmpliModDialogRecord& r) override {
    ++calls;
    // Copied before answer changes the record, so seen holds what the runner offered and not what
    // the test entered.
    seen = r;
    return answer ? answer(r) : false;
  }
  bool RunGenerator(ProjektInfo*, GeneratorSettings&) override { return false; }
  bool RunDSPPlaceholder(int) override { return false; }
};

class AmpliModTest : public ProjektTest {
 protected:
  ProjektInfo* Make(const char* name, int bits, bool stereo, int32_t frames, int tracks = 1, bool hd = false) {
    ProjektBuilder b(name);
    b.Bits(bits).Length(frames).Tracks(tracks).Folder(hd ? TempDir() : "/tmp/");
    if (hd) b.Hd();  // before the layout: it sets the storage word whole
    if (stereo) b.Stereo();
    ProjektInfo* p = b.Make();
    EXPECT_NE(p, nullptr);
    return p;
  }
  FakeDialogs dialogs;
};

TEST_F(AmpliModTest, EveryValueIsScaledByTheLoopedModulatorAsPlainCodeDoes) {
  struct Row {
    const char* name;
    int bits;        // of source and destination
    bool stereo;
    int modBits;
    int32_t modValues;  // modulator length in values
    int32_t frames, start, end;
    bool intoCopy;      // target behind the span, else in place
    std::function<Values(int, double)> mod;  // modulator values (count, full scale)
  };
  const auto pattern = [](int n, double full) { return Pattern(n, full, 3); };
  const auto constant = [](double value) { return [value](int n, double) { return Values(n, value); }; };
  // The constant rows have results that can be checked by hand: gain 1 returns the source, gain
  // 1/2 halves it, and -1/65534 brings even -32768 to about 0.5, which truncates to 0.
  const std::vector<Row> rows = {
      // 100 modulator values over 250: 0..99, 0..99, 0..49.
      {"loop 100 over 250", 16, false, 16, 100, 400, 50, 300, false, pattern},
      {"loop, stereo, into a copy", 16, true, 16, 100, 600, 10, 135, true, pattern},
      {"full scale copies", 16, false, 16, 7, 300, 0, 300, false, constant(32767)},
      {"silence halves", 16, false, 16, 5, 300, 0, 300, false, constant(0)},
      {"minimum nearly silences, inverted", 16, false, 16, 5, 300, 0, 300, false, constant(-32768)},
      {"8-bit modulator", 16, false, 8, 33, 300, 20, 280, true, pattern},
      {"float source, 16-bit modulator", 24, false, 16, 50, 300, 0, 300, false, pattern},
      {"float source and modulator, stereo", 24, true, 24, 64, 200, 5, 190, true, pattern},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A copy needs room behind the original, so the project is made twice as long. In the stereo
    // row the original is frames 0 to 599 and the target starts at 600; the span 10 to 135 is 125
    // frames, or 250 values, which take the 100 modulator values two and a half times.
    ProjektInfo* p = Make("S.RAP", r.bits, r.stereo, r.intoCopy ? 2 * r.frames : r.frames);
    ProjektInfo* m = Make("M.RAP", r.modBits, false, r.modValues);
    SampleInfo* t = GetTrack(p, 0);
    SampleInfo* mt = GetTrack(m, 0);
    const int ch = r.stereo ? 2 : 1;
    const Values in = Pattern(r.frames * ch, t->si_Max, 1);
    Fill(t, in);
    const Values mod = r.mod(r.modValues, mt->si_Max);
    Fill(mt, mod);
    const int32_t target = r.intoCopy ? r.frames : r.start;
    // Start, end and target are passed in frames, while the reads below scale them by ch to
    // values.
    ASSERT_EQ(ApplyAmpliMod(p, p, m, r.start, r.end, target), 1);
    const Values span(in.begin() + r.start * ch, in.begin() + r.end * ch);
    const Values want = Plain(span, mod, mt->si_Max, t->si_BytesPerSample);
    EXPECT_EQ(Read(t, target * ch, (r.end - r.start) * ch), want);
    // Outside the target nothing changed (in place: the span's neighbours).
    if (!r.intoCopy) {
      EXPECT_EQ(Read(t, 0, r.start * ch), Values(in.begin(), in.begin() + r.start * ch));
      EXPECT_EQ(Read(t, r.end * ch), Values(in.begin() + r.end * ch, in.end()));
    } else {
      EXPECT_EQ(Read(t, 0, r.frames * ch), in);
    }
    // Each row makes its projects under the same names, so the previous pair has to go first.
    DeleteAllProjekts();
  }
}

TEST_F(AmpliModTest, FloatTracksKeepTheirScaleUnclipped) {
  ProjektInfo* p = Make("F.RAP", 24, false, 4);
  ProjektInfo* m = Make("M.RAP", 16, false, 1);
  // A modulator of one full-scale value loops over all four with gain 1, so any change would come
  // from limiting or rounding. The values fit a float exactly, 1.5 tests the fraction, and the
  // first two lie beyond 8388607.
  Fill(GetTrack(p, 0), {2.0e7, -3.0e7, 8388607.0, 1.5});
  Fill(GetTrack(m, 0), {32767});
  ASSERT_EQ(ApplyAmpliMod(p, p, m, 0, 4, 0), 1);
  EXPECT_EQ(Read(GetTrack(p, 0)), (Values{2.0e7, -3.0e7, 8388607.0, 1.5}));
}

// Three source tracks meet two modulator tracks: track 2 has no partner of its own and must give
// the same result as track 1.
TEST_F(AmpliModTest, SourceTracksBeyondTheModulatorsPairWithItsLastTrack) {
  ProjektInfo* p = Make("S.RAP", 16, false, 4, 3);
  ProjektInfo* m = Make("M.RAP", 16, false, 2, 2);
  for (int k = 0; k < 3; ++k) Fill(GetTrack(p, k), Values(4, 1000));
  Fill(GetTrack(m, 0), {32767, 32767});  // gain 1
  Fill(GetTrack(m, 1), {0, -32768});     // gain 1/2, then about 0
  ASSERT_EQ(ApplyAmpliMod(p, p, m, 0, 4, 0), 1);
  EXPECT_EQ(Read(GetTrack(p, 0)), Values(4, 1000));
  EXPECT_EQ(Read(GetTrack(p, 1)), (Values{500, 0, 500, 0}));
  EXPECT_EQ(Read(GetTrack(p, 2)), (Values{500, 0, 500, 0}));
}

TEST_F(AmpliModTest, RefusalsLeaveTheDataAlone) {
  ProjektInfo* m = Make("M.RAP", 16, false, 10);
  // A modulator of zeros would turn the source's 100 into 50, so finding 100 afterwards proves
  // that nothing was processed.
  Fill(GetTrack(m, 0), Values(10, 0));
  ProjektInfo* empty = Make("E.RAP", 16, false, 0);
  struct Row {
    const char* name;
    int bits;
    bool readOnly;
    ProjektInfo* modulator;
    int message;
  };
  for (const Row& r : {Row{"8-bit source", 8, false, m, 61417}, Row{"read-only", 16, true, m, 61369},
                       Row{"empty modulator", 16, false, empty, 208}, Row{"no modulator", 16, false, nullptr, 208}}) {
    SCOPED_TRACE(r.name);
    ProjektInfo* p = Make("S.RAP", r.bits, false, 10);
    Fill(GetTrack(p, 0), Values(10, 100));
    if (r.readOnly) p->pi_Flags |= PIF_READONLY;
    ui->shown.clear();
    EXPECT_EQ(ApplyAmpliMod(p, p, r.modulator, 0, 10, 0), 0);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].id, r.message);
    EXPECT_EQ(Read(GetTrack(p, 0)), Values(10, 100));
    p->pi_Flags &= ~PIF_READONLY;
    // Only the source goes; m and empty serve the later rows too.
    DeleteProjekt(p);
  }
}

TEST_F(AmpliModTest, TheListNeverOffersTheProjectItselfNorProjectsARunReplaces) {
  ProjektInfo* p = Make("Work.RAP", 16, false, 10);
  Make("A.RAP", 16, false, 10);
  Make("Preview", 16, false, 10);
  Make("Undo", 16, false, 10);
  Make("B.RAP", 16, false, 10);
  using Names = std::vector<std::string>;
  EXPECT_EQ(AmpliModEntries(p), (Names{" ", "A.RAP", "B.RAP"}));
  // The last modulator comes first, by name; a blank entry while it is closed.
  ASSERT_NE(ChooseAmpliModulator("B.RAP"), nullptr);
  EXPECT_EQ(AmpliModEntries(p), (Names{"B.RAP", "A.RAP"}));
  ASSERT_EQ(ChooseAmpliModulator("Preview"), nullptr);
  EXPECT_EQ(ui->shown.back().id, 208);
  // The refused choice of Preview also takes B.RAP out of first place, so it returns to its
  // ordinary position behind a blank.
  EXPECT_EQ(AmpliModEntries(p), (Names{" ", "A.RAP", "B.RAP"}));
  // The project of the dialog is never offered, even as the last modulator.
  ASSERT_NE(ChooseAmpliModulator("Work.RAP"), nullptr);
  // Choosing by name accepts Work.RAP because it isn't told which project the dialog is for; the
  // list is what leaves that project out.
  EXPECT_EQ(AmpliModEntries(p), (Names{" ", "A.RAP", "B.RAP"}));
}

TEST_F(AmpliModTest, TheRunnerChecksBeforeTheDialogAndGivesTheChosenModulator) {
  Service<EffectAmpliModDialogs>::Install(&dialogs);
  ProjektInfo* p = Make("Work.RAP", 16, false, 10);
  ProjektInfo* a = Make("A.RAP", 16, false, 10);
  // With every bit set, the check below shows that clearing Create Copy removes its own bit and no
  // other.
  TheSettings.UndoFunctionFlags = 0xFFFFFFFF;
  // OK on the second entry with Create Copy cleared.
  dialogs.answer = [](AmpliModDialogRecord& r) {
    r.selected = 1;
    r.createCopy = false;
    return true;
  };
  EXPECT_EQ(RunAmpliModDialog(p), a);
  EXPECT_TRUE(dialogs.seen.createCopy);
  EXPECT_EQ(TheSettings.UndoFunctionFlags, 0xFFFFFFFF & ~kAmpliModCopyBit);
  EXPECT_EQ(AmpliModSampleName(), "A.RAP");
  // OK on the blank entry: 208, no modulator; Cancel: none and no message.
  Make("Empty.RAP", 16, false, 0);
  dialogs.answer = [](AmpliModDialogRecord& r) {
    // A.RAP is now the last modulator and would head the list, so the blank entry is put there by
    // hand.
    r.entries = {" "};
    r.selected = 0;
    return true;
  };
  ui->shown.clear();
  EXPECT_EQ(RunAmpliModDialog(p), nullptr);
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(ui->shown[0].id, 208);
  dialogs.answer = nullptr;
  ui->shown.clear();
  EXPECT_EQ(RunAmpliModDialog(p), nullptr);
  EXPECT_TRUE(ui->shown.empty());
  // An 8-bit or read-only project never reaches the dialog.
  const int calls = dialogs.calls;
  ProjektInfo* small = Make("Byte.RAP", 8, false, 10);
  EXPECT_EQ(RunAmpliModDialog(small), nullptr);
  EXPECT_EQ(ui->shown.back().id, 61417);
  p->pi_Flags |= PIF_READONLY;
  EXPECT_EQ(RunAmpliModDialog(p), nullptr);
  EXPECT_EQ(ui->shown.back().id, 61369);
  p->pi_Flags &= ~PIF_READONLY;
  // An unchanged count shows that both refusals came before the dialog was opened.
  EXPECT_EQ(dialogs.calls, calls);
}

TEST_F(AmpliModTest, AnAbortedRunReportsFailure) {
  CancellingUi* a = UseUi<CancellingUi>(ui, 2);
  ProjektInfo* p = Make("S.RAP", 16, false, 200000, 2);
  ProjektInfo* m = Make("M.RAP", 16, false, 10);
  Fill(GetTrack(m, 0), Values(10, 0));
  for (int k = 0; k < 2; ++k) Fill(GetTrack(p, k), Values(200000, 100));
  // Each pointer made polls too: two of them, then the second page's end.
  a->polls = 0;
  a->abortAt = 4;
  EXPECT_EQ(ApplyAmpliMod(p, p, m, 0, 200000, 0), 0);
  // An abort must also leave the busy count balanced, or the program would seem to be still
  // working.
  EXPECT_EQ(ActionBusy, 0);
  // Gain 1/2 makes 50 of the first value, while the end of this track and the whole next one keep
  // 100: the run stops within the first track, and what it had written stays.
  EXPECT_EQ(Read(GetTrack(p, 0), 0, 1), Values{50});
  EXPECT_EQ(Read(GetTrack(p, 0), 199999, 1), Values{100});
  EXPECT_EQ(Read(GetTrack(p, 1)), Values(200000, 100));
}

TEST_F(AmpliModTest, AnHDProjectLargerThanTheCacheEqualsItsRAMCopy) {
  const int32_t limit = TheSampleBase->sb_PageLimit;
  // Stereo 16-bit: a page holds 8192 frames; half again as many pages as the
  // cache keeps, in place and into the second half.
  const int32_t frames = 8192 * (limit + limit / 2 + 1);
  Values in = Pattern(2 * frames, 32767, 5);
  // An odd length makes successive loops start on alternating channels, and 30001 values span more
  // than one page of 16384, so the modulator crosses pages as well.
  Values mod = Pattern(30001, 32767, 9);
  Values result[2];
  for (bool hd : {false, true}) {
    ProjektInfo* p = Make(hd ? "Big.HDP" : "Big.RAP", 16, true, 2 * frames, 1, hd);
    ProjektInfo* m = Make(hd ? "Mod.HDP" : "Mod.RAP", 16, false, 30001, 1, hd);
    Fill(GetTrack(p, 0), in);
    Fill(GetTrack(m, 0), mod);
    ASSERT_EQ(ApplyAmpliMod(p, p, m, 100, frames - 100, 100), 1);
    // This run reads the first half after the run above has changed it, so the second half holds
    // values modulated twice, except for the 100 frames at either end. Swapping the two runs would
    // change the result.
    ASSERT_EQ(ApplyAmpliMod(p, p, m, 0, frames, frames), 1);
    EXPECT_LE(TheSampleBase->sb_Pages.count, limit);
    // The values are taken out before the projects are deleted; index 0 is the RAM run and 1 the
    // HD run.
    result[hd] = Read(GetTrack(p, 0));
    DeleteAllProjekts();
  }
  ASSERT_EQ(result[0].size(), result[1].size());
  for (size_t i = 0; i < result[0].size(); ++i)
    if (result[0][i] != result[1][i]) {
      ADD_FAILURE() << "differs from value " << i << " of " << result[0].size() << ": " << result[0][i] << " "
                    << result[1][i];
      break;
    }
  // 100 frames are 200 stereo values. Agreement of the two runs alone would miss an error they
  // share, so the span changed in place is also held against the plain code.
  Values span(in.begin() + 200, in.begin() + 2 * (frames - 100));
  EXPECT_TRUE(Values(result[0].begin() + 200, result[0].begin() + 2 * (frames - 100)) == Plain(span, mod, 32767, 2));
}

}  // namespace
